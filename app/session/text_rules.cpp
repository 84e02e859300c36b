/*
 * Changes case, counts and cuts UTF-8 text by Unicode rules, and trims its ends. Text goes to
 * ICU's UTF-16 form and back, while trimming works on the bytes directly.
 */
#include "session/text_rules.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace corvane::app::session {

// The root locale keeps results equal on every machine: "I" becomes "i" even under Turkish
// settings.
std::string lowerCased(std::string_view text) {
  icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  value.toLower(icu::Locale::getRoot());
  std::string out;
  value.toUTF8String(out);
  return out;
}

// The result can be longer than the input, as "ß" becomes "SS".
std::string upperCased(std::string_view text) {
  icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  value.toUpper(icu::Locale::getRoot());
  std::string out;
  value.toUTF8String(out);
  return out;
}

namespace {
// The iterator refers to the given string without copying it, so that string must outlive it. Null
// when ICU cannot create one.
std::unique_ptr<icu::BreakIterator> characters(const icu::UnicodeString& value) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return nullptr;
  it->setText(value);
  return it;
}
}  // namespace

std::size_t graphemeCount(std::string_view text) {
  const icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  auto it = characters(value);
  // Falls back to code points: "e" plus a combining accent then counts as two instead of one.
  if (!it) return static_cast<std::size_t>(value.countChar32());
  std::size_t count = 0;
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string firstGrapheme(std::string_view text) {
  const icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (value.isEmpty()) return {};
  auto it = characters(value);
  // Without an iterator one code point is taken, which still keeps a surrogate pair together.
  const int32_t end = it ? it->following(0) : value.moveIndex32(0, 1);
  std::string out;
  value.tempSubString(0, end == icu::BreakIterator::DONE ? value.length() : end).toUTF8String(out);
  return out;
}

namespace {
// For " ab " begin is 1 and end is 2, so two bytes remain.
std::string trimmed(std::string_view text, std::string_view set) {
  const auto begin = text.find_first_not_of(set);
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(set);
  return std::string(text.substr(begin, end - begin + 1));
}
}  // namespace

std::string trimmedWhitespace(std::string_view text) { return trimmed(text, " \t\r\n\v\f"); }
std::string trimmedBlanks(std::string_view text) { return trimmed(text, " \t"); }

}  // namespace corvane::app::session
