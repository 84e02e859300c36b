// The behaviour every backend shows, whatever carries it. Instantiated once
// per implementation (see backend_test_support.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

#include "backend_test_support.h"
#include "corvane/backend/functions.h"

namespace corvane::backend::testing {

// mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
// finished name is read back from the same string. path_ is set only after the folder exists.
TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-backend-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The overload with an error code keeps remove_all from reporting a failed removal by exception,
// which must not leave a destructor. A folder that cannot be removed does not fail the test.
TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The last block is usually short, which makes read fail although bytes arrived, so gcount decides
// whether to go on. A file of 10000 bytes gives 8192, then 1808 from a failed read, then 0, which
// ends the loop. A file that cannot be opened reads as an empty string.
std::string readFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string out;
  char buffer[8192];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) out.append(buffer, static_cast<std::size_t>(in.gcount()));
  return out;
}

// Builds a new harness for each test from the test parameter, which is how the same test body runs
// against several implementations.
void BackendBehaviourTest::SetUp() { harness_ = GetParam().make(folder_.path()); }
// GoogleTest calls this before it destroys the fixture, so the harness lets go of its files before
// the fixture's own members are destroyed. The locals of the test body, listener registrations
// among them, are gone by then.
void BackendBehaviourTest::TearDown() { harness_.reset(); }

namespace {

using core::JSONValue;
using namespace std::chrono_literals;

// Collects what listeners deliver on their notifier thread; waits are bounded
// only as a guard against a hanging test, never as the thing measured.
template <class T>
class Inbox {
 public:
  // The inner scope releases the mutex before the notification, so a woken waiter does not at once
  // block on it again.
  void put(const T& value) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(value);
    }
    changed_.notify_all();
  }
  // The item at `index`, once it has arrived.
  T at(std::size_t index) {
    // Items are never taken out, so an index counts deliveries from the start and can be asked for
    // again. The item is returned as a copy, because a later put may move the vector's storage.
    std::unique_lock lock(mutex_);
    const bool arrived = changed_.wait_for(lock, 10s, [&] { return items_.size() > index; });
    // Thrown in the test thread, this ends the test as a failure instead of letting it hang.
    if (!arrived) throw std::runtime_error("listener delivered nothing");
    return items_[index];
  }
  // Counts what has arrived so far without waiting, so it says nothing about deliveries still on
  // their way.
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  // Guards items_, which the notifier thread fills while the test thread reads.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<T> items_;
};

// Turns an expected throw into a value that can be compared. Exceptions of other types pass
// through and fail the test on their own.
template <class F>
BackendErrorCode backendErrorOf(F&& body) {
  try {
    body();
  } catch (const BackendError& error) {
    return error.code();
  }
  // Without a throw the failure is recorded here, and the code returned next only gives the caller
  // something to compare.
  ADD_FAILURE() << "no BackendError";
  return BackendErrorCode::internal;
}

// Holds values that are easily damaged on the way. The count would become 9007199254740992 as a
// double, the ratio is a whole number that could come back as an integer, and the blob has bytes
// that are not text. The list mixes types, and the nested map is two levels deep.
DocumentData sampleDocument() {
  return DocumentData{
      {"count", DocumentValue(std::int64_t{9'007'199'254'740'993})},  // 2^53 + 1 stays exact
      {"ratio", DocumentValue(2.0)},
      {"name", DocumentValue("Ünïcode ✓")},
      {"flag", DocumentValue(true)},
      {"nothing", DocumentValue(nullptr)},
      {"when", DocumentValue(Timestamp{1'700'000'000, 123'456'000})},
      {"blob", DocumentValue(core::Bytes{0, 1, 255})},
      {"ref", DocumentValue(DocumentReference{"(default)", "chats/c1"})},
      {"where", DocumentValue(GeoPoint{52.1, 4.3})},
      {"list", DocumentValue(DocumentValue::Array{DocumentValue(1), DocumentValue("x")})},
      {"nested", DocumentValue(DocumentData{{"deep", DocumentValue(DocumentData{{"x", DocumentValue(1)}})}})},
  };
}

// ---- documents ------------------------------------------------------------

TEST_P(BackendBehaviourTest, StoredDocumentReadsBackWithEveryTypeKept) {
  const DocumentPath path("chats/c1");
  db().commit(WriteBatch().set(path, sampleDocument()));
  const DocumentSnapshot snapshot = db().get(path, Source::server);
  ASSERT_TRUE(snapshot.exists());
  EXPECT_EQ(*snapshot.data, sampleDocument());
  // The kinds are checked by themselves because 2.0 written out as 2 could return as an integer
  // with the same numeric value.
  EXPECT_EQ(snapshot.get("count")->kind(), DocumentValue::Kind::integer);
  EXPECT_EQ(snapshot.get("ratio")->kind(), DocumentValue::Kind::doubleValue);
  // A dotted name given to get walks into nested maps, here nested, then deep, then x.
  EXPECT_EQ(*snapshot.get("nested.deep.x"), DocumentValue(1));
  EXPECT_TRUE(snapshot.updateTime.has_value());
}

TEST_P(BackendBehaviourTest, MissingDocumentIsAbsentNotAnError) {
  const DocumentSnapshot snapshot = db().get(DocumentPath("chats/none"));
  EXPECT_FALSE(snapshot.exists());
  // The snapshot of an absent document still knows its id, taken from the path that was asked for.
  EXPECT_EQ(snapshot.id(), "none");
}

TEST_P(BackendBehaviourTest, SetReplacesAndSetMergeKeepsOtherFields) {
  const DocumentPath path("chats/c1");
  db().commit(WriteBatch().set(path, {{"a", DocumentValue(1)},
                                      {"m", DocumentValue(DocumentData{{"x", DocumentValue(1)},
                                                                       {"y", DocumentValue(2)}})}}));
  // The merge goes into the map m key by key: y changes from 2 to 3 while x stays 1, and a is left
  // alone because the merge does not name it.
  db().commit(WriteBatch().setMerge(
      path, {{"b", DocumentValue(2)}, {"m", DocumentValue(DocumentData{{"y", DocumentValue(3)}})}}));
  DocumentData expected{{"a", DocumentValue(1)},
                        {"b", DocumentValue(2)},
                        {"m", DocumentValue(DocumentData{{"x", DocumentValue(1)}, {"y", DocumentValue(3)}})}};
  EXPECT_EQ(*db().get(path).data, expected);

  // A plain set afterwards drops a, b and m, so only c is left.
  db().commit(WriteBatch().set(path, {{"c", DocumentValue(3)}}));
  EXPECT_EQ(*db().get(path).data, (DocumentData{{"c", DocumentValue(3)}}));
}

TEST_P(BackendBehaviourTest, UpdateWritesFieldPathsAndKeepsTheRest) {
  const DocumentPath path("chats/c1");
  db().commit(WriteBatch().set(
      path, {{"a", DocumentValue(1)}, {"meta", DocumentValue(DocumentData{{"keep", DocumentValue(true)}})}}));
  // meta.sub does not exist yet and has to be created on the way to level, while meta.keep shows
  // that writing inside a map does not replace the map.
  db().commit(WriteBatch().update(path, {{FieldPath("meta.status"), DocumentValue("publish")},
                                         {FieldPath("meta.sub.level"), DocumentValue(2)}}));
  const DocumentSnapshot snapshot = db().get(path);
  EXPECT_EQ(*snapshot.get("a"), DocumentValue(1));
  EXPECT_EQ(*snapshot.get("meta.keep"), DocumentValue(true));
  EXPECT_EQ(*snapshot.get("meta.status"), DocumentValue("publish"));
  EXPECT_EQ(*snapshot.get("meta.sub.level"), DocumentValue(2));
}

TEST_P(BackendBehaviourTest, FailedWriteLeavesTheWholeBatchUnapplied) {
  const DocumentPath kept("chats/kept");
  db().commit(WriteBatch().set(kept, {{"v", DocumentValue(1)}}));
  WriteBatch batch;
  batch.set(DocumentPath("chats/new"), {{"v", DocumentValue(1)}});
  batch.set(kept, {{"v", DocumentValue(2)}});
  // The failing write comes last on purpose. The two before it are valid by themselves, so a
  // backend that applied writes one by one would already have stored them.
  batch.update(DocumentPath("chats/missing"), {{FieldPath("v"), DocumentValue(1)}});
  EXPECT_EQ(backendErrorOf([&] { db().commit(batch); }), BackendErrorCode::notFound);
  EXPECT_FALSE(db().get(DocumentPath("chats/new")).exists());
  // Still 1, not the 2 that the batch would have written.
  EXPECT_EQ(*db().get(kept).get("v"), DocumentValue(1));
}

TEST_P(BackendBehaviourTest, CreateRefusesAnExistingDocument) {
  const DocumentPath path("chats/c1");
  db().commit(WriteBatch().create(path, {{"v", DocumentValue(1)}}));
  // The second create carries another value, so the check after it can tell a refused write from
  // one that replaced the document.
  EXPECT_EQ(backendErrorOf([&] { db().commit(WriteBatch().create(path, {{"v", DocumentValue(2)}})); }),
            BackendErrorCode::alreadyExists);
  EXPECT_EQ(*db().get(path).get("v"), DocumentValue(1));
}

TEST_P(BackendBehaviourTest, DeleteRemovesAndDeletingMissingIsFine) {
  const DocumentPath path("chats/c1");
  db().commit(WriteBatch().set(path, {{"v", DocumentValue(1)}}));
  db().commit(WriteBatch().remove(path));
  EXPECT_FALSE(db().get(path).exists());
  // Unlike an update, a delete does not need its document to exist.
  EXPECT_NO_THROW(db().commit(WriteBatch().remove(path)));
}

TEST_P(BackendBehaviourTest, ServerTimestampBecomesTheCommitTime) {
  const DocumentPath path("chats/c1");
  // One placeholder is at the top level and one inside a map, so the replacement has to reach
  // nested values too.
  const CommitResult result = db().commit(WriteBatch().set(
      path, {{"created", DocumentValue::serverTimestamp()},
             {"meta", DocumentValue(DocumentData{{"lastModifiedDate", DocumentValue::serverTimestamp()}})}}));
  const DocumentSnapshot snapshot = db().get(path);
  // A fatal check, since the next line dereferences the timestamp.
  ASSERT_EQ(snapshot.get("created")->kind(), DocumentValue::Kind::timestamp);
  // Both fields equal the commit time that commit returned, so one commit uses one time for all
  // its placeholders.
  EXPECT_EQ(*snapshot.get("created")->timestampValue(), result.commitTime);
  EXPECT_EQ(*snapshot.get("meta.lastModifiedDate")->timestampValue(), result.commitTime);
}

TEST_P(BackendBehaviourTest, SubcollectionsAreSeparateFromTheirParent) {
  db().commit(WriteBatch()
                  .set(DocumentPath("accounts/u1"), {{"kind", DocumentValue("account")}})
                  .set(DocumentPath("accounts/u1/transcripties/t1"), {{"kind", DocumentValue("t")}}));
  // The document t1 lies below accounts/u1 but is not part of the accounts collection, so the
  // count stays 1.
  EXPECT_EQ(db().query(Query(CollectionPath("accounts"))).size(), 1u);
  const QuerySnapshot sub = db().query(Query(CollectionPath("accounts/u1/transcripties")));
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub.documents[0].id(), "t1");
}

TEST_P(BackendBehaviourTest, NamedDatabasesHoldTheirOwnDocuments) {
  const DocumentPath path("chats/c1");
  backend().database("tenant-a").commit(WriteBatch().set(path, {{"v", DocumentValue("a")}}));
  // The same path is written in tenant-a only, so finding it here would mean that the two
  // databases share documents.
  EXPECT_FALSE(db().get(path).exists());
  EXPECT_EQ(*backend().database("tenant-a").get(path).get("v"), DocumentValue("a"));
  // Asking twice gives the same object, compared by address, so a reference from an earlier call
  // and a later one act on the same database object.
  EXPECT_EQ(&backend().database("tenant-a"), &backend().database("tenant-a"));
  EXPECT_EQ(backend().database("tenant-a").name(), "tenant-a");
}

TEST_P(BackendBehaviourTest, BadDatabaseNameIsRefused) {
  // Among the refused forms are a capital letter, a slash, a step to the parent folder, a leading
  // hyphen and a word in parentheses.
  for (const char* name : {"", "Tenant", "a/b", "../x", "-a", "(other)"}) {
    EXPECT_EQ(backendErrorOf([&] { backend().database(name); }), BackendErrorCode::invalidPath) << name;
  }
}

TEST_P(BackendBehaviourTest, DocumentReferenceToAnotherDatabaseIsRefused) {
  // A reference must be valid as a path; a malformed one is refused at write.
  EXPECT_EQ(backendErrorOf([&] {
              // The path chats has one segment, the form of a collection, while a document path
              // such as chats/c1 alternates collection and id. The database named here is
              // (default), so it is the path that causes the refusal.
              db().commit(WriteBatch().set(DocumentPath("chats/c1"),
                                           {{"ref", DocumentValue(DocumentReference{"(default)", "chats"})}}));
            }),
            BackendErrorCode::invalidArgument);
  EXPECT_FALSE(db().get(DocumentPath("chats/c1")).exists());
}

// ---- field transforms -----------------------------------------------------

TEST_P(BackendBehaviourTest, FieldTransformsApplyToTheStoredValues) {
  const DocumentPath path("counters/c1");
  // Each field prepares one transform below: numbers of both kinds, text where a number is
  // expected, a list with an element that will be added again, and an integer one short of the
  // largest.
  db().commit(WriteBatch().set(path, {{"n", DocumentValue(5)},
                                      {"d", DocumentValue(1.5)},
                                      {"s", DocumentValue("x")},
                                      {"tags", DocumentValue(DocumentValue::Array{DocumentValue("a"), DocumentValue("b")})},
                                      {"gone", DocumentValue(1)},
                                      {"big", DocumentValue(std::numeric_limits<std::int64_t>::max() - 1)},
                                      {"m", DocumentValue(DocumentData{{"k", DocumentValue(1)}, {"j", DocumentValue(2)}})}}));
  // One update carries a plain field and ten transforms on separate paths, so none of them
  // conflict. The increments cover an integer, a double, text, a missing field and an overflow.
  db().commit(WriteBatch().update(
      path, {{FieldPath("plain"), DocumentValue(true)}},
      {FieldTransform::increment("n", DocumentValue(2)), FieldTransform::increment("d", DocumentValue(1)),
       FieldTransform::increment("s", DocumentValue(3)), FieldTransform::increment("fresh", DocumentValue(0.5)),
       FieldTransform::increment("big", DocumentValue(5)),
       FieldTransform::arrayUnion("tags", {DocumentValue("b"), DocumentValue("c"), DocumentValue(1)}),
       FieldTransform::arrayRemove("x", {DocumentValue("a")}), FieldTransform::deleteField("gone"),
       FieldTransform::deleteField("m.k"), FieldTransform::deleteField("never")}));
  const DocumentSnapshot after = db().get(path);
  EXPECT_EQ(*after.get("n"), DocumentValue(7));
  // An integer plus an integer must stay an integer, which the value check alone might not show.
  EXPECT_EQ(after.get("n")->kind(), DocumentValue::Kind::integer);
  EXPECT_EQ(*after.get("d"), DocumentValue(2.5));
  // Text cannot be added to, so the operand 3 takes its place.
  EXPECT_EQ(*after.get("s"), DocumentValue(3));
  EXPECT_EQ(*after.get("fresh"), DocumentValue(0.5));
  // The stored max - 1 plus 5 stops at max instead of wrapping to a negative number.
  EXPECT_EQ(*after.get("big"), DocumentValue(std::numeric_limits<std::int64_t>::max()));
  // The b was there already and is not added again; c and 1 follow in the order given.
  EXPECT_EQ(*after.get("tags"), DocumentValue(DocumentValue::Array{DocumentValue("a"), DocumentValue("b"), DocumentValue("c"), DocumentValue(1)}));
  // Removing from a field that does not exist still creates it, as an empty array.
  EXPECT_EQ(*after.get("x"), DocumentValue(DocumentValue::Array{}));
  // A deleted field is gone, which get shows as nullptr, not as a stored null value. Deleting the
  // field called never, which was not there, raised no error.
  EXPECT_EQ(after.get("gone"), nullptr);
  EXPECT_EQ(*after.get("m"), DocumentValue(DocumentData{{"j", DocumentValue(2)}}));
  EXPECT_EQ(*after.get("plain"), DocumentValue(true));

  // Many elements at once into a long list: each added once, in the given
  // order, and only when no element equal to it (as queries compare) is there.
  {
    DocumentValue::Array stored;
    // With the 7 added below, the stored list has 301 elements.
    for (int i = 0; i < 300; ++i) stored.emplace_back(DocumentReference{db().name(), "scholen/s" + std::to_string(i)});
    stored.emplace_back(7);
    db().commit(WriteBatch().set(DocumentPath("counters/long"), {{"l", DocumentValue(stored)}}));
    // Seven elements are more than the four up to which applyFieldTransform walks the list for
    // each one, so this takes its lookup by sorted set. 7.0 equals the stored 7, s42 is present,
    // and the second new and the second x repeat elements added moments before. Three are left:
    // new, x and 8.
    db().commit(WriteBatch().update(
        DocumentPath("counters/long"), {},
        {FieldTransform::arrayUnion("l", {DocumentValue(DocumentReference{db().name(), "scholen/new"}), DocumentValue(7.0),
                                          DocumentValue(DocumentReference{db().name(), "scholen/s42"}), DocumentValue("x"),
                                          DocumentValue(DocumentReference{db().name(), "scholen/new"}), DocumentValue(8),
                                          DocumentValue("x")})}));
    DocumentValue::Array expected = stored;
    expected.emplace_back(DocumentReference{db().name(), "scholen/new"});
    expected.emplace_back("x");
    expected.emplace_back(8);
    EXPECT_EQ(*db().get(DocumentPath("counters/long")).get("l"), DocumentValue(expected));
  }

  // Elements are removed as queries compare them: 1.0 removes 1.
  db().commit(WriteBatch().update(path, {}, {FieldTransform::arrayRemove("tags", {DocumentValue("a"), DocumentValue(1.0)})}));
  // From a, b, c and 1 the removal takes a and 1, the latter matched by 1.0.
  EXPECT_EQ(*db().get(path).get("tags"), DocumentValue(DocumentValue::Array{DocumentValue("b"), DocumentValue("c")}));

  // A merge with transforms, on a document that does not exist yet.
  const DocumentPath other("counters/c2");
  // The merge creates the document, and the increment on the missing count starts from its
  // operand, 1.
  db().commit(WriteBatch().setMerge(other, {{"x", DocumentValue(1)}}, {FieldTransform::increment("count", DocumentValue(1))}));
  EXPECT_EQ(*db().get(other).data, (DocumentData{{"x", DocumentValue(1)}, {"count", DocumentValue(1)}}));
  // An update with only transforms still needs the document.
  EXPECT_EQ(backendErrorOf([&] {
              db().commit(WriteBatch().update(DocumentPath("counters/none"), {}, {FieldTransform::increment("n", DocumentValue(1))}));
            }),
            BackendErrorCode::notFound);
}

TEST_P(BackendBehaviourTest, ConcurrentIncrementsInTransactionsLoseNone) {
  const DocumentPath path("counters/t");
  db().commit(WriteBatch().set(path, {{"n", DocumentValue(0)}}));
  std::vector<std::thread> workers;
  // Four threads do five rounds with two increments each, one by plain commit and one in a
  // transaction, which makes the 40 checked at the end.
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      for (int j = 0; j < 5; ++j) {
        db().commit(WriteBatch().update(path, {}, {FieldTransform::increment("n", DocumentValue(1))}));
        try {
          db().runTransaction(
              [&](Transaction& t) {
                // The result is not used. The read makes the transaction depend on a document that
                // the other threads keep changing, which is the case under test.
                t.get(path);
                t.update(path, {}, {FieldTransform::increment("n", DocumentValue(1))});
              },
              TransactionOptions{50});
        } catch (const BackendError& e) {
          // An exception that leaves a thread's function ends the whole program, so it is recorded
          // here as a test failure.
          ADD_FAILURE() << e.what();
        }
      }
    });
  // Joining makes all increments complete before the count is read, and a std::thread that is
  // still joinable when destroyed would end the program.
  for (auto& w : workers) w.join();
  EXPECT_EQ(*db().get(path).get("n"), DocumentValue(40));
}

// A transaction that queries for the open tasks and closes them all: run
// concurrently with others that change the tasks it read, no task is
// closed twice and the count of closings is exact.
TEST_P(BackendBehaviourTest, QueriesInsideTransactionsSeeConsistentDocuments) {
  WriteBatch seed;
  // Six open tasks, each with its own counter of closings, so that a task closed twice shows up as
  // 2.
  for (int i = 0; i < 6; ++i)
    seed.set(DocumentPath("tasks/t" + std::to_string(i)), {{"open", DocumentValue(true)}, {"closings", DocumentValue(0)}});
  seed.set(DocumentPath("stats/s"), {{"closed", DocumentValue(0)}});
  db().commit(seed);
  // The limit of 2 makes concurrent workers pick the same first two tasks, so their transactions
  // really collide.
  const Query open = Query(CollectionPath("tasks")).whereEqualTo("open", DocumentValue(true)).limit(2);
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&] {
      // Three workers with two rounds could close twelve tasks, but there are six. Three
      // successful rounds close them, and the others must find an empty result.
      for (int round = 0; round < 2; ++round) {
        try {
          db().runTransaction(
              [&](Transaction& t) {
                const QuerySnapshot tasks = t.getQuery(open);
                // Read here because the transaction also changes this document, which all workers
                // share.
                t.get(DocumentPath("stats/s"));
                for (const auto& task : tasks.documents)
                  t.update(task.path, {{FieldPath("open"), DocumentValue(false)}},
                           {FieldTransform::increment("closings", DocumentValue(1))});
                // Adds the number of tasks this round closed, which is 0 for a round that found
                // none open.
                t.update(DocumentPath("stats/s"), {},
                         {FieldTransform::increment("closed", DocumentValue(static_cast<std::int64_t>(tasks.size())))});
              },
              TransactionOptions{50});
        } catch (const BackendError& e) {
          ADD_FAILURE() << e.what();
        }
      }
    });
  for (auto& w : workers) w.join();
  for (int i = 0; i < 6; ++i) {
    const DocumentSnapshot task = db().get(DocumentPath("tasks/t" + std::to_string(i)));
    // Both checks are needed: open set to false shows the task was closed, and closings equal to 1
    // shows it happened once.
    EXPECT_EQ(*task.get("open"), DocumentValue(false)) << i;
    EXPECT_EQ(*task.get("closings"), DocumentValue(1)) << i;
  }
  // The total is kept by the same transactions that close the tasks. If a task were counted by a
  // transaction whose task updates were lost, this would differ from 6.
  EXPECT_EQ(*db().get(DocumentPath("stats/s")).get("closed"), DocumentValue(6));
}

TEST_P(BackendBehaviourTest, ConflictingOrBadWritesAreRefusedWithNothingWritten) {
  const DocumentPath path("docs/a");
  db().commit(WriteBatch().set(path, {{"a", DocumentValue(DocumentData{{"c", DocumentValue(1)}})}}));
  // The batches are given as functions because building one already throws: add checks a write as
  // it comes in. Made here directly, the exception would escape before backendErrorOf could catch
  // it.
  const std::vector<std::pair<const char*, std::function<WriteBatch()>>> cases = {
      {"FieldInsideAnother",
       [&] { return WriteBatch().update(path, {{FieldPath("a"), DocumentValue(1)}, {FieldPath("a.c"), DocumentValue(2)}}); }},
      {"SameFieldTwice",
       [&] { return WriteBatch().update(path, {{FieldPath("b"), DocumentValue(1)}, {FieldPath("b"), DocumentValue(2)}}); }},
      {"TransformOnAWrittenField",
       [&] { return WriteBatch().update(path, {{FieldPath("a.c"), DocumentValue(1)}}, {FieldTransform::deleteField("a")}); }},
      {"DeleteFieldWithoutMerge",
       [&] { return WriteBatch().set(path, {{"x", DocumentValue(1)}}, {FieldTransform::deleteField("a")}); }},
      {"IncrementByText", [&] { return WriteBatch().update(path, {}, {FieldTransform::increment("n", DocumentValue("1"))}); }},
      {"UnionOfArrays",
       [&] { return WriteBatch().update(path, {}, {FieldTransform::arrayUnion("t", {DocumentValue(DocumentValue::Array{})})}); }},
      {"TransformOnTheId",
       [&] { return WriteBatch().update(path, {}, {FieldTransform::increment(FieldPath::documentId(), DocumentValue(1))}); }},
  };
  for (const auto& c : cases) {
    const auto& build = c.second;
    // build runs inside the guarded body, so the error counts whether it comes from building the
    // batch or from the commit.
    EXPECT_EQ(backendErrorOf([&] { db().commit(build()); }), BackendErrorCode::invalidArgument) << c.first;
    // In a transaction the error arises inside the body and has to come out of runTransaction with
    // its code unchanged.
    EXPECT_EQ(backendErrorOf([&] { db().runTransaction([&](Transaction& t) { t.apply(build().writes().front()); }); }),
              BackendErrorCode::invalidArgument)
        << c.first;
  }
  // Each refused case leaves the document as it was seeded, with a.c still 1.
  EXPECT_EQ(*db().get(path).data, (DocumentData{{"a", DocumentValue(DocumentData{{"c", DocumentValue(1)}})}}));
}

// A transform runs after the fields the write sets, also inside one of them:
// a map written with a server time inside it, and a counter in a map set by
// the same update.
TEST_P(BackendBehaviourTest, TransformsRunAfterTheFieldsTheyLieIn) {
  const DocumentPath path("docs/t");
  db().commit(WriteBatch().set(path, {{"k", DocumentValue(1)}}));
  // s is set to a map with k and then gains count through the transform. checkWrite allows this
  // because fields and increments are compared in separate lists.
  db().commit(WriteBatch().update(
      path, {{FieldPath("m"), DocumentValue(DocumentData{{"x", DocumentValue(1)}, {"at", DocumentValue::serverTimestamp()}})},
             {FieldPath("s"), DocumentValue(DocumentData{{"k", DocumentValue(1)}})}},
      {FieldTransform::increment("s.count", DocumentValue(2))}));
  const DocumentSnapshot doc = db().get(path);
  ASSERT_TRUE(doc.exists());
  EXPECT_EQ(*doc.get("m.x"), DocumentValue(1));
  // Checked fatally, since the next line reads through the pointer.
  ASSERT_NE(doc.get("m.at"), nullptr);
  EXPECT_TRUE(doc.get("m.at")->timestampValue().has_value());
  // The map that was just written keeps its k, and the increment starts count at 2 because there
  // was no earlier value.
  EXPECT_EQ(*doc.get("s"), DocumentValue(DocumentData{{"k", DocumentValue(1)}, {"count", DocumentValue(2)}}));
  // Two transforms of one field still conflict.
  EXPECT_EQ(backendErrorOf([&] {
              // Both increments name n and land in the same list of checkWrite, which refuses
              // equal paths. Otherwise the result would depend on whether the two were added
              // together.
              db().commit(WriteBatch().update(path, {}, {FieldTransform::increment("n", DocumentValue(1)),
                                                         FieldTransform::increment("n", DocumentValue(1))}));
            }),
            BackendErrorCode::invalidArgument);
}

TEST_P(BackendBehaviourTest, MergeOfAnEmptyMapReplacesTheMap) {
  const DocumentPath path("docs/m");
  db().commit(WriteBatch().set(path, {{"m", DocumentValue(DocumentData{{"a", DocumentValue(1)}})}, {"k", DocumentValue(1)}}));
  // An empty map has no keys to merge one by one, so it is written as a value and a disappears.
  // The field k is not named and stays.
  db().commit(WriteBatch().setMerge(path, {{"m", DocumentValue(DocumentData{})}}));
  EXPECT_EQ(*db().get(path).data, (DocumentData{{"m", DocumentValue(DocumentData{})}, {"k", DocumentValue(1)}}));
}

TEST_P(BackendBehaviourTest, ReferenceWithoutDatabaseNamesTheDefaultOne) {
  const DocumentPath path("docs/r");
  // The document is written in tenant-a, but the reference comes back naming (default), so the
  // database that holds the document is not used to complete it.
  db("tenant-a").commit(WriteBatch().set(path, {{"r", DocumentValue(DocumentReference{"", "chats/c1"})}}));
  EXPECT_EQ(*db("tenant-a").get(path).get("r"), DocumentValue(DocumentReference{"(default)", "chats/c1"}));
}

// ---- queries --------------------------------------------------------------

DocumentValue tags(std::initializer_list<const char*> values) {
  DocumentValue::Array array;
  for (const char* v : values) array.emplace_back(v);
  return DocumentValue(std::move(array));
}

// Keeps the result order, so comparing with a list of ids checks the sorting as well as the
// selection.
std::vector<std::string> ids(const QuerySnapshot& snapshot) {
  std::vector<std::string> out;
  for (const auto& d : snapshot.documents) out.push_back(d.id());
  return out;
}

// Documents of every type rank under "n", some without it.
void seedItems(DocumentDatabase& db) {
    // Items a and b hold 1 and 1.0, which queries treat as equal, so their order depends on the id
    // alone. The tags of c are empty, and d to h have none.
    WriteBatch batch;
    batch.set(DocumentPath("items/a"), {{"n", DocumentValue(1)}, {"tags", tags({"x", "y"})}, {"env", DocumentValue("production")}});
    batch.set(DocumentPath("items/b"), {{"n", DocumentValue(1.0)}, {"tags", tags({"y"})}, {"env", DocumentValue("production")}});
    batch.set(DocumentPath("items/c"), {{"n", DocumentValue(2.5)}, {"tags", tags({})}, {"env", DocumentValue("test")}});
    batch.set(DocumentPath("items/d"), {{"n", DocumentValue("text")}, {"env", DocumentValue("production")}});
    batch.set(DocumentPath("items/e"), {{"n", DocumentValue(nullptr)}, {"env", DocumentValue("production")}});
    batch.set(DocumentPath("items/f"), {{"n", DocumentValue(Timestamp{10, 0})}, {"env", DocumentValue("production")}});
    batch.set(DocumentPath("items/g"), {{"env", DocumentValue("production")}});  // no "n"
    batch.set(DocumentPath("items/h"), {{"n", DocumentValue(false)}, {"env", DocumentValue("production")}});
    // Same id and same n as items/a but in another collection, so a query that mixed up
    // collections would return one document too many.
    batch.set(DocumentPath("other/a"), {{"n", DocumentValue(1)}});
    db.commit(batch);
}

// One row of a query table: build narrows a plain collection query, and expected lists the ids in
// result order. Its length also serves as the expected count, and name is printed when a check
// fails.
struct QueryCase {
  const char* name;
  std::function<Query(Query)> build;
  std::vector<std::string> expected;
};

TEST_P(BackendBehaviourTest, QueriesFollowEqualityOrderAndLimitRules) {
  seedItems(db());
  // Ordering by n ranks null, then booleans, numbers, timestamps and text, which gives e, h, a, b,
  // c, f, d; g has no n and drops out. Descending turns the tie around as well, so b comes before
  // a. limitToLast(2) takes the final two but keeps them in query order, f then d. Without an
  // order on n, g is back and the ids decide.
  const std::vector<QueryCase> cases = {
      {"IntegerEqualsDouble", [](Query q) { return q.whereEqualTo("n", DocumentValue(1)); }, {"a", "b"}},
      {"DoubleEqualsInteger", [](Query q) { return q.whereEqualTo("n", DocumentValue(1.0)); }, {"a", "b"}},
      {"StringEquality", [](Query q) { return q.whereEqualTo("env", DocumentValue("test")); }, {"c"}},
      {"NullEquality", [](Query q) { return q.whereEqualTo("n", DocumentValue(nullptr)); }, {"e"}},
      {"ArrayContains", [](Query q) { return q.whereArrayContains("tags", DocumentValue("y")); }, {"a", "b"}},
      {"TwoFiltersBothHold",
       [](Query q) { return q.whereArrayContains("tags", DocumentValue("x")).whereEqualTo("env", DocumentValue("production")); },
       {"a"}},
      {"NoMatch", [](Query q) { return q.whereEqualTo("n", DocumentValue(7)); }, {}},
      {"TypeOrderAscending", [](Query q) { return q.orderBy("n"); }, {"e", "h", "a", "b", "c", "f", "d"}},
      {"TypeOrderDescending",
       [](Query q) { return q.orderBy("n", SortDirection::descending); },
       {"d", "f", "c", "b", "a", "h", "e"}},
      {"Limit", [](Query q) { return q.orderBy("n").limit(2); }, {"e", "h"}},
      {"LimitToLastKeepsQueryOrder", [](Query q) { return q.orderBy("n").limitToLast(2); }, {"f", "d"}},
      {"FilterWithOrder",
       [](Query q) { return q.whereEqualTo("env", DocumentValue("production")).orderBy("n", SortDirection::descending).limit(3); },
       {"d", "f", "b"}},
      {"DefaultOrderIsById", [](Query q) { return q.whereEqualTo("env", DocumentValue("production")); },
       {"a", "b", "d", "e", "f", "g", "h"}},
      {"LimitZero", [](Query q) { return q.limit(0); }, {}},
  };
  for (const auto& c : cases) {
    const Query query = c.build(Query(CollectionPath("items")));
    EXPECT_EQ(ids(db().query(query)), c.expected) << c.name;
    // count has to agree with the query under the same filters and limits, so limit(2) counts 2
    // and not the whole collection.
    EXPECT_EQ(db().count(query), static_cast<std::int64_t>(c.expected.size())) << c.name;
  }
}

// Gives a braced list a definite type, which helps in calls such as startAfter that accept a
// document snapshot as well.
std::vector<DocumentValue> values(std::initializer_list<DocumentValue> list) { return list; }

TEST_P(BackendBehaviourTest, QueriesFollowInequalityListAndOrRules) {
  seedItems(db());
  // A range compares only with values of the bound's own type: n below 2 gives a and b, not the
  // null of e or the false of h, although both sort earlier. Not equal to 1 drops a and b, the
  // null of e and the missing field of g, and orders the rest by n. An id list of c and a still
  // answers a, c, because the id order decides and not the list.
  const std::vector<QueryCase> cases = {
      {"LessThanHoldsForNumbersOnly", [](Query q) { return q.whereLessThan("n", DocumentValue(2)); }, {"a", "b"}},
      {"AtLeastOrdersByTheField", [](Query q) { return q.whereGreaterThanOrEqualTo("n", DocumentValue(1)); },
       {"a", "b", "c"}},
      {"TwoBoundsOnOneField",
       [](Query q) { return q.whereGreaterThan("n", DocumentValue(1)).whereLessThanOrEqualTo("n", DocumentValue(2.5)); },
       {"c"}},
      {"StringRange", [](Query q) { return q.whereGreaterThan("n", DocumentValue("a")); }, {"d"}},
      {"TimestampRange", [](Query q) { return q.whereGreaterThan("n", DocumentValue(Timestamp{5, 0})); }, {"f"}},
      {"RangeDescending",
       [](Query q) { return q.whereGreaterThan("n", DocumentValue(0)).orderBy("n", SortDirection::descending); },
       {"c", "b", "a"}},
      {"NotEqualSkipsNullAndMissing", [](Query q) { return q.whereNotEqualTo("n", DocumentValue(1)); },
       {"h", "c", "f", "d"}},
      {"In", [](Query q) { return q.whereIn("n", values({DocumentValue(1), DocumentValue("text")})); },
       {"a", "b", "d"}},
      {"NotIn", [](Query q) { return q.whereNotIn("n", values({DocumentValue(1), DocumentValue(false)})); },
       {"c", "f", "d"}},
      {"ArrayContainsAny",
       [](Query q) { return q.whereArrayContainsAny("tags", values({DocumentValue("x"), DocumentValue("z")})); },
       {"a"}},
      {"DocumentIdInTakesBareIds",
       [](Query q) { return q.whereIn(FieldPath::documentId(), values({DocumentValue("c"), DocumentValue("a")})); },
       {"a", "c"}},
      {"DocumentIdEqualsBareId",
       [](Query q) { return q.whereEqualTo(FieldPath::documentId(), DocumentValue("b")); }, {"b"}},
      {"DocumentIdEqualsReference",
       [](Query q) { return q.whereEqualTo(FieldPath::documentId(), DocumentValue(DocumentReference{"(default)", "items/b"})); },
       {"b"}},
      {"InWithAnotherFilter",
       [](Query q) {
         // The list matches all eight items, so the equality on n does the selecting: c is in the
         // list too but has 2.5.
         return q.whereIn("env", values({DocumentValue("test"), DocumentValue("production")})).whereEqualTo("n", DocumentValue(1));
       },
       {"a", "b"}},
      {"AnyOf",
       [](Query q) {
         // c matches through env and h through n. Neither holds both values, so this fails if the
         // filters are joined by and.
         return q.whereAnyOf({QueryFilter{FieldPath("env"), FilterOperator::equal, DocumentValue("test")},
                              QueryFilter{FieldPath("n"), FilterOperator::equal, DocumentValue(false)}});
       },
       {"c", "h"}},
  };
  for (const auto& c : cases) {
    const Query query = c.build(Query(CollectionPath("items")));
    // Compares whole id lists, so a missing match, a surplus one and a wrong order all show up
    // under the name of the case.
    EXPECT_EQ(ids(db().query(query)), c.expected) << c.name;
    EXPECT_EQ(db().count(query), static_cast<std::int64_t>(c.expected.size())) << c.name;
  }
}

TEST_P(BackendBehaviourTest, CursorsCutTheOrderedResultBeforeTheLimit) {
  // With a and b tied on 1, a cursor of just that value stands for both: startAfter skips the two
  // and begins at c, startAt keeps the two. A second cursor value, the id, splits the tie, so
  // starting after 1 and a begins at b. An end cursor cuts first and the limit then counts within
  // what is left, so limitToLast(2) before the text value gives c and f.
  seedItems(db());
  // By "n": e (null), h (false), a (1), b (1.0), c (2.5), f (time), d (text).
  const std::vector<QueryCase> cases = {
      {"StartAfterValue", [](Query q) { return q.orderBy("n").startAfter(values({DocumentValue(1)})); },
       {"c", "f", "d"}},
      {"StartAtValue", [](Query q) { return q.orderBy("n").startAt(values({DocumentValue(1)})).limit(3); },
       {"a", "b", "c"}},
      {"StartAfterValueAndId",
       [](Query q) { return q.orderBy("n").startAfter(values({DocumentValue(1), DocumentValue("a")})); },
       {"b", "c", "f", "d"}},
      {"EndBefore", [](Query q) { return q.orderBy("n").endBefore(values({DocumentValue(2.5)})); },
       {"e", "h", "a", "b"}},
      {"EndAtWithLimit", [](Query q) { return q.orderBy("n").endAt(values({DocumentValue(2.5)})).limit(2); },
       {"e", "h"}},
      {"LimitToLastWithEnd",
       [](Query q) { return q.orderBy("n").endBefore(values({DocumentValue("text")})).limitToLast(2); },
       {"c", "f"}},
      {"DescendingStartAfter",
       [](Query q) { return q.orderBy("n", SortDirection::descending).startAfter(values({DocumentValue(2.5)})); },
       {"b", "a", "h", "e"}},
      {"ByIdWithoutOrder", [](Query q) { return q.startAfter(values({DocumentValue("c")})).limit(3); },
       {"d", "e", "f"}},
      {"RangeAndCursor",
       [](Query q) {
         // The range leaves a, b and c, the cursor moves past a, and the limit then keeps b. If
         // the limit were applied before the cursor, the result would be empty.
         return q.whereGreaterThanOrEqualTo("n", DocumentValue(0)).orderBy("n").startAfter(values({DocumentValue(1), DocumentValue("a")})).limit(1);
       },
       {"b"}},
  };
  for (const auto& c : cases) {
    const Query query = c.build(Query(CollectionPath("items")));
    EXPECT_EQ(ids(db().query(query)), c.expected) << c.name;
    // The count observes the cursors and the limit too.
    EXPECT_EQ(db().count(query), static_cast<std::int64_t>(c.expected.size())) << c.name;
  }
  // A document of the result as the cursor.
  const Query byN = Query(CollectionPath("items")).orderBy("n");
  // A snapshot used as a cursor marks one exact place, ties included: after a comes b, which has
  // an equal n, and before a come e and h.
  const DocumentSnapshot a = db().get(DocumentPath("items/a"));
  EXPECT_EQ(ids(db().query(byN.startAfter(a).limit(2))), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(ids(db().query(byN.endBefore(a))), (std::vector<std::string>{"e", "h"}));
}

// Paging by cursor while others write: each page starts after the last
// document of the one before, so a document added meanwhile neither shifts
// the pages (no document seen twice) nor hides one (none missed).
TEST_P(BackendBehaviourTest, CursorPagingSeesEveryDocumentOnceWhileOthersAreAdded) {
  // Has to stay a multiple of the batch limit. The seeding loop fills complete batches, and a
  // remainder would write more documents than the final check expects.
  constexpr int kDocuments = 10'000;
  constexpr int kPage = 50;
  const CollectionPath pages("pages");
  for (int start = 0; start < kDocuments; start += static_cast<int>(WriteBatch::kMaxWrites)) {
    WriteBatch batch;
    for (int i = start; i < start + static_cast<int>(WriteBatch::kMaxWrites); ++i) {
      char id[16];
      // The zero padding makes text order equal number order, so d00009 comes before d00010.
      std::snprintf(id, sizeof id, "d%05d", i);
      // "n" runs against the id order, so the two walks differ.
      batch.set(pages.document(id), {{"n", DocumentValue(std::int64_t{(kDocuments - i) * 10})}});
    }
    db().commit(batch);
  }
  struct Walk {
    const char* name;
    Query query;
  };
  const Walk walks[] = {
      {"ById", Query(pages).limit(kPage)},
      {"ByField", Query(pages).whereGreaterThanOrEqualTo("n", DocumentValue(0)).orderBy("n").limit(kPage)},
  };
  // Counts on across both walks, so the second one does not reuse the ids of documents added
  // during the first.
  int added = 0;
  for (const auto& walk : walks) {
    std::set<std::string> seen;
    // Empty for the first page, which is asked for without a cursor.
    std::optional<DocumentSnapshot> last;
    int originals = 0;
    for (int page = 0;; ++page) {
      const QuerySnapshot snapshot = db().query(last ? walk.query.startAfter(*last) : walk.query);
      for (const auto& doc : snapshot.documents) {
        // insert reports false for an id that was already there, which means that a page repeated
        // a document.
        ASSERT_TRUE(seen.insert(doc.id()).second) << walk.name << ": " << doc.id() << " seen twice";
        // Only the seeded documents have ids starting with d. The added ones may or may not be
        // met, depending on which side of the cursor they land, so they are left out of the count.
        if (doc.id()[0] == 'd') ++originals;
      }
      // A page that is not full is the last one, and this is the regular way out of the loop.
      if (snapshot.size() < static_cast<std::size_t>(kPage)) break;
      last = snapshot.documents.back();
      // Others add documents before and after the cursor between pages.
      WriteBatch batch;
      // Ids starting with a sort before all seeded ones and ids starting with z after them, so in
      // the walk by id one lands behind the cursor and the other ahead of it.
      for (int k = 0; k < 2; ++k, ++added) {
        char id[16];
        std::snprintf(id, sizeof id, "%c%05d", k == 0 ? 'a' : 'z', added);
        // The multiplication scatters n over the seeded range: the first added document gets 5,
        // the second 7924. In the walk by field they too fall on either side of the cursor.
        batch.set(pages.document(id), {{"n", DocumentValue(std::int64_t{(added * 7919) % (kDocuments * 10) + 5})}});
      }
      db().commit(batch);
      // Stops a walk that makes no progress. The seeded documents alone fill 200 pages of 50, and
      // the bound is 400, which leaves room for the added ones.
      ASSERT_LT(page, 2 * kDocuments / kPage) << walk.name;
    }
    // Together with the check for repeats, this shows that each seeded document was met exactly
    // once.
    EXPECT_EQ(originals, kDocuments) << walk.name;
  }
}

// Gives full paths because documents of a collection group lie in different collections, where an
// id alone would not tell them apart.
std::vector<std::string> paths(const QuerySnapshot& snapshot) {
  std::vector<std::string> out;
  for (const auto& d : snapshot.documents) out.push_back(d.path.string());
  return out;
}

TEST_P(BackendBehaviourTest, CollectionGroupQueriesSpanEveryCollectionOfTheId) {
  // Three documents lie in a collection called messages, one at the top and two below a chat. The
  // other two have a matching k but lie elsewhere, so they must not appear.
  db().commit(WriteBatch()
                  .set(DocumentPath("messages/m0"), {{"k", DocumentValue(1)}})
                  .set(DocumentPath("chats/c1/messages/m1"), {{"k", DocumentValue(1)}})
                  .set(DocumentPath("chats/c2/messages/m2"), {{"k", DocumentValue(2)}})
                  .set(DocumentPath("chats/c1/other/x"), {{"k", DocumentValue(1)}})
                  .set(DocumentPath("chats/c1"), {{"k", DocumentValue(1)}}));
  const Query group = Query::collectionGroup("messages");
  // Without an order the full path decides, so chats/c1/messages/m1 comes before messages/m0.
  EXPECT_EQ(paths(db().query(group.whereEqualTo("k", DocumentValue(1)))),
            (std::vector<std::string>{"chats/c1/messages/m1", "messages/m0"}));
  // k puts m2 first. The other two tie on 1, and the descending order also turns the path order
  // around, so messages/m0 now comes before the one under chats/c1.
  EXPECT_EQ(paths(db().query(group.orderBy("k", SortDirection::descending))),
            (std::vector<std::string>{"chats/c2/messages/m2", "messages/m0", "chats/c1/messages/m1"}));
  EXPECT_EQ(db().count(group), 3);
  const DocumentSnapshot first = db().get(DocumentPath("chats/c1/messages/m1"));
  // The cursor uses the full path of the document, so what follows is the message under chats/c2
  // and then the one at the top.
  EXPECT_EQ(paths(db().query(group.startAfter(first))), (std::vector<std::string>{"chats/c2/messages/m2", "messages/m0"}));
  EXPECT_EQ(paths(db().query(group.whereIn(FieldPath::documentId(),
                                            {DocumentValue(DocumentReference{"", "chats/c2/messages/m2"})}))),
            std::vector<std::string>{"chats/c2/messages/m2"});
  // A bare id does not say which of the group's collections is meant, so a group query refuses it,
  // while a query on one collection accepts it.
  EXPECT_EQ(backendErrorOf([&] { db().query(group.whereEqualTo(FieldPath::documentId(), DocumentValue("m0"))); }),
            BackendErrorCode::invalidArgument);

  Inbox<QuerySnapshot> inbox;
  ListenerRegistration registration = db().listenQuery(group.whereEqualTo("k", DocumentValue(3)), [&](const QuerySnapshot& s) { inbox.put(s); });
  // Waiting for the empty first result makes sure that the commit below is delivered as a second
  // one.
  EXPECT_TRUE(inbox.at(0).empty());
  // The collection under chats/c3 did not exist when the listener was registered, and the listener
  // still has to notice it.
  db().commit(WriteBatch().set(DocumentPath("chats/c3/messages/m3"), {{"k", DocumentValue(3)}}));
  EXPECT_EQ(paths(inbox.at(1)), std::vector<std::string>{"chats/c3/messages/m3"});
}

// Answers asked again (and so kept by a backend that keeps them) follow
// every commit that changes what they hold, whichever collection it writes,
// and stay as they were after commits elsewhere.
TEST_P(BackendBehaviourTest, AnswersAskedAgainFollowEveryCommitThatChangesThem) {
  db().commit(WriteBatch()
                  .set(DocumentPath("items/a"), {{"k", DocumentValue(1)}})
                  .set(DocumentPath("items/b"), {{"k", DocumentValue(2)}})
                  .set(DocumentPath("chats/c1/items/x"), {{"k", DocumentValue(1)}})
                  .set(DocumentPath("other/o"), {{"k", DocumentValue(1)}}));
  // The two queries overlap: the group also covers the top-level items collection, so one commit
  // can change both answers or only one.
  const Query items = Query(CollectionPath("items")).whereEqualTo("k", DocumentValue(1));
  const Query group = Query::collectionGroup("items").whereEqualTo("k", DocumentValue(1));
  // One commit and what both queries must answer after it.
  struct Case {
    const char* what;
    WriteBatch commit;
    std::vector<std::string> items;
    std::vector<std::string> group;
  };
  std::vector<Case> cases;
  // The commits build on each other, so the expected lists are running states and the order of the
  // cases matters.
  cases.push_back({"another collection", WriteBatch().set(DocumentPath("other/o"), {{"k", DocumentValue(2)}}),
                   {"items/a"}, {"chats/c1/items/x", "items/a"}});
  cases.push_back({"a match added", WriteBatch().set(DocumentPath("items/c"), {{"k", DocumentValue(1)}}),
                   {"items/a", "items/c"}, {"chats/c1/items/x", "items/a", "items/c"}});
  cases.push_back({"a match deleted", WriteBatch().remove(DocumentPath("items/a")), {"items/c"},
                   {"chats/c1/items/x", "items/c"}});
  // Only the group's answer grows here; the query on the top-level collection keeps c alone.
  cases.push_back({"a collection of the id under a document",
                   WriteBatch().set(DocumentPath("chats/c2/items/y"), {{"k", DocumentValue(1)}}), {"items/c"},
                   {"chats/c1/items/x", "chats/c2/items/y", "items/c"}});
  // Writes the document chats/c1 itself. Its path is the beginning of that of x, but it lies in
  // the collection chats, so both answers stay the same.
  cases.push_back({"the document the group's collection lies under",
                   WriteBatch().set(DocumentPath("chats/c1"), {{"k", DocumentValue(1)}}), {"items/c"},
                   {"chats/c1/items/x", "chats/c2/items/y", "items/c"}});
  // The document still exists but its k is now 5, so it leaves the group's answer without a
  // delete.
  cases.push_back({"a match changed to no match", WriteBatch().set(DocumentPath("chats/c1/items/x"), {{"k", DocumentValue(5)}}),
                   {"items/c"}, {"chats/c2/items/y", "items/c"}});
  for (Case& c : cases) {
    // Asked twice before the commit and with the results dropped: a backend that keeps answers now
    // has one, and it would be outdated if the commit failed to renew it.
    for (int ask = 0; ask < 2; ++ask) {
      db().query(items);
      db().query(group);
    }
    db().commit(c.commit);
    EXPECT_EQ(paths(db().query(items)), c.items) << c.what;
    EXPECT_EQ(paths(db().query(group)), c.group) << c.what;
  }
}

TEST_P(BackendBehaviourTest, BadListFiltersAndCursorsAreRefused) {
  std::vector<DocumentValue> many;
  // 31 values, one more than an in filter accepts; the first eleven are one too many for a not-in
  // filter.
  for (int i = 0; i < 31; ++i) many.emplace_back(i);
  const Query items{CollectionPath("items")};
  // The queries are built here outside any guard, so a bad one can be put together, and the
  // refusal comes when it is run. The cursor case has three values for one order, where the order
  // and the id use two.
  const std::vector<std::pair<const char*, Query>> cases = {
      {"InOver30", items.whereIn("n", many)},
      {"EmptyIn", items.whereIn("n", {})},
      {"NotInOver10", items.whereNotIn("n", std::vector<DocumentValue>(many.begin(), many.begin() + 11))},
      {"TwoNegations", items.whereNotEqualTo("n", DocumentValue(1)).whereNotIn("m", values({DocumentValue(2)}))},
      {"CursorLongerThanOrders", items.orderBy("n").startAt(values({DocumentValue(1), DocumentValue("a"), DocumentValue(2)}))},
  };
  for (const auto& c : cases) {
    const Query& query = c.second;
    EXPECT_EQ(backendErrorOf([&] { db().query(query); }), BackendErrorCode::invalidArgument) << c.first;
    // count has to refuse what query refuses, instead of answering for a query that could not run.
    EXPECT_EQ(backendErrorOf([&] { db().count(query); }), BackendErrorCode::invalidArgument) << c.first;
  }
  // Exactly 30 is fine.
  EXPECT_TRUE(db().query(items.whereIn("n", std::vector<DocumentValue>(many.begin(), many.begin() + 30))).empty());
}

TEST_P(BackendBehaviourTest, AggregatesCountSumAndAverage) {
  seedItems(db());
  const Query items{CollectionPath("items")};
  // The count takes all eight documents, also the one without n. Sum and average use the numbers
  // only: 1 + 1.0 + 2.5 = 4.5, and divided by those three this gives 1.5.
  const auto result = db().aggregate(items, {AggregateField::count("n_docs"), AggregateField::sum("n", "total"),
                                             AggregateField::average("n", "mean")});
  EXPECT_EQ(result.at("n_docs"), DocumentValue(8));
  EXPECT_EQ(result.at("total"), DocumentValue(4.5));
  EXPECT_EQ(result.at("mean"), DocumentValue(1.5));
  // Equality with 1 gives a and b, and the bound on the id leaves a. With no double involved, the
  // sum has to remain an integer.
  const auto integers = db().aggregate(items.whereEqualTo("n", DocumentValue(1)).whereLessThan(FieldPath::documentId(), DocumentValue("b")),
                                       {AggregateField::sum("n", "total"), AggregateField::average("missing", "mean")});
  EXPECT_EQ(integers.at("total"), DocumentValue(1));
  EXPECT_EQ(integers.at("total").kind(), DocumentValue::Kind::integer);
  // There is nothing to average over, and the answer is null instead of 0.
  EXPECT_TRUE(integers.at("mean").isNull());
  // Results are looked up by name, so two aggregates with the same name could not both be
  // returned.
  EXPECT_EQ(backendErrorOf([&] { db().aggregate(items, {AggregateField::count("x"), AggregateField::count("x")}); }),
            BackendErrorCode::invalidArgument);
}

TEST_P(BackendBehaviourTest, LimitToLastWithoutOrderIsRefused) {
  // Taking the last results needs a stated order to count back from. The order by id that other
  // queries fall back on is not used for this.
  EXPECT_EQ(backendErrorOf([&] { db().query(Query(CollectionPath("items")).limitToLast(1)); }),
            BackendErrorCode::invalidArgument);
}

TEST_P(BackendBehaviourTest, QueryOnMapFieldPath) {
  db().commit(WriteBatch().set(DocumentPath("records/r1"),
                               {{"_fl_meta_", DocumentValue(DocumentData{{"env", DocumentValue("production")}})}}));
  db().commit(WriteBatch().set(DocumentPath("records/r2"),
                               {{"_fl_meta_", DocumentValue(DocumentData{{"env", DocumentValue("test")}})}}));
  // The first segment names the map and the second a key in it, so the filter compares a nested
  // value.
  EXPECT_EQ(ids(db().query(Query(CollectionPath("records")).whereEqualTo("_fl_meta_.env", DocumentValue("production")))),
            std::vector<std::string>{"r1"});
}

// ---- listeners ------------------------------------------------------------

TEST_P(BackendBehaviourTest, DocumentListenerSeesInitialStateAndEachCommit) {
  const DocumentPath path("chats/c1");
  // Declared before the registration and so destroyed after it, since the callback refers to the
  // inbox.
  Inbox<DocumentSnapshot> inbox;
  ListenerRegistration registration =
      db().listenDocument(path, [&](const DocumentSnapshot& s) { inbox.put(s); });
  // The first delivery is the state at registration, here an absent document. Waiting for it keeps
  // the commit below from being folded into it, which would shift the later indexes.
  EXPECT_FALSE(inbox.at(0).exists());
  db().commit(WriteBatch().set(path, {{"v", DocumentValue(1)}}));
  EXPECT_EQ(*inbox.at(1).get("v"), DocumentValue(1));
  db().commit(WriteBatch().remove(path));
  // A delete arrives as a snapshot without data, not as an error or as silence.
  EXPECT_FALSE(inbox.at(2).exists());
}

TEST_P(BackendBehaviourTest, QueryListenerSeesMatchingDocuments) {
  const Query query = Query(CollectionPath("items")).whereEqualTo("k", DocumentValue("yes"));
  Inbox<QuerySnapshot> inbox;
  ListenerRegistration registration = db().listenQuery(query, [&](const QuerySnapshot& s) { inbox.put(s); });
  // An empty result is delivered as well, so a listener learns that there are no matches yet.
  EXPECT_TRUE(inbox.at(0).empty());
  db().commit(WriteBatch().set(DocumentPath("items/a"), {{"k", DocumentValue("yes")}}));
  QuerySnapshot latest = inbox.at(1);
  ASSERT_EQ(latest.size(), 1u);
  EXPECT_EQ(latest.documents[0].id(), "a");
}

// The parts of a change that the tests compare, without the document's content. An added document
// has no old index and a removed one no new index.
struct SeenChange {
  DocumentChangeType type;
  std::string id;
  std::optional<std::size_t> oldIndex;
  std::optional<std::size_t> newIndex;
  friend bool operator==(const SeenChange&, const SeenChange&) = default;
};

std::vector<SeenChange> changesOf(const QuerySnapshot& snapshot) {
  std::vector<SeenChange> out;
  for (const auto& c : snapshot.changes) out.push_back({c.type, c.document.id(), c.oldIndex, c.newIndex});
  return out;
}

TEST_P(BackendBehaviourTest, QueryListenerSnapshotsSayWhatChangedAndWhereFrom) {
  using T = DocumentChangeType;
  db().commit(WriteBatch().set(DocumentPath("items/a"), {{"k", DocumentValue("yes")}, {"v", DocumentValue(1)}}));
  const Query query = Query(CollectionPath("items")).whereEqualTo("k", DocumentValue("yes"));
  Inbox<QuerySnapshot> inbox;
  ListenerRegistration registration = db().listenQuery(query, [&](const QuerySnapshot& s) { inbox.put(s); });
  const QuerySnapshot first = inbox.at(0);
  EXPECT_FALSE(first.metadata.fromCache);
  EXPECT_FALSE(first.metadata.hasPendingWrites);
  // The first snapshot reports what was already there as added, so a listener can build its list
  // from the changes alone.
  EXPECT_EQ(changesOf(first), (std::vector<SeenChange>{{T::added, "a", std::nullopt, 0}}));

  db().commit(WriteBatch().set(DocumentPath("items/b"), {{"k", DocumentValue("yes")}}));
  // b sorts after a by id and enters at index 1. a is still in the result but did not change, so
  // it is not listed.
  EXPECT_EQ(changesOf(inbox.at(1)), (std::vector<SeenChange>{{T::added, "b", std::nullopt, 1}}));
  db().commit(WriteBatch().update(DocumentPath("items/a"), {{FieldPath("v"), DocumentValue(2)}}));
  const QuerySnapshot modified = inbox.at(2);
  // The changed field plays no part in the filter or the order, so a stays at index 0 and is
  // reported as modified.
  EXPECT_EQ(changesOf(modified), (std::vector<SeenChange>{{T::modified, "a", 0, 0}}));
  EXPECT_EQ(*modified.changes[0].document.get("v"), DocumentValue(2));
  // Leaving the result is a removal, whether by delete or by no longer matching.
  db().commit(WriteBatch()
                  .update(DocumentPath("items/a"), {{FieldPath("k"), DocumentValue("no")}})
                  .set(DocumentPath("items/c"), {{"k", DocumentValue("yes")}}));
  // One commit gives one snapshot with both changes, the removal first. With a gone, b moves up to
  // 0 and c enters at 1. The move of b is not reported, because its document did not change.
  EXPECT_EQ(changesOf(inbox.at(3)),
            (std::vector<SeenChange>{{T::removed, "a", 0, std::nullopt}, {T::added, "c", std::nullopt, 1}}));
  db().commit(WriteBatch().remove(DocumentPath("items/b")));
  const QuerySnapshot last = inbox.at(4);
  // The old index is 0, the place b had after the removal of a, so indexes refer to the snapshot
  // just before.
  EXPECT_EQ(changesOf(last), (std::vector<SeenChange>{{T::removed, "b", 0, std::nullopt}}));
  EXPECT_EQ(ids(last), std::vector<std::string>{"c"});
}

TEST_P(BackendBehaviourTest, RemovedListenerIsNotCalledAgain) {
  const DocumentPath path("chats/c1");
  Inbox<DocumentSnapshot> inbox;
  // That a call does not come cannot be waited for. This second listener on the same document
  // gives the test an event that shows the commit was delivered.
  Inbox<DocumentSnapshot> witness;
  ListenerRegistration registration =
      db().listenDocument(path, [&](const DocumentSnapshot& s) { inbox.put(s); });
  ListenerRegistration second =
      db().listenDocument(path, [&](const DocumentSnapshot& s) { witness.put(s); });
  // Both first deliveries are awaited before the removal, so the single item counted at the end is
  // this one and not a late arrival.
  inbox.at(0);
  witness.at(0);
  registration.remove();
  db().commit(WriteBatch().set(path, {{"v", DocumentValue(1)}}));
  witness.at(1);  // the commit has been delivered to listeners
  EXPECT_EQ(inbox.size(), 1u);
}

TEST_P(BackendBehaviourTest, ListenerMayCallTheDatabase) {
  const DocumentPath path("chats/c1");
  Inbox<bool> inbox;
  ListenerRegistration registration = db().listenDocument(path, [&](const DocumentSnapshot& s) {
    // Reads the database from inside the callback. If deliveries were made while holding a lock
    // that get needs, this would hang and the wait below would give up. The absent first state
    // puts nothing, so the first item belongs to a document that exists.
    if (s.exists()) inbox.put(db().get(path).exists());
  });
  db().commit(WriteBatch().set(path, {{"v", DocumentValue(1)}}));
  EXPECT_TRUE(inbox.at(0));
}

// ---- transactions ---------------------------------------------------------

TEST_P(BackendBehaviourTest, ConcurrentTransactionsLoseNoIncrement) {
  const DocumentPath path("counters/c");
  db().commit(WriteBatch().set(path, {{"n", DocumentValue(0)}}));
  auto work = [&] {
    // Two threads with ten rounds each make the 20 expected at the end.
    for (int i = 0; i < 10; ++i) {
      db().runTransaction(
          [&](Transaction& tx) {
            // Here the new value is computed from the one read, not left to an increment
            // transform. Two transactions that both read 5 and both wrote 6 would lose one, so a
            // stale read must not be committed. Reading inside the body also means a repeated run
            // starts from the current value.
            const auto n = tx.get(path).get("n")->integerValue().value_or(0);
            tx.update(path, {{FieldPath("n"), DocumentValue(std::int64_t{n + 1})}});
          },
          TransactionOptions{50});
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(*db().get(path).get("n"), DocumentValue(20));
}

TEST_P(BackendBehaviourTest, FailingTransactionBodyWritesNothing) {
  const DocumentPath path("counters/c");
  EXPECT_THROW(db().runTransaction([&](Transaction& tx) {
                 // The write is made before the exception, so the test shows that it is dropped
                 // and not merely that it was not reached.
                 tx.set(path, {{"n", DocumentValue(1)}});
                 throw std::runtime_error("changed my mind");
               }),
               std::runtime_error);
  // The exception above came out with its own type, not wrapped in a BackendError, and the
  // document was not created.
  EXPECT_FALSE(db().get(path).exists());
}

// ---- auth -----------------------------------------------------------------

TEST_P(BackendBehaviourTest, CustomTokenSignsInWithClaims) {
  Inbox<std::optional<User>> changes;
  // Registered before the sign-in, so that the change cannot be missed.
  ListenerRegistration registration =
      backend().auth().addUserChangedListener([&](const std::optional<User>& u) { changes.put(u); });
  const User user = backend().auth().signInWithCustomToken(
      harness().customToken("u1", JSONValue::object({{"role", "teacher"}})));
  EXPECT_EQ(user.uid, "u1");
  EXPECT_EQ(backend().auth().currentUser()->uid, "u1");
  const IdTokenResult token = backend().auth().idToken();
  EXPECT_FALSE(token.token.empty());
  // The claim put into the custom token comes back in the id token, next to user_id, which carries
  // the uid.
  EXPECT_EQ(token.claims.string("role"), "teacher");
  EXPECT_EQ(token.claims.string("user_id"), "u1");
  bool sawSignIn = false;
  // A listener may hear of the signed-out state first, so this reads on until the sign-in appears.
  // The loop still ends without one, because at throws when nothing more arrives.
  for (std::size_t i = 0; !sawSignIn; ++i) sawSignIn = changes.at(i).has_value() && changes.at(i)->uid == "u1";
  EXPECT_TRUE(sawSignIn);
}

TEST_P(BackendBehaviourTest, TamperedCustomTokenIsRefused) {
  std::string token = harness().customToken("u1", JSONValue::object());
  // Picks a replacement that is sure to differ: an A at the end becomes B, and any other character
  // becomes A.
  token.back() = token.back() == 'A' ? 'B' : 'A';
  EXPECT_EQ(backendErrorOf([&] { backend().auth().signInWithCustomToken(token); }),
            BackendErrorCode::unauthenticated);
  // A refused sign-in must not leave a user behind.
  EXPECT_FALSE(backend().auth().currentUser().has_value());
}

TEST_P(BackendBehaviourTest, EmailPasswordAccountSignsInAndWrongPasswordFails) {
  const User created = backend().auth().createUser("ada@example.org", "correct horse");
  // The sign-out comes first so that the later sign-in is what brings the user back, not the state
  // left by creating the account.
  backend().auth().signOut();
  EXPECT_FALSE(backend().auth().currentUser().has_value());
  EXPECT_EQ(backendErrorOf([&] { backend().auth().signInWithEmailAndPassword("ada@example.org", "wrong horse"); }),
            BackendErrorCode::unauthenticated);
  // An unknown account gives the same code as a wrong password, so the answer does not tell
  // whether the account exists.
  EXPECT_EQ(backendErrorOf([&] { backend().auth().signInWithEmailAndPassword("bob@example.org", "correct horse"); }),
            BackendErrorCode::unauthenticated);
  const User user = backend().auth().signInWithEmailAndPassword("ada@example.org", "correct horse");
  // The same uid as at creation, so signing in finds the account again and does not make a new
  // one.
  EXPECT_EQ(user.uid, created.uid);
  EXPECT_EQ(user.email, "ada@example.org");
  EXPECT_EQ(backendErrorOf([&] { backend().auth().createUser("ada@example.org", "another one"); }),
            BackendErrorCode::alreadyExists);
}

TEST_P(BackendBehaviourTest, AccountReloadsChangesItsPasswordAndUnlinks) {
  auto& auth = backend().auth();
  // reload needs a signed-in user and reports the lack of one as unauthenticated, like idToken
  // does.
  EXPECT_EQ(backendErrorOf([&] { auth.reload(); }), BackendErrorCode::unauthenticated);
  const User created = auth.createUser("ada@example.org", "first-secret");
  EXPECT_FALSE(created.emailVerified);
  const User reloaded = auth.reload();
  EXPECT_EQ(reloaded.uid, created.uid);
  // An account made with a password has exactly one provider entry, and its id, password, is the
  // one given to unlink further down.
  EXPECT_EQ(reloaded.providerData,
            (std::vector<UserInfo>{{"password", "ada@example.org", std::string("ada@example.org"), std::nullopt}}));
  // reload also renews the user that currentUser returns, so both views are equal afterwards.
  EXPECT_EQ(auth.currentUser(), reloaded);

  // Five characters are refused as a bad argument. The valid change after it shows that the
  // refusal left the account usable.
  EXPECT_EQ(backendErrorOf([&] { auth.updatePassword("short"); }), BackendErrorCode::invalidArgument);
  auth.updatePassword("second-secret");
  EXPECT_EQ(auth.currentUser()->uid, created.uid);  // still signed in
  auth.signOut();
  // The old password has to stop working, which is only visible after signing out.
  EXPECT_EQ(backendErrorOf([&] { auth.signInWithEmailAndPassword("ada@example.org", "first-secret"); }),
            BackendErrorCode::unauthenticated);
  auth.signInWithEmailAndPassword("ada@example.org", "second-secret");

  // A provider that is not linked cannot be unlinked, and the account keeps its password.
  EXPECT_EQ(backendErrorOf([&] { auth.unlink("google.com"); }), BackendErrorCode::failedPrecondition);
  // Unlinking the password removes the last provider, and the sign-in below then fails although
  // the password itself is the right one.
  EXPECT_TRUE(auth.unlink("password").providerData.empty());
  auth.signOut();
  EXPECT_EQ(backendErrorOf([&] { auth.signInWithEmailAndPassword("ada@example.org", "second-secret"); }),
            BackendErrorCode::unauthenticated);

  // A custom-token user has no provider of its own and no password to change.
  auth.signInWithCustomToken(harness().customToken("u-custom", JSONValue::object()));
  EXPECT_TRUE(auth.reload().providerData.empty());
  // The user is signed in, so the code is failedPrecondition and not unauthenticated: the account
  // has no password that could be changed.
  EXPECT_EQ(backendErrorOf([&] { auth.updatePassword("a-new-secret"); }), BackendErrorCode::failedPrecondition);
}

TEST_P(BackendBehaviourTest, SignedOutIdTokenIsUnauthenticated) {
  // Without a user the call fails instead of returning an empty token.
  EXPECT_EQ(backendErrorOf([&] { backend().auth().idToken(); }), BackendErrorCode::unauthenticated);
}

TEST_P(BackendBehaviourTest, CurrentUserSurvivesRestart) {
  backend().auth().signInWithCustomToken(harness().customToken("u7", JSONValue::object()));
  // backend() is called anew after the restart; a reference to the auth object from before it
  // should not be kept across this line.
  harness().restart();
  ASSERT_TRUE(backend().auth().currentUser().has_value());
  EXPECT_EQ(backend().auth().currentUser()->uid, "u7");
  // A token can be had without signing in again, so more than the uid has to survive the restart.
  EXPECT_EQ(backend().auth().idToken().claims.string("user_id"), "u7");
  backend().auth().signOut();
  // The second restart shows that the sign-out was stored as well, otherwise the user would
  // reappear here.
  harness().restart();
  EXPECT_FALSE(backend().auth().currentUser().has_value());
}

TEST_P(BackendBehaviourTest, DocumentsSurviveRestart) {
  db().commit(WriteBatch().set(DocumentPath("chats/c1"), sampleDocument()));
  harness().restart();
  // The full sample is compared again, because values kept in memory could be right where the
  // stored form has lost a type.
  EXPECT_EQ(*db().get(DocumentPath("chats/c1")).data, sampleDocument());
}

// ---- functions ------------------------------------------------------------

TEST_P(BackendBehaviourTest, CallReturnsTheHandlersResult) {
  // The handler wraps its argument, so the answer shows both that the data reached it and that the
  // result came from the handler.
  harness().registerCallable("echo", [](const JSONValue& data, const auto&) {
    return JSONValue::object({{"echo", data}});
  });
  const JSONValue data = JSONValue::object({{"text", "hallo"}, {"n", 3}});
  EXPECT_EQ(backend().functions().call("echo", data), JSONValue::object({{"echo", data}}));
}

TEST_P(BackendBehaviourTest, UnknownCallableFailsAsUnimplementedNamingIt) {
  try {
    backend().functions().call("noSuchFunction", JSONValue::object());
    // FAIL records the failure and returns from the test, so the handler below does not catch it.
    FAIL() << "no error";
  } catch (const FunctionsError& error) {
    EXPECT_EQ(error.status(), "unimplemented");
    // The missing function's name has to be in the message, which lets a caller see a misspelled
    // name.
    EXPECT_NE(std::string(error.what()).find("noSuchFunction"), std::string::npos);
  }
}

TEST_P(BackendBehaviourTest, CallableErrorCarriesStatusMessageAndDetails) {
  // The return type is written out because the body only throws; it would otherwise be deduced as
  // void, which does not fit a handler that returns a JSONValue.
  harness().registerCallable("refuse", [](const JSONValue&, const auto&) -> JSONValue {
    throw FunctionsError(FunctionsErrorCode::invalidArgument, "Ongeldig AI-verzoek.",
                         JSONValue::object({{"field", "mode"}}));
  });
  try {
    backend().functions().call("refuse", JSONValue::object());
    FAIL() << "no error";
  } catch (const FunctionsError& error) {
    EXPECT_EQ(error.code(), FunctionsErrorCode::invalidArgument);
    EXPECT_EQ(error.status(), "invalid-argument");
    // The text meant for the user arrives unchanged, accents and all, with nothing put before or
    // after it.
    EXPECT_STREQ(error.what(), "Ongeldig AI-verzoek.");
    // The details come across as structured data and not folded into the message.
    EXPECT_EQ(error.details(), JSONValue::object({{"field", "mode"}}));
  }
}

TEST_P(BackendBehaviourTest, StreamDeliversPartialMessagesThenResult) {
  harness().registerCallable("count", [](const JSONValue& data, const auto& emit) {
    // A missing upTo counts as 0, which would give a result without any messages. The call below
    // passes 3.
    const auto upTo = data.integer("upTo").value_or(0);
    for (std::int64_t i = 1; i <= upTo; ++i) emit(JSONValue::object({{"i", i}}));
    return JSONValue::object({{"done", true}});
  });
  std::vector<JSONValue> messages;
  const JSONValue result = backend().functions().stream(
      "count", JSONValue::object({{"upTo", 3}}), [&](const JSONValue& m) { messages.push_back(m); });
  EXPECT_EQ(result, JSONValue::object({{"done", true}}));
  // Fatal, since the next line reads the third message. The final result is not among the
  // messages, so there are three and not four.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2], JSONValue::object({{"i", 3}}));
}

TEST_P(BackendBehaviourTest, StreamErrorAfterMessagesIsThrown) {
  harness().registerCallable("broken", [](const JSONValue&, const auto& emit) -> JSONValue {
    // One message goes out before the error, so the failure comes when the stream has already
    // delivered something.
    emit(JSONValue("partial"));
    throw FunctionsError(FunctionsErrorCode::unavailable, "overloaded");
  });
  std::vector<JSONValue> messages;
  try {
    backend().functions().stream("broken", JSONValue::object(), [&](const JSONValue& m) { messages.push_back(m); });
    FAIL() << "no error";
  } catch (const FunctionsError& error) {
    EXPECT_EQ(error.status(), "unavailable");
  }
  // The message delivered before the error is kept; the exception does not take it back.
  EXPECT_EQ(messages, std::vector<JSONValue>{JSONValue("partial")});
}

TEST_P(BackendBehaviourTest, SlowCallableTimesOutAsDeadlineExceeded) {
  auto release = std::make_shared<std::promise<void>>();
  // The handler gets its own copy of the shared future, so it can go on waiting after the call has
  // given up without touching this test's locals.
  std::shared_future<void> released = release->get_future().share();
  harness().registerCallable("slow", [released](const JSONValue&, const auto&) {
    // Far longer than the 50 ms the caller allows, so the deadline decides the outcome. The wait
    // is bounded so that a handler which is not released still ends.
    released.wait_for(10s);
    return JSONValue("late");
  });
  try {
    backend().functions().call("slow", JSONValue::object(), CallOptions{50ms});
    FAIL() << "no error";
  } catch (const FunctionsError& error) {
    EXPECT_EQ(error.status(), "deadline-exceeded");
  }
  // Lets the handler finish now instead of waiting out its time. When the test leaves early
  // through FAIL, destroying the promise makes the future ready too.
  release->set_value();
}

// ---- storage --------------------------------------------------------------

TEST_P(BackendBehaviourTest, UploadedBytesDownloadWithMetadata) {
  const std::string content = "hello object";
  UploadOptions options;
  options.contentType = "text/plain";
  options.customMetadata = {{"owner", "u1"}};
  const ObjectMetadata put = backend().storage().putBytes("users/u1/hello.txt", core::byteView(content), options);
  // The size in the returned metadata is that of the content, 12 bytes, and the separate metadata
  // request below has to agree.
  EXPECT_EQ(put.size, static_cast<std::int64_t>(content.size()));

  const ObjectMetadata meta = backend().storage().metadata("users/u1/hello.txt");
  EXPECT_EQ(meta.size, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(meta.contentType, "text/plain");
  EXPECT_EQ(meta.customMetadata, options.customMetadata);

  // Nothing in the test creates the folder download, so the download has to create it.
  const auto target = folder() / "download" / "hello.txt";
  backend().storage().downloadToFile("users/u1/hello.txt", target);
  EXPECT_EQ(readFileText(target), content);
}

TEST_P(BackendBehaviourTest, FileUploadReportsProgressToTheTotal) {
  const auto source = folder() / "big.bin";
  {
    // The inner scope closes the stream, which writes out its buffer; without it the upload could
    // read an incomplete file.
    std::ofstream out(source, std::ios::binary);
    out << std::string(300'000, 'z');
  }
  std::vector<std::int64_t> seen;
  backend().storage().putFile("files/big.bin", source, {},
                              [&](std::int64_t done, std::optional<std::int64_t> total) {
                                seen.push_back(done);
                                // The size of a file is known in advance, so each report has to
                                // carry the total and not only the last one.
                                EXPECT_EQ(total, 300'000);
                              });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 300'000);
  // The figures are running totals, so they may repeat but not go back.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(backend().storage().metadata("files/big.bin").size, 300'000);
}

TEST_P(BackendBehaviourTest, CancelledUploadLeavesNoObject) {
  const auto source = folder() / "file.bin";
  {
    std::ofstream out(source, std::ios::binary);
    out << "data";
  }
  std::stop_source stop;
  // Stopped before the upload starts, which makes the outcome independent of timing.
  stop.request_stop();
  EXPECT_EQ(backendErrorOf([&] { backend().storage().putFile("files/file.bin", source, {}, {}, stop.get_token()); }),
            BackendErrorCode::cancelled);
  // The cancelled upload must not leave an empty or partial object that metadata would find.
  EXPECT_EQ(backendErrorOf([&] { backend().storage().metadata("files/file.bin"); }), BackendErrorCode::notFound);
}

TEST_P(BackendBehaviourTest, ObjectsListByFolderInPages) {
  auto& storage = backend().storage();
  // Each object holds its own path as content. The set has two files directly in u/1 and two at
  // different depths below it.
  for (const char* path : {"u/1/a.txt", "u/1/b.txt", "u/1/sub/c.txt", "u/1/sub/deeper/d.txt", "u/2/e.txt", "top.txt"})
    storage.putBytes(path, core::toBytes(path));
  const ListResult level = storage.list("u/1");
  EXPECT_EQ(level.items, (std::vector<std::string>{"u/1/a.txt", "u/1/b.txt"}));
  // Both deeper files fall under the same prefix, which is listed once and with a closing slash.
  // u/1/sub/deeper/ is not shown, because the listing goes down one level only.
  EXPECT_EQ(level.prefixes, std::vector<std::string>{"u/1/sub/"});
  // No token means that there is nothing more, which the loop below relies on.
  EXPECT_FALSE(level.nextPageToken.has_value());
  const ListResult top = storage.list("");
  EXPECT_EQ(top.items, std::vector<std::string>{"top.txt"});
  EXPECT_EQ(top.prefixes, std::vector<std::string>{"u/"});
  // Pages of two walk the level once.
  std::vector<std::string> walked;
  ListOptions options{2, std::nullopt};
  // The level has three entries, so two pages of two suffice. The bound of five ends the loop if a
  // token kept leading back to the same page.
  for (int page = 0; page < 5; ++page) {
    const ListResult part = storage.list("u/1", options);
    // Files and prefixes count together towards the page size.
    EXPECT_LE(part.items.size() + part.prefixes.size(), 2u);
    walked.insert(walked.end(), part.items.begin(), part.items.end());
    walked.insert(walked.end(), part.prefixes.begin(), part.prefixes.end());
    if (!part.nextPageToken) break;
    options.pageToken = part.nextPageToken;
  }
  // Sorted because files and prefixes are collected separately from each page, so the order of
  // collection depends on where the pages were cut. A repeated entry would still show up.
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, (std::vector<std::string>{"u/1/a.txt", "u/1/b.txt", "u/1/sub/"}));
  // A folder without objects gives an empty list, not notFound, since folders exist only as parts
  // of object paths.
  EXPECT_TRUE(storage.list("nothing/here").items.empty());
  EXPECT_EQ(backendErrorOf([&] { storage.list("u/../x"); }), BackendErrorCode::invalidPath);
}

TEST_P(BackendBehaviourTest, BytesDownloadUpToAMaximumSize) {
  auto& storage = backend().storage();
  const core::Bytes bytes = core::toBytes("twelve bytes");
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> progress;
  storage.putBytes("f/x.bin", bytes, UploadOptions{}, [&](std::int64_t done, std::optional<std::int64_t> total) {
    progress.emplace_back(done, total);
  });
  ASSERT_FALSE(progress.empty());
  // The last report has all 12 bytes as done and as total.
  EXPECT_EQ(progress.back(), (std::pair<std::int64_t, std::optional<std::int64_t>>{12, 12}));
  // The maximum is inclusive: 12 bytes fit a limit of 12. With 11 the call fails instead of
  // returning a shortened object.
  EXPECT_EQ(storage.getBytes("f/x.bin", 12), bytes);
  EXPECT_EQ(backendErrorOf([&] { storage.getBytes("f/x.bin", 11); }), BackendErrorCode::resourceExhausted);
  EXPECT_EQ(backendErrorOf([&] { storage.getBytes("f/none.bin", 100); }), BackendErrorCode::notFound);
  const std::string url = storage.downloadUrl("f/x.bin");
  EXPECT_FALSE(url.empty());
  // The object is looked up before a URL is given out, so a missing one fails here and not when
  // the URL is used.
  EXPECT_EQ(backendErrorOf([&] { storage.downloadUrl("f/none.bin"); }), BackendErrorCode::notFound);
  storage.remove("f/x.bin");
  EXPECT_EQ(backendErrorOf([&] { storage.getBytes("f/x.bin", 100); }), BackendErrorCode::notFound);
  // Removing an object that is gone is an error, in contrast to deleting a missing document.
  EXPECT_EQ(backendErrorOf([&] { storage.remove("f/x.bin"); }), BackendErrorCode::notFound);
}

TEST_P(BackendBehaviourTest, BytesUploadReportsProgressPerChunk) {
  auto& storage = backend().storage();
  // Past both stores' chunk sizes (64 KiB locally, 256 KiB in a remote
  // session) and the test's resumable threshold.
  core::Bytes bytes(600'000);
  // i * 7 alone repeats every 256 bytes, so chunks of 64 KiB would look alike and a swapped or
  // doubled one would go unnoticed. Adding i / 1000 shifts the pattern: byte 0 is 0, and byte
  // 65536 is 65.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 1000);
  std::vector<std::int64_t> seen;
  storage.putBytes("f/big.bin", bytes, UploadOptions{"application/x-test", {}},
                   [&](std::int64_t done, std::optional<std::int64_t> total) {
                     seen.push_back(done);
                     EXPECT_EQ(total, 600'000);
                   });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 600'000);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Figures between the ends: progress came while the bytes went, not once.
  const auto between = std::count_if(seen.begin(), seen.end(), [](std::int64_t d) { return d > 0 && d < 600'000; });
  // With chunks of 262144 bytes the reports in between are 262144 and 524288, which is the 2 asked
  // for; smaller chunks give more.
  EXPECT_GE(between, 2);
  // The limit equals the exact size, and comparing the content shows that the chunks were joined
  // in the right order.
  EXPECT_EQ(storage.getBytes("f/big.bin", 600'000), bytes);
  EXPECT_EQ(storage.metadata("f/big.bin").contentType, "application/x-test");
}

TEST_P(BackendBehaviourTest, BytesUploadCancelledMidwayKeepsTheEarlierObject) {
  auto& storage = backend().storage();
  const core::Bytes earlier = core::toBytes("the earlier content");
  storage.putBytes("f/kept.bin", earlier);
  const core::Bytes bytes(600'000, 0x5a);
  std::stop_source stop;
  std::int64_t last = 0;
  // Refers to last and stop from outside, so it works with whichever stop source the loop has put
  // in place.
  const auto cancelAfterTheFirstChunk = [&](std::int64_t done, std::optional<std::int64_t>) {
    last = done;
    // A first report of 0 bytes does not stop the upload, so some data has been sent by the time
    // it is cancelled.
    if (done > 0) stop.request_stop();
  };
  for (const char* path : {"f/kept.bin", "f/new.bin"}) {
    // A stop request cannot be taken back, so each round needs a new source; with the old one the
    // second upload would be cancelled before it began.
    stop = std::stop_source();
    EXPECT_EQ(backendErrorOf([&] {
                storage.putBytes(path, bytes, UploadOptions{}, cancelAfterTheFirstChunk, stop.get_token());
              }),
              BackendErrorCode::cancelled)
        << path;
    // Shows that the upload was cut off on the way and did not report completion before the
    // cancellation took effect.
    EXPECT_LT(last, 600'000) << path;
  }
  // The new content must not replace the old before it is complete. For the path without an
  // earlier object, nothing may appear at all.
  EXPECT_EQ(storage.getBytes("f/kept.bin", 1000), earlier);
  EXPECT_EQ(backendErrorOf([&] { storage.metadata("f/new.bin"); }), BackendErrorCode::notFound);
  // Cancelled before it starts: nothing is sent or written.
  std::stop_source before;
  before.request_stop();
  // The content is small enough for a single step, so there may be no later point to notice the
  // request and it has to be checked at the start.
  EXPECT_EQ(backendErrorOf([&] { storage.putBytes("f/small.bin", earlier, UploadOptions{}, {}, before.get_token()); }),
            BackendErrorCode::cancelled);
  EXPECT_EQ(backendErrorOf([&] { storage.metadata("f/small.bin"); }), BackendErrorCode::notFound);
}

TEST_P(BackendBehaviourTest, MissingObjectIsNotFound) {
  EXPECT_EQ(backendErrorOf([&] { backend().storage().metadata("nothing/here"); }), BackendErrorCode::notFound);
  EXPECT_EQ(backendErrorOf([&] { backend().storage().downloadToFile("nothing/here", folder() / "x"); }),
            BackendErrorCode::notFound);
  // A failed download must not leave an empty file that could be taken for the object.
  EXPECT_FALSE(std::filesystem::exists(folder() / "x"));
}

TEST_P(BackendBehaviourTest, BadObjectPathIsRefused) {
  // Object paths are relative, use forward slashes and have no empty or dot segments. Such forms
  // are refused, not normalised, so a//b does not quietly become a/b, and .. cannot lead out of a
  // folder.
  for (const char* path : {"", "/abs", "a/../b", "..", "a//b", "a/./b", "a\\b", "trailing/"}) {
    EXPECT_EQ(backendErrorOf([&] { backend().storage().putBytes(path, core::byteView("x")); }),
              BackendErrorCode::invalidPath)
        << path;
  }
}

}  // namespace
}  // namespace corvane::backend::testing
