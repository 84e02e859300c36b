/*
 * Holds the one process-wide pointer to the current transcription model and the choice of
 * microphone factory. setModel swaps the model and signals views to read it again, also when the
 * model is destroyed. A factory set by a test wins over the desktop's until an empty one is set.
 */
#include "recording/recording_hub.h"

namespace corvane::recording_app {

namespace {
AudioInputFactory& overrideFactory() {
  static AudioInputFactory factory;
  return factory;
}
}  // namespace

RecordingHub& RecordingHub::shared() {
  // Never deleted, so no destructor runs at exit after Qt's own objects are gone.
  static RecordingHub* hub = new RecordingHub();
  return *hub;
}

void RecordingHub::setModel(TranscriptionModel* model) {
  if (model_.data() == model) return;
  // Without this the old model's later destruction would still signal a change here.
  if (model_) disconnect(model_.data(), nullptr, this, nullptr);
  model_ = model;
  // The QPointer turns null by itself but tells nobody. By the time destroyed is emitted it is
  // already null, so a view that reads the model again gets null.
  if (model != nullptr) connect(model, &QObject::destroyed, this, &RecordingHub::modelChanged);
  Q_EMIT modelChanged();
}

AudioInputFactory RecordingHub::audioInputFactory() {
  if (overrideFactory()) return overrideFactory();
  return desktopAudioInput();
}

void RecordingHub::setAudioInputFactory(AudioInputFactory factory) { overrideFactory() = std::move(factory); }

}  // namespace corvane::recording_app
