#pragma once

// The library of corvane-files-tool's tool calls, loaded by the program from
// its own folder when a command needs more than the plain diff: a tool call,
// or a diff of paths with other characters than ASCII (their names are
// compared under Unicode normalisation). It binds what the tools use (ICU,
// re2, SQLite and the C++ runtime) only then.
#define CORVANE_FILES_TOOL_CALLS_ENTRY "corvane_files_tool_calls_main"

extern "C" {
// The whole command, as main takes it; returns the exit status.
using CorvaneFilesToolCallsEntry = int (*)(int argc, char** argv);
}
