/*
 * Speaks a text through a speech engine and tells the view its state and the range being spoken.
 * speak() stops earlier speech, gets the engine, which is made from the speech library on first
 * use unless one was given, and picks a voice for the language. The engine reports back through
 * two callbacks set by attach(), which update the range and the state. The free functions prepare
 * the text, the locale, the voice and the marked HTML.
 */
#include "rendering/read_aloud_player.h"

#include <QtGlobal>

#include "rendering/inline_markdown.h"
#include "rendering/math_text.h"
#include "rendering/rich_text.h"

namespace corvane::rendering {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: std::tolower is undefined for a negative char, which bytes of UTF-8 text can
  // be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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
  // Only the part before "-" or "_" counts, so a given region gives way to the table's: "en-GB"
  // becomes "en-US".
  std::string language = lower(languageCode.substr(0, languageCode.find_first_of("-_")));
  if (language == "no") language = "nb";
  for (const Row& row : kTable) {
    if (language == row.language) return language + "-" + row.region;
  }
  return language;
}

// For "nl-NL" a voice in "nl-BE" lands only in sameLanguage, and is used when no voice is exactly
// "nl-nl" after lower-casing. The result is a copy, so the list may be a temporary, as in speak().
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
    // Strictly greater keeps the first voice on a tie. The Qt engine gives each voice quality 0,
    // so there the first candidate wins.
    if (!best || voice->quality > best->quality) best = voice;
  }
  return best ? std::optional(*best) : std::nullopt;
}

std::string readAloudText(std::string_view markdown) { return richPlainText(markdownRichText(plainText(markdown))); }

QString spokenTextHtml(const QString& text, int start, int length, const QString& accent) {
  auto escape = [](const QString& part) {
    return QString::fromStdString(escapeHtml(part.toStdString()));
  };
  // No range arrives as start -1 and length 0 and ends here. In a text of 10 characters, start 6
  // with length 4 still fits, since 6 + 4 is not above 10.
  if (start < 0 || length <= 0 || start + length > text.size()) return escape(text);
  // Cut first and escaped piece by piece: the range counts characters of the unescaped text, and
  // the tags must stay unescaped.
  return escape(text.left(start)) + "<b><span style=\"color:" + accent + ";\">" + escape(text.mid(start, length)) +
         "</span></b>" + escape(text.mid(start + length));
}

ReadAloudPlayer::ReadAloudPlayer(QObject* parent) : ReadAloudPlayer(speechModule, parent) {}

ReadAloudPlayer::ReadAloudPlayer(SpeechModuleSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

ReadAloudPlayer::ReadAloudPlayer(SpeechEngine& engine, QObject* parent) : QObject(parent), engine_(&engine) { attach(); }

ReadAloudPlayer::~ReadAloudPlayer() {
  if (engine_ == nullptr) return;
  // No speech outlives the player.
  stop();
  // A given engine may live longer than the player, and its callbacks hold `this`.
  engine_->onRange = nullptr;
  engine_->onFinished = nullptr;
}

SpeechEngine* ReadAloudPlayer::engine() {
  // Returns null without another try once loading has failed, so the warning is logged and the
  // state signalled a single time.
  if (engine_ != nullptr || unavailable_ || !source_) return engine_;
  const SpeechModuleLoad& load = source_();
  if (load.module != nullptr) ownedEngine_ = load.module->makeEngine();
  if (!ownedEngine_) {
    unavailable_ = true;
    problem_ = load.module != nullptr ? "the speech library made no synthesizer" : load.problem;
    qWarning("Reading aloud is unavailable: %s", problem_.c_str());
    emit stateChanged();
    return nullptr;
  }
  engine_ = ownedEngine_.get();
  attach();
  return engine_;
}

void ReadAloudPlayer::attach() {
  engine_->onRange = [this](int start, int length) { setRange(std::pair{start, length}); };
  engine_->onFinished = [this] {
    // The range and the speaking state are cleared before finished(), so its listeners already see
    // that speech has ended.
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
  // Also clears the range, which belongs to the previous text.
  stop();
  SpeechEngine* speech = engine();
  if (speech == nullptr) return;
  speech->say(text, chooseVoice(speech->voices(), speechLocaleIdentifier(languageCode.toStdString())));
  setState(true, false);
}

void ReadAloudPlayer::stop() {
  // Uses engine_ and not engine(), so stopping never loads the library. A paused Qt engine doesn't
  // report itself as speaking; speaking_ stays true through a pause, so it is stopped too.
  if (engine_ != nullptr && (engine_->isSpeaking() || speaking_)) engine_->stop();
  setState(false, false);
  setRange(std::nullopt);
}

QString ReadAloudPlayer::preparedText(const QString& markdown) const {
  return QString::fromStdString(readAloudText(markdown.toStdString()));
}

QString ReadAloudPlayer::markedText(const QString& text, const QString& accent) const {
  // Line breaks are replaced after escaping, or the tags would show as text. The range refers to
  // the text given to speak(), so pass that same text here.
  return spokenTextHtml(text, spokenStart(), spokenLength(), accent).replace("\n", "<br/>");
}

void ReadAloudPlayer::togglePause() {
  if (engine_ == nullptr) return;
  if (paused_) {
    engine_->resume();
    // Only the paused flag changes; speaking stays as it was through pause and resume.
    setState(speaking_, false);
  } else {
    engine_->pause();
    setState(speaking_, true);
  }
}

}  // namespace corvane::rendering
