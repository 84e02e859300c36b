#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "rendering/speech_module.h"

namespace corvane::rendering {

// The speech locale of a language code ("nl" → "nl-NL", "no" → "nb-NO");
// a language outside the table stays as its lower-cased code.
std::string speechLocaleIdentifier(std::string_view languageCode);

// Exact locale matches first, else voices of the same language; the best
// quality wins, the first on a tie. None when no voice fits.
std::optional<SpeechVoice> chooseVoice(const std::vector<SpeechVoice>& voices, std::string_view localeIdentifier);

// What is spoken and shown: formulas as readable text, then the answer
// without Markdown syntax (list markers and block breaks kept).
std::string readAloudText(std::string_view markdown);

// The text with the spoken range in the accent colour and bold; the whole
// text plain when the range does not fit.
QString spokenTextHtml(const QString& text, int start, int length, const QString& accent);

// Speaks one text at a time: idle → speaking ⇄ paused → idle.
class ReadAloudPlayer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool speaking READ speaking NOTIFY stateChanged)
  Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
  // The system's synthesizer could not be had (its library is missing):
  // nothing is spoken; set by the first speak().
  Q_PROPERTY(bool unavailable READ unavailable NOTIFY stateChanged)
  Q_PROPERTY(int spokenStart READ spokenStart NOTIFY rangeChanged)
  Q_PROPERTY(int spokenLength READ spokenLength NOTIFY rangeChanged)

 public:
  // The system's synthesizer, from the speech library loaded by the first
  // speak() (speech_module.h).
  explicit ReadAloudPlayer(QObject* parent = nullptr);
  explicit ReadAloudPlayer(SpeechModuleSource source, QObject* parent = nullptr);
  // The player does not own a given engine.
  ReadAloudPlayer(SpeechEngine& engine, QObject* parent = nullptr);
  ~ReadAloudPlayer() override;

  bool speaking() const { return speaking_; }
  bool paused() const { return paused_; }
  bool unavailable() const { return unavailable_; }
  // Why, for the log (names the library); empty while available.
  const std::string& problem() const { return problem_; }
  int spokenStart() const { return range_ ? range_->first : -1; }
  int spokenLength() const { return range_ ? range_->second : 0; }

  Q_INVOKABLE void speak(const QString& text, const QString& languageCode);
  Q_INVOKABLE void stop();
  Q_INVOKABLE void togglePause();
  // For the sheet: the text to speak and show, and that text with the
  // spoken range marked.
  Q_INVOKABLE QString preparedText(const QString& markdown) const;
  Q_INVOKABLE QString markedText(const QString& text, const QString& accent) const;

 Q_SIGNALS:
  void stateChanged();
  void rangeChanged();
  // Speech ended by itself (not by stop()).
  void finished();

 private:
  void attach();
  // The engine, made from the library on first use; null when it cannot be.
  SpeechEngine* engine();
  void setState(bool speaking, bool paused);
  void setRange(std::optional<std::pair<int, int>> range);

  SpeechModuleSource source_;
  std::unique_ptr<SpeechEngine> ownedEngine_;
  SpeechEngine* engine_ = nullptr;
  bool speaking_ = false;
  bool paused_ = false;
  bool unavailable_ = false;
  std::string problem_;
  std::optional<std::pair<int, int>> range_;
};

}  // namespace corvane::rendering
