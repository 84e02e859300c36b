#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "admin/values/ai_policy.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/error.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {

// Why the administration may not run for the signed-in user. The access
// guard refuses every time with accountMissing.
enum class AccountLoadFailureCode { tenantMissing, accountMissing, profileMissing };

// "ACCOUNT.TENANT_MISSING", "ACCOUNT.ACCOUNT_MISSING", "ACCOUNT.PROFILE_MISSING".
std::string_view accountLoadFailureMessageKey(AccountLoadFailureCode code) noexcept;

class AccountLoadFailure : public TypedError<AccountLoadFailureCode> {
 public:
  using TypedError::TypedError;
  static AccountLoadFailure accountMissing();
};

// A failure whose user message is its text, unchanged.
class AdminFailure : public Error {
 public:
  explicit AdminFailure(const std::string& message) : Error(message) {}
  std::string message() const { return what(); }
};

// The one refusal of the administration's data operations (bad input, a
// reply of the wrong shape, a failed scope check, a stale reply, a changed
// record): FileFailure(unavailable), shown as "FILE.UNAVAILABLE".
foundation::FileFailure unavailable(const std::string& why);

struct AdminSchool {
  std::string id;
  std::string name;
  friend bool operator==(const AdminSchool&, const AdminSchool&) = default;
};

struct AdminRole {
  std::string id;  // the role's document id in "permissies"
  std::string name;
  friend bool operator==(const AdminRole&, const AdminRole&) = default;
};

// One login account row as a table shows it.
struct AdminAccount {
  std::string id;
  std::string name;
  std::string email;
  std::string roleID;
  bool enabled = true;  // false only for a stored "enabled" of "No"
  bool anonymous = false;
  std::optional<backend::Timestamp> lastLogin;
  std::string interfaceMode = "advanced";  // "basic" or "advanced"
  friend bool operator==(const AdminAccount&, const AdminAccount&) = default;
};

struct AdminGroup {
  std::string id;
  std::string name;
  std::string schoolYear;
  std::string schoolID;
  bool published = false;
  std::int64_t order = 0;
  std::optional<std::int64_t> studentCount;
  friend bool operator==(const AdminGroup&, const AdminGroup&) = default;
};

// One CMS record of the administration screens: its document id and all its
// fields, "_fl_meta_" included.
struct AdminManagedRecord {
  std::string id;
  backend::DocumentData data;
  friend bool operator==(const AdminManagedRecord&, const AdminManagedRecord&) = default;
};

// What a spreadsheet import did: records created, rows whose read or
// creation failed, and rows whose record existed already.
struct OrganizationImportReport {
  std::int64_t success = 0;
  std::int64_t failed = 0;
  std::int64_t skipped = 0;
  friend bool operator==(const OrganizationImportReport&, const OrganizationImportReport&) = default;
};

struct NativeAccountSessionStats {
  std::int64_t count = 0;
  double totalSeconds = 0;
  friend bool operator==(const NativeAccountSessionStats&, const NativeAccountSessionStats&) = default;
};

}  // namespace corvane::app::admin
