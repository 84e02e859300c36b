/*
 * Follows an answer into the version list of its message and back out. versionEntry turns a
 * finished answer into an entry, appendedVersions and withoutVersion edit the stored list, and
 * versionSwitchFields makes an old version current again. archiveVersionInDatabase does the append
 * inside a transaction, so it is tested against a real local database with two writers at once and
 * against a fake one whose reads fail. The pure functions are covered first, without a database.
 */
#include "chatrun/message_versions.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/backend/local_backend.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::chatrun {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;

// Builds the smallest message that can be archived; the tests vary the status and response, which
// decide whether an entry is made.
chatmodel::ChatMessage answered(std::string status, std::string response) {
  chatmodel::ChatMessage m;
  m.id = "m1";
  m.status = std::move(status);
  m.response = std::move(response);
  m.modelIdentifier = "model-a";
  m.label = "Model A";
  return m;
}

struct ArchivableCase {
  const char* name;
  std::string status;
  std::string response;
  bool archived;
};

class VersionEntryTest : public ::testing::TestWithParam<ArchivableCase> {};

// Both conditions must hold: a finished status and a non-empty response. "afgerond" with "a" gives
// an entry, but "afgerond" with an empty response does not, and neither does "streaming" with "a".
TEST_P(VersionEntryTest, KeepsOnlyFinishedAnswers) {
  EXPECT_EQ(versionEntry(answered(GetParam().status, GetParam().response), 1).has_value(), GetParam().archived);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionEntryTest,
                         ::testing::Values(ArchivableCase{"Done", "afgerond", "a", true},
                                           ArchivableCase{"Stopped", "gestopt", "a", true},
                                           ArchivableCase{"Feedback", "feedback", "a", true},
                                           ArchivableCase{"Error", "error", "a", false},
                                           ArchivableCase{"Streaming", "streaming", "a", false},
                                           ArchivableCase{"EmptyAnswer", "afgerond", "", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(VersionEntry, BuildsTheEntryAlsoForAnAnswerWithAnEarlierAnswersText) {
  auto m = answered("afgerond", "tekst");
  m.images = {"b1"};
  // The second argument is the time, and the entry's id is "v" followed by it, so two entries made
  // at the same time would share an id.
  auto plain = versionEntry(m, 1700000000123);
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)["id"], DocumentValue("v1700000000123"));
  EXPECT_EQ((*plain)["response"], DocumentValue("tekst"));
  EXPECT_EQ((*plain)["beelden"], DocumentValue(DocumentValue::Array{"b1"}));
  // Optional parts are left out of the entry when the message has none, not stored as empty
  // values.
  EXPECT_FALSE(plain->contains("reasoningBlocks"));
  EXPECT_FALSE(plain->contains("stopReason"));

  // When an answer has parts, the entry stores the array of parts and the single response text
  // "tekst" is no longer used.
  m.responseParts = {"deel 1", "deel 2"};
  m.reasoning = "denken";
  m.stopReason = "user";
  auto full = versionEntry(m, 1);
  ASSERT_TRUE(full);
  EXPECT_EQ((*full)["response"], DocumentValue(DocumentValue::Array{"deel 1", "deel 2"}));
  EXPECT_EQ((*full)["reasoningBlocks"], DocumentValue(DocumentValue::Array{"denken"}));
  EXPECT_EQ((*full)["stopReason"], DocumentValue("user"));

  // A regenerated answer with the same text is an answer of its own.
  chatmodel::MessageVersion same;
  same.response = "tekst";
  same.modelIdentifier = "model-a";
  m.versions = {same};
  EXPECT_TRUE(versionEntry(m, 1));
}

TEST(WithoutVersion, DropsTheChosenEntryAndIgnoresOtherShapes) {
  const auto entry = [](const char* id) { return DocumentValue(DocumentData{{"id", DocumentValue(id)}}); };
  const DocumentValue stored(DocumentValue::Array{entry("v1"), entry("v2"), entry("v3")});
  EXPECT_EQ(DocumentValue(withoutVersion(&stored, "v2")), DocumentValue(DocumentValue::Array{entry("v1"), entry("v3")}));
  // An unknown id changes nothing, so removing the same version twice is harmless.
  EXPECT_EQ(DocumentValue(withoutVersion(&stored, "v9")), stored);
  EXPECT_TRUE(withoutVersion(nullptr, "v1").empty());
  // One element that is not a map disqualifies the whole list: the valid v1 is not kept either,
  // and the result is empty.
  const DocumentValue odd(DocumentValue::Array{entry("v1"), DocumentValue("tekst")});
  EXPECT_TRUE(withoutVersion(&odd, "v9").empty());
}

TEST(AppendedVersions, KeepsTheLastTenAndIgnoresOtherShapes) {
  DocumentValue::Array list;
  // The list starts exactly at the limit, so appending v11 makes eleven and pushes out v1; the
  // front is then v2.
  for (int i = 1; i <= 10; ++i) list.emplace_back(DocumentData{{"id", "v" + std::to_string(i)}});
  const DocumentValue stored(list);
  const auto out = appendedVersions(&stored, DocumentData{{"id", "v11"}});
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out.front(), DocumentValue(DocumentData{{"id", "v2"}}));
  EXPECT_EQ(out.back(), DocumentValue(DocumentData{{"id", "v11"}}));

  // A stored value that is text, a list with a stray non-map in it and no value at all each count
  // as an empty list, so only the new entry remains. Appending must still succeed on such data, or
  // the message could never archive again.
  const DocumentValue text("geen lijst");
  EXPECT_EQ(appendedVersions(&text, DocumentData{{"id", "v1"}}).size(), 1u);
  const DocumentValue mixed(DocumentValue::Array{DocumentValue(DocumentData{}), DocumentValue("x")});
  EXPECT_EQ(appendedVersions(&mixed, DocumentData{{"id", "v1"}}).size(), 1u);
  EXPECT_EQ(appendedVersions(nullptr, DocumentData{{"id", "v1"}}).size(), 1u);
}

TEST(VersionSwitchFields, ResetsTheRunStateAndLeavesImagesAlone) {
  chatmodel::MessageVersion v;
  v.modelIdentifier = "m";
  v.label = "L";
  v.response = "oud";
  v.reasoningBlocks = {"r"};
  const auto fields = versionSwitchFields(v);
  EXPECT_EQ(fields.at("status"), DocumentValue("afgerond"));
  EXPECT_EQ(fields.at("response"), DocumentValue("oud"));
  EXPECT_EQ(fields.at("agentTodos"), DocumentValue(DocumentValue::Array{}));
  EXPECT_EQ(fields.at("statusMessage"), DocumentValue(""));
  // The images and the version list are left out of the map, so writing these fields does not
  // touch what is stored for them.
  EXPECT_FALSE(fields.contains("beelden"));
  EXPECT_FALSE(fields.contains("versies"));
  // The raw response takes precedence over the plain text, which keeps an answer of several parts
  // an array when it is restored.
  v.rawResponse = std::vector<std::string>{"a", "b"};
  EXPECT_EQ(versionSwitchFields(v).at("response"), DocumentValue(DocumentValue::Array{"a", "b"}));
}

// Gives each test its own local database in a temporary folder, so records from one test cannot
// reach the next.
class VersionDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path() / "data";
    backend_ = backend::LocalBackend::open(config);
  }
  backend::DocumentDatabase& db() { return backend_->database(); }
  const DocumentPath path_ = DocumentPath::fromSegments({"chatberichten", "m1"});
  // Declared before backend_ on purpose: members are destroyed in reverse order, so the database
  // is closed before its folder is removed.
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
};

TEST_F(VersionDatabaseTest, TwoConcurrentWritersLoseNoVersionAndTheListStaysCapped) {
  backend::WriteBatch seed;
  // The record must exist beforehand, since archiving to a missing one writes nothing.
  seed.set(path_, DocumentData{{"response", "x"}, {"_fl_meta_", DocumentData{{"status", "publish"}}}});
  db().commit(seed);
  constexpr int kPerWriter = 4;
  std::atomic<int> failures{0};
  {
    std::vector<std::jthread> writers;
    for (int w = 0; w < 2; ++w) {
      writers.emplace_back([&, w] {
        for (int i = 0; i < kPerWriter; ++i) {
          // An exception that leaves a thread's function ends the whole process, so failures are
          // counted here and asserted after the join.
          try {
            archiveVersionInDatabase(db(), path_, DocumentData{{"id", "w" + std::to_string(w) + "-" + std::to_string(i)}},
                                     backend::TransactionOptions{50});
          } catch (const std::exception&) {
            ++failures;
          }
        }
      });
    }
  }
  // The writers were joined at the end of the block above, so the count and the stored list are
  // final.
  ASSERT_EQ(failures.load(), 0);
  auto snapshot = db().get(path_);
  const auto* list = snapshot.get(backend::FieldPath("versies"))->arrayValue();
  ASSERT_NE(list, nullptr);
  // Both writers read the list and write it back, so without a transaction one could overwrite the
  // other's entry. Two times four is eight, below the limit, so a missing entry here can only be a
  // lost one.
  EXPECT_EQ(list->size(), 2u * kPerWriter);
  EXPECT_EQ(*snapshot.get(backend::FieldPath("response")), DocumentValue("x"));

  // Three more fill the list past the cap: the oldest go, ten stay.
  for (int i = 0; i < 3; ++i) archiveVersionInDatabase(db(), path_, DocumentData{{"id", "late" + std::to_string(i)}});
  snapshot = db().get(path_);
  list = snapshot.get(backend::FieldPath("versies"))->arrayValue();
  // Eight entries plus three make eleven, so exactly one is dropped, and the newest is last.
  ASSERT_EQ(list->size(), kVersionLimit);
  EXPECT_EQ(list->back(), DocumentValue(DocumentData{{"id", "late2"}}));
}

TEST_F(VersionDatabaseTest, AMissingRecordGetsNothing) {
  // A version arriving after its message was deleted must not bring the record back with just a
  // version list in it.
  archiveVersionInDatabase(db(), path_, DocumentData{{"id", "v1"}});
  EXPECT_FALSE(db().get(path_).exists());
}

// A database whose transaction reads fail: the archive must not write.
class FailingReads final : public backend::DocumentDatabase, backend::Transaction {
 public:
  // This class is both the database and the transaction it hands out, so one counter sees each
  // write by either route.
  const std::string& name() const noexcept override { return name_; }
  backend::DocumentSnapshot get(const DocumentPath&, backend::Source, std::stop_token) override { throw failure(); }
  backend::QuerySnapshot query(const backend::Query&, backend::Source, std::stop_token) override { throw failure(); }
  std::int64_t count(const backend::Query&, std::stop_token) override { throw failure(); }
  backend::CommitResult commit(const backend::WriteBatch&, std::stop_token) override {
    ++writes;
    return {};
  }
  // Passes itself as the transaction. There is no catch, so an error thrown in the body goes
  // straight to the caller, and nothing is retried.
  backend::CommitResult runTransaction(const std::function<void(backend::Transaction&)>& body,
                                       backend::TransactionOptions, std::stop_token) override {
    body(*this);
    return {};
  }
  backend::ListenerRegistration listenDocument(const DocumentPath&, backend::DocumentListener,
                                               backend::ListenErrorHandler) override {
    throw failure();
  }
  backend::ListenerRegistration listenQuery(const backend::Query&, backend::QueryListener,
                                            backend::ListenErrorHandler) override {
    throw failure();
  }
  // This is the transaction's own read, told apart from the database read above by its single
  // parameter; it is the one a transaction body reaches.
  backend::DocumentSnapshot get(const DocumentPath&) override { throw failure(); }
  void set(DocumentPath, DocumentData) override { ++writes; }
  void setMerge(DocumentPath, DocumentData) override { ++writes; }
  void update(DocumentPath, std::vector<std::pair<backend::FieldPath, DocumentValue>>) override { ++writes; }
  void create(DocumentPath, DocumentData) override { ++writes; }
  void remove(DocumentPath) override { ++writes; }

  // Raised by each mutating call and by commit, so zero proves that no write was even attempted.
  int writes = 0;

 private:
  static backend::BackendError failure() {
    return backend::BackendError(backend::BackendErrorCode::unavailable, "offline");
  }
  std::string name_ = "(default)";
};

TEST(ArchiveVersion, AFailedReadWritesNothingAndPassesTheErrorOn) {
  FailingReads db;
  // Treating the failed read as an empty list would replace the stored versions with a single new
  // one, so the error has to come out.
  EXPECT_THROW(archiveVersionInDatabase(db, DocumentPath::fromSegments({"chatberichten", "m1"}), DocumentData{}),
               backend::BackendError);
  EXPECT_EQ(db.writes, 0);
}

}  // namespace
}  // namespace corvane::chatrun
