#include "admin/billing/subscription_details.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "admin/values/admin_text.h"

namespace corvane::app::admin::billing {
namespace {

// The whole text as the C library reads a number in the C locale.
std::optional<double> cNumber(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
    // strtod also reads the forms a stream does not ("inf", hexadecimal).
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
  }
  return value;
}

std::optional<std::string> trimmedText(const JSONValue& data, std::string_view key) {
  const auto text = data.string(key);
  if (!text) return std::nullopt;
  std::string trimmed = trimmedWhitespace(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

bool isFullDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  const int year = std::stoi(text.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
  const unsigned day = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
  return std::chrono::year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)}.ok();
}

constexpr std::array<std::string_view, 5> kKnownIssues{"geen-klant", "geen-afspraak", "meerdere-afspraken",
                                                      "afspraak-verlopen", "sector-onbekend"};

}  // namespace

std::optional<double> billingEntryTotal(const BillingEntry& entry) {
  if (const auto total = entry.data.string("total_price_incl_tax")) return cNumber(*total);
  const auto lines = billingEntryLines(entry.data);
  if (lines.empty()) return std::nullopt;
  double sum = 0;
  for (const auto& line : lines) {
    const JSONValue* product = line.member("product");
    const std::string priceText = product != nullptr && product->isObject() ? textOf(*product, "price") : "";
    const double price = cNumber(priceText).value_or(0);
    const double amount = cNumber(line.string("amount").value_or("1")).value_or(1);
    const double discount = cNumber(line.string("discount").value_or("0")).value_or(0);
    sum += price * amount - discount;
  }
  return sum;
}

SubscriptionDetails SubscriptionDetails::fromSnapshot(const JSONValue& data) {
  SubscriptionDetails details;
  if (const auto kind = trimmedText(data, "soort")) {
    const std::string lowered = lowerCased(*kind);
    if (lowered == "jaar" || lowered == "maand" || lowered == "pilot" || lowered == "diduv") details.kind = lowered;
  }
  if (const JSONValue* seats = data.member("seats"); seats != nullptr && seats->isNumber()) {
    const double value = *seats->numberValue();
    if (std::isfinite(value) && value >= 0) {
      const double whole = std::floor(value);
      if (whole <= 2147483647.0) details.seats = static_cast<std::int64_t>(whole);
    }
  }
  details.sector = trimmedText(data, "sector");
  if (auto start = trimmedText(data, "startdatum"); start && isFullDate(*start)) details.startDate = start;
  if (auto end = trimmedText(data, "einddatum"); end && isFullDate(*end)) details.endDate = end;
  if (const auto fetched = trimmedText(data, "opgehaaldOp")) {
    details.fetchedAt = parseInternetDateTime(*fetched, true);
    if (!details.fetchedAt) details.fetchedAt = parseInternetDateTime(*fetched, false);
  }
  if (const auto* issues = data.member("meldingen"); issues != nullptr && issues->isArray())
    for (const auto& issue : *issues->arrayValue())
      if (issue.isString()) details.issues.push_back(*issue.stringValue());
  details.notInCrm = data.flag("nietInCrm").value_or(false);
  return details;
}

std::vector<std::string> SubscriptionDetails::issueKeys() const {
  std::vector<std::string> keys;
  for (const auto& issue : issues) {
    if (std::find(kKnownIssues.begin(), kKnownIssues.end(), issue) == kKnownIssues.end()) continue;
    std::string suffix = issue;
    std::replace(suffix.begin(), suffix.end(), '-', '_');
    keys.push_back("NATIVE_BILLING.CRM_ISSUES." + upperCased(suffix));
  }
  if (notInCrm) keys.push_back("NATIVE_BILLING.CRM_ISSUES.NIET_IN_CRM");
  return keys;
}

}  // namespace corvane::app::admin::billing
