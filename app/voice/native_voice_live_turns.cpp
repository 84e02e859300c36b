// The live-turn model ("gpt-live-1"): its events carry the running
// transcript of the whole exchange instead of conversation items. The text
// grows in `liveTurns_`, one message record per turn under `liveTurnKey_`
// is written at most every 0.4 s, and a turn ends after a quiet period, when
// the user starts a new utterance after the answer, or with the session.
#include <QPointer>

#include "voice/native_voice_model.h"
#include "voice/protocol/gemini_live.h"
#include "voice/upper_uuid.h"

namespace corvane::voice {
namespace {

using core::JSONValue;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kProgressInterval{400};
// A turn without an answer gets 10 s of quiet instead of 4, so that a slow answer still falls in
// the turn that asked for it.
constexpr std::chrono::seconds kQuietAfterAnswer{4};
constexpr std::chrono::seconds kQuietBeforeAnswer{10};

}  // namespace

std::optional<double> startMilliseconds(const JSONValue& event) { return event.number("start_ms"); }

LiveTranscriptTurns::Time NativeVoiceModel::monotonicNow() const {
  return services_->monotonicNow ? services_->monotonicNow() : Clock::now();
}

void NativeVoiceModel::resetLiveTurns() {
  liveTurns_ = LiveTranscriptTurns{};
  liveTurnTimer_.reset();
}

// Handles queued events in order, one at a time. An event that waits for a record or a tool leaves
// handlingEvent_ set, which ends the loop; its `finished` clears the flag and calls this again.
void NativeVoiceModel::drainEvents(std::uint64_t op) {
  while (current(op) && !handlingEvent_ && !eventQueue_.empty()) {
    // Taken out before it is handled, because handling can stop the session, which clears the
    // queue.
    QueuedEvent next = std::move(eventQueue_.front());
    eventQueue_.erase(eventQueue_.begin());
    if (!next.finishesLiveTurn) {
      handleEvent(next.event);
    } else if (auto turn = liveTurns_.takeTurn()) {
      finishLiveTurn(turn->first, turn->second);
    }
  }
}

// Returns false for a type it does not know, and handleEvent() goes on with it. Otherwise
// `finished` is called, at once or after the record or tool, except for session.closed, which ends
// the session itself.
bool NativeVoiceModel::handleLiveTurnEvent(const std::string& type, const JSONValue& event,
                                           std::function<void()> finished) {
  const std::uint64_t op = operation_;
  QPointer<NativeVoiceModel> self(this);
  // The quiet period after a user delta: longer while nothing was answered.
  auto quietPeriod = [this] {
    return trimmedText(liveTurns_.assistantText).empty() ? std::chrono::milliseconds(kQuietBeforeAnswer)
                                                         : std::chrono::milliseconds(kQuietAfterAnswer);
  };
  if (type == "session.input_transcript.delta") {
    const std::string delta = event.string("delta").value_or("");
    if (delta.empty()) {
      finished();
      return true;
    }
    liveTurnTimer_.reset();
    // When this text opens a new turn, the previous one comes back and is saved first.
    // finishLiveTurn() then makes a new liveTurnKey_, so all that follows belongs to the new turn.
    if (auto closed = liveTurns_.appendUserText(delta, startMilliseconds(event), monotonicNow())) {
      finishLiveTurn(closed->first, closed->second);
      assistantTranscript_.clear();
    }
    const std::string user = trimmedText(liveTurns_.userText);
    userTranscript_ = user;
    speaking_ = false;
    processing_ = true;
    Q_EMIT changed();
    // White space alone makes no record and sets no timer.
    if (user.empty()) {
      finished();
      return true;
    }
    // Set before ensureMessage(), which takes the first prompt of a new record from here.
    transcripts_[liveTurnKey_] = user;
    if (messageIDs_.count(liveTurnKey_)) {
      writeLiveTurnProgress();
      scheduleLiveTurnFinish(quietPeriod());
      finished();
      return true;
    }
    ensureMessage(liveTurnKey_, [self, op, quietPeriod, finished](bool) {
      NativeVoiceModel* const m = self.data();
      if (m != nullptr && m->current(op)) m->scheduleLiveTurnFinish(quietPeriod());
      finished();
    });
    return true;
  }
  if (type == "session.output_transcript.delta") {
    const std::string delta = event.string("delta").value_or("");
    if (delta.empty()) {
      finished();
      return true;
    }
    liveTurns_.appendAssistantText(delta, startMilliseconds(event), monotonicNow());
    const std::string answer = trimmedText(liveTurns_.assistantText);
    assistantTranscript_ = answer;
    speaking_ = true;
    processing_ = false;
    Q_EMIT changed();
    // The turn key serves as response id and user item alike, so completeUnfinishedMessages()
    // finds a live turn's answer in the same maps as a realtime response.
    responses_[liveTurnKey_] = answer;
    responseUsers_[liveTurnKey_] = liveTurnKey_;
    ensureMessage(liveTurnKey_, [self, op, finished](bool) {
      NativeVoiceModel* const m = self.data();
      if (m != nullptr && m->current(op)) {
        m->writeLiveTurnProgress();
        m->scheduleLiveTurnFinish(kQuietAfterAnswer);
      }
      finished();
    });
    return true;
  }
  if (type == "response.event") {
    // Keeps the count of open tasks. While one is open the turn does not end by quiet, however
    // long the tool takes.
    liveTurns_.trackResponseEvent(wrappedEventType(event));
    std::optional<JSONValue> call = wrappedFunctionCallItem(event);
    if (!call) {
      if (liveTurns_.pendingTasks < 1) scheduleLiveTurnFinish(kQuietAfterAnswer);
      finished();
      return true;
    }
    ensureMessage(liveTurnKey_, [self, op, call = std::move(*call), finished](bool) {
      NativeVoiceModel* const m = self.data();
      if (m == nullptr || !m->current(op)) return finished();
      const auto record = m->messageIDs_.find(m->liveTurnKey_);
      // Without a backend ensureMessage() makes no record, and a tool call needs the record's id,
      // so the call is passed over.
      if (record == m->messageIDs_.end()) return finished();
      m->set(&NativeVoiceModel::processing_, true);
      m->runTool(call, record->second, [self, op, finished] {
        NativeVoiceModel* const after = self.data();
        if (after != nullptr && after->current(op) && after->liveTurns_.pendingTasks < 1) {
          after->scheduleLiveTurnFinish(kQuietAfterAnswer);
        }
        finished();
      });
    });
    return true;
  }
  if (type == "session.closed") {
    liveTurnTimer_.reset();
    if (auto turn = liveTurns_.takeTurn()) finishLiveTurn(turn->first, turn->second);
    // Cleared by hand because `finished` is not called on this path; stop() completes the open
    // records only when no event is being handled.
    handlingEvent_ = false;
    // A session that closes before it saved anything asks for a new start.
    if (messageIDs_.empty()) {
      fail("SPRAAKCHAT.RESTART_REQUIRED");
    } else {
      stop();
    }
    return true;
  }
  return false;
}

void NativeVoiceModel::writeLiveTurnProgress() {
  const auto record = messageIDs_.find(liveTurnKey_);
  if (record == messageIDs_.end()) return;
  const auto now = monotonicNow();
  // Text within 400 ms of the last write is skipped, not postponed: after a write at 0 ms, a piece
  // at 200 ms writes nothing and one at 450 ms writes all text so far. The end of the turn writes
  // the rest. Time::min() means nothing was written yet, and is tested apart because subtracting
  // it would overflow.
  if (lastLiveWrite_ != LiveTranscriptTurns::Time::min() && now - lastLiveWrite_ < kProgressInterval) return;
  lastLiveWrite_ = now;
  std::vector<std::pair<std::string, JSONValue>> fields = {{"status", JSONValue("verwerken")}};
  // Empty text is left out, so that a progress write does not blank what the record already holds.
  if (const std::string user = trimmedText(liveTurns_.userText); !user.empty()) {
    fields.emplace_back("prompt", JSONValue(user));
    fields.emplace_back("audioTranscript", JSONValue(user));
  }
  if (const std::string answer = trimmedText(liveTurns_.assistantText); !answer.empty()) {
    fields.emplace_back("response", JSONValue(answer));
  }
  updateMessage(record->second, std::move(fields));
}

void NativeVoiceModel::scheduleLiveTurnFinish(std::chrono::milliseconds after) {
  liveTurnTimer_.reset();
  const DeadlineFactory& timers = services_->liveTurnTimers ? services_->liveTurnTimers : services_->deadlines;
  // Without timers a turn ends only through new speech, session.closed or stop().
  if (!timers) return;
  const std::uint64_t op = operation_;
  QPointer<NativeVoiceModel> self(this);
  liveTurnTimer_ = timers(after, [self, op] {
    // Not inside the timer's own callback: the finish may replace the timer.
    QMetaObject::invokeMethod(
        self.data(),
        [self, op] {
          NativeVoiceModel* const m = self.data();
          if (m == nullptr || !m->current(op)) return;
          // A task opened since the timer was set keeps the turn going; its end schedules a new
          // finish.
          if (m->liveTurns_.pendingTasks >= 1) return;
          if (trimmedText(m->liveTurns_.userText).empty() && trimmedText(m->liveTurns_.assistantText).empty()) return;
          // Queued, not finished here, so that events which arrived earlier still add their text
          // to this turn.
          m->eventQueue_.push_back({JSONValue(), true});
          m->drainEvents(op);
        },
        Qt::QueuedConnection);
  });
}

void NativeVoiceModel::finishLiveTurn(const std::string& userText, const std::string& assistantText) {
  if (const auto record = messageIDs_.find(liveTurnKey_); record != messageIDs_.end()) {
    std::vector<std::pair<std::string, JSONValue>> fields = {{"status", JSONValue("afgerond")},
                                                             {"currentTools", JSONValue(JSONValue::Array{})},
                                                             {"response", JSONValue(assistantText)}};
    if (!userText.empty()) {
      fields.emplace_back("prompt", JSONValue(userText));
      fields.emplace_back("audioTranscript", JSONValue(userText));
    }
    updateMessage(record->second, std::move(fields));
    // Off the list, so that stop() does not complete this record a second time.
    unfinishedMessages_.erase(record->second);
    touchChat();
  }
  beginNextLiveTurn();
}

void NativeVoiceModel::beginNextLiveTurn() {
  // From here new text opens a record of its own, and the tool count starts again.
  liveTurnKey_ = upperUuid();
  const bool change = speaking_ || processing_;
  speaking_ = processing_ = false;
  toolCount_ = 0;
  if (change) Q_EMIT changed();
}

}  // namespace corvane::voice
