/*
 * Checks how ChatSummary::fromDocument turns a stored record into typed fields with defaults, and
 * how groupChats sorts such summaries into project, folder and "none" sections. The chats come
 * from one helper that counts back from a fixed noon, so their order does not depend on the day
 * the tests run. The grouping cases pass noFolder as the folder resolver, except the one that
 * makes a real folder and leaves the resolver out.
 */
#include <gtest/gtest.h>

#include "corvane/testing/temp_dir.h"
#include "workspace/chat_group.h"

namespace corvane::workspace {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using backend::Timestamp;
using namespace std::chrono;

// A larger minutesAgo makes an older chat: 10 gives 11:50 on the fixed day. The title repeats the
// id.
ChatSummary chat(std::string id, int minutesAgo, std::optional<std::string> folder = std::nullopt, bool pinned = false,
                 bool archived = false) {
  ChatSummary c;
  c.id = std::move(id);
  c.titel = c.id;
  c.workingDirectory = std::move(folder);
  c.pinned = pinned;
  c.archived = archived;
  c.lastModified = sys_days{2026y / 12 / 19} + hours(12) - minutes(minutesAgo);
  return c;
}

std::vector<std::string> ids(const ChatGroup& group) {
  std::vector<std::string> out;
  for (const auto& c : group.chats) out.push_back(c.id);
  return out;
}

// Folders of the tests do not exist on this machine unless made.
std::optional<std::string> noFolder(const std::string&) { return std::nullopt; }

TEST(ChatSummaryDecoding, MissingAndMistypedValuesTakeDefaults) {
  const auto empty = ChatSummary::fromDocument("c1", {}, true);
  EXPECT_EQ(empty.id, "c1");
  EXPECT_TRUE(empty.offline);
  EXPECT_EQ(empty.lastModified, ChatSummary::kDistantPast);
  EXPECT_FALSE(empty.createdDate);
  EXPECT_FALSE(empty.workingDirectory);

  // Values of the wrong type are not converted: the text "true" sets no flag, the text "500" gives
  // no time and the number 3 gives no title. An empty folder counts as no folder.
  const auto mistyped = ChatSummary::fromDocument(
      "c2",
      DocumentData{{"workingDirectory", DocumentValue("")}, {"pinned", DocumentValue("true")},
                   {"updatedAt", DocumentValue("500")}, {"titel", DocumentValue(std::int64_t{3})}},
      false);
  EXPECT_FALSE(mistyped.workingDirectory);
  EXPECT_FALSE(mistyped.pinned);
  EXPECT_EQ(mistyped.lastModified, ChatSummary::kDistantPast);
  EXPECT_EQ(mistyped.titel, "");

  // The metadata is there but holds no lastModifiedDate, so the time falls back on updatedAt, read
  // as milliseconds since the epoch. A null vervaltOp means no expiry.
  const auto local = ChatSummary::fromDocument(
      "offline-1",
      DocumentData{{"updatedAt", DocumentValue(std::int64_t{500})}, {"createdAt", DocumentValue(std::int64_t{250})},
                   {"vervaltOp", DocumentValue(nullptr)}, {"_fl_meta_", DocumentValue(DocumentData{})}},
      true);
  EXPECT_EQ(local.lastModified, system_clock::time_point{} + milliseconds(500));
  EXPECT_EQ(local.createdDate, system_clock::time_point{} + milliseconds(250));
  EXPECT_FALSE(local.expiresAt);

  const Timestamp modified = Timestamp::fromUnixMillis(1'700'000'000'000);
  const auto cloud = ChatSummary::fromDocument(
      "c3",
      DocumentData{{"_fl_meta_", DocumentValue(DocumentData{{"lastModifiedDate", DocumentValue(modified)}})},
                   {"updatedAt", DocumentValue(std::int64_t{5})},
                   {"vervaltOp", DocumentValue(modified)},
                   {"workflowId", DocumentValue("wf")}},
      false);
  // The metadata date wins over updatedAt, which this record also has, at 5 ms after the epoch.
  EXPECT_EQ(cloud.lastModified, modified.toTimePoint());
  EXPECT_EQ(cloud.expiresAt, modified.toTimePoint());
  EXPECT_EQ(cloud.workflowId, "wf");
}

TEST(GroupChats, WithoutFoldersEverythingGoesToNonePinnedFirst) {
  // The archived chat is the newest of all and still left out. "b" is older than "a" and "c" but
  // pinned, so it leads; the other two follow by age, 1 and 3 minutes.
  const auto groups = groupChats({chat("a", 1), chat("b", 5, std::nullopt, true), chat("c", 3),
                                  chat("gone", 0, std::nullopt, false, true)},
                                 {}, std::nullopt, noFolder);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].id, "none");
  EXPECT_EQ(groups[0].label, "");
  EXPECT_EQ(ids(groups[0]), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(GroupChats, ProjectsComeFirstAndKeepEmptySections) {
  agent::DesktopProject p1{"p1", "Essay", {}, "/x", "", 0, 0, {"a", "archived"}};
  agent::DesktopProject p2{"p2", "Empty", {}, "/y", "", 0, 0, {}};
  agent::DesktopProject p3{"p3", "Later wins", {}, "/z", "", 0, 0, {"b"}};
  agent::DesktopProject p1again = p1;
  // Chat "a" has a folder of its own, but p1 lists it, so it appears under the project and makes
  // no folder section. The archived chat stays out although p1 lists it too.
  const auto groups = groupChats({chat("a", 1, "/work/site"), chat("b", 2), chat("archived", 0, std::nullopt, false, true)},
                                 {p1, p2, p3}, std::nullopt, noFolder);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].id, "project:p1");
  EXPECT_EQ(groups[0].label, "Essay");
  EXPECT_EQ(ids(groups[0]), std::vector<std::string>{"a"});
  EXPECT_EQ(groups[0].kind, ChatGroup::Kind::project);
  EXPECT_EQ(groups[0].project, p1again);
  EXPECT_TRUE(groups[1].chats.empty());
  EXPECT_EQ(ids(groups[2]), std::vector<std::string>{"b"});
}

TEST(GroupChats, FolderSectionsShareNormalisedPathsInOrderOfRecency) {
  // The first two folders differ only in backslashes and a trailing slash, so they share a
  // section. Sections are ordered by their newest chat: 1, 5 and 7 minutes ago.
  const auto groups = groupChats({chat("old", 10, "C:\\work\\site\\"), chat("new", 1, "C:/work/site"),
                                  chat("other", 5, "/srv/docs"), chat("root", 7, "/")},
                                 {}, std::nullopt, noFolder);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].id, "folder:C:/work/site");
  EXPECT_EQ(groups[0].label, "site");
  EXPECT_EQ(groups[0].folder, "C:/work/site");  // as the newer chat writes it
  EXPECT_EQ(ids(groups[0]), (std::vector<std::string>{"new", "old"}));
  EXPECT_EQ(groups[1].id, "folder:/srv/docs");
  // The root keeps its only slash, where other paths lose a trailing one, and it serves as its own
  // label.
  EXPECT_EQ(groups[2].id, "folder:/");
  EXPECT_EQ(groups[2].label, "/");
}

TEST(GroupChats, DefaultFolderTakesChatsWithoutOneAndRealFoldersResolve) {
  corvane::testing::TempDir dir;
  const std::string real = dir.path().string();
  // "a" and "c" have no folder and take the default one; "b" names the same folder with a trailing
  // slash. All three must meet in one section.
  const auto groups = groupChats({chat("a", 1), chat("b", 2, real + "/"), chat("c", 3, std::nullopt, true)}, {}, real);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].kind, ChatGroup::Kind::folder);
  EXPECT_EQ(ids(groups[0]), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(GroupChats, APinnedOldChatComesBeforeAnUnpinnedNewOne) {
  // 60 * 24 * 365 is 525,600 minutes, a full year, so only the pin can put this chat first.
  ChatSummary old = chat("old", 60 * 24 * 365, "/p", true);
  const auto groups = groupChats({chat("today", 1, "/p"), old}, {}, std::nullopt, noFolder);
  EXPECT_EQ(ids(groups[0]), (std::vector<std::string>{"old", "today"}));
}

}  // namespace
}  // namespace corvane::workspace
