/*
 * Records from the default input and hands blocks of samples to the sink. start() begins with
 * stop(), which also clears the device-change callback, so onDeviceChange() has to be called after
 * start(). source_ being set marks a recording in progress.
 */
#include "composer/qt_microphone.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvane::composer {

QtMicrophone::QtMicrophone(QObject* parent) : QObject(parent), devices_(new QMediaDevices(this)) {
  connect(devices_, &QMediaDevices::audioInputsChanged, this, &QtMicrophone::inputsChanged);
}

void QtMicrophone::inputsChanged() {
  if (!source_ || !deviceChanged_) return;
  const auto inputs = QMediaDevices::audioInputs();
  const bool present = std::any_of(inputs.begin(), inputs.end(), [&](const QAudioDevice& d) { return d.id() == deviceId_; });
  // Still plugged in is not enough: the callback also runs when another device has become the
  // default.
  if (present && QMediaDevices::defaultAudioInput().id() == deviceId_) return;
  // Called through a copy, since the callback may call stop(), which clears deviceChanged_ while
  // it would be running.
  auto changed = deviceChanged_;
  changed();
}

QtMicrophone::~QtMicrophone() { stop(); }

bool QtMicrophone::start(Sink sink) {
  stop();
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return false;
  QAudioFormat format;
  format.setSampleRate(kDictationSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return false;
  source_ = std::make_unique<QAudioSource>(device, format);
  deviceId_ = device.id();
  sink_ = std::move(sink);
  device_ = source_->start();
  if (!device_) {
    source_.reset();
    return false;
  }
  connect(device_, &QIODevice::readyRead, this, [this] {
    const QByteArray bytes = device_->readAll();
    const auto count = static_cast<std::size_t>(bytes.size()) / sizeof(std::int16_t);
    if (count == 0 || !sink_) return;
    // Copied because the raw bytes carry no alignment promise for 16-bit values.
    std::vector<std::int16_t> samples(count);
    std::memcpy(samples.data(), bytes.constData(), count * sizeof(std::int16_t));
    sink_(samples);
  });
  return true;
}

void QtMicrophone::stop() {
  if (source_) source_->stop();
  // device_ belongs to source_ and goes with it.
  device_ = nullptr;
  source_.reset();
  sink_ = nullptr;
  deviceChanged_ = nullptr;
  deviceId_.clear();
}

}  // namespace corvane::composer
