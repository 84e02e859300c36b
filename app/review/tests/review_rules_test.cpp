/*
 * Checks the review module's plain functions through calls and compared results, with no window,
 * stored chat or files on disk. Texts are cut into tokens, compared token by token and written as
 * rich text, and the tests follow that path from `diffTokens` through `markedChanges` to
 * `markedHtml`. The other tests fix the exact wording of the quick edit and feedback prompts, the
 * summary of a revert, the line numbers of a diff and the small filter rules. Most tests loop over
 * a table of cases, with `SCOPED_TRACE` naming the case that failed. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "review/change_marking.h"
#include "review/quick_edit_prompts.h"
#include "review/review_rules.h"
#include "review/tests/review_test_support.h"

namespace corvane::review {
namespace {

using Kind = MarkedRun::Kind;

// "-x" removed, "+x" inserted, "=x" unchanged.
std::vector<std::string> described(const std::vector<MarkedRun>& runs) {
  // Turns each run into a string of its mark and its text, so a whole marking can be compared as a
  // list and a failure prints readably: a removed run "kat" becomes "-kat".
  std::vector<std::string> out;
  for (const auto& run : runs) {
    const char mark = run.kind == Kind::removed ? '-' : run.kind == Kind::inserted ? '+' : '=';
    out.push_back(mark + run.text.toStdString());
  }
  return out;
}

// A token is a whole run of whitespace or a whole run of other characters, so punctuation stays
// with its word and "  \n\t" is a single token. An empty text gives no tokens, not one empty
// token.
TEST(ChangeMarkingTest, TokensAlternateWordsAndWhitespaceAndJoinBack) {
  const struct {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"word", {"word"}},
      {"Hallo, wereld.", {"Hallo,", " ", "wereld."}},
      {"  twee  \n\tregels ", {"  ", "twee", "  \n\t", "regels", " "}},
      {"e\xcc\x81\xc3\xa9 x", {"e\xcc\x81\xc3\xa9", " ", "x"}},  // combining accent stays in its character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    const QStringList tokens = diffTokens(text);
    std::vector<std::string> got;
    for (const QString& t : tokens) got.push_back(t.toStdString());
    EXPECT_EQ(got, c.tokens);
    // No character may be lost or normalised: the marking is built from tokens, so joining them
    // must give back the input exactly, including leading and trailing spaces.
    EXPECT_EQ(tokens.join(QString()), text);
  }
}

// Where words were replaced, the removed tokens come before the inserted ones. Whitespace is
// compared like a word, so "a b" against "a\nb" removes the space and inserts the line break,
// while "klaar" against "klaar." replaces the whole word because the full stop belongs to its
// token.
TEST(ChangeMarkingTest, MarksRemovedThenInsertedThenCommonTokens) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
    std::vector<std::string> runs;
  } cases[] = {
      {"equal texts", "de kat", "de kat", {"=de", "= ", "=kat"}},
      {"empty before", "", "een kat", {"+een", "+ ", "+kat"}},
      {"empty after", "een kat", "", {"-een", "- ", "-kat"}},
      {"one word changed", "de kat slaapt", "de hond slaapt", {"=de", "= ", "-kat", "+hond", "= ", "=slaapt"}},
      {"space became a line break", "a b", "a\nb", {"=a", "- ", "+\n", "=b"}},
      {"a full stop makes another word", "klaar", "klaar.", {"-klaar", "+klaar."}},
      {"word added at the end", "de kat", "de kat slaapt", {"=de", "= ", "=kat", "+ ", "+slaapt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto runs = markedChanges(QString::fromUtf8(c.before), QString::fromUtf8(c.after));
    EXPECT_EQ(described(runs), c.runs);
    // Without the removed runs it reads as the new text.
    QString kept;
    // Removed runs add nothing here; unchanged and inserted runs add their text. For "de kat
    // slaapt" to "de hond slaapt" that leaves "de", " ", "hond", " " and "slaapt", which is the
    // new text.
    for (const auto& run : runs) kept += run.kind == Kind::removed ? QString() : run.text;
    EXPECT_EQ(kept, QString::fromUtf8(c.after));
  }
}

TEST(ChangeMarkingTest, RichTextStrikesRemovedAndUnderlinesInsertedWords) {
  const QString html = markedHtml(markedChanges(QStringLiteral("de <kat>"), QStringLiteral("de hond")));
  EXPECT_TRUE(html.contains(QStringLiteral("line-through")));
  EXPECT_TRUE(html.contains(QStringLiteral("underline")));
  // The answer's own angle brackets must arrive escaped, or the rich text would take `<kat>` for a
  // tag and the word would vanish from view.
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;kat&gt;")));
  EXPECT_FALSE(html.contains(QStringLiteral("<kat>")));
}

// Compares the entire prompt, blank lines included, so a change in any fixed part shows up here.
// The table test that follows looks only for fragments.
TEST(QuickEditPromptsTest, LengthPromptIsTheFixedPartsAroundTheText) {
  EXPECT_EQ(QuickEditPrompts::lengthPrompt("abc", "korter"),
            "BEWERK DE VOLGENDE TEKST:\n\nabc\n\nINSTRUCTIES:\n- Maak de tekst korter (ongeveer 60-70% van de "
            "oorspronkelijke lengte)\n- Behoud de kernboodschap en belangrijkste informatie\n- Behoud de "
            "schrijfstijl en toon\n- Behoud de structuur en opmaak (headers, lijsten, etc.)\n- Geef alleen de "
            "bewerkte tekst terug, geen extra uitleg\n\nBEWERKTE TEKST:");
}

// Options are matched by their exact spelling: "korter" gives an instruction, while "Korter" is
// unknown and leaves a bare "- " line. The prompt is still built in that case, without an error.
TEST(QuickEditPromptsTest, EachBuilderPutsItsOptionAndInstructionInPlace) {
  const struct {
    const char* name;
    std::string prompt;
    std::string contains;
  } cases[] = {
      {"difficulty repeats the level", QuickEditPrompts::difficultyPrompt("t", "makkelijker"),
       "\n\nINSTRUCTIES:\n- Maak de tekst makkelijker\n- Vervang moeilijke woorden"},
      {"style repeats the style", QuickEditPrompts::writingStylePrompt("t", "formeel"),
       "- Pas de schrijfstijl aan naar: formeel\n- Gebruik formele taal"},
      {"verification by Wolfram Alpha", QuickEditPrompts::verificationPrompt("t", "wolfram alpha"),
       "CONTROLEER EN CORRIGEER DE VOLGENDE TEKST:\n\nt\n\nINSTRUCTIES:\n- Gebruik Wolfram Alpha om berekeningen "
       "en wetenschappelijke feiten te verifiëren\n- Controleer"},
      {"unknown length option leaves the line empty", QuickEditPrompts::lengthPrompt("t", "Korter"),
       "INSTRUCTIES:\n- \n- Behoud de kernboodschap"},
      {"unknown tool leaves the line empty", QuickEditPrompts::verificationPrompt("t", "bing"),
       "INSTRUCTIES:\n- \n- Controleer"},
      {"empty text joins the fixed parts", QuickEditPrompts::lengthPrompt("", "langer"),
       "BEWERK DE VOLGENDE TEKST:\n\n\n\nINSTRUCTIES:\n- Maak de tekst langer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(c.prompt.find(c.contains), std::string::npos) << c.prompt;
  }
  // The closing line depends on the kind of edit: verification asks for a corrected text, the
  // other edits for an edited one.
  EXPECT_TRUE(QuickEditPrompts::verificationPrompt("t", "internet").ends_with("\n\nGECORRIGEERDE TEKST:"));
  EXPECT_TRUE(QuickEditPrompts::writingStylePrompt("t", "neutraal").ends_with("\n\nBEWERKTE TEKST:"));
}

TEST(QuickEditPromptsTest, VerificationSwitchesOnTheToolsSetting) {
  using Settings = std::map<std::string, std::string>;
  EXPECT_EQ(QuickEditPrompts::verificationSettings("wolfram alpha"), (Settings{{"wolfram_alpha", "enabled"}}));
  EXPECT_EQ(QuickEditPrompts::verificationSettings("internet"), (Settings{{"internet_search", "enabled"}}));
  // The capital makes this an unknown tool, so the map stays empty and no setting is switched on.
  EXPECT_TRUE(QuickEditPrompts::verificationSettings("Internet").empty());
}

using fixtures::fakeText;

// The parts follow a fixed order, whatever the order of the files: conflict, trashed, reverted,
// conflict is told as reverted 1, trashed 1, conflicts 2. Skipped files are not counted, and a
// failure or roll-back replaces the counts altogether.
TEST(RevertSummaryTest, CountsOutcomesInTheirFixedOrder) {
  using O = files::RevertOutcome;
  const struct {
    const char* name;
    std::vector<O> outcomes;
    std::string text;
  } cases[] = {
      {"nothing", {}, "DESKTOP_CHANGE_REVIEW.NOTHING_REVERTED"},
      {"only skipped", {O::skipped, O::skipped}, "DESKTOP_CHANGE_REVIEW.NOTHING_REVERTED"},
      {"recreated counts as reverted", {O::reverted, O::recreated, O::reverted}, "DESKTOP_CHANGE_REVIEW.REVERTED{count=3}"},
      {"parts joined by one space",
       {O::conflict, O::trashed, O::reverted, O::conflict},
       "DESKTOP_CHANGE_REVIEW.REVERTED{count=1} DESKTOP_CHANGE_REVIEW.TRASHED{count=1} "
       "DESKTOP_CHANGE_REVIEW.CONFLICTS{count=2}"},
      {"kept and unavailable", {O::unavailable, O::kept}, "DESKTOP_CHANGE_REVIEW.KEPT{count=1} DESKTOP_CHANGE_REVIEW.UNAVAILABLE{count=1}"},
      {"a failure wins", {O::reverted, O::failed}, "DESKTOP_CHANGE_REVIEW.FAILED"},
      {"a roll-back wins over a failure", {O::failed, O::rolledBack}, "DESKTOP_CHANGE_REVIEW.FAILED_ROLLED_BACK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<files::RevertResult::File> files;
    // Path and id are the same for each file, since the expected texts differ by outcome alone.
    for (O outcome : c.outcomes) files.push_back({"/a", {"id"}, outcome});
    EXPECT_EQ(revertSummary(files, fakeText), c.text);
  }
}

TEST(DiffRowsTest, NumbersOldAndNewLinesByKind) {
  // Old lines count from 10 and new lines from 20. A context row uses up both numbers, a removed
  // row only the old one and an inserted row only the new one, so " end" lands on 12 and 22. An
  // empty line counts as empty context, and an unknown first character is dropped and the row
  // treated as context.
  const auto rows = diffRows(10, 20, {" ctx", "-gone", "+new", " end", "", "?odd"});
  const std::vector<DiffRow> expected{
      {" ", 10, 20, "ctx"}, {"-", 11, std::nullopt, "gone"}, {"+", std::nullopt, 21, "new"},
      {" ", 12, 22, "end"}, {" ", 13, 23, ""},                {" ", 14, 24, "odd"},
  };
  EXPECT_EQ(rows, expected);
  // A comment on a removed row refers to the old line number, since that row has no new one; on an
  // inserted row it refers to the new number.
  EXPECT_EQ(rows[1].commentLine(), 11);
  EXPECT_EQ(rows[2].commentLine(), 21);
  EXPECT_TRUE(diffRows(1, 1, {}).empty());
}

TEST(FeedbackPromptTest, ListsCommentsWithAtMostTwelveQuotedLines) {
  std::vector<std::string> fifteen;
  for (int i = 1; i <= 15; ++i) fifteen.push_back("q" + std::to_string(i));
  // The first comment quotes fifteen lines, of which q13 to q15 must be left out. The second
  // quotes one empty line, which still gets its "> " mark.
  const QString prompt = feedbackPrompt(
      {{"/a.txt", "regel 3", fifteen, "Dit klopt niet\nzie boven"}, {"/b.txt", "regel 1", {""}, "Weg"}}, "Feedback:");
  QStringList expected{QStringLiteral("Feedback:"), QString(), QStringLiteral("1. /a.txt (regel 3):")};
  for (int i = 1; i <= 12; ++i) expected.push_back(QStringLiteral("> q%1").arg(i));
  expected += QStringList{QStringLiteral("Dit klopt niet\nzie boven"), QString(), QStringLiteral("2. /b.txt (regel 1):"),
                          QStringLiteral("> "), QStringLiteral("Weg")};
  EXPECT_EQ(prompt, expected.join(QLatin1Char('\n')));
  // Without comments there is nothing to send, so even the heading is left out.
  EXPECT_TRUE(feedbackPrompt({}, "Feedback:").isEmpty());
}

TEST(FeedbackPromptTest, ALongTextIsCutToFifteenThousandCharacters) {
  const std::string euro = "\xe2\x82\xac";  // three bytes, one character
  std::string text;
  // Makes 16,000 characters but 48,000 bytes, so a limit counted in bytes would give a much
  // shorter prompt than one counted in characters.
  for (int i = 0; i < 16'000; ++i) text += euro;
  const QString prompt = feedbackPrompt({{"/a", "l", {}, text}}, "H");
  EXPECT_EQ(prompt.size(), kFeedbackLimit);
  // The cut must fall between characters; half of a three-byte sign would not decode to a euro
  // sign at the end.
  EXPECT_TRUE(prompt.endsWith(QString::fromUtf8(euro.c_str())));
}

TEST(ReviewRulesTest, FilterNameAndBlankComments) {
  EXPECT_TRUE(passesFilter("/src/Main.cpp", QStringLiteral("MAIN")));
  EXPECT_TRUE(passesFilter("/a", QString()));
  // A filter of one space is used as typed and not trimmed to an empty filter, so it matches only
  // paths that contain a space.
  EXPECT_FALSE(passesFilter("/ab", QStringLiteral(" ")));
  EXPECT_TRUE(passesFilter("/a b", QStringLiteral(" ")));
  EXPECT_EQ(lastPathComponent("/docs/notes.txt"), QStringLiteral("notes.txt"));
  EXPECT_EQ(lastPathComponent("/docs/sub/"), QStringLiteral("sub"));
  EXPECT_TRUE(isBlankComment(QStringLiteral(" \t ")));
  // A line break alone does not count as blank, unlike spaces and tabs.
  EXPECT_FALSE(isBlankComment(QStringLiteral("\n")));
  EXPECT_FALSE(isBlankComment(QStringLiteral("  x ")));
}

}  // namespace
}  // namespace corvane::review
