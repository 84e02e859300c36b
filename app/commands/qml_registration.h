#pragma once

class QQmlEngine;

namespace corvane::commands_ui {

// Registers the command views and models (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Commands/.
void registerCommandsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerCommandsTypes();

}  // namespace corvane::commands_ui
