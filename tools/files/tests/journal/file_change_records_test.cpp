/*
 * Checks the value types of the journal and their JSON forms, without a store or files. Most tests
 * write a value out, read it back and compare, and feed in malformed JSON to see it refused with
 * DecodeError. The rest cover how a turn's kind is read from its message id and how hunks are
 * computed from two texts.
 */
#include "corvane/files/file_change_records.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/decode_error.h"

namespace corvane::files {
namespace {

using core::JSONValue;

// The JSON spelling differs from the enumerator's name, and the name itself is not accepted when
// reading.
TEST(FileChangeRecordsTest, RolledBackIsWrittenWithAHyphen) {
  EXPECT_EQ(rawText(RevertOutcome::rolledBack), "rolled-back");
  EXPECT_EQ(parseRevertOutcome("rolled-back"), RevertOutcome::rolledBack);
  EXPECT_FALSE(parseRevertOutcome("rolledBack").has_value());
  const RevertResult result{std::nullopt, false, {{"/a", {"1"}, RevertOutcome::rolledBack}}};
  const JSONValue json = result.toJSON();
  EXPECT_EQ(json.member("batchId"), nullptr);
  EXPECT_EQ(RevertResult::fromJSON(json), result);
}

// Unknown keys beside or inside a known one are ignored, but two known keys, none, a turn without
// messageId or a value that is not an object are refused.
TEST(FileChangeRecordsTest, ScopeNeedsExactlyOneKnownKey) {
  struct Case {
    const char* json;
    std::optional<FileChangeReviewScope> scope;
  };
  const Case cases[] = {
      {R"({"chat": {}})", FileChangeReviewScope::chat()},
      {R"({"lastTurn": {"x": 1}})", FileChangeReviewScope::lastTurn()},
      {R"({"turn": {"messageId": "m"}, "other": 1})", FileChangeReviewScope::turn("m")},
      {R"({})", std::nullopt},
      {R"({"chat": {}, "lastTurn": {}})", std::nullopt},
      {R"({"turn": {}})", std::nullopt},
      {R"({"chat": true})", std::nullopt},
  };
  for (const auto& c : cases) {
    const JSONValue value = JSONValue::parse(c.json);
    if (c.scope) {
      EXPECT_EQ(FileChangeReviewScope::fromJSON(value), *c.scope) << c.json;
      EXPECT_EQ(FileChangeReviewScope::fromJSON(c.scope->toJSON()), *c.scope) << c.json;
    } else {
      EXPECT_THROW(FileChangeReviewScope::fromJSON(value), agent::DecodeError) << c.json;
    }
  }
  try {
    FileChangeReviewScope::fromJSON(JSONValue::parse("{}"));
  } catch (const agent::DecodeError& error) {
    EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
  }
}

// Absent optionals are omitted on writing, yet an explicit null must read the same way. A missing
// required member such as path is an error.
TEST(FileChangeRecordsTest, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
  const FileChangeSummary summary{"id", 3, "m", "/a", FileChangeOperation::edit,
                                  FileChangeStatus::applied, 5, false, "/w", std::nullopt,
                                  std::nullopt};
  JSONValue json = summary.toJSON();
  EXPECT_EQ(json.member("additions"), nullptr);
  EXPECT_EQ(FileChangeSummary::fromJSON(json), summary);
  (*json.mutableObject())["additions"] = nullptr;
  EXPECT_EQ(FileChangeSummary::fromJSON(json), summary);
  json.mutableObject()->erase("path");
  EXPECT_THROW(FileChangeSummary::fromJSON(json), agent::DecodeError);

  FileChangeRecord absent{"id", 1, "m", "/a", FileChangeOperation::write,
                          FileChangeStatus::pending, 1, false, "/w", std::nullopt, "x"};
  FileChangeRecord empty = absent;
  empty.before = "";
  // An empty file and a file that was not there are different states, and the round trip through
  // JSON must keep them apart.
  EXPECT_NE(absent, empty);
  EXPECT_EQ(FileChangeRecord::fromJSON(empty.toJSON()), empty);
  EXPECT_EQ(FileChangeRecord::fromJSON(absent.toJSON()), absent);
}

// The match is case-sensitive, needs the colon and must be at the start. Everything else,
// including an empty id, counts as an agent turn.
TEST(FileChangeRecordsTest, TurnKindFollowsTheExactRevertPrefix) {
  EXPECT_EQ(FileChangeTurn::kindOf("revert:123"), FileChangeTurn::Kind::revert);
  for (const char* id : {"revert", "Revert:1", "xrevert:1", ""}) {
    EXPECT_EQ(FileChangeTurn::kindOf(id), FileChangeTurn::Kind::agent) << id;
  }
}

// With no text before, both lines count as added in a single hunk. Equal texts give an empty list,
// which is not the same as having no hunks to offer.
TEST(FileChangeRecordsTest, DetailHunksComeFromTheTexts) {
  NetFileChangeDetail detail;
  detail.after = "a\nb\n";
  const auto hunks = detail.hunks();
  ASSERT_TRUE(hunks.has_value());
  ASSERT_EQ(hunks->size(), 1u);
  EXPECT_EQ((*hunks)[0].lines, (std::vector<std::string>{"+a", "+b"}));
  detail.before = detail.after;
  EXPECT_TRUE(detail.hunks()->empty());
  NetFileChange partial;
  partial.reverted = NetFileChange::Reverted::partial;
  EXPECT_NE(partial, NetFileChange{});
  EXPECT_EQ(NetFileChange::fromJSON(partial.toJSON()), partial);
}

}  // namespace
}  // namespace corvane::files
