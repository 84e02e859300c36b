#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/recording/encrypted_audio_file.h"

namespace corvane::recording {

// The sample layout of one input buffer: interleaved frames of `channels`
// samples each.
enum class SampleType { int16, int32, float32 };

struct InputFormat {
  int sampleRate = 0;
  int channels = 0;
  SampleType sampleType = SampleType::int16;
  bool valid() const noexcept { return sampleRate > 0 && channels > 0; }
  friend bool operator==(const InputFormat&, const InputFormat&) = default;
};

// One buffer from the input device, valid for the call only.
struct CaptureBuffer {
  InputFormat format;
  const void* data = nullptr;
  std::size_t frames = 0;
};

// Turns any input format into the capture format (16 kHz, mono, 16-bit):
// channels are averaged, then a windowed-sinc interpolator (Blackman
// window, 16 zero crossings each side, cut-off just under the lower
// Nyquist frequency) changes the rate. The filter's history carries over
// from buffer to buffer, so a stream of buffers converts as one signal.
class CaptureConverter {
 public:
  explicit CaptureConverter(InputFormat input);

  const InputFormat& input() const noexcept { return input_; }
  // The next output samples for these frames.
  std::vector<std::int16_t> convert(const void* data, std::size_t frames);
  // The samples the filter still holds back, at the end of a recording.
  std::vector<std::int16_t> drain();

 private:
  void produce(std::vector<std::int16_t>& out, bool draining);

  InputFormat input_;
  double step_;
  double cutoff_;
  int halfTaps_;
  std::vector<float> history_;
  double position_;
  std::vector<double> kernel_;
};

// Root mean square of channel 0, scaled for the level meter: min(4 x rms, 1).
double inputLevel(const CaptureBuffer& buffer) noexcept;

enum class WriteFailure { disk, limit, write };

// The audio path of one recording: buffers from the device (on its thread)
// are measured, converted and handed to the sink's own writer thread, which
// writes them in batches of at least one second through the encrypted
// recording file. The device thread never waits for the disk.
class CaptureSink {
 public:
  using Appended = std::function<void(std::uint64_t written, std::optional<WriteFailure> failure)>;
  using Level = std::function<void(double level)>;
  using Now = std::function<std::chrono::steady_clock::time_point()>;

  CaptureSink(std::unique_ptr<EncryptedAudioWriter> writer, std::uint64_t maxBytes, Now now = {});
  ~CaptureSink();
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  // Set before the first buffer. `appended` runs on the writer thread,
  // `level` on the device's thread.
  Appended onAppended;
  Level onLevel;

  // A new device format (a changed configuration): a new converter.
  void configure(InputFormat format);
  void setPaused(bool paused);
  bool paused() const;

  // Device thread: one buffer; dropped while paused.
  void append(const CaptureBuffer& buffer);
  // Writes what is pending, finishes the file (its errors ignored) and
  // returns the PCM bytes written. Waits for every earlier buffer.
  std::uint64_t finish();

 private:
  void run();
  void enqueue(std::vector<std::uint8_t> bytes);
  void flush();

  std::unique_ptr<EncryptedAudioWriter> writer_;
  const std::uint64_t maxBytes_;
  Now now_;

  mutable std::mutex lock_;  // converter_ and paused_
  std::unique_ptr<CaptureConverter> converter_;
  bool paused_ = false;
  std::chrono::steady_clock::time_point lastLevel_{};

  // The writer thread's queue.
  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;

  // Writer thread only.
  core::Bytes pending_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
  bool finished_ = false;
  std::uint64_t finalBytes_ = 0;
};

}  // namespace corvane::recording
