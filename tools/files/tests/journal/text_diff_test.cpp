/*
 * Checks TextDiff from line splitting up to undoing one hunk in a later text. Small texts pin the
 * exact hunk layout, while generated ones check that a diff rebuilds both sides with the fewest
 * edits. Hunks then go through inversion, apply() and revertHunk(), where a result without a value
 * means that the hunk does not fit. Time budgets are passed in by the tests, so a spent budget can
 * be forced with zero nanoseconds.
 */
#include "corvane/files/text_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "corvane/agent/model/decode_error.h"

namespace corvane::files {
namespace {

using Lines = std::vector<std::string>;

std::string numbered(int count, int changeEvery = 0) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (changeEvery > 0 && i % changeEvery == 0) {
      text += "changed " + std::to_string(i) + "\n";
    } else {
      text += "line " + std::to_string(i) + "\n";
    }
  }
  return text;
}

TEST(TextDiffTest, SplitsAfterEachLineFeedKeepingIt) {
  // An empty text has no lines at all, rather than one empty line.
  EXPECT_EQ(TextDiff::splitLines(""), Lines{});
  EXPECT_EQ(TextDiff::splitLines("a\nb"), (Lines{"a\n", "b"}));
  EXPECT_EQ(TextDiff::splitLines("a\r\nb\n"), (Lines{"a\r\n", "b\n"}));
  EXPECT_EQ(TextDiff::splitLines("\n\n"), (Lines{"\n", "\n"}));
}

TEST(TextDiffTest, EqualTextsGiveNoHunksAndZeroCountsEvenWithoutBudget) {
  for (const std::string& text : {std::string(), std::string("a\nb\n")}) {
    // With no time to spend, an answer here means equality is settled before the budget counts.
    const auto hunks = TextDiff::hunks(text, text, 3, std::chrono::nanoseconds{0});
    ASSERT_TRUE(hunks.has_value());
    EXPECT_TRUE(hunks->empty());
    const auto counts = TextDiff::lineCounts(text, text, std::chrono::nanoseconds{0});
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(*counts, (std::pair<std::int64_t, std::int64_t>{0, 0}));
  }
}

TEST(TextDiffTest, SpentBudgetGivesNoAnswerForDifferentTexts) {
  // No value means "not known", which callers must keep apart from the empty hunk list of equal
  // texts.
  EXPECT_FALSE(TextDiff::hunks("a\n", "b\n", 3, std::chrono::nanoseconds{0}).has_value());
  EXPECT_FALSE(TextDiff::lineCounts("a\n", "b\n", std::chrono::nanoseconds{0}).has_value());
}

TEST(TextDiffTest, InsertionIntoEmptyTextStartsAtLineOne) {
  const auto hunks = TextDiff::hunks("", "one\ntwo\n");
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 1u);
  // The numbers are old start, old count, new start, new count. The old side starts at 1 even
  // though it holds no lines.
  EXPECT_EQ((*hunks)[0], (DiffHunk{1, 0, 1, 2, {"+one", "+two"}}));
}

TEST(TextDiffTest, MissingFinalLineFeedGetsMarker) {
  const auto hunks = TextDiff::hunks("same", "same\n");
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 1u);
  EXPECT_EQ((*hunks)[0].lines, (Lines{"-same", "\\ No newline at end of file", "+same"}));
  // The marker's 27 characters include the backslash and the space after it, but no line feed.
  EXPECT_EQ(TextDiff::noNewlineMarker().size(), 27u);
}

TEST(TextDiffTest, ChangesSeparatedBySixLinesShareAHunkSevenSplit) {
  struct Case {
    int gap;
    std::size_t hunks;
  };
  // Three lines of context follow one change and three precede the next. With a gap of 6 they
  // touch and the hunks merge; with 7, line k3 belongs to neither and the hunk splits.
  for (const Case c : {Case{6, 1}, Case{7, 2}}) {
    std::string before = "x\n";
    std::string after = "X\n";
    for (int i = 0; i < c.gap; ++i) {
      before += "k" + std::to_string(i) + "\n";
      after += "k" + std::to_string(i) + "\n";
    }
    before += "y\n";
    after += "Y\n";
    const auto hunks = TextDiff::hunks(before, after);
    ASSERT_TRUE(hunks.has_value());
    EXPECT_EQ(hunks->size(), c.hunks) << "gap " << c.gap;
    if (c.hunks == 2) {
      // First line change has no leading context, last has no trailing.
      EXPECT_EQ((*hunks)[0], (DiffHunk{1, 4, 1, 4, {"-x", "+X", " k0", " k1", " k2"}}));
      EXPECT_EQ((*hunks)[1], (DiffHunk{6, 4, 6, 4, {" k4", " k5", " k6", "-y", "+Y"}}));
    } else {
      EXPECT_EQ((*hunks)[0].oldStart, 1);
      // The merged hunk spans the whole text: x, six kept lines and y make 8.
      EXPECT_EQ((*hunks)[0].oldLines, 8);
    }
  }
}

TEST(TextDiffTest, ReplacedLineRemovesBeforeAdding) {
  const auto hunks = TextDiff::hunks("a\nb\nc\n", "a\nB\nc\n");
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 1u);
  EXPECT_EQ((*hunks)[0], (DiffHunk{1, 3, 1, 3, {" a", "-b", "+B", " c"}}));
}

TEST(TextDiffTest, LineCountsTreatCarriageReturnsAsChanges) {
  EXPECT_EQ(TextDiff::lineCounts("a\nb\nc\n", "a\nB\nc\n"),
            (std::optional<std::pair<std::int64_t, std::int64_t>>({1, 1})));
  // The line ending is part of the line, so both lines count as removed and added again although
  // their visible text is equal.
  EXPECT_EQ(TextDiff::lineCounts("a\nb\n", "a\r\nb\r\n"),
            (std::optional<std::pair<std::int64_t, std::int64_t>>({2, 2})));
}

TEST(TextDiffTest, DiffIsAShortestScriptThatRebuildsBothTexts) {
  const std::string before = numbered(300);
  std::string after = numbered(300, 7);
  // Adding a line at the top shifts the rest by one, so a comparison by line position would find
  // almost nothing in common.
  after.insert(0, "new head\n");
  after += "new tail\n";
  const auto oldLines = TextDiff::splitLines(before);
  const auto newLines = TextDiff::splitLines(after);
  const auto components = TextDiff::diff(oldLines, newLines);
  ASSERT_TRUE(components.has_value());
  Lines rebuiltOld;
  Lines rebuiltNew;
  std::int64_t edits = 0;
  for (const auto& c : *components) {
    // A component is a run of lines that is added, removed or, with neither flag, common to both
    // texts.
    EXPECT_FALSE(c.added && c.removed);
    EXPECT_FALSE(c.lines.empty());
    // Whatever was not added belongs to the old text, and whatever was not removed belongs to the
    // new one; common runs go to both.
    if (!c.added) rebuiltOld.insert(rebuiltOld.end(), c.lines.begin(), c.lines.end());
    if (!c.removed) rebuiltNew.insert(rebuiltNew.end(), c.lines.begin(), c.lines.end());
    if (c.added || c.removed) edits += static_cast<std::int64_t>(c.lines.size());
  }
  EXPECT_EQ(rebuiltOld, oldLines);
  EXPECT_EQ(rebuiltNew, newLines);
  // The head and the tail add 2 lines. The 300 / 7 = 42 changed lines cost one removal and one
  // addition apiece, so the total is 2 + 84 = 86.
  EXPECT_EQ(edits, 2 + 2 * (300 / 7));
}

// The fewest lines added and removed that turn `before` into `after`:
// both lengths less twice their longest common run of lines.
std::int64_t fewestEdits(const Lines& before, const Lines& after) {
  // common[i][j] holds the longest common subsequence of the lines from i and from j onwards; the
  // matched lines need not be adjacent. The extra row and column stay 0 and stand for an exhausted
  // text. Time and memory grow with the product of both lengths, so this suits small texts.
  std::vector<std::vector<std::int64_t>> common(before.size() + 1, std::vector<std::int64_t>(after.size() + 1, 0));
  // Filled from the end, as a cell needs its neighbours below and to the right. Testing before
  // decrementing lets the unsigned index stop at 0 without wrapping.
  for (std::size_t i = before.size(); i-- > 0;)
    for (std::size_t j = after.size(); j-- > 0;)
      common[i][j] = before[i] == after[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  // For "1 2 3 4 5 6" swapped in pairs, 3 lines can stay in order, so 6 + 6 - 2 * 3 = 6 edits are
  // needed.
  return static_cast<std::int64_t>(before.size() + after.size()) - 2 * common[0][0];
}

// Texts of a few distinct lines (blank lines, braces) so that most lines
// repeat; `seed` picks them.
std::string repetitive(unsigned seed, int count) {
  static const char* const kLines[] = {"\n", "}\n", "{\n", "return 0;\n", "x\n"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Unsigned overflow wraps by definition, so a seed gives the same text on each run and
    // platform with 32-bit unsigned.
    seed = seed * 1103515245u + 12345u;
    // The higher bits pick the line, since the low bits of such a generator repeat after a short
    // cycle.
    text += kLines[(seed >> 16) % 5];
  }
  return text;
}

TEST(TextDiffTest, RepeatedAndMovedLinesStillGiveAShortestScript) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::string block = "a\nb\nc\n";
  // Several shortest scripts can exist for these texts, so the cases check the rebuilt texts and
  // the number of edits, not a particular script. The substr(6) in one case counts bytes, not
  // lines.
  const std::vector<Case> cases = {
      {"block moved to the end", block + numbered(20), numbered(20) + block},
      {"block moved to the front", numbered(20) + block, block + numbered(20)},
      {"lines swapped in pairs", "1\n2\n3\n4\n5\n6\n", "2\n1\n4\n3\n6\n5\n"},
      {"a text repeated twice", numbered(10), numbered(10) + numbered(10)},
      {"reversed", "a\nb\nc\nd\ne\n", "e\nd\nc\nb\na\n"},
      {"blank lines only, more of them", "\n\n\n", "\n\n\n\n\n"},
      {"repetitive texts 1", repetitive(1, 60), repetitive(2, 55)},
      {"repetitive texts 2", repetitive(3, 40), repetitive(3, 40).substr(6) + repetitive(4, 5)},
      {"repetitive texts 3", repetitive(5, 70), repetitive(6, 70)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto oldLines = TextDiff::splitLines(c.before);
    const auto newLines = TextDiff::splitLines(c.after);
    const auto components = TextDiff::diff(oldLines, newLines);
    ASSERT_TRUE(components.has_value());
    Lines rebuiltOld;
    Lines rebuiltNew;
    std::int64_t edits = 0;
    for (const auto& component : *components) {
      if (!component.added) rebuiltOld.insert(rebuiltOld.end(), component.lines.begin(), component.lines.end());
      if (!component.removed) rebuiltNew.insert(rebuiltNew.end(), component.lines.begin(), component.lines.end());
      if (component.added || component.removed) edits += static_cast<std::int64_t>(component.lines.size());
    }
    EXPECT_EQ(rebuiltOld, oldLines);
    EXPECT_EQ(rebuiltNew, newLines);
    EXPECT_EQ(edits, fewestEdits(oldLines, newLines));
  }
}

TEST(TextDiffTest, InvertedHunkUndoesEvenAfterLinesMovedDown) {
  const std::string before = numbered(40);
  std::string after = before;
  after.replace(after.find("line 20\n"), 8, "twenty\nand more\n");
  const auto hunks = TextDiff::byteHunks(before, after);
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 1u);
  EXPECT_EQ(TextDiff::apply((*hunks)[0].inverted(), after), before);
  // Lines inserted above since: the hunk is found further down.
  const std::string shifted = "extra 1\nextra 2\n" + after;
  // The two extra lines push the hunk past its recorded start, so apply() has to search for its
  // lines; the extra lines must survive.
  EXPECT_EQ(TextDiff::apply((*hunks)[0].inverted(), shifted), "extra 1\nextra 2\n" + before);
  EXPECT_EQ(TextDiff::apply((*hunks)[0], before), after);
}

TEST(TextDiffTest, HunkWithStaleContextDoesNotFit) {
  const auto hunks = TextDiff::byteHunks("a\nb\nc\n", "a\nB\nc\n");
  ASSERT_TRUE(hunks.has_value());
  // The changed line B is still there, but the context lines a and c have become q and r, which is
  // enough to refuse the hunk.
  EXPECT_FALSE(TextDiff::apply((*hunks)[0].inverted(), "q\nB\nr\n").has_value());
}

TEST(TextDiffTest, EndOfFileNewlineFlagsMustMatchText) {
  // Adds a final line feed; applying it again to a text that has one fails.
  const auto adding = TextDiff::byteHunks("a", "a\n");
  ASSERT_TRUE(adding.has_value());
  EXPECT_EQ(TextDiff::apply((*adding)[0], "a"), "a\n");
  EXPECT_FALSE(TextDiff::apply((*adding)[0], "a\n").has_value());
  const auto removing = TextDiff::byteHunks("a\n", "a");
  ASSERT_TRUE(removing.has_value());
  EXPECT_EQ(TextDiff::apply((*removing)[0], "a\n"), "a");
  EXPECT_FALSE(TextDiff::apply((*removing)[0], "a").has_value());
}

TEST(TextDiffTest, RevertHunkUndoesOnlyTheReferencedHunk) {
  const std::string before = numbered(30);
  std::string after = before;
  after.replace(after.find("line 3\n"), 7, "THREE\n");
  after.replace(after.find("line 25\n"), 8, "TWENTY-FIVE\n");
  const auto hunks = TextDiff::hunks(before, after);
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 2u);
  std::string expected = before;
  expected.replace(expected.find("line 3\n"), 7, "THREE\n");
  // The index is zero-based, so 1 names the second hunk. The current text comes first, followed by
  // the recorded before and after texts from which the hunks are derived.
  EXPECT_EQ(TextDiff::revertHunk(HunkReference(1, (*hunks)[1]), after, before, after), expected);
  // A reference whose numbers no longer match gives nothing.
  HunkReference stale(1, (*hunks)[1]);
  stale.newLines += 1;
  EXPECT_FALSE(TextDiff::revertHunk(stale, after, before, after).has_value());
  // With two hunks, index 2 lies just past the end and yields no value.
  EXPECT_FALSE(TextDiff::revertHunk(HunkReference(2, (*hunks)[1]), after, before, after));
  // A current text where the hunk's lines are gone gives nothing.
  EXPECT_FALSE(
      TextDiff::revertHunk(HunkReference(0, (*hunks)[0]), numbered(30, 2), before, after));
}

TEST(TextDiffTest, RevertHunkOfCreatedFileEmptiesIt) {
  // The before text passed below is absent, not empty, which stands for a file that did not exist.
  // Its hunks equal those made from an empty text, and the undo gives an empty text rather than no
  // value.
  const std::optional<std::string> after = "one\ntwo\n";
  const auto hunks = TextDiff::hunks("", *after);
  ASSERT_TRUE(hunks.has_value());
  EXPECT_EQ(TextDiff::revertHunk(HunkReference(0, (*hunks)[0]), *after, std::nullopt, after), "");
}

TEST(TextDiffTest, InvalidUTF8IsComparedAsBytesAndRepairedInText) {
  // The bytes FF and FE both occur nowhere in valid UTF-8. Comparing after the repair would make
  // the lines equal and lose the change.
  const auto hunks = TextDiff::hunks("a\xff\n", "a\xfe\n");
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 1u);
  EXPECT_EQ((*hunks)[0].lines, (Lines{"-a\xEF\xBF\xBD", "+a\xEF\xBF\xBD"}));
  // A sequence cut short becomes one replacement character for its two bytes, and the complete
  // sequence below passes unchanged.
  EXPECT_EQ(repairUTF8("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(repairUTF8("\xE2\x82\xAC"), "\xE2\x82\xAC");
  // These bytes would encode a surrogate, which UTF-8 forbids. A0 cannot follow ED, so the three
  // bytes are replaced one by one.
  EXPECT_EQ(repairUTF8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextDiffTest, JSONFormsRoundTripAndRequireEveryKey) {
  const DiffHunk hunk{1, 2, 3, 4, {" a", "+b"}};
  EXPECT_EQ(DiffHunk::fromJSON(hunk.toJSON()), hunk);
  const HunkReference reference(5, hunk);
  EXPECT_EQ(reference, HunkReference(5, 1, 2, 3, 4));
  EXPECT_EQ(HunkReference::fromJSON(reference.toJSON()), reference);
  auto missing = hunk.toJSON();
  missing.mutableObject()->erase("lines");
  EXPECT_THROW(DiffHunk::fromJSON(missing), agent::DecodeError);
  // The key is present but holds text instead of a number, which must fail just like a missing
  // key.
  auto wrong = reference.toJSON();
  (*wrong.mutableObject())["index"] = "0";
  EXPECT_THROW(HunkReference::fromJSON(wrong), agent::DecodeError);
}

TEST(TextDiffTest, LargeFileWithScatteredChangesDiffsWithinBudget) {
  // 20,000 lines, 200 changed places: far below the hunk budget.
  const std::string before = numbered(20'000);
  const std::string after = numbered(20'000, 100);
  // The budget is real time and running out gives no value. 20,000 / 100 = 200 lines differ, each
  // counted once as removed and once as added.
  const auto counts = TextDiff::lineCounts(before, after, std::chrono::seconds{5});
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(*counts, (std::pair<std::int64_t, std::int64_t>{200, 200}));
}

}  // namespace
}  // namespace corvane::files
