/*
 * Builds running text from reports that each replace the stretch in progress. update() decides by
 * start time, then by wording, whether a report revises that stretch or begins another, and moves
 * the old one to finished in the second case. fold() makes the same move on demand.
 */
#include "chatmodel/dictation_transcript.h"

#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace corvane::chatmodel {

namespace {

std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

// Trims Unicode whitespace and line breaks at both ends.
std::string trimmed(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t begin = 0;
  int32_t end = s.length();
  while (begin < end && u_isUWhiteSpace(s.char32At(begin))) begin = s.moveIndex32(begin, 1);
  while (end > begin) {
    const int32_t previous = s.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(s.char32At(previous))) break;
    end = previous;
  }
  std::string out;
  icu::UnicodeString(s, begin, end - begin).toUTF8String(out);
  return out;
}

std::vector<std::string> lowerWords(const std::string& text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
  s.toLower();
  std::string lower;
  s.toUTF8String(lower);
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at <= lower.size()) {
    const std::size_t space = lower.find(' ', at);
    const std::size_t end = space == std::string::npos ? lower.size() : space;
    if (end > at) words.push_back(lower.substr(at, end - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  return words;
}

}  // namespace

std::string DictationTranscript::text() const { return join(finished, current); }

std::string DictationTranscript::update(std::string_view report, std::optional<double> start) {
  const std::string t = trimmed(report);
  // A blank report changes nothing, so it cannot wipe the stretch in progress.
  if (t.empty()) return text();
  if (current.empty()) {
    current = t;
    currentStart = start;
    return text();
  }
  bool newStretch = false;
  // With currentStart 1.2, a report at 2.0 is a new stretch; one at 1.6, or one without a time, is
  // judged by its words.
  if (currentStart && start && *start > *currentStart + 0.5) {
    newStretch = true;
  } else {
    const auto before = lowerWords(current);
    const auto now = lowerWords(t);
    // Both signs are needed: after "good morning all", "next" commits it, while "hood morning all"
    // has as many words and revises it.
    if (!before.empty() && !now.empty() && before.front() != now.front()) newStretch = now.size() < before.size();
  }
  if (newStretch) finished = join(finished, current);
  current = t;
  // Follows the latest report, so the next gap is measured from there and not from where the
  // stretch began.
  currentStart = start;
  return text();
}

void DictationTranscript::fold() {
  finished = text();
  current.clear();
  currentStart.reset();
}

}  // namespace corvane::chatmodel
