#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::account {

// The tenant keys a user migration may come from, in this order.
inline constexpr std::array<std::string_view, 3> kMigrationSourceSystems = {"demo", "varuzoruduz", "diduv"};
bool isMigrationSourceSystem(std::string_view tenant) noexcept;
// The text key of a known source system's display name; none for any other
// id (which is shown unchanged).
std::optional<std::string_view> migrationSourceLabelKey(std::string_view tenant) noexcept;

// The migration options of the options sheet, in the order shown.
inline constexpr std::array<std::string_view, 4> kMigrationOptions = {"profiel", "chats", "bestanden", "assistenten"};
// The checkbox text key of an option; "" for any other key.
std::string_view migrationOptionLabelKey(std::string_view option) noexcept;

// The login methods the account screen lists, in order.
inline constexpr std::string_view kPasswordProvider = "password";
inline constexpr std::string_view kGoogleProvider = "google.com";
inline constexpr std::string_view kMicrosoftProvider = "microsoft.com";
inline constexpr std::array<std::string_view, 3> kListedProviders = {kPasswordProvider, kGoogleProvider,
                                                                     kMicrosoftProvider};

// A provider other than "password" that is linked, while another one is too.
bool canUnlink(const std::set<std::string>& providers, std::string_view provider);

// A school the user may choose as main location.
struct School {
  std::string id;
  std::string title;
  friend bool operator==(const School&, const School&) = default;
};
// "naam" (else the id) and "plaatsnaam", the non-empty ones joined by " - ".
School schoolFromRecord(const std::string& id, const backend::DocumentData& record);
// Ascending by title as a file browser orders names, in the interface
// language (NameOrder): case ignored, runs of digits by value.
void sortSchools(std::vector<School>& schools);

// The document id a reference points at.
std::string referenceID(const backend::DocumentReference& reference);

// The "sourceTenant" texts of the account record's "migratieBronnen".
std::set<std::string> migratedSourcesOf(const backend::DocumentData* account);
// The records of "bronnen" whose "tenant" is a known source system.
std::vector<core::JSONValue> retainedSources(const core::JSONValue& result);
// The job status of a "getGebruikerMigratieStatus" answer, and its source
// tenant; none when the answer has no job with a text status.
struct MigrationJob {
  std::string status;
  std::optional<std::string> sourceTenant;
};
std::optional<MigrationJob> migrationJobOf(const core::JSONValue& result);

// What is wrong with a requested password change, before anything is sent.
enum class PasswordProblem { none, currentMissing, tooWeak, mismatch, unchanged };
// A new password has at least kMinimumPasswordLength characters with at
// least one letter and one digit; the confirmation repeats it exactly.
inline constexpr std::size_t kMinimumPasswordLength = 8;
PasswordProblem passwordProblem(std::string_view current, std::string_view next, std::string_view confirmation);
// The text key of a problem ("" for none).
std::string_view passwordProblemKey(PasswordProblem problem) noexcept;

// The web companion's account page.
std::string webAccountPage(std::string_view origin);

}  // namespace corvane::account
