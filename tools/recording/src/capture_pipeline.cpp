/*
 * Turns captured buffers into 16-bit mono at the capture rate and hands them to an encrypted
 * writer on a separate thread. CaptureSink::append runs on the caller's thread, where it reports
 * the level, converts under lock_ and queues the bytes. One worker runs the queued jobs in order,
 * and pending_, written_ and failed_ are touched only by those jobs, so they need no lock. finish
 * queues a last job that empties the converter, writes what is pending and closes the file, and
 * waits for it.
 */
#include "corvane/recording/capture_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "corvane/recording/local_recording_store.h"

namespace corvane::recording {

namespace {

// How far the filter reaches to each side, counted in zero crossings of the sinc. More of them cut
// more sharply but cost more work per output sample.
constexpr int kZeroCrossings = 16;
constexpr int kPhases = 256;
constexpr auto kLevelInterval = std::chrono::milliseconds(60);

// Reads one sample through memcpy, so the data may have any alignment, and scales integers to
// about -1..1. Floats pass as they are and may lie outside that range.
float sampleAt(const void* data, SampleType type, std::size_t index) noexcept {
  switch (type) {
    case SampleType::int16: {
      std::int16_t v;
      std::memcpy(&v, static_cast<const std::uint8_t*>(data) + index * 2, 2);
      return static_cast<float>(v) / 32768.0f;
    }
    case SampleType::int32: {
      std::int32_t v;
      std::memcpy(&v, static_cast<const std::uint8_t*>(data) + index * 4, 4);
      return static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
    case SampleType::float32: {
      float v;
      std::memcpy(&v, static_cast<const std::uint8_t*>(data) + index * 4, 4);
      return v;
    }
  }
  return 0;
}

std::int16_t toInt16(double v) noexcept {
  const double scaled = std::round(v * 32768.0);
  // Clamped before the cast, because converting a double out of range is undefined. 1.0 scales to
  // 32768 and becomes 32767.
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace

// Each value builds on the one before. At three times the capture rate step_ is 3, cutoff_ about
// 0.323 and halfTaps_ ceil(49.48) = 50; at equal rates they are 1, 0.97 and 17. The history starts
// with halfTaps_ zeros and position_ just after them, so the first output is centred on the first
// real sample.
CaptureConverter::CaptureConverter(InputFormat input)
    : input_(input),
      step_(static_cast<double>(input.sampleRate) / kCaptureSampleRate),
      cutoff_(std::min(1.0, static_cast<double>(kCaptureSampleRate) / input.sampleRate) * 0.97),
      halfTaps_(static_cast<int>(std::ceil(kZeroCrossings / cutoff_))),
      history_(static_cast<std::size_t>(halfTaps_), 0.0f),
      position_(halfTaps_) {
  // The windowed sinc over [-halfTaps, halfTaps], kPhases points per input
  // sample.
  kernel_.resize(static_cast<std::size_t>(2 * halfTaps_ * kPhases + 1));
  for (std::size_t i = 0; i < kernel_.size(); ++i) {
    const double t = static_cast<double>(i) / kPhases - halfTaps_;
    const double x = cutoff_ * t;
    // The limit of the sinc at zero, where the division would be 0/0.
    const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double w = t / halfTaps_;
    // A Blackman window: 1 in the middle and 0.42 - 0.5 + 0.08 = 0 at both ends, so cutting off
    // the sinc there leaves no step.
    const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * w) + 0.08 * std::cos(2 * std::numbers::pi * w);
    // A lower cutoff widens the sinc; the factor cutoff_ makes up for it and keeps the loudness.
    kernel_[i] = cutoff_ * sinc * window;
  }
}

// Works as a stream: samples whose right-hand neighbours have not come yet stay in history_ for
// the next call or drain, so a short buffer may give no output.
std::vector<std::int16_t> CaptureConverter::convert(const void* data, std::size_t frames) {
  std::vector<std::int16_t> out;
  if (data == nullptr || frames == 0 || !input_.valid()) return out;
  const auto channels = static_cast<std::size_t>(input_.channels);
  // Mono at the capture rate in 16 bits: nothing to filter.
  if (input_.sampleRate == static_cast<int>(kCaptureSampleRate) && channels == 1 &&
      input_.sampleType == SampleType::int16) {
    out.resize(frames);
    std::memcpy(out.data(), data, frames * 2);
    return out;
  }
  history_.reserve(history_.size() + frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    // Channels are interleaved. Dividing by their number keeps the mix within the range of a
    // single channel.
    for (std::size_t c = 0; c < channels; ++c) sum += sampleAt(data, input_.sampleType, f * channels + c);
    history_.push_back(sum / static_cast<float>(channels));
  }
  produce(out, false);
  return out;
}

std::vector<std::int16_t> CaptureConverter::drain() {
  std::vector<std::int16_t> out;
  if (input_.sampleRate == static_cast<int>(kCaptureSampleRate) && input_.channels == 1 &&
      input_.sampleType == SampleType::int16) {
    return out;
  }
  // Silence stands in for the neighbours that never come, which lets the last real samples
  // through. The format returned above holds nothing back.
  history_.insert(history_.end(), static_cast<std::size_t>(halfTaps_), 0.0f);
  produce(out, true);
  return out;
}

void CaptureConverter::produce(std::vector<std::int16_t>& out, bool draining) {
  const auto available = static_cast<double>(history_.size());
  // An output needs halfTaps_ samples after its centre. With 100 samples and 17 taps, streaming
  // stops at position 82, whose last neighbour is 99; draining goes one further, and the bounds
  // check below skips the missing sample.
  const double limit = draining ? available - halfTaps_ : available - halfTaps_ - 1;
  while (position_ <= limit) {
    const auto centre = static_cast<long>(std::floor(position_));
    double acc = 0;
    // Starts one after centre - halfTaps_, because the kernel has already reached its zero end
    // there.
    for (long k = centre - halfTaps_ + 1; k <= centre + halfTaps_; ++k) {
      if (k < 0 || k >= static_cast<long>(history_.size())) continue;
      // The kernel at t = position - k, from the table by linear steps.
      const double at = (position_ - static_cast<double>(k) + halfTaps_) * kPhases;
      const auto index = static_cast<std::size_t>(at);
      const double fraction = at - static_cast<double>(index);
      const double weight = index + 1 < kernel_.size()
                                ? kernel_[index] + (kernel_[index + 1] - kernel_[index]) * fraction
                                : kernel_.back();
      acc += history_[static_cast<std::size_t>(k)] * weight;
    }
    out.push_back(toInt16(acc));
    position_ += step_;
  }
  // Keep only what later outputs still reach.
  const long keepFrom = static_cast<long>(std::floor(position_)) - halfTaps_;
  if (keepFrom > 0) {
    // position_ moves back by the number dropped, so it points at the same sound. With 17 taps,
    // 90.5 drops 73 samples and becomes 17.5.
    const auto drop = std::min<std::size_t>(static_cast<std::size_t>(keepFrom), history_.size());
    history_.erase(history_.begin(), history_.begin() + static_cast<long>(drop));
    position_ -= static_cast<double>(drop);
  }
}

// The root mean square of the first channel, times 4 and capped at 1: a steady 0.1 shows as 0.4,
// and 0.25 or more as full.
double inputLevel(const CaptureBuffer& buffer) noexcept {
  if (buffer.data == nullptr || buffer.frames == 0 || !buffer.format.valid()) return 0;
  float sum = 0;
  const auto channels = static_cast<std::size_t>(buffer.format.channels);
  for (std::size_t f = 0; f < buffer.frames; ++f) {
    const float s = sampleAt(buffer.data, buffer.format.sampleType, f * channels);
    sum += s * s;
  }
  const float rms = std::sqrt(sum / static_cast<float>(buffer.frames));
  return std::min(4.0 * static_cast<double>(rms), 1.0);
}

CaptureSink::CaptureSink(std::unique_ptr<EncryptedAudioWriter> writer, std::uint64_t maxBytes, Now now)
    : writer_(std::move(writer)), maxBytes_(maxBytes), now_(std::move(now)) {
  if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
  lastLevel_ = std::chrono::steady_clock::time_point::min();
  // Started last, so the worker finds the clock and the level time already set.
  thread_ = std::thread([this] { run(); });
}

// finish must come before stopping_ is set, since it needs the worker to run its job.
CaptureSink::~CaptureSink() {
  (void)finish();
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queueReady_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CaptureSink::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(queueMutex_);
      queueReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stops only with an empty queue, so jobs queued before stopping_ still run. The job itself
      // runs without the lock, and append need not wait for the disk.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

void CaptureSink::configure(InputFormat format) {
  // Built before taking the lock, so append does not wait while the kernel is computed.
  auto converter = std::make_unique<CaptureConverter>(format);
  std::lock_guard lock(lock_);
  converter_ = std::move(converter);
}

void CaptureSink::setPaused(bool paused) {
  std::lock_guard lock(lock_);
  paused_ = paused;
}

bool CaptureSink::paused() const {
  std::lock_guard lock(lock_);
  return paused_;
}

void CaptureSink::append(const CaptureBuffer& buffer) {
  std::vector<std::int16_t> samples;
  {
    std::lock_guard lock(lock_);
    // Sound arriving during a pause is dropped, not kept for later, and no level is reported.
    if (paused_) return;
    const auto now = now_();
    // The first report is a case of its own because subtracting time_point::min() would overflow.
    // onLevel runs with lock_ held, so it should be quick and not call setPaused or paused, which
    // take the same lock.
    if (onLevel && buffer.frames > 0 && (lastLevel_ == std::chrono::steady_clock::time_point::min() ||
                                         now - lastLevel_ > kLevelInterval)) {
      lastLevel_ = now;
      onLevel(inputLevel(buffer));
    }
    // A device may change its format in the middle of a recording; the converter is then replaced
    // to match.
    if (!converter_ || !(converter_->input() == buffer.format)) {
      if (!buffer.format.valid()) return;
      converter_ = std::make_unique<CaptureConverter>(buffer.format);
    }
    samples = converter_->convert(buffer.data, buffer.frames);
  }
  if (samples.empty()) return;
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back([this, bytes = std::move(bytes)]() mutable { enqueue(std::move(bytes)); });
  }
  queueReady_.notify_one();
}

void CaptureSink::enqueue(std::vector<std::uint8_t> bytes) {
  if (failed_ || finished_) return;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  // Gathers about a second of audio, so the file gets few large chunks instead of one for each
  // small buffer.
  if (pending_.size() >= kCaptureBytesPerSecond) flush();
}

void CaptureSink::flush() {
  if (failed_) return;
  core::Bytes taken;
  taken.swap(pending_);
  if (taken.empty()) return;
  std::optional<WriteFailure> failure;
  std::size_t toWrite = taken.size();
  if (written_ + taken.size() > maxBytes_) {
    // Stores what still fits, rounded down to whole 16-bit samples: with 900 of 1001 bytes written
    // and 200 more to come, 101 are free and 100 are written. Landing exactly on the limit is no
    // failure.
    toWrite = static_cast<std::size_t>((maxBytes_ - written_) & ~std::uint64_t{1});
    failure = WriteFailure::limit;
  }
  if (toWrite > 0) {
    try {
      // The writer ignores a piece above kMaxChunkPCM without an error, so larger data must be
      // split here.
      for (std::size_t at = 0; at < toWrite; at += kMaxChunkPCM) {
        const std::size_t n = std::min(kMaxChunkPCM, toWrite - at);
        writer_->append(core::ByteView(taken.data() + at, n));
        // Counted piece by piece, so a failure report gives what the writer had accepted until
        // then.
        written_ += n;
      }
    } catch (const RecordingStoreError& e) {
      // The first failure is final: later audio is dropped, while finish still closes the file.
      failed_ = true;
      if (onAppended) onAppended(written_, e.code() == RecordingStoreErrorCode::diskFull ? WriteFailure::disk
                                                                                       : WriteFailure::write);
      return;
    } catch (const std::exception&) {
      failed_ = true;
      if (onAppended) onAppended(written_, WriteFailure::write);
      return;
    }
  }
  if (failure) failed_ = true;
  if (onAppended) onAppended(written_, failure);
}

// May be called again and then returns the same count. It must not be called from onAppended,
// which runs on the worker and would wait for itself.
std::uint64_t CaptureSink::finish() {
  std::promise<std::uint64_t> done;
  auto result = done.get_future();
  {
    std::lock_guard lock(queueMutex_);
    // The worker may have ended by now, and a job queued here would never run.
    if (stopping_) return finalBytes_;
    queue_.push_back([this, &done] {
      if (!finished_) {
        std::vector<std::int16_t> tail;
        {
          std::lock_guard converterLock(lock_);
          if (converter_) tail = converter_->drain();
        }
        if (!tail.empty() && !failed_) {
          const auto* p = reinterpret_cast<const std::uint8_t*>(tail.data());
          pending_.insert(pending_.end(), p, p + tail.size() * 2);
        }
        flush();
        // An exception leaving the job would end the program from the worker thread, and done
        // would never be set.
        try {
          writer_->finish();
        } catch (const std::exception&) {
        }
        finished_ = true;
        finalBytes_ = written_;
      }
      done.set_value(finalBytes_);
    });
  }
  queueReady_.notify_one();
  return result.get();
}

}  // namespace corvane::recording
