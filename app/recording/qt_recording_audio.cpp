// The entry of libcorvane_app_recording_audio.so (audio_input.h): the
// desktop's default microphone through Qt Multimedia, in the device's
// preferred format. The capture sink down-mixes and resamples; nothing
// here converts.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>

#include <memory>

#include "recording/audio_input.h"

namespace corvane::recording_app {
namespace {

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
    connect(devices_, &QMediaDevices::audioInputsChanged, this, [this] {
      if (onBuffer_ && onConfigurationChange) onConfigurationChange();
    });
  }
  ~QtAudioInput() override { stop(); }

  bool start(Buffers onBuffer, std::string& error) override {
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
      error = "no microphone";
      return false;
    }
    QAudioFormat format = device.preferredFormat();
    if (!sampleTypeOf(format.sampleFormat())) format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format) || format.sampleRate() <= 0 || format.channelCount() <= 0) {
      error = "the microphone offers no usable format";
      return false;
    }
    format_ = {format.sampleRate(), format.channelCount(), *sampleTypeOf(format.sampleFormat())};
    bytesPerFrame_ = format.bytesPerFrame();
    source_ = std::make_unique<QAudioSource>(device, format);
    source_->setBufferSize(format.bytesForFrames(4096));
    input_ = source_->start();
    if (input_ == nullptr || source_->error() != QAudio::NoError) {
      source_.reset();
      error = "the microphone could not be opened";
      return false;
    }
    onBuffer_ = std::move(onBuffer);
    connect(input_, &QIODevice::readyRead, this, [this] {
      const QByteArray bytes = input_->readAll();
      const auto frames = static_cast<std::size_t>(bytes.size() / bytesPerFrame_);
      if (frames == 0 || !onBuffer_) return;
      onBuffer_({format_, bytes.constData(), frames});
    });
    return true;
  }

  void stop() override {
    onBuffer_ = nullptr;
    if (source_) source_->stop();
    source_.reset();
    input_ = nullptr;
  }

 private:
  QMediaDevices* devices_;
  Buffers onBuffer_;
  std::unique_ptr<QAudioSource> source_;
  QPointer<QIODevice> input_;
  recording::InputFormat format_;
  int bytesPerFrame_ = 2;
};

std::unique_ptr<AudioInput> makeInput() { return std::make_unique<QtAudioInput>(); }

const RecordingAudioModule kModule{&makeInput};

}  // namespace
}  // namespace corvane::recording_app

extern "C" Q_DECL_EXPORT const corvane::recording_app::RecordingAudioModule* corvane_recording_audio_module() {
  return &corvane::recording_app::kModule;
}
