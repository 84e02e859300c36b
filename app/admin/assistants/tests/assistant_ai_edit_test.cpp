// The AI edit of an assistant: when a request may go, what it carries, how
// a proposal joins the conversation, and what applying it writes.
#include "admin/assistants/assistant_ai_edit.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The description, the first prompt and the source text setting are left out on purpose of the
// record, so the request test below also shows what stands in for missing values.
JSONValue values() { return JSONValue::parse(R"({"naam": "Rekenhulp", "systeemPrompt": "Leg uit.", "ownership": "personal"})"); }

// An ASCII letter is one byte and one UTF-16 unit, so the count holds for either measure.
std::string units(std::size_t count) { return std::string(count, 'a'); }

TEST(AssistantAiEditTest, GenerateNeedsTextsWithinTheirLimits) {
  struct Case {
    const char* key;
    std::string text;
    bool allowed;
  };
  // Four bytes in UTF-8, so it tells the two measures apart: 78 letters and this character are 80
  // units but 82 bytes, and the name is still allowed.
  const std::string astral = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // Each text is tried at its limit and one unit past it. The name and the system prompt must hold
  // more than white space, while the description may be empty.
  const std::vector<Case> cases{
      {"naam", units(80), true},          {"naam", units(81), false},         {"naam", units(78) + astral, true},
      {"naam", units(79) + astral, false}, {"beschrijving", units(500), true}, {"beschrijving", units(501), false},
      {"systeemPrompt", units(60000), true}, {"systeemPrompt", units(60001), false},
      {"eerstePrompt", units(4000), true}, {"eerstePrompt", units(4001), false},
      {"naam", " \n ", false},            {"systeemPrompt", "\t\n", false},   {"beschrijving", "", true},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh values, so a text that is too long does not spoil the next case.
    JSONValue v = values();
    v[c.key] = c.text;
    EXPECT_EQ(aiCanGenerate(aiSnapshot(v)), c.allowed) << c.key << " " << c.text.size();
  }
  // The request follows the same two rules: more than white space, and at most 10000 units.
  EXPECT_FALSE(aiRequestAllowed(" \n "));
  EXPECT_TRUE(aiRequestAllowed(units(10000)));
  EXPECT_FALSE(aiRequestAllowed(units(10001)));
}

TEST(AssistantAiEditTest, TheRequestCarriesSettingsConversationAndAFollowUpsProposal) {
  AssistantAiState state;
  state.request = " korter ";
  JSONValue v = values();
  // Comparing the whole object also proves what is absent: before any proposal the request has no
  // previous texts and no revision. The prompt goes out with its blanks, and missing texts go out
  // as empty ones.
  JSONValue first = aiEditRequest(state, aiSnapshot(v), "r1");
  EXPECT_EQ(first, JSONValue::parse(R"({"prompt": " korter ",
      "current": {"naam": "Rekenhulp", "beschrijving": "", "systeemPrompt": "Leg uit.", "eerstePrompt": ""},
      "currentSettings": {"brontekst": "automatisch", "zichtbaarheid": "persoonlijk"}, "history": []})"));
  // Personal ownership gave a visibility of "persoonlijk"; with the school as owner that setting
  // is left out.
  v["ownership"] = "school";
  EXPECT_EQ(aiEditRequest(state, aiSnapshot(v), "r1")["currentSettings"], JSONValue::parse(R"({"brontekst": "automatisch"})"));

  // Taking the proposal empties the request and records two turns, the request as typed and then
  // the explanation.
  takeAiProposal(state, aiSnapshot(values()), JSONValue::parse(R"({"revision": "r1", "proposed": {"naam": "Kort"}, "explanation": "Korter."})"));
  EXPECT_EQ(state.request, "");
  EXPECT_EQ(state.history, (std::vector<AiTurn>{{"user", " korter "}, {"assistant", "Korter."}}));
  state.request = "nog korter";
  // While a proposal is open, a follow-up carries its texts and the revision, so that it builds on
  // them.
  JSONValue followUp = aiEditRequest(state, aiSnapshot(values()), "r1");
  EXPECT_EQ(followUp["previous"], JSONValue::parse(R"({"naam": "Kort"})"));
  EXPECT_EQ(followUp.string("revision"), "r1");
  EXPECT_EQ(followUp["history"].arrayValue()->size(), 2u);

  AssistantEditorValues editor{values(), {}, "draft", true};
  ASSERT_TRUE(applyAiProposal(state, editor));
  // Applying uses the proposal up, so the next request has nothing previous to send.
  EXPECT_EQ(aiEditRequest(state, aiSnapshot(editor.values), "r1").member("previous"), nullptr);
}

TEST(AssistantAiEditTest, TheConversationKeepsTheLastTenTurns) {
  AssistantAiState state;
  // Six rounds add twelve turns and ten are kept. The two of "vraag 0" drop out, which leaves
  // "vraag 1" in front.
  for (int i = 0; i < 6; ++i) {
    state.request = "vraag " + std::to_string(i);
    // The first five explanations are a number and are recorded as empty turns, so requests and
    // answers stay paired. The last is one unit too long and is cut to 10000.
    takeAiProposal(state, {}, JSONValue::object({{"explanation", i == 5 ? JSONValue(units(10001)) : JSONValue(3)}}));
  }
  ASSERT_EQ(state.history.size(), 10u);
  EXPECT_EQ(state.history.front(), (AiTurn{"user", "vraag 1"}));
  EXPECT_EQ(state.history[1], (AiTurn{"assistant", ""}));  // an explanation that is no text
  EXPECT_EQ(state.history.back().text.size(), 10000u);
  // Three units end halfway through the pair of the last character. The half that is left becomes
  // the replacement character U+FFFD, so the result is still valid UTF-8; with four units the
  // character stays whole.
  EXPECT_EQ(utf16Prefix("ab\xF0\x9F\x98\x80", 3), "ab\xEF\xBF\xBD");
  EXPECT_EQ(utf16Prefix("ab\xF0\x9F\x98\x80", 4), "ab\xF0\x9F\x98\x80");
}

TEST(AssistantAiEditTest, ApplyingWritesTheProposedTextsAndTwoSettingsUnlessTheValuesChanged) {
  AssistantAiState state;
  AssistantEditorValues editor{values(), {}, "draft", true};
  // The model and the language are not among the things a proposal may change, and must be
  // ignored. The second source lacks a name and has a text instead of a boolean, yet it is still
  // listed, as one without text.
  takeAiProposal(state, aiSnapshot(editor.values), JSONValue::parse(R"({"revision": "r1",
      "proposed": {"systeemPrompt": "Leg uit.", "model": "ander"},
      "settings": {"brontekst": "volledig_vereist", "zichtbaarheid": "iedereen", "taal": "en"},
      "sources": [{"name": "Handboek", "hasText": true}, {"hasText": "ja"}]})"));
  ASSERT_TRUE(aiShowsProposal(state));
  EXPECT_EQ(proposalSources(*state.proposal).size(), 2u);
  EXPECT_FALSE(proposalSources(*state.proposal)[1].hasText);
  // A value without a label; AssistantsAdminModel::ai() shows the general proposal label for it.
  EXPECT_EQ(aiSettingLabelKey("iedereen"), "");

  // An edit after asking is a conflict; typing the old text back ends it.
  writeValue(editor, "naam", "Anders");
  EXPECT_TRUE(aiConflict(state, editor.values));
  EXPECT_FALSE(applyAiProposal(state, editor));
  writeValue(editor, "naam", "Rekenhulp");
  EXPECT_FALSE(aiConflict(state, editor.values));
  // The two edits above marked the name as changed. Clearing that lets the next check show only
  // what applying writes.
  editor.dirty.clear();

  ASSERT_TRUE(applyAiProposal(state, editor));
  // The system prompt counts as changed although the proposed text equals the current one:
  // applying marks what was proposed, not what differs.
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"brontekst", "systeemPrompt", "zichtbaarheid"}));
  EXPECT_EQ(editor.values.string("zichtbaarheid"), "iedereen");
  EXPECT_EQ(editor.values.member("model"), nullptr);
  EXPECT_EQ(editor.values.member("taal"), nullptr);
  EXPECT_FALSE(state.proposal);
  // The proposal is gone after the first time, so applying again does nothing.
  EXPECT_FALSE(applyAiProposal(state, editor));

  // A proposal without texts is taken but cannot be shown or applied.
  takeAiProposal(state, aiSnapshot(editor.values), JSONValue::parse(R"({"revision": "r1", "proposed": {"naam": 3}})"));
  EXPECT_FALSE(aiShowsProposal(state));
  EXPECT_FALSE(applyAiProposal(state, editor));
}

}  // namespace
}  // namespace corvane::app::admin
