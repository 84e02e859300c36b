/*
 * Pins the exact strings that the transcript functions produce, mostly as tables of input and
 * expected output. The cases go from the small parts, times and speaker names, up to whole
 * transcripts and finished results. Each table loop streams its input into the expectation, so a
 * failure names the case that broke.
 */
#include "composer/transcript_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvane::composer {
namespace {

using core::JSONValue;

TEST(TranscriptText, TimeText) {
  // The last value is far above the cap of 2147483647 seconds, which is 35791394 minutes and 7
  // seconds.
  const std::pair<double, const char*> cases[] = {
      {65.9, "1:05"},  {-3, "0:00"},     {std::numeric_limits<double>::infinity(), "0:00"},
      {NAN, "0:00"},   {3600, "60:00"},  {3725, "62:05"},
      {0.4, "0:00"},   {1e12, "35791394:07"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(transcriptTimeText(seconds), text) << seconds;
}

TEST(TranscriptText, SpeakerNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"b", "Spreker B"},          {"Speaker-10", "Spreker 11"},   {"speaker_0", "Spreker 1"},
      {"SPEAKER 3", "Spreker 4"},  {"speaker", "Spreker"},         {"Mr speaker", "Mr speaker"},
      {"Speaker Jan", "Spreker Jan"}, {"Maria", "Maria"},          {"speakers", "speakers"},
      // No successor for the largest number, and too many digits: the
      // word rule, which needs a word boundary after "speaker".
      {"speaker_9223372036854775807", "speaker_9223372036854775807"},
      {"speaker 99999999999999999999", "Spreker 99999999999999999999"},
  };
  for (const auto& [label, name] : cases) {
    // Start and end are both present, so the index 0 passed below does not reach the heading.
    const auto segment = JSONValue::object({{"text", "hi"}, {"start", 0}, {"end", 4}, {"speaker", label}});
    EXPECT_EQ(transcriptSegmentText(0, segment, true), std::string("**0:00 - 0:04 - ") + name + "**\n\nhi") << label;
  }
}

TEST(TranscriptText, HeadingsOnlyWhenASpeakerIsNamed) {
  // The blank middle segment must leave no double space behind, and the outer spaces of " first "
  // are trimmed.
  const auto plain = JSONValue::parse(
      R"([{"text":" first ","start":0,"end":2},{"text":"  \n"},{"text":"second","start":2,"end":5}])");
  EXPECT_EQ(transcriptText(plain), "first second");
  // One named speaker turns headings on for both kept segments. The last has no end, so it gets a
  // number: 2, its place among the kept segments, not 3.
  const auto spoken = JSONValue::parse(
      R"([{"text":"hello","start":0,"end":4,"speaker":"A"},{"text":" "},{"text":"no times","start":5}])");
  EXPECT_EQ(transcriptText(spoken), "**0:00 - 0:04 - Spreker A**\n\nhello\n\n**Segment 2**\n\nno times");
  EXPECT_EQ(transcriptText(JSONValue::array()), "");
  EXPECT_EQ(transcriptText(JSONValue("not a list")), "");
}

TEST(TranscriptText, CompletedResults) {
  const auto done = JSONValue::parse(R"({"status":"afgerond","transcription":{"rawSegments":[{"text":"ok"}]}})");
  EXPECT_EQ(completedTranscriptText(done), "ok");
  // In order: no status, another status, a transcription that is no object, only blank text, and a
  // list spoiled by one entry that is no object.
  const char* nothing[] = {
      R"({})",
      R"({"status":"bezig","transcription":{"rawSegments":[{"text":"ok"}]}})",
      R"({"status":"afgerond","transcription":[]})",
      R"({"status":"afgerond","transcription":{"rawSegments":[{"text":" "}]}})",
      R"({"status":"afgerond","transcription":{"rawSegments":[{"text":"ok"}, 3]}})",
  };
  for (const char* text : nothing) EXPECT_EQ(completedTranscriptText(JSONValue::parse(text)), std::nullopt) << text;
}

}  // namespace
}  // namespace corvane::composer
