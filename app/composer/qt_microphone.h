#pragma once

#include <memory>
#include <mutex>

#include <QByteArray>
#include <QObject>
#include <functional>

#include "composer/speech_engine.h"

class QAudioSource;
class QMediaDevices;
class QIODevice;

namespace corvane::composer {

// The default input device through QtMultimedia at 16 kHz, 16-bit mono.
// No input device, or one that cannot record that format, is "unavailable".
// Lives on the GUI thread. Part of libcorvane_app_dictation.so
// (dictation_module.h).
class QtMicrophone : public QObject, public AudioInput {
  Q_OBJECT
 public:
  explicit QtMicrophone(QObject* parent = nullptr);
  ~QtMicrophone() override;
  bool start(Sink sink) override;
  void stop() override;
  void onDeviceChange(std::function<void()> changed) override { deviceChanged_ = std::move(changed); }

 private:
  void inputsChanged();

  std::unique_ptr<QAudioSource> source_;
  QIODevice* device_ = nullptr;
  Sink sink_;
  std::function<void()> deviceChanged_;
  QByteArray deviceId_;  // the device recording
  QMediaDevices* devices_ = nullptr;
};

}  // namespace corvane::composer
