/*
 * Checks how a project's linked chat ids become the rows of its page. Ids that the window's list
 * lacks come out of `pending`, go through the static `resolve` with the local and cloud look-ups,
 * are stored by `remember`, and are merged with the known chats by `chats`. The cache tests run
 * that cycle in this order and count the look-ups to see what is asked again. The last two tests
 * cover the rules for which records count as chats and how the visible rows are ordered.
 */
#include <gtest/gtest.h>

#include "projects/project_chats.h"

namespace corvane::projects {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

ChatSummary chat(std::string id, std::string title, bool offline = false) {
  ChatSummary c;
  c.id = std::move(id);
  c.titel = std::move(title);
  c.offline = offline;
  return c;
}

std::vector<std::string> idsOf(const std::vector<ChatSummary>& chats) {
  std::vector<std::string> ids;
  for (const auto& c : chats) ids.push_back(c.id);
  return ids;
}

// Sources that count their look-ups.
struct Counting {
  // Both look-ups share this counter, so an id without an entry was tried in neither of them.
  std::map<std::string, int> asked;
  std::set<std::string> localFound{"offline-1"};
  std::set<std::string> cloudFound{"c-old"};

  ProjectChatSources sources() {
    ProjectChatSources s;
    s.local = [this](const std::string& id) -> std::optional<ChatSummary> {
      ++asked[id];
      if (!localFound.contains(id)) return std::nullopt;
      return chat(id, "Lokaal", true);
    };
    s.cloud = [this](const std::string& id) -> std::optional<ChatSummary> {
      ++asked[id];
      // A look-up that throws must not end the whole resolve: the id is left out of the rows, and
      // the other ids still get theirs.
      if (id == "c-broken") throw std::runtime_error("refused");
      if (!cloudFound.contains(id)) return std::nullopt;
      return chat(id, "Oud");
    };
    return s;
  }
};

TEST(ProjectChatsTest, TheListWinsAndTheRestIsResolvedOnceInTheProjectsOrder) {
  ProjectChatsCache cache;
  Counting sources;
  const std::vector<std::string> linked{"c-old", "c2", "offline-1", "offline-gone", "c-broken", "c1"};
  const std::vector<ChatSummary> known{chat("c1", "Eerste"), chat("c2", "Tweede"), chat("c1", "Dubbel")};
  const auto pending = cache.pending(linked, known);
  // c2 and c1 are in the known list, so four of the six linked ids remain, in link order.
  EXPECT_EQ(pending, (std::vector<std::string>{"c-old", "offline-1", "offline-gone", "c-broken"}));
  cache.remember(ProjectChatsCache::resolve(pending, false, sources.sources()));
  const auto chats = cache.chats(linked, known);
  EXPECT_EQ(idsOf(chats), (std::vector<std::string>{"c-old", "c2", "offline-1", "c1"}));
  EXPECT_EQ(chats[3].titel, "Eerste");  // the first of a repeated id
  EXPECT_TRUE(chats[2].offline);
  // Found and missing ids are not asked for again.
  EXPECT_TRUE(cache.pending(linked, known).empty());
  // A chat that entered the list since shows the list's summary.
  const auto later = cache.chats(linked, {chat("c-old", "Hernoemd")});
  // The cache still holds this chat as "Oud"; the list's newer title has to win over it.
  EXPECT_EQ(later[0].titel, "Hernoemd");
}

TEST(ProjectChatsTest, OfflineModeLeavesCloudChatsForLater) {
  ProjectChatsCache cache;
  Counting sources;
  const std::vector<std::string> linked{"c-old", "offline-1"};
  cache.remember(ProjectChatsCache::resolve(cache.pending(linked, {}), true, sources.sources()));
  EXPECT_EQ(idsOf(cache.chats(linked, {})), std::vector<std::string>{"offline-1"});
  EXPECT_EQ(sources.asked.count("c-old"), 0u);
  // The skipped id must stay pending. Had it been remembered as missing, the online pass below
  // would never fetch it.
  EXPECT_EQ(cache.pending(linked, {}), std::vector<std::string>{"c-old"});
  cache.remember(ProjectChatsCache::resolve(cache.pending(linked, {}), false, sources.sources()));
  EXPECT_EQ(idsOf(cache.chats(linked, {})), (std::vector<std::string>{"c-old", "offline-1"}));
}

TEST(ProjectChatsTest, OnlyPublishedRecordsCount) {
  const auto meta = [](const char* status) {
    return DocumentValue(DocumentValue::Map{{"status", DocumentValue(status)}});
  };
  EXPECT_TRUE(publishedChat("a", DocumentData{{"_fl_meta_", meta("publish")}, {"titel", DocumentValue("x")}}));
  EXPECT_FALSE(publishedChat("a", DocumentData{{"_fl_meta_", meta("review")}}));
  EXPECT_FALSE(publishedChat("a", DocumentData{{"titel", DocumentValue("x")}}));
  EXPECT_FALSE(publishedChat("a", DocumentData{}));
  EXPECT_FALSE(publishedChat("a", std::nullopt));
}

TEST(ProjectChatsTest, PinnedChatsComeFirstOfTheChosenKind) {
  auto a = chat("a", "A");
  auto b = chat("b", "B");
  b.pinned = true;
  auto c = chat("c", "C");
  c.archived = true;
  auto d = chat("d", "D");
  d.pinned = true;
  // b and d are both pinned and keep their given order, then a follows; c is archived and shows
  // only in the other view.
  EXPECT_EQ(idsOf(visibleChats({a, b, c, d}, false)), (std::vector<std::string>{"b", "d", "a"}));
  EXPECT_EQ(idsOf(visibleChats({a, b, c, d}, true)), std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace corvane::projects
