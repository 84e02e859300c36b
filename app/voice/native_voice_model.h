#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "corvane/backend/backend.h"
#include "corvane/core/json_value.h"
#include "chatrun/job_write_queue.h"
#include "ui/background_jobs.h"
#include "voice/protocol/gemini_live.h"
#include "voice/protocol/live_transcript_turns.h"
#include "voice/protocol/voice_configuration.h"
#include "voice/gemini_direct_channel.h"
#include "voice/voice_transport.h"
#include "voice/webrtc_peer.h"

namespace corvane::voice {

class NativeGeminiTransport;
class NativeRealtimeTransport;

// The backend refused the conversation ("access"), or its answer needed to
// connect is missing or malformed ("connection").
struct VoiceFailure : std::runtime_error {
  enum class Kind { access = 0, connection = 1 };  // the numeric code of the start's log line
  explicit VoiceFailure(Kind failureKind)
      : std::runtime_error(failureKind == Kind::access ? "voice access refused" : "voice connection failed"),
        kind(failureKind) {}
  Kind kind;
};

// A one-shot timer: `fire` is called once after the delay unless the
// returned handle is dropped first.
using DeadlineHandle = std::shared_ptr<void>;
using DeadlineFactory = std::function<DeadlineHandle(std::chrono::milliseconds delay, std::function<void()> fire)>;
// The 40-second connection deadline counts on the boot-time clock, which
// keeps running while the computer sleeps.
DeadlineFactory bootTimeDeadlines();

// The relay addresses of this edition's backend project: a service of the
// project's own number in the backend's region (projectRelayTrust).
RelayTrust thisProjectRelayTrust();

// How long the backend may watch a realtime call's usage: the call itself
// may run that long, far past a callable's default time-out.
inline constexpr double kRealtimeWatchTimeoutSeconds = 3600;

// What a voice session needs of the application. Calls and record writes
// block and run on worker threads.
struct NativeVoiceServices {
  // A callable function of the backend (throws its error).
  std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, std::stop_token stop)> call;
  // The same with a time-out of its own in seconds, for calls that outlast
  // the default; empty: `call`.
  std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, double timeoutSeconds,
                                std::stop_token stop)>
      callWithTimeout;
  backend::Backend* backend = nullptr;  // the message records
  std::string uid;
  std::string tenant;  // the tenant key ("locale")
  std::string edition = "school";
  // The signed-in user is still the session's owner.
  std::function<bool()> ownerSignedIn;
  // The relay the ticket may go to, and the origin the channel shows.
  RelayTrust relayTrust = thisProjectRelayTrust();
  QString relayOrigin;
  // Where a Gemini session without a usable relay opens its direct live
  // session (called on a worker thread; may block); unset or none:
  // unavailable, only the relay serves Gemini. Nothing of the relay's
  // answer goes into it.
  std::function<std::optional<GeminiDirectEndpoint>()> geminiDirect;
  VoiceAudioFactory audio;
  // The peer connection of the realtime models (tests give a test tone).
  WebRtcPeerOptions webrtc;
  // In place of the provider's calls endpoint (tests): the client secret
  // and the offer in, the answer out.
  std::function<void(const std::string& secret, const std::string& offer,
                     std::function<void(std::optional<std::string>, std::exception_ptr)>)>
      providerExchange;
  DeadlineFactory deadlines;
  // The usage checkpoint and the pause between report passes (the
  // connection deadline's clock when none is given).
  DeadlineFactory usageTimers;
  // The end of a live turn after its quiet period (the connection
  // deadline's clock when none is given).
  DeadlineFactory liveTurnTimers;
  // The clock of the live turns' quiet periods and progress writes (the
  // steady clock when none is given).
  std::function<std::chrono::steady_clock::time_point()> monotonicNow;
  // The user's preferences, where unsent usage estimates wait, and the
  // authentication tenant of their key ("default" for the central tenant).
  std::string tenantId = "default";
  std::function<std::optional<core::JSONValue>(const std::string& key)> loadPreference;
  std::function<void(const std::string& key, const core::JSONValue& value)> storePreference;
  std::function<std::chrono::system_clock::time_point()> now;
  // The text of a key in the language of the session's messages.
  std::function<QString(const std::string& key)> text;
  // Runs blocking work that outlasts the session (the backend measures a
  // realtime call until it ends) among the jobs of whoever holds the
  // sessions, which stops and waits for it before the backend goes; called
  // on the GUI thread. Unset: among the session's own jobs.
  std::function<void(std::function<void(std::stop_token)>)> beyondSession;
};

// One live spoken conversation of a chat: the transport, the running
// transcripts, the speaking and working flags, the microphone level and the
// tool in use; spoken turns become the chat's message records.
class NativeVoiceModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(bool speaking READ speaking NOTIFY changed)
  Q_PROPERTY(bool processing READ processing NOTIFY changed)
  Q_PROPERTY(bool muted READ muted NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString userTranscript READ userTranscript NOTIFY changed)
  Q_PROPERTY(QString assistantTranscript READ assistantTranscript NOTIFY changed)
  Q_PROPERTY(double inputLevel READ inputLevel NOTIFY levelChanged)
  Q_PROPERTY(QString activeTool READ activeTool NOTIFY changed)

 public:
  explicit NativeVoiceModel(std::shared_ptr<const NativeVoiceServices> services, QObject* parent = nullptr);
  ~NativeVoiceModel() override;

  bool connecting() const { return connecting_; }
  bool connected() const { return connected_; }
  bool speaking() const { return speaking_; }
  bool processing() const { return processing_; }
  bool muted() const { return muted_; }
  QString error() const { return error_; }
  // What became of the microphone in the last start: not tried yet, opened
  // (the conversation ran), refused (it is there but would not open: the
  // desktop's refusal of access) or missing (no input device at all).
  enum class Microphone { untried, opened, refused, missing };
  Microphone microphone() const { return microphone_; }
  QString userTranscript() const { return QString::fromStdString(userTranscript_); }
  QString assistantTranscript() const { return QString::fromStdString(assistantTranscript_); }
  double inputLevel() const { return inputLevel_; }
  QString activeTool() const { return QString::fromStdString(activeTool_.value_or("")); }
  const std::string& sessionID() const { return sessionID_; }
  NativeVoiceTransport* transport() const { return transport_.get(); }

  // Starts the conversation; failures end in the session's own error.
  void start(const NativeVoiceConfiguration& configuration, const std::string& chatID,
             std::vector<core::JSONValue> history, std::optional<std::string> retention,
             const std::string& supportLanguage);
  Q_INVOKABLE void stop();
  Q_INVOKABLE void toggleMute();

  // The message records written and not yet completed (for tests).
  std::size_t unfinishedMessages() const { return unfinishedMessages_.size(); }
  // Waits for nothing: true once every record write of the session ended.
  bool writesSettled() const { return pendingWrites_ == 0; }
  // The key of the current live turn's record (for tests).
  const std::string& liveTurnKey() const { return liveTurnKey_; }
  // Whether the retry of queued usage reports runs (for tests).
  bool usageRetryRunning() const { return usageRetry_; }

 Q_SIGNALS:
  void changed();
  void levelChanged();

 private:
  template <class T>
  void inBackground(std::function<T(std::stop_token)> work, std::function<void(std::optional<T>, std::exception_ptr)> done);
  void writeInBackground(std::function<void()> write);

  bool current(std::uint64_t op) const { return operation_ == op && op != 0; }
  void accessChecked(std::uint64_t op, const core::JSONValue& answer, const std::string& supportLanguage);
  // Without a usable relay: the direct live session where geminiDirect
  // says (asked on a worker thread, as it may fetch the user's credential).
  void connectDirect(std::uint64_t op, const core::JSONValue& access);
  void connectGemini(std::uint64_t op, const core::JSONValue& access, std::optional<RelayTicket> ticket,
                     std::optional<GeminiDirectEndpoint> direct);
  void connectRealtime(std::uint64_t op, const std::string& supportLanguage);
  void connectRealtimeTransport(std::uint64_t op, std::unique_ptr<NativeRealtimeTransport> transport,
                                const std::string& secret, std::optional<std::string> watchToken);
  void wireTransport(NativeVoiceTransport& transport, std::uint64_t op);
  void watchRealtimeCall(std::optional<std::string> callID, const std::string& watchToken);
  // A start that ends: one log line with the error's type and numeric code,
  // then fail() with the key the error asks for (a microphone that did not
  // open, none found, else the generic error).
  void startFailed(std::uint64_t op, std::exception_ptr error);
  void fail(const std::string& key);
  void markConnected();
  void handleEvent(const core::JSONValue& event);
  // Events of the live-turn model, whose running transcripts fill
  // `liveTurns_`; true when the event was one of them (`finished` is then
  // called once its handling ended).
  bool handleLiveTurnEvent(const std::string& type, const core::JSONValue& event, std::function<void()> finished);
  void drainEvents(std::uint64_t op);
  void writeLiveTurnProgress();
  void scheduleLiveTurnFinish(std::chrono::milliseconds after);
  void finishLiveTurn(const std::string& userText, const std::string& assistantText);
  void beginNextLiveTurn();
  void resetLiveTurns();
  LiveTranscriptTurns::Time monotonicNow() const;
  void ensureMessage(const std::string& turnKey, std::function<void(bool)> then);
  void updateMessage(const std::string& id, std::vector<std::pair<std::string, core::JSONValue>> fields,
                     std::vector<std::pair<std::string, std::int64_t>> increments = {});
  void touchChat();
  // Runs one tool call through the backend and answers the model; `after`
  // once the answer went (or nothing will).
  void runTool(const core::JSONValue& call, const std::string& messageID, std::function<void()> after = {});
  void runTools(std::vector<core::JSONValue> calls, std::size_t index, const std::string& messageID,
                std::function<void()> after);
  void completeUnfinishedMessages();
  void set(bool NativeVoiceModel::*field, bool value);
  void setText(std::string NativeVoiceModel::*field, const std::string& value);
  // Usage of direct Gemini sessions: the queued estimates and their reports.
  DeadlineHandle usageTimer(std::chrono::milliseconds delay, std::function<void()> fire) const;
  void checkpointGeminiUsage();
  void armUsageCheckpoint(std::uint64_t op);
  void startUsageRetry();
  void usageRetryPass();
  void reportUsageFrom(core::JSONValue::Array kept, std::size_t index);
  void endUsageRetry();
  std::string usageQueueKey() const;
  core::JSONValue::Array usageQueue() const;
  void storeUsageQueue(const core::JSONValue::Array& queue);

  std::shared_ptr<const NativeVoiceServices> services_;
  bool connecting_ = false;
  bool connected_ = false;
  bool speaking_ = false;
  bool processing_ = false;
  bool muted_ = false;
  QString error_;
  Microphone microphone_ = Microphone::untried;
  std::string userTranscript_;
  std::string assistantTranscript_;
  double inputLevel_ = 0;
  std::optional<std::string> activeTool_;

  std::uint64_t operation_ = 0;
  std::uint64_t lastOperation_ = 0;
  std::string sessionID_;
  std::string chatID_;
  std::optional<NativeVoiceConfiguration> configuration_;
  std::vector<core::JSONValue> history_;
  std::optional<std::string> retention_;
  std::optional<std::string> liveWatchToken_;
  std::string currentUserItem_;
  std::map<std::string, std::string> responseUsers_;
  std::map<std::string, std::string> transcripts_;
  std::map<std::string, std::string> messageIDs_;
  std::map<std::string, std::string> responses_;
  std::set<std::string> handledTools_;
  std::set<std::string> seenEvents_;
  int toolCount_ = 0;
  std::set<std::string> unfinishedMessages_;
  // Transport events in arrival order, and the delayed ends of live turns
  // queued among them.
  struct QueuedEvent {
    core::JSONValue event;
    bool finishesLiveTurn = false;
  };
  std::vector<QueuedEvent> eventQueue_;
  LiveTranscriptTurns liveTurns_;
  std::string liveTurnKey_;
  LiveTranscriptTurns::Time lastLiveWrite_ = LiveTranscriptTurns::Time::min();
  DeadlineHandle liveTurnTimer_;
  bool handlingEvent_ = false;
  int pendingWrites_ = 0;

  std::unique_ptr<NativeVoiceTransport> transport_;
  DeadlineHandle connectionDeadline_;
  DeadlineHandle usageCheckpoint_;
  DeadlineHandle usagePause_;
  bool usageRetry_ = false;
  // The blocking work on the session's backend (among the last: it goes
  // right after the writes below, asked to stop and waited for, while
  // everything it reads is still there).
  app::BackgroundJobs jobs_;
  // The records' writes, in the order they were made, on a thread started
  // with the first; those still queued when the session goes are done
  // before it has gone.
  std::unique_ptr<chatrun::JobWriteQueue> writes_;
};

// The output text of an "executeRealtimeTool" answer: "content", then a
// line per source with a "url" ("title: url", the url when untitled).
std::string realtimeToolOutput(const core::JSONValue& answer);
// The two events that return a tool's output on the live-turn model.
std::vector<core::JSONValue> toolOutputEvents(const std::string& callID, const std::string& output);
// The event's "start_ms" when it is a number.
std::optional<double> startMilliseconds(const core::JSONValue& event);

}  // namespace corvane::voice
