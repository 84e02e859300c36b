#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/dictation_transcript.h"
#include "composer/speech_engine.h"
#include "corvane/core/clock.h"

namespace corvane::composer {

class ComposerTexts;

// Turns speech into text for the composer. Runs under a token: each
// accepted start makes a new one, every deferred result carries it and is
// dropped once it is no longer current; stop() clears it.
class DictationController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the composer's host")
  Q_PROPERTY(bool recording READ recording NOTIFY stateChanged)
  Q_PROPERTY(bool starting READ starting NOTIFY stateChanged)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY stateChanged)
  Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY stateChanged)
  // Whether recognition runs on this machine; null while idle.
  Q_PROPERTY(QVariant onDevice READ onDevice NOTIFY stateChanged)
  // The failure as the user reads it (the key's text), empty without one.
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)

 public:
  using Update = std::function<void(const std::string&)>;
  static constexpr int kMaxEmptyRestarts = 3;
  static constexpr double kNonEmptySeconds = 5.0;

  // `engines`, `audio` and `clock` must outlive the controller.
  DictationController(SpeechEngines& engines, AudioInput& audio, core::Clock& clock = core::Clock::system(),
                      QObject* parent = nullptr);
  ~DictationController() override;

  bool recording() const { return recording_; }
  bool starting() const { return starting_; }
  QString errorKey() const { return errorKey_; }
  bool permissionDenied() const { return permissionDenied_; }
  // Where error() finds the texts of its keys; must outlive the controller.
  void setTexts(const ComposerTexts* texts) { texts_ = texts; }
  QString error() const;
  QVariant onDevice() const { return recording_ && recognizer_ ? QVariant(recognizer_->onDevice()) : QVariant(); }
  std::optional<std::uint64_t> operation() const { return operation_; }
  int emptyRestarts() const { return restarts_.emptyRestarts; }

  // `update` gets the whole text dictated since this start, on the GUI
  // thread. Does nothing while recording or starting.
  void start(const std::string& language, Update update);
  Q_INVOKABLE void stop();

 Q_SIGNALS:
  void stateChanged();

 private:
  struct Delivery {
    std::uint64_t token;
    std::uint64_t request;
    RecognitionResult result;
  };
  void fail(const QString& key);
  void beginRecognition(std::uint64_t token);
  void handleResult(const Delivery& delivery);
  void feed(std::span<const std::int16_t> samples);
  void workerLoop(std::stop_token stop);
  void setState(bool recording, bool starting);

  const ComposerTexts* texts_ = nullptr;
  SpeechEngines& engines_;
  AudioInput& audio_;
  core::Clock& clock_;

  bool recording_ = false;
  bool starting_ = false;
  QString errorKey_;
  bool permissionDenied_ = false;

  std::optional<std::uint64_t> operation_;
  std::uint64_t nextToken_ = 0;
  std::shared_ptr<SpeechRecognizer> recognizer_;
  Update update_;
  chatmodel::DictationTranscript transcript_;
  chatmodel::DictationRestartPolicy restarts_;
  std::optional<std::uint64_t> requestID_;
  core::Clock::SteadyTime requestStarted_{};
  bool heardSpeech_ = false;

  // Shared with the worker, under mutex_: the request being fed and the
  // audio waiting for it.
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::shared_ptr<RecognitionRequest> request_;
  std::uint64_t requestToken_ = 0;
  std::uint64_t requestNumber_ = 0;
  std::deque<std::vector<std::int16_t>> audioQueue_;
  std::jthread starter_;  // loads the recogniser off the GUI thread
  std::jthread worker_;  // from the first request on (GUI thread only)
};

}  // namespace corvane::composer
