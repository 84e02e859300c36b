#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"
#include "corvane/core/json_value.h"

// The coding API of a tenant: the backend's records as it sends them
// (string-keyed maps read key by key with a type test), the people of the
// screen with their key, and the payloads of its calls. Plain values; the
// screen's model (coding_api_model.h) runs the calls.
namespace corvane::app::admin::codingapi {

using core::JSONValue;

inline constexpr std::string_view kEndpointPath = "/direverOpenAiCompatibleApi/v1";
inline constexpr std::string_view kEmployee = "medewerker";
inline constexpr std::string_view kStudent = "leerling";

// A numeric member read as a whole number (the fraction cut off); text that
// looks like a number is not one.
std::optional<std::int64_t> recordNumber(const JSONValue& record, std::string_view key);
// A text member, or none.
std::optional<std::string> recordText(const JSONValue& record, std::string_view key);

// One employee or student of the screen, with their key.
struct CodingApiUser {
  std::string id;
  std::string type;  // kEmployee or kStudent
  std::string name;
  std::string email;  // as stored
  std::optional<std::string> accountID;
  std::string schoolID;
  std::string schoolName;
  std::optional<std::string> groupID;
  std::optional<std::string> groupName;
  std::optional<JSONValue> key;

  // The key's "status"; empty without a key or a text status.
  std::string status() const;
  std::int64_t spentCents() const;
  std::int64_t budgetCents() const;
  // Empty without a key or for a revoked one.
  std::string keyPrefix() const;
  std::string groupLabel() const { return groupName.value_or(""); }
  // "ADMIN.DIREVER.BUDGET_OK" or one of the three alert levels.
  std::string budgetAlertKey() const;
  // An account, and no key or a revoked one.
  bool canGetKey() const;
  // A key whose status is not "revoked" (any other, the empty one included).
  bool hasActiveKey() const;

  // Same id, key status and spent cents.
  friend bool operator==(const CodingApiUser& a, const CodingApiUser& b) {
    return a.id == b.id && a.status() == b.status() && a.spentCents() == b.spentCents();
  }
};

// What the users list is built from: the tenant's accounts, the selected
// school, and the people and groups of that school.
struct UsersSource {
  std::vector<AdminAccount> accounts;
  std::string schoolID;
  std::vector<AdminSchool> schools;
  std::vector<AdminManagedRecord> employees;
  std::vector<AdminManagedRecord> students;  // the school edition only
  std::vector<AdminGroup> groups;
  std::vector<JSONValue> keys;  // "sleutels" of the management answer
};
// Employees, then students, each with their key: of the keys whose
// "actorId" is the person's id, the first that is not revoked, else the
// first revoked one. Accounts match by the e-mail address trimmed and
// lower-cased (the first account keeps an address two share).
std::vector<CodingApiUser> buildUsers(const UsersSource& source);

// The management answer's parts.
struct Management {
  std::optional<JSONValue> integration;  // "integratie"
  std::vector<JSONValue> keys;           // "sleutels"
  std::vector<std::string> allowedSchools;
  // "allowedModelIds", or `openAIModels` when it is not a list of texts.
  std::vector<std::string> allowedModels;
};
Management readManagement(const JSONValue& answer, const std::vector<std::string>& openAIModels);
// The integration's "enabled" when it is a boolean, else false.
bool integrationEnabled(const std::optional<JSONValue>& integration);
// The "badmin" or "super" claim is the boolean true.
bool isBoardAdmin(const JSONValue& claims);

// The map describing one key holder, with the budget values merged in.
JSONValue actorPayload(const CodingApiUser& user, const std::string& tenant, const JSONValue& fields);

// The save of the budget sheet: one user with an active key updates that
// key's budget; one user otherwise gets a key; any other number of users
// (none included) gets keys in bulk.
struct SaveCall {
  std::string callable;
  JSONValue payload;
};
SaveCall saveCall(const std::vector<CodingApiUser>& users, const std::string& tenant, const JSONValue& fields);

// The users of `users` whose id is in `ids`, in list order.
std::vector<CodingApiUser> selectedUsers(const std::vector<CodingApiUser>& users, const std::vector<std::string>& ids);

// The entries of the key action menu for a selection.
struct KeyActions {
  std::vector<CodingApiUser> create;  // users that can get a key
  bool editBudget = false;            // one user, with an active key
  std::vector<CodingApiUser> revoke;  // users with an active key
};
KeyActions keyActions(const std::vector<CodingApiUser>& selected);

// The users the table's context menu acts on: the whole selection when it
// is opened on a selected row, the row alone when that row is not
// selected, and nobody when it is opened outside every row (none).
std::vector<std::string> contextMenuUserIDs(const std::vector<std::string>& selection,
                                            const std::optional<std::string>& row);

// A double click on the rows `ids`: the users of `users` (list order, both
// kinds) among them that have an account; the budget sheet opens for them
// when there is one.
std::vector<CodingApiUser> primaryActionUsers(const std::vector<CodingApiUser>& users,
                                              const std::vector<std::string>& ids);

// The users table's columns and its sort: one column and its direction.
// At first the names, smallest first.
enum class UsersColumn { name, email, place, key, budget };
struct UsersSort {
  UsersColumn column = UsersColumn::name;
  bool descending = false;
  friend bool operator==(const UsersSort&, const UsersSort&) = default;
};
// A click on a column heading: the same column turns its direction round,
// another one sorts by that column, smallest first.
UsersSort usersSortAfterClick(UsersSort current, UsersColumn clicked);
// Sorts stably (equal rows keep their order): name and e-mail by
// `compareNames` (negative, 0, positive); the place (the group's name on
// the students tab, the school's on the employees tab) and the key prefix
// as plain text; the budget by the spent cents (0 without a key; a revoked
// key still counts).
void sortUsers(std::vector<CodingApiUser>& users, UsersSort sort, bool studentsTab,
               const std::function<int(const std::string&, const std::string&)>& compareNames);

// The tint of a key's budget bar: danger when spent >= budget, the accent
// under 80 per cent, else a warning. Exact for any 64-bit amounts.
enum class BudgetTint { accent, warning, danger };
BudgetTint budgetTint(std::int64_t spentCents, std::int64_t budgetCents);

// The result rows of a bulk creation ("results" of the answer).
struct BulkCounts {
  std::int64_t created = 0;
  std::int64_t skipped = 0;
  std::int64_t errors = 0;  // every other row, one without a status included
};
BulkCounts bulkCounts(const std::vector<JSONValue>& rows);
// "ADMIN.DIREVER.BULK_STATUS_" and the row's status (else "error") in
// capitals.
std::string bulkStatusKey(const JSONValue& row);
// The row's "apiKey", else its "reason", else empty.
std::string bulkDetail(const JSONValue& row);
// Every row as "name TAB e-mail TAB key", the rows joined by a line feed
// (none after the last); missing values are empty.
std::string bulkCopyText(const std::vector<JSONValue>& rows);

// A model the coding API can offer: an OpenAI model of the catalogue.
struct OfferedModel {
  std::string identifier;
  std::string label;
  JSONValue raw;  // the catalogue entry ("profile"/"tokenPricing" holds its prices)
};
// The management tab's models: the offered identifiers with every allowed
// one added, in plain string order.
std::vector<std::string> offeredModelIDs(const std::vector<OfferedModel>& models, const std::vector<std::string>& allowed);
// "$1.25"-style input and output prices per million tokens, when the entry
// has both numbers.
std::optional<std::pair<std::string, std::string>> modelPrices(const JSONValue& raw);

// Dollars to whole cents, halves away from zero (5 -> 500, 0.125 -> 13).
std::int64_t centsFromDollars(double dollars);

// The budget sheet's values. Amounts in dollars; moments in seconds since
// the epoch (UTC).
struct BudgetForm {
  double budget = 5.0;
  bool autoRenew = false;
  double renewAmount = 5.0;
  double renewLimit = 0.0;
  bool window = false;
  std::int64_t validFrom = 0;
  std::int64_t validUntil = 0;

  // A fresh form opened at `now`: the window's end seven days later.
  static BudgetForm openedAt(std::int64_t now);
  // Prefilled from a key record (a window only when both moments read).
  void prefill(const JSONValue& key);
  bool canSave() const;
  bool windowInvalid() const { return window && validUntil <= validFrom; }
  // The map handed to the save: cents, the renewal only while on, the
  // window's moments as ISO 8601 texts in UTC or null.
  JSONValue values() const;
};

// Seconds since the epoch of a record's date value: an ISO 8601 text
// (with or without fractional seconds), a map with "_seconds" (or
// "seconds"), or a timestamp value of the document store as JSON.
std::optional<std::int64_t> secondsFromRecordValue(const JSONValue* value);
// "2025-03-01T08:30:00Z".
std::string isoSeconds(std::int64_t seconds);

}  // namespace corvane::app::admin::codingapi
