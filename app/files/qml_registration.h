#pragma once

class QQmlEngine;

namespace corvane::files {

// Registers the file manager's views (and the shared ui module they import)
// with an engine; they load from qrc:/Corvane/Files/.
void registerFilesQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerFilesTypes();

}  // namespace corvane::files
