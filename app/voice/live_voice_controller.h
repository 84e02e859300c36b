#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "composer/live_voice_button_model.h"
#include "corvane/core/json_value.h"
#include "ui/background_jobs.h"
#include "voice/native_voice_model.h"
#include "voice/protocol/voice_configuration.h"

#include <QQuickWindow>

class QQmlEngine;

namespace corvane::composer {
class ComposerModel;
class ComposerTexts;
}  // namespace corvane::composer

namespace corvane::foundation {
class FlamelinkStore;
}

namespace corvane::voice {

class LiveVoiceController;

// The floating panel of a conversation: a tool window that stays on top,
// made on first show, whose place and size are kept in the settings.
// Closing it by hand ends the conversation.
class LiveVoicePanelController final : public QObject {
  Q_OBJECT

 public:
  LiveVoicePanelController(LiveVoiceController& controller, QQmlEngine* engine, QObject* parent = nullptr);
  ~LiveVoicePanelController() override;

  void show();
  void close();
  QQuickWindow* window() const { return window_.data(); }

 private:
  void closedByUser();
  void keepGeometry();

  LiveVoiceController& controller_;
  QPointer<QQmlEngine> engine_;
  QPointer<QQuickWindow> window_;
  bool closing_ = false;
};

// The voice providers the tenant enables for a user of these roles: the
// keys "openai" and "google" among the enabled model providers of the
// tenant record's "aiModelConfig" (an empty configuration when it is no
// map), in the configuration's order. Empty: live voice is not offered.
std::vector<std::string> voiceProviders(const core::JSONValue& tenant, const std::vector<std::string>& roles);

// The default voices of the catalogue offered to a user: only in the school
// edition ("school"), every entry of "voices" (objects only, in catalogue
// order) whose "language" (a missing one counts as "") is not disabled.
std::vector<core::JSONValue> defaultVoices(const core::JSONValue& catalogue, std::string_view edition,
                                           const std::vector<std::string>& disabledLanguages);
// The voice a chat resumes with: the catalogue voice whose "id" equals the
// chat's "spraakId" (all voices; two absent values are equal) with every
// field of the chat copied over it except empty texts; without a match the
// chat record itself.
core::JSONValue chatVoiceRecord(const core::JSONValue& catalogue, const core::JSONValue& chat);

// The panel's status line: the key of the first phase that holds.
struct VoicePanelState {
  bool connecting = false;  // isConnecting: preparing, or the session connecting
  bool connected = false;
  bool speaking = false;
  bool muted = false;
  bool processing = false;
};
const char* voiceStatusKey(const VoicePanelState& state);
// The text key of the line beside a running tool (exact tool names).
const char* voiceToolLabelKey(std::string_view tool);
// The microphone meter: the gauge is √level (at most 1), empty while muted;
// its accessible value is the gauge in whole percent.
struct VoiceLevelMeter {
  double level = 0;
  bool muted = false;
  double gauge() const;
  int percent() const;
};

// The retention of chat messages in the tenant's first published
// "dataRetentie" record ("bewaartermijn", entry "chatberichten"), as text;
// none when it is missing or unreadable. Blocks on the database.
std::optional<std::string> chatMessageRetention(foundation::FlamelinkStore& records);

// The window's live voice: whether voice is available, the start for a chat
// or a new voice chat, the chat record in voice mode, the session, the
// panel and the end (back in text mode where the chat was a text chat).
class LiveVoiceController final : public QObject, public composer::LiveVoiceHost {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QObject* session READ sessionObject NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
  Q_PROPERTY(bool isActive READ active NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY changed)
  Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
  Q_PROPERTY(QString toolLabel READ toolLabel NOTIFY changed)
  Q_PROPERTY(double meterValue READ meterValue NOTIFY levelChanged)
  Q_PROPERTY(QString meterText READ meterText NOTIFY levelChanged)
  Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
  // "allowed", "undetermined" or "denied": the panel's microphone section.
  Q_PROPERTY(QString microphone READ microphoneName NOTIFY changed)
  // With "denied": there was no input device at all.
  Q_PROPERTY(bool microphoneMissing READ microphoneMissing NOTIFY changed)

 public:
  struct Services {
    std::shared_ptr<NativeVoiceServices> voice;
    // The window's navigation and state.
    std::function<bool()> offline;
    std::function<std::optional<std::string>(const std::string& chatId)> chatTitle;
    std::function<void(const std::string& chatId)> openChat;
    std::function<void()> focusComposer;
    std::function<std::string()> language;          // interface language code
    // The panel's texts in the interface language (the session's own when none).
    std::function<QString(const std::string& key)> text;
    std::optional<std::string> schoolId;
    // The catalogue's "realtime" section and its voices.
    core::JSONValue catalogue = core::JSONValue(core::JSONObject{});
    // Enabled "openai"/"google" (voiceProviders); none or empty: not offered.
    std::optional<std::vector<std::string>> providers;
    std::vector<std::string> disabledLanguages;         // "disabledDefaultSpraakChatbots"
    // Where the panel's geometry is kept.
    std::function<std::optional<QRect>()> loadPanelGeometry;
    std::function<void(const QRect&)> savePanelGeometry;
    QQmlEngine* engine = nullptr;  // the panel's views; none: no panel
    const composer::ComposerTexts* composerTexts = nullptr;  // the voice buttons' texts
    // Where the desktop's sound settings programs are looked for (PATH when
    // empty).
    QStringList settingsSearchPaths;
  };

  // The desktop asks for no microphone permission, so its state is what the
  // last conversation found: undetermined until one tried it, allowed once
  // one ran, denied when it was there and would not open, or was missing.
  enum class Microphone { allowed, undetermined, denied };

  explicit LiveVoiceController(Services services, QObject* parent = nullptr);
  ~LiveVoiceController() override;

  // The composer's voice button over this controller, owned by `composer`.
  composer::LiveVoiceButtonModel* buttonFor(composer::ComposerModel& composer, std::optional<std::string> chatId);
  // What every session of this window is made with (tests point the relay
  // and the audio elsewhere).
  NativeVoiceServices& sessionServices() { return *services_.voice; }
  void setComposerTexts(const composer::ComposerTexts* texts) { services_.composerTexts = texts; }

  // LiveVoiceHost
  bool available() const override;
  bool active() const override;
  std::optional<std::string> sessionChatId() const override { return chatId_; }
  std::vector<core::JSONValue> voiceChatbots() const override;
  void start(const std::optional<std::string>& chatId) override;
  void startVoiceChat(const core::JSONValue& chatbot) override;
  Q_INVOKABLE void stop() override;
  // A live voice chat with a voice assistant: its record and record id.
  // `done` hears the new chat's id once its record is written, or none when
  // the start failed or another start took its place (then notice() says
  // why, when there is something to say). Nothing starts while a session
  // runs: `done` hears none at once.
  void startAssistant(const core::JSONValue& record, const std::string& recordID,
                      std::function<void(std::optional<std::string> chatId)> done);

  Q_INVOKABLE void refreshAccess(bool force);
  Q_INVOKABLE void retry();
  Q_INVOKABLE void switchToTextChat();
  Q_INVOKABLE void showChat();
  Q_INVOKABLE void toggleMute();
  // The desktop's sound settings, where the microphone is chosen and
  // unmuted; when none is found, the notice says so.
  Q_INVOKABLE void openMicrophoneSettings();

  NativeVoiceModel* session() const { return session_.data(); }
  QObject* sessionObject() const { return session_.data(); }
  QString title() const { return QString::fromStdString(title_); }
  QString notice() const { return notice_; }
  bool hasNotice() const { return !notice_.isEmpty(); }
  bool preparing() const { return preparing_; }
  bool canRetry() const;
  // The panel's status line, also its accessible announcement.
  QString status() const;
  bool isConnecting() const;
  // The notice, else the session's error; empty: no notice line.
  QString noticeText() const;
  // The line beside the session's running tool; empty while none runs.
  QString toolLabel() const;
  // The microphone meter's gauge (0 to 1) and accessible value.
  double meterValue() const;
  QString meterText() const;
  QVariantMap texts() const;
  Microphone microphone() const { return microphone_; }
  QString microphoneName() const;
  bool microphoneMissing() const { return microphoneMissing_; }
  std::optional<bool> accessAllowed() const { return accessAllowed_; }
  LiveVoicePanelController& panel();
  const std::optional<std::string>& chatId() const { return chatId_; }
  NativeVoiceConfiguration makeConfiguration(const core::JSONValue& record) const;
  std::optional<QRect> panelGeometry() const;
  void keepPanelGeometry(const QRect& geometry);

 Q_SIGNALS:
  void changed();
  void levelChanged();

 private:
  void startNewChat(const core::JSONValue& voice, std::optional<std::string> spraakId);
  void resumeChat(const std::string& id);
  void prepare(const std::string& chatId, const std::string& title);
  void launch(const NativeVoiceConfiguration& configuration, bool accessChecked);
  void afterAccess(std::function<void()> then, bool force);
  void blocked(const QString& notice);
  QString t(const char* key) const;
  void watchSession();
  // Takes the microphone state from what the session found of it; true when
  // it changed.
  bool readMicrophone();

  Services services_;
  std::optional<std::string> chatId_;
  std::string title_;
  QPointer<NativeVoiceModel> session_;
  QString notice_;
  bool preparing_ = false;
  Microphone microphone_ = Microphone::undetermined;
  bool microphoneMissing_ = false;
  std::optional<bool> accessAllowed_;
  std::optional<NativeVoiceConfiguration> configuration_;
  std::vector<core::JSONValue> history_;
  std::optional<std::string> retention_;  // of chat messages, once found
  bool restoreTextMode_ = false;
  bool wasLive_ = false;
  std::unique_ptr<LiveVoicePanelController> panel_;
  std::uint64_t attempt_ = 0;
  // The caller of startAssistant waiting for the start of `attempt`.
  struct PendingStart {
    std::uint64_t attempt = 0;
    std::function<void(std::optional<std::string>)> done;
  };
  std::optional<PendingStart> pendingStart_;
  void settlePendingStart(std::optional<std::string> chatId);
  // The blocking work on the session's backend (last: it goes first, asked
  // to stop and waited for, while everything it reads is still there).
  app::BackgroundJobs jobs_;
};

// Where the application keeps the window's controller (one per signed-in
// workspace); it goes with the workspace that owns it.
class LiveVoiceHub {
 public:
  static LiveVoiceHub& shared();
  LiveVoiceController* controller() const { return controller_.data(); }
  void setController(LiveVoiceController* controller) { controller_ = controller; }

 private:
  QPointer<LiveVoiceController> controller_;
};

}  // namespace corvane::voice
