/*
 * Checks and converts the data behind the administration tables: usage prices and amounts, month
 * keys, video records, media paths and quiz documents. Decimal keeps amounts as whole units of
 * 10^-12, so totals and rounding never pass through floating point. The price functions work in
 * two directions, from form to payload and from stored record back to form. The video check draws
 * on the address, language and quiz checks, and the merge at the end walks a quiz and its
 * translation side by side. Bad input gives false or no value, without a reason; the only shared
 * state is constant tables.
 */
#include "admin/model/admin_tables.h"
#include "admin/model/record_fields.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>

namespace corvane::app::admin {

using core::JSONValue;

namespace {

// One unit of a Decimal is 10^-12, so 1.5 is held as 1'500'000'000'000.
const WideInteger kScale = 1'000'000'000'000;  // 10^12
// 10^38 / 10^12 would overflow in sums; keep values below 10^37 units.
const WideInteger kMaxUnits = [] {
  WideInteger v = 1;
  for (int i = 0; i < 37; ++i) v *= 10;
  return v;
}();

// Text made of blanks alone comes back empty, which the title, model and choice checks below rely
// on.
std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool matches(std::string_view text, const std::regex& pattern) {
  return std::regex_match(text.begin(), text.end(), pattern);
}

// Takes digits from the low end and puts each in front of the last: 105 grows as "5", "05", "105".
// Zero needs its own return because the loop would leave the text empty. The value must not be
// negative.
std::string wideText(WideInteger value) {
  if (value == 0) return "0";
  std::string out;
  while (value > 0) {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return out;
}

// A whole number written in decimal digits with an optional sign, within
// [low, high].
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low, std::int64_t high) {
  // Eighteen digits at most keep stoll() from overflowing, as 64 bits reach to about 9.2 * 10^18.
  // The pattern also guarantees that front() has a character to read.
  static const std::regex pattern("^[+-]?[0-9]{1,18}$");
  if (!matches(text, pattern)) return std::nullopt;
  const std::int64_t value = std::stoll(std::string(text.front() == '+' ? text.substr(1) : text));
  if (value < low || value > high) return std::nullopt;
  return value;
}

// An absent key reads the same as one left empty, so the payload checks need a single test for
// both.
std::string valueOf(const PriceFieldValues& values, std::string_view key) {
  const auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

bool hasValue(const PriceFieldValues& values, std::string_view key) { return !valueOf(values, key).empty(); }

// Strict parsing refuses a malformed address instead of repairing it. The address also needs a
// host and may carry no user name or password.
bool isSafeHttpsAddress(std::string_view text) {
  const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
         url.userName().isEmpty() && url.password().isEmpty();
}

// The order is part of the rules: isTokenOnly() goes by position, so a key inserted in the middle
// shifts its ranges. Several keys share a label, as "input" and "longInput" do, so a label does
// not identify a key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kPricingKeys{{
    {"input", "INPUT"},
    {"output", "OUTPUT"},
    {"cachedInput", "CACHE"},
    {"cacheWrite", "CACHE_WRITE"},
    {"inputImage", "IMAGES"},
    {"outputImage", "IMAGES"},
    {"inputAudio", "AUDIO"},
    {"cachedInputAudio", "CACHE"},
    {"outputAudio", "AUDIO"},
    {"webSearch", "WEB_SEARCH"},
    {"mapsQuery", "MAPS_QUERY"},
    {"containerSession", "CONTAINER_SESSION"},
    {"firstMegapixel", "FIRST"},
    {"additionalMegapixel", "NEXT"},
    {"longInput", "INPUT"},
    {"longOutput", "OUTPUT"},
    {"longCachedInput", "CACHE"},
    {"longCacheWrite", "CACHE_WRITE"},
}};

// Positions 3 to 11 run from "cacheWrite" to "containerSession", and 17 is "longCacheWrite".
bool isTokenOnly(std::size_t index) { return (index >= 3 && index <= 11) || index == 17; }
bool isLongContext(std::string_view key) { return key.starts_with("long"); }

// A date "yyyy-MM-dd" that names a real day.
bool isRealDate(std::string_view text) {
  static const std::regex pattern("^[0-9]{4}-[0-9]{2}-[0-9]{2}$");
  // Has to come first: it ensures that the substr() calls stay in range and that stoi() gets
  // nothing but digits.
  if (!matches(text, pattern)) return false;
  const int year = std::stoi(std::string(text.substr(0, 4)));
  const int month = std::stoi(std::string(text.substr(5, 2)));
  const int day = std::stoi(std::string(text.substr(8, 2)));
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 and 2000 have a 29 February; 1900 and 2023 do not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
  return day <= last;
}

}  // namespace

// --- Decimal

std::optional<Decimal> Decimal::parse(std::string_view text) {
  // Digits, then maybe '.' and 1 to 12 digits: checked by hand, as a value
  // from a record can be of any length.
  const auto point = text.find('.');
  // A sign, an exponent, a bare ".5" and an unfinished "5." are all refused. A second point fails
  // too, since it lands in the fraction, which must be digits only.
  const auto allDigits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string_view wholePart = text.substr(0, point);
  if (wholePart.empty() || !allDigits(wholePart)) return std::nullopt;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.empty() || fraction.size() > 12 || !allDigits(fraction)) return std::nullopt;
  }
  std::string_view whole = text.substr(0, point);
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // Counted after leading zeros are dropped, so "0007" is one digit long. Twenty-five digits times
  // 10^12 stay just below 10^37. The test must precede the loop, which would overflow on a longer
  // value.
  if (whole.size() > 25) return std::nullopt;
  WideInteger units = 0;
  for (char c : whole) units = units * 10 + (c - '0');
  units *= kScale;
  if (point != std::string_view::npos) {
    std::string fraction(text.substr(point + 1));
    // Zeros on the right turn the fraction into whole units: "05" becomes "050000000000", or
    // 50'000'000'000 units.
    fraction.resize(kFractionDigits, '0');
    WideInteger part = 0;
    for (char c : fraction) part = part * 10 + (c - '0');
    units += part;
  }
  if (units >= kMaxUnits) return std::nullopt;
  return Decimal(units);
}

std::optional<Decimal> Decimal::plus(const Decimal& other) const {
  // Both operands lie below 10^37, so the sum stays below 2 * 10^37 and can be formed before it is
  // compared with the limit.
  const WideInteger sum = units_ + other.units_;
  if (sum >= kMaxUnits) return std::nullopt;
  return Decimal(sum);
}

std::string Decimal::toFixed(int digits) const {
  digits = std::clamp(digits, 0, kFractionDigits);
  WideInteger step = 1;
  for (int i = digits; i < kFractionDigits; ++i) step *= 10;
  // Adding half a step rounds halves up. For 1.005 at two digits, 1'005'000'000'000 units plus
  // 5'000'000'000, divided by 10^10, give 101 and so "1.01". At full length the step is 1 and its
  // half 0, so nothing is rounded.
  const WideInteger rounded = (units_ + step / 2) / step;  // in units of 10^-digits
  WideInteger divisor = 1;
  for (int i = 0; i < digits; ++i) divisor *= 10;
  std::string out = wideText(rounded / divisor);
  if (digits > 0) {
    std::string fraction = wideText(rounded % divisor);
    // wideText() writes no leading zeros, so they are put back here: 1.05 leaves a remainder of 5,
    // which must read "05".
    fraction.insert(fraction.begin(), static_cast<std::size_t>(digits) - fraction.size(), '0');
    out += "." + fraction;
  }
  return out;
}

std::string Decimal::text() const {
  // Full length guarantees a decimal point, which stops the loop before it reaches zeros of the
  // whole part: "100.000000000000" shrinks to "100." and then to "100".
  std::string out = toFixed(kFractionDigits);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// --- usage price table

std::span<const std::pair<std::string_view, std::string_view>> pricingKeyLabels() noexcept { return kPricingKeys; }

// Works in two passes: the loop over kPricingKeys copies the amounts that apply, then the checks
// after it look for the required ones in the result. The first value that fails gives none.
// Amounts stay text, so no decimal is lost to a floating-point number.
std::optional<JSONValue> usagePricePayload(const PriceFieldValues& values) {
  if (values.empty()) return std::nullopt;
  static const std::regex providerPattern("^[A-Za-z][A-Za-z0-9_-]{0,59}$");
  static const std::regex amountPattern("^[0-9]{1,8}(\\.[0-9]{1,12})?$");
  const std::string provider = valueOf(values, "provider");
  if (!matches(provider, providerPattern)) return std::nullopt;
  const std::string model = valueOf(values, "model");
  // At most 200 characters as entered (UTF-8 continuation bytes not counted).
  const auto characters = std::count_if(model.begin(), model.end(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  if (trim(model).empty() || characters > 200) return std::nullopt;
  const std::string unit = valueOf(values, "unit");
  static const std::set<std::string, std::less<>> units{"tokens", "seconds", "characters", "pages", "megapixels"};
  if (!units.contains(unit)) return std::nullopt;
  const std::string currency = valueOf(values, "currency");
  if (currency != "eur" && currency != "usd") return std::nullopt;
  const std::string effectiveFrom = valueOf(values, "effectiveFrom");
  if (!isRealDate(effectiveFrom)) return std::nullopt;

  // The day is sent as its first moment in UTC.
  JSONValue pricing = JSONValue::object({{"unit", unit},
                                         {"currency", currency},
                                         {"effectiveFrom", effectiveFrom + "T00:00:00Z"},
                                         {"source", valueOf(values, "source")}});
  const std::string source = valueOf(values, "source");
  // The scheme as written: the address check reads it case-blind.
  if (!source.empty() && (!source.starts_with("https://") || !isSafeHttpsAddress(source))) return std::nullopt;
  const bool tokens = unit == "tokens";
  // Without a threshold the long-context amounts are ignored, even malformed ones, and do not
  // reach the payload.
  const bool longContext = tokens && hasValue(values, "longContextAbove");
  for (std::size_t i = 0; i < kPricingKeys.size(); ++i) {
    const auto key = kPricingKeys[i].first;
    // A token-only amount is dropped, not refused, when the unit is another one.
    if (isTokenOnly(i) && !tokens) continue;
    if (isLongContext(key) && !longContext) continue;
    const std::string amount = valueOf(values, key);
    if (amount.empty()) continue;
    if (!matches(amount, amountPattern)) return std::nullopt;
    pricing[key] = amount;
  }
  // Asks the map being built and not the form, so an amount skipped above counts as missing.
  const auto holds = [&](std::string_view key) { return pricing.member(key) != nullptr; };
  // Megapixel prices need both steps and carry no "per". The other units need "per", from 1 to
  // 10^9, and an input amount; tokens need an output amount as well.
  if (unit == "megapixels") {
    if (!holds("firstMegapixel") || !holds("additionalMegapixel")) return std::nullopt;
  } else {
    const auto per = wholeNumber(valueOf(values, "per"), 1, 1'000'000'000);
    if (!per || !holds("input") || (tokens && !holds("output"))) return std::nullopt;
    pricing["per"] = *per;
  }
  if (longContext) {
    const auto above = wholeNumber(valueOf(values, "longContextAbove"), 1, 10'000'000);
    if (!above || !holds("longInput") || !holds("longOutput")) return std::nullopt;
    // A long-context cache-write price is accepted only beside the ordinary one.
    if (holds("longCacheWrite") && !holds("cacheWrite")) return std::nullopt;
    pricing["longContextAbove"] = *above;
  }
  return JSONValue::object({{"provider", provider}, {"model", trim(model)}, {"pricing", pricing}});
}

// Fills a form from a stored record, with defaults for what is missing, so a value that is no
// object gives a fresh form dated today. The date is read from "effective_from" on the record
// itself, while amounts, unit and currency sit inside "pricing".
PriceFieldValues usagePriceFormValues(const JSONValue& record, std::string_view todayUTC) {
  const JSONValue* pricingValue = record.isObject() ? record.member("pricing") : nullptr;
  const JSONValue pricing = pricingValue && pricingValue->isObject() ? *pricingValue : JSONValue::object();
  PriceFieldValues values;
  for (const auto& [key, label] : kPricingKeys) values[std::string(key)] = pricing.string(key).value_or("");
  values["unit"] = pricing.string("unit").value_or("tokens");
  values["currency"] = pricing.string("currency").value_or("eur");
  values["source"] = pricing.string("source").value_or("");
  values["provider"] = record.isObject() ? record.string("provider").value_or("mistral") : "mistral";
  values["model"] = record.isObject() ? record.string("model").value_or("") : "";
  const auto from = record.isObject() ? record.string("effective_from") : std::nullopt;
  // Ten characters leave the day without its time, the form that isRealDate() accepts.
  values["effectiveFrom"] = from ? from->substr(0, 10) : std::string(todayUTC.substr(0, 10));
  const auto number = [](const std::optional<double>& n) -> std::optional<std::string> {
    if (!n || !std::isfinite(*n)) return std::nullopt;
    // A whole number is written without decimals: 1000000.0 gives "1000000", whereas to_string()
    // of the double gives "1000000.000000", which wholeNumber() refuses. Below 9 * 10^15 a double
    // still holds each whole number exactly.
    if (std::trunc(*n) == *n && std::fabs(*n) < 9e15) return std::to_string(static_cast<std::int64_t>(*n));
    return std::to_string(*n);
  };
  values["per"] = number(pricing.number("per")).value_or("1000000");
  values["longContextAbove"] = number(pricing.number("longContextAbove")).value_or("");
  return values;
}

// Sums by currency as it is spelled, so "eur" and "EUR" are separate totals. An entry without a
// currency, or with an amount that Decimal::parse() refuses, is left out.
std::map<std::string, Decimal, std::less<>> usagePriceCostTotals(const std::vector<JSONValue>& entries) {
  std::map<std::string, Decimal, std::less<>> totals;
  for (const auto& entry : entries) {
    const auto currency = entry.string("currency");
    const auto amountText = entry.string("amount");
    if (!currency || !amountText) continue;
    const auto amount = Decimal::parse(*amountText);
    if (!amount) continue;
    auto& total = totals[*currency];
    // A sum past the limit gives none, and the total then keeps its last value.
    if (auto sum = total.plus(*amount)) total = *sum;
  }
  return totals;
}

// For 1234.5 in "eur", "nl" gives the euro sign before 1.234,50, "de" puts it after the same
// number, and "en" gives it before 1,234.50. A currency other than euro or dollar shows its code.
std::string formatCurrencyAmount(const Decimal& amount, std::string_view currency, std::string_view locale) {
  std::string code(currency);
  // The parameter is unsigned because toupper() is undefined for a negative char.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const Decimal cent = *Decimal::parse("0.01");
  // Two digits would show a tiny cost as 0.00, so 0.0042 gets four. Zero itself keeps two.
  const int digits = !amount.isZero() && amount < cent ? 4 : 2;
  std::string fixed = amount.toFixed(digits);
  const auto point = fixed.find('.');
  std::string whole = fixed.substr(0, point);
  const std::string fraction = fixed.substr(point + 1);
  // Both "nl_NL" and "nl-NL" give "nl".
  const std::string language(locale.substr(0, locale.find_first_of("_-")));
  const bool commaDecimal = language == "nl" || language == "de" || language == "fr" || language == "es" ||
                            language == "it" || language == "pt";
  const std::string group = language == "fr" ? "\u202f" : (commaDecimal ? "." : ",");
  // Working from the right keeps the positions still to come valid, even when the separator takes
  // several bytes: 1234567 is cut at 4 and then at 1, giving 1.234.567.
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<std::size_t>(i), group);
  const std::string number = whole + (commaDecimal ? "," : ".") + fraction;
  const std::string symbol = code == "EUR" ? "€" : code == "USD" ? "$" : code;
  if (language == "nl") return symbol + " " + number;
  if (commaDecimal) return number + "\u00a0" + symbol;
  // Of the languages that get this far, English has the plain dollar sign and the others "US$".
  return (code == "USD" && language != "en" ? "US$" : symbol) + number;
}

// The padding makes keys of four-digit years sort as text in order of time.
std::string monthKey(int year, int month) {
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02d", year, month);
  return out;
}

std::string monthKeyBefore(int year, int month, int monthsBefore) {
  // Counts months from year 0 with January as 0, so crossing a year needs no special case. One
  // month before January 2024 is 24288 - 1 = 24287, which splits into year 2023 and month 11, or
  // "2023-12".
  const long total = static_cast<long>(year) * 12 + (month - 1) - monthsBefore;
  // Integer division cuts towards zero, so a negative total is shifted by 11 to round down: -1
  // gives year -1, and the month stays within 0 to 11.
  const long y = total >= 0 ? total / 12 : (total - 11) / 12;
  return monthKey(static_cast<int>(y), static_cast<int>(total - y * 12) + 1);
}

// --- content records

const std::set<std::string, std::less<>>& videoRecordFields() {
  // isValidVideoRecord() refuses a record with a key outside this set, so a new field must be
  // listed here before a record that has it can pass.
  static const std::set<std::string, std::less<>> fields{
      "titel", "beschrijving", "categorie", "visibility", "order", "niveau", "tags", "medewerker", "leerling",
      "admin", "heeftVerwerking", "verwerking", "geschiktAlsOnboardingVideoVoorMedewerkers",
      "geschiktAlsOnboardingVideoVoorLeerlingen", "isExterneLink", "link", "youtubeId", "thumbnailUrl",
      "youtubeDuration", "youtubePublishedAt", "afbeelding", "videoFiles", "bestanden", "translations", "school", "vak",
      "_nativeStatus"};
  return fields;
}

std::span<const std::pair<std::string_view, std::string_view>> videoCategoryLabels() noexcept {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> labels{{
      {"ontdekken", "ADMIN.VIDEOS.CATEGORIES.ONTDEKKEN"},
      {"leren", "ADMIN.VIDEOS.CATEGORIES.LEREN"},
      {"inspireren", "ADMIN.VIDEOS.CATEGORIES.INSPIREREN"},
      {"vaardigheden", "ADMIN.VIDEOS.CATEGORIES.VAARDIGHEDEN"},
      {"beheer", "ADMIN.VIDEOS.CATEGORIES.BEHEER"},
  }};
  return labels;
}

// Looks at texts directly in the map, not at nested ones, and counts bytes, so an accented letter
// weighs more than one. A value that is no map passes.
bool textsWithinLimit(const JSONValue& map) {
  const auto* object = map.objectValue();
  if (object == nullptr) return true;
  return std::all_of(object->begin(), object->end(), [](const auto& entry) {
    const auto* text = entry.second.stringValue();
    return text == nullptr || text->size() <= 100000;
  });
}

bool isValidVideoRecord(const JSONValue& record, bool checkProcessing) {
  const auto* object = record.objectValue();
  if (object == nullptr || object->empty()) return false;
  for (const auto& [key, value] : *object) {
    if (!videoRecordFields().contains(key)) return false;
  }
  const auto title = record.string("titel");
  if (!title || trim(*title).empty()) return false;
  const std::string visibility = record.string("visibility").value_or("");
  if (visibility != "public" && visibility != "e-learning") return false;
  const std::string status = record.string("_nativeStatus").value_or("");
  if (status != "publish" && status != "review" && status != "draft") return false;
  const auto* order = record.member("order");
  const auto number = order && order->isNumber() ? order->numberValue() : std::nullopt;
  // The order must be a whole number, and the bound keeps it in the range where a double holds
  // whole numbers exactly.
  if (!number || !std::isfinite(*number) || std::round(*number) != *number || std::fabs(*number) > 9e15) return false;
  if (!textsWithinLimit(record)) return false;
  // Comparing with true treats a missing flag as off, so the link is checked only for records
  // marked as external.
  if (record.flag("isExterneLink") == true && !isSafeHttpsAddress(record.string("link").value_or(""))) return false;
  if (checkProcessing && record.flag("heeftVerwerking") == true) {
    const auto* quiz = record.member("verwerking");
    if (quiz == nullptr || !quiz->isObject() || !isValidQuizDocument(*quiz)) return false;
  }
  if (const auto* translations = record.member("translations"); translations && translations->isObject()) {
    const auto* map = translations->objectValue();
    const bool allMaps = std::all_of(map->begin(), map->end(), [](const auto& e) { return e.second.isObject(); });
    if (allMaps) {
      const auto languages = contentLanguages();
      for (const auto& [code, fields] : *map) {
        // "default" is not among contentLanguages(), so it is refused here although mergeStep()
        // lets it through.
        if (std::find(languages.begin(), languages.end(), code) == languages.end()) return false;
        if (!textsWithinLimit(fields)) return false;
      }
    }
  }
  return true;
}

// Joins folder and name and judges the whole path: "flamelink/media/" and "a.png" give
// "flamelink/media/a.png", which passes. The name may hold no slash of its own, so it cannot add a
// folder.
bool isAllowedMediaFile(const JSONValue& file, std::string_view tenant) {
  const auto name = file.string("file");
  if (!name || name->empty() || name->find_first_of("/\\") != std::string::npos) return false;
  const auto storagePath = file.string("storagePath");
  const std::string stored = storagePath.value_or("");
  if (stored.starts_with('/') || stored.find("//") != std::string::npos) return false;
  // Only a missing path falls back to the media folder. An empty one yields "/a.png", whose empty
  // first part is refused below.
  std::string folder = storagePath.value_or("flamelink/media/");
  while (!folder.empty() && folder.front() == '/') folder.erase(folder.begin());
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::string full = folder + "/" + *name;
  if (full.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const auto slash = full.find('/', start);
    const std::string part = full.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Covers the file name as well as the folders, so ".." cannot lead out of a folder that the
    // prefix test accepts.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // The closing slash keeps tenant "a" from matching the folder of "ab". With an empty tenant the
  // first prefix holds "//", which cannot match once empty parts are refused.
  return full.starts_with("tenantDocs/" + std::string(tenant) + "/") || full.starts_with("flamelink/media/") ||
         full.starts_with("openbaar/");
}

// The path counts from the root, so "/" alone passes. Empty parts are allowed, as at the end of
// "/a/".
bool isSafeFolderPath(std::string_view path) {
  if (!path.starts_with('/') || path.find('\\') != std::string_view::npos) return false;
  const QString text = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
  if (text.size() > 1000) return false;  // UTF-16 units of the text
  for (const char c : path) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would
    // be taken for control characters.
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Narrows the link in steps: scheme, user details and port, then the host, then the path forms of
// that host, and last the shape of the id. A failure at any step gives none. port() is -1 when the
// link names no port.
std::optional<std::string> youTubeVideoID(std::string_view link) {
  const QUrl url(QString::fromUtf8(link.data(), static_cast<qsizetype>(link.size())), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userName().isEmpty() ||
      !url.password().isEmpty() || (url.port() != -1 && url.port() != 443)) {
    return std::nullopt;
  }
  // Empty parts are skipped, so a closing slash changes nothing: "/shorts/abcdefghijk/" still has
  // two parts.
  const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QString host = url.host().toLower();
  QString candidate;
  if (host == QLatin1String("youtu.be")) {
    if (parts.size() != 1) return std::nullopt;
    candidate = parts.front();
  } else if (host == QLatin1String("youtube.com") || host == QLatin1String("www.youtube.com") ||
             host == QLatin1String("m.youtube.com")) {
    if (parts.size() == 1 && parts.front() == QLatin1String("watch")) {
      const QUrlQuery query(url);
      if (!query.hasQueryItem(QStringLiteral("v"))) return std::nullopt;
      // Other query items, such as a start time, are ignored.
      candidate = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    } else if (parts.size() == 2 && (parts[0] == QLatin1String("embed") || parts[0] == QLatin1String("shorts") ||
                                     parts[0] == QLatin1String("live"))) {
      candidate = parts[1];
    } else {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // Exactly eleven characters from this set, which also refuses the empty candidate of a "v"
  // without a value.
  static const std::regex idPattern("^[A-Za-z0-9_-]{11}$");
  const std::string id = candidate.toStdString();
  if (!matches(id, idPattern)) return std::nullopt;
  return id;
}

// --- quiz documents

std::span<const std::string_view> contentLanguages() noexcept {
  // Decides both which translations a video record may hold and which ones mergeStep() takes over,
  // so a code added here opens both.
  static constexpr std::array<std::string_view, 20> languages{"nl", "en", "de", "fr", "es", "it", "pt",
                                                              "pl", "ro", "tr", "uk", "ru", "ar", "zh",
                                                              "hi", "ja", "sv", "da", "no", "fa"};
  return languages;
}

std::span<const std::pair<std::string_view, std::string_view>> quizQuestionTypeLabels() noexcept {
  // isValidQuizDocument() reads its allowed question types from these rows, so adding a row also
  // makes that type valid.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> labels{{
      {"text", "NATIVE.SURVEY_AUTHOR.TYPE_TEXT"},
      {"radiogroup", "NATIVE.SURVEY_AUTHOR.TYPE_RADIOGROUP"},
      {"checkbox", "NATIVE.SURVEY_AUTHOR.TYPE_CHECKBOX"},
      {"dropdown", "NATIVE.SURVEY_AUTHOR.TYPE_DROPDOWN"},
      {"boolean", "NATIVE.SURVEY_AUTHOR.TYPE_BOOLEAN"},
      {"rating", "NATIVE.SURVEY_AUTHOR.TYPE_RATING"},
      {"comment", "NATIVE.SURVEY_AUTHOR.TYPE_COMMENT"},
  }};
  return labels;
}

// Tries plain text, then "nl", then "default", then the first text in the map's own order. An "nl"
// that is present but empty still wins, so the result can be empty while other languages have
// text.
std::string defaultText(const JSONValue* value) {
  if (value == nullptr) return {};
  if (const auto* plain = value->stringValue()) return *plain;
  const auto* map = value->objectValue();
  if (map == nullptr) return {};
  if (const auto nl = value->string("nl")) return *nl;
  if (const auto fallback = value->string("default")) return *fallback;
  for (const auto& [key, entry] : *map) {
    if (const auto* text = entry.stringValue()) return *text;
  }
  return {};
}

std::string text(const JSONValue* value, std::string_view language) {
  if (value && value->isObject()) {
    if (const auto translated = value->string(language)) return *translated;
  }
  return defaultText(value);
}

// A plain text stays plain. A map keeps its other languages and gets the new text under both keys
// that defaultText() tries first, so the two cannot disagree.
JSONValue settingDefaultText(const std::string& text, const JSONValue& current) {
  if (!current.isObject()) return JSONValue(text);
  JSONValue out = current;
  out["nl"] = text;
  out["default"] = text;
  return out;
}

// A choice is either a bare value or a map with "value". A map without one comes back whole, which
// is why isValidQuizDocument() tests for the key before calling this.
JSONValue choiceValue(const JSONValue& choice) {
  if (const auto* value = choice.isObject() ? choice.member("value") : nullptr) return *value;
  return choice;
}

// Prefers a non-empty label and otherwise shows the value itself. A Boolean without a label gives
// an empty text.
std::string choiceLabel(const JSONValue& choice, std::string_view language) {
  if (choice.isObject()) {
    std::string label = text(choice.member("text"), language);
    if (!label.empty()) return label;
  }
  const JSONValue value = choiceValue(choice);
  if (const auto* plain = value.stringValue()) return *plain;
  if (value.isNumber()) {
    const double number = *value.numberValue();
    // 3.0 is shown as "3", while 2.5 goes on to its JSON text.
    if (std::trunc(number) == number && std::fabs(number) < 9e15) return std::to_string(static_cast<std::int64_t>(number));
    return value.jsonString();
  }
  return {};
}

// Compares JSON texts, so the number 1 and the text "1" differ. A missing side gives false, even
// when both are missing.
bool jsonValuesEqual(const JSONValue* a, const JSONValue* b) {
  if (a == nullptr || b == nullptr) return false;
  return a->jsonString() == b->jsonString();
}

bool isValidQuizDocument(const JSONValue& document) {
  static const std::set<std::string, std::less<>> reserved{"__proto__", "constructor", "prototype"};
  static const std::set<std::string, std::less<>> choiceTypes{"radiogroup", "checkbox", "dropdown"};
  const auto* pages = document.isObject() ? document.member("pages") : nullptr;
  const auto* pageList = pages ? pages->arrayValue() : nullptr;
  if (pageList == nullptr || pageList->empty() || pageList->size() > 100) return false;
  // Declared outside the page loop, like the counter below, so names must be unique and questions
  // are counted over the whole document.
  std::set<std::string, std::less<>> names;
  std::size_t questions = 0;
  for (const auto& page : *pageList) {
    const auto* elements = page.isObject() ? page.member("elements") : nullptr;
    const auto* list = elements ? elements->arrayValue() : nullptr;
    if (list == nullptr || list->empty()) return false;
    for (const auto& question : *list) {
      if (!question.isObject()) return false;
      const std::string type = question.string("type").value_or("");
      const auto labels = quizQuestionTypeLabels();
      if (std::none_of(labels.begin(), labels.end(), [&](const auto& l) { return l.first == type; })) return false;
      const auto name = question.string("name");
      // The insert comes last, so a name is recorded only after it has passed the other tests; it
      // reports false for a name already used.
      if (!name || name->empty() || reserved.contains(*name) || QString::fromStdString(*name).size() > 200 ||
          !names.insert(*name).second) {
        return false;
      }
      if (trim(defaultText(question.member("title"))).empty()) return false;
      if (choiceTypes.contains(type)) {
        const auto* choices = question.member("choices");
        const auto* choiceList = choices ? choices->arrayValue() : nullptr;
        if (choiceList == nullptr || choiceList->empty() || choiceList->size() > 200) return false;
        std::set<std::string> seen;
        for (const auto& choice : *choiceList) {
          // A label may be left out, but one that is present must hold some text.
          if (choice.isObject() && choice.member("text") && trim(defaultText(choice.member("text"))).empty()) {
            return false;
          }
          if (choice.isObject() && choice.member("value") == nullptr) return false;
          const JSONValue value = choiceValue(choice);
          if (const auto* plain = value.stringValue()) {
            if (trim(*plain).empty() || plain->starts_with(typedChoicePrefix)) return false;
          } else if (value.isNumber()) {
            if (!std::isfinite(*value.numberValue())) return false;
          } else if (!value.isBool()) {
            return false;
          }
          // Values are compared as JSON text, so 1 and "1" may stand side by side while the same
          // value twice is refused.
          if (!seen.insert(value.jsonString()).second) return false;
        }
      }
      // The 200th question passes and the 201st fails.
      if (++questions > 200) return false;
    }
  }
  return true;
}

namespace {

// In a merge, the values under these keys are the ones that can gain other languages.
constexpr std::array<std::string_view, 10> kTextKeys{"title", "description", "titel", "beschrijving", "text",
                                                     "placeholder", "labelTrue", "labelFalse", "minRateDescription",
                                                     "maxRateDescription"};
// mergeStep() goes down only into these keys and the text keys; a map's other entries are copied
// from the source.
constexpr std::array<std::string_view, 4> kContainerKeys{"pages", "elements", "choices", "templateElements"};

bool isTextKey(std::string_view key) { return std::find(kTextKeys.begin(), kTextKeys.end(), key) != kTextKeys.end(); }
bool isContainerKey(std::string_view key) {
  return std::find(kContainerKeys.begin(), kContainerKeys.end(), key) != kContainerKeys.end();
}
bool inLanguageSet(std::string_view code) {
  if (code == "nl" || code == "default") return true;
  const auto languages = contentLanguages();
  return std::find(languages.begin(), languages.end(), code) != languages.end();
}

// Walks source `a` and translation `b` in step and builds the result from `a`, taking from `b`
// only texts in other languages. `key` is the name the value was found under and selects the rule.
// A mismatch at any level is passed up and ends the whole merge.
std::optional<JSONValue> mergeStep(const JSONValue& a, const JSONValue& b, std::string_view key, int depth) {
  // A choice label normally lies at depth 7: pages 1, page 2, elements 3, question 4, choices 5,
  // choice 6, text 7. Twelve leaves room for nested "templateElements" and still bounds the
  // recursion.
  if (depth > 12) return std::nullopt;
  if (isTextKey(key)) {
    // Without a language map there is nothing to take over, so the source text stays as it is.
    if (!b.isObject()) return a;
    JSONValue out = a.isObject() ? a : JSONValue::object({{"nl", defaultText(&a)}, {"default", defaultText(&a)}});
    for (const auto& [code, value] : *b.objectValue()) {
      if (!inLanguageSet(code)) continue;
      const auto* translated = value.stringValue();
      // Tested before "nl" and "default" are skipped, so a value under those that is no text, or
      // is too long, fails the merge too.
      if (translated == nullptr || translated->size() > 100000) return std::nullopt;
      if (code == "nl" || code == "default") continue;
      out[code] = *translated;
    }
    // Both keys end with the source's own text, even when its map had only one of them.
    out["nl"] = defaultText(&a);
    out["default"] = defaultText(&a);
    return out;
  }
  // A bare choice has no place for translations, so it becomes a map when the translation brings
  // one. "Yes" with value "Yes" and a "de" text "Ja" gives value "Yes" and the texts nl "Yes",
  // default "Yes" and de "Ja".
  if (key == "choices" && !a.isObject() && b.isObject()) {
    if (!jsonValuesEqual(&a, b.member("value")) || b.member("text") == nullptr) return std::nullopt;
    const auto label = mergeStep(JSONValue(choiceLabel(a, "nl")), *b.member("text"), "text", depth + 1);
    if (!label) return std::nullopt;
    return JSONValue::object({{"value", a}, {"text", *label}});
  }
  if (a.isObject()) {
    if (!b.isObject()) return std::nullopt;
    // Name and value tie a question or choice to its counterpart, so a translation that changed or
    // dropped one is refused.
    for (const char* identity : {"name", "value"}) {
      if (a.member(identity) && !jsonValuesEqual(a.member(identity), b.member(identity))) return std::nullopt;
    }
    JSONValue out = a;
    for (const auto& [entryKey, entry] : *a.objectValue()) {
      if (!isTextKey(entryKey) && !isContainerKey(entryKey)) continue;
      const auto* other = b.member(entryKey);
      // Each text or list of the source needs its counterpart; a translation with gaps is refused,
      // not merged in part.
      if (other == nullptr) return std::nullopt;
      auto merged = mergeStep(entry, *other, entryKey, depth + 1);
      if (!merged) return std::nullopt;
      out[entryKey] = std::move(*merged);
    }
    return out;
  }
  if (a.isArray()) {
    const auto* other = b.arrayValue();
    // Elements are paired by position, so the lists must be equally long.
    if (other == nullptr || other->size() != a.arrayValue()->size()) return std::nullopt;
    JSONValue out = JSONValue::array();
    for (std::size_t i = 0; i < other->size(); ++i) {
      // The list's key is passed on so that an element of "choices" still meets the rules for bare
      // choices.
      auto merged = mergeStep((*a.arrayValue())[i], (*other)[i], key, depth + 1);
      if (!merged) return std::nullopt;
      out.mutableArray()->push_back(std::move(*merged));
    }
    return out;
  }
  // A choice that is bare on both sides must be equal. Other plain values come from the source
  // without a comparison.
  if (key == "choices" && !jsonValuesEqual(&a, &b)) return std::nullopt;
  return a;
}

}  // namespace

// The empty starting key is neither a text nor a choice key, so the root is handled by its shape
// alone. mergeStep() also accepts lists and plain values, hence the test for a map afterwards.
std::optional<JSONValue> mergeQuizTranslations(const JSONValue& source, const JSONValue& translated) {
  auto merged = mergeStep(source, translated, "", 0);
  if (!merged || !merged->isObject()) return std::nullopt;
  return merged;
}

}  // namespace corvane::app::admin
