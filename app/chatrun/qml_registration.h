#pragma once

class QQmlEngine;

namespace corvane::chatrun {

// Registers the chat run views (and the shared ui module they import) with
// an engine; they load from qrc:/Corvane/ChatRun/.
void registerChatRunQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerChatRunTypes();

}  // namespace corvane::chatrun
