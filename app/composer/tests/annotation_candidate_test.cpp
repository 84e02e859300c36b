/*
 * Checks how a selected range of shown text becomes an annotation candidate with its context, and
 * which selections give none. Ranges are in UTF-16 code units, while the expected prefix and start
 * are counted in whole characters; start leaves out whitespace.
 */
#include "composer/annotation_candidate.h"

#include <gtest/gtest.h>

namespace corvane::composer {
namespace {

PassageSelection select(std::string shown, std::optional<std::int64_t> location, std::int64_t length) {
  PassageSelection s;
  s.shownText = std::move(shown);
  s.location = location;
  s.length = length;
  // size() counts bytes, the same as UTF-16 units for ASCII; the one non-ASCII text merely gets a
  // larger figure.
  s.rawFieldUtf16Length = s.shownText.size();
  s.sourceMessageId = "m1";
  s.sourceContent = "answer";
  s.sourceIndex = 2;
  return s;
}

struct NoneCase {
  const char* why;
  PassageSelection selection;
};

class NoCandidateTest : public ::testing::TestWithParam<NoneCase> {};

TEST_P(NoCandidateTest, GivesNone) { EXPECT_EQ(annotationCandidate(GetParam().selection), std::nullopt) << GetParam().why; }

// "past the end" starts at unit 2 and would end at 4 in a text of 3, and "blank" covers the space,
// newline and space between the letters.
INSTANTIATE_TEST_SUITE_P(Cases, NoCandidateTest,
                         ::testing::Values(NoneCase{"no selection", select("abc", std::nullopt, 1)},
                                           NoneCase{"empty range", select("abc", 1, 0)},
                                           NoneCase{"past the end", select("abc", 2, 2)},
                                           NoneCase{"blank", select("a \n b", 1, 3)},
                                           NoneCase{"too long", select(std::string(20001, 'x'), 0, 20001)},
                                           NoneCase{"negative", select("abc", -1, 1)}));

TEST(AnnotationCandidateTest, KeepsSpacesAndCountsContextInCharacters) {
  auto selection = select("Hello big world, again", 5, 5);  // " big "
  const auto candidate = annotationCandidate(selection);
  ASSERT_TRUE(candidate);
  EXPECT_EQ(candidate->text, " big ");
  EXPECT_EQ(candidate->prefix, "Hello");
  EXPECT_EQ(candidate->suffix, "world, again");
  EXPECT_EQ(candidate->start, 5);
  EXPECT_EQ(candidate->sourceIndex, 2);
  EXPECT_EQ(candidate->comment, "");
}

TEST(AnnotationCandidateTest, PositionsAreUtf16AndContextIsCutAtEightyGraphemes) {
  // "é" as e + combining accent is one character but two code units; the
  // emoji is one character and two code units.
  std::string before;
  for (int i = 0; i < 85; ++i) before += "e\u0301";
  const std::string shown = before + " \U0001F600 end";
  // 85 characters of two units and one space put the emoji at unit 171.
  auto selection = select(shown, 85 * 2 + 1, 2);  // the emoji
  const auto candidate = annotationCandidate(selection);
  ASSERT_TRUE(candidate);
  EXPECT_EQ(candidate->text, "\U0001F600");
  std::string eighty;
  // The 80 characters nearest the emoji are 79 accented letters and the space; start is 85 as the
  // space is not counted.
  for (int i = 0; i < 79; ++i) eighty += "e\u0301";
  EXPECT_EQ(candidate->prefix, eighty + " ");
  EXPECT_EQ(candidate->suffix, " end");
  EXPECT_EQ(candidate->start, 85);
}

TEST(AnnotationCandidateTest, AnOversizedFieldGivesNone) {
  auto selection = select("abc", 0, 1);
  // The one-character selection is fine by itself; the length of the whole field alone rules it
  // out.
  selection.rawFieldUtf16Length = 200001;
  EXPECT_EQ(annotationCandidate(selection), std::nullopt);
}

}  // namespace
}  // namespace corvane::composer
