#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The budgets screen of the usage administration: budgets are whole euro
// cents, measured costs arrive in euros.

// A typed euro amount ("12,50", " 12.5 ") in cents: 1-7 digits, at most two
// decimals, at most one million euros; none otherwise.
std::optional<std::int64_t> parseBudgetCents(std::string_view text);
// A stored cents value as the amount field shows it ("12.5" for 1250); none
// for anything but a finite number.
std::optional<std::string> budgetAmountText(const core::JSONValue& cents);
// The data of "saveSchoolBudget": scope, version, budgetCents (null for an
// empty amount), from (yyyy-mm), the trimmed reason, and the role or uid its
// scope needs; none when a rule is broken.
std::optional<core::JSONValue> makeSchoolBudgetPayload(const core::JSONValue& target, std::string_view amount,
                                                       std::string_view month, std::string_view reason);
// The highest level of 100, 90, 75 and 50 per cent of the budget that a
// positive measured cost reaches; none below half or for non-numbers.
std::optional<int> budgetAlertLevel(const core::JSONValue& measuredEuros, const core::JSONValue& budgetCents);
// The people to offer in the alert-recipient search, in their order, at most
// 20: not chosen yet, and with the search text in their name or e-mail.
core::JSONValue budgetRecipientCandidates(const core::JSONValue& people, const core::JSONValue& recipients,
                                          std::string_view search);
// `query` is already trimmed and lower-cased.
bool matchesRecipientQuery(const core::JSONValue& person, const std::set<std::string, std::less<>>& recipientIDs,
                           std::string_view query);

}  // namespace corvane::app::admin
