#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/json_value.h"

// The value rules of the usage price table, the content records (videos,
// media files, folder paths, video links) and the quiz documents with their
// translations. Pure functions; the tables are built once, thread-safely.
namespace corvane::app::admin {

// --- exact decimals (money, prices): never floating point

__extension__ typedef __int128 WideInteger;

// A non-negative decimal with up to 12 fraction digits, held exactly.
class Decimal {
 public:
  static constexpr int kFractionDigits = 12;
  Decimal() = default;
  // "^[0-9]+(\.[0-9]{1,12})?$"; none for any other text or a value too
  // large to hold (more than 26 integer digits).
  static std::optional<Decimal> parse(std::string_view text);
  // None when the sum would not fit.
  std::optional<Decimal> plus(const Decimal& other) const;
  bool isZero() const noexcept { return units_ == 0; }
  // Rounded half up to `digits` fraction digits, with exactly that many.
  std::string toFixed(int digits) const;
  // The shortest exact form ("12.5", "0.004", "3").
  std::string text() const;
  friend auto operator<=>(const Decimal&, const Decimal&) = default;

 private:
  explicit Decimal(WideInteger units) : units_(units) {}
  WideInteger units_ = 0;  // of 10^-12
};

// --- usage price table

// The pricing keys in their fixed order with their label suffixes
// ("AI_USAGE." + suffix is the field's label key).
std::span<const std::pair<std::string_view, std::string_view>> pricingKeyLabels() noexcept;
using PriceFieldValues = std::map<std::string, std::string, std::less<>>;
// The payload to save ({"provider", "model", "pricing"}), or none when any
// rule fails.
std::optional<core::JSONValue> usagePricePayload(const PriceFieldValues& values);
// The editor's field values of a stored price record (empty for a new
// price); `todayUTC` ("yyyy-MM-dd") when the record has no date.
PriceFieldValues usagePriceFormValues(const core::JSONValue& record, std::string_view todayUTC);
// Per currency text, the exact sum of the well-formed "amount" texts.
std::map<std::string, Decimal, std::less<>> usagePriceCostTotals(const std::vector<core::JSONValue>& entries);
// Currency style in the locale's language ("nl", "en", ...): the upper-case
// code's symbol, four fraction digits below 0.01 (but not 0), else two.
std::string formatCurrencyAmount(const Decimal& amount, std::string_view currency, std::string_view locale);
// "%04d-%02d".
std::string monthKey(int year, int month);
// The key of the month `monthsBefore` months before year/month.
std::string monthKeyBefore(int year, int month, int monthsBefore);

// --- content records

const std::set<std::string, std::less<>>& videoRecordFields();
std::span<const std::pair<std::string_view, std::string_view>> videoCategoryLabels() noexcept;
bool textsWithinLimit(const core::JSONValue& map);
bool isValidVideoRecord(const core::JSONValue& record, bool checkProcessing);
bool isAllowedMediaFile(const core::JSONValue& file, std::string_view tenant);
bool isSafeFolderPath(std::string_view path);
std::optional<std::string> youTubeVideoID(std::string_view link);

// --- quiz documents

std::span<const std::string_view> contentLanguages() noexcept;
std::span<const std::pair<std::string_view, std::string_view>> quizQuestionTypeLabels() noexcept;
inline constexpr std::string_view typedChoicePrefix = "__native_typed_choice__:";
std::string defaultText(const core::JSONValue* value);
std::string text(const core::JSONValue* value, std::string_view language);
core::JSONValue settingDefaultText(const std::string& text, const core::JSONValue& current);
core::JSONValue choiceValue(const core::JSONValue& choice);
std::string choiceLabel(const core::JSONValue& choice, std::string_view language);
bool jsonValuesEqual(const core::JSONValue* a, const core::JSONValue* b);
bool isValidQuizDocument(const core::JSONValue& document);
// The source with the translations of its texts taken over, or none when
// the translated document changes the structure.
std::optional<core::JSONValue> mergeQuizTranslations(const core::JSONValue& source, const core::JSONValue& translated);

}  // namespace corvane::app::admin
