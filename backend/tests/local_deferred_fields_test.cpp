// Fields decoded when first read are made once, whichever of many threads
// reads first, and every reader sees the same whole map: an answer's
// documents go to listeners and workers on threads of their own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::backend {
namespace {

// Fields made on first read: counts how often they are made.
class CountedFields final : public DeferredDocumentData {
 public:
  explicit CountedFields(DocumentData fields) : fields_(std::move(fields)) {}
  mutable std::atomic<int> made{0};

 private:
  DocumentData make() const override {
    ++made;
    return fields_;
  }
  DocumentData fields_;
};

// Runs `read` on eight threads let go at once, each with its own copy of
// `data`; returns the map each one saw.
template <typename Read>
std::vector<const DocumentData*> readAtOnce(const SharedDocumentData& data, Read read) {
  std::vector<const DocumentData*> seen(8);
  std::vector<std::thread> readers;
  std::atomic<bool> go{false};
  for (std::size_t t = 0; t < seen.size(); ++t)
    readers.emplace_back([&, t, copy = data] {
      while (!go) std::this_thread::yield();
      seen[t] = &*copy;
      read(*copy);
    });
  go = true;
  for (auto& reader : readers) reader.join();
  return seen;
}

TEST(DeferredFieldsTest, AreMadeOnFirstReadAndReadLikeAMap) {
  const DocumentData fields{{"n", DocumentValue(std::int64_t{1})}, {"s", DocumentValue("x")}};
  const auto deferred = std::make_shared<CountedFields>(fields);
  const SharedDocumentData shared(std::shared_ptr<const DeferredDocumentData>{deferred});
  const SharedDocumentData copy = shared;
  EXPECT_TRUE(shared.has_value());
  EXPECT_FALSE(shared == std::nullopt);
  EXPECT_EQ(deferred->made, 0);  // nothing read yet
  EXPECT_EQ(copy, shared);       // the same fields, still not made
  EXPECT_EQ(deferred->made, 0);

  EXPECT_EQ(*shared, fields);
  EXPECT_EQ(&*copy, &*shared);
  EXPECT_EQ(shared->at("s"), DocumentValue("x"));
  EXPECT_EQ(shared.value_or({}), fields);
  EXPECT_EQ(static_cast<std::optional<DocumentData>>(copy), fields);
  EXPECT_EQ(*shared.shared(), fields);
  EXPECT_EQ(SharedDocumentData(fields), shared);
  EXPECT_EQ(deferred->made, 1);

  // The first change takes a copy: the other holders keep the fields.
  SharedDocumentData edited = shared;
  (*edited)["n"] = DocumentValue(std::int64_t{2});
  EXPECT_EQ(*shared, fields);
  EXPECT_EQ(edited->at("n"), DocumentValue(std::int64_t{2}));
  EXPECT_FALSE(edited == shared);
  edited.reset();
  EXPECT_FALSE(edited.has_value());
}

TEST(DeferredFieldsTest, FirstReadsOnManyThreadsMakeTheFieldsOnce) {
  DocumentData fields;
  for (int i = 0; i < 200; ++i) fields.emplace("f" + std::to_string(i), DocumentValue(std::int64_t{i}));
  for (int round = 0; round < 20; ++round) {
    const auto deferred = std::make_shared<CountedFields>(fields);
    const SharedDocumentData shared(std::shared_ptr<const DeferredDocumentData>{deferred});
    const auto seen = readAtOnce(shared, [](const DocumentData& map) { EXPECT_EQ(map.size(), 200u); });
    EXPECT_EQ(deferred->made, 1);
    for (const DocumentData* map : seen) EXPECT_EQ(map, &*shared);
  }
}

TEST(DeferredFieldsTest, ARangeAnswerReadFirstOnManyThreadsShowsEachStoredDocument) {
  testing::TempDir dir;
  BackendConfig config;
  config.dataFolder = dir.path();
  auto backend = LocalBackend::open(config);
  auto& db = backend->database();
  WriteBatch batch;
  for (int i = 0; i < 100; ++i)
    batch.set(DocumentPath("items/i" + std::to_string(i)),
              {{"n", DocumentValue(std::int64_t{i})}, {"text", DocumentValue("line " + std::to_string(i))}});
  db.commit(batch);
  const Query range = Query(CollectionPath("items"))
                          .whereGreaterThanOrEqualTo("n", DocumentValue(std::int64_t{10}))
                          .whereLessThan("n", DocumentValue(std::int64_t{60}))
                          .orderBy("n");
  for (int round = 0; round < 5; ++round) {
    const QuerySnapshot answer = db.query(range);
    ASSERT_EQ(answer.size(), 50u);
    for (std::size_t i = 0; i < answer.size(); ++i) {
      const std::int64_t n = 10 + static_cast<std::int64_t>(i);
      const auto seen = readAtOnce(answer.documents[i].data, [&](const DocumentData& map) {
        EXPECT_EQ(map.at("n"), DocumentValue(n));
        EXPECT_EQ(map.at("text"), DocumentValue("line " + std::to_string(n)));
      });
      for (const DocumentData* map : seen) EXPECT_EQ(map, seen.front());
    }
  }
}

}  // namespace
}  // namespace corvane::backend
