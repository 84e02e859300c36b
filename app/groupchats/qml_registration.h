#pragma once

class QQmlEngine;

namespace corvane::groupchats {

// Registers the group chats views and the `GroupChats` singleton with an
// engine; they load from qrc:/Corvane/GroupChats/.
void registerGroupChatsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerGroupChatsTypes();

}  // namespace corvane::groupchats
