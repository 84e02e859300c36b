#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "ui/module_library.h"

namespace corvane::rendering {

// An installed voice as the player chooses among them.
struct SpeechVoice {
  std::string name;
  std::string language;  // "nl-NL"
  int quality = 0;       // higher is better; equal keeps the platform's order
  friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

// The speech synthesizer behind the player (QtTextToSpeech in the app,
// from libcorvane_app_speech.so; a fake in tests). It reports on the GUI
// thread.
class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;
  virtual std::vector<SpeechVoice> voices() = 0;
  // An absent voice speaks with the system's default.
  virtual void say(const QString& text, const std::optional<SpeechVoice>& voice) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;
  virtual bool isSpeaking() const = 0;

  // Set by the player.
  std::function<void(int start, int length)> onRange;  // UTF-16 units of the text
  std::function<void()> onFinished;
};

// Qt's text to speech lives in a shared library of its own,
// libcorvane_app_speech.so, loaded the first time an answer is read aloud:
// linked into the executable it loaded with every start. Its entry,
// "corvane_speech_module", returns this table.
struct SpeechModule {
  // The system's synthesizer; made and used on the GUI thread.
  std::unique_ptr<SpeechEngine> (*makeEngine)();
};
using SpeechModuleEntry = const SpeechModule* (*)();

using SpeechModuleLoad = app::LoadedModule<SpeechModule>;

// Loads the library from the first of `folders` that has it; each call
// loads again.
SpeechModuleLoad loadSpeechModule(const QStringList& folders);

// The library beside the executable, else where the build put it: loaded
// by the first caller, once for the run. Any thread.
const SpeechModuleLoad& speechModule();

// Whether the library is where speechModule() looks, without loading it:
// what offers read aloud. Looked for once per run.
bool speechModuleInstalled();

// Where the player finds the library (tests hand in another).
using SpeechModuleSource = std::function<const SpeechModuleLoad&()>;

}  // namespace corvane::rendering
