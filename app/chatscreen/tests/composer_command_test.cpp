/*
 * These table-driven checks cover three text rules of the composer: turning a leading slash
 * command into a kind and an argument, recognising a reply that stops a workflow, and trimming
 * text. Each table row becomes its own test and is compared as a whole value. The stop-word test
 * also builds the resume value from the same reply, so the two results must agree. No state is
 * shared, so the cases can run in any order.
 */
#include "chatscreen/composer_command.h"

#include <gtest/gtest.h>

namespace corvane::chatscreen {
namespace {

using Kind = ComposerCommand::Kind;

struct CommandCase {
  std::string prompt;
  // Absent when the prompt is no command; "/Plan" without an argument is still a command, with
  // empty text.
  std::optional<ComposerCommand> expected;
};

class ComposerCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ComposerCommandTest, Parses) { EXPECT_EQ(ComposerCommand::parse(GetParam().prompt), GetParam().expected); }

// The command word must be followed by white space or the end of the text, so "/goal\tx" parses
// but "/planning" and "/goal:" do not. Line breaks inside the argument stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerCommandTest,
    ::testing::Values(CommandCase{"/Plan", ComposerCommand{Kind::plan, ""}},
                      CommandCase{"/GOAL   Ship it  ", ComposerCommand{Kind::goal, "Ship it"}},
                      CommandCase{"  /plan\n- a\n- b\n", ComposerCommand{Kind::plan, "- a\n- b"}},
                      CommandCase{"/goal\tx", ComposerCommand{Kind::goal, "x"}},
                      CommandCase{"/planning", std::nullopt}, CommandCase{"/goal:", std::nullopt},
                      CommandCase{"do /plan now", std::nullopt}, CommandCase{"plan", std::nullopt},
                      CommandCase{"/pla", std::nullopt}, CommandCase{"", std::nullopt}));

struct StopCase {
  std::string reply;
  bool stop;
};

class StopWordTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopWordTest, WholeReplyInAnyCase) {
  EXPECT_EQ(isWorkflowStopWord(GetParam().reply), GetParam().stop);
  const auto resume = workflowResumeFor(GetParam().reply);
  // The reply travels on as typed, even for a stop word; for other replies the choice is absent,
  // not empty.
  EXPECT_EQ(resume.string("text"), GetParam().reply);
  EXPECT_EQ(resume.string("choice"), GetParam().stop ? std::optional<std::string>("stop") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopWordTest,
                         ::testing::Values(StopCase{"Stop", true}, StopCase{"STOPPEN", true}, StopCase{"halt", true},
                                           StopCase{"Pauze", true}, StopCase{"annuleren", true}, StopCase{"cancel", true},
                                           StopCase{"stop now", false}, StopCase{"yes", false}, StopCase{"", false}));

TEST(TrimmedTextTest, TrimsWhiteSpaceAndLineBreaks) {
  EXPECT_EQ(trimmedText(" \n\t hi there \r\n"), "hi there");
  EXPECT_EQ(trimmedText("\xC2\xA0x\xC2\xA0"), "x");  // no-break space
  EXPECT_EQ(trimmedText("   "), "");
}

}  // namespace
}  // namespace corvane::chatscreen
