/*
 * Tables of inputs and expected results for the composer's rules, which are plain functions that
 * need no window, store or model. They cover dictated text and its send word, locale choice, image
 * scaling, the decision what a send does, annotations, the chip strip and small text checks. The
 * larger tables run as parameterized tests, so each row is reported on its own; the smaller ones
 * loop inside one test and print the input on failure.
 */
#include "composer/composer_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane::composer {
namespace {

// base is the input before dictation began and dictated is what was heard. input and send are the
// expected results: the whole new text, and whether the last word asked to send it.
struct DictatedCase {
  const char* base;
  const char* dictated;
  const char* input;
  bool send;
};

class DictatedTextTest : public ::testing::TestWithParam<DictatedCase> {};

TEST_P(DictatedTextTest, RebuildsTheInputAndSpotsTheSendWord) {
  const auto& c = GetParam();
  const auto result = applyDictatedText(c.base, c.dictated);
  EXPECT_EQ(result.text, c.input);
  EXPECT_EQ(result.send, c.send);
}

// A send word counts only as a whole word at the very end, in any letter case, with or without
// punctuation. "Make a summary. Send!" loses the word and also the full stop before it, giving
// "Make a summary". "resend" and "verzenden" merely contain such a word, and "zend the file" goes
// on after it. Blank dictation returns the base with no space added.
INSTANTIATE_TEST_SUITE_P(Cases, DictatedTextTest,
                         ::testing::Values(DictatedCase{"", "please check the schedule", "please check the schedule", false},
                                         DictatedCase{"Dear team,", "please check the schedule",
                                                      "Dear team, please check the schedule", false},
                                         DictatedCase{"", "send", "", true},
                                         DictatedCase{"", "Make a summary. Send!", "Make a summary", true},
                                         DictatedCase{"", "Please resend", "Please resend", false},
                                         DictatedCase{"", "zend the file", "zend the file", false},
                                         DictatedCase{"", "ik ben klaar VERZEND", "ik ben klaar", true},
                                         DictatedCase{"", "we verzenden", "we verzenden", false},
                                         DictatedCase{"base", "   ", "base", false},
                                         DictatedCase{"", "go forward ten meters zend.", "go forward ten meters", true}));

TEST(SendWordLengthTest, CountsTheWordWithItsPunctuation) {
  // The length covers the word and the punctuation behind it, counted to the end of the text: 4 +
  // 1 here, 7 + 2 for "verzend!?".
  EXPECT_EQ(sendWordLength("please send."), 5u);
  EXPECT_EQ(sendWordLength("send"), 4u);
  EXPECT_EQ(sendWordLength("verzend!?"), 9u);
  EXPECT_EQ(sendWordLength("resend"), std::nullopt);
  EXPECT_EQ(sendWordLength("send it"), std::nullopt);
}

TEST(SendWordLengthTest, ReadsLongDictationWithoutOverflowingTheStack) {
  // 1 << 20 is 1,048,576 characters. A matcher that recursed once per character would run out of
  // stack on such a text.
  constexpr std::size_t kLong = 1 << 20;
  struct Case {
    std::string text;
    std::optional<std::size_t> length;
  };
  // The long run stands behind the word, before it, or between the word and a last letter. In that
  // last row the "x" means that the text no longer ends in a send word, however far back the
  // search has gone.
  const Case cases[] = {
      {"zend" + std::string(kLong, '!'), 4 + kLong},
      {"ok send" + std::string(kLong, '.'), 4 + kLong},
      {std::string(kLong, 'a') + " send,", 5u},
      {std::string(kLong, 'a') + "\nsend", 5u},
      {std::string(kLong, ' ') + "verzend", 7u},
      {"send" + std::string(kLong, '.') + "x", std::nullopt},
  };
  // The message prints only the first 12 characters, as a failing row would otherwise put a
  // megabyte in the log.
  for (const Case& c : cases) EXPECT_EQ(sendWordLength(c.text), c.length) << c.text.substr(0, 12);
  // Both long runs must go: the question marks belong to the send word, and the exclamation marks
  // before it are trimmed from what is left.
  const auto dictated = applyDictatedText("", "klaar " + std::string(kLong, '!') + " zend" + std::string(kLong, '?'));
  EXPECT_EQ(dictated.text, "klaar");
  EXPECT_TRUE(dictated.send);
}

struct JoinCase {
  const char* existing;
  const char* added;
  const char* joined;
};

class JoinDictatedTextTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinDictatedTextTest, PutsOneSpaceOnlyWhereWordsMeet) {
  EXPECT_EQ(joinDictatedText(GetParam().existing, GetParam().added), GetParam().joined);
}

// A space is put in where two words meet. None is added after existing white space, before closing
// marks such as "," or ")", before a hyphen, or where Chinese or Japanese text touches the join,
// so "text" and "中文" stay together. Korean is written with spaces and gets one. Opening marks such
// as "(", "¿" and "$" start a new word. If one side is empty the other comes back as it was,
// leading spaces included.
INSTANTIATE_TEST_SUITE_P(Cases, JoinDictatedTextTest,
                         ::testing::Values(JoinCase{"hello", "world", "hello world"}, JoinCase{"hello ", "world", "hello world"},
                                         JoinCase{"hello\n", "world", "hello\nworld"},
                                         JoinCase{"hello", ", world", "hello, world"}, JoinCase{"end", ".", "end."},
                                         JoinCase{"why", "?", "why?"}, JoinCase{"a", ")", "a)"}, JoinCase{"a", "-b", "a-b"},
                                         JoinCase{"say", "(this)", "say (this)"}, JoinCase{"say", "\"hi\"", "say \"hi\""},
                                         JoinCase{"dice", "¿qué?", "dice ¿qué?"}, JoinCase{"pay", "$5", "pay $5"},
                                         JoinCase{"中文", "テキスト", "中文テキスト"}, JoinCase{"text", "中文", "text中文"},
                                         JoinCase{"abc", "，", "abc，"}, JoinCase{"", "  lead", "  lead"},
                                         JoinCase{"Hello", "안녕", "Hello 안녕"}, JoinCase{"x", "", "x"}));

struct LocaleCase {
  const char* requested;
  std::vector<std::string> supported;
  std::optional<std::string> best;
};

class BestSupportedLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(BestSupportedLocaleTest, PrefersTheRequestedThenTheTableRegions) {
  EXPECT_EQ(bestSupportedLocale(GetParam().requested, GetParam().supported), GetParam().best);
}

// An exact match wins, with "-" and "_" read alike: "nl-BE" finds nl_BE. Otherwise the table's
// order of regions decides, not the order of the supported list: "en-AU" gets en_US although en_GB
// stands first. "no" is looked up as Norwegian Bokmål, so no_NO alone gives no match. For "de" the
// one region on offer is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, BestSupportedLocaleTest,
    ::testing::Values(LocaleCase{"nl", {"nl_BE", "nl_NL"}, "nl_NL"}, LocaleCase{"nl-BE", {"nl_BE", "nl_NL"}, "nl_BE"},
                    LocaleCase{"no", {"no_NO", "nb_NO"}, "nb_NO"}, LocaleCase{"no", {"no_NO"}, std::nullopt},
                    LocaleCase{"en-AU", {"en_GB", "en_US"}, "en_US"}, LocaleCase{"de", {"de_LU"}, "de_LU"},
                    LocaleCase{"xx", {}, std::nullopt}));

TEST(LegacyLocaleIdentifierTest, MapsLanguagesToTheirFirstRegion) {
  // A bare language gets its first region, and "no" turns into "nb-NO". The script in "zh-Hant-TW"
  // is dropped. "es-419" has no two-letter region and is treated like plain "es". An unknown
  // language is only put in lower case, and empty input stays empty.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"nl", "nl-NL"}, {"no", "nb-NO"},       {"en-GB", "en-GB"}, {"pt", "pt-BR"}, {"zh-Hant-TW", "zh-TW"},
      {"es-419", "es-ES"}, {"XX", "xx"}, {"xx-YY", "xx-YY"},     {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(legacyLocaleIdentifier(in), out) << in;
}

TEST(ParseLocaleIdentifierTest, TakesOnlyTwoLetterRegions) {
  // "Hans" has four letters and "419" is digits, so neither is taken as a region. Letter case is
  // made uniform, so "EN_us" gives "en" and "US".
  EXPECT_EQ(parseLocaleIdentifier("zh-Hans"), (ParsedLocale{"zh", std::nullopt}));
  EXPECT_EQ(parseLocaleIdentifier("es_419"), (ParsedLocale{"es", std::nullopt}));
  EXPECT_EQ(parseLocaleIdentifier("EN_us"), (ParsedLocale{"en", "US"}));
}

TEST(ScaledImageSizeTest, CutsTheLongerSideTo1568) {
  // The other side is cut, not rounded: 1999 * 1568 / 3000 is 1044.8 and gives 1044. It is kept at
  // 1 or more, since 10000 by 1 would otherwise get a side of 0. An image that already fits is not
  // enlarged.
  const std::vector<std::pair<PixelSize, PixelSize>> cases{{{3136, 2000}, {1568, 1000}},
                                                          {{1000, 800}, {1000, 800}},
                                                          {{3000, 1999}, {1568, 1044}},
                                                          {{1999, 3000}, {1044, 1568}},
                                                          {{10000, 1}, {1568, 1}},
                                                          {{3001, 1999}, {1568, 1044}}};
  for (const auto& [in, out] : cases) EXPECT_EQ(scaledImageSize(in), out) << in.width << "x" << in.height;
}

// state lists the text, the number of annotations, a flag that blocks sending, and whether a run
// is going on. primary is true for Return and false for Tab.
struct SendCase {
  SendState state;
  FollowUpBehavior behavior;
  bool primary;
  SendAction action;
};

class SendActionTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendActionTest, DecidesWhatReturnAndTabDo) {
  const auto& c = GetParam();
  EXPECT_EQ(sendAction(c.state, c.behavior, c.primary), c.action);
}

constexpr auto steer = FollowUpBehavior::steer;
constexpr auto queue = FollowUpBehavior::queue;
// Outside a run, text or an annotation is enough to submit. During a run the primary key does the
// chosen behaviour and the other key the opposite, so queue with primary false gives steer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendActionTest,
    ::testing::Values(SendCase{{" \n ", 0, false, false}, steer, true, SendAction::none},
                    SendCase{{" \n ", 1, false, false}, steer, true, SendAction::submit},
                    SendCase{{"hi", 0, true, false}, steer, true, SendAction::none},
                    SendCase{{"hi", 0, false, false}, steer, true, SendAction::submit},
                    SendCase{{"hi", 0, false, true}, steer, true, SendAction::steer},
                    SendCase{{"hi", 0, false, true}, steer, false, SendAction::queue},
                    SendCase{{"hi", 0, false, true}, queue, true, SendAction::queue},
                    SendCase{{"hi", 0, false, true}, queue, false, SendAction::steer},
                    // Blank text with a comment during a run: no empty steering.
                    SendCase{{"  ", 2, false, true}, steer, true, SendAction::none},
                    SendCase{{"  ", 2, false, true}, queue, true, SendAction::none}));

// Passages made here share one message id, so text and start are what tell them apart.
chatmodel::ChatTextAnnotation passage(std::string text, std::string comment, std::int64_t start = 0) {
  chatmodel::ChatTextAnnotation a;
  a.sourceMessageId = "m1";
  a.text = std::move(text);
  a.comment = std::move(comment);
  a.start = start;
  return a;
}

TEST(AddAnnotationTest, ReplacesTheSamePassageInPlaceAndCapsAtTen) {
  std::vector<chatmodel::ChatTextAnnotation> list;
  // The ten passages have the same text and differ only in start, which is enough to make them
  // separate entries.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(addAnnotation(list, passage("p", "c", i)));
  EXPECT_FALSE(addAnnotation(list, passage("new", "c")));
  EXPECT_EQ(list.size(), 10u);
  // A full list refuses new passages but still takes a changed comment for one it holds, and the
  // entry keeps index 3.
  EXPECT_TRUE(addAnnotation(list, passage("p", "other", 3)));
  EXPECT_EQ(list[3].comment, "other");
  EXPECT_EQ(list.size(), 10u);
  // The same passage with the same comment changes nothing, and the result says so.
  EXPECT_FALSE(addAnnotation(list, passage("p", "other", 3)));
}

TEST(StripLayoutTest, ShowsSixChipsAndTheRestAsOne) {
  EXPECT_EQ(stripLayout(7, false).visible, 6u);
  EXPECT_EQ(stripLayout(7, false).overflow, 1u);
  EXPECT_EQ(stripLayout(6, false).overflow, 0u);
  EXPECT_EQ(stripLayout(9, true).visible, 9u);
}

TEST(ComposerTextRulesTest, BlankImagesAndOfflineChats) {
  // The last character is a no-break space, which counts as blank too.
  EXPECT_TRUE(isTextBlank(" \n\t\u00a0"));
  EXPECT_FALSE(isTextBlank(" a "));
  EXPECT_EQ(trimmed("  a b \n"), "a b");
  for (const char* name : {"a.JPG", "b.jpeg", "c.png", "d.gif", "e.bmp", "f.webp", "g.heic", "h.HEIF", "i.svg"}) {
    EXPECT_TRUE(isImageFileName(name)) << name;
  }
  EXPECT_FALSE(isImageFileName("notes.pdf"));
  // The ending must follow a dot; a file named just "png" is no image.
  EXPECT_FALSE(isImageFileName("png"));
  EXPECT_TRUE(isOfflineChatId("offline-12"));
  // The marker counts only at the start of the id.
  EXPECT_FALSE(isOfflineChatId("chat-offline-"));
}

}  // namespace
}  // namespace corvane::composer
