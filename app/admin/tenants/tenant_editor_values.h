#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/values/tenant_forms.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The login domains and retention periods the tenant editor edits. Entries
// read from a record keep every key they have; the editor changes only its
// own keys of them.

// One choice of a picker: the stored value and the text key it shows.
struct TenantEditorOption {
  std::string value;
  std::string textKey;
  friend bool operator==(const TenantEditorOption&, const TenantEditorOption&) = default;
};

// A record's list of maps under `key`; an empty list when it is anything
// else.
std::vector<core::JSONValue> listOfMaps(const core::JSONValue& record, std::string_view key);

// --- login domains ("domeinen")
// A new row: a fresh "uniqueKey", an empty domain, an employee account,
// every school.
core::JSONValue newLoginDomain();
// The entry's text under `key`; "" when absent or not a text.
std::string domainValue(const core::JSONValue& entry, std::string_view key);
// "accountType", "medewerker" when absent or not a text.
std::string domainAccountType(const core::JSONValue& entry);
// "medewerker", "leerling" (the school edition only), "automatisch".
std::vector<TenantEditorOption> accountTypeOptions(bool schoolEdition);

// --- data retention ("bewaartermijn")
// {"collectie", its default period, a fresh "uniqueKey"}: "summer" for the
// groups, "96" for people, "3" for the rest.
core::JSONValue defaultRetentionEntry(std::string_view collection);
// The seven default entries, for a record without retention settings.
std::vector<core::JSONValue> defaultRetentionList();
// The record's list when it is a list of maps, else the default list.
std::vector<core::JSONValue> retentionOf(const core::JSONValue& record);
// "retentie", "3" when absent or not a text.
std::string retentionPeriod(const core::JSONValue& entry);
// The periods offered, months or "summer", with their text keys.
const std::vector<TenantEditorOption>& retentionPeriods();
// "BEWERK_PERMISSIE.TENANT.COLLECTIONS." and the upper-cased collection.
std::string retentionCollectionLabelKey(const core::JSONValue& entry);

// --- secrets (a stored API key)
// What the editor shows of a stored secret instead of it: four dots and,
// for a secret of 12 characters or more, its last four characters; ""
// for none. The secret itself never reaches the screen.
std::string maskedSecret(std::string_view secret);
// Whether the editor rotates a tenant's OpenAI key here: a stored API-key
// record ("apiSleutels") with a project id ("openAiProjectId").
bool canRotateOpenAIKey(const core::JSONValue& record);

// --- the values of a tenant form
// The editor's value of every field of `form` from the stored `record` (an
// empty map for none): a switch ("boolean") the stored flag, else false; a
// sign-in method ("provider") whether "inlogMethodes" lists the field's key;
// a customer the id of the "klant" reference, else ""; a choice the stored
// text, else the first option's value; a number its decimal text; a list
// its texts joined with ", "; anything else the stored text, else "".
core::JSONValue tenantFormValues(const TenantFormSchema& form, const core::JSONValue& record);

// The record values a save hands on. A stored record (`existingRecord`)
// writes only its changed (`dirty`), mutable fields; a new one every field.
// Sign-in methods go together under "inlogMethodes" as the keys of the
// switched-on ones in field order; a number is written as an integer and
// left out when empty or not one; a list split with commaSeparatedList; a
// customer as a list of one "klanten" reference, empty for none; a secret
// left empty keeps the stored one; the rest as held.
core::JSONValue tenantFormSaveValues(const TenantFormSchema& form, const core::JSONValue& values,
                                     const std::set<std::string>& dirty, bool existingRecord);

// `entry` with `key` set to `value` (an entry that is not a map becomes
// one).
core::JSONValue withValue(const core::JSONValue& entry, std::string_view key, std::string value);

}  // namespace corvane::app::admin
