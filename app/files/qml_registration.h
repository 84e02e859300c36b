#pragma once

class QQmlEngine;

namespace corvane::files {

// Registers the file manager's views (and the shared ui module they import)
// with an engine; they load from qrc:/Corvane/Files/.
void registerFilesQml(QQmlEngine& engine);

}  // namespace corvane::files
