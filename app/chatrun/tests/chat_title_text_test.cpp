/*
 * Pins down the text rules behind titles and search text, mostly as tables of input and expected
 * output. Titles are cleaned of markup and quotes and then shortened at a word boundary, with
 * lengths counted in graphemes, so an accented letter or a joined emoji stays whole. Search text
 * is reduced to lower-case words without accents, then merged with earlier words under a word
 * limit.
 */
#include "chatrun/chat_title_text.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

class PromptTitleTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PromptTitleTest, DerivesTheTitle) { EXPECT_EQ(promptTitle(GetParam().input), GetParam().expected); }

// A title holds at most 30 characters. The first 30 of the fotosynthese prompt end in "plan", so
// the cut moves back to the space at index 25 and leaves "Hoe werkt fotosynthese in". A single
// long word has no space to fall back on and is cut hard at 30. A stored file name loses its UUID
// and extension, its separators become spaces and its first letter a capital. When nothing remains
// the title is "Chat".
INSTANTIATE_TEST_SUITE_P(
    Table, PromptTitleTest,
    ::testing::Values(
        TextCase{"CutAtLastSpace", "Hoe werkt fotosynthese in planten en bomen precies?", "Hoe werkt fotosynthese in"},
        TextCase{"OneLongWord", std::string(40, 'a'), std::string(30, 'a')},
        TextCase{"OnlyAnAddress", "https://example.org/pad?x=1", "Chat"},
        TextCase{"Empty", "", "Chat"},
        TextCase{"StoredFileName", "3f2b8c1e-9a4d-4c2b-8e1f-0a1b2c3d4e5f_verslag_klas-3b.docx", "Verslag klas 3b"},
        // Version digit 6 is no stored-file UUID: only the markdown clean-up applies.
        TextCase{"NotAStoredFileName", "3f2b8c1e-9a4d-6c2b-8e1f-0a1b2c3d4e5f_verslag", "3f2b8c1e-9a4d-6c2b-8e1f-0a1b2c"},
        TextCase{"AddressInsideText", "Lees http://a.nl/x en vat samen", "Lees en vat samen"},
        TextCase{"MarkdownAndWhitespace", "# Kop\n\n**vet**  `code`", "Kop vet code"}),
    [](const auto& param) { return std::string(param.param.name); });

class CleanTitleTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CleanTitleTest, Cleans) { EXPECT_EQ(cleanTitleText(GetParam().input), GetParam().expected); }

// Quotes go from the ends, even when spaces surround them, but one inside a word stays.
// Underscores turn into spaces, while hyphens and the file extension are kept here, unlike in the
// prompt title of a stored file.
INSTANTIATE_TEST_SUITE_P(
    Table, CleanTitleTest,
    ::testing::Values(TextCase{"CurlyQuotes", "\u201CFotosynthese uitgelegd\u201D", "Fotosynthese uitgelegd"},
                      TextCase{"Bold", "**Titel**", "Titel"},
                      TextCase{"OnlyQuotes", "\"'\u2018\u2019\"", ""},
                      TextCase{"QuotesWithSpaces", "  'Een titel'  \n", "Een titel"},
                      TextCase{"InnerQuoteStays", "Jan's boek", "Jan's boek"},
                      TextCase{"Brackets", "[a] {b} > c", "a b c"},
                      TextCase{"UuidVersionSixStays", "3f2b8c1e-9a4d-6c2b-8e1f-0a1b2c3d4e5f_verslag.docx",
                               "3f2b8c1e-9a4d-6c2b-8e1f-0a1b2c3d4e5f verslag.docx"}),
    [](const auto& param) { return std::string(param.param.name); });

struct CutCase {
  const char* name;
  std::string input;
  std::size_t limit;
  std::string expected;
};

class TruncateTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(TruncateTest, Cuts) {
  EXPECT_EQ(truncateAtWordBoundary(GetParam().input, GetParam().limit), GetParam().expected);
}

// The last space is used when it lies at half the limit or later. With limit 8, "abcd efghij" has
// it at index 4 and gives "abcd", but "ab cdefghij" has it at index 2 and is cut hard to eight
// characters. With limit 5, "abcde fgh" keeps its first word whole because the space comes right
// after the limit. Text within the limit is returned untouched, outer spaces included.
INSTANTIATE_TEST_SUITE_P(
    Table, TruncateTest,
    ::testing::Values(CutCase{"ShortUnchangedNotTrimmed", " ab ", 10, " ab "},
                      CutCase{"SpaceRightAfterLimit", "abcde fgh", 5, "abcde"},
                      CutCase{"SpaceTooEarly", "ab cdefghij", 8, "ab cdefg"},
                      CutCase{"SpaceAtHalf", "abcd efghij", 8, "abcd"},
                      // Family emoji and an e with a combining accent are one character each.
                      CutCase{"Graphemes", "\U0001F468\u200D\U0001F469\u200D\U0001F467e\u0301xyz", 2,
                              "\U0001F468\u200D\U0001F469\u200D\U0001F467e\u0301"}),
    [](const auto& param) { return std::string(param.param.name); });

class NormalizedSearchTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NormalizedSearchTest, Normalizes) { EXPECT_EQ(normalizedSearchText(GetParam().input), GetParam().expected); }

// Composed and decomposed accents must end up the same, or a search would miss one of the two
// spellings. Punctuation and underscores separate words, and Greek letters survive without their
// accents.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalizedSearchTest,
    ::testing::Values(TextCase{"Accents", "Café-Rapport: zie de_bijlage!", "cafe rapport zie de bijlage"},
                      TextCase{"DecomposedInput", "Cafe\u0301 \u00C9N", "cafe en"},
                      TextCase{"Address", "Zie https://www.voorbeeld.nl/pad", "zie www voorbeeld nl pad"},
                      TextCase{"NumbersAndOtherScripts", "Groep 3b — Ελλάδα", "groep 3b ελλαδα"},
                      TextCase{"OnlyMarks", "*** | ~~", ""}),
    [](const auto& param) { return std::string(param.param.name); });

// "woord" and "Titel" in the prompt are already present from the earlier sources, and the
// one-letter words "a" and "x" are too short to be added.
TEST(ChatSearchText, KeepsPreviousWordsFirstAndSkipsRepeatsAndShortWords) {
  EXPECT_EQ(chatSearchText(std::string("oud woord"), "Titel", "een a woord Titel", "Antwoord x"),
            "oud woord titel een antwoord");
  EXPECT_EQ(chatSearchText(std::nullopt, "", "", ""), "");
}

// The 900 earlier words alone pass the limit of 800, so the new title no longer fits. Counting
// spaces and adding one gives the word count because words are joined by single spaces with none
// at the end.
TEST(ChatSearchText, StopsAtTheWordLimit) {
  std::string previous;
  for (int i = 0; i < 900; ++i) previous += "w" + std::to_string(i) + " ";
  const std::string text = chatSearchText(previous, "nieuw", "", "");
  EXPECT_EQ(text.find("nieuw"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), ' ') + 1, 800);
  EXPECT_EQ(text.substr(0, 6), "w0 w1 ");
}

// The e and its combining accent are two code points but count as one character, so a limit of 2
// still reaches the "a".
TEST(FirstCharacters, CountsGraphemes) {
  EXPECT_EQ(firstCharacters("e\u0301abc", 2), "e\u0301a");
  EXPECT_EQ(firstCharacters("ab", 5), "ab");
}

}  // namespace
}  // namespace corvane::chatrun
