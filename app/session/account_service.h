#pragma once

#include <functional>
#include <string>
#include <vector>

#include "corvane/backend/document_database.h"
#include "corvane/core/json_value.h"
#include "session/login_tenant.h"
#include "session/school_session.h"

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::app::session {

// Loads the school context of a signed-in user: tenant record, account,
// permissions, subjects, profile, the chosen school with its groups, and
// lesson groups. Holds no state; its one lasting trace is the remembered
// school of an employee ("school-context:production:<key>:<profile id>").
// Blocking; call from a worker thread.
class AccountService {
 public:
  struct Services {
    // The database of a name ("(default)" or a tenant key).
    std::function<backend::DocumentDatabase&(const std::string& name)> database;
    // A callable function of the backend (through the group routing).
    std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload)> call;
    foundation::SettingsStore* settings = nullptr;
    // Whether the reads of a stage run side by side, each on a thread of
    // its own: for a backend whose reads wait on the network. The embedded
    // backend answers from its file, one read of a database at a time, so
    // there the reads run one after the other on the caller's thread.
    bool concurrentReads = true;
  };

  explicit AccountService(Services services) : services_(std::move(services)) {}

  // Throws AccountLoadFailure, or the database's BackendError unchanged.
  SchoolSession loadSchoolSession(const std::string& uid, const std::string& email, const LoginTenant& tenant,
                                  const std::vector<std::string>& roles, bool isAnonymous) const;

  // The query of published records of `schema` in environment `locale`.
  static backend::Query publishedQuery(std::string_view schema, std::string_view locale);
  static std::string rememberedSchoolKey(std::string_view tenantKey, std::string_view profileID);

  // Never fails: the callable, then the query, then an empty list.
  std::vector<std::string> studentLessonGroupIDs(backend::DocumentDatabase& database,
                                                 const backend::DocumentReference& student,
                                                 const std::string& tenantKey) const;

 private:
  backend::DocumentDatabase& environmentDatabase(const std::string& key) const;
  Services services_;
};

}  // namespace corvane::app::session
