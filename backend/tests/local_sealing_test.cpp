// What the embedded backend keeps sealed with the data key: a tenant's
// provider keys ("apiSleutels" records) and the token-signing secret. The
// file never holds them in the clear; readers with the key see them as
// written; stores of an earlier version are sealed in place, whole or not
// at all; a value sealed with another key is a clear error.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../src/local/local_sealing.h"
#include "backend_test_support.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/sha.h"
#include "corvane/core/sqlite_database.h"
#include "local_peer_content.h"

extern char** environ;

namespace corvane::backend::testing {
namespace {

using core::JSONValue;

constexpr const char* kProviderKey = "sk-proj-TenantKey-0123456789abcdef";
constexpr const char* kOtherProviderKey = "sk-proj-OtherTenant-fedcba9876543210";

DocumentData keyRecord(const std::string& key, const std::string& tenant) {
  return {{"openAi", DocumentValue(key)},
          {"openAiProjectId", DocumentValue("proj_" + tenant)},
          {"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue(tenant)},
                                                         {"schema", DocumentValue("apiSleutels")}})}};
}

// A record as the stored form of an earlier version of the store.
struct PlantedRecord {
  std::string database;
  std::string id;
  std::string key;
};

class LocalSealingTest : public ::testing::Test {
 protected:
  std::unique_ptr<LocalBackend> open(std::optional<core::SymmetricKey> key) {
    BackendConfig config;
    config.dataFolder = folder_.path();
    if (key) config.dataKey = [key = *key] { return core::DataProtection(key); };
    return LocalBackend::open(config);
  }
  std::unique_ptr<LocalBackend> open() { return open(key_); }
  std::filesystem::path backendFolder() const { return folder_.path() / "backend"; }
  std::filesystem::path file() const { return backendFolder() / "backend.sqlite"; }

  // The database file and its log, as bytes.
  std::string fileBytes() const {
    std::string bytes = readFileText(file());
    for (const char* companion : {"-wal", "-journal"})
      bytes += readFileText(backendFolder() / ("backend.sqlite" + std::string(companion)));
    return bytes;
  }
  // Each stored row of the provider-key records: path -> (text, version).
  std::map<std::string, std::pair<std::string, std::int64_t>> storedRecords() const {
    core::SQLiteDatabase sqlite(file());
    std::map<std::string, std::pair<std::string, std::int64_t>> out;
    for (const auto& row :
         sqlite.query("SELECT database, path, data, version FROM backend_documents WHERE collection = 'apiSleutels'"))
      out[*row.string("database") + ":" + *row.string("path")] = {*row.string("data"), *row.integer("version")};
    return out;
  }

  // Records stored as an earlier version stored them: the fields in the
  // clear (written through another collection, then moved there).
  void plantClearRecords(const std::vector<PlantedRecord>& records) {
    {
      auto backend = open(std::nullopt);
      for (const auto& r : records)
        backend->trustedDatabase(r.database)
            .commit(WriteBatch().set(DocumentPath("staging/" + r.id), keyRecord(r.key, r.database)));
    }
    core::SQLiteDatabase sqlite(file());
    sqlite.exec("UPDATE backend_documents SET collection = 'apiSleutels', "
                "path = 'apiSleutels/' || substr(path, 9) WHERE collection = 'staging'");
  }
  static std::vector<PlantedRecord> threeRecords() {
    return {{"(default)", "k1", kProviderKey}, {"(default)", "k2", kOtherProviderKey}, {"lokaal", "k3", kProviderKey}};
  }
  void expectReadable(LocalBackend& backend, const std::vector<PlantedRecord>& records) {
    for (const auto& r : records) {
      const auto snapshot = backend.trustedDatabase(r.database).get(DocumentPath("apiSleutels/" + r.id));
      ASSERT_TRUE(snapshot.exists()) << r.id;
      EXPECT_EQ(*snapshot.get("openAi"), DocumentValue(r.key)) << r.id;
      EXPECT_EQ(*snapshot.get("openAiProjectId"), DocumentValue("proj_" + r.database)) << r.id;
    }
  }

  TempFolder folder_;
  core::SymmetricKey key_ = core::SymmetricKey::random();
};

TEST_F(LocalSealingTest, ProviderKeysAreSealedInTheFileAndClearToReaders) {
  const DocumentPath path("apiSleutels/k1");
  {
    auto backend = open();
    auto& db = backend->trustedDatabase();
    db.commit(WriteBatch().set(path, keyRecord(kProviderKey, "lokaal")));
    EXPECT_EQ(*db.get(path).get("openAi"), DocumentValue(kProviderKey));
    // A merge keeps the sealed key; the tenant's query finds the record.
    db.commit(WriteBatch().setMerge(path, {{"openAiProjectId", DocumentValue("proj_x")}}));
    const auto answer = db.query(Query(CollectionPath("apiSleutels"))
                                     .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue("lokaal")));
    ASSERT_EQ(answer.documents.size(), 1u);
    EXPECT_EQ(*answer.documents[0].get("openAi"), DocumentValue(kProviderKey));
    EXPECT_EQ(*answer.documents[0].get("openAiProjectId"), DocumentValue("proj_x"));
    EXPECT_EQ(fileBytes().find("TenantKey"), std::string::npos) << "the key lies in the clear in the file";
  }
  const auto stored = storedRecords();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored.begin()->second.first.find(local::kSealedMember), std::string::npos);
  // The metadata the rules and queries read stays readable.
  EXPECT_NE(stored.begin()->second.first.find("lokaal"), std::string::npos);
  EXPECT_EQ(fileBytes().find("TenantKey"), std::string::npos);
  auto backend = open();
  EXPECT_EQ(*backend->trustedDatabase().get(path).get("openAi"), DocumentValue(kProviderKey));
}

// An earlier version's clear records, in two databases: sealed when the
// backend first opens with the key, in place (same versions, same values
// to every reader), and left alone by every later opening.
TEST_F(LocalSealingTest, ClearKeysOfAnEarlierVersionAreSealedOnceOnOpen) {
  const auto records = threeRecords();
  plantClearRecords(records);
  const auto planted = storedRecords();
  ASSERT_EQ(planted.size(), 3u);
  ASSERT_NE(fileBytes().find("TenantKey"), std::string::npos) << "the fixture holds no clear key";
  {
    // Without the key they stay as they are, readable.
    auto keyless = open(std::nullopt);
    expectReadable(*keyless, records);
  }
  EXPECT_EQ(storedRecords(), planted);
  std::map<std::string, std::pair<std::string, std::int64_t>> sealed;
  {
    auto backend = open();
    expectReadable(*backend, records);
    sealed = storedRecords();
    ASSERT_EQ(sealed.size(), 3u);
    for (const auto& [path, row] : sealed) {
      EXPECT_NE(row.first, planted.at(path).first) << path;
      EXPECT_EQ(row.second, planted.at(path).second) << path << ": a reader sees the same record";
    }
    EXPECT_EQ(fileBytes().find("TenantKey"), std::string::npos) << "clear key bytes left in the file";
    EXPECT_EQ(fileBytes().find("OtherTenant"), std::string::npos);
  }
  auto again = open();
  EXPECT_EQ(storedRecords(), sealed) << "a second opening changed the sealed records";
  expectReadable(*again, records);
}

void failAfterOneRecord() { throw std::runtime_error("stopped after one record"); }

// Stopped after the first record (an exception there, or the process
// killed there): the file holds every record as it was; the next opening
// seals them all.
TEST_F(LocalSealingTest, ASealingStoppedHalfWayLeavesTheRecordsAsTheyWere) {
  const auto records = threeRecords();
  plantClearRecords(records);
  const auto planted = storedRecords();
  local::setSealingStepHook(&failAfterOneRecord);
  EXPECT_THROW(open(), std::runtime_error);
  local::setSealingStepHook(nullptr);
  EXPECT_EQ(storedRecords(), planted);
  auto backend = open();
  expectReadable(*backend, records);
  for (const auto& [path, row] : storedRecords()) EXPECT_NE(row.first, planted.at(path).first) << path;
}

#ifdef CORVANE_LOCAL_PEER
TEST_F(LocalSealingTest, AProcessKilledWhileSealingLeavesTheRecordsAsTheyWere) {
  const auto records = threeRecords();
  plantClearRecords(records);
  const auto planted = storedRecords();
  const std::filesystem::path pause = folder_.path() / "paused";
  std::vector<std::string> args{CORVANE_LOCAL_PEER, "set", folder_.path().string(), "other/x", "1"};
  std::vector<std::string> env{std::string(kMigrationPauseVariable) + "=" + pause.string(),
                               std::string(kDataKeyVariable) + "=" + core::hexString(key_.bytes())};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t peer = 0;
  ASSERT_EQ(::posix_spawn(&peer, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(pause) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool paused = std::filesystem::exists(pause);
  ::kill(peer, SIGKILL);
  int status = 0;
  ::waitpid(peer, &status, 0);
  ASSERT_TRUE(paused) << "the second process never reached the sealing";
  EXPECT_EQ(storedRecords(), planted);
  auto backend = open();
  expectReadable(*backend, records);
  EXPECT_EQ(fileBytes().find("TenantKey"), std::string::npos);
  EXPECT_FALSE(backend->trustedDatabase().get(DocumentPath("other/x")).exists());
}
#endif

// Sealed with another installation's key (a copied file), or opened
// without a key: the reader gets an error naming the record and why, the
// record stays as it is, and everything else reads as before.
TEST_F(LocalSealingTest, AKeySealedWithAnotherDataKeyIsAClearError) {
  const DocumentPath path("apiSleutels/k1");
  {
    auto backend = open();
    backend->trustedDatabase().commit(WriteBatch()
                                          .set(path, keyRecord(kProviderKey, "lokaal"))
                                          .set(DocumentPath("notes/n1"), {{"t", DocumentValue("x")}}));
  }
  const auto stored = storedRecords();
  struct Case {
    const char* name;
    std::optional<core::SymmetricKey> key;
    BackendErrorCode code;
    const char* says;
  };
  const Case cases[] = {
      {"another key", core::SymmetricKey::random(), BackendErrorCode::corrupt, "data key"},
      {"no key", std::nullopt, BackendErrorCode::unavailable, "data key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto backend = open(c.key);
    auto& db = backend->trustedDatabase();
    const auto expectError = [&](const std::function<void()>& read) {
      try {
        read();
        ADD_FAILURE() << "read a key it cannot open";
      } catch (const BackendError& error) {
        EXPECT_EQ(error.code(), c.code) << error.what();
        EXPECT_NE(std::string(error.what()).find("apiSleutels/k1"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
      }
    };
    expectError([&] { (void)db.get(path); });
    expectError([&] { (void)db.query(Query(CollectionPath("apiSleutels"))); });
    EXPECT_TRUE(db.get(DocumentPath("notes/n1")).exists());
    if (!c.key) {
      // Nor does a key go in in the clear.
      try {
        db.commit(WriteBatch().set(DocumentPath("apiSleutels/k2"), keyRecord(kOtherProviderKey, "lokaal")));
        ADD_FAILURE() << "stored a key without the data key";
      } catch (const BackendError& error) {
        EXPECT_EQ(error.code(), BackendErrorCode::unavailable);
      }
      EXPECT_FALSE(db.get(DocumentPath("apiSleutels/k2")).exists());
    }
  }
  EXPECT_EQ(storedRecords(), stored);
  EXPECT_EQ(fileBytes().find("OtherTenant"), std::string::npos);
}

// The token secret of an earlier run, in the clear: sealed (the same bytes,
// so its tokens stay valid) when the first token is checked with the key,
// its clear file then gone; a clear copy found beside a sealed one goes too.
TEST_F(LocalSealingTest, TokenSecretIsSealedAndTheClearOneMigrated) {
  std::string token;
  {
    auto backend = open(std::nullopt);
    token = backend->createCustomToken("u1", JSONValue::object());
  }
  const std::string clearSecret = readFileText(backendFolder() / "secret.key");
  ASSERT_EQ(clearSecret.size(), 32u);
  {
    auto backend = open();
    EXPECT_EQ(backend->auth().signInWithCustomToken(token).uid, "u1");
  }
  EXPECT_FALSE(std::filesystem::exists(backendFolder() / "secret.key"));
  ASSERT_TRUE(std::filesystem::exists(backendFolder() / "secret.sealed"));
  EXPECT_EQ(modeOf(backendFolder() / "secret.sealed"), 0600u);
  EXPECT_EQ(readFileText(backendFolder() / "secret.sealed").find(clearSecret), std::string::npos);
  // A clear copy left behind by a sealing cut short after its link.
  {
    std::ofstream out(backendFolder() / "secret.key", std::ios::binary);
    out << clearSecret;
  }
  {
    auto backend = open();
    EXPECT_EQ(backend->auth().signInWithCustomToken(token).uid, "u1");
  }
  EXPECT_FALSE(std::filesystem::exists(backendFolder() / "secret.key"));
  // Without the key, or with another: a clear error, no second secret.
  const std::pair<std::optional<core::SymmetricKey>, BackendErrorCode> refused[] = {
      {std::nullopt, BackendErrorCode::unavailable}, {core::SymmetricKey::random(), BackendErrorCode::corrupt}};
  for (const auto& [key, code] : refused) {
    auto backend = open(key);
    try {
      (void)backend->createCustomToken("u2", JSONValue::object());
      ADD_FAILURE() << "signed without the installation's secret";
    } catch (const BackendError& error) {
      EXPECT_EQ(error.code(), code) << error.what();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(backendFolder() / "secret.key"));
  auto backend = open();
  EXPECT_EQ(backend->auth().signInWithCustomToken(token).uid, "u1");
}

TEST_F(LocalSealingTest, FreshInstallationKeepsOnlyASealedSecret) {
  auto backend = open();
  const std::string token = backend->createCustomToken("u1", JSONValue::object());
  EXPECT_FALSE(std::filesystem::exists(backendFolder() / "secret.key"));
  EXPECT_EQ(modeOf(backendFolder() / "secret.sealed"), 0600u);
  backend.reset();
  EXPECT_EQ(open()->auth().signInWithCustomToken(token).uid, "u1");
}

// A damaged clear secret is not sealed: it is reported and left as it was.
TEST_F(LocalSealingTest, DamagedClearSecretIsNotSealed) {
  std::filesystem::create_directories(backendFolder());
  {
    std::ofstream out(backendFolder() / "secret.key", std::ios::binary);
    out << "short";
  }
  auto backend = open();
  try {
    (void)backend->createCustomToken("u1", JSONValue::object());
    ADD_FAILURE() << "signed with a damaged secret";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.code(), BackendErrorCode::corrupt);
  }
  EXPECT_EQ(std::filesystem::file_size(backendFolder() / "secret.key"), 5u);
  EXPECT_FALSE(std::filesystem::exists(backendFolder() / "secret.sealed"));
}

}  // namespace
}  // namespace corvane::backend::testing
