// The rules behind the plan editor, the toolbar and the page's alerts.
#include <gtest/gtest.h>

#include "chatscreen/dialog_rules.h"
#include "chatscreen/page_rules.h"
#include "chatscreen/plan_card.h"
#include "chatscreen/toolbar_rules.h"

namespace corvane::chatscreen {
namespace {

using workspace::InspectorPanel;
using workspace::InspectorState;

// Echoes the key as its text, so expectations can name the key itself and need no translations.
std::string keys(std::string_view key) { return std::string(key); }

// --- trimming --------------------------------------------------------------
struct TrimCase {
  // Both fields hold raw UTF-8 bytes, because the separators under test look alike or invisible in
  // an editor.
  std::string in;
  std::string out;
};
class TrimTest : public ::testing::TestWithParam<TrimCase> {};
// Trimming works from both ends and stops at the first character that is not a tab or a space
// separator. A line break stops it too, so " \na\n " loses its outer spaces and keeps "\na\n". The
// multi-byte separators must go as whole sequences: C2 A0 is the no-break space, E3 80 80 the
// ideographic one, and the last byte of "é" must survive.
TEST_P(TrimTest, RemovesSpaceSeparatorsAndTabsOnly) { EXPECT_EQ(trimmedSpaces(GetParam().in), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(Cases, TrimTest,
                         ::testing::Values(TrimCase{"  a  ", "a"}, TrimCase{"\t x \t", "x"},
                                           TrimCase{"\xC2\xA0no-break\xC2\xA0", "no-break"},
                                           TrimCase{"\xE3\x80\x80ideographic\xE2\x80\x83", "ideographic"},
                                           TrimCase{"\n\n", "\n\n"}, TrimCase{" \na\n ", "\na\n"},
                                           TrimCase{"\xE2\x80\x8B", "\xE2\x80\x8B"},  // zero width: not Zs
                                           TrimCase{"caf\xC3\xA9 ", "caf\xC3\xA9"}, TrimCase{"", ""}));

// --- plan editor -----------------------------------------------------------
agent::AgentPlan proposed() { return {"Tidy the parser", {"Read", "Split"}, {"Tests pass"}, {}, "proposed"}; }

// The unchanged draft has to be executable first; otherwise the cases expecting false would prove
// nothing.
TEST(PlanEditorRules, ExecutableNeedsGoalStepAndCriterionButNoRisk) {
  PlanDraft draft = planDraft(proposed());
  EXPECT_TRUE(planDraftExecutable(draft));
  struct Case {
    const char* what;
    // Edits a copy of the executable draft, so the one change alone decides the result.
    std::function<void(PlanDraft&)> change;
    bool executable;
  };
  // Blank means empty after trimming spaces and tabs. The goal " \t " is therefore blank, while
  // "\n\n" still counts as a goal because line breaks are not trimmed. A list of nothing but blank
  // items counts as an empty list, which matters for steps and criteria but not for risks.
  const std::vector<Case> cases{
      {"goal of spaces", [](PlanDraft& d) { d.goal = " \t "; }, false},
      {"goal of line breaks", [](PlanDraft& d) { d.goal = "\n\n"; }, true},
      {"blank steps", [](PlanDraft& d) { d.steps = {"", "  "}; }, false},
      {"no steps", [](PlanDraft& d) { d.steps.clear(); }, false},
      {"blank criteria", [](PlanDraft& d) { d.criteria = {" "}; }, false},
      {"blank risks", [](PlanDraft& d) { d.risks = {"", " "}; }, true},
  };
  for (const auto& c : cases) {
    PlanDraft changed = draft;
    c.change(changed);
    // The label tells which case failed, as all of them share this line.
    EXPECT_EQ(planDraftExecutable(changed), c.executable) << c.what;
  }
}

// The goal passes through untouched, while list items are trimmed first and dropped when nothing
// is left: {"  a  ", "", "   ", "b"} becomes {"a", "b"}, in the same order.
TEST(PlanEditorRules, EditedPlanKeepsTheGoalAsTypedAndTrimsItems) {
  PlanDraft draft{"  x ", {"  a  ", "", "   ", "b"}, {" c"}, {"", " r "}};
  const agent::AgentPlan plan = editedPlan(draft);
  EXPECT_EQ(plan.goal, "  x ");
  EXPECT_EQ(plan.steps, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(plan.successCriteria, (std::vector<std::string>{"c"}));
  EXPECT_EQ(plan.risks, (std::vector<std::string>{"r"}));
  // The draft is built without a status; the edited plan comes out as proposed.
  EXPECT_EQ(plan.status, "proposed");
}

// --- toolbar ---------------------------------------------------------------
struct FolderNameCase {
  std::string folder;
  std::string name;
};
class FolderNameTest : public ::testing::TestWithParam<FolderNameCase> {};
// Empty pieces are skipped, so doubled or trailing separators do not matter: "//srv//share//"
// gives "share". Input without a piece comes back as written, backslashes included.
TEST_P(FolderNameTest, LastPieceOfThePath) { EXPECT_EQ(folderDisplayName(GetParam().folder), GetParam().name); }
INSTANTIATE_TEST_SUITE_P(Cases, FolderNameTest,
                         ::testing::Values(FolderNameCase{"/home/ann/thesis", "thesis"},
                                           FolderNameCase{"C:\\Users\\ann\\site\\", "site"},
                                           FolderNameCase{"//srv//share//", "share"}, FolderNameCase{"plain", "plain"},
                                           FolderNameCase{"///", "///"}, FolderNameCase{"\\\\", "\\\\"}, FolderNameCase{"", ""}));

TEST(ToolbarRules, PlaceLabelNamesTheProjectOrTheFolder) {
  // Only the title is shortened. The tooltip keeps the folder as given, with its trailing
  // backslash.
  EXPECT_EQ(placeLabel("C:\\work\\site\\", std::nullopt, keys),
            (PlaceLabel{"site", "folder", "LOCAL.WORKSPACE.TITLE: C:\\work\\site\\"}));
  // With a project the folder's last piece is not used at all, and the tooltip joins project name
  // and full path with a dash.
  EXPECT_EQ(placeLabel("/home/ann/thesis", std::string("Thesis"), keys),
            (PlaceLabel{"Thesis", "shippingbox", "LOCAL.WORKSPACE.TITLE: Thesis \u2014 /home/ann/thesis"}));
}

TEST(ToolbarRules, TabsToggleTheInspector) {
  // A default state is closed, whatever panel it names.
  const InspectorState closed{};
  EXPECT_FALSE(inspectorTabOn(closed, InspectorPanel::changes));
  // Any tab while closed opens it there.
  const InspectorState files = toggledInspector(closed, InspectorPanel::files, true);
  EXPECT_EQ(files, (InspectorState{InspectorPanel::files, true}));
  EXPECT_TRUE(inspectorTabOn(files, InspectorPanel::files));
  // Another tab while open switches.
  EXPECT_EQ(toggledInspector(files, InspectorPanel::browser, true), (InspectorState{InspectorPanel::browser, true}));
  // The active tab closes it and stays the chat's panel; again reopens.
  const InspectorState off = toggledInspector(files, InspectorPanel::files, false);
  EXPECT_EQ(off, (InspectorState{InspectorPanel::files, false}));
  // Closing kept the files panel, so turning the tab on again restores exactly the earlier state.
  EXPECT_EQ(toggledInspector(off, InspectorPanel::files, true), files);
  // Turning off a tab that is not the panel opens on it.
  EXPECT_EQ(toggledInspector(files, InspectorPanel::commands, false), (InspectorState{InspectorPanel::commands, true}));
  // Asserted rather than expected, because front() and back() below need a list that is not empty.
  ASSERT_EQ(inspectorTabs().size(), 5u);
  EXPECT_EQ(inspectorTabs().front().titleKey, "LOCAL_CHANGES.TITLE");
  EXPECT_EQ(inspectorTabs().back().symbol, "globe");
}

// --- alerts ----------------------------------------------------------------
TEST(DialogRules, RestoreCountsTheChosenMessageAndAllAfterIt) {
  // The count is size minus position: 5 - 0 removes everything, 5 - 4 just the last message.
  EXPECT_EQ(restoreRemovedCount(5, 0), 5);
  EXPECT_EQ(restoreRemovedCount(5, 4), 1);
  // A list that shrank meanwhile, or a bad index, promises nothing.
  EXPECT_EQ(restoreRemovedCount(3, 4), 0);
  EXPECT_EQ(restoreRemovedCount(3, -1), 0);
  // Ignores the key and returns a template, so the test checks the number filled in: 5 - 1 = 4.
  const TextLookup texts = [](std::string_view) { return std::string("{{count}} go"); };
  EXPECT_EQ(restoreConfirmMessage(5, 1, texts), "4 go");
}

TEST(DialogRules, StepLimitMessageCarriesBothNumbers) {
  const TextLookup texts = [](std::string_view) { return std::string("{{steps}}+{{additionalSteps}}"); };
  // Two different numbers, so swapped placeholders would show up as "10+25".
  EXPECT_EQ(stepLimitMessage(StepLimitRequest{25, 10}, texts), "25+10");
  // Without a pending request the text is empty, not a template with open placeholders.
  EXPECT_EQ(stepLimitMessage(std::nullopt, texts), "");
}

TEST(DialogRules, ReadAloudAndBlankComposer) {
  // The fallback text replaces an empty message only. Three spaces are not empty and are passed on
  // unchanged.
  EXPECT_EQ(readAloudText("", keys), "MESSAGE.NO_RESPONSE_AVAILABLE");
  EXPECT_EQ(readAloudText("   ", keys), "   ");
  // Line breaks count as blank here, unlike in trimmedSpaces, which keeps them.
  EXPECT_TRUE(composerBlank(" \n\t\r\n"));
  EXPECT_TRUE(composerBlank(""));
  EXPECT_FALSE(composerBlank(" x "));
}

}  // namespace
}  // namespace corvane::chatscreen
