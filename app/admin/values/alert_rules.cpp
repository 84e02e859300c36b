/*
 * Decides whether a change to an alert may be sent, by comparing the proposed update with the
 * alert's current record. alertUpdateAllowed checks the whole update and asks
 * alertStatusTransitionAllowed about a new status, which looks up the permitted moves in a fixed
 * table. Nothing is changed or sent here.
 */
#include "admin/values/alert_rules.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "admin/values/admin_text.h"
#include "admin/values/insight_records.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

constexpr std::size_t kMaxAlertNoteLength = 1000;

// Maps each status to those that may follow it. A handled or falsely positive alert can only go
// back to "in_behandeling". The table is built on the first call and lives on, so the returned
// reference stays valid.
const std::map<std::string, std::vector<std::string>, std::less<>>& statusMoves() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> moves{
      {std::string(kAlertStatusOpen),
       {std::string(kAlertStatusSeen), std::string(kAlertStatusInProgress), std::string(kAlertStatusHandled),
        std::string(kAlertStatusFalsePositive)}},
      {std::string(kAlertStatusSeen),
       {std::string(kAlertStatusInProgress), std::string(kAlertStatusHandled), std::string(kAlertStatusFalsePositive)}},
      {std::string(kAlertStatusInProgress),
       {std::string(kAlertStatusSeen), std::string(kAlertStatusHandled), std::string(kAlertStatusFalsePositive)}},
      {std::string(kAlertStatusHandled), {std::string(kAlertStatusInProgress)}},
      {std::string(kAlertStatusFalsePositive), {std::string(kAlertStatusInProgress)}},
  };
  return moves;
}

}  // namespace

std::string recordString(std::string_view key, const JSONValue& record) {
  const JSONValue* value = record.member(key);
  if (!value || !value->isString()) return {};
  return *value->stringValue();
}

std::optional<std::chrono::system_clock::time_point> parseISODate(std::string_view text) {
  if (auto instant = parseInternetDateTime(text, true)) return instant;
  return parseInternetDateTime(text, false);
}

bool alertStatusTransitionAllowed(const JSONValue& record, std::string_view target) {
  const std::string current = recordString("status", record);
  // Equality is tested before the table, so even a status the table does not know may be kept,
  // though it cannot be left.
  if (current == target) return true;
  const auto& moves = statusMoves();
  const auto found = moves.find(current);
  if (found == moves.end()) return false;
  return std::find(found->second.begin(), found->second.end(), target) != found->second.end();
}

bool alertUpdateAllowed(std::string_view alertID, const JSONValue& record, const JSONValue& update) {
  if (alertID.empty()) return false;
  if (!parseISODate(recordString("updatedAt", record))) return false;
  const JSONValue::Object* members = update.objectValue();
  // An update without members is refused, as there would be nothing to send.
  if (!members || members->empty()) return false;
  for (const auto& [key, value] : *members) {
    if (key == "status") {
      if (!value.isString() || !alertStatusTransitionAllowed(record, *value.stringValue())) return false;
    } else if (key == "note") {
      if (!value.isString()) return false;
      const std::string& note = *value.stringValue();
      // Blankness is judged on the trimmed note but length on the full one, so surrounding blanks
      // count towards the limit.
      if (trimmedWhitespace(note).empty() || utf16Length(note) > kMaxAlertNoteLength) return false;
    } else if (key == "assignToSelf") {
      if (!value.isBool()) return false;
    } else {
      // One unknown key refuses the whole update, even when the others are fine.
      return false;
    }
  }
  return true;
}

}  // namespace corvane::app::admin
