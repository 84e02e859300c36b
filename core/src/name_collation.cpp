/*
 * Compares names and makes sort keys by ICU's collation rules for a language. The constructor
 * builds the collator through makeNameCollator, and forLanguage keeps the built collations for
 * reuse, one set per thread. When ICU gives no collator, comparison falls back to plain code unit
 * order and the text serves as its own key.
 */
#include "corvane/core/name_collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cstdint>
#include <map>
#include <utility>

#include "corvane/core/icu_strings.h"

namespace corvane::core {

// The pointer is null when makeNameCollator failed, so the methods test it before use.
struct NameCollation::Collator {
  std::unique_ptr<icu::Collator> icu;
};

namespace {

// "de-DE" and "de_DE" name the same locale for ICU.
std::string icuLocaleName(std::string_view language) {
  std::string name(language);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

std::unique_ptr<icu::Collator> makeNameCollator(std::string_view language, NameCollation::Numbers numbers) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(icuLocaleName(language).c_str()), status));
  // A language ICU has no rules for is not a failure: ICU falls back to more general rules and
  // sets only a warning.
  if (U_FAILURE(status) || !collator) return nullptr;
  if (numbers == NameCollation::Numbers::byValue) {
    // Secondary strength ignores case but not accents, so "a" equals "A" and differs from "á".
    // Numeric collation puts "file2" before "file10".
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) return nullptr;
  }
  return collator;
}

int collationSign(UCollationResult result) { return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0); }

template <class Text>
int plainSign(Text a, Text b) {
  // compare() may return any positive or negative number; this cuts it to 1, 0 or -1 like
  // collationSign.
  const int c = a.compare(b);
  return (c > 0) - (c < 0);
}

icu::UnicodeString icuString16(std::u16string_view text) {
  return icu::UnicodeString(text.data(), static_cast<std::int32_t>(text.size()));
}

std::string icuSortKey(const icu::Collator& collator, const icu::UnicodeString& text) {
  std::string key(64, '\0');
  auto length = collator.getSortKey(text, reinterpret_cast<std::uint8_t*>(key.data()), static_cast<std::int32_t>(key.size()));
  // getSortKey returns the length it needs even when the buffer is too small. A key of 100 bytes
  // fails to fit in 64, is written again into 100, and ends as 99 without its zero.
  if (length > static_cast<std::int32_t>(key.size())) {
    key.assign(static_cast<std::size_t>(length), '\0');
    length = collator.getSortKey(text, reinterpret_cast<std::uint8_t*>(key.data()), length);
  }
  // The length counts the closing zero byte, which every key ends with.
  key.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
  return key;
}

}  // namespace

NameCollation::NameCollation(std::string_view language, Numbers numbers)
    : language_(language), numbers_(numbers), collator_(std::make_unique<Collator>(Collator{makeNameCollator(language, numbers)})) {}

// These are defined here because destroying the unique_ptr needs the complete Collator type. A
// moved-from object has a null collator_, which the methods test too.
NameCollation::~NameCollation() = default;
NameCollation::NameCollation(NameCollation&&) noexcept = default;
NameCollation& NameCollation::operator=(NameCollation&&) noexcept = default;

const NameCollation& NameCollation::forLanguage(std::string_view language, Numbers numbers) {
  // Being per thread, the map needs no lock, but a returned reference ends with its thread. Map
  // entries do not move when others are added.
  thread_local std::map<std::pair<std::string, Numbers>, NameCollation, std::less<>> collations;
  std::pair<std::string, Numbers> key(language, numbers);
  auto found = collations.find(key);
  if (found == collations.end()) found = collations.emplace(key, NameCollation(language, numbers)).first;
  return found->second;
}

int NameCollation::compare(std::string_view a, std::string_view b) const {
  if (!collator_ || !collator_->icu) return plainSign(a, b);
  UErrorCode status = U_ZERO_ERROR;
  const auto result =
      collator_->icu->compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
  return U_FAILURE(status) ? plainSign(a, b) : collationSign(result);
}

int NameCollation::compare(std::u16string_view a, std::u16string_view b) const {
  if (!collator_ || !collator_->icu) return plainSign(a, b);
  UErrorCode status = U_ZERO_ERROR;
  const auto result = collator_->icu->compare(a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                                              static_cast<std::int32_t>(b.size()), status);
  return U_FAILURE(status) ? plainSign(a, b) : collationSign(result);
}

// Keys are meant for bytewise comparison, and only with keys from the same language and number
// mode.
std::string NameCollation::sortKey(std::string_view text) const {
  if (!collator_ || !collator_->icu) return std::string(text);
  return icuSortKey(*collator_->icu, icuString(text));
}

std::string NameCollation::sortKey(std::u16string_view text) const {
  if (!collator_ || !collator_->icu) return utf8String(icuString16(text));
  return icuSortKey(*collator_->icu, icuString16(text));
}

}  // namespace corvane::core
