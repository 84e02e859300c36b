// Many listeners of one local database: every listener sees every commit
// that changes what it watches, in commit order, once; a commit that leaves
// a query's result as it was reaches none of its listeners; a listener that
// throws does not keep the others from their snapshots. Deliveries run on
// the database's notifier thread, so the tests wait on conditions.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::backend {
namespace {

using namespace std::chrono_literals;

// What each listener has seen: the value of "n" in "feed/a" per delivery
// (-1 while the document is missing).
class Seen {
 public:
  explicit Seen(std::size_t listeners) : values_(listeners) {}

  void add(std::size_t listener, std::int64_t n) {
    {
      std::lock_guard lock(mutex_);
      values_[listener].push_back(n);
    }
    changed_.notify_all();
  }
  // Waits (bounded only against a hang) until every listener has `count`.
  std::vector<std::vector<std::int64_t>> once(std::size_t count) {
    std::unique_lock lock(mutex_);
    const bool arrived = changed_.wait_for(lock, 10s, [&] {
      for (const auto& v : values_)
        if (v.size() < count) return false;
      return true;
    });
    if (!arrived) throw std::runtime_error("a listener missed a delivery");
    return values_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::int64_t>> values_;
};

std::int64_t valueOfA(const QuerySnapshot& snapshot) {
  for (const auto& doc : snapshot.documents)
    if (doc.id() == "a") return doc.data->at("n").integerValue().value_or(-2);
  return -1;
}

class LocalListenerFanoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendConfig config;
    config.dataFolder = folder_.path();
    backend_ = LocalBackend::open(config);
  }
  DocumentDatabase& db() { return backend_->database(); }
  void setA(std::int64_t n) { db().commit(WriteBatch().set(DocumentPath("feed/a"), {{"n", DocumentValue(n)}})); }

  corvane::testing::TempDir folder_;
  std::unique_ptr<LocalBackend> backend_;
};

TEST_F(LocalListenerFanoutTest, EveryListenerOfOneQuerySeesEachChangeOnceInOrder) {
  constexpr std::size_t kListeners = 40;
  const Query query(CollectionPath("feed"));
  Seen seen(kListeners);
  std::vector<ListenerRegistration> registrations;
  for (std::size_t l = 0; l < kListeners; ++l)
    registrations.push_back(db().listenQuery(query, [&seen, l](const QuerySnapshot& s) { seen.add(l, valueOfA(s)); }));
  seen.once(1);
  for (std::int64_t n = 1; n <= 5; ++n) setA(n);
  // A commit to another collection changes nothing these listeners watch;
  // a last change then shows that nothing was delivered in between.
  db().commit(WriteBatch().set(DocumentPath("other/x"), {{"n", DocumentValue(1)}}));
  setA(6);
  const auto values = seen.once(7);
  const std::vector<std::int64_t> expected{-1, 1, 2, 3, 4, 5, 6};
  for (std::size_t l = 0; l < kListeners; ++l) EXPECT_EQ(values[l], expected) << "listener " << l;
}

TEST_F(LocalListenerFanoutTest, ACommitThatLeavesTheResultAsItWasReachesNoListener) {
  constexpr std::size_t kListeners = 10;
  const Query query = Query(CollectionPath("feed")).whereEqualTo(FieldPath("n"), DocumentValue(1));
  Seen seen(kListeners);
  std::vector<ListenerRegistration> registrations;
  for (std::size_t l = 0; l < kListeners; ++l)
    registrations.push_back(db().listenQuery(query, [&seen, l](const QuerySnapshot& s) { seen.add(l, valueOfA(s)); }));
  seen.once(1);
  setA(1);
  seen.once(2);
  // Same collection, outside the filter: the result is unchanged.
  db().commit(WriteBatch().set(DocumentPath("feed/b"), {{"n", DocumentValue(7)}}));
  setA(2);  // a leaves the result
  const auto values = seen.once(3);
  const std::vector<std::int64_t> expected{-1, 1, -1};
  for (std::size_t l = 0; l < kListeners; ++l) EXPECT_EQ(values[l], expected) << "listener " << l;
}

TEST_F(LocalListenerFanoutTest, AThrowingListenerDoesNotStopTheOthers) {
  const Query query(CollectionPath("feed"));
  Seen seen(2);
  std::vector<ListenerRegistration> registrations;
  registrations.push_back(db().listenQuery(query, [&seen](const QuerySnapshot& s) { seen.add(0, valueOfA(s)); }));
  registrations.push_back(db().listenQuery(query, [](const QuerySnapshot&) { throw std::runtime_error("listener"); }));
  registrations.push_back(db().listenQuery(query, [&seen](const QuerySnapshot& s) { seen.add(1, valueOfA(s)); }));
  setA(1);
  setA(2);
  const auto values = seen.once(3);
  const std::vector<std::int64_t> expected{-1, 1, 2};
  EXPECT_EQ(values[0], expected);
  EXPECT_EQ(values[1], expected);
}

TEST_F(LocalListenerFanoutTest, DocumentAndQueryListenersOfOneCommitBothSeeIt) {
  Seen seen(2);
  ListenerRegistration byQuery =
      db().listenQuery(Query(CollectionPath("feed")), [&seen](const QuerySnapshot& s) { seen.add(0, valueOfA(s)); });
  ListenerRegistration byDocument = db().listenDocument(DocumentPath("feed/a"), [&seen](const DocumentSnapshot& s) {
    seen.add(1, s.exists() ? s.data->at("n").integerValue().value_or(-2) : -1);
  });
  setA(4);
  db().commit(WriteBatch().remove(DocumentPath("feed/a")));
  const auto values = seen.once(3);
  const std::vector<std::int64_t> expected{-1, 4, -1};
  EXPECT_EQ(values[0], expected);
  EXPECT_EQ(values[1], expected);
}

// What a snapshot says happened to "feed/a" since the listener's last one:
// 0 nothing, 1 added, 2 modified, 3 removed; -9 for a snapshot claiming to
// come from a cache, which the local store has not got.
std::int64_t changeOfA(const QuerySnapshot& snapshot) {
  if (snapshot.metadata.fromCache || snapshot.metadata.hasPendingWrites) return -9;
  for (const auto& change : snapshot.changes)
    if (change.document.id() == "a") return 1 + static_cast<std::int64_t>(change.type);
  return 0;
}

TEST_F(LocalListenerFanoutTest, EachListenerSeesChangesSinceItsOwnLastSnapshot) {
  const Query query(CollectionPath("feed"));
  Seen early(1);
  Seen late(1);
  ListenerRegistration first = db().listenQuery(query, [&early](const QuerySnapshot& s) { early.add(0, changeOfA(s)); });
  early.once(1);
  setA(1);
  early.once(2);
  // Registered after "a" exists: its first snapshot adds it.
  ListenerRegistration second = db().listenQuery(query, [&late](const QuerySnapshot& s) { late.add(0, changeOfA(s)); });
  late.once(1);
  setA(2);
  db().commit(WriteBatch().set(DocumentPath("feed/b"), {{"n", DocumentValue(1)}}));  // "a" untouched
  db().commit(WriteBatch().remove(DocumentPath("feed/a")));
  EXPECT_EQ(early.once(5)[0], (std::vector<std::int64_t>{0, 1, 2, 0, 3}));
  EXPECT_EQ(late.once(4)[0], (std::vector<std::int64_t>{1, 2, 0, 3}));
}

}  // namespace
}  // namespace corvane::backend
