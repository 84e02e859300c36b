/*
 * Handles school budgets from typed amount to alert level and recipient choice. Amounts are held
 * in cents: typed text is parsed into them, stored cents are printed back as decimal text, and
 * measured euros are converted before they are compared. The update payload is assembled only
 * after the shared fields pass, then extended with what its scope needs. The recipient search
 * prepares its query and the set of chosen ids once and tests each person against them.
 */
#include "admin/values/school_budget.h"

#include <charconv>
#include <cmath>
#include <regex>

#include "admin/values/admin_text.h"
#include "admin/values/json_fields.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

bool isPlainNumber(const JSONValue* value) {
  return value && value->isNumber() && std::isfinite(*value->numberValue());
}

// A decimal text of `value` / 100 without exponent, thousands separators or
// trailing zeros.
std::string hundredth(double value) {
  // Fixed notation of the largest double takes 309 digits, which fits here.
  char buffer[512];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return {};
  std::string text(buffer, end);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  std::string whole = text;
  std::string fraction;
  if (const auto point = text.find('.'); point != std::string::npos) {
    whole = text.substr(0, point);
    fraction = text.substr(point + 1);
  }
  while (whole.size() < 3) whole.insert(0, "0");
  // Moves the decimal point two places by cutting digits, without a rounding division. "1250"
  // splits into "12" and "50" and ends as "12.5"; "5" was padded to "005" and gives "0.05".
  fraction = whole.substr(whole.size() - 2) + fraction;
  whole.erase(whole.size() - 2);
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = whole;
  if (!fraction.empty()) out += "." + fraction;
  // Keeps negative zero from printing as "-0".
  if (negative && out != "0") out.insert(0, "-");
  return out;
}

}  // namespace

std::optional<std::int64_t> parseBudgetCents(std::string_view text) {
  std::string value = trimmedWhitespace(text);
  for (char& c : value)
    if (c == ',') c = '.';
  // At most seven digits before the point keeps std::stoll far from overflow. "1.000,50" fails,
  // since the comma has become a second point.
  static const std::regex amount("^[0-9]{1,7}(\\.[0-9]{1,2})?$");
  if (!std::regex_match(value, amount)) return std::nullopt;
  const auto point = value.find('.');
  std::int64_t cents = std::stoll(value.substr(0, point)) * 100;
  if (point != std::string::npos) {
    std::string part = value.substr(point + 1);
    // A single decimal means tenths: "12,5" gives 1200 + 50 = 1250 cents.
    if (part.size() < 2) part += "0";
    cents += std::stoll(part);
  }
  // Seven digits reach 9,999,999, so the ceiling of 1,000,000.00 needs its own test.
  if (cents > 100'000'000) return std::nullopt;
  return cents;
}

std::optional<std::string> budgetAmountText(const JSONValue& cents) {
  if (!isPlainNumber(&cents)) return std::nullopt;
  return hundredth(*cents.numberValue());
}

std::optional<JSONValue> makeSchoolBudgetPayload(const JSONValue& target, std::string_view amount, std::string_view month,
                                                 std::string_view reason) {
  const std::string why = trimmedWhitespace(reason);
  // Counts visible characters, not bytes, after trimming.
  const auto length = graphemeCount(why);
  if (length < 1 || length > 500) return std::nullopt;
  static const std::regex monthForm("^[0-9]{4}-(0[1-9]|1[0-2])$");
  if (!std::regex_match(month.begin(), month.end(), monthForm)) return std::nullopt;
  const auto* version = target.member("version");
  if (!isPlainNumber(version)) return std::nullopt;
  const double v = *version->numberValue();
  // The version must be a whole number up to 2^53 - 1, beyond which doubles start to skip
  // integers.
  if (v != std::floor(v) || v < 0 || v > 9007199254740991.0) return std::nullopt;
  const auto scope = target.string("scope");
  if (!scope || !oneOf(*scope, {"organisation", "school", "role", "schoolRole", "person"})) return std::nullopt;
  JSONValue cents;  // null: the budget is cleared
  // Just a blank amount clears the budget; a mistyped one rejects the payload, so a typing error
  // can't clear it.
  if (!trimmedWhitespace(amount).empty()) {
    const auto parsed = parseBudgetCents(amount);
    if (!parsed) return std::nullopt;
    cents = *parsed;
  }
  JSONValue payload = JSONValue::object(
      {{"scope", *scope}, {"version", *version}, {"budgetCents", cents}, {"from", std::string(month)}, {"reason", why}});
  if (*scope == "role" || *scope == "schoolRole") {
    const auto role = target.string("role");
    if (!role || !oneOf(*role, {"medewerker", "docent"})) return std::nullopt;
    payload["role"] = *role;
  } else if (*scope == "person") {
    const auto uid = target.string("uid");
    if (!uid || uid->empty() || uid->size() > 128 || uid->find('/') != std::string::npos) return std::nullopt;
    payload["uid"] = *uid;
  }
  return payload;
}

std::optional<int> budgetAlertLevel(const JSONValue& measuredEuros, const JSONValue& budgetCents) {
  if (!isPlainNumber(&measuredEuros) || !isPlainNumber(&budgetCents)) return std::nullopt;
  const double cost = *measuredEuros.numberValue();
  // Without a positive cost there is no alert, even for a budget of 0; with one, a budget of 0 is
  // at level 100 at once.
  if (!(cost > 0)) return std::nullopt;
  const double measured = std::round(cost * 100);  // halves away from zero
  const double budget = *budgetCents.numberValue();
  // Going downwards returns the highest level reached. With a budget of 10000 cents and 76.50
  // euros measured, 7650 misses 10000 and 9000 but reaches 7500, so the level is 75.
  for (const int level : {100, 90, 75, 50})
    if (budget * level / 100 <= measured) return level;
  return std::nullopt;
}

// `query` must already be in lower case, because just the person's texts are lowered here. A
// person without an id is not offered, as there is nothing to compare with the chosen ones.
bool matchesRecipientQuery(const JSONValue& person, const std::set<std::string, std::less<>>& recipientIDs,
                           std::string_view query) {
  const auto id = person.string("id");
  if (!id || recipientIDs.contains(*id)) return false;
  if (query.empty()) return true;
  for (const char* key : {"name", "email"})
    if (lowerCased(person.string(key).value_or("")).find(query) != std::string::npos) return true;
  return false;
}

JSONValue budgetRecipientCandidates(const JSONValue& people, const JSONValue& recipients, std::string_view search) {
  const std::string query = lowerCased(trimmedWhitespace(search));
  std::set<std::string, std::less<>> chosen;
  if (const auto* list = recipients.arrayValue())
    for (const auto& recipient : *list)
      if (auto id = recipient.string("id")) chosen.insert(std::move(*id));
  JSONValue out = JSONValue::array();
  if (const auto* list = people.arrayValue())
    for (const auto& person : *list) {
      // The limit counts matches, not people looked at, so the first 20 matches in list order are
      // returned.
      if (out.arrayValue()->size() == 20) break;
      if (matchesRecipientQuery(person, chosen, query)) out.push_back(person);
    }
  return out;
}

}  // namespace corvane::app::admin
