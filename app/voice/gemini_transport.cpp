/*
 * Runs one live Gemini conversation at a time, from opening the channel to counting its usage.
 * connect() closes what was there and opens a relay or direct channel; then documents, history and
 * audio devices follow in that order. After that, microphone chunks pass the capture gate on their
 * way to the channel, and channel events pass the translator, which yields session events and
 * speaker audio. Each connect takes a new operation number, and callbacks compare theirs with
 * operation_, so those of a closed connection change nothing. Work done on other threads is posted
 * back to the main thread before it touches this state.
 */
#include "voice/gemini_transport.h"
#include "voice/upper_uuid.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QMimeDatabase>

#include "ui/background_jobs.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

AudioTime now() { return std::chrono::steady_clock::now(); }

}  // namespace

NativeGeminiTransport::NativeGeminiTransport(NativeVoiceConfiguration configuration, std::vector<JSONValue> history,
                                             std::optional<GeminiRelay> relay, VoiceAudioFactory audio,
                                             QObject* parent)
    : QObject(parent),
      configuration_(std::move(configuration)),
      history_(std::move(history)),
      relay_(std::move(relay)),
      audioFactory_(std::move(audio)),
      gate_(std::make_shared<NativeGeminiCaptureGate>(now())) {
  playbackEnd_.setSingleShot(true);
  QObject::connect(&playbackEnd_, &QTimer::timeout, this, [this] {
    // interrupted playback and close() clear playing_, so the ended event goes out only for audio
    // that ran to its expected end.
    if (!playing_) return;
    playing_ = false;
    if (onEvent) onEvent(JSONValue::object({{"type", "native.playback.ended"}}));
  });
}

NativeGeminiTransport::~NativeGeminiTransport() {
  // The callbacks go first because close() reports a level of 0, which must not reach an owner
  // that is being torn down.
  onOpen = nullptr;
  onEvent = nullptr;
  onFailure = nullptr;
  onLevel = nullptr;
  close();
}

void NativeGeminiTransport::connect(const std::string& secret, Done done) {
  close();
  // Numbers come from lastOperation_, which close() leaves alone, so none is used twice: connect
  // gives 1, close sets operation_ to 0, the next connect gives 2, and a late callback holding 1
  // no longer matches.
  const std::uint64_t operation = ++lastOperation_;
  operation_ = operation;
  // The microphone callback of an earlier connection holds only a weak pointer to its gate, so
  // replacing the gate here cuts that callback off.
  gate_ = std::make_shared<NativeGeminiCaptureGate>(now());
  stream_ = MicrophoneStream();
  sentAudioBytes_ = 0;
  usageStartedAt_ = QDateTime::currentDateTimeUtc();
  translator_ = std::make_unique<GeminiEventTranslator>(
      [this, operation](const JSONValue& event) {
        if (operation_ == operation && onEvent) onEvent(event);
      },
      upperUuid);
  const bool relayed = relay_ && !secret.empty();
  qInfo("Gemini connect start (relay %d)", relayed ? 1 : 0);
  if (!relayed && !direct) {
    qWarning("Gemini direct session unavailable; the relay is needed");
    done(std::make_exception_ptr(TransportFailure()));
    return;
  }
  // The count starts with the session instruction; documents, history and tool outputs are added
  // as they are sent.
  contextCharacters_ = static_cast<std::int64_t>(utf16Length(configuration_.sessionInstruction()));
  GeminiRelayChannel* channel = relayed ? new GeminiRelayChannel(this) : new GeminiDirectChannel(this);
  channel_ = channel;
  channel->onEvent = [this, operation](const GeminiLiveEvent& event) {
    if (operation_ == operation) handle(event);
  };
  channel->onEnd = [this, operation](std::exception_ptr error) {
    if (operation_ != operation) return;
    qWarning(error ? "Gemini responses failed" : "Gemini responses ended");
    // An end without an error is reported as a failure too. An end that close() causes does not
    // arrive here, because close() clears onEnd first.
    if (onFailure) onFailure();
  };
  auto opened = [this, operation, done = std::move(done)](std::exception_ptr error) {
    // Closed or reconnected during the handshake: the caller still gets its answer, as a failure.
    if (operation_ != operation) {
      done(std::make_exception_ptr(TransportFailure()));
      return;
    }
    if (error) {
      done(error);
      return;
    }
    // The session's documents and attachments, the conversation so far,
    // then the microphone and the speaker.
    giveDocuments(operation, [this, operation, done](std::exception_ptr failure) {
      if (operation_ != operation) return done(std::make_exception_ptr(TransportFailure()));
      if (failure) return done(failure);
      // The context goes out before the devices open, so no microphone audio can reach the model
      // ahead of it.
      sendContext();
      openAudio(operation, done);
    });
  };
  if (relayed) {
    channel->open(relay_->url, relay_->origin, secret, std::move(opened));
  } else {
    // The cast holds because an unrelayed connect made a GeminiDirectChannel above, and the early
    // return has ruled out an empty `direct`.
    static_cast<GeminiDirectChannel*>(channel)->open(*direct, configuration_, std::move(opened));
  }
}

void NativeGeminiTransport::openAudio(std::uint64_t operation, const Done& done) {
  audio_ = audioFactory_ ? audioFactory_() : nullptr;
  micChunks_ = 0;
  micSent_ = 0;
  micPeak_ = 0;
  if (audio_) {
    // Devices that changed and could not be restarted: the conversation
    // cannot go on with a dead microphone.
    QPointer<NativeGeminiTransport> lost(this);
    audio_->failed = [lost, operation] {
      NativeGeminiTransport* const t = lost.data();
      if (t != nullptr && t->operation_ == operation && t->onFailure) t->onFailure();
    };
  }
  std::string why;
  std::weak_ptr<NativeGeminiCaptureGate> gate = gate_;
  QPointer<NativeGeminiTransport> self(this);
  // Runs on the microphone's thread. It stamps the chunk with the gate's epoch at capture time, so
  // the main thread can later tell whether the epoch has moved on since.
  auto captured = [self, t = this, gate, operation](core::Bytes pcm) {
    auto held = gate.lock();
    if (!held) return;
    const auto first = held->snapshot(now());
    if (!first.accepts()) return;
    // The microphone may call from any thread: the guard is read on the
    // main thread only.
    app::postGuarded(self, [t, operation, chunk = NativeCapturedAudio{std::move(pcm), first.epoch}]() mutable {
      if (t->operation_ == operation) t->captured(std::move(chunk));
    });
  };
  if (!audio_ || !audio_->start(captured, why)) {
    qWarning("Gemini audio could not start: %s", why.c_str());
    const VoiceAudio::Refusal refusal = audio_ ? audio_->refusal() : VoiceAudio::Refusal::noMicrophone;
    done(std::make_exception_ptr(GeminiFailure(refusal == VoiceAudio::Refusal::speaker      ? GeminiFailure::Kind::audio
                                               : refusal == VoiceAudio::Refusal::noMicrophone ? GeminiFailure::Kind::noMicrophone
                                                                                               : GeminiFailure::Kind::microphone)));
    return;
  }
  audioSession_.active = true;
  gate_->resetEcho(now());
  done(nullptr);
  // `done` may close or reconnect the transport, so the operation is compared once more before the
  // opening is announced.
  if (operation_ == operation && onOpen) onOpen();
}

void NativeGeminiTransport::giveDocuments(std::uint64_t operation, Done next) {
  // The documents, then the images; an image is marked as such.
  std::vector<std::pair<std::string, bool>> names;
  for (const auto& name : configuration_.files) names.emplace_back(name, false);
  for (const auto& name : configuration_.images) names.emplace_back(name, true);
  if (names.empty()) return next(nullptr);
  // One unsafe name fails the whole set before anything is fetched or sent.
  for (const auto& [name, image] : names) {
    if (!isSafeMediaName(name)) return next(std::make_exception_ptr(GeminiFailure(GeminiFailure::Kind::context)));
  }
  if (!fetchDocument) return next(std::make_exception_ptr(GeminiFailure(GeminiFailure::Kind::context)));
  QPointer<NativeGeminiTransport> self(this);
  // The job gets copies of the names and of fetchDocument, so the worker thread does not read the
  // transport's members.
  jobs_.start([self, t = this, operation, names, fetch = fetchDocument, next](std::stop_token) {
    std::vector<JSONValue> parts;
    std::exception_ptr failure;
    try {
      const QMimeDatabase types;
      for (const auto& [name, image] : names) {
        const std::optional<core::Bytes> bytes = fetch(name, image);
        // A document that is not there is skipped, while a throw ends the job and discards the
        // parts gathered so far.
        if (!bytes) continue;
        const QMimeType type = types.mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
        const std::string mime = type.isDefault() ? std::string("application/octet-stream") : type.name().toStdString();
        for (auto& part : contextParts(name, mime, *bytes)) parts.push_back(std::move(part));
      }
    } catch (...) {
      failure = std::current_exception();
    }
    app::postGuarded(self, [t, operation, parts = std::move(parts), failure, next] {
      // For a stale operation without an error this passes on null; connect()'s continuation
      // compares the operation itself and turns that into a TransportFailure.
      if (failure || t->operation_ != operation) return next(failure);
      GeminiRelayChannel* channel = t->channel_.data();
      if (channel != nullptr && !parts.empty()) channel->sendContent({relay::Turn{"user", parts}}, false);
      for (const auto& part : parts) {
        t->contextCharacters_ += static_cast<std::int64_t>(utf16Length(part.string("text").value_or("")));
      }
      next(nullptr);
    });
  });
}

void NativeGeminiTransport::sendContext() {
  std::vector<relay::Turn> turns;
  for (const auto& item : history_) {
    const auto content = item.string("content").value_or("");
    if (content.empty()) continue;
    // Only the role "assistant" becomes "model"; any other role, or none, is sent as "user".
    const bool assistant = item.string("role") == std::optional<std::string>("assistant");
    turns.push_back({assistant ? "model" : "user", {JSONValue::object({{"text", content}})}});
    contextCharacters_ += static_cast<std::int64_t>(utf16Length(content));
  }
  if (channel_ && !turns.empty()) channel_->sendContent(turns, false);
}

void NativeGeminiTransport::handle(const GeminiLiveEvent& event) {
  const auto effects = translator_->handle(event);
  // An interruption is applied before the event's own audio, so chunks arriving in the same event
  // are still played.
  if (effects.interrupted) {
    if (audio_) audio_->interrupt();
    gate_->interrupted(now());
    playbackEnd_.stop();
    playing_ = false;
  }
  for (const auto& chunk : effects.audio) {
    // Without a speaker the length comes from the size, at 48000 bytes a second: a chunk of 9600
    // bytes lasts 0.2 s.
    const double seconds = audio_ ? audio_->play(chunk) : static_cast<double>(chunk.size()) / 48000.0;
    gate_->notePlayback(now(), Seconds(seconds));
    playing_ = true;
    // The timer covers all queued audio, not just this chunk: with 300 ms left, a chunk of 200 ms
    // restarts it at 500 ms.
    const int left = playbackEnd_.isActive() ? playbackEnd_.remainingTime() : 0;
    playbackEnd_.start(left + static_cast<int>(std::lround(seconds * 1000)));
    if (onEvent) onEvent(JSONValue::object({{"type", "native.playback.started"}}));
  }
  if (effects.turnComplete) gate_->turnEnded();
}

void NativeGeminiTransport::captured(NativeCapturedAudio chunk) {
  const auto snapshot = gate_->snapshot(now());
  const double peak = peakLevel(chunk.data);
  ++micChunks_;
  micPeak_ = std::max(micPeak_, peak);
  reportLevel(microphoneEnabled_ ? peak : 0.0);
  for (const auto& piece : stream_.accept(chunk, snapshot)) {
    // Checked for each piece, so muting or a new epoch drops the rest of the chunk.
    if (!channel_ || !microphoneEnabled_ || gate_->snapshot(now()).epoch != chunk.epoch) break;
    ++micSent_;
    sentAudioBytes_ += static_cast<std::int64_t>(piece.size());
    channel_->sendAudio(piece);
  }
  if (micChunks_ == 1 || micChunks_ % 50 == 0) {
    qInfo("Gemini mic chunks %lld, sent %lld, peak %d", static_cast<long long>(micChunks_),
          static_cast<long long>(micSent_), static_cast<int>(std::lround(micPeak_ * 32767.0)));
    micPeak_ = 0;
  }
}

void NativeGeminiTransport::reportLevel(double level) {
  if (level == level_) return;
  level_ = level;
  if (onLevel) onLevel(level);
}

bool NativeGeminiTransport::send(const JSONValue& event) {
  if (!translator_) {
    // Not connected: the set-up event is still answered, nothing else.
    if (event.string("type") == std::optional<std::string>("session.update")) {
      if (onEvent) onEvent(JSONValue::object({{"type", "session.updated"}}));
      return true;
    }
    return false;
  }
  std::optional<GeminiEventTranslator::ToolResponse> response;
  if (!translator_->accept(event, response)) return false;
  if (!response) return true;
  // The translator outlives close(), so a tool result can still get here after the connection has
  // ended; it is refused.
  if (!channel_ || operation_ == 0) return false;
  contextCharacters_ += static_cast<std::int64_t>(utf16Length(response->output));
  channel_->sendToolResponse(response->name, response->id, response->output);
  return true;
}

// The gate turns chunks away on the microphone's thread, while the flag stops those already posted
// to the main thread.
void NativeGeminiTransport::setMicrophoneEnabled(bool enabled) {
  microphoneEnabled_ = enabled;
  gate_->setEnabled(enabled);
  if (!enabled) reportLevel(0);
}

void NativeGeminiTransport::close() {
  // Zeroed first, so any callback set off by the steps below already finds its operation gone.
  operation_ = 0;
  gate_->setEnabled(false);
  playbackEnd_.stop();
  playing_ = false;
  // The translator itself is kept, because usageEstimate() reads its received byte count after the
  // close.
  if (translator_) translator_->clearPending();
  if (audio_) {
    audio_->stop();
    audio_.reset();
  }
  if (GeminiRelayChannel* channel = channel_.data(); channel != nullptr) {
    channel_ = nullptr;
    channel->onEvent = nullptr;
    channel->onEnd = nullptr;
    channel->close();
    // Deleted later rather than now, since close() can be reached from inside one of the channel's
    // own calls, such as onEnd through onFailure.
    channel->deleteLater();
  }
  audioSession_.active = false;
  level_ = 0;
  if (onLevel) onLevel(0);
}

std::optional<JSONValue> NativeGeminiTransport::usageEstimate() const {
  if (relay_) return std::nullopt;  // the relay counts itself
  const std::int64_t received = translator_ ? translator_->receivedAudioBytes() : 0;
  // Context alone gives no estimate; at least one byte of audio must have been sent or received.
  if (sentAudioBytes_ + received < 1) return std::nullopt;
  // Sent audio counts 32000 bytes a second and received audio 48000, so 320000 bytes sent are 10 s
  // and 480000 received are also 10 s. The context count is capped at 4000000.
  return JSONValue::object(
      {{"model", "gemini-3.8-live"},
       {"inputAudioSeconds", static_cast<double>(sentAudioBytes_) / 32000.0},
       {"outputAudioSeconds", static_cast<double>(received) / 48000.0},
       {"contextCharacters", std::min<std::int64_t>(contextCharacters_, 4000000)},
       // When the use began: the connect of this connection.
       {"startedAt", (usageStartedAt_.isNull() ? QDateTime::currentDateTimeUtc() : usageStartedAt_)
                         .toString(Qt::ISODate)
                         .toStdString()}});
}

}  // namespace corvane::voice
