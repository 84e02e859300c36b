/*
 * Turns cell values into text and compares texts and numbers by the rules that formula functions
 * and criteria share. A text comparison lowercases and normalises both sides and yields -1, 0 or
 * 1, which the first form of holds then tests against an operator; numbers go directly to the
 * second form. The functions keep no state.
 */
#include "formulas/formula_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "corvane/core/unicode.h"

namespace corvane::office::formula_text {

std::string lowercased(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result the same on any machine; under Turkish rules, for example,
  // "I" would not become "i".
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string of(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::number: return spreadsheetNumberText(value.numberPayload());
    case CellValue::Kind::string: return value.stringPayload();
    case CellValue::Kind::boolean: return value.boolPayload() ? "true" : "false";
    case CellValue::Kind::null: return "";
  }
  return "";
}

std::string_view trimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int compareWithoutCase(std::string_view a, std::string_view b) {
  const std::string x = core::toNFC(lowercased(a));
  const std::string y = core::toNFC(lowercased(b));
  // The byte order of UTF-8 is the code-point order.
  return x == y ? 0 : (x < y ? -1 : 1);
}

bool holds(std::string_view op, int order) {
  if (op == "=") return order == 0;
  if (op == "<>") return order != 0;
  if (op == "<") return order < 0;
  if (op == ">") return order > 0;
  if (op == "<=") return order <= 0;
  // The last operator is not tested, so an unknown one would act as ">=". Callers must pass one of
  // the six.
  return order >= 0;
}

bool holds(std::string_view op, double a, double b) {
  if (op == "=") return a == b;
  if (op == "<>") return a != b;
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  // Comparisons with NaN are false except !=, which is why a non-number passed as NaN satisfies
  // "<>" alone.
  return a >= b;
}

}  // namespace corvane::office::formula_text
