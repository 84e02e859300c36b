/*
 * Exercises the functions that handle a queue of usage entries kept as JSON: the key it is stored
 * under, reading it back, replacing or removing entries by session, and the age limit. Each step
 * takes a queue and gives back a new one, so no store or model is needed, and the current time is
 * passed in as a value. The time parser has its own table at the end, but the age test already
 * relies on it for its "now".
 */
#include "voice/protocol/usage_queue.h"

#include <gtest/gtest.h>

namespace corvane::voice {
namespace {

using core::JSONValue;
using namespace std::chrono_literals;

// Without a time the startedAt member is left out altogether, which keeps a missing time apart
// from an unreadable one such as "gisteren".
JSONValue entry(const std::string& session, std::optional<std::string> startedAt) {
  JSONValue e = JSONValue::object({{"model", "gemini-3.8-live"}, {"sessionId", session}});
  if (startedAt) e["startedAt"] = *startedAt;
  return e;
}

TEST(UsageQueueTest, TheKeyNamesTheTenantAndTheUser) {
  EXPECT_EQ(usage_queue::key("default", "u1"), "native.gemini.usage.default.u1");
  EXPECT_NE(usage_queue::key("t2", "u1"), usage_queue::key("default", "u1"));
}

TEST(UsageQueueTest, AStoredValueOfTheWrongFormIsAnEmptyQueue) {
  EXPECT_TRUE(usage_queue::entries(std::nullopt).empty());
  EXPECT_TRUE(usage_queue::entries(JSONValue("x")).empty());
  // One element that is no object empties the whole queue, although the entry before it is good.
  EXPECT_TRUE(usage_queue::entries(JSONValue::array({entry("a", "2026-01-01T00:00:00Z"), JSONValue(3)})).empty());
  // A missing startedAt is no fault of form: the entry is read here, and it is the age check that
  // drops it.
  EXPECT_EQ(usage_queue::entries(JSONValue::array({entry("a", std::nullopt)})).size(), 1u);
}

TEST(UsageQueueTest, ANewerCheckpointOfASessionReplacesItsEntryAtTheEnd) {
  JSONValue::Array queue = {entry("s1", "2026-12-29T08:00:00Z"), entry("s2", "2026-12-29T08:10:00Z"),
                            JSONValue::object({{"model", "x"}})};
  // The old s1 entry at index 0 goes and the new one is added at the back, so the other two move
  // up one place and the size stays three.
  queue = usage_queue::checkpointed(queue, JSONValue::object({{"inputAudioSeconds", 2.5}}), "s1", "chat-1", "school1");
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[0].string("sessionId"), "s2");
  EXPECT_EQ(queue[1].string("model"), "x");  // no session: stays
  EXPECT_EQ(queue[2].string("sessionId"), "s1");
  EXPECT_EQ(queue[2].string("chatId"), "chat-1");
  EXPECT_EQ(queue[2].string("locale"), "school1");
  EXPECT_EQ(queue[2].number("inputAudioSeconds"), 2.5);
}

TEST(UsageQueueTest, OnlyEstimatesOfTheLastDayAreKept) {
  const auto now = *usage_queue::parseInternetTime("2026-12-29T10:00:00Z");
  // The limit is 10:00Z on the 28th. "edge" is exactly 24 hours old and is dropped, so the bound
  // itself is out. "later" reads 11:00+01:00, which is 10:00Z, an age of zero.
  const JSONValue::Array queue = {entry("old", "2026-12-28T09:00:00Z"), entry("hour", "2026-12-29T09:00:00Z"),
                                  entry("none", std::nullopt), entry("bad", "gisteren"),
                                  entry("edge", "2026-12-28T10:00:00Z"), entry("later", "2026-12-29T11:00:00+01:00")};
  bool dropped = false;
  const auto kept = usage_queue::recent(queue, now, dropped);
  EXPECT_TRUE(dropped);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].string("sessionId"), "hour");
  EXPECT_EQ(kept[1].string("sessionId"), "later");
  // The flag is still true from the call above, so recent() has to write false itself when nothing
  // is dropped.
  usage_queue::recent({entry("hour", "2026-12-29T09:00:00Z")}, now, dropped);
  EXPECT_FALSE(dropped);
}

TEST(UsageQueueTest, AReportRemovesEveryEntryOfItsSessionOnly) {
  const JSONValue::Array queue = {entry("s1", std::nullopt), entry("s2", std::nullopt), entry("s1", std::nullopt),
                                  JSONValue::object({{"model", "a"}})};
  auto left = usage_queue::withoutSessionOf(queue, entry("s1", std::nullopt));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].string("sessionId"), "s2");
  // The models differ, "b" against "a", and the entry is still removed: the model plays no part in
  // the match.
  left = usage_queue::withoutSessionOf(left, JSONValue::object({{"model", "b"}}));
  ASSERT_EQ(left.size(), 1u);  // two entries without a session count as one session
  EXPECT_EQ(left[0].string("sessionId"), "s2");
}

TEST(UsageQueueTest, InternetTimes) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> epoch;
  };
  // An offset is subtracted to get UTC: midnight at -00:30 is 00:30Z, so 1800 seconds. The
  // fraction in 10.250 is accepted and cut off by the cast to seconds below. A text without a
  // zone, or with anything after it, is refused.
  for (const Case& c : {Case{"1970-01-01T00:00:00Z", 0}, Case{"1970-01-01T01:00:00+01:00", 0},
                        Case{"1970-01-01T00:00:10.250Z", 10}, Case{"1970-01-01T00:00:00-00:30", 1800},
                        Case{"1970-01-01T00:00:00", std::nullopt}, Case{"1970-13-01T00:00:00Z", std::nullopt},
                        Case{"1970-01-01 00:00:00Z", std::nullopt}, Case{"1970-01-01T00:00:00Zx", std::nullopt},
                        Case{"", std::nullopt}}) {
    const auto parsed = usage_queue::parseInternetTime(c.text);
    if (!c.epoch) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(parsed->time_since_epoch()).count(), *c.epoch) << c.text;
  }
}

}  // namespace
}  // namespace corvane::voice
