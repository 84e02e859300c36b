/*
 * Pins how chosen answer-style settings become Dutch prompt sentences, joined by line breaks. The
 * result depends on a fixed field order and on exact value matches, not on the order in which the
 * settings are given.
 */
#include "session/answer_style.h"

#include <gtest/gtest.h>

namespace corvane::app::session {
namespace {

TEST(AnswerStyleTest, DefaultsGiveNothing) {
  EXPECT_EQ(answerStyleInstructions({}), "");
  EXPECT_EQ(answerStyleInstructions({{"antwoordBasisstijl", "standaard"}, {"antwoordToon", "standaard"},
                                     {"antwoordOpmaak", "standaard"}, {"antwoordEmojis", "standaard"}}),
            "");
}

TEST(AnswerStyleTest, LinesFollowTheFieldOrder) {
  // The emoji setting is given first but its sentence comes last. "systeemPrompt" holds the known
  // value "kort" and still adds nothing, because it is not one of the style fields.
  EXPECT_EQ(answerStyleInstructions({{"antwoordEmojis", "graag"}, {"antwoordBasisstijl", "kort"},
                                     {"antwoordToon", "standaard"}, {"systeemPrompt", "kort"}}),
            "Geef bij voorkeur korte, directe antwoorden.\n"
            "Gebruik gerust passende emoji's om antwoorden levendiger en vriendelijker te maken.");
  EXPECT_EQ(answerStyleInstructions({{"antwoordEmojis", "liever-niet"}, {"antwoordOpmaak", "stappen"},
                                     {"antwoordToon", "coachend"}, {"antwoordBasisstijl", "uitleggend"}}),
            "Leg je redenering rustig en duidelijk uit.\nGebruik een professionele toon.\n"
            "Structureer uitleg bij voorkeur in heldere stappen.\n"
            "Gebruik liever geen emoji's, tenzij de gebruiker daar expliciet om vraagt.");
}

TEST(AnswerStyleTest, LookupsAreExactAndKeyedByValueOnly) {
  EXPECT_EQ(answerStyleInstructions({{"antwoordBasisstijl", "Kort"}}), "");
  EXPECT_EQ(answerStyleInstructions({{"antwoordBasisstijl", " kort"}}), "");
  // "compact" belongs to the layout choices, yet under antwoordToon it still gives the layout
  // sentence: the field decides whether and where a value counts, the value alone picks the text.
  // A value reused by two fields would therefore share one sentence.
  EXPECT_EQ(answerStyleInstructions({{"antwoordToon", "compact"}}),
            "Houd de opmaak compact en vermijd onnodig lange opsommingen.");
  EXPECT_EQ(answerStyleInstructions({{"antwoordToon", "zakelijk"}}), "Gebruik een formele toon.");
  EXPECT_EQ(answerStyleFields().size(), 4u);
  EXPECT_EQ(answerStyleSentences().size(), 12u);
}

}  // namespace
}  // namespace corvane::app::session
