/*
 * Turns the backend's loose JSON and document records into users with their keys, and turns the
 * user's choices back into call payloads. buildUsers joins people, accounts, groups and keys into
 * one list; the status methods on each user then decide which actions and which backend call apply
 * to them. BudgetForm carries amounts as dollars and moments as epoch seconds, and converts them
 * to cents and UTC text when its values are read. The functions here keep no state between calls,
 * and a field that is missing or of the wrong type becomes a default or an empty optional.
 */
#include "admin/codingapi/coding_api_records.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>

#include "admin/values/record_time.h"
#include "corvane/backend/document_value.h"

namespace corvane::app::admin::codingapi {
namespace {

std::string normalisedEmail(std::string_view email) {
  const auto first = email.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  const auto last = email.find_last_not_of(" \t\r\n\v\f");
  std::string out(email.substr(first, last - first + 1));
  // The lambda takes an unsigned char because tolower is undefined for negative values, which
  // bytes of UTF-8 text can be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// An absent field and one that is not text both give nullopt, so the caller picks the fallback.
std::optional<std::string> documentText(const backend::DocumentData& data, std::string_view key) {
  const auto it = data.find(std::string(key));
  if (it == data.end() || it->second.stringValue() == nullptr) return std::nullopt;
  return *it->second.stringValue();
}

// The document id a reference member points at.
std::optional<std::string> referencedID(const backend::DocumentData& data, std::string_view key) {
  const auto it = data.find(std::string(key));
  if (it == data.end() || it->second.referenceValue() == nullptr) return std::nullopt;
  const std::string& path = it->second.referenceValue()->path;
  // The id is the last path segment: "a/b/c" gives "c", and a path without a slash is taken whole.
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// All or nothing: one element that is not text voids the entire list. An empty array still gives
// an empty list, which callers must keep apart from nullopt, because only nullopt brings in their
// default.
std::optional<std::vector<std::string>> textList(const JSONValue* value) {
  if (value == nullptr || !value->isArray()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : *value->arrayValue()) {
    if (!element.isString()) return std::nullopt;
    out.push_back(*element.stringValue());
  }
  return out;
}

// On a name that both sides have, the value from `fields` wins. If `fields` is not an object, the
// base comes back unchanged.
JSONValue merged(JSONValue base, const JSONValue& fields) {
  if (const auto* members = fields.objectValue())
    for (const auto& [key, value] : *members) base[key] = value;
  return base;
}

}  // namespace

// The fraction is cut towards zero, so 12.9 gives 12 and -12.9 gives -12.
std::optional<std::int64_t> recordNumber(const JSONValue& record, std::string_view key) {
  const JSONValue* value = record.member(key);
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const double number = *value->numberValue();
  // Casting a double outside the int64 range is undefined. The bound lies just inside that range,
  // whose maximum is about 9.22e18, so what passes here can be cast.
  if (!std::isfinite(number) || number >= 9.2e18 || number <= -9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(number));
}

std::optional<std::string> recordText(const JSONValue& record, std::string_view key) {
  const JSONValue* value = record.member(key);
  if (value == nullptr || !value->isString()) return std::nullopt;
  return *value->stringValue();
}

std::string CodingApiUser::status() const { return key ? recordText(*key, "status").value_or("") : std::string(); }
std::int64_t CodingApiUser::spentCents() const { return key ? recordNumber(*key, "spentCents").value_or(0) : 0; }
std::int64_t CodingApiUser::budgetCents() const { return key ? recordNumber(*key, "budgetCents").value_or(0) : 0; }

// A revoked key shows no prefix, so its user sorts among those without a key in the key column.
std::string CodingApiUser::keyPrefix() const {
  if (!key || status() == "revoked") return {};
  return recordText(*key, "keyPrefix").value_or("");
}

// Reads the level stored on the key instead of working it out from the amounts. The steps are
// tested from high to low, so 85 stops at the 80 alert; a missing level counts as OK.
std::string CodingApiUser::budgetAlertKey() const {
  const auto level = key ? recordNumber(*key, "budgetAlertLevel") : std::nullopt;
  if (!level) return "ADMIN.DIREVER.BUDGET_OK";
  if (*level >= 100) return "ADMIN.DIREVER.BUDGET_ALERT_100";
  if (*level >= 80) return "ADMIN.DIREVER.BUDGET_ALERT_80";
  if (*level >= 50) return "ADMIN.DIREVER.BUDGET_ALERT_50";
  return "ADMIN.DIREVER.BUDGET_OK";
}

// The two tests are never both true, but both can be false: a user without an account and without
// a key can neither get one nor has one. Any status other than "revoked", even a missing one,
// counts as active.
bool CodingApiUser::canGetKey() const { return accountID.has_value() && (!key || status() == "revoked"); }
bool CodingApiUser::hasActiveKey() const { return key.has_value() && status() != "revoked"; }

// Employees come first and then students, each in source order. Without a selected school the list
// is empty.
std::vector<CodingApiUser> buildUsers(const UsersSource& source) {
  std::vector<CodingApiUser> users;
  if (source.schoolID.empty()) return users;
  std::map<std::string, std::string> accountByEmail;
  // try_emplace keeps the first account when two share an e-mail address; later ones are ignored.
  for (const auto& account : source.accounts) accountByEmail.try_emplace(normalisedEmail(account.email), account.id);
  std::string schoolName;
  for (const auto& school : source.schools)
    if (school.id == source.schoolID) {
      schoolName = school.name;
      break;
    }
  // Fills what employees and students have in common. The person record holds no account id here:
  // the link is found through the e-mail address, and without a match accountID stays unset, which
  // makes canGetKey false.
  const auto person = [&](const AdminManagedRecord& record, std::string_view type) {
    CodingApiUser user;
    user.id = record.id;
    user.type = std::string(type);
    user.name = documentText(record.data, "naam").value_or(record.id);
    user.email = documentText(record.data, "email").value_or("");
    if (const auto it = accountByEmail.find(normalisedEmail(user.email)); it != accountByEmail.end())
      user.accountID = it->second;
    user.schoolID = source.schoolID;
    user.schoolName = schoolName;
    return user;
  };
  for (const auto& record : source.employees) users.push_back(person(record, kEmployee));
  for (const auto& record : source.students) {
    CodingApiUser user = person(record, kStudent);
    // The group id is kept even when no group in the source has it. Only the name is then unset,
    // and actorPayload sends it as empty text.
    user.groupID = referencedID(record.data, "stamgroep");
    if (user.groupID)
      for (const auto& group : source.groups)
        if (group.id == *user.groupID) {
          user.groupName = group.name;
          break;
        }
    users.push_back(std::move(user));
  }
  // Gives each user one key: the first that is not revoked, otherwise the first revoked one. With
  // keys A (revoked), B (revoked) and C (active) the user gets C; without C, A. A key without an
  // actorId matches nobody.
  for (auto& user : users) {
    const JSONValue* revoked = nullptr;
    for (const auto& key : source.keys) {
      if (recordText(key, "actorId") != user.id) continue;
      if (recordText(key, "status") != "revoked") {
        user.key = key;
        break;
      }
      if (revoked == nullptr) revoked = &key;
    }
    if (!user.key && revoked != nullptr) user.key = *revoked;
  }
  return users;
}

Management readManagement(const JSONValue& answer, const std::vector<std::string>& openAIModels) {
  Management out;
  if (const auto* integration = answer.member("integratie"); integration != nullptr && integration->isObject())
    out.integration = *integration;
  if (const auto* keys = answer.member("sleutels"); keys != nullptr && keys->isArray()) {
    // A single entry that is not an object drops the whole key list, so later code can count on
    // every key being an object.
    bool allMaps = true;
    for (const auto& key : *keys->arrayValue()) allMaps = allMaps && key.isObject();
    if (allMaps) out.keys = *keys->arrayValue();
  }
  const JSONValue* integration = out.integration ? &*out.integration : nullptr;
  // The defaults differ: without a readable list no school is allowed, but every given OpenAI
  // model is. A stored empty model list stays empty and does not fall back.
  out.allowedSchools = textList(integration ? integration->member("allowedSchoolIds") : nullptr).value_or(std::vector<std::string>{});
  out.allowedModels = textList(integration ? integration->member("allowedModelIds") : nullptr).value_or(openAIModels);
  return out;
}

bool integrationEnabled(const std::optional<JSONValue>& integration) {
  return integration && integration->flag("enabled").value_or(false);
}

// Comparing with an optional holding true makes an absent claim count as no.
bool isBoardAdmin(const JSONValue& claims) {
  return claims.flag("badmin") == std::optional<bool>(true) || claims.flag("super") == std::optional<bool>(true);
}

// Describes one person for the create calls. The e-mail address and group are left out when
// unknown, and `fields` is merged last, so it can overwrite any member set here.
JSONValue actorPayload(const CodingApiUser& user, const std::string& tenant, const JSONValue& fields) {
  JSONValue payload = JSONValue::object({{"tenantId", tenant},
                                         {"accountId", user.accountID.value_or("")},
                                         {"actorType", user.type},
                                         {"actorId", user.id},
                                         {"actorName", user.name},
                                         {"schoolId", user.schoolID},
                                         {"schoolName", user.schoolName},
                                         {"env", "production"}});
  if (!user.email.empty()) payload["actorEmail"] = user.email;
  if (user.groupID) {
    payload["groepId"] = *user.groupID;
    payload["groepName"] = user.groupName.value_or("");
  }
  return merged(std::move(payload), fields);
}

// Picks the call by the number of users and the key state. One user with an active key gets a
// budget update, and one without gets a new key. Any other number goes to the bulk call, where
// each user is sent whatever their key state, and no users gives an empty `keys` array.
SaveCall saveCall(const std::vector<CodingApiUser>& users, const std::string& tenant, const JSONValue& fields) {
  if (users.size() == 1) {
    const CodingApiUser& user = users.front();
    if (user.hasActiveKey())
      return {"updateDireverApiKeyBudget",
              merged(JSONValue::object({{"tenantId", tenant}, {"sleutelId", recordText(*user.key, "id").value_or("")}}),
                     fields)};
    return {"createDireverApiKey", actorPayload(user, tenant, fields)};
  }
  JSONValue keys = JSONValue::array();
  for (const auto& user : users) keys.push_back(actorPayload(user, tenant, fields));
  return {"bulkCreateDireverApiKeys", JSONValue::object({{"keys", std::move(keys)}})};
}

// The result follows the order of `users`, not of `ids`. Users without an account are left out,
// and ids that match nobody are ignored.
std::vector<CodingApiUser> primaryActionUsers(const std::vector<CodingApiUser>& users,
                                              const std::vector<std::string>& ids) {
  std::vector<CodingApiUser> out;
  for (const auto& user : users)
    if (user.accountID && std::find(ids.begin(), ids.end(), user.id) != ids.end()) out.push_back(user);
  return out;
}

// Clicking the current column flips its direction; another column starts ascending.
UsersSort usersSortAfterClick(UsersSort current, UsersColumn clicked) {
  if (current.column == clicked) return {clicked, !current.descending};
  return {clicked, false};
}

// compareNames must give a consistent order, negative, zero or positive, since the sort relies on
// it for names and e-mail addresses. The other text columns compare byte by byte.
void sortUsers(std::vector<CodingApiUser>& users, UsersSort sort, bool studentsTab,
               const std::function<int(const std::string&, const std::string&)>& compareNames) {
  const auto plain = [](const std::string& a, const std::string& b) { return a < b ? -1 : b < a ? 1 : 0; };
  const auto compare = [&](const CodingApiUser& a, const CodingApiUser& b) -> int {
    switch (sort.column) {
      case UsersColumn::name: return compareNames(a.name, b.name);
      case UsersColumn::email: return compareNames(a.email, b.email);
      case UsersColumn::place:
        return studentsTab ? plain(a.groupLabel(), b.groupLabel()) : plain(a.schoolName, b.schoolName);
      case UsersColumn::key: return plain(a.keyPrefix(), b.keyPrefix());
      case UsersColumn::budget: {
        const std::int64_t x = a.spentCents();
        const std::int64_t y = b.spentCents();
        return x < y ? -1 : y < x ? 1 : 0;
      }
    }
    return 0;
  };
  // Descending tests c > 0 instead of negating the ascending test. Equal users then compare false
  // both ways, as the sort requires, and keep their earlier order in either direction.
  std::stable_sort(users.begin(), users.end(), [&](const CodingApiUser& a, const CodingApiUser& b) {
    const int c = compare(a, b);
    return sort.descending ? c > 0 : c < 0;
  });
}

// The warning starts at 80% of the budget. With a budget of 500, spending 399 is accent (1995 <
// 2000), 400 is warning and 500 is danger. The first test also makes a budget of zero with nothing
// spent danger.
BudgetTint budgetTint(std::int64_t spentCents, std::int64_t budgetCents) {
  if (spentCents >= budgetCents) return BudgetTint::danger;
  // spent * 5 < budget * 4, in a width that holds both products.
  __extension__ typedef __int128 Wide;
  return static_cast<Wide>(spentCents) * 5 < static_cast<Wide>(budgetCents) * 4 ? BudgetTint::accent
                                                                                 : BudgetTint::warning;
}

// A missing or unknown status counts as an error, so the three counts add up to the number of
// rows.
BulkCounts bulkCounts(const std::vector<JSONValue>& rows) {
  BulkCounts counts;
  for (const auto& row : rows) {
    const auto status = recordText(row, "status");
    if (status == "created") ++counts.created;
    else if (status == "skipped") ++counts.skipped;
    else ++counts.errors;
  }
  return counts;
}

// Builds the text key from the status in capitals: "created" ends in CREATED, and a row without a
// status ends in ERROR.
std::string bulkStatusKey(const JSONValue& row) {
  std::string status = recordText(row, "status").value_or("error");
  std::transform(status.begin(), status.end(), status.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return "ADMIN.DIREVER.BULK_STATUS_" + status;
}

// The key goes before the reason, even when it is present as empty text.
std::string bulkDetail(const JSONValue& row) {
  if (auto key = recordText(row, "apiKey")) return *key;
  return recordText(row, "reason").value_or("");
}

// Missing values leave an empty cell, so every line keeps its two tabs and the columns line up
// when pasted. No newline follows the last row.
std::string bulkCopyText(const std::vector<JSONValue>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += '\n';
    out += recordText(rows[i], "actorName").value_or("") + '\t' + recordText(rows[i], "actorEmail").value_or("") +
           '\t' + recordText(rows[i], "apiKey").value_or("");
  }
  return out;
}

std::vector<CodingApiUser> selectedUsers(const std::vector<CodingApiUser>& users, const std::vector<std::string>& ids) {
  std::vector<CodingApiUser> out;
  for (const auto& user : users)
    if (std::find(ids.begin(), ids.end(), user.id) != ids.end()) out.push_back(user);
  return out;
}

// A menu opened on a selected row acts on the whole selection, on another row only on that row,
// and outside the rows on nobody.
std::vector<std::string> contextMenuUserIDs(const std::vector<std::string>& selection,
                                            const std::optional<std::string>& row) {
  if (!row) return {};
  if (std::find(selection.begin(), selection.end(), *row) != selection.end()) return selection;
  return {*row};
}

// Splits a mixed selection: users who can get a key go to create, those with an active key to
// revoke, and some may land in neither. Editing a budget needs exactly one user, with an active
// key.
KeyActions keyActions(const std::vector<CodingApiUser>& selected) {
  KeyActions actions;
  for (const auto& user : selected) {
    if (user.canGetKey()) actions.create.push_back(user);
    if (user.hasActiveKey()) actions.revoke.push_back(user);
  }
  actions.editBudget = selected.size() == 1 && selected.front().hasActiveKey();
  return actions;
}

// Allowed ids that the catalogue lacks stay in the list. Catalogue b, a with allowed a, c gives a,
// b, c.
std::vector<std::string> offeredModelIDs(const std::vector<OfferedModel>& models, const std::vector<std::string>& allowed) {
  std::vector<std::string> out;
  for (const auto& model : models) out.push_back(model.identifier);
  out.insert(out.end(), allowed.begin(), allowed.end());
  // unique removes only equal neighbours, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Gives the input and output price per million tokens as text, 1.5 as "$1.50". Both must be
// numbers, otherwise there is no pair at all.
std::optional<std::pair<std::string, std::string>> modelPrices(const JSONValue& raw) {
  const JSONValue* profile = raw.member("profile");
  const JSONValue* pricing = profile != nullptr && profile->isObject() ? profile->member("tokenPricing") : nullptr;
  if (pricing == nullptr || !pricing->isObject()) return std::nullopt;
  const JSONValue* input = pricing->member("inputUsdPerMillion");
  const JSONValue* output = pricing->member("outputUsdPerMillion");
  if (input == nullptr || output == nullptr || !input->isNumber() || !output->isNumber()) return std::nullopt;
  const auto dollars = [](double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "$%.2f", value);
    return std::string(buffer);
  };
  return std::make_pair(dollars(*input->numberValue()), dollars(*output->numberValue()));
}

std::int64_t centsFromDollars(double dollars) {
  // Rounding matters because 4.35 * 100 comes out just under 435 in binary; a plain cast would
  // give 434. Infinity and NaN become 0 below, and sums too large for int64 are clamped.
  const double cents = std::round(dollars * 100.0);  // halves away from zero
  if (!std::isfinite(cents)) return 0;
  if (cents >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (cents <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(cents);
}

// Sets only the two moments, a week of 604800 seconds apart; the other fields keep their defaults.
BudgetForm BudgetForm::openedAt(std::int64_t now) {
  BudgetForm form;
  form.validFrom = now;
  form.validUntil = now + 7 * 24 * 3600;
  return form;
}

// Loads an existing key into the form, from cents to dollars: 1250 becomes 12.5. A missing budget
// or renewal amount becomes 5.00, a missing limit 0.
void BudgetForm::prefill(const JSONValue& key) {
  budget = static_cast<double>(recordNumber(key, "budgetCents").value_or(500)) / 100.0;
  autoRenew = key.flag("autoRenew").value_or(false);
  renewAmount = static_cast<double>(recordNumber(key, "autoRenewAmountCents").value_or(500)) / 100.0;
  renewLimit = static_cast<double>(recordNumber(key, "autoRenewLimitCents").value_or(0)) / 100.0;
  // The window is taken over only when both moments can be read. Otherwise the form keeps the
  // window and moments it had, such as the week from openedAt.
  const auto from = secondsFromRecordValue(key.member("validFrom"));
  if (!from) return;
  const auto until = secondsFromRecordValue(key.member("validUntil"));
  if (!until) return;
  window = true;
  validFrom = *from;
  validUntil = *until;
}

bool BudgetForm::canSave() const { return budget > 0 && !windowInvalid(); }

// The renewal amounts are sent only while renewal is on. The two moments are always present, as
// null without a window.
JSONValue BudgetForm::values() const {
  JSONValue out = JSONValue::object({{"budgetCents", centsFromDollars(budget)}, {"autoRenew", autoRenew}});
  if (autoRenew) {
    out["autoRenewAmountCents"] = centsFromDollars(renewAmount);
    out["autoRenewLimitCents"] = centsFromDollars(renewLimit);
  }
  out["validFrom"] = window ? JSONValue(isoSeconds(validFrom)) : JSONValue(nullptr);
  out["validUntil"] = window ? JSONValue(isoSeconds(validUntil)) : JSONValue(nullptr);
  return out;
}

std::optional<std::int64_t> secondsFromRecordValue(const JSONValue* value) { return recordMomentSeconds(value); }

// Writes the moment in UTC, so 0 gives "1970-01-01T00:00:00Z".
std::string isoSeconds(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&time, &tm);
  // Six ints of at most 11 characters, six separators and the terminator need 73 bytes, so the
  // buffer holds any field values.
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

}  // namespace corvane::app::admin::codingapi
