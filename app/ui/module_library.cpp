/*
 * Tries a shared library in each candidate folder in turn and resolves one function from it. Every
 * folder that fails adds its reason to a list, which becomes the problem text only if no folder
 * delivers the entry.
 */
#include "ui/module_library.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace corvane::app {

QStringList moduleFolders(const QString& buildFolder) {
  QStringList folders;
  // applicationDirPath() needs an application object, so without one only the build folder is
  // left.
  if (QCoreApplication::instance() != nullptr) folders << QCoreApplication::applicationDirPath();
  if (!buildFolder.isEmpty() && !folders.contains(buildFolder)) folders << buildFolder;
  return folders;
}

ModuleEntry loadModuleEntry(const QString& libraryName, const char* entryName, const QStringList& folders) {
  ModuleEntry loaded;
  QStringList tried;
  for (const QString& folder : folders) {
    const QString path = folder + QLatin1Char('/') + libraryName;
    if (!QFileInfo::exists(path)) {
      tried << path + QStringLiteral(" (not there)");
      continue;
    }
    QLibrary library(path);
    // Never unloaded: objects it made may outlive this function's callers.
    if (!library.load()) {
      tried << library.errorString();
      continue;
    }
    loaded.entry = library.resolve(entryName);
    if (loaded.entry != nullptr) return loaded;
    // A copy that loads but lacks the entry does not end the search; the next folder is tried.
    tried << path + QStringLiteral(" has no entry ") + QLatin1String(entryName);
  }
  if (tried.isEmpty()) tried << QStringLiteral("no folder to look in");
  loaded.problem = libraryName + QStringLiteral(" could not be loaded: ") + tried.join(QStringLiteral("; "));
  return loaded;
}

}  // namespace corvane::app
