/*
 * Pure rules behind the account screen: they turn backend records and JSON answers into plain
 * values, and user input into verdicts or text keys. No function here keeps state or calls the
 * backend, so they can be called in any order. The readers share two lookup helpers that return a
 * null pointer instead of failing, which lets malformed data shrink a result rather than stop a
 * load.
 */
#include "account/account_rules.h"
#include "ui/name_order.h"

#include <algorithm>
#include <cctype>

namespace corvane::account {
namespace {

const std::string* textField(const backend::DocumentData& record, std::string_view key) {
  const auto it = record.find(key);
  return it == record.end() ? nullptr : it->second.stringValue();
}

// The object check comes first, so list elements of any JSON kind can be passed in directly.
const std::string* jsonText(const core::JSONValue& object, std::string_view key) {
  if (!object.isObject()) return nullptr;
  const core::JSONValue* value = object.member(std::string(key));
  return value != nullptr ? value->stringValue() : nullptr;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isMigrationSourceSystem(std::string_view tenant) noexcept {
  return std::find(kMigrationSourceSystems.begin(), kMigrationSourceSystems.end(), tenant) !=
         kMigrationSourceSystems.end();
}

std::optional<std::string_view> migrationSourceLabelKey(std::string_view tenant) noexcept {
  if (tenant == "demo") return "SHARED.ACCOUNT.MIGRATION_SOURCE_DEMO";
  if (tenant == "varuzoruduz") return "SHARED.ACCOUNT.MIGRATION_SOURCE_VARUZORUDUZ";
  if (tenant == "diduv") return "SHARED.ACCOUNT.MIGRATION_SOURCE_DIDUV";
  return std::nullopt;
}

std::string_view migrationOptionLabelKey(std::string_view option) noexcept {
  if (option == "profiel") return "SHARED.ACCOUNT.MIGRATION_OPTION_PROFILE";
  if (option == "chats") return "SHARED.ACCOUNT.MIGRATION_OPTION_CHATS";
  if (option == "bestanden") return "SHARED.ACCOUNT.MIGRATION_OPTION_FILES";
  if (option == "assistenten") return "SHARED.ACCOUNT.MIGRATION_OPTION_ASSISTANTS";
  return "";
}

// The size test keeps one way to sign in: with only "google.com" linked the answer is false, with
// "password" beside it true. Providers the screen doesn't list count as well.
bool canUnlink(const std::set<std::string>& providers, std::string_view provider) {
  return provider != kPasswordProvider && providers.contains(std::string(provider)) && providers.size() > 1;
}

// Only a missing "naam" falls back to the id; an empty one stays empty, so the place then stands
// alone. "Noord" with "Delft" gives "Noord - Delft".
School schoolFromRecord(const std::string& id, const backend::DocumentData& record) {
  const std::string* name = textField(record, "naam");
  const std::string* place = textField(record, "plaatsnaam");
  std::string title = name != nullptr ? *name : id;
  if (place != nullptr && !place->empty()) title = title.empty() ? *place : title + " - " + *place;
  return School{id, title};
}

void sortSchools(std::vector<School>& schools) {
  corvane::app::NameOrder().sort(schools, [](const School& school) -> const std::string& { return school.title; });
}

// Takes what follows the last slash, so "a/b/c" gives "c"; a path without a slash is returned
// whole.
std::string referenceID(const backend::DocumentReference& reference) {
  const auto slash = reference.path.rfind('/');
  return slash == std::string::npos ? reference.path : reference.path.substr(slash + 1);
}

// A null account or a field that isn't an array gives an empty set. Malformed elements are skipped
// one by one, and repeated sources collapse into one.
std::set<std::string> migratedSourcesOf(const backend::DocumentData* account) {
  std::set<std::string> out;
  if (account == nullptr) return out;
  const auto it = account->find("migratieBronnen");
  if (it == account->end() || it->second.arrayValue() == nullptr) return out;
  for (const auto& element : *it->second.arrayValue()) {
    const auto* map = element.mapValue();
    if (map == nullptr) continue;
    if (const std::string* source = textField(*map, "sourceTenant")) out.insert(*source);
  }
  return out;
}

// Keeps each matching record whole and in the backend's order; duplicates stay.
std::vector<core::JSONValue> retainedSources(const core::JSONValue& result) {
  std::vector<core::JSONValue> out;
  const core::JSONValue* list = result.isObject() ? result.member("bronnen") : nullptr;
  if (list == nullptr || !list->isArray()) return out;
  for (const auto& record : *list->arrayValue()) {
    const std::string* tenant = jsonText(record, "tenant");
    if (tenant != nullptr && isMigrationSourceSystem(*tenant)) out.push_back(record);
  }
  return out;
}

// The status decides whether there is a job at all, while a missing source tenant only leaves that
// field unset.
std::optional<MigrationJob> migrationJobOf(const core::JSONValue& result) {
  const core::JSONValue* job = result.isObject() ? result.member("job") : nullptr;
  if (job == nullptr || !job->isObject()) return std::nullopt;
  const std::string* status = jsonText(*job, "status");
  if (status == nullptr) return std::nullopt;
  MigrationJob out{*status, std::nullopt};
  if (const std::string* source = jsonText(*job, "sourceTenant")) out.sourceTenant = *source;
  return out;
}

// The first problem found wins, so the order decides which message the user sees: a weak password
// is reported before a differing confirmation.
PasswordProblem passwordProblem(std::string_view current, std::string_view next, std::string_view confirmation) {
  if (current.empty()) return PasswordProblem::currentMissing;
  const bool letter = std::any_of(next.begin(), next.end(), [](char c) {
    // Bytes from 0x80 up count as letters, so accented UTF-8 text qualifies. The cast is needed
    // because isalpha is undefined for negative char values.
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || static_cast<unsigned char>(c) >= 0x80;
  });
  const bool digit = std::any_of(next.begin(), next.end(), isDigit);
  if (next.size() < kMinimumPasswordLength || !letter || !digit) return PasswordProblem::tooWeak;
  if (next != confirmation) return PasswordProblem::mismatch;
  if (next == current) return PasswordProblem::unchanged;
  return PasswordProblem::none;
}

std::string_view passwordProblemKey(PasswordProblem problem) noexcept {
  switch (problem) {
    case PasswordProblem::none: return "";
    case PasswordProblem::currentMissing: return "NATIVE.ACCOUNT.PASSWORD_CURRENT_MISSING";
    case PasswordProblem::tooWeak: return "NATIVE.ACCOUNT.PASSWORD_TOO_WEAK";
    case PasswordProblem::mismatch: return "NATIVE.ACCOUNT.PASSWORD_MISMATCH";
    case PasswordProblem::unchanged: return "NATIVE.ACCOUNT.PASSWORD_UNCHANGED";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::string webAccountPage(std::string_view origin) {
  if (origin.empty()) return {};
  std::string page(origin);
  while (!page.empty() && page.back() == '/') page.pop_back();
  return page + "/auth/account";
}

}  // namespace corvane::account
