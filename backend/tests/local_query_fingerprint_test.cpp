// Query fingerprints: the recent-query lists compare them before the
// queries, so two equal queries must never have different ones, however
// they were built; queries that differ in one part usually differ here too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/local/query_fingerprint.h"

namespace corvane::backend::local {
namespace {

// Holds queryFingerprint against the equality of Query itself, over pairs built by hand. Pairs
// that compare equal must share a fingerprint, and the chosen pairs that differ must not. Each
// call of chat() returns a fresh query without filters, so the two sides of a pair are built
// separately and can match only by content.
Query chat() { return Query(CollectionPath("chats/c1/messages")); }

TEST(LocalQueryFingerprint, EqualQueriesShareTheirFingerprint) {
  struct Case {
    const char* what;
    Query a;
    Query b;
  };
  // Some pairs are equal without being written alike. 0.0 and -0.0 compare equal but have
  // different bits, so a fingerprint taken from the raw bytes of a double would fail here. "a.b"
  // must give the same field as the segments a and b.
  const std::vector<Case> cases = {
      {"the same steps", chat().whereEqualTo("role", DocumentValue("user")).orderBy("n").limit(20),
       chat().whereEqualTo("role", DocumentValue("user")).orderBy("n").limit(20)},
      {"a dotted field and its segments", chat().whereEqualTo("a.b", DocumentValue(std::int64_t{1})),
       chat().whereEqualTo(FieldPath::fromSegments({"a", "b"}), DocumentValue(std::int64_t{1}))},
      {"zero and negative zero", chat().whereGreaterThan("x", DocumentValue(0.0)),
       chat().whereGreaterThan("x", DocumentValue(-0.0))},
      {"a cursor of a map and an array",
       chat().orderBy("m").startAfter(std::vector<DocumentValue>{
           DocumentValue(DocumentData{{"k", DocumentValue(DocumentValue::Array{DocumentValue("v")})}})}),
       chat().orderBy("m").startAfter(std::vector<DocumentValue>{
           DocumentValue(DocumentData{{"k", DocumentValue(DocumentValue::Array{DocumentValue("v")})}})})},
      {"a collection group", Query::collectionGroup("messages").limitToLast(3).orderBy("n"),
       Query::collectionGroup("messages").limitToLast(3).orderBy("n")},
  };
  for (const auto& c : cases) {
    // Checked first because the fingerprint line proves nothing for an unequal pair; a failure
    // here ends the test, while a failed fingerprint still lets the later cases run.
    ASSERT_EQ(c.a, c.b) << c.what;
    EXPECT_EQ(queryFingerprint(c.a), queryFingerprint(c.b)) << c.what;
  }
}

TEST(LocalQueryFingerprint, QueriesThatDifferInOnePartDiffer) {
  const Query base = chat().whereEqualTo("role", DocumentValue("user")).orderBy("n").limit(20);
  // Each entry repeats the steps of base with one part changed, such as limit 21 for 20, or
  // limitToLast(20), which keeps the number but counts from the other end.
  const std::vector<std::pair<const char*, Query>> others = {
      {"another collection", Query(CollectionPath("chats/c2/messages")).whereEqualTo("role", DocumentValue("user")).orderBy("n").limit(20)},
      {"another value", chat().whereEqualTo("role", DocumentValue("assistant")).orderBy("n").limit(20)},
      {"an integer for a text", chat().whereEqualTo("role", DocumentValue(std::int64_t{1})).orderBy("n").limit(20)},
      {"another operator", chat().whereNotEqualTo("role", DocumentValue("user")).orderBy("n").limit(20)},
      {"descending", chat().whereEqualTo("role", DocumentValue("user")).orderBy("n", SortDirection::descending).limit(20)},
      {"another limit", chat().whereEqualTo("role", DocumentValue("user")).orderBy("n").limit(21)},
      {"the last ones", chat().whereEqualTo("role", DocumentValue("user")).orderBy("n").limitToLast(20)},
      {"a start cursor", chat().whereEqualTo("role", DocumentValue("user")).orderBy("n").limit(20).startAt(
                             std::vector<DocumentValue>{DocumentValue(std::int64_t{5})})},
      {"a group", Query::collectionGroup("messages").whereEqualTo("role", DocumentValue("user")).orderBy("n").limit(20)},
  };
  for (const auto& [what, other] : others) {
    ASSERT_NE(base, other) << what;
    // Unequal queries may in general collide, so this holds for these fixed pairs only; a new hash
    // could fail here by chance.
    EXPECT_NE(queryFingerprint(base), queryFingerprint(other)) << what;
  }
}

TEST(LocalQueryFingerprint, CursorsAtAndAfterTheSameValueDiffer) {
  // With the same 7 on both sides, only the kind of cursor can tell the queries apart: startAt
  // keeps a document whose n is 7, startAfter skips it, and endAt bounds the other end.
  const std::vector<DocumentValue> at{DocumentValue(std::int64_t{7})};
  EXPECT_NE(queryFingerprint(chat().orderBy("n").startAt(at)), queryFingerprint(chat().orderBy("n").startAfter(at)));
  EXPECT_NE(queryFingerprint(chat().orderBy("n").startAt(at)), queryFingerprint(chat().orderBy("n").endAt(at)));
}

}  // namespace
}  // namespace corvane::backend::local
