// The entry of libcorvane_app_speech.so (speech_module.h): the player's
// engine through QtTextToSpeech.
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

#include "rendering/speech_module.h"

namespace corvane::rendering {
namespace {

// QtTextToSpeech (speech-dispatcher). Qt 6.4 reports no word ranges, so the
// sheet shows the text without marking; the end of speech is the change
// from speaking back to ready.
class QtSpeechEngine final : public SpeechEngine {
 public:
  QtSpeechEngine() {
    QObject::connect(&speech_, &QTextToSpeech::stateChanged, &speech_, [this](QTextToSpeech::State state) {
      if (state == QTextToSpeech::Ready && saying_) {
        saying_ = false;
        if (onFinished) onFinished();
      }
    });
  }

  std::vector<SpeechVoice> voices() override {
    std::vector<SpeechVoice> out;
    for (const QLocale& locale : speech_.availableLocales()) {
      speech_.setLocale(locale);
      for (const QVoice& voice : speech_.availableVoices()) {
        out.push_back({voice.name().toStdString(), locale.name().replace('_', '-').toStdString(), 0});
      }
    }
    return out;
  }

  void say(const QString& text, const std::optional<SpeechVoice>& voice) override {
    if (voice) {
      const QLocale locale(QString::fromStdString(voice->language));
      speech_.setLocale(locale);
      for (const QVoice& candidate : speech_.availableVoices()) {
        if (candidate.name().toStdString() == voice->name) speech_.setVoice(candidate);
      }
    }
    saying_ = true;
    speech_.say(text);
  }
  void pause() override { speech_.pause(); }
  void resume() override { speech_.resume(); }
  void stop() override {
    saying_ = false;
    speech_.stop();
  }
  bool isSpeaking() const override { return speech_.state() == QTextToSpeech::Speaking; }

 private:
  QTextToSpeech speech_;
  bool saying_ = false;
};

std::unique_ptr<SpeechEngine> makeEngine() { return std::make_unique<QtSpeechEngine>(); }

const SpeechModule kModule{&makeEngine};

}  // namespace
}  // namespace corvane::rendering

extern "C" Q_DECL_EXPORT const corvane::rendering::SpeechModule* corvane_speech_module() {
  return &corvane::rendering::kModule;
}
