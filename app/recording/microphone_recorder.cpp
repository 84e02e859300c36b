/*
 * Runs one recording at a time by joining an audio input to a capture sink through a shared slot;
 * the sink's reports are posted back to the recorder. openInput() may run ahead of start(), and
 * until start() fills the slot, buffers are dropped. Recorded time is the sum of finished
 * stretches plus the running one, so pauses do not count. stop() ends the input before it finishes
 * the sink.
 */
#include "recording/microphone_recorder.h"

#include <QPointer>

#include "ui/background_jobs.h"

namespace corvane::recording_app {

namespace {

constexpr auto kSilence = std::chrono::seconds(30);
constexpr auto kDiskCheck = std::chrono::seconds(10);
constexpr const char* kAwakeReason = "Transcription recording";

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

MicrophoneRecorder::MicrophoneRecorder(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Must come before the first now(), which would otherwise call an empty function.
  if (!services_.now) services_.now = [] { return std::chrono::steady_clock::now(); };
  lastSound_ = now();
  timer_.setInterval(500);
  connect(&timer_, &QTimer::timeout, this, &MicrophoneRecorder::tick);
}

MicrophoneRecorder::~MicrophoneRecorder() {
  if (isRecording_) (void)stop();
}

QString MicrophoneRecorder::diskStateName() const {
  switch (diskState_) {
    case recording::DiskState::low: return QStringLiteral("low");
    case recording::DiskState::critical: return QStringLiteral("critical");
    default: return QStringLiteral("ok");
  }
}

bool MicrophoneRecorder::startInput() {
  if (!services_.input) return false;
  input_ = services_.input();
  if (!input_) return false;
  std::string error;
  // The callback holds the slot, not the recorder, so a buffer on another thread never touches
  // this object. The lock covers only taking the pointer; append() runs after it is released, and
  // the shared pointer keeps the sink alive through that call even if stop() drops its own.
  const bool started = input_->start(
      [slot = slot_](const recording::CaptureBuffer& buffer) {
        std::shared_ptr<recording::CaptureSink> sink;
        {
          const std::lock_guard lock(slot->mutex);
          sink = slot->sink.lock();
        }
        if (sink) sink->append(buffer);
      },
      error);
  if (!started) {
    // Read before the reset, since the answer lives in the input object.
    noDevice_ = input_->noDevice();
    input_.reset();
    return false;
  }
  QPointer<MicrophoneRecorder> self(this);
  input_->onConfigurationChange = [self] {
    if (self) self->handleConfigurationChange();
  };
  return true;
}

void MicrophoneRecorder::openInput() {
  if (isRecording_ || input_) return;
  noDevice_ = false;
  if (startInput()) return;
  if (noDevice_) throw RecorderError(RecorderError::Code::noMicrophone, "no audio input device");
  // The desktop grants the microphone without asking, so an input that is
  // there but does not open is its refusal (as for a live conversation).
  throw RecorderError(RecorderError::Code::permission, "the microphone could not be opened");
}

void MicrophoneRecorder::closeInput() {
  if (isRecording_ || !input_) return;
  input_->stop();
  input_.reset();
}

void MicrophoneRecorder::start(std::unique_ptr<recording::EncryptedAudioWriter> writer, std::uint64_t maxBytes) {
  if (isRecording_) throw RecorderError(RecorderError::Code::noInput, "already recording");
  // Throws before the writer is taken.
  openInput();
  auto sink = std::make_shared<recording::CaptureSink>(std::move(writer), maxBytes);
  QPointer<MicrophoneRecorder> self(this);
  sink->onAppended = [self](std::uint64_t written, std::optional<recording::WriteFailure> failure) {
    app::postGuarded(self, [written, failure](MicrophoneRecorder& m) { m.handleAppended(written, failure); });
  };
  sink->onLevel = [self](double value) {
    app::postGuarded(self, [value](MicrophoneRecorder& m) { m.handleLevel(value); });
  };
  sink_ = sink;
  {
    // The slot is filled only after the sink's callbacks are set, because the input is already
    // running and may deliver a buffer as soon as the sink is visible.
    const std::lock_guard lock(slot_->mutex);
    slot_->sink = sink;
  }
  isRecording_ = true;
  isPaused_ = false;
  accumulated_ = 0;
  startedClock_ = now();
  lastSound_ = now();
  silenceWarning_ = false;
  byteCount_ = 0;
  elapsed_ = 0;
  freeBytes_ = services_.freeBytes ? services_.freeBytes() : std::nullopt;
  diskState_ = recording::classifyDisk(freeBytes_);
  if (services_.holdAwake) services_.holdAwake(kAwakeReason);
  awake_ = true;
  timer_.start();
  Q_EMIT changed();
}

void MicrophoneRecorder::pause() {
  if (!isRecording_ || isPaused_) return;
  if (sink_) sink_->setPaused(true);
  // Closes the running stretch: 10 s recorded, a 60 s pause and 5 s more give 10 and then 15, as
  // startedClock_ is empty during the pause.
  if (startedClock_) accumulated_ += seconds(now() - *startedClock_);
  startedClock_.reset();
  isPaused_ = true;
  level_ = 0;
  silenceWarning_ = false;
  elapsed_ = accumulated_;
  Q_EMIT changed();
}

void MicrophoneRecorder::resume() {
  if (!isRecording_ || !isPaused_) return;
  if (sink_) sink_->setPaused(false);
  startedClock_ = now();
  // Without this the pause would count as silence, and the next tick could raise the warning at
  // once.
  lastSound_ = now();
  isPaused_ = false;
  Q_EMIT changed();
}

std::uint64_t MicrophoneRecorder::stop() {
  if (!isRecording_) return byteCount_;
  if (input_) input_->stop();
  input_.reset();
  timer_.stop();
  if (awake_ && services_.releaseAwake) services_.releaseAwake();
  awake_ = false;
  if (startedClock_) accumulated_ += seconds(now() - *startedClock_);
  startedClock_.reset();
  elapsed_ = accumulated_;
  const std::uint64_t result = sink_ ? sink_->finish() : byteCount_;
  // Once the sink is freed, the slot's weak pointer no longer locks and a late buffer is dropped.
  sink_.reset();
  byteCount_ = result;
  isRecording_ = false;
  isPaused_ = false;
  level_ = 0;
  silenceWarning_ = false;
  Q_EMIT changed();
  return result;
}

void MicrophoneRecorder::handleConfigurationChange() {
  if (!isRecording_) return;
  if (input_) input_->stop();
  input_.reset();
  // The slot still points to the running sink, so a new input carries on without touching the
  // clock or byte count. If it does not start, the recording stays open without input until
  // stop().
  if (!startInput() && onWriteFailure) onWriteFailure(recording::WriteFailure::write);
}

void MicrophoneRecorder::tick() {
  elapsed_ = accumulated_ + (startedClock_ ? seconds(now() - *startedClock_) : 0.0);
  if (isRecording_ && !isPaused_ && now() - lastSound_ >= kSilence) silenceWarning_ = true;
  Q_EMIT changed();
}

void MicrophoneRecorder::handleAppended(std::uint64_t written, std::optional<recording::WriteFailure> failure) {
  byteCount_ = written;
  // The test against min() comes first because subtracting min() from a positive time would
  // overflow. Between checks, the disk state is worked out from the last figure read.
  if (lastDiskCheck_ == std::chrono::steady_clock::time_point::min() || now() - lastDiskCheck_ >= kDiskCheck) {
    lastDiskCheck_ = now();
    freeBytes_ = services_.freeBytes ? services_.freeBytes() : std::nullopt;
  }
  diskState_ = recording::classifyDisk(freeBytes_);
  Q_EMIT changed();
  if (failure) {
    // A failure from the sink goes ahead of the disk state, so one report gives one reason. While
    // the disk stays critical, the handler is called again with each report.
    if (onWriteFailure) onWriteFailure(*failure);
  } else if (diskState_ == recording::DiskState::critical && onWriteFailure) {
    onWriteFailure(recording::WriteFailure::disk);
  }
}

void MicrophoneRecorder::handleLevel(double value) {
  // A level posted earlier can arrive after a pause or stop; dropping it keeps the shown level at
  // 0.
  if (!isRecording_ || isPaused_) return;
  level_ = value;
  // Sound means a level above 0.04: 0.05 gives 0.0125 and restarts the silence count, 0.03 gives
  // 0.0075 and does not.
  if (value * 0.25 > 0.01) {
    lastSound_ = now();
    silenceWarning_ = false;
  }
  Q_EMIT changed();
}

}  // namespace corvane::recording_app
