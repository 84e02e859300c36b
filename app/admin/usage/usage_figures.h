#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QVariantList>

#include "corvane/core/json_value.h"

// How the budget and usage screens write the backend's figures. Budgets
// are whole euro cents and measured costs euros, both shown as "EUR" in the
// user's system locale; plain numbers are written as sent.
namespace corvane::app::admin {

// Cents as a euro amount ("€ 1.234,50"); `notSet` for anything but a
// finite number.
std::string budgetCentsText(const core::JSONValue& cents, const std::string& notSet);
// Euros as a euro amount; `unknown` for anything but a finite number.
std::string budgetEuroText(const core::JSONValue& euros, const std::string& unknown);
// The number's plain text (1234, 0.5); the em dash for anything else.
std::string budgetNumberText(const core::JSONValue& value);
// A person's "name" when not empty, else the "initials", else empty.
std::string budgetPersonLabel(const core::JSONValue& entry);
// The roles that have budgets in `edition`, in the order the screens show
// them: "medewerker" then "docent" in the school edition ("school"), only
// "medewerker" in the organisation editions.
std::vector<std::string> budgetRoles(std::string_view edition);
// The text key of a person's role on the budget people tab:
// "SCHOOL_BUDGET.ROLE_LEERLING" for pupils and "_MEDEWERKER" or "_DOCENT"
// for the edition's budget roles, the staff in the edition's words
// (`edition` "school" or another); none for any other value or none (the tab
// shows an em dash), so no teacher outside the school edition.
std::optional<std::string> budgetRoleKey(const std::optional<std::string>& role, std::string_view edition);
// The text key of a budget role's plural ("SCHOOL_BUDGET.ROLE_PLURAL_" and
// the role in capitals), the staff in the edition's words.
std::string budgetRolePluralKey(std::string_view role, std::string_view edition);
// The text key of figures that belong to no school: no school in the
// school edition (`edition` "school"), no location in the others.
std::string unassignedSchoolKey(std::string_view edition);
// The key of the usage page's notice, which names schools or locations.
std::string usageNoticeKey(std::string_view edition);
// "March 2026" in the language's words for a month key; any other text
// unchanged.
std::string monthLabel(std::string_view monthKey, std::string_view language);
// The months a usage or budget page offers (recentMonthKeys of `now`):
// [{"value": the month key, "label": its monthLabel}].
QVariantList recentMonthChoices(std::chrono::system_clock::time_point now, std::string_view language);

// The clock of a usage or budget page; `usageClockOr` gives the system
// clock for an absent one.
using UsageClock = std::function<std::chrono::system_clock::time_point()>;
UsageClock usageClockOr(UsageClock clock);

// The months a usage or budget page offers and the one it shows.
struct UsageMonths {
  std::string month;
  QVariantList choices;
};
// What a page starts on: the month of `now` (monthKeyOf) among the months
// it offers (recentMonthChoices).
UsageMonths startingMonths(std::chrono::system_clock::time_point now, std::string_view language);

}  // namespace corvane::app::admin
