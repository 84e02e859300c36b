#include "corvane/backend/local_backend.h"

#include <map>
#include <mutex>

#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "local_auth.h"
#include "local_document_database.h"
#include "local_functions.h"
#include "local_object_storage.h"
#include "local_sealing.h"
#include "ruled_document_database.h"
#include "ruled_object_storage.h"
#include "private_files.h"
#include "sqlite_errors.h"

namespace corvane::backend {
namespace {

using namespace local;

std::shared_ptr<core::SQLiteDatabase> openStore(const std::filesystem::path& file, DataKeySource& keys) {
  try {
    auto sqlite = std::make_shared<core::SQLiteDatabase>(file);
    LocalDocumentDatabase::migrate(*sqlite);
    sqlite->migrate("backend_auth", LocalAuth::migrations());
    sqlite->migrate("backend_objects", LocalObjectStorage::migrations());
    // Provider keys an earlier version stored in the clear are sealed now
    // (the key is asked for only then). Without a key they stay as they
    // are, readable, until an opening that has one.
    // That check reads every record: through the connection's usual cache
    // its pages would stay on the heap (up to 2 MB) for the life of the
    // process; a small cache recycles them.
    const auto cache = sqlite->queryOne("PRAGMA cache_size");
    sqlite->exec("PRAGMA cache_size = -64");
    const bool clearFields = fileHoldsClearFields(*sqlite);
    sqlite->exec("PRAGMA cache_size = " + std::to_string(cache ? cache->integer("cache_size").value_or(-2000) : -2000));
    sqlite->exec("PRAGMA shrink_memory");
    if (clearFields) sealClearFields(*sqlite, keys.protection());
    return sqlite;
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  } catch (const std::filesystem::filesystem_error& error) {
    throw BackendError(BackendErrorCode::unavailable, error.what());
  }
}

class LocalBackendImpl final : public LocalBackend {
 public:
  explicit LocalBackendImpl(const BackendConfig& config)
      : clock_(config.clock ? *config.clock : core::Clock::system()),
        uuids_(config.uuids ? *config.uuids : core::UuidSource::random()),
        folder_(config.dataFolder / "backend"),
        commitClock_(clock_),
        keys_(std::make_shared<DataKeySource>(config.dataKey)) {
    if (config.dataFolder.empty())
      throw BackendError(BackendErrorCode::invalidArgument, "the local backend needs a data folder");
    ensurePrivateFolder(folder_);
    sqlite_ = openStore(folder_ / "backend.sqlite", *keys_);
    auth_ = std::make_unique<LocalAuth>(
        sqlite_, openConnection(),
        [folder = folder_, keys = keys_] { return loadOrCreateSecret(folder, keys->protection()); }, clock_,
        uuids_);
    storage_ = std::make_unique<LocalObjectStorage>(folder_ / "objects", openConnection(), clock_);
    registry_ = std::make_shared<CallableRegistry>();
    LocalAuth* auth = auth_.get();
    rules_ = std::make_unique<AccessRules>([auth] { return auth->verifiedCaller(); }, localDatabase(kDefaultDatabase));
    ruledStorage_ = std::make_unique<RuledObjectStorage>(*storage_, *rules_);
  }

  ~LocalBackendImpl() override {
    // Databases and functions own threads that may call into the others and
    // into this backend (a running call asks for its database). Each map is
    // taken out under the lock and emptied outside it, the functions first:
    // their running calls end while the databases are still there. Emptied
    // under the lock, a call asking for a database waited for the lock that
    // the join of its own thread held, and neither ended.
    takeAndClear(functions_);
    takeAndClear(ruled_);
    takeAndClear(databases_);
  }

  std::string_view kind() const noexcept override { return "local"; }

  DocumentDatabase& database(std::string_view name) override {
    LocalDocumentDatabase& inner = localDatabase(name);
    std::lock_guard lock(mutex_);
    auto it = ruled_.find(name);
    if (it == ruled_.end())
      it = ruled_.emplace(std::string(name), std::make_unique<RuledDocumentDatabase>(inner, *rules_)).first;
    return *it->second;
  }

  DocumentDatabase& trustedDatabase(std::string_view name) override { return localDatabase(name); }

  LocalDocumentDatabase& localDatabase(std::string_view name) {
    validateDatabaseName(name);
    std::lock_guard lock(mutex_);
    auto it = databases_.find(name);
    if (it == databases_.end())
      it = databases_
               .emplace(std::string(name),
                        std::make_unique<LocalDocumentDatabase>(std::string(name), openConnection(), commitClock_,
                                                                keys_))
               .first;
    return *it->second;
  }

  Auth& auth() override { return *auth_; }
  Functions& functions(std::string_view region) override {
    return localFunctions(region.empty() ? kDefaultRegion : region);
  }
  ObjectStorage& storage() override { return *ruledStorage_; }

  LocalFunctions& localFunctions(std::string_view region) override {
    if (region.empty()) throw BackendError(BackendErrorCode::invalidArgument, "the region is empty");
    std::lock_guard lock(mutex_);
    auto it = functions_.find(region);
    if (it == functions_.end()) {
      AccessRules* rules = rules_.get();
      LocalAuth* auth = auth_.get();
      // The caller as the access rules see them: the verified user and the
      // tenant they may act in.
      auto caller = [auth, rules]() -> std::optional<CallerIdentity> {
        auto identity = auth->verifiedCaller();
        if (!identity) return std::nullopt;
        if (const auto seen = rules->caller(); seen && seen->uid == identity->user.uid) {
          identity->tenant = seen->tenant;
          identity->everyTenant = seen->everyTenant;
        }
        return identity;
      };
      it = functions_
               .emplace(std::string(region),
                        std::make_unique<LocalFunctionsImpl>(std::string(region), registry_, std::move(caller)))
               .first;
    }
    return *it->second;
  }

  // Each database reads through a connection of its own, so that SQLite's
  // data_version tells it about every other writer, in this process or not.
  std::shared_ptr<core::SQLiteDatabase> openConnection() {
    try {
      return std::make_shared<core::SQLiteDatabase>(folder_ / "backend.sqlite");
    } catch (const core::SQLiteError& error) {
      throwBackendError(error);
    } catch (const std::filesystem::filesystem_error& error) {
      throw BackendError(BackendErrorCode::unavailable, error.what());
    }
  }

  std::string createCustomToken(const std::string& uid, const core::JSONValue& claims,
                                std::chrono::seconds lifetime) override {
    return auth_->createCustomToken(uid, claims, lifetime);
  }

  std::string addPasswordUser(const std::string& email, const std::string& password,
                              const core::JSONValue& claims) override {
    return auth_->addPasswordUser(email, password, claims);
  }

  void setUserPassword(const std::string& uid, const std::string& password, const core::JSONValue& claims) override {
    auth_->setUserPassword(uid, password, claims);
  }

 private:
  core::Clock& clock_;
  core::UuidSource& uuids_;
  std::filesystem::path folder_;
  CommitClock commitClock_;
  std::shared_ptr<DataKeySource> keys_;
  std::shared_ptr<core::SQLiteDatabase> sqlite_;
  std::unique_ptr<LocalAuth> auth_;
  std::unique_ptr<LocalObjectStorage> storage_;
  std::shared_ptr<CallableRegistry> registry_;
  std::unique_ptr<AccessRules> rules_;
  std::unique_ptr<RuledObjectStorage> ruledStorage_;

  // Empties `map` outside the lock, again while a call still running meanwhile
  // made a new entry.
  template <class Map>
  void takeAndClear(Map& map) {
    for (;;) {
      Map taken;
      {
        std::lock_guard lock(mutex_);
        taken.swap(map);
      }
      if (taken.empty()) return;
      taken.clear();
    }
  }

  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<LocalDocumentDatabase>, std::less<>> databases_;
  std::map<std::string, std::unique_ptr<RuledDocumentDatabase>, std::less<>> ruled_;
  std::map<std::string, std::unique_ptr<LocalFunctionsImpl>, std::less<>> functions_;
};

}  // namespace

std::unique_ptr<LocalBackend> LocalBackend::open(const BackendConfig& config) {
  return std::make_unique<LocalBackendImpl>(config);
}

std::unique_ptr<Backend> makeLocalBackend(const BackendConfig& config) { return LocalBackend::open(config); }

}  // namespace corvane::backend
