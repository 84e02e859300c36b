#pragma once

#include <string>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace corvane::app {

// Qt code that needs a heavy library (the web engine, Qt Multimedia, text to
// speech) lives in a shared library of our own, loaded the first time its
// feature is used: linked into the executable, every start would load it
// and all it links before main, for features most starts never use.
//
// Where such a library is looked for: beside the executable (the installed
// layout and the build's app/), then the folder the build put it in (tests
// run from their own folders).
QStringList moduleFolders(const QString& buildFolder);

struct ModuleEntry {
  QFunctionPointer entry = nullptr;  // the resolved function; null when it could not be had
  QString problem;        // why not, naming the library (empty with an entry)
};

// Loads `libraryName` from the first of `folders` that has a loadable copy
// and resolves `entryName` in it. The library stays loaded for the rest of
// the run (what it made may outlive every caller). Any thread; each call
// loads again, so a caller keeps the result (once per run).
ModuleEntry loadModuleEntry(const QString& libraryName, const char* entryName, const QStringList& folders);

// A module whose entry takes no arguments and returns its table of
// functions: the table, or why there is none.
template <class Table>
struct LoadedModule {
  const Table* module = nullptr;
  std::string problem;  // why there is no module (names the library)
};

// Loads `libraryName`, calls its entry and keeps the table only when
// `complete` finds every function it needs in it.
template <class Table>
LoadedModule<Table> loadModuleTable(const QString& libraryName, const char* entryName, const QStringList& folders,
                                    bool (*complete)(const Table&)) {
  const ModuleEntry loaded = loadModuleEntry(libraryName, entryName, folders);
  if (loaded.entry == nullptr) return {nullptr, loaded.problem.toStdString()};
  const Table* table = reinterpret_cast<const Table* (*)()>(loaded.entry)();
  if (table == nullptr || !complete(*table)) return {nullptr, libraryName.toStdString() + " gave an incomplete entry"};
  return {table, {}};
}

}  // namespace corvane::app
