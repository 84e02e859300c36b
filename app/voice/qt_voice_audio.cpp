// The entry of libcorvane_app_voice_audio.so (voice_audio_module.h): the
// conversation's microphone and speaker through Qt Multimedia. Capture runs
// at 16 kHz and playback at 24 kHz, 16-bit mono; a device that refuses the
// rate runs at its own mono rate through the resampler. A device that does
// not open is a refused start.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>

#include <cstring>
#include <memory>

#include "voice/protocol/audio_guards.h"
#include "voice/protocol/resampler.h"
#include "voice/voice_audio_module.h"

namespace corvane::voice {
namespace {

constexpr int kCaptureRate = 16000;
constexpr int kPlaybackRate = 24000;

QAudioFormat monoInt16(int rate) {
  QAudioFormat format;
  format.setSampleRate(rate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

// The device's own mono 16-bit format when it refuses `rate`.
QAudioFormat formatFor(const QAudioDevice& device, int rate) {
  // Tries `rate` first, then the device's preferred rate, both mono. A device that prefers 48000
  // Hz and refuses 16000 Hz gives mono 48000 Hz, and the caller puts a resampler in between; if
  // that is refused too, the default QAudioFormat comes back, whose isValid() is false.
  QAudioFormat wanted = monoInt16(rate);
  if (device.isFormatSupported(wanted)) return wanted;
  QAudioFormat own = monoInt16(device.preferredFormat().sampleRate());
  return device.isFormatSupported(own) ? own : QAudioFormat();
}

// restartCapture() and restartPlayback() serve both the first opening and every later one. A set
// captured_ means capture is wanted and a set sink_ that playback is; the device-change handlers
// act on these alone, so a device change reopens nothing before start() or after stop().
class QtVoiceAudio final : public QObject, public VoiceAudio {
 public:
  QtVoiceAudio() : devices_(new QMediaDevices(this)) {
    // A changed default device: the conversation goes on with the new one,
    // within the restart budget; beyond it, or when the restart fails, the
    // conversation is told.
    connect(devices_, &QMediaDevices::audioInputsChanged, this, [this] {
      if (captured_) restartAfterChange([this] { return restartCapture(); });
    });
    connect(devices_, &QMediaDevices::audioOutputsChanged, this, [this] {
      if (sink_) restartAfterChange([this] { return restartPlayback(); });
    });
  }
  ~QtVoiceAudio() override { stop(); }

  bool start(std::function<void(core::Bytes)> captured, std::string& error) override {
    restarts_ = NativeAudioRestartPolicy{};
    // Set before the source opens, because the readyRead handler drops audio while captured_ is
    // empty.
    captured_ = std::move(captured);
    if (!restartCapture()) {
      refusal_ = QMediaDevices::audioInputs().isEmpty() ? Refusal::noMicrophone : Refusal::microphone;
      error = refusal_ == Refusal::noMicrophone ? "no microphone was found" : "the microphone could not be opened";
      // Otherwise a later change of input devices would open the microphone for a refused
      // conversation.
      captured_ = nullptr;
      return false;
    }
    if (!restartPlayback()) {
      refusal_ = Refusal::speaker;
      error = "the speaker could not be opened";
      stop();
      return false;
    }
    return true;
  }

  double play(const core::Bytes& pcm24k) override {
    // Taken from the 24 kHz data before resampling, at two bytes a sample: 48000 bytes are 48000 /
    // (2 * 24000) = 1 s. The duration is returned even when there is no output.
    const double seconds = static_cast<double>(pcm24k.size()) / (2.0 * kPlaybackRate);
    if (!output_) return seconds;
    std::vector<std::int16_t> samples(pcm24k.size() / 2);
    std::memcpy(samples.data(), pcm24k.data(), samples.size() * 2);
    if (playbackResampler_) samples = playbackResampler_->process(samples.data(), samples.size());
    output_->write(reinterpret_cast<const char*>(samples.data()), static_cast<qint64>(samples.size() * 2));
    return seconds;
  }

  // Dropping the sink discards the speech still queued in it; a new one is opened for the next
  // answer.
  void interrupt() override { restartPlayback(); }

  void stop() override {
    // Cleared first, so audio that still arrives while the source stops is thrown away by the
    // handler. Each step copes with an empty pointer, so a second stop(), such as the
    // destructor's, does nothing.
    captured_ = nullptr;
    if (source_) source_->stop();
    source_.reset();
    input_ = nullptr;
    if (sink_) sink_->stop();
    sink_.reset();
    output_ = nullptr;
  }

 private:
  void restartAfterChange(const std::function<bool()>& restart) {
    qInfo("Gemini engine configuration change");
    if (!restarts_.allow(std::chrono::steady_clock::now())) {
      qCritical("Gemini audio keeps reconfiguring; giving up");
    } else if (restart()) {
      return;
    } else {
      qCritical("Gemini audio restart failed");
    }
    // Both failure paths end here: a failure of one side closes the other too, and `failed` is
    // told after everything is closed.
    stop();
    if (failed) failed();
  }

  bool restartCapture() {
    if (source_) source_->stop();
    source_.reset();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return false;
    const QAudioFormat own = device.preferredFormat();
    qInfo("Gemini audio input %f Hz, %u ch", static_cast<double>(own.sampleRate()),
          static_cast<unsigned>(own.channelCount()));
    const QAudioFormat format = formatFor(device, kCaptureRate);
    if (!format.isValid()) return false;
    // The new device may run at another rate. Without a resampler, at exactly 16 kHz, the samples
    // go on unchanged.
    captureResampler_.reset();
    if (format.sampleRate() != kCaptureRate) captureResampler_ = std::make_unique<Resampler>(format.sampleRate(), kCaptureRate);
    source_ = std::make_unique<QAudioSource>(device, format);
    input_ = source_->start();
    if (input_ == nullptr || source_->error() != QAudio::NoError) {
      source_.reset();
      return false;
    }
    connect(input_, &QIODevice::readyRead, this, [this] {
      const QByteArray bytes = input_->readAll();
      std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
      if (samples.empty() || !captured_) return;
      std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
      if (captureResampler_) samples = captureResampler_->process(samples.data(), samples.size());
      // Sized after resampling: 960 samples at 48 kHz become about 320 at 16 kHz, or 640 bytes.
      core::Bytes pcm(samples.size() * 2);
      std::memcpy(pcm.data(), samples.data(), pcm.size());
      captured_(std::move(pcm));
    });
    return true;
  }

  bool restartPlayback() {
    if (sink_) sink_->stop();
    sink_.reset();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    const QAudioFormat format = formatFor(device, kPlaybackRate);
    if (!format.isValid()) return false;
    playbackResampler_.reset();
    if (format.sampleRate() != kPlaybackRate)
      playbackResampler_ = std::make_unique<Resampler>(kPlaybackRate, format.sampleRate());
    sink_ = std::make_unique<QAudioSink>(device, format);
    // bytesForDuration() counts in microseconds; at 24 kHz this is 1,440,000 bytes. The size has
    // to be set before start(), since Qt ignores it afterwards.
    sink_->setBufferSize(format.bytesForDuration(30'000'000));  // 30 s of model speech
    output_ = sink_->start();
    return output_ != nullptr;
  }

  Refusal refusal() const override { return refusal_; }

  QMediaDevices* devices_;
  // Has a meaning only after start() returned false; a successful start does not reset it.
  Refusal refusal_ = Refusal::microphone;
  NativeAudioRestartPolicy restarts_;
  std::function<void(core::Bytes)> captured_;
  std::unique_ptr<QAudioSource> source_;
  // QPointer turns null when the device object is destroyed, so a dead stream is not mistaken for
  // a live one.
  QPointer<QIODevice> input_;
  std::unique_ptr<QAudioSink> sink_;
  QPointer<QIODevice> output_;
  std::unique_ptr<Resampler> captureResampler_;
  std::unique_ptr<Resampler> playbackResampler_;
};

std::unique_ptr<VoiceAudio> makeAudio() { return std::make_unique<QtVoiceAudio>(); }

const VoiceAudioModule kModule{&makeAudio};

}  // namespace
}  // namespace corvane::voice

extern "C" Q_DECL_EXPORT const corvane::voice::VoiceAudioModule* corvane_voice_audio_module() {
  return &corvane::voice::kModule;
}
