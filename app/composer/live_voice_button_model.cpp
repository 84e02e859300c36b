/*
 * Works out how the live voice button looks and passes its presses to the host. liveVoiceButton()
 * derives the values from plain inputs, which the model gathers from the host and its own running
 * and dictating flags. Each accepted change or press ends in refresh(), which computes the button
 * again and signals only a difference.
 */
#include "composer/live_voice_button_model.h"

#include "composer/composer_rules.h"
#include "composer/composer_texts.h"

namespace corvane::composer {

LiveVoiceButton liveVoiceButton(const std::optional<std::string>& chatId, bool available, bool active,
                                const std::optional<std::string>& sessionChatId, std::size_t chatbotCount,
                                bool running, bool dictating) {
  LiveVoiceButton button;
  const bool offlineChat = chatId && isOfflineChatId(*chatId);
  button.shown = !running && !dictating && !offlineChat && (available || active);
  // One chatbot gives the plain button; a menu takes two or more, no chat and no session.
  button.menuForm = !chatId && !active && chatbotCount >= 2;
  // Without a chat, any active session counts as this one. In chat "a", a session of "b" or one
  // without a chat id does not, yet the text still offers to end it, as toggle() would.
  button.isThisChat = active && (!chatId || sessionChatId == chatId);
  button.textKey = active ? "NATIVE.VOICE.END" : "NATIVE.VOICE.START";
  button.symbol = button.isThisChat ? "waveform.circle.fill" : "waveform";
  return button;
}

LiveVoiceButtonModel::LiveVoiceButtonModel(LiveVoiceHost& host, const ComposerTexts& texts,
                                           std::optional<std::string> chatId, QObject* parent)
    : QObject(parent), host_(host), texts_(texts), chatId_(std::move(chatId)) {
  // Read before compute(), which uses their count.
  chatbots_ = host_.voiceChatbots();
  button_ = compute();
}

LiveVoiceButton LiveVoiceButtonModel::compute() const {
  return liveVoiceButton(chatId_, host_.available(), host_.active(), host_.sessionChatId(), chatbots_.size(),
                         running_, dictating_);
}

QString LiveVoiceButtonModel::text() const { return texts_.text(QString::fromStdString(button_.textKey)); }

// The live voice menu command's shortcut, as the menus define it.
QString LiveVoiceButtonModel::tooltip() const { return text() + QStringLiteral(" (Ctrl+Shift+V)"); }

QVariantList LiveVoiceButtonModel::chatbots() const {
  QVariantList list;
  // A chatbot without a name keeps an empty entry, so list positions match the indexes
  // startWithChatbot() takes.
  for (const auto& chatbot : chatbots_) list.append(QString::fromStdString(chatbot.string("naam").value_or("")));
  return list;
}

void LiveVoiceButtonModel::setRunning(bool running) {
  if (running_ == running) return;
  running_ = running;
  refresh();
}

void LiveVoiceButtonModel::setDictating(bool dictating) {
  if (dictating_ == dictating) return;
  dictating_ = dictating;
  refresh();
}

void LiveVoiceButtonModel::toggle() {
  if (host_.active()) {
    host_.stop();
  } else {
    host_.start(chatId_);
  }
  refresh();
}

void LiveVoiceButtonModel::startWithChatbot(int index) {
  // The index comes from QML, whose list may be older than chatbots_.
  if (index < 0 || static_cast<std::size_t>(index) >= chatbots_.size()) return;
  host_.startVoiceChat(chatbots_[static_cast<std::size_t>(index)]);
  refresh();
}

void LiveVoiceButtonModel::refresh() {
  auto chatbots = host_.voiceChatbots();
  const bool sameChatbots = chatbots == chatbots_;
  chatbots_ = std::move(chatbots);
  auto button = compute();
  // The symbol needs no comparison, since it follows from isThisChat. Chatbots are compared as
  // whole objects, so a change beyond the name signals too.
  const bool same = sameChatbots && button.shown == button_.shown && button.menuForm == button_.menuForm &&
                    button.isThisChat == button_.isThisChat && button.textKey == button_.textKey;
  button_ = std::move(button);
  if (!same) emit changed();
}

}  // namespace corvane::composer
