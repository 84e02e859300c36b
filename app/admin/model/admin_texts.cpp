/*
 * Finds the administration's texts by key and turns a caught exception into one line for the user.
 * A lookup reduces the language to its base, then tries the tables and catalogues in a fixed
 * order; the parsed tables live in a process-wide map behind one mutex. The error side tests the
 * exception's dynamic type, and the order of those tests decides which text wins. The
 * exception_ptr overload unpacks its argument and hands it to the reference overload.
 */
#include "admin/model/admin_texts.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <QFile>

#include "admin/model/admin_types.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/functions.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {

namespace {

// A language's "Admin" table, read and parsed the first time a text of it is
// asked for and then kept; an empty object where the process has none.
std::shared_ptr<const core::JSONValue> adminTable(std::string_view language) {
  // Held while the file is read and parsed too, so two threads asking for the same new language
  // load it once.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const core::JSONValue>, std::less<>> tables;
  std::lock_guard lock(mutex);
  auto found = tables.find(language);
  if (found == tables.end()) {
    QFile file(QStringLiteral(":/Corvane/Admin/Admin.") + QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size())) +
               QStringLiteral(".json"));
    // A file that is missing, unreadable, not JSON or not an object at the top leaves an empty
    // table, and that is stored as well: the file is not tried again while the process runs.
    std::optional<core::JSONValue> parsed;
    if (file.open(QIODevice::ReadOnly)) parsed = core::JSONValue::tryParse(file.readAll().toStdString());
    found = tables
                .emplace(std::string(language), std::make_shared<const core::JSONValue>(
                                                    parsed && parsed->isObject() ? std::move(*parsed) : core::JSONValue::object()))
                .first;
  }
  return found->second;
}

// Cuts at the first separator: "en_GB" and "en-GB" both give "en", and "nl" stays as it is.
std::string_view baseLanguage(std::string_view language) {
  const auto cut = language.find_first_of("_-");
  return cut == std::string_view::npos ? language : language.substr(0, cut);
}

bool isConnectionFailure(const std::exception& error) {
  if (const auto* backendError = dynamic_cast<const backend::BackendError*>(&error)) {
    return backendError->code() == backend::BackendErrorCode::unavailable ||
           backendError->code() == backend::BackendErrorCode::deadlineExceeded;
  }
  if (const auto* functionsError = dynamic_cast<const backend::FunctionsError*>(&error)) {
    return functionsError->code() == backend::FunctionsErrorCode::unavailable ||
           functionsError->code() == backend::FunctionsErrorCode::deadlineExceeded;
  }
  return false;
}

}  // namespace

std::string adminText(std::string_view key, std::string_view language, const foundation::TextParams& params) {
  const std::string base(baseLanguage(language));
  auto& catalogs = foundation::TranslationCatalogs::shared();
  if (auto found = foundation::stringAtKeyPath(*adminTable(base), key)) return foundation::fillPlaceholders(*found, params);
  // Asked with find first because text falls back by itself; calling it straight away would hide
  // the Dutch table below for a key this language lacks.
  if (catalogs.catalog(base)->find(key) != nullptr) return catalogs.text(key, base, params);
  if (auto found = foundation::stringAtKeyPath(*adminTable("nl"), key)) return foundation::fillPlaceholders(*found, params);
  return catalogs.text(key, base, params);
}

std::string callableErrorMessage(const std::exception& error, std::string_view language) {
  if (const auto* failure = dynamic_cast<const AdminFailure*>(&error)) return failure->message();
  if (const auto* functionsError = dynamic_cast<const backend::FunctionsError*>(&error)) {
    switch (functionsError->code()) {
      case backend::FunctionsErrorCode::invalidArgument:
      case backend::FunctionsErrorCode::permissionDenied:
      case backend::FunctionsErrorCode::failedPrecondition:
        // An empty message leaves the switch and ends at the generic text further down.
        if (*functionsError->what() != '\0') return functionsError->what();
        break;
      default:
        break;
    }
  }
  if (const auto* access = dynamic_cast<const AccountLoadFailure*>(&error)) {
    switch (access->code()) {
      case AccountLoadFailureCode::tenantMissing: return adminText("ADMIN.ERRORS.TENANT_MISSING", language);
      case AccountLoadFailureCode::profileMissing: return adminText("ADMIN.ERRORS.PROFILE_MISSING", language);
      case AccountLoadFailureCode::accountMissing: break;
    }
    // Reached for accountMissing, the code the access guard throws.
    return adminText("ADMIN.ERRORS.ACCESS_DENIED", language);
  }
  if (const auto* file = dynamic_cast<const foundation::FileFailure*>(&error)) {
    if (file->code() == foundation::FileFailureCode::unavailable) return adminText("FILE.UNAVAILABLE", language);
    return foundation::nativeErrorMessage(error);
  }
  // Must stay above the test for the two backend types below, which would turn a lost connection
  // into the generic text.
  if (isConnectionFailure(error)) return adminText("COMMON.NO_CONNECTION", language);
  // A callable nothing serves here: trying again will not help.
  if (const auto* functionsError = dynamic_cast<const backend::FunctionsError*>(&error);
      functionsError && functionsError->code() == backend::FunctionsErrorCode::unimplemented) {
    return adminText("ERRORS.NOT_SERVED", language);
  }
  if (dynamic_cast<const backend::BackendError*>(&error) || dynamic_cast<const backend::FunctionsError*>(&error)) {
    return adminText("CHAT.GENERIC_ERROR", language);
  }
  if (const auto* own = dynamic_cast<const Error*>(&error); own && *own->what() != '\0') return own->what();
  return adminText("CHAT.GENERIC_ERROR", language);
}

std::string callableErrorMessage(std::exception_ptr error, std::string_view language) {
  try {
    // Rethrowing gives the held exception a type to test; a null pointer, or a thrown object not
    // derived from std::exception, ends at the generic text below.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return callableErrorMessage(caught, language);
  } catch (...) {
  }
  return adminText("CHAT.GENERIC_ERROR", language);
}

}  // namespace corvane::app::admin
