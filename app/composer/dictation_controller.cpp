/*
 * Carries microphone samples to a speech recogniser and its results back to the caller's callback.
 * start() makes the recogniser on a starter thread and posts back to the GUI thread, which opens a
 * request and starts the audio. Samples queue under mutex_, the worker feeds them to the current
 * request, and each result is posted to handleResult(). A final result opens the next request,
 * until stop(), a failure or too many empty requests in a row. State outside mutex_ belongs to the
 * GUI thread.
 */
#include "composer/dictation_controller.h"

#include <QMetaObject>
#include <QPointer>

#include "composer/composer_rules.h"
#include "composer/composer_texts.h"
#include "ui/gui_tasks.h"

namespace corvane::composer {

namespace {
constexpr auto kUnavailable = "CHAT.SPEECH_RECOGNITION_UNAVAILABLE";
}

DictationController::DictationController(SpeechEngines& engines, AudioInput& audio, core::Clock& clock,
                                         QObject* parent)
    : QObject(parent), engines_(engines), audio_(audio), clock_(clock) {}

DictationController::~DictationController() {
  // Both threads use this object, so they are joined before its fields go. The wait can last as
  // long as a recogniser still loading or an append() still running.
  audio_.stop();
  if (starter_.joinable()) starter_.join();
  worker_.request_stop();
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void DictationController::setState(bool recording, bool starting) {
  if (recording_ == recording && starting_ == starting) return;
  recording_ = recording;
  starting_ = starting;
  emit stateChanged();
}

void DictationController::start(const std::string& language, Update update) {
  if (recording_ || starting_) return;
  // Tokens are not reused: if stop() comes while start 1 is still loading and start 2 follows, the
  // late callback of 1 finds operation_ at 2 and drops its recogniser.
  const auto token = ++nextToken_;
  operation_ = token;
  const bool changed = !errorKey_.isEmpty() || permissionDenied_;
  errorKey_.clear();
  permissionDenied_ = false;
  setState(false, true);
  if (changed) emit stateChanged();
  // After a stop() during loading the old thread may still run. Joining it first keeps two loads
  // from overlapping, since the assignment would create the new thread before waiting for the old
  // one.
  if (starter_.joinable()) starter_.join();
  starter_ = std::jthread([this, token, language, update = std::move(update)]() mutable {
    auto recognizer = std::shared_ptr<SpeechRecognizer>(engines_.recognizerFor(language));
    app::postQueued(
        this,
        [this, token, recognizer, update = std::move(update)]() mutable {
          if (operation_ != token) return;  // stopped or replaced meanwhile
          if (!recognizer) {
            fail(QString::fromLatin1(kUnavailable));
            return;
          }
          recognizer_ = std::move(recognizer);
          update_ = std::move(update);
          transcript_ = {};
          restarts_.emptyRestarts = 0;
          // The request is opened before the audio starts, so the first samples have a taker; if
          // the audio then fails, fail() clears the request again.
          beginRecognition(token);
          if (!audio_.start([this](std::span<const std::int16_t> samples) { feed(samples); })) {
            fail(QString::fromLatin1(kUnavailable));
            return;
          }
          // Another microphone (or none): this dictation ends without a
          // message; the next start takes the new default device.
          audio_.onDeviceChange([this, token] {
            app::postQueued(this, [this, token] {
              if (operation_ == token) stop();
            });
          });
          setState(true, false);
        });
  });
}

void DictationController::beginRecognition(std::uint64_t token) {
  if (!recognizer_ || !update_) return;
  std::shared_ptr<RecognitionRequest> request(recognizer_->beginRequest());
  heardSpeech_ = false;
  requestStarted_ = clock_.steadyNow();
  {
    // Request, number and token change under one lock, so the worker tags a result with the values
    // of the request that made it.
    std::lock_guard lock(mutex_);
    requestID_ = ++requestNumber_;
    request_ = std::move(request);
    requestToken_ = token;
  }
  // The worker comes with the first dictation (each composer has a
  // controller; most never dictate).
  if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { workerLoop(stop); });
  wake_.notify_all();
}

void DictationController::feed(std::span<const std::int16_t> samples) {
  {
    std::lock_guard lock(mutex_);
    // The span only borrows the samples, so they are copied for the worker.
    audioQueue_.emplace_back(samples.begin(), samples.end());
  }
  wake_.notify_one();
}

void DictationController::workerLoop(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    // Audio that arrives between two requests waits for the next one.
    if (!wake_.wait(lock, stop, [this] { return !audioQueue_.empty() && request_; })) break;
    auto samples = std::move(audioQueue_.front());
    audioQueue_.pop_front();
    // This copy keeps the request alive while the lock is released for append(); stop() may reset
    // request_ meanwhile, and feed() need not wait for the recognition.
    auto request = request_;
    const auto token = requestToken_;
    const auto number = requestNumber_;
    lock.unlock();
    auto result = request->append(samples);
    if (result) {
      if (result->isFinal) {
        // An ended request takes no more audio until the next one begins.
        std::lock_guard again(mutex_);
        // During append() a stop() and a new start may have put another request here, which must
        // stay.
        if (request_ == request) request_.reset();
      }
      app::postQueued(this, [this, delivery = Delivery{token, number, std::move(*result)}] { handleResult(delivery); });
    }
    lock.lock();
  }
}

void DictationController::handleResult(const Delivery& delivery) {
  // Deliveries of a stopped or replaced dictation, or of an ended request,
  // change nothing.
  if (operation_ != delivery.token || requestID_ != delivery.request) return;
  const auto& result = delivery.result;
  if (!isTextBlank(result.text)) heardSpeech_ = true;
  const auto shown = transcript_.update(result.text, result.start);
  if (update_) update_(shown);
  if (operation_ != delivery.token) return;  // the callback stopped dictation
  if (!result.isFinal) return;
  requestID_.reset();
  const double elapsed = std::chrono::duration<double>(clock_.steadyNow() - requestStarted_).count();
  // With a limit of 3, blank requests shorter than 5 seconds are restarted three times and the
  // fourth in a row stops dictation. Speech, or a silent request of 5 seconds or more, sets the
  // count back to 0.
  if (heardSpeech_ || elapsed >= kNonEmptySeconds) {
    restarts_.emptyRestarts = 0;
  } else if (++restarts_.emptyRestarts > kMaxEmptyRestarts) {
    stop();
    return;
  }
  transcript_.fold();
  beginRecognition(delivery.token);
}

void DictationController::stop() {
  // Cleared first, so callbacks already queued no longer match. The worker stays, waiting for the
  // next dictation, and the queue is emptied so that old audio does not reach it.
  operation_.reset();
  audio_.stop();
  {
    std::lock_guard lock(mutex_);
    request_.reset();
    audioQueue_.clear();
  }
  requestID_.reset();
  recognizer_.reset();
  update_ = nullptr;
  setState(false, false);
}

QString DictationController::error() const {
  if (errorKey_.isEmpty()) return {};
  return texts_ ? texts_->text(errorKey_) : errorKey_;
}

void DictationController::fail(const QString& key) {
  // stop() leaves errorKey_ alone, so the key set after it remains until the next accepted start.
  stop();
  if (errorKey_ != key) {
    errorKey_ = key;
    emit stateChanged();
  }
}

}  // namespace corvane::composer
