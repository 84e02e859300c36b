// Stores written before documents had an integer key: opening one migrates
// it in one transaction, keeping every document, index and answer, and a
// migration that fails leaves the store as it was.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "../src/local/document_codec.h"
#include "../src/local/local_document_database.h"
#include "backend_test_support.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/sha.h"
#include "corvane/core/sqlite_database.h"
#include "local_peer_content.h"

namespace corvane::backend::testing {
namespace {

const CollectionPath kMessages("chats/c1/messages");

// The queries whose answers must not change, through every kind of read:
// equality and range indexes, a cursor page, a collection group, by path.
std::vector<Query> sampleQueries() {
  return {
      Query(kMessages).whereEqualTo(FieldPath("kind"), DocumentValue("text")),
      Query(kMessages).whereGreaterThanOrEqualTo(FieldPath("n"), DocumentValue(std::int64_t{10})).orderBy(
          FieldPath("n")),
      Query(kMessages).orderBy(FieldPath("n")).startAfter({DocumentValue(std::int64_t{20})}).limit(5),
      Query::collectionGroup("messages").whereEqualTo(FieldPath("kind"), DocumentValue("image")),
      Query(kMessages).whereIn(FieldPath::documentId(), {DocumentValue("m3"), DocumentValue("m7")}),
      Query(CollectionPath("chats")),
  };
}

void writeSample(Backend& backend) {
  for (const char* name : {"(default)", "archive"}) {
    auto& db = backend.database(name);
    WriteBatch batch;
    for (int i = 0; i < 40; ++i) {
      const std::string id = "m" + std::to_string(i);
      batch.set(kMessages.document(id), {{"n", DocumentValue(std::int64_t{(i * 7) % 40})},
                                         {"kind", DocumentValue(i % 3 ? "text" : "image")},
                                         {"body", DocumentValue("line " + id)}});
      if (i % 10 == 0) batch.set(CollectionPath("chats/c2/messages").document(id), {{"kind", DocumentValue("image")}});
    }
    batch.set(DocumentPath("chats/c1"), {{"title", DocumentValue("Chat")}});
    batch.set(DocumentPath("chats/c2"), {{"title", DocumentValue("Other")}});
    db.commit(batch);
    db.commit(WriteBatch().update(kMessages.document("m5"), {{FieldPath("body"), DocumentValue("edited")}}));
    db.commit(WriteBatch().remove(kMessages.document("m6")));
  }
}

std::string shown(const DocumentSnapshot& doc) {
  std::string text = doc.path.string() + " ";
  if (!doc.exists()) return text + "missing";
  text += std::to_string(doc.createTime->seconds) + "." + std::to_string(doc.createTime->nanos) + " ";
  text += std::to_string(doc.updateTime->seconds) + "." + std::to_string(doc.updateTime->nanos) + " ";
  return text + local::encodeDocument(*doc.data);
}

// Every answer of both databases, as text.
std::vector<std::string> answers(Backend& backend) {
  std::vector<std::string> out;
  for (const char* name : {"(default)", "archive"}) {
    auto& db = backend.database(name);
    for (const Query& query : sampleQueries()) {
      out.push_back("query");
      for (const auto& doc : db.query(query).documents) out.push_back(shown(doc));
      out.push_back("count " + std::to_string(db.count(query)));
    }
    for (const char* path : {"chats/c1/messages/m5", "chats/c1/messages/m6", "chats/c2"})
      out.push_back(shown(db.get(DocumentPath(path))));
  }
  return out;
}

std::set<std::string> indexNames(core::SQLiteDatabase& sqlite) {
  std::set<std::string> names;
  for (const auto& row : sqlite.query("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'backend%'"))
    names.insert(*row.string("name"));
  return names;
}

std::int64_t storedVersion(core::SQLiteDatabase& sqlite) {
  return sqlite.queryOne("SELECT version FROM desktop_schema_versions WHERE store = 'backend_documents'")
      ->integer("version")
      .value_or(-1);
}

bool hasIntegerKey(core::SQLiteDatabase& sqlite) {
  return sqlite.queryOne("SELECT 1 FROM pragma_table_info('backend_documents') WHERE name = 'id'").has_value();
}

bool hasTimesColumn(core::SQLiteDatabase& sqlite) {
  return sqlite.queryOne("SELECT 1 FROM pragma_table_info('backend_documents') WHERE name = 'times'").has_value();
}

// A row's four time columns from its one `times` column: seconds in 8
// bytes, nanos in 4, little-endian, the create time first; one time only
// when the two are the same.
std::vector<std::int64_t> unpackedTimes(const core::Bytes& times) {
  if (times.size() != 24 && times.size() != 12) return {};
  const auto get = [&](std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{times[at + i]} << (8 * i);
    return value;
  };
  const std::size_t second = times.size() == 12 ? 0 : 12;
  return {static_cast<std::int64_t>(get(0, 8)), static_cast<std::int32_t>(static_cast<std::uint32_t>(get(8, 4))),
          static_cast<std::int64_t>(get(second, 8)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(get(second + 8, 4)))};
}

// Every stored row as the layout with four time columns holds it: database,
// path, collection, data, the times, version.
std::vector<core::SQLRow> rowsWithTimeColumns(core::SQLiteDatabase& sqlite) {
  if (!hasTimesColumn(sqlite))
    return sqlite.query(
        "SELECT database, path, collection, data, create_seconds, create_nanos, update_seconds, update_nanos, version "
        "FROM backend_documents ORDER BY database, path");
  return sqlite.query(
      "SELECT database, path, collection, data, times, version FROM backend_documents ORDER BY database, path");
}

// A row's four times, from either layout of them.
std::vector<std::int64_t> timesOf(const core::SQLRow& row) {
  if (row.contains("times")) return unpackedTimes(row.data("times").value_or(core::Bytes{}));
  std::vector<std::int64_t> times;
  for (const char* column : {"create_seconds", "create_nanos", "update_seconds", "update_nanos"})
    times.push_back(row.integer(column).value_or(-1));
  return times;
}

// Copies the documents table into `table` (made by `create`) with the
// times in four columns, as stores held them before.
void copyWithTimeColumns(core::SQLiteDatabase& sqlite, const std::string& create, const std::string& table) {
  sqlite.exec(create);
  for (const auto& row : rowsWithTimeColumns(sqlite)) {
    const auto times = timesOf(row);
    ASSERT_EQ(times.size(), 4u);
    sqlite.execute("INSERT INTO " + table +
                       " (database, path, collection, data, create_seconds, create_nanos, update_seconds, "
                       "update_nanos, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {*row.string("database"), *row.string("path"), *row.string("collection"), *row.string("data"),
                    times[0], times[1], times[2], times[3], *row.integer("version")});
  }
}

// The field indexes' names and statements.
std::vector<std::pair<std::string, std::string>> fieldIndexStatements(core::SQLiteDatabase& sqlite) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : sqlite.query("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND name LIKE "
                                      "'backend\\_field\\_%' ESCAPE '\\'"))
    out.emplace_back(*row.string("name"), *row.string("sql"));
  return out;
}

// Rewrites the documents table in the layout stores had before: keyed by
// (database, path) without a rowid, its indexes without the path at the
// end, at schema version 2.
void writeOldLayout(core::SQLiteDatabase& sqlite) {
  std::vector<std::pair<std::string, std::string>> fieldIndexes;
  for (auto [name, sql] : fieldIndexStatements(sqlite)) {
    const std::string tail = ", path)";
    if (sql.ends_with(tail)) sql = sql.substr(0, sql.size() - tail.size()) + ")";
    fieldIndexes.emplace_back(name, sql);
  }
  sqlite.exec("BEGIN");
  copyWithTimeColumns(sqlite,
                      "CREATE TABLE old_documents (database TEXT NOT NULL, path TEXT NOT NULL, collection TEXT NOT NULL,"
                      "  data TEXT NOT NULL, create_seconds INTEGER NOT NULL, create_nanos INTEGER NOT NULL,"
                      "  update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL, version INTEGER NOT NULL "
                      "  DEFAULT 0, PRIMARY KEY (database, path)) WITHOUT ROWID",
                      "old_documents");
  sqlite.exec(
      "DROP TABLE backend_documents;"
      "ALTER TABLE old_documents RENAME TO backend_documents;"
      "CREATE INDEX backend_documents_by_collection ON backend_documents(database, collection);"
      "UPDATE desktop_schema_versions SET version = 2 WHERE store = 'backend_documents';");
  for (const auto& [name, sql] : fieldIndexes) sqlite.exec(sql);
  sqlite.exec("COMMIT");
}

// A store with the sample written through the backend, and what it answers
// and holds before a migration's test turns it back into an older layout.
class SampleStoreTest : public ::testing::Test {
 protected:
  // Writes the sample and records its answers, indexes and rows.
  void recordSample() {
    {
      auto backend = open();
      writeSample(*backend);
      expected_ = answers(*backend);
    }
    core::SQLiteDatabase sqlite(file());
    expectedIndexes_ = indexNames(sqlite);
    expectedRows_ = rows(sqlite);
  }
  std::unique_ptr<LocalBackend> open() {
    BackendConfig config;
    config.dataFolder = folder_.path();
    return LocalBackend::open(config);
  }
  std::filesystem::path file() const { return folder_.path() / "backend" / "backend.sqlite"; }

 public:
  // Every stored row but those of "other", which a second process writes.
  // The times read the same from either layout of them.
  static std::vector<std::string> rows(core::SQLiteDatabase& sqlite) {
    std::vector<std::string> out;
    for (const auto& row : rowsWithTimeColumns(sqlite)) {
      if (row.string("path")->starts_with("other/")) continue;
      std::string text;
      for (const char* column : {"database", "path", "collection", "data"}) text += *row.string(column) + "|";
      const auto times = timesOf(row);
      if (times.size() != 4) text += "unreadable times|";
      for (const std::int64_t t : times) text += std::to_string(t) + "|";
      text += std::to_string(*row.integer("version")) + "|";
      out.push_back(text);
    }
    return out;
  }

 protected:
  TempFolder folder_;
  std::vector<std::string> expected_;
  std::vector<std::string> expectedRows_;
  std::set<std::string> expectedIndexes_;
};

class LocalStoreMigrationTest : public SampleStoreTest {
 protected:
  void SetUp() override {
    recordSample();
    core::SQLiteDatabase sqlite(file());
    writeOldLayout(sqlite);
    ASSERT_FALSE(hasIntegerKey(sqlite));
    ASSERT_EQ(storedVersion(sqlite), 2);
  }
  void expectMigrated() {
    core::SQLiteDatabase sqlite(file());
    EXPECT_TRUE(hasIntegerKey(sqlite));
    EXPECT_TRUE(hasTimesColumn(sqlite));
    EXPECT_EQ(storedVersion(sqlite), static_cast<std::int64_t>(local::LocalDocumentDatabase::migrations().size()));
    EXPECT_EQ(rows(sqlite), expectedRows_);
    EXPECT_EQ(indexNames(sqlite), expectedIndexes_);
  }
};

TEST_F(LocalStoreMigrationTest, OldStoreOpensMigratedWithEveryAnswerTheSame) {
  auto backend = open();
  EXPECT_EQ(answers(*backend), expected_);
  expectMigrated();

  // Listeners, commits and transactions work on the migrated store, and
  // versions go on from the stored sequence.
  auto& db = backend->database();
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::size_t> sizes;
  auto registration = db.listenQuery(
      sampleQueries().front(),
      [&](const QuerySnapshot& snapshot) {
        std::lock_guard lock(mutex);
        sizes.push_back(snapshot.documents.size());
        changed.notify_all();
      },
      [](const BackendError& error) { ADD_FAILURE() << error.what(); });
  const std::size_t before = db.query(sampleQueries().front()).documents.size();
  db.runTransaction(
      [&](Transaction& transaction) {
        const auto doc = transaction.get(kMessages.document("m5"));
        ASSERT_TRUE(doc.exists());
        transaction.set(kMessages.document("m100"), {{"kind", DocumentValue("text")}});
      });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return sizes.size() >= 2; }));
    EXPECT_EQ(sizes.front(), before);
    EXPECT_EQ(sizes.back(), before + 1);
  }
  registration.remove();

  // Opened again, nothing more is migrated and the answers stay.
  backend.reset();
  backend = open();
  EXPECT_TRUE(backend->database().get(kMessages.document("m100")).exists());
}

TEST_F(LocalStoreMigrationTest, FailedMigrationLeavesTheOldStoreUsable) {
  {
    // A table in the way of the migration's new one: it fails part way,
    // after taking the write lock and reading the indexes.
    core::SQLiteDatabase sqlite(file());
    sqlite.exec("CREATE TABLE backend_documents_keyed (x INTEGER)");
  }
  EXPECT_THROW(open(), BackendError);
  {
    core::SQLiteDatabase sqlite(file());
    EXPECT_FALSE(hasIntegerKey(sqlite));
    EXPECT_EQ(storedVersion(sqlite), 2);
    EXPECT_EQ(rows(sqlite), expectedRows_);
    EXPECT_EQ(indexNames(sqlite), expectedIndexes_);
    sqlite.exec("DROP TABLE backend_documents_keyed");
  }
  auto backend = open();
  EXPECT_EQ(answers(*backend), expected_);
  expectMigrated();
}

TEST_F(LocalStoreMigrationTest, TwoOpeningAtOnceMigrateOnce) {
  std::vector<std::unique_ptr<LocalBackend>> backends(2);
  std::vector<std::thread> threads;
  for (auto& backend : backends) threads.emplace_back([&] { backend = open(); });
  for (auto& thread : threads) thread.join();
  for (auto& backend : backends) {
    ASSERT_TRUE(backend);
    EXPECT_EQ(answers(*backend), expected_);
  }
  expectMigrated();
}


#ifdef CORVANE_LOCAL_PEER
// A second process killed at some moment of migrating a larger store: the
// store is then either the old one or the migrated one, whole, and opens
// with every answer the same.
TEST_F(LocalStoreMigrationTest, AProcessKilledWhileMigratingLeavesAWholeStore) {
  namespace fs = std::filesystem;
  {
    core::SQLiteDatabase sqlite(file());
    sqlite.exec(
        "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 29999) "
        "INSERT INTO backend_documents (database, path, collection, data, create_seconds, create_nanos, "
        "update_seconds, update_nanos, version) "
        "SELECT '(default)', 'bulk/b' || i, 'bulk', '{\"kind\":{\"s\":\"text\"}}', 1, 0, 1, 0, 1000000 + i FROM k;"
        "UPDATE backend_document_sequence SET value = 2000000;");
    expectedRows_ = rows(sqlite);
  }
  const fs::path pristine = folder_.path() / "pristine";
  fs::copy(folder_.path() / "backend", pristine, fs::copy_options::recursive);
  for (const int delayMs : {0, 10, 30, 60, 100, 200, 400}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    fs::remove_all(folder_.path() / "backend");
    fs::copy(pristine, folder_.path() / "backend", fs::copy_options::recursive);
    std::vector<std::string> args{CORVANE_LOCAL_PEER, "set", folder_.path().string(), "other/x", "1"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), nullptr), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    {
      core::SQLiteDatabase sqlite(file());
      EXPECT_EQ(hasIntegerKey(sqlite), storedVersion(sqlite) == 3);
      EXPECT_EQ(rows(sqlite), expectedRows_);
    }
    auto backend = open();
    EXPECT_EQ(answers(*backend), expected_);
    backend.reset();
    expectMigrated();
  }
}
#endif

#ifdef CORVANE_LOCAL_PEER
// Starts the second process's one set() on `folder`, with `environment`
// added to its own.
pid_t startPeerOn(const std::filesystem::path& folder, const std::vector<std::string>& environment) {
  std::vector<std::string> args{CORVANE_LOCAL_PEER, "set", folder.string(), "other/x", "1"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  return pid;
}

// Kills `peer` once it waits inside a migration (it writes `pause` there);
// whether it got there.
bool killWhenPaused(pid_t peer, const std::filesystem::path& pause) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(pause) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool paused = std::filesystem::exists(pause);
  ::kill(peer, SIGKILL);
  int status = 0;
  ::waitpid(peer, &status, 0);
  return paused;
}
#endif

// Stores that kept a row's create and update times in four columns: opening
// one moves them into one, in one transaction, with every document, index
// and answer the same.
void writeFourTimeColumns(core::SQLiteDatabase& sqlite) {
  const auto fieldIndexes = fieldIndexStatements(sqlite);
  sqlite.exec("BEGIN");
  copyWithTimeColumns(sqlite,
                      "CREATE TABLE four_times (id INTEGER PRIMARY KEY, database TEXT NOT NULL, path TEXT NOT NULL,"
                      "  collection TEXT NOT NULL, data TEXT NOT NULL, create_seconds INTEGER NOT NULL,"
                      "  create_nanos INTEGER NOT NULL, update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL,"
                      "  version INTEGER NOT NULL DEFAULT 0, UNIQUE (database, path))",
                      "four_times");
  sqlite.exec(
      "DROP TABLE backend_documents;"
      "ALTER TABLE four_times RENAME TO backend_documents;"
      "CREATE INDEX backend_documents_by_collection ON backend_documents(database, collection, path);");
  for (const auto& [name, sql] : fieldIndexes) sqlite.exec(sql);
  sqlite.exec("COMMIT");
}

class LocalTimesMigrationTest : public SampleStoreTest {
 protected:
  void SetUp() override {
    recordSample();
    core::SQLiteDatabase sqlite(file());
    ASSERT_GE(fieldIndexStatements(sqlite).size(), 2u);
    writeFourTimeColumns(sqlite);
    ASSERT_FALSE(hasTimesColumn(sqlite));
    ASSERT_EQ(rows(sqlite), expectedRows_);
    ASSERT_EQ(indexNames(sqlite), expectedIndexes_);
  }
  // The store as SetUp wrote it (`migrated`: or with its times moved).
  void expectStore(bool migrated) {
    core::SQLiteDatabase sqlite(file());
    EXPECT_EQ(hasTimesColumn(sqlite), migrated);
    EXPECT_EQ(storedVersion(sqlite), static_cast<std::int64_t>(local::LocalDocumentDatabase::migrations().size()));
    EXPECT_EQ(rows(sqlite), expectedRows_);
    EXPECT_EQ(indexNames(sqlite), expectedIndexes_);
  }
};

TEST_F(LocalTimesMigrationTest, OpenMovesTheTimesWithEveryAnswerTheSame) {
  auto backend = open();
  expectStore(true);
  EXPECT_EQ(answers(*backend), expected_);
  {
    // Documents written once hold one time, the edited one (m5) both.
    core::SQLiteDatabase sqlite(file());
    std::set<std::int64_t> sizes;
    for (const auto& row : sqlite.query("SELECT DISTINCT length(times) AS n FROM backend_documents"))
      sizes.insert(*row.integer("n"));
    EXPECT_EQ(sizes, (std::set<std::int64_t>{12, 24}));
  }
  // A write after it keeps the create time and moves the update time.
  auto& db = backend->database();
  const DocumentPath m5 = kMessages.document("m5");
  const DocumentSnapshot before = db.get(m5);
  db.commit(WriteBatch().update(m5, {{FieldPath("body"), DocumentValue("again")}}));
  const DocumentSnapshot after = db.get(m5);
  EXPECT_EQ(after.createTime, before.createTime);
  EXPECT_GT(*after.updateTime, *before.updateTime);
  // Opened again, nothing is left to move.
  backend.reset();
  backend = open();
  EXPECT_EQ(backend->database().get(m5).updateTime, after.updateTime);
}

TEST_F(LocalTimesMigrationTest, AFailedMigrationLeavesTheStoreAsItWas) {
  {
    // A table in the way of the migration's new one: it fails after taking
    // the write lock.
    core::SQLiteDatabase sqlite(file());
    sqlite.exec("CREATE TABLE backend_documents_timed (x INTEGER)");
  }
  EXPECT_THROW(open(), BackendError);
  expectStore(false);
  {
    core::SQLiteDatabase sqlite(file());
    sqlite.exec("DROP TABLE backend_documents_timed");
  }
  auto backend = open();
  expectStore(true);
  EXPECT_EQ(answers(*backend), expected_);
}

TEST_F(LocalTimesMigrationTest, UnreadableTimesHideTheRowAndReportItByPath) {
  {
    auto backend = open();
  }
  {
    core::SQLiteDatabase sqlite(file());
    sqlite.execute(
        "UPDATE backend_documents SET times = x'0102' WHERE database = '(default)' AND path = 'chats/c1/messages/m3'");
    // Nanos past a second.
    sqlite.execute(
        "UPDATE backend_documents SET times = x'010000000000000000ca9a3b010000000000000000000000' "
        "WHERE database = '(default)' AND path = 'chats/c1/messages/m4'");
  }
  auto backend = open();
  for (const char* name : {"(default)", "archive"}) {
    auto& db = backend->database(name);
    const auto all = db.query(Query(kMessages));
    const bool defaultDatabase = std::string_view(name) == "(default)";
    for (const char* id : {"m3", "m4"}) {
      const bool shown = std::any_of(all.documents.begin(), all.documents.end(),
                                     [&](const DocumentSnapshot& doc) { return doc.path.id() == id; });
      EXPECT_EQ(shown, !defaultDatabase) << name << " " << id;
      if (defaultDatabase) {
        EXPECT_THROW(db.get(kMessages.document(id)), BackendError) << id;
      } else {
        EXPECT_TRUE(db.get(kMessages.document(id)).exists()) << id;
      }
    }
    // Written again, the document is whole.
    if (defaultDatabase) {
      db.commit(WriteBatch().set(kMessages.document("m3"), {{"kind", DocumentValue("text")}}));
      EXPECT_TRUE(db.get(kMessages.document("m3")).exists());
    }
  }
}

#ifdef CORVANE_LOCAL_PEER
TEST_F(LocalTimesMigrationTest, TwoProcessesOpeningAtOnceBothSucceed) {
  const pid_t peer = startPeerOn(folder_.path(), {});
  auto backend = open();
  int status = 0;
  ASSERT_EQ(::waitpid(peer, &status, 0), peer);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(answers(*backend), expected_);
  EXPECT_TRUE(backend->database().get(DocumentPath("other/x")).exists());
  expectStore(true);
}

// A process killed part way (the table copied, one index made again): the
// store keeps its four time columns, whole, and the next open migrates it.
TEST_F(LocalTimesMigrationTest, AProcessKilledMidwayLeavesTheStoreAsItWas) {
  const std::filesystem::path pause = folder_.path() / "paused";
  const pid_t peer =
      startPeerOn(folder_.path(), {std::string(testing::kMigrationPauseVariable) + "=" + pause.string()});
  ASSERT_TRUE(killWhenPaused(peer, pause)) << "the second process never reached the migration";
  expectStore(false);
  auto backend = open();
  expectStore(true);
  EXPECT_EQ(answers(*backend), expected_);
  EXPECT_FALSE(backend->database().get(DocumentPath("other/x")).exists());
}
#endif

// Stores whose equality indexes hold a number in the form it was written
// (1 and 1.0 as two entries): opening one makes those indexes again with
// one form for query-equal numbers, in one transaction, with every answer
// the same.
const CollectionPath kScores("scores");

std::vector<Query> numberQueries() {
  std::vector<Query> out = sampleQueries();
  for (const DocumentValue& v : {DocumentValue(std::int64_t{3}), DocumentValue(3.0), DocumentValue(std::int64_t{0}),
                                 DocumentValue(-0.0), DocumentValue(1.5), DocumentValue(std::int64_t{1} << 60),
                                 DocumentValue(std::numeric_limits<double>::quiet_NaN())}) {
    out.push_back(Query(kScores).whereEqualTo(FieldPath("n"), v));
    out.push_back(Query(kScores).whereEqualTo(FieldPath("meta.k"), v));
  }
  out.push_back(Query(kScores).whereIn(FieldPath("n"), {DocumentValue(std::int64_t{2}), DocumentValue(5.0)}));
  out.push_back(Query(kScores).whereEqualTo(FieldPath("n"), DocumentValue(std::int64_t{4})).limit(2));
  return out;
}

void writeNumbers(Backend& backend) {
  for (const char* name : {"(default)", "archive"}) {
    WriteBatch batch;
    for (int i = 0; i < 60; ++i) {
      // Integers and doubles of the same values, and a few that are neither.
      DocumentValue n = i % 2 ? DocumentValue(std::int64_t{i % 7}) : DocumentValue(static_cast<double>(i % 7));
      if (i % 13 == 0) n = DocumentValue(-0.0);
      if (i % 17 == 0) n = DocumentValue(1.5);
      if (i % 19 == 0) n = DocumentValue(std::ldexp(1.0, 60));
      if (i == 23) n = DocumentValue(std::numeric_limits<double>::quiet_NaN());
      batch.set(kScores.document("s" + std::to_string(i)),
                {{"n", n}, {"meta", DocumentValue(DocumentData{{"k", n}})}, {"kind", DocumentValue("score")}});
    }
    backend.database(name).commit(batch);
  }
}

std::vector<std::string> numberAnswers(Backend& backend) {
  std::vector<std::string> out;
  for (const char* name : {"(default)", "archive"}) {
    auto& db = backend.database(name);
    for (const Query& query : numberQueries()) {
      out.push_back("query");
      for (const auto& doc : db.query(query).documents) out.push_back(doc.path.string());
      out.push_back("count " + std::to_string(db.count(query)));
    }
  }
  return out;
}

// Equality indexes of either form, by name.
std::set<std::string> equalityIndexes(core::SQLiteDatabase& sqlite, bool twoForm) {
  std::set<std::string> names;
  const std::string pattern = twoForm ? "%(CASE WHEN json_valid(data) THEN json_extract(data, %"
                                       : "%(CASE WHEN json_valid(data) THEN CASE json_type(data, %";
  for (const auto& row : sqlite.query("SELECT name FROM sqlite_master WHERE type = 'index' AND sql LIKE ?", {pattern}))
    names.insert(*row.string("name"));
  return names;
}

// Rewrites the store's equality indexes as stores made them before: on the
// field's stored text as it is.
void writeTwoFormIndexes(core::SQLiteDatabase& sqlite) {
  sqlite.exec("BEGIN");
  for (const auto& name : equalityIndexes(sqlite, false)) sqlite.exec("DROP INDEX " + name);
  for (const char* path : {"$.\"kind\"", "$.\"n\"", "$.\"meta\".m.\"k\""}) {
    const std::string expression = std::string("(CASE WHEN json_valid(data) THEN json_extract(data, '") + path + "') END)";
    const std::string name = "backend_field_" + core::sha256Hex(expression).substr(0, 24);
    sqlite.exec("CREATE INDEX " + name + " ON backend_documents(database, collection, " + expression + ", path)");
  }
  sqlite.exec("COMMIT");
}

class LocalNumberIndexMigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      auto backend = open();
      writeSample(*backend);
      writeNumbers(*backend);
      expected_ = numberAnswers(*backend);
    }
    core::SQLiteDatabase sqlite(file());
    expectedIndexes_ = indexNames(sqlite);
    ASSERT_EQ(equalityIndexes(sqlite, false).size(), 3u);
    expectedRows_ = LocalStoreMigrationTest::rows(sqlite);
    writeTwoFormIndexes(sqlite);
    twoFormIndexes_ = equalityIndexes(sqlite, true);
    ASSERT_EQ(twoFormIndexes_.size(), 3u);
  }
  std::unique_ptr<LocalBackend> open() {
    BackendConfig config;
    config.dataFolder = folder_.path();
    return LocalBackend::open(config);
  }
  std::filesystem::path file() const { return folder_.path() / "backend" / "backend.sqlite"; }
  void expectMigrated() {
    core::SQLiteDatabase sqlite(file());
    EXPECT_TRUE(equalityIndexes(sqlite, true).empty());
    EXPECT_EQ(indexNames(sqlite), expectedIndexes_);
    EXPECT_EQ(LocalStoreMigrationTest::rows(sqlite), expectedRows_);
  }
#ifdef CORVANE_LOCAL_PEER
  pid_t startPeer(const std::vector<std::string>& environment = {}) { return startPeerOn(folder_.path(), environment); }
#endif

  TempFolder folder_;
  std::vector<std::string> expected_;
  std::vector<std::string> expectedRows_;
  std::set<std::string> expectedIndexes_;
  std::set<std::string> twoFormIndexes_;
};

TEST_F(LocalNumberIndexMigrationTest, OpenMakesTheIndexesAgainWithEveryAnswerTheSame) {
  auto backend = open();
  expectMigrated();
  EXPECT_EQ(numberAnswers(*backend), expected_);
  // Writes after the migration are indexed in the one form too.
  backend->database().commit(WriteBatch().set(kScores.document("late"), {{"n", DocumentValue(3.0)}}));
  const auto three = backend->database().query(Query(kScores).whereEqualTo(FieldPath("n"), DocumentValue(std::int64_t{3})));
  EXPECT_TRUE(std::any_of(three.documents.begin(), three.documents.end(),
                          [](const DocumentSnapshot& doc) { return doc.path.id() == "late"; }));
  // Opened again, nothing is left to make again.
  backend.reset();
  backend = open();
  core::SQLiteDatabase sqlite(file());
  EXPECT_TRUE(equalityIndexes(sqlite, true).empty());
  EXPECT_EQ(indexNames(sqlite), expectedIndexes_);
}

TEST_F(LocalNumberIndexMigrationTest, AFailedRemakeLeavesTheOldIndexesAndTheStoreUsable) {
  {
    // A damaged row fails making an index on it (json_valid is true, the
    // path is not): here a view in the way of the index's name does.
    core::SQLiteDatabase sqlite(file());
    const std::string expression = "(CASE WHEN json_valid(data) THEN CASE json_type(data, '$.\"n\".d') WHEN "
                                   "'integer' THEN '{\"i\":\"' || json_extract(data, '$.\"n\".d') || '\"}' ELSE "
                                   "json_extract(data, '$.\"n\"') END END)";
    sqlite.exec("CREATE TABLE backend_field_" + core::sha256Hex(expression).substr(0, 24) + " (x INTEGER)");
  }
  EXPECT_THROW(open(), BackendError);
  {
    core::SQLiteDatabase sqlite(file());
    EXPECT_EQ(equalityIndexes(sqlite, true), twoFormIndexes_);
    EXPECT_TRUE(equalityIndexes(sqlite, false).empty());
    EXPECT_EQ(LocalStoreMigrationTest::rows(sqlite), expectedRows_);
    sqlite.exec("DROP TABLE backend_field_" + core::sha256Hex(std::string(
        "(CASE WHEN json_valid(data) THEN CASE json_type(data, '$.\"n\".d') WHEN 'integer' THEN '{\"i\":\"' || "
        "json_extract(data, '$.\"n\".d') || '\"}' ELSE json_extract(data, '$.\"n\"') END END)")).substr(0, 24));
  }
  auto backend = open();
  expectMigrated();
  EXPECT_EQ(numberAnswers(*backend), expected_);
}

#ifdef CORVANE_LOCAL_PEER
TEST_F(LocalNumberIndexMigrationTest, TwoProcessesOpeningAtOnceBothSucceed) {
  const pid_t peer = startPeer();
  auto backend = open();
  int status = 0;
  ASSERT_EQ(::waitpid(peer, &status, 0), peer);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(numberAnswers(*backend), expected_);
  EXPECT_TRUE(backend->database().get(DocumentPath("other/x")).exists());
  expectMigrated();
}

// A process killed part way (one index made again, the others not yet):
// the store keeps every old index, whole, and the next open migrates it.
TEST_F(LocalNumberIndexMigrationTest, AProcessKilledMidwayLeavesTheOldIndexes) {
  const std::filesystem::path pause = folder_.path() / "paused";
  const pid_t peer = startPeer({std::string(testing::kMigrationPauseVariable) + "=" +
                                pause.string()});
  ASSERT_TRUE(killWhenPaused(peer, pause)) << "the second process never reached the migration";
  {
    core::SQLiteDatabase sqlite(file());
    EXPECT_EQ(equalityIndexes(sqlite, true), twoFormIndexes_);
    EXPECT_TRUE(equalityIndexes(sqlite, false).empty());
    EXPECT_EQ(LocalStoreMigrationTest::rows(sqlite), expectedRows_);
  }
  auto backend = open();
  expectMigrated();
  EXPECT_EQ(numberAnswers(*backend), expected_);
  EXPECT_FALSE(backend->database().get(DocumentPath("other/x")).exists());
}
#endif

}  // namespace
}  // namespace corvane::backend::testing
