// A transcript's text cut into speaker turns: the heading forms the
// backend writes, text that is not a transcript in turns, and hostile
// lines (very long, huge minute counts) read without a crash.
#include <gtest/gtest.h>

#include <string>

#include "corvane/recording/transcription_backend.h"

namespace corvane::recording {
namespace {

struct SegmentsCase {
  const char* name;
  std::string text;
  std::optional<std::vector<TranscriptSegment>> expected;
};

TranscriptSegment segment(std::int64_t id, std::optional<double> start, std::optional<double> end,
                          std::optional<std::string> speaker, std::string text) {
  return TranscriptSegment{id, start, end, std::move(speaker), std::move(text)};
}

TEST(TranscriptSegments, HeadingsBecomeTurnsAndOtherTextIsNotCut) {
  const std::vector<SegmentsCase> cases = {
      {"times and speakers",
       "**00:00 - 00:12 - Spreker 1**\nGoedemorgen.\n\n**00:12 - 01:05 - Spreker 2**\nPunt een.\nPunt twee.\n",
       std::vector{segment(0, 0, 12, "Spreker 1", "Goedemorgen."),
                   segment(1, 12, 65, "Spreker 2", "Punt een.\nPunt twee.")}},
      {"a speaker without times", "**Ada**\nHallo", std::vector{segment(0, std::nullopt, std::nullopt, "Ada", "Hallo")}},
      {"numbered segments", "**Segment 1**\nEen\n**Segment 2**\nTwee",
       std::vector{segment(0, std::nullopt, std::nullopt, std::nullopt, "Een"),
                   segment(1, std::nullopt, std::nullopt, std::nullopt, "Twee")}},
      {"times without a speaker", "**02:03 - 02:09**\nkort", std::vector{segment(0, 123, 129, std::nullopt, "kort")}},
      {"an incomplete time is part of the name", "**02:03 - x**\nt",
       std::vector{segment(0, std::nullopt, std::nullopt, "02:03 - x", "t")}},
      {"text before the first heading", "Inleiding\n**Ada**\nHallo", std::nullopt},
      {"a star inside is no heading", "**Ada * Bob**\nHallo", std::nullopt},
      {"an empty heading", "****\nHallo", std::nullopt},
      {"plain text", "Alleen tekst.", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TranscriptRecord::parseSegments(c.text), c.expected) << c.name;
}

TEST(TranscriptSegments, HostileLinesAreReadWithoutACrash) {
  // A long line once recursed once per character and overflowed the stack.
  const std::string longName(400'000, 'a');
  const auto long_ = TranscriptRecord::parseSegments("**" + longName + "**\ntekst");
  ASSERT_TRUE(long_);
  EXPECT_EQ(long_->front().speaker, longName);
  EXPECT_FALSE(TranscriptRecord::parseSegments("**" + std::string(400'000, 'a') + "\ntekst"));
  // Minutes beyond any number's range do not throw.
  const auto huge = TranscriptRecord::parseSegments("**" + std::string(400, '9') + ":00 - 1:00 - Ada**\nx");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->front().end, 60);
}

}  // namespace
}  // namespace corvane::recording
