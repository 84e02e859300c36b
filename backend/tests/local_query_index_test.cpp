// Equality queries of the local backend answer from per-field indexes made
// on first use; these tests hold the answers to a plain scan of every stored
// document through a long run of writes, and check that snapshots sharing
// stored fields never see each other's edits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/sqlite_database.h"

namespace corvane::backend {
namespace {

using testing::TempFolder;

class LocalQueryIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendConfig config;
    config.dataFolder = folder_.path();
    backend_ = LocalBackend::open(config);
  }
  DocumentDatabase& db() { return backend_->database(); }

  // The answer of `query` found the slow way: every known path read and
  // checked on its own.
  std::vector<std::string> scanned(const Query& query, const std::vector<DocumentPath>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths) {
      const DocumentSnapshot snapshot = db().get(path);
      if (snapshot.exists() && query.matches(path, *snapshot.data)) out.push_back(path.string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::vector<std::string> pathsOf(const QuerySnapshot& snapshot) {
    std::vector<std::string> out;
    for (const auto& doc : snapshot.documents) out.push_back(doc.path.string());
    return out;
  }

  TempFolder folder_;
  std::unique_ptr<LocalBackend> backend_;
};

// Values chosen so that query-equal but differently typed values (1, 1.0),
// look-alikes ("1", a path as a string, a map shaped like a reference's
// stored form) and containers all meet in one index. References to one
// document from two databases, and to two documents, drive the index
// themselves.
std::vector<DocumentValue> valuePool() {
  return {DocumentValue(DocumentReference{"(default)", "chats/c1"}),
          DocumentValue(DocumentReference{"lokaal", "chats/c1"}),
          DocumentValue(DocumentReference{"(default)", "chats/c2"}),
          DocumentValue("chats/c1"),
          DocumentValue(DocumentData{{"r", DocumentValue(DocumentValue::Array{DocumentValue("(default)"),
                                                                              DocumentValue("chats/c1")})}}),
          DocumentValue(std::int64_t{1}),
          DocumentValue(1.0),
          DocumentValue("1"),
          DocumentValue(std::int64_t{2}),
          DocumentValue(nullptr),
          DocumentValue(true),
          DocumentValue(DocumentValue::Array{DocumentValue("a"), DocumentValue(std::int64_t{1})}),
          DocumentValue(DocumentData{{"k", DocumentValue(std::int64_t{1})}})};
}

TEST_F(LocalQueryIndexTest, EqualityAnswersMatchAScanThroughEveryKindOfWrite) {
  const CollectionPath items("items");
  std::vector<DocumentPath> paths;
  for (int i = 0; i < 24; ++i) paths.push_back(items.document("d" + std::to_string(i)));
  const auto pool = valuePool();

  std::vector<Query> queries;
  for (const auto& value : pool) {
    queries.push_back(Query(items).whereEqualTo(FieldPath("f"), value));
    queries.push_back(Query(items).whereEqualTo(FieldPath("m.k"), value));
  }
  queries.push_back(Query(items).whereEqualTo(FieldPath("f"), DocumentValue(std::int64_t{1}))
                        .whereEqualTo(FieldPath("g"), DocumentValue("x")));
  // A reference after other filters: it drives the index, and the filters
  // before it are checked on the index's rows.
  for (const auto& value : {pool[0], pool[1]}) {
    queries.push_back(Query(items).whereEqualTo(FieldPath("g"), DocumentValue("x")).whereEqualTo(FieldPath("f"), value));
    queries.push_back(Query(items)
                          .whereEqualTo(FieldPath("g"), DocumentValue("y"))
                          .whereEqualTo(FieldPath("m.k"), DocumentValue(std::int64_t{1}))
                          .whereEqualTo(FieldPath("f"), value)
                          .orderBy(FieldPath("g")));
  }
  queries.push_back(Query(items).whereEqualTo(FieldPath("f"), DocumentValue(1.0)).orderBy(FieldPath("g")));
  queries.push_back(Query(items).whereEqualTo(FieldPath("f"), DocumentValue(std::int64_t{1})).limit(2));

  std::mt19937 random(20240501);  // fixed: the same run every time
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto fields = [&] {
    DocumentData data;
    if (pick(4) != 0) data["f"] = pool[pick(pool.size())];
    if (pick(2) == 0) data["g"] = DocumentValue(pick(2) == 0 ? "x" : "y");
    if (pick(3) == 0) data["m"] = DocumentValue(DocumentData{{"k", pool[pick(pool.size())]}});
    return data;
  };

  for (int step = 0; step < 300; ++step) {
    const DocumentPath& path = paths[pick(paths.size())];
    const bool exists = db().get(path).exists();
    switch (pick(5)) {
      case 0: db().commit(WriteBatch().set(path, fields())); break;
      case 1: db().commit(WriteBatch().setMerge(path, fields())); break;
      case 2:
        if (exists)
          db().commit(WriteBatch().update(path, {{FieldPath("f"), pool[pick(pool.size())]},
                                                 {FieldPath("m.k"), pool[pick(pool.size())]}}));
        break;
      case 3: db().commit(WriteBatch().remove(path)); break;
      default: {
        // Several documents in one commit, one of them written twice.
        WriteBatch batch;
        batch.set(path, fields());
        batch.set(paths[pick(paths.size())], fields());
        batch.set(path, fields());
        db().commit(batch);
      }
    }
    for (const auto& query : queries) {
      const QuerySnapshot answer = db().query(query);
      const auto expected = scanned(query, paths);  // in path order
      auto got = pathsOf(answer);
      if (query.limitCount()) {
        // Without orderBy, limit keeps the first documents in path order.
        ASSERT_EQ(got, std::vector<std::string>(expected.begin(),
                                                expected.begin() + std::min<std::ptrdiff_t>(
                                                                       2, static_cast<std::ptrdiff_t>(expected.size()))))
            << "step " << step;
        continue;
      }
      if (!query.orders().empty()) std::sort(got.begin(), got.end());  // its order has its own tests
      ASSERT_EQ(got, expected) << "step " << step;
      ASSERT_EQ(db().count(query), static_cast<std::int64_t>(answer.size())) << "step " << step;
    }
  }
}

// Numbers are indexed in one form (a whole double as the integer it
// equals), so each equality reads one entry; the answers must still be the
// query rules' exactly at every edge: 1 == 1.0, 0 == -0.0, NaN equal only to
// NaN, integers past 2^53 that no double holds, the ends of the integers,
// and look-alikes that are not numbers.
TEST_F(LocalQueryIndexTest, NumberEqualityMatchesTheQueryRulesAtEveryEdge) {
  constexpr std::int64_t kTwo53 = std::int64_t{1} << 53;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<DocumentValue> values = {
      DocumentValue(std::int64_t{0}), DocumentValue(0.0), DocumentValue(-0.0),
      DocumentValue(std::int64_t{1}), DocumentValue(1.0), DocumentValue(1.5), DocumentValue(std::int64_t{-7}),
      DocumentValue(-7.0), DocumentValue(4242.0), DocumentValue(std::int64_t{4242}),
      DocumentValue(kTwo53 - 1), DocumentValue(static_cast<double>(kTwo53 - 1)), DocumentValue(-(kTwo53 - 1)),
      DocumentValue(static_cast<double>(-(kTwo53 - 1))), DocumentValue(kTwo53), DocumentValue(static_cast<double>(kTwo53)),
      DocumentValue(kTwo53 + 1), DocumentValue(-kTwo53), DocumentValue(static_cast<double>(-kTwo53)),
      DocumentValue(std::int64_t{1} << 60), DocumentValue(std::ldexp(1.0, 60)),
      DocumentValue((std::int64_t{1} << 60) + 1), DocumentValue(kMax), DocumentValue(kMin),
      DocumentValue(std::ldexp(1.0, 63)), DocumentValue(-std::ldexp(1.0, 63)), DocumentValue(1e300),
      DocumentValue(0.1), DocumentValue(nan), DocumentValue(inf), DocumentValue(-inf),
      DocumentValue("1"), DocumentValue("4242"), DocumentValue(true), DocumentValue(nullptr),
      DocumentValue(DocumentData{{"i", DocumentValue("1")}}), DocumentValue(DocumentData{{"d", DocumentValue(1.0)}})};
  const CollectionPath items("numbers");
  std::vector<DocumentPath> paths;
  WriteBatch batch;
  for (std::size_t i = 0; i < values.size(); ++i) {
    paths.push_back(items.document("v" + std::to_string(100 + i)));
    batch.set(paths.back(), {{"f", values[i]}, {"m", DocumentValue(DocumentData{{"k", values[i]}})}});
  }
  db().commit(batch);

  const auto check = [&](const Query& query, const std::string& what) {
    const auto expected = scanned(query, paths);
    EXPECT_EQ(pathsOf(db().query(query)), expected) << what;
    EXPECT_EQ(db().count(query), static_cast<std::int64_t>(expected.size())) << what;
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string what = "value " + std::to_string(i);
    check(Query(items).whereEqualTo(FieldPath("f"), values[i]), what);
    check(Query(items).whereEqualTo(FieldPath("m.k"), values[i]), what + " (nested)");
    check(Query(items).whereIn(FieldPath("f"), {values[i], values[(i + 5) % values.size()]}), what + " (in)");
  }
  // The same answers once the index is read by a fresh connection, and for
  // documents written after it was made (kept by SQLite through writes).
  backend_.reset();
  BackendConfig config;
  config.dataFolder = folder_.path();
  backend_ = LocalBackend::open(config);
  db().commit(WriteBatch()
                  .set(items.document("w1"), {{"f", DocumentValue(4242.0)}})
                  .set(items.document("w2"), {{"f", DocumentValue(-0.0)}}));
  paths.push_back(items.document("w1"));
  paths.push_back(items.document("w2"));
  for (std::size_t i = 0; i < values.size(); ++i)
    check(Query(items).whereEqualTo(FieldPath("f"), values[i]), "after reopening, value " + std::to_string(i));
}

// Range, in and cursor queries answer through range indexes, path lookups
// and reads cut at the limit; each answer must be the one the query's own
// rules give over every stored document.
TEST_F(LocalQueryIndexTest, RangeInAndCursorAnswersMatchTheQueryRules) {
  const CollectionPath items("items");
  std::vector<DocumentPath> paths;
  for (int i = 0; i < 40; ++i) paths.push_back(items.document("d" + std::to_string(i)));
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<DocumentValue> pool = {
      DocumentValue(std::int64_t{-3}), DocumentValue(std::int64_t{0}), DocumentValue(-0.0), DocumentValue(0.5),
      DocumentValue(std::int64_t{1}), DocumentValue(1.0), DocumentValue(std::int64_t{9'007'199'254'740'993}),
      DocumentValue(9'007'199'254'740'992.0), DocumentValue(inf), DocumentValue(-inf),
      DocumentValue(std::numeric_limits<double>::quiet_NaN()), DocumentValue(""), DocumentValue("a"),
      DocumentValue("ab"), DocumentValue("b"), DocumentValue("é"), DocumentValue(Timestamp{-5, 10}),
      DocumentValue(Timestamp{0, 0}), DocumentValue(Timestamp{0, 999'999'999}), DocumentValue(Timestamp{1'700'000'000, 5}),
      DocumentValue(nullptr), DocumentValue(true), DocumentValue(DocumentData{{"s", DocumentValue("a")}})};
  std::vector<Query> queries;
  const Query base(items);
  for (const auto& v : pool) {
    queries.push_back(base.whereLessThan("f", v));
    queries.push_back(base.whereGreaterThanOrEqualTo("f", v).limit(3));
    queries.push_back(base.whereGreaterThan("f", v).orderBy("f", SortDirection::descending).limit(4));
    queries.push_back(base.whereLessThanOrEqualTo("f", v).whereGreaterThan("f", DocumentValue(std::int64_t{-1})));
    queries.push_back(base.orderBy("f").startAfter(std::vector<DocumentValue>{v}).limit(5));
    queries.push_back(base.orderBy("f", SortDirection::descending).startAfter(std::vector<DocumentValue>{v}).limit(3));
    queries.push_back(
        base.orderBy("f", SortDirection::descending).startAt(std::vector<DocumentValue>{v, DocumentValue("d20")}).limit(4));
    queries.push_back(base.whereLessThan("f", DocumentValue(inf))
                          .orderBy("f", SortDirection::descending)
                          .startAfter(std::vector<DocumentValue>{v})
                          .limit(2));
    queries.push_back(base.whereGreaterThanOrEqualTo("f", DocumentValue(-inf))
                          .orderBy("f")
                          .startAfter(std::vector<DocumentValue>{v, DocumentValue("d2")})
                          .limit(2));
  }
  queries.push_back(base.whereIn("f", {pool[1], pool[5], pool[12], pool[17]}));
  queries.push_back(base.whereIn("f", {pool[4], pool[20]}).whereEqualTo("g", DocumentValue("x")).limit(2));
  queries.push_back(base.whereIn(FieldPath::documentId(), {DocumentValue("d3"), DocumentValue("d17"), DocumentValue("zz")}));
  queries.push_back(base.startAfter(std::vector<DocumentValue>{DocumentValue("d15")}).limit(6));
  queries.push_back(base.orderBy(FieldPath::documentId(), SortDirection::descending)
                        .startAt(std::vector<DocumentValue>{DocumentValue("d30")})
                        .limit(6));
  queries.push_back(base.whereEqualTo("g", DocumentValue("y")).startAfter(std::vector<DocumentValue>{DocumentValue("d20")}).limit(3));

  std::mt19937 random(20240502);  // fixed: the same run every time
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int step = 0; step < 60; ++step) {
    WriteBatch batch;
    for (int i = 0; i < 8; ++i) {
      const DocumentPath& path = paths[pick(paths.size())];
      if (pick(6) == 0) {
        batch.remove(path);
        continue;
      }
      DocumentData data;
      if (pick(5) != 0) data["f"] = pool[pick(pool.size())];
      if (pick(2) == 0) data["g"] = DocumentValue(pick(2) == 0 ? "x" : "y");
      batch.set(path, std::move(data));
    }
    db().commit(batch);
    std::vector<DocumentSnapshot> all;
    for (const auto& path : paths)
      if (auto snapshot = db().get(path); snapshot.exists()) all.push_back(std::move(snapshot));
    for (std::size_t q = 0; q < queries.size(); ++q) {
      const Query& query = queries[q];
      std::vector<DocumentSnapshot> expected;
      for (const auto& d : all)
        if (query.matches(d.path, *d.data)) expected.push_back(d);
      query.orderAndLimit(expected);
      ASSERT_EQ(pathsOf(db().query(query)), pathsOf(QuerySnapshot{expected})) << "step " << step << " query " << q;
      ASSERT_EQ(db().count(query), static_cast<std::int64_t>(expected.size())) << "step " << step << " query " << q;
    }
  }
}

// A range on integers, and a page after an integer cursor, are read from the
// field's range index without checking the bounds again on rows whose value
// is an integer; every other row is checked as before. The answers must be
// the query rules' at the edges where integers and doubles part (past 2^53,
// the ends of the integers), with bounds on both sides, both directions, an
// end cursor beside the start, a nested field and a subcollection.
TEST_F(LocalQueryIndexTest, IntegerRangesAndPagesMatchTheQueryRulesAtEveryEdge) {
  constexpr std::int64_t kTwo53 = std::int64_t{1} << 53;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::vector<DocumentValue> stored = {
      DocumentValue(kMin), DocumentValue(-std::ldexp(1.0, 63)), DocumentValue(kMin + 1), DocumentValue(-kTwo53 - 1),
      DocumentValue(static_cast<double>(-kTwo53)), DocumentValue(std::int64_t{-1}), DocumentValue(-0.5),
      DocumentValue(std::int64_t{0}), DocumentValue(-0.0), DocumentValue(0.5), DocumentValue(std::int64_t{1}),
      DocumentValue(1.0), DocumentValue(kTwo53), DocumentValue(static_cast<double>(kTwo53)), DocumentValue(kTwo53 + 1),
      DocumentValue(kMax - 1), DocumentValue(kMax), DocumentValue(std::ldexp(1.0, 63)),
      DocumentValue(std::numeric_limits<double>::infinity()), DocumentValue(std::numeric_limits<double>::quiet_NaN()),
      DocumentValue("5"), DocumentValue(nullptr)};
  const std::vector<std::int64_t> bounds = {kMin, kMin + 1, -kTwo53 - 1, -1, 0, 1, kTwo53, kTwo53 + 1, kMax - 1, kMax};
  const CollectionPath items("accounts/u1/items");
  std::vector<DocumentPath> paths;
  WriteBatch batch;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    paths.push_back(items.document("e" + std::to_string(100 + i)));
    batch.set(paths.back(), {{"n", stored[i]}, {"m", DocumentValue(DocumentData{{"k", stored[i]}})}});
  }
  // A document of another collection with the same field is never an answer.
  batch.set(DocumentPath("accounts/u2/items/e100"), {{"n", DocumentValue(std::int64_t{0})}});
  db().commit(batch);

  std::vector<std::pair<std::string, Query>> queries;
  const Query base(items);
  for (const char* field : {"n", "m.k"}) {
    for (std::size_t b = 0; b < bounds.size(); ++b) {
      const DocumentValue low(bounds[b]);
      const DocumentValue high(bounds[(b + 3) % bounds.size()]);
      const std::string at = std::string(field) + " bound " + std::to_string(b);
      queries.emplace_back(at + " <", base.whereLessThan(field, low));
      queries.emplace_back(at + " <=", base.whereLessThanOrEqualTo(field, low).orderBy(field));
      queries.emplace_back(at + " >", base.whereGreaterThan(field, low).orderBy(field, SortDirection::descending));
      queries.emplace_back(at + " >= and <", base.whereGreaterThanOrEqualTo(field, low).whereLessThan(field, high));
      queries.emplace_back(at + " > and <= limit",
                           base.whereGreaterThan(field, low).whereLessThanOrEqualTo(field, high).orderBy(field).limit(3));
      queries.emplace_back(at + " and a double bound",
                           base.whereGreaterThanOrEqualTo(field, low).whereLessThan(field, DocumentValue(0.25)));
      queries.emplace_back(at + " page", base.orderBy(field).startAfter(std::vector<DocumentValue>{low}).limit(4));
      queries.emplace_back(at + " page down", base.orderBy(field, SortDirection::descending)
                                                  .startAfter(std::vector<DocumentValue>{low})
                                                  .limit(4));
      queries.emplace_back(at + " page to an end", base.orderBy(field)
                                                       .startAfter(std::vector<DocumentValue>{low})
                                                       .endAt(std::vector<DocumentValue>{high})
                                                       .limit(6));
      queries.emplace_back(at + " page in a range", base.whereLessThan(field, high)
                                                        .orderBy(field)
                                                        .startAfter(std::vector<DocumentValue>{low})
                                                        .limit(5));
    }
  }
  std::vector<DocumentSnapshot> all;
  for (const auto& path : paths) all.push_back(db().get(path));
  for (int round = 0; round < 2; ++round) {
    for (const auto& [what, query] : queries) {
      std::vector<DocumentSnapshot> expected;
      for (const auto& d : all)
        if (query.matches(d.path, *d.data)) expected.push_back(d);
      query.orderAndLimit(expected);
      ASSERT_EQ(pathsOf(db().query(query)), pathsOf(QuerySnapshot{expected})) << what << ", round " << round;
    }
    // The second round reads through a fresh connection.
    backend_.reset();
    BackendConfig config;
    config.dataFolder = folder_.path();
    backend_ = LocalBackend::open(config);
  }
}

// Range indexes are made once and found again after a restart: a file
// holding them is not given more, and their answers stay right.
TEST_F(LocalQueryIndexTest, RangeIndexesAreFoundAgainAfterRestart) {
  const CollectionPath items("items");
  WriteBatch batch;
  for (int i = 0; i < 20; ++i)
    batch.set(items.document("d" + std::to_string(i)),
              DocumentData{{"n", DocumentValue(std::int64_t{i})},
                           {"s", DocumentValue(std::string(1, static_cast<char>('a' + i)))},
                           {"t", DocumentValue(Timestamp{i, 0})}});
  db().commit(batch);
  const std::vector<std::pair<Query, std::vector<std::string>>> cases = {
      {Query(items).whereGreaterThan("n", DocumentValue(16)), {"items/d17", "items/d18", "items/d19"}},
      {Query(items).whereLessThan("s", DocumentValue("c")), {"items/d0", "items/d1"}},
      {Query(items).whereGreaterThanOrEqualTo("t", DocumentValue(Timestamp{18, 1})), {"items/d19"}},
      {Query(items).orderBy("n").startAfter(std::vector<DocumentValue>{DocumentValue(17.5)}).limit(5),
       {"items/d18", "items/d19"}},
  };
  for (const auto& [query, expected] : cases) ASSERT_EQ(pathsOf(db().query(query)), expected);
  const auto indexCount = [&] {
    core::SQLiteDatabase sqlite(folder_.path() / "backend" / "backend.sqlite");
    return sqlite.queryOne("SELECT count(*) AS n FROM sqlite_master WHERE type = 'index' AND name LIKE 'backend_field_%'")
        ->integer("n")
        .value_or(0);
  };
  const auto made = indexCount();
  EXPECT_EQ(made, 3);  // one per field and type class

  backend_.reset();
  BackendConfig config;
  config.dataFolder = folder_.path();
  backend_ = LocalBackend::open(config);
  for (const auto& [query, expected] : cases) EXPECT_EQ(pathsOf(db().query(query)), expected);
  EXPECT_EQ(indexCount(), made);
}

TEST_F(LocalQueryIndexTest, IndexedAnswersSurviveRestart) {
  const CollectionPath items("items");
  db().commit(WriteBatch()
                  .set(items.document("a"), DocumentData{{"f", DocumentValue(std::int64_t{1})}})
                  .set(items.document("b"), DocumentData{{"f", DocumentValue(1.0)}})
                  .set(items.document("c"), DocumentData{{"f", DocumentValue("1")}}));
  const Query query = Query(items).whereEqualTo(FieldPath("f"), DocumentValue(std::int64_t{1}));
  ASSERT_EQ(pathsOf(db().query(query)), (std::vector<std::string>{"items/a", "items/b"}));
  db().commit(WriteBatch().set(items.document("a"), DocumentData{{"f", DocumentValue(std::int64_t{2})}}));

  backend_.reset();
  BackendConfig config;
  config.dataFolder = folder_.path();
  backend_ = LocalBackend::open(config);
  EXPECT_EQ(pathsOf(db().query(query)), (std::vector<std::string>{"items/b"}));
}

// Each open learns which field indexes the file holds; one made by another
// connection after that must be found, not made again or missed.
TEST_F(LocalQueryIndexTest, IndexMadeByAnotherConnectionAfterOpenAnswersBoth) {
  const CollectionPath items("items");
  const Query byColour = Query(items).whereEqualTo(FieldPath("colour"), DocumentValue("red"));
  const Query byName = Query(items).whereEqualTo(FieldPath("name"), DocumentValue("b"));
  auto item = [](const char* colour, const char* name) {
    return DocumentData{{"colour", DocumentValue(colour)}, {"name", DocumentValue(name)}};
  };
  db().commit(WriteBatch().set(items.document("a"), item("red", "a")).set(items.document("b"), item("blue", "b")));
  // "name" is indexed before the other connection opens, "colour" after.
  ASSERT_EQ(pathsOf(db().query(byName)), (std::vector<std::string>{"items/b"}));

  BackendConfig config;
  config.dataFolder = folder_.path();
  auto other = LocalBackend::open(config);
  ASSERT_EQ(pathsOf(db().query(byColour)), (std::vector<std::string>{"items/a"}));

  EXPECT_EQ(pathsOf(other->database().query(byColour)), (std::vector<std::string>{"items/a"}));
  EXPECT_EQ(pathsOf(other->database().query(byName)), (std::vector<std::string>{"items/b"}));
  other->database().commit(WriteBatch().set(items.document("c"), item("red", "b")));
  EXPECT_EQ(pathsOf(db().query(byColour)), (std::vector<std::string>{"items/a", "items/c"}));
  EXPECT_EQ(pathsOf(other->database().query(byColour)), (std::vector<std::string>{"items/a", "items/c"}));
  EXPECT_EQ(pathsOf(other->database().query(byName)), (std::vector<std::string>{"items/b", "items/c"}));
}

// A query's documents share their fields with the store's cache; a caller
// editing one must change neither the cache nor the next answer.
TEST_F(LocalQueryIndexTest, EditingAQueriedDocumentLeavesTheNextQueryAlone) {
  const CollectionPath items("items");
  const DocumentData stored{{"f", DocumentValue("x")}, {"n", DocumentValue(std::int64_t{1})}};
  db().commit(WriteBatch().set(items.document("a"), stored).set(items.document("b"), stored));
  const Query query = Query(items).whereEqualTo(FieldPath("f"), DocumentValue("x"));
  QuerySnapshot first = db().query(query);
  ASSERT_EQ(first.size(), 2u);
  (*first.documents[0].data)["f"] = DocumentValue("edited");

  // A commit elsewhere drops the cached answer; the documents are reused.
  db().commit(WriteBatch().set(DocumentPath("other/z"), stored));
  const QuerySnapshot second = db().query(query);
  ASSERT_EQ(pathsOf(second), (std::vector<std::string>{"items/a", "items/b"}));
  EXPECT_EQ(*second.documents[0].data, stored);
  EXPECT_EQ(*db().get(items.document("a")).data, stored);
}

TEST_F(LocalQueryIndexTest, EditingOneSnapshotLeavesOthersAndTheStoreAlone) {
  const DocumentPath path("items/a");
  const DocumentData stored{{"f", DocumentValue("stored")}};
  db().commit(WriteBatch().set(path, stored));

  DocumentSnapshot first = db().get(path);
  const DocumentSnapshot second = db().get(path);
  QuerySnapshot listed = db().query(Query(CollectionPath("items")));
  ASSERT_EQ(listed.size(), 1u);

  (*first.data)["f"] = DocumentValue("edited");
  first.data->emplace("g", DocumentValue(true));
  listed.documents[0].data.value().erase("f");
  DocumentSnapshot copy = second;
  copy.data.reset();

  EXPECT_EQ(*first.data, (DocumentData{{"f", DocumentValue("edited")}, {"g", DocumentValue(true)}}));
  EXPECT_EQ(*second.data, stored);
  EXPECT_TRUE(listed.documents[0].data->empty());
  EXPECT_FALSE(copy.exists());
  EXPECT_TRUE(second.exists());
  EXPECT_EQ(*db().get(path).data, stored);
  EXPECT_EQ(db().query(Query(CollectionPath("items")).whereEqualTo(FieldPath("f"), DocumentValue("stored"))).size(),
            1u);
}

TEST(SharedDocumentDataTest, ReadsLikeAnOptionalDocument) {
  const DocumentData fields{{"n", DocumentValue(std::int64_t{1})}};
  const SharedDocumentData none;
  const SharedDocumentData some(fields);
  const SharedDocumentData same(fields);  // equal content, separate map

  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(none == std::nullopt);
  EXPECT_THROW(static_cast<void>(none.value()), std::bad_optional_access);
  EXPECT_EQ(none.value_or(fields), fields);
  EXPECT_EQ(some, same);
  EXPECT_FALSE(some == none);
  EXPECT_TRUE(some == fields);
  EXPECT_TRUE(some == std::optional<DocumentData>(fields));
  EXPECT_FALSE(none == std::optional<DocumentData>(fields));
  const std::optional<DocumentData> converted = some;
  EXPECT_EQ(converted, fields);

  // A map shared from outside is never written through.
  const auto outside = std::make_shared<const DocumentData>(fields);
  SharedDocumentData borrowed(outside);
  (*borrowed)["n"] = DocumentValue(std::int64_t{2});
  EXPECT_EQ(*outside, fields);
  EXPECT_EQ(borrowed->at("n"), DocumentValue(std::int64_t{2}));
}

}  // namespace
}  // namespace corvane::backend
