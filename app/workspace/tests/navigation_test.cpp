/*
 * Checks the rules that decide where the user can go and how places are named and stored.
 * Destinations and the inspector state are read back from names and JSON, where unfit input gives
 * an empty result. The navigation tests fill a context with roles, edition and flags, turn it into
 * entries, and compare title keys in order. The closed mode restrictions are a second step that
 * filters those finished entries.
 */
#include <gtest/gtest.h>

#include "workspace/closed_mode_rules.h"
#include "workspace/navigation.h"

namespace corvane::workspace {
namespace {

using Kind = Destination::Kind;

// Slashes and backslashes both separate, and trailing ones are skipped, so "a\b\Docs\" gives
// "Docs". A path of separators alone comes back unchanged instead of empty.
TEST(FolderDisplayName, TakesTheLastPartOfEitherSeparator) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/anna/Projects/site", "site"}, {"/home/anna/site/", "site"}, {"a\\b\\Docs\\", "Docs"},
      {"C:\\work\\site", "site"},           {"/", "/"},                   {"", ""},
      {"///", "///"},                        {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(folderDisplayName(c.path), c.expected) << c.path;
}

TEST(Destination, NamesRoundTripAndChatNeedsAnId) {
  EXPECT_EQ(Destination::fromName("files"), Destination::of(Kind::files));
  EXPECT_EQ(Destination::fromName("chat", std::string("c1")), Destination::chat("c1"));
  EXPECT_FALSE(Destination::fromName("chat"));
  EXPECT_FALSE(Destination::fromName("nowhere"));
  EXPECT_EQ(Destination::fromName("groupChats", std::string("g"))->payload, std::optional<std::string>("g"));
  // Screens without a payload drop one that is given.
  EXPECT_EQ(Destination::fromName("history", std::string("x")), Destination::of(Kind::history));
  EXPECT_EQ(Destination::chat("c1").name(), "chat");
  // The payload takes part in the comparison, so two chats are two destinations.
  EXPECT_NE(Destination::chat("a"), Destination::chat("b"));
}

// Both keys must be there, the panel must be a known name and "open" a real boolean: the number 1
// is refused, not converted.
TEST(InspectorState, PersistsAsTwoKeysAndRejectsOtherShapes) {
  const InspectorState state{InspectorPanel::files, true};
  EXPECT_EQ(state.toJSON().jsonString(), R"({"open":true,"panel":"files"})");
  EXPECT_EQ(InspectorState::fromJSON(state.toJSON()), state);
  EXPECT_FALSE(InspectorState::fromJSON(core::JSONValue::parse(R"({"panel":"files"})")));
  EXPECT_FALSE(InspectorState::fromJSON(core::JSONValue::parse(R"({"panel":"other","open":true})")));
  EXPECT_FALSE(InspectorState::fromJSON(core::JSONValue::parse(R"({"panel":"files","open":1})")));
  // User, tenant and chat are all part of the key, so the panel state of one chat does not show up
  // in another.
  EXPECT_EQ(inspectorStateKey("proj", "u1", "school-a", "c9"), "desktop-panel-v1:proj|production|u1|school-a|c9");
}

// Keeps the order of the entries, so a comparison checks their order as well as their presence.
std::vector<std::string> titleKeys(const std::vector<NavigationEntry>& entries) {
  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.titleKey);
  return keys;
}

TEST(RoleNavigation, FollowsEditionRolesModeAndSupport) {
  NavigationContext student;
  student.roles = {"leerling"};
  student.interfaceMode = "basic";
  EXPECT_EQ(titleKeys(roleNavigationEntries(student)),
            (std::vector<std::string>{"SHARED.NAVIGATION.TRANSCRIPTIE", "SHARED.NAVIGATION.BESTANDSBEHEER",
                                      "SHARED.NAVIGATION.KENNISBANK", "GROUP_CHAT.PANEL_TITLE"}));
  // The same pupil has four entries in the default edition and three in the corporate one.
  student.edition = foundation::DesktopBrand::corporate;
  EXPECT_EQ(roleNavigationEntries(student).size(), 3u);

  NavigationContext teacher;
  teacher.roles = {"medewerker", "admin"};
  teacher.isDocent = true;
  teacher.supportAllowed = false;
  auto keys = titleKeys(roleNavigationEntries(teacher));
  EXPECT_EQ(keys, (std::vector<std::string>{"SHARED.NAVIGATION.TRANSCRIPTIE", "SHARED.NAVIGATION.ASSISTENTEN",
                                            "SHARED.NAVIGATION.BESTANDSBEHEER", "SHARED.NAVIGATION.KENNISBANK",
                                            "SHARED.NAVIGATION.GROEPEN", "SHARED.NAVIGATION.ADMIN"}));
  // Support is added at the end, making seven entries; dropping isDocent below takes the groups
  // out again and leaves six.
  teacher.supportAllowed = true;
  EXPECT_EQ(titleKeys(roleNavigationEntries(teacher)).back(), "SHARED.NAVIGATION.SUPPORT");
  teacher.isDocent = false;
  EXPECT_EQ(roleNavigationEntries(teacher).size(), 6u);  // no groups, support added

  // A teacher without an administrator role whose role manages lesson
  // groups reaches the administration on the sign-in codes.
  NavigationContext own;
  own.roles = {"medewerker"};
  own.isDocent = true;
  own.managesOwnLessonGroups = true;
  const auto entries = roleNavigationEntries(own);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().titleKey, "SHARED.NAVIGATION.INLOGCODES");
  // The title differs from the administrator's entry, but it leads to the same destination.
  EXPECT_EQ(entries.back().destination, Destination::of(Destination::Kind::admin));
  // The flags stay set, yet in this edition the entry for the sign-in codes is gone and the
  // knowledge base is last.
  own.edition = foundation::DesktopBrand::corporate;
  EXPECT_EQ(titleKeys(roleNavigationEntries(own)).back(), "SHARED.NAVIGATION.KENNISBANK");
}

// A true flag allows a section, so the default restrictions deny everything they gate and only the
// knowledge base is left. Allowing transcription and file upload brings two entries back, which
// makes three.
TEST(VisibleNavigation, HidesTheSectionsClosedModeDenies) {
  NavigationContext context;
  const auto entries = roleNavigationEntries(context);
  EXPECT_EQ(titleKeys(visibleNavigation(entries, ClosedModeRestrictions{})),
            (std::vector<std::string>{"SHARED.NAVIGATION.KENNISBANK"}));
  ClosedModeRestrictions some;
  some.transcription = true;
  some.fileUpload = true;
  EXPECT_EQ(visibleNavigation(entries, some).size(), 3u);
}

}  // namespace
}  // namespace corvane::workspace
