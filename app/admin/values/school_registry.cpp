/*
 * Turns loosely typed registry cells into school rows, adds pupil counts to them and shapes a
 * single row for import. A row comes from makeDuoSchoolRow first; duoPupilCounts separately sums
 * the count records into a map by location code, and addDuoPupilCount looks the row up there by
 * its vestigingsNummer. A count therefore reaches a row only when both sides give the same code
 * text, which is why codes go through duoCellText whether the cell held a number or a text.
 * isImportableDuoRow depends on a set that the caller keeps for the whole list.
 */
#include "admin/values/school_registry.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <memory>

#include "admin/values/admin_text.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A whole value as an integer, other finite values as they are.
JSONValue countValue(double count) {
  // The bound lies just under the int64 maximum of about 9.22e18, so the cast cannot overflow.
  // 320.0 becomes the integer 320, while 320.5 stays a decimal.
  if (count == std::floor(count) && std::fabs(count) < 9.2e18) return static_cast<std::int64_t>(count);
  return count;
}

// A cell as a number: a number as it is, a text with "," as "." read as a
// decimal; none when unreadable or not finite.
std::optional<double> cellNumber(const JSONValue* value) {
  if (!value) return std::nullopt;
  if (value->isNumber()) {
    const double number = *value->numberValue();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
  }
  std::string text = duoCellText(value);
  // Commas are exchanged but no thousands marks are removed: "12,5" reads as 12.5, while "1.234,5"
  // becomes "1.234.5" and is refused below.
  for (char& c : text)
    if (c == ',') c = '.';
  text = trimmedBlanks(text);
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over here.
  if (*begin == '+') ++begin;
  double number = 0;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
  // The whole text must be consumed: "2023-2024" stops after 2023 and gives none. The finite test
  // is needed because from_chars also reads "inf" and "nan".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

// A numeric 0 counts as an empty cell, just like null, but the text "0" is usable.
bool usable(const JSONValue* value) {
  if (!value || value->isNull()) return false;
  if (value->isNumber() && *value->numberValue() == 0) return false;
  return !duoCellText(value).empty();
}

// The second name is a fallback, tried when the first cell is missing or not usable; with neither
// usable the result is empty.
std::string column(const JSONValue& record, const char* first, const char* second = nullptr) {
  if (const auto* value = record.member(first); usable(value)) return duoCellText(value);
  if (second)
    if (const auto* value = record.member(second); usable(value)) return duoCellText(value);
  return {};
}

// Other than for secondary records, the two codes are joined without a separator: "12AB" and "00"
// give "12AB00". A missing part adds nothing.
std::string locationCode(const JSONValue& record, bool secondary) {
  if (secondary) return duoCellText(record.member("BRINVESTIGINGSNUMMER"));
  return duoCellText(record.member("INSTELLINGSCODE")) + duoCellText(record.member("VESTIGINGSCODE"));
}

std::string text(const JSONValue& row, const char* key) { return row.string(key).value_or(""); }

JSONValue valueOrNull(const JSONValue& row, const char* key) {
  const auto* value = row.member(key);
  return value ? *value : JSONValue();
}

}  // namespace

std::string duoCellText(const JSONValue* value) {
  if (!value || value->isNull()) return {};
  if (value->isBool()) return *value->boolValue() ? "true" : "false";
  if (value->isNumber()) {
    const double number = *value->numberValue();
    // Below 1e15 a double holds whole numbers exactly, so 12.0 can be written as "12" without
    // loss.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
      return std::to_string(static_cast<std::int64_t>(number));
    // JSON has no notation for these values, so they are named before jsonString is reached.
    if (!std::isfinite(number)) return std::isnan(number) ? "nan" : (number > 0 ? "inf" : "-inf");
    return value->jsonString();
  }
  if (value->isString()) return *value->stringValue();
  return value->jsonString();
}

// The key carries the kind of education before the code, as in "voortgezet:12AB", so equal codes
// of two kinds stay separate rows.
JSONValue makeDuoSchoolRow(const JSONValue& record, std::string_view onderwijssoort) {
  const std::string code = column(record, "VESTIGINGSCODE", "INSTELLINGSCODE");
  const std::string street = column(record, "STRAATNAAM");
  const std::string number = column(record, "HUISNUMMER-TOEVOEGING");
  std::string type = column(record, "ONDERWIJSSTRUCTUUR", "SOORT PRIMAIR ONDERWIJS");
  if (type.empty()) type = std::string(onderwijssoort);
  return JSONValue::object({
      {"vestigingsNummer", code},
      {"vestigingsNaam", column(record, "VESTIGINGSNAAM", "INSTELLINGSNAAM")},
      {"adres", trimmedBlanks(number.empty() ? street : street + " " + number)},
      {"postcode", column(record, "POSTCODE")},
      {"plaats", column(record, "PLAATSNAAM")},
      {"denominatie", column(record, "DENOMINATIE")},
      {"schooltype", type},
      {"duoOnderwijssoort", std::string(onderwijssoort)},
      {"duoSchoolKey", std::string(onderwijssoort) + ":" + code},
  });
}

std::map<std::string, double, std::less<>> duoPupilCounts(const JSONValue& records, bool secondary) {
  std::map<std::string, double, std::less<>> counts;
  if (const auto* list = records.arrayValue())
    for (const auto& record : *list) {
      const auto* value = record.member(secondary ? "AANTAL LEERLINGEN" : "AANTAL_LEERLINGEN");
      // Several records of one location add up: 120 and "80" give 200. An unreadable cell adds 0
      // but still creates the entry, so that location later has a count of 0 instead of no count.
      counts[locationCode(record, secondary)] += cellNumber(value).value_or(0);
    }
  return counts;
}

std::optional<std::int64_t> duoCountYear(const JSONValue& records, bool secondary) {
  // The first record speaks for the whole list; later ones are not compared with it.
  const auto* first = records.element(0);
  if (!first) return std::nullopt;
  const auto year = cellNumber(first->member(secondary ? "SCHOOLJAAR" : "PEILJAAR"));
  // The upper bound keeps the cast below well inside the int64 range.
  if (!year || *year < 1900 || *year > 1e12) return std::nullopt;
  return static_cast<std::int64_t>(*year);
}

JSONValue addDuoPupilCount(JSONValue row, std::string_view onderwijssoort,
                           const std::map<std::string, double, std::less<>>& counts,
                           std::optional<std::int64_t> year) {
  const bool secondary = onderwijssoort == "voortgezet";
  const auto found = counts.find(text(row, "vestigingsNummer"));
  // A sum that ran to infinity is treated like a missing count.
  const bool has = found != counts.end() && std::isfinite(found->second);
  if (has) row["leerlingAantal"] = countValue(found->second);
  // The year is set even when the row has no count of its own.
  if (year) row["leerlingAantalPeiljaar"] = *year;
  const std::string yearText = year ? std::to_string(*year) : "null";
  if (!has) {
    row["leerlingAantalBron"] = "niet-beschikbaar";
    row["leerlingAantalBronLabel"] = "Geen leerlingaantal beschikbaar in CKAN";
  } else if (secondary) {
    row["leerlingAantalBron"] = "ckan-verouderd";
    row["leerlingAantalBronLabel"] = "DUO CKAN VO-leerlingen, schooljaar " + yearText;
  } else {
    row["leerlingAantalBron"] = "ckan-actueel";
    row["leerlingAantalBronLabel"] = "DUO CKAN PO-leerlingen, peiljaar " + yearText;
  }
  // The limit itself is not large: with the limit of 400, 400 gives false and 401 gives true.
  // Without a count the mark is not set here.
  if (has) row["groteSchool"] = found->second > (secondary ? 1000 : 400);
  return row;
}

bool isImportableDuoRow(const JSONValue& row, std::set<std::string, std::less<>>& seen) {
  const auto key = row.string("duoSchoolKey");
  // These tests come before the insert, so a rejected row does not claim its key and a later
  // complete row can still use it.
  if (!key || text(row, "vestigingsNummer").empty() || text(row, "vestigingsNaam").empty()) return false;
  return seen.insert(*key).second;
}

bool duoRowOrder(const JSONValue& a, const JSONValue& b) {
  // Built once, on the first call, with Dutch sorting rules. If ICU cannot supply it, the pointer
  // stays null and names are compared byte by byte.
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale("nl"), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  const std::string left = text(a, "vestigingsNaam");
  const std::string right = text(b, "vestigingsNaam");
  if (collator) {
    UErrorCode status = U_ZERO_ERROR;
    const auto order = collator->compareUTF8(icu::StringPiece(left), icu::StringPiece(right), status);
    // Names that sort as equal, and comparisons that fail, fall through to the key, which gives
    // rows with the same name a fixed order.
    if (U_SUCCESS(status) && order != UCOL_EQUAL) return order == UCOL_LESS;
  } else if (left != right) {
    return left < right;
  }
  return text(a, "duoSchoolKey") < text(b, "duoSchoolKey");
}

std::string duoRowKey(const JSONValue& row) {
  // An empty key counts as missing, so the location number takes its place.
  if (auto key = row.string("duoSchoolKey"); key && !key->empty()) return *key;
  return row.string("vestigingsNummer").value_or("");
}

JSONValue makeDuoImportRecord(const JSONValue& row, std::string_view key) {
  // The import record holds a Boolean here in every case, false when the row has no mark, whereas
  // missing count members become null.
  const auto* large = row.member("groteSchool");
  return JSONValue::object({
      {"id", std::string(key)},
      {"brinNummer", text(row, "vestigingsNummer")},
      {"naam", text(row, "vestigingsNaam")},
      {"adres", text(row, "adres")},
      {"postcode", text(row, "postcode")},
      {"plaatsnaam", text(row, "plaats")},
      {"leerlingAantal", valueOrNull(row, "leerlingAantal")},
      {"leerlingAantalPeiljaar", valueOrNull(row, "leerlingAantalPeiljaar")},
      {"leerlingAantalBron", valueOrNull(row, "leerlingAantalBron")},
      {"leerlingAantalBronLabel", valueOrNull(row, "leerlingAantalBronLabel")},
      {"duoOnderwijssoort", valueOrNull(row, "duoOnderwijssoort")},
      {"groteSchool", large && large->isBool() ? *large->boolValue() : false},
  });
}

}  // namespace corvane::app::admin
