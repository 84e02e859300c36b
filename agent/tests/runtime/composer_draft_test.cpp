/*
 * Exercises saving, loading and pruning of drafts in the runtime store, together with the key they
 * are filed under. Each fixture test gets its own store with a clock moved by hand, so stored
 * times can be compared exactly. Saves trim or refuse what is too big, and some tests read the
 * table directly to see what was really written.
 */
#include <gtest/gtest.h>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/sha.h"
#include "runtime_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using testing::StoreFixture;

class DraftTest : public ::testing::Test {
 protected:
  // Must be declared before store: members are built in this order and the store is opened from
  // fx, then destroyed first.
  StoreFixture fx;
  std::unique_ptr<RuntimeStore> store = fx.open();

  std::int64_t draftCount() {
    return *store->db().queryOne("SELECT COUNT(*) AS n FROM drafts")->integer("n");
  }
};

StoredDraft draftWith(std::string text, std::vector<JSONValue> attachments = {}) {
  StoredDraft draft;
  draft.text = std::move(text);
  draft.attachments = std::move(attachments);
  // A placeholder that saving replaces with the clock of the store.
  draft.updatedAt = 5;
  return draft;
}

TEST_F(DraftTest, BlankDraftDeletesEvenOnVolatileStore) {
  store->saveDraft(draftWith("hallo"), "k");
  store->saveDraft(draftWith(" \n\t "), "k");
  EXPECT_FALSE(store->loadDraft("k"));
  auto keyless = fx.openKeyless();
  // A blank draft has nothing to write, so even a store without a key accepts it; real text is
  // refused as "unavailable".
  EXPECT_NO_THROW(keyless->saveDraft(draftWith("  "), "k"));
  try {
    keyless->saveDraft(draftWith("x"), "k");
    FAIL();
  } catch (const DraftError& error) {
    EXPECT_EQ(error.message(), "unavailable");
  }
}

TEST_F(DraftTest, SaveCutsTextAndAttachmentsAndStampsTime) {
  // 60 attachments are cut to 50, and 250,000 characters to 200,000, without an error.
  std::vector<JSONValue> many(60, JSONValue::object({{"name", "a"}}));
  store->saveDraft(draftWith(std::string(250'000, 'x'), many), "k");
  const auto loaded = store->loadDraft("k");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->text.size(), 200'000u);
  EXPECT_EQ(loaded->attachments.size(), 50u);
  EXPECT_EQ(loaded->updatedAt, store->nowMillis());
  EXPECT_EQ(loaded->version, 1);
  const auto blob = store->db().queryOne("SELECT data FROM drafts")->data("data");
  EXPECT_EQ(std::string(blob->begin(), blob->begin() + 4), "ZVK1");
}

TEST_F(DraftTest, OversizedDraftDropsInlineDataOrIsRefused) {
  const std::string big(600'000, 'A');
  store->saveDraft(draftWith("eerst"), "k");
  // Together the two inline values come to 1,200,000 characters. Both attachments stay, but lose
  // their dataURI.
  store->saveDraft(draftWith("t", {JSONValue::object({{"name", "a"}, {"dataURI", big}}),
                                   JSONValue::object({{"name", "b"}, {"dataURI", big}})}),
                   "k");
  auto loaded = store->loadDraft("k");
  ASSERT_EQ(loaded->attachments.size(), 2u);
  EXPECT_FALSE(loaded->attachments[0].member("dataURI"));
  EXPECT_EQ(loaded->attachments[1].string("name"), "b");

  store->saveDraft(draftWith("tweede"), "k");
  try {
    // The attachment is a bare string, so there is no dataURI to drop and the save is refused. The
    // draft saved before it must survive.
    store->saveDraft(draftWith(std::string(190'000, 'x'), {JSONValue(std::string(900'000, 'y'))}), "k");
    FAIL();
  } catch (const DraftError& error) {
    EXPECT_EQ(error.message(), "too large");
  }
  EXPECT_EQ(store->loadDraft("k")->text, "tweede");
}

TEST(DraftKeyTest, NewChatDefaultAndLocaleMatter) {
  const AccountScope a{"u", "t1", "production"};
  const AccountScope b{"u", "t2", "production"};
  EXPECT_EQ(RuntimeStore::draftKey(a, std::nullopt), RuntimeStore::draftKey(a, std::string("new-chat")));
  EXPECT_NE(RuntimeStore::draftKey(a, std::nullopt), RuntimeStore::draftKey(b, std::nullopt));
  // The key is the SHA-256 of a JSON array in which the slash is escaped; other escaping would
  // give another key.
  EXPECT_EQ(RuntimeStore::draftKey(AccountScope{"a/b", "l", "e"}, std::string("c")),
            core::sha256Hex(R"(["a\/b","l","e","c"])"));
}

TEST_F(DraftTest, PruneDropsOldAndBeyondHundred) {
  store->saveDraft(draftWith("oud"), "old");
  fx.clock.advance(std::chrono::hours(24 * 8));
  for (int i = 0; i < 101; ++i) {
    // A distinct time for each save makes k0 the oldest of the 101, so it is the one dropped.
    fx.clock.advance(std::chrono::milliseconds(1));
    store->saveDraft(draftWith("d"), "k" + std::to_string(i));
  }
  EXPECT_EQ(draftCount(), 100);
  EXPECT_FALSE(store->loadDraft("old"));
  EXPECT_FALSE(store->loadDraft("k0"));
  EXPECT_TRUE(store->loadDraft("k100"));
}

TEST_F(DraftTest, UnsealedBlobOnKeyedStoreThrows) {
  EXPECT_FALSE(store->loadDraft("never"));
  store->db().execute("INSERT INTO drafts(key, data, updated_at) VALUES ('k', ?, 1)",
                      {std::string(R"({"text":"x","attachments":[],"updatedAt":1,"version":1})")});
  EXPECT_THROW(store->loadDraft("k"), core::DataProtectionError);
}

}  // namespace
}  // namespace corvane::agent
