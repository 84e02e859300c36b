#include "rendering/read_aloud_player.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

#include "rendering/inline_markdown.h"
#include "rendering/math_text.h"
#include "rendering/rich_text.h"

namespace corvane::rendering {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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

}  // namespace

std::string speechLocaleIdentifier(std::string_view languageCode) {
  struct Row {
    const char* language;
    const char* region;
  };
  static const Row kTable[] = {{"nl", "NL"}, {"en", "US"}, {"de", "DE"}, {"fr", "FR"}, {"es", "ES"}, {"it", "IT"},
                               {"pt", "BR"}, {"pl", "PL"}, {"ro", "RO"}, {"tr", "TR"}, {"uk", "UA"}, {"ru", "RU"},
                               {"ar", "SA"}, {"fa", "IR"}, {"hi", "IN"}, {"zh", "CN"}, {"ja", "JP"}, {"da", "DK"},
                               {"sv", "SE"}, {"nb", "NO"}};
  std::string language = lower(languageCode.substr(0, languageCode.find_first_of("-_")));
  if (language == "no") language = "nb";
  for (const Row& row : kTable) {
    if (language == row.language) return language + "-" + row.region;
  }
  return language;
}

std::optional<SpeechVoice> chooseVoice(const std::vector<SpeechVoice>& voices, std::string_view localeIdentifier) {
  const std::string wanted = lower(localeIdentifier);
  const std::string prefix = wanted.substr(0, 2);
  std::vector<const SpeechVoice*> exact, sameLanguage;
  for (const auto& voice : voices) {
    const std::string language = lower(voice.language);
    if (language == wanted) exact.push_back(&voice);
    if (language.starts_with(prefix)) sameLanguage.push_back(&voice);
  }
  const auto& candidates = exact.empty() ? sameLanguage : exact;
  const SpeechVoice* best = nullptr;
  for (const SpeechVoice* voice : candidates) {
    if (!best || voice->quality > best->quality) best = voice;
  }
  return best ? std::optional(*best) : std::nullopt;
}

std::string readAloudText(std::string_view markdown) { return richPlainText(markdownRichText(plainText(markdown))); }

QString spokenTextHtml(const QString& text, int start, int length, const QString& accent) {
  auto escape = [](const QString& part) {
    return QString::fromStdString(escapeHtml(part.toStdString()));
  };
  if (start < 0 || length <= 0 || start + length > text.size()) return escape(text);
  return escape(text.left(start)) + "<b><span style=\"color:" + accent + ";\">" + escape(text.mid(start, length)) +
         "</span></b>" + escape(text.mid(start + length));
}

ReadAloudPlayer::ReadAloudPlayer(QObject* parent)
    : QObject(parent), ownedEngine_(std::make_unique<QtSpeechEngine>()), engine_(ownedEngine_.get()) {
  attach();
}

ReadAloudPlayer::ReadAloudPlayer(SpeechEngine& engine, QObject* parent) : QObject(parent), engine_(&engine) { attach(); }

ReadAloudPlayer::~ReadAloudPlayer() {
  // No speech outlives the player.
  stop();
  engine_->onRange = nullptr;
  engine_->onFinished = nullptr;
}

void ReadAloudPlayer::attach() {
  engine_->onRange = [this](int start, int length) { setRange(std::pair{start, length}); };
  engine_->onFinished = [this] {
    setRange(std::nullopt);
    setState(false, paused_);
    emit finished();
  };
}

void ReadAloudPlayer::setState(bool speaking, bool paused) {
  if (speaking_ == speaking && paused_ == paused) return;
  speaking_ = speaking;
  paused_ = paused;
  emit stateChanged();
}

void ReadAloudPlayer::setRange(std::optional<std::pair<int, int>> range) {
  if (range_ == range) return;
  range_ = range;
  emit rangeChanged();
}

void ReadAloudPlayer::speak(const QString& text, const QString& languageCode) {
  stop();
  engine_->say(text, chooseVoice(engine_->voices(), speechLocaleIdentifier(languageCode.toStdString())));
  setState(true, false);
}

void ReadAloudPlayer::stop() {
  if (engine_->isSpeaking() || speaking_) engine_->stop();
  setState(false, false);
  setRange(std::nullopt);
}

QString ReadAloudPlayer::preparedText(const QString& markdown) const {
  return QString::fromStdString(readAloudText(markdown.toStdString()));
}

QString ReadAloudPlayer::markedText(const QString& text, const QString& accent) const {
  return spokenTextHtml(text, spokenStart(), spokenLength(), accent).replace("\n", "<br/>");
}

void ReadAloudPlayer::togglePause() {
  if (paused_) {
    engine_->resume();
    setState(speaking_, false);
  } else {
    engine_->pause();
    setState(speaking_, true);
  }
}

}  // namespace corvane::rendering
