/*
 * Turns backend figures, months and roles into the strings and text keys that the budget and usage
 * screens show. Amounts first pass through finite, which rejects what cannot be written, and then
 * through euros, which formats them; a rejected value gives the caller's fallback text. Role and
 * notice functions return text keys, not text, and pass the edition on as a flag that is true only
 * for "school". No state is kept here: time and language come in as arguments, and only the
 * default from usageClockOr reads the system clock.
 */
#include "admin/usage/usage_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariantMap>

#include "admin/usage/usage_operations.h"
#include "admin/values/admin_text.h"
#include "corvane/foundation/edition_text_key.h"
#include "ui/interface_locale.h"

namespace corvane::app::admin {
namespace {

// Gives none for infinity and NaN as well as for other types, so callers need one check before
// they divide or format.
std::optional<double> finite(const core::JSONValue& value) {
  if (!value.isNumber()) return std::nullopt;
  const auto number = value.numberValue();
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// Symbol and decimals are fixed here, so the interface locale decides the separators and the
// placement but never the currency.
std::string euros(double amount) {
  const QLocale locale = interfaceLocale();
  return locale.toCurrencyString(amount, QStringLiteral("\u20ac"), 2).toStdString();
}

}  // namespace

std::string budgetCentsText(const core::JSONValue& cents, const std::string& notSet) {
  const auto number = finite(cents);
  if (!number) return notSet;
  // Whole cents below 2^53 divide to the nearest double of their euro
  // amount, which the two-decimal format writes exactly.
  return euros(*number / 100.0);
}

std::string budgetEuroText(const core::JSONValue& value, const std::string& unknown) {
  const auto number = finite(value);
  return number ? euros(*number) : unknown;
}

std::string budgetNumberText(const core::JSONValue& value) {
  if (!value.isNumber() || !finite(value)) return "\u2014";
  return value.jsonString();
}

std::string budgetPersonLabel(const core::JSONValue& entry) {
  if (const auto name = entry.string("name"); name && !name->empty()) return *name;
  return entry.string("initials").value_or("");
}

std::vector<std::string> budgetRoles(std::string_view edition) {
  if (edition == "school") return {"medewerker", "docent"};
  return {"medewerker"};
}

std::optional<std::string> budgetRoleKey(const std::optional<std::string>& role, std::string_view edition) {
  if (role == "leerling") return "SCHOOL_BUDGET.ROLE_LEERLING";
  const auto roles = budgetRoles(edition);
  // An absent role must return here, because the lines below dereference it. "docent" is found
  // only in the school edition.
  if (!role || std::find(roles.begin(), roles.end(), *role) == roles.end()) return std::nullopt;
  if (*role == "medewerker") return foundation::editionTextKey("SCHOOL_BUDGET.ROLE_MEDEWERKER", edition == "school");
  return "SCHOOL_BUDGET.ROLE_" + asciiUpperCased(*role);
}

std::string budgetRolePluralKey(std::string_view role, std::string_view edition) {
  const std::string key = "SCHOOL_BUDGET.ROLE_PLURAL_" + asciiUpperCased(role);
  return role == "medewerker" ? foundation::editionTextKey(key, edition == "school") : key;
}

std::string monthLabel(std::string_view monthKey, std::string_view language) {
  if (!isMonthKey(monthKey)) return std::string(monthKey);
  // The isMonthKey check above guarantees digits in both parts, so stoi cannot throw; "2026-03"
  // gives 2026 and 3.
  const int year = std::stoi(std::string(monthKey.substr(0, 4)));
  const int month = std::stoi(std::string(monthKey.substr(5, 2)));
  const QLocale locale(QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size())));
  // The standalone form is the one for a month without a day, which differs in some languages.
  // QString::number keeps group separators out of the year.
  return (locale.standaloneMonthName(month, QLocale::LongFormat) + QLatin1Char(' ') + QString::number(year))
      .toStdString();
}

QVariantList recentMonthChoices(std::chrono::system_clock::time_point now, std::string_view language) {
  QVariantList months;
  for (const auto& key : recentMonthKeys(now))
    months.push_back(QVariantMap{{"value", QString::fromStdString(key)},
                                 {"label", QString::fromStdString(monthLabel(key, language))}});
  return months;
}

UsageClock usageClockOr(UsageClock clock) {
  // Calling an empty std::function throws, so pages can call the returned clock without testing
  // it.
  if (clock) return clock;
  return [] { return std::chrono::system_clock::now(); };
}

UsageMonths startingMonths(std::chrono::system_clock::time_point now, std::string_view language) {
  // Both parts use the same instant, so a month that turns between two clock reads cannot separate
  // the shown month from the choices.
  return UsageMonths{monthKeyOf(now), recentMonthChoices(now, language)};
}

std::string unassignedSchoolKey(std::string_view edition) {
  return foundation::editionTextKey("AI_USAGE.UNASSIGNED_SCHOOL", edition == "school");
}

std::string usageNoticeKey(std::string_view edition) {
  return foundation::editionTextKey("AI_USAGE.NOTICE", edition == "school");
}

}  // namespace corvane::app::admin
