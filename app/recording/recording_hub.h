#pragma once

#include <QObject>
#include <QPointer>

#include "recording/audio_input.h"
#include "recording/transcription_model.h"

namespace corvane::recording_app {

// Where the window's views find the signed-in user's transcription model
// (QML singleton "Recording" of Corvane.Recording). The application sets it
// with each workspace; the model goes with the workspace that owns it.
class RecordingHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* model READ model NOTIFY modelChanged)

 public:
  static RecordingHub& shared();
  QObject* model() const { return model_.data(); }
  TranscriptionModel* transcription() const { return model_.data(); }
  void setModel(TranscriptionModel* model);

  // The microphone the next models use: the desktop's (loaded on first
  // use) unless a test set its own.
  static AudioInputFactory audioInputFactory();
  static void setAudioInputFactory(AudioInputFactory factory);

 Q_SIGNALS:
  void modelChanged();

 private:
  QPointer<TranscriptionModel> model_;
};

}  // namespace corvane::recording_app
