#pragma once

class QQmlEngine;

namespace corvane::chatsettings {

// Registers the chat settings panel and its model (and the modules its view
// imports) with an engine; the view loads from qrc:/Corvane/ChatSettings/.
void registerChatSettingsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerChatSettingsTypes();

}  // namespace corvane::chatsettings
