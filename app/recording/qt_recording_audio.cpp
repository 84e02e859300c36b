// The entry of libcorvane_app_recording_audio.so (audio_input.h): the
// desktop's default microphone through Qt Multimedia, in the device's
// preferred format. The capture sink down-mixes and resamples; nothing
// here converts.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "recording/audio_input.h"

namespace corvane::recording_app {
namespace {

// Three Qt sample formats have a counterpart in the capture sink. UInt8 and Unknown give no value,
// which start() reads as a request to fall back to Int16.
std::optional<recording::SampleType> sampleTypeOf(QAudioFormat::SampleFormat format) {
  switch (format) {
    case QAudioFormat::Int16: return recording::SampleType::int16;
    case QAudioFormat::Int32: return recording::SampleType::int32;
    case QAudioFormat::Float: return recording::SampleType::float32;
    default: return std::nullopt;
  }
}

class QtAudioInput final : public QObject, public AudioInput {
 public:
  QtAudioInput() : devices_(new QMediaDevices(this)) {
    // The device list can change at any moment. The change is passed on just while a start has
    // succeeded and no stop followed, which onBuffer_ being set marks, so plugging in a headset
    // when idle calls nothing.
    connect(devices_, &QMediaDevices::audioInputsChanged, this, [this] {
      if (onBuffer_ && onConfigurationChange) onConfigurationChange();
    });
  }
  ~QtAudioInput() override { stop(); }
  bool noDevice() const override { return noDevice_; }

  bool start(Buffers onBuffer, std::string& error) override {
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    noDevice_ = device.isNull();
    if (noDevice_) {
      error = "no microphone";
      return false;
    }
    QAudioFormat format = device.preferredFormat();
    // After this fallback the sample type has a counterpart, so the dereference that fills format_
    // below has a value.
    if (!sampleTypeOf(format.sampleFormat())) format.setSampleFormat(QAudioFormat::Int16);
    // Int16 may have been put in place of the device's own choice, so the format is asked about
    // again. A rate or channel count of zero would give no usable frame size.
    if (!device.isFormatSupported(format) || format.sampleRate() <= 0 || format.channelCount() <= 0) {
      error = "the microphone offers no usable format";
      return false;
    }
    format_ = {format.sampleRate(), format.channelCount(), *sampleTypeOf(format.sampleFormat())};
    bytesPerFrame_ = format.bytesPerFrame();
    source_ = std::make_unique<QAudioSource>(device, format);
    // Room for 4096 frames: at 48 kHz stereo Int16 a frame is 4 bytes, so 16384 bytes or about 85
    // ms.
    source_->setBufferSize(format.bytesForFrames(4096));
    input_ = source_->start();
    if (input_ == nullptr || source_->error() != QAudio::NoError) {
      source_.reset();
      error = "the microphone could not be opened";
      return false;
    }
    // The callback is kept once the device is open. A start that failed leaves onBuffer_ null, and
    // changes of the device list stay unreported.
    onBuffer_ = std::move(onBuffer);
    connect(input_, &QIODevice::readyRead, this, [this] {
      const QByteArray bytes = input_->readAll();
      // Counted in whole frames: 4096 bytes of 4-byte frames are 1024 frames. Less than one frame
      // makes no call.
      const auto frames = static_cast<std::size_t>(bytes.size() / bytesPerFrame_);
      if (frames == 0 || !onBuffer_) return;
      onBuffer_({format_, bytes.constData(), frames});
    });
    return true;
  }

  void stop() override {
    // Cleared first, so a readyRead raised while the source stops delivers nothing.
    onBuffer_ = nullptr;
    if (source_) source_->stop();
    source_.reset();
    input_ = nullptr;
  }

 private:
  bool noDevice_ = false;
  QMediaDevices* devices_;
  Buffers onBuffer_;
  std::unique_ptr<QAudioSource> source_;
  // The audio source owns this device and deletes it, hence a QPointer beside the owning source_.
  QPointer<QIODevice> input_;
  recording::InputFormat format_;
  int bytesPerFrame_ = 2;
};

std::unique_ptr<AudioInput> makeInput() { return std::make_unique<QtAudioInput>(); }

// Loads the file's metadata in a silent player and reports its duration
// once known, when the file cannot be played, or after five seconds.
void probeDuration(const QString& path, std::function<void(double)> done) {
  auto* player = new QMediaPlayer;
  // Some backends build no pipeline without an output; it stays muted.
  auto* output = new QAudioOutput(player);
  output->setMuted(true);
  player->setAudioOutput(output);
  auto* limit = new QTimer(player);
  limit->setSingleShot(true);
  auto reported = std::make_shared<bool>(false);
  // Each connection below holds its own copy of this closure, so the flag sits behind a shared
  // pointer. Whichever signal comes first reports, and the rest return at once.
  const auto report = [player, done = std::move(done), reported] {
    if (*reported) return;
    *reported = true;
    // An error or an unknown length counts as 0 and is reported as -1.0; 1500 ms is reported as
    // 1.5.
    const qint64 milliseconds = player->error() == QMediaPlayer::NoError ? player->duration() : 0;
    // Deleted later because this runs inside a signal of the player or of its child timer. The
    // output and the timer go with the player.
    player->deleteLater();
    done(milliseconds > 0 ? static_cast<double>(milliseconds) / 1000.0 : -1.0);
  };
  QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [report](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
        status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia) {
      report();
    }
  });
  QObject::connect(player, &QMediaPlayer::durationChanged, player, [report](qint64 milliseconds) {
    if (milliseconds > 0) report();
  });
  QObject::connect(player, &QMediaPlayer::errorOccurred, player, report);
  QObject::connect(limit, &QTimer::timeout, player, report);
  // Set after the connections are made, so a signal raised while the source is being set is not
  // missed.
  player->setSource(QUrl::fromLocalFile(path));
  limit->start(5000);
}

// Constant data of the library: the pointer handed out by the entry function holds as long as the
// library stays loaded.
const RecordingAudioModule kModule{&makeInput, &probeDuration};

}  // namespace
}  // namespace corvane::recording_app

// C linkage keeps the symbol's name plain, so a loader can look it up by name.
extern "C" Q_DECL_EXPORT const corvane::recording_app::RecordingAudioModule* corvane_recording_audio_module() {
  return &corvane::recording_app::kModule;
}
