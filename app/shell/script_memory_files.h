#pragma once

#include <string_view>

namespace corvane::app {

// Qt's script engine (Qt 6.4) reserves its heap, its stacks and its machine
// code as private mappings of memory files it makes for the purpose
// (`memfd_create`, named "<use>:QtQml", e.g. "JSGCHeap:QtQml"), only so that
// the process's memory map names them. A private mapping of such a file
// backs every page twice: its first write makes the file's page and then
// copies it into the mapping's own, and the file keeps its copy until the
// mapping goes. A start of the app wrote some 1.3 MB of them (memory the
// system counts as shared, in no figure of the process's own), and each
// page cost about twice a page of plain memory to back: 1.6 ms of the start
// to the signed-in first frame, on the GUI thread.
//
// Once this is called the process refuses those files to Qt ("not
// available", ENOSYS, as a kernel without memfd_create would answer), and Qt
// then maps the same memory anonymously: the same pages, without the files
// and their names. Every other use of memory files is left alone. Call it
// first thing in main. It works by answering the C library's `syscall`
// (through which Qt makes the files) for the whole process, and passes every
// other call on unchanged; a build for a system other than Linux does
// nothing here.
void refuseScriptMemoryFiles();

// Whether a memory file of this name is one of Qt's script engine's.
bool isScriptMemoryFileName(std::string_view name);

}  // namespace corvane::app
