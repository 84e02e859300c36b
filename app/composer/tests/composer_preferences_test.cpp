/*
 * Checks how a reasoning effort is remembered per chat, inherited by other chats and dropped at a
 * limit, and how the follow-up behaviour is read. ReasoningEfforts holds the entries and their
 * write order in memory; ComposerPreferences puts it on top of a settings file.
 */
#include "composer/composer_preferences.h"

#include <gtest/gtest.h>

#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

TEST(ReasoningEffortsTest, ChatsInheritTheLastChoiceUnlessTheyHaveTheirOwn) {
  ReasoningEfforts store;
  EXPECT_EQ(store.effort(std::nullopt), std::nullopt);
  store.set("high", std::nullopt);
  EXPECT_EQ(store.effort("new-chat"), "high");
  store.set("low", "b");
  store.set("medium", std::nullopt);
  EXPECT_EQ(store.effort("b"), "low");
  EXPECT_EQ(store.effort("c"), "medium");
  // No effort is a choice like any other: it is stored for "a" and also becomes the last choice,
  // so "c" goes from "medium" to none.
  store.set(std::nullopt, "a");
  EXPECT_EQ(store.effort("a"), std::nullopt);
  EXPECT_EQ(store.effort("c"), std::nullopt);
}

TEST(ReasoningEffortsTest, EvictsTheOldestChatAtTheLimit) {
  ReasoningEfforts store;
  // Ids whose key order differs from their write order.
  for (int i = 200; i > 0; --i) store.set("low", "chat-" + std::to_string(i));
  store.set("high", "chat-200");  // rewritten: now the newest
  // The limit is 200 chats; the 201st entry is the last choice, kept under its own key.
  EXPECT_EQ(store.entries.objectValue()->size(), 201u);
  store.set("medium", "chat-new");
  EXPECT_EQ(store.entries.objectValue()->size(), 201u);
  EXPECT_FALSE(store.entries.objectValue()->contains("chat-199"));  // oldest write
  EXPECT_TRUE(store.entries.objectValue()->contains("chat-200"));
  EXPECT_TRUE(store.entries.objectValue()->contains("chat-1"));
  EXPECT_EQ(store.effort("chat-new"), "medium");
}

TEST(ReasoningEffortsTest, DamagedValuesReadAsAnEmptyStore) {
  const auto store = ReasoningEfforts::read(core::JSONValue::object({{"a", 3}, {"__last__", "high"}}),
                                            core::JSONValue("not a list"));
  // The damaged number makes "a" read as unset, without falling back to the "high" under
  // "__last__".
  EXPECT_EQ(store.effort("a"), std::nullopt);
  EXPECT_TRUE(store.order.arrayValue()->empty());
}

TEST(ComposerPreferencesTest, StoresEffortsAndReadsTheFollowUpBehavior) {
  corvane::testing::TempDir dir;
  foundation::SettingsStore settings(dir.path() / "settings.json");
  ComposerPreferences preferences(settings);
  EXPECT_EQ(preferences.followUpBehavior(), FollowUpBehavior::steer);
  settings.set(std::string(ComposerPreferences::kFollowUpKey), "queue");
  EXPECT_EQ(preferences.followUpBehavior(), FollowUpBehavior::queue);
  // The comparison minds letter case, so "Queue" is unknown and reads as the default, steer.
  settings.set(std::string(ComposerPreferences::kFollowUpKey), "Queue");
  EXPECT_EQ(preferences.followUpBehavior(), FollowUpBehavior::steer);
  preferences.setReasoningEffort("high", "chat-1");
  EXPECT_EQ(preferences.reasoningEffort("chat-1"), "high");
  // A choice made for one chat is also written as the last choice.
  EXPECT_EQ(settings.get(ComposerPreferences::kEffortKey)->string("__last__"), "high");
}

}  // namespace
}  // namespace corvane::composer
