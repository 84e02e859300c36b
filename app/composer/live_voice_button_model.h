#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "corvane/core/json_value.h"

namespace corvane::composer {

class ComposerTexts;

// What the live voice button needs of the window's live voice controller.
class LiveVoiceHost {
 public:
  virtual ~LiveVoiceHost() = default;
  virtual bool available() const = 0;  // voice allowed, online, a voice model configured
  virtual bool active() const = 0;     // a session is being prepared or runs
  virtual std::optional<std::string> sessionChatId() const = 0;
  // The default voice chatbots, objects with "naam", "language" and "id".
  virtual std::vector<core::JSONValue> voiceChatbots() const = 0;
  // Voice in this chat, or a new voice chat (no chat, or an offline one).
  virtual void start(const std::optional<std::string>& chatId) = 0;
  virtual void startVoiceChat(const core::JSONValue& chatbot) = 0;
  virtual void stop() = 0;
};

// The button as plain values.
struct LiveVoiceButton {
  bool shown = false;
  bool menuForm = false;    // the start screen's menu of voice chatbots
  bool isThisChat = false;  // the running session is this composer's
  std::string textKey;      // "NATIVE.VOICE.END" while any session runs
  std::string symbol;       // "waveform.circle.fill" for this chat's session
};
// Shown while no run is active and dictation is not recording, on the
// start screen or a chat that is not offline, and when voice is available
// or a session already runs.
LiveVoiceButton liveVoiceButton(const std::optional<std::string>& chatId, bool available, bool active,
                                const std::optional<std::string>& sessionChatId, std::size_t chatbotCount,
                                bool running, bool dictating);

// The composer's live voice control; the host calls refresh() when the
// controller, the run or the dictation changes.
class LiveVoiceButtonModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the composer's host")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool menuForm READ menuForm NOTIFY changed)
  Q_PROPERTY(bool isThisChat READ isThisChat NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
  Q_PROPERTY(QVariantList chatbots READ chatbots NOTIFY changed)

 public:
  // `host` and `texts` must outlive the model.
  LiveVoiceButtonModel(LiveVoiceHost& host, const ComposerTexts& texts, std::optional<std::string> chatId,
                       QObject* parent = nullptr);

  const LiveVoiceButton& button() const { return button_; }
  bool shown() const { return button_.shown; }
  bool menuForm() const { return button_.menuForm; }
  bool isThisChat() const { return button_.isThisChat; }
  QString text() const;
  QString tooltip() const;
  // The chatbots' names ("naam", empty when it is no text), in order.
  QVariantList chatbots() const;

  void setRunning(bool running);
  void setDictating(bool dictating);
  // Starts voice when no session runs (read now), else ends the session,
  // whichever chat it belongs to.
  Q_INVOKABLE void toggle();
  Q_INVOKABLE void startWithChatbot(int index);
  Q_INVOKABLE void refresh();

 Q_SIGNALS:
  void changed();

 private:
  LiveVoiceButton compute() const;

  LiveVoiceHost& host_;
  const ComposerTexts& texts_;
  std::optional<std::string> chatId_;
  bool running_ = false;
  bool dictating_ = false;
  std::vector<core::JSONValue> chatbots_;
  LiveVoiceButton button_;
};

}  // namespace corvane::composer
