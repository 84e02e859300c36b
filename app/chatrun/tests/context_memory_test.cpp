/*
 * Verifies the text that carries context from earlier steps into a new one. Stored memory and work
 * notes are turned into titled sections under a fixed heading, and each value is first squeezed
 * into one bounded line. Empty or wrongly typed input has to yield an empty string, so that no
 * heading appears without content. The expected texts are compared whole, which makes blank lines
 * and indentation part of the contract.
 */
#include "chatrun/context_memory.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

const std::string kHead =
    "=== Werkcontext uit eerdere stappen ===\n\n"
    "Gebruik deze compacte context om de taak voort te zetten. Dit is inhoudelijke context, geen toolprotocol.\n\n";

struct CompactCase {
  const char* name;
  // No value is handed to compactText as a null pointer, which gives an empty line.
  std::optional<DocumentValue> value;
  std::size_t limit;
  std::string expected;
};

class CompactTextTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactTextTest, MakesOneBoundedLine) {
  const auto& c = GetParam();
  EXPECT_EQ(compactText(c.value ? &*c.value : nullptr, c.limit), c.expected);
}

// The limit includes the ellipsis: 2000 characters at limit 1200 become 1199 and the ellipsis,
// while exactly 1200 stay as they are. At limit 5, "abc defgh" is first cut to "abc " and then
// trimmed, so no space precedes the ellipsis. Runs of spaces, tabs and newlines shrink to one
// space.
INSTANTIATE_TEST_SUITE_P(
    Table, CompactTextTest,
    ::testing::Values(CompactCase{"None", std::nullopt, 10, ""},
                      CompactCase{"Whitespace", DocumentValue(" a \n\n b\tc "), 10, "a b c"},
                      CompactCase{"ExactLimitStays", DocumentValue(std::string(1200, 'x')), 1200, std::string(1200, 'x')},
                      CompactCase{"LongIsCut", DocumentValue(std::string(2000, 'x')), 1200,
                                  std::string(1199, 'x') + "\u2026"},
                      CompactCase{"TrimmedBeforeTheEllipsis", DocumentValue("abc defgh"), 5, "abc\u2026"},
                      // An emoji is two UTF-16 units: a cut through it drops it whole.
                      CompactCase{"SurrogatePair", DocumentValue("ab\U0001F600cd"), 4, "ab\u2026"},
                      CompactCase{"Number", DocumentValue(std::int64_t{42}), 10, "42"}),
    [](const auto& param) { return std::string(param.param.name); });

// A contextMemory that is not a map counts as absent, and an empty section inside a valid map does
// not bring out the heading either.
TEST(ContextMemory, NothingToSayGivesTheEmptyText) {
  EXPECT_EQ(contextMemoryText(DocumentData{}, {}), "");
  EXPECT_EQ(contextMemoryText(DocumentData{{"contextMemory", "geen map"}}, {}), "");
  EXPECT_EQ(contextMemoryText(DocumentData{{"contextMemory", DocumentData{{"artifactContext", DocumentData{}}}}}, {}), "");
}

// The note without volgnummer comes before number 1 and takes the section's own word as its title.
// The newline in "a\nb" becomes a space, which keeps each note text on one indented line.
TEST(ContextMemory, WorkNotesAreSortedByNumberAndUntitledOnesNamed) {
  const std::vector<DocumentData> notes{{{"volgnummer", 3}, {"titel", "Drie"}, {"tekst", "c"}},
                                        {{"tekst", "nul"}},
                                        {{"volgnummer", 1}, {"titel", "Een"}, {"tekst", "a\nb"}}};
  EXPECT_EQ(contextMemoryText(DocumentData{}, notes),
            kHead + "Werkcontext uit Vastlegging:\n- Vastlegging\n  nul\n- Een\n  a b\n- Drie\n  c");
}

// Twelve feedback entries go in and the first eight come out. The source that is not a map is
// skipped.
TEST(ContextMemory, AssemblesEverySectionWithItsLimits) {
  DocumentValue::Array feedback;
  for (int i = 1; i <= 12; ++i) feedback.emplace_back("f" + std::to_string(i));
  const DocumentData memory{
      {"artifactContext", DocumentData{{"currentDocumentTitle", "Verslag"}, {"summary", "Kort\nverhaal"},
                                       {"userFeedback", DocumentValue(feedback)}}},
      {"sourceContext", DocumentValue(DocumentValue::Array{
                            DocumentValue(DocumentData{{"type", "web"}, {"title", "Site"}, {"url", "https://a.nl"}}),
                            DocumentValue(DocumentData{{"url", "https://b.nl"}, {"summary", "B"}}),
                            DocumentValue("geen map")})},
      {"taskMemory", DocumentValue(DocumentValue::Array{
                         DocumentValue(DocumentData{{"category", "stijl"}, {"text", "Formeel\nschrijven"}}),
                         DocumentValue(DocumentData{{"text", "Kort"}})})},
  };
  std::string feedbackLines;
  for (int i = 1; i <= 8; ++i) feedbackLines += "\n- Feedback: f" + std::to_string(i);
  // Missing source fields leave visible traces: no type gives "[]", no title repeats the url, and
  // no summary still leaves its indented line. A wish without a category drops the brackets
  // altogether.
  EXPECT_EQ(contextMemoryText(DocumentData{{"contextMemory", memory}}, {}),
            kHead + "Huidig artefact:\n- Titel: Verslag\n- Samenvatting: Kort verhaal" + feedbackLines +
                "\n\nGebruikte bronnen:\n- [web] Site \u2014 https://a.nl\n  \n- [] https://b.nl \u2014 https://b.nl\n  B"
                "\n\nBelangrijke gebruikerswensen en besluiten:\n- [stijl] Formeel schrijven\n- Kort");
}

}  // namespace
}  // namespace corvane::chatrun
