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

namespace corvane::rendering {

// An installed voice as the player chooses among them.
struct SpeechVoice {
  std::string name;
  std::string language;  // "nl-NL"
  int quality = 0;       // higher is better; equal keeps the platform's order
  friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

// The speech synthesizer behind the player (QtTextToSpeech in the app, a
// fake in tests). It reports on the GUI thread.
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
  Q_PROPERTY(int spokenStart READ spokenStart NOTIFY rangeChanged)
  Q_PROPERTY(int spokenLength READ spokenLength NOTIFY rangeChanged)

 public:
  explicit ReadAloudPlayer(QObject* parent = nullptr);
  // The player does not own a given engine.
  ReadAloudPlayer(SpeechEngine& engine, QObject* parent = nullptr);
  ~ReadAloudPlayer() override;

  bool speaking() const { return speaking_; }
  bool paused() const { return paused_; }
  int spokenStart() const { return range_ ? range_->first : -1; }
  int spokenLength() const { return range_ ? range_->second : 0; }

  Q_INVOKABLE void speak(const QString& text, const QString& languageCode);
  Q_INVOKABLE void stop();
  Q_INVOKABLE void togglePause();
  // For the sheet: the text to speak and show, and that text with the
  // spoken range marked.
  Q_INVOKABLE QString preparedText(const QString& markdown) const;
  Q_INVOKABLE QString markedText(const QString& text, const QString& accent) const;

 signals:
  void stateChanged();
  void rangeChanged();
  // Speech ended by itself (not by stop()).
  void finished();

 private:
  void attach();
  void setState(bool speaking, bool paused);
  void setRange(std::optional<std::pair<int, int>> range);

  std::unique_ptr<SpeechEngine> ownedEngine_;
  SpeechEngine* engine_ = nullptr;
  bool speaking_ = false;
  bool paused_ = false;
  std::optional<std::pair<int, int>> range_;
};

}  // namespace corvane::rendering
