#pragma once

class QQmlEngine;

namespace corvane::groupchats {

// Registers the group chats views and the `GroupChats` singleton with an
// engine; they load from qrc:/Corvane/GroupChats/.
void registerGroupChatsQml(QQmlEngine& engine);

}  // namespace corvane::groupchats
