/*
 * Checks the rules that prepare a chat run: which thread and checkpoint it continues from, whether
 * its context is limited, and how stored memory and expiry are read. Two tables cover the thread
 * and the checkpoint, and both draw on the same stored memory. The remaining tests pin edge cases
 * of reading loosely typed JSON and documents, of path containment, of the prompt for repeated
 * documents, and of which models are given pictures.
 */
#include "chatrun/run_request_rules.h"

#include <gtest/gtest.h>

#include "chatrun/composer_submission.h"

namespace corvane::chatrun {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Thread and checkpoint have different values, so an expected result shows which of the two fields
// it was taken from.
const AgentMemory kMemory{"memory-thread", "memory-checkpoint"};

// Holds the three inputs that vary for the choice of a thread; the chat's own thread id, the
// message id and "inter" are the same for each row.
struct ThreadCase {
  const char* name;
  bool contextLimited;
  const char* action;
  std::optional<AgentMemory> memory;
  const char* expected;
};

class ThreadSelection : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadSelection, Chosen) {
  const auto& c = GetParam();
  // "inter" is passed for every row but may show up only in the repeat: a limited "send" gives the
  // chat's thread plus ":policy:msg", and a limited "regenerate" adds ":inter" to that.
  EXPECT_EQ(chooseThreadID({"desktop:production:abc:chat", "msg", c.action, "inter", c.contextLimited, c.memory}),
            c.expected);
}

// A limited context leaves the remembered thread aside even though kMemory is given. Memory that
// has a checkpoint but no thread id falls back to the chat's own thread.
INSTANTIATE_TEST_SUITE_P(
    Table, ThreadSelection,
    ::testing::Values(
        ThreadCase{"noMemory", false, "send", std::nullopt, "desktop:production:abc:chat"},
        ThreadCase{"memoryThread", false, "send", kMemory, "memory-thread"},
        ThreadCase{"memoryWithoutThread", false, "send", AgentMemory{std::nullopt, "c"}, "desktop:production:abc:chat"},
        ThreadCase{"contextLimited", true, "send", kMemory, "desktop:production:abc:chat:policy:msg"},
        ThreadCase{"contextLimitedRepeat", true, "regenerate", kMemory, "desktop:production:abc:chat:policy:msg:inter"}),
    [](const auto& param) { return std::string(param.param.name); });

// The choice is filled by position: four flags, then the job's checkpoint, the input's checkpoint
// and the memory. The row names tell the flags apart: resumedLimited sets the first,
// recoveredLimited the second, reset the third, and the rows with a limit the fourth.
struct CheckpointCase {
  const char* name;
  CheckpointChoice choice;
  std::optional<std::string> expected;
};

class CheckpointSelection : public ::testing::TestWithParam<CheckpointCase> {};

TEST_P(CheckpointSelection, Chosen) { EXPECT_EQ(chooseCheckpointID(GetParam().choice), GetParam().expected); }

// Without flags the order is job, input, memory, and then nothing. A reset yields no checkpoint
// although job and memory both have one. A limited context does the same for a fresh run, but a
// resumed or recovered one still gets its checkpoint, or it would lose the place it has to
// continue from.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckpointSelection,
    ::testing::Values(
        CheckpointCase{"fromMemory", {false, false, false, false, std::nullopt, std::nullopt, kMemory}, "memory-checkpoint"},
        CheckpointCase{"jobFirst", {false, false, false, false, "job", "input", kMemory}, "job"},
        CheckpointCase{"inputNext", {false, false, false, false, std::nullopt, "input", kMemory}, "input"},
        CheckpointCase{"nothing", {false, false, false, false, std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
        CheckpointCase{"reset", {false, false, true, false, "job", std::nullopt, kMemory}, std::nullopt},
        CheckpointCase{"freshLimited", {false, false, false, true, "job", std::nullopt, kMemory}, std::nullopt},
        CheckpointCase{"resumedLimited", {true, false, false, true, "job", std::nullopt, kMemory}, "job"},
        CheckpointCase{"recoveredLimited", {false, true, false, true, std::nullopt, std::nullopt, kMemory},
                       "memory-checkpoint"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RunRequestRules, ContextLimitNeedsAPositiveNumber) {
  EXPECT_FALSE(isContextLimited(JSONValue::object()));
  EXPECT_FALSE(isContextLimited(JSONValue::object({{"contextLimit", 0}})));
  EXPECT_FALSE(isContextLimited(JSONValue::object({{"contextLimit", "5"}})));
  EXPECT_FALSE(isContextLimited(JSONValue::object({{"contextTokenLimit", 0.5}})));
  EXPECT_TRUE(isContextLimited(JSONValue::object({{"contextLimit", 5}})));
  EXPECT_TRUE(isContextLimited(JSONValue::object({{"contextTokenLimit", 100.7}})));
  EXPECT_EQ(outputLimit(JSONValue::object({{"outputLimit", 2048}})), 2048);
  EXPECT_EQ(outputLimit(JSONValue::object({{"outputLimit", 20.5}})), std::nullopt);
}

// A field of the wrong type is dropped alone: the numeric activeCheckpointId becomes empty while
// the thread id "t" is kept. With a null or absent deepAgentMemory there is no memory at all.
TEST(RunRequestRules, MemoryReadsOnlyStrings) {
  DocumentData chat{{"deepAgentMemory", DocumentValue(DocumentValue::Map{{"threadId", "t"}, {"activeCheckpointId", 4}})}};
  EXPECT_EQ(readAgentMemory(chat), (AgentMemory{"t", std::nullopt}));
  EXPECT_EQ(readAgentMemory({{"deepAgentMemory", DocumentValue(nullptr)}}), std::nullopt);
  EXPECT_EQ(readAgentMemory({}), std::nullopt);
}

// The result is an optional within an optional. The outer one is empty when the document has no
// vervaltOp, the inner one when the field is there but null, so callers must test both before
// reading the time.
TEST(RunRequestRules, ExpiryHasThreeStates) {
  EXPECT_EQ(readExpiry({}), std::nullopt);
  const auto empty = readExpiry({{"vervaltOp", DocumentValue(nullptr)}});
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, std::nullopt);
  const auto stamped = readExpiry({{"vervaltOp", DocumentValue(backend::Timestamp{1700000000, 250'000'000})}});
  ASSERT_TRUE(stamped && *stamped);
  // Milliseconds: 1700000000 seconds times 1000, plus 250,000,000 nanoseconds divided by
  // 1,000,000, which is 250.
  EXPECT_EQ(**stamped, 1700000000250);
}

// A plain prefix comparison would accept "/home/a/workshop" for the root "/home/a/work". The root
// itself counts as inside, and a trailing slash on the root changes nothing.
TEST(RunRequestRules, PathInsideRootNeedsASeparator) {
  EXPECT_TRUE(isPathInsideRoot("/home/a/work", "/home/a/work"));
  EXPECT_TRUE(isPathInsideRoot("/home/a/work/sub", "/home/a/work"));
  EXPECT_TRUE(isPathInsideRoot("/home/a/work/sub", "/home/a/work/"));
  EXPECT_FALSE(isPathInsideRoot("/home/a/workshop", "/home/a/work"));
  // The first occurrence of each string keeps its place, so the result is not sorted.
  EXPECT_EQ(uniqueStrings({"a", "b", "a", "c", "b"}), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ModelPrompt, RepeatDocumentsGetTheInstructionAndDisplayNames) {
  ComposerSubmission s = ComposerSubmission::plainText("Vat samen");
  EXPECT_EQ(s.modelPrompt(), "Vat samen");
  // The first name loses its folder and its lowercase id, leaving "Plan.docx". The second has the
  // same id in capitals, which is not taken for a prefix, so the whole name stays.
  s.repeatDocuments = {"docs/0a1b2c3d-0000-4000-8000-00000000abcd_Plan.docx", "0A1B2C3D-0000-4000-8000-00000000ABCD_X.pdf",
                       "Notes.txt"};
  const std::string prompt = s.modelPrompt();
  EXPECT_TRUE(prompt.starts_with("Vat samen\n\nCarry out this request separately"));
  EXPECT_TRUE(prompt.ends_with(
      "document name: \"Plan.docx\", \"0A1B2C3D-0000-4000-8000-00000000ABCD_X.pdf\", \"Notes.txt\"."));
}

// A local model never sees pictures here, and for Mistral even a profile that says true does not
// help. For the other providers the answer is yes unless the profile holds a real boolean false:
// the string "no" is ignored, and a null profile is accepted.
TEST(ModelSeesImages, OnlyCloudModelsThatTakePictures) {
  using core::JSONValue;
  struct Case {
    bool local;
    const char* provider;
    const char* raw;
    bool sees;
  } cases[] = {
      {true, "", "{}", false},
      {false, "OpenAI", "{}", true},
      {false, "Mistral", "{}", false},
      {false, "mistral", R"({"profile":{"imageInputs":true}})", false},
      {false, "Anthropic", R"({"profile":{"imageInputs":false}})", false},
      {false, "Anthropic", R"({"profile":{"imageInputs":"no"}})", true},
      {false, "Google", "null", true},
  };
  // The rows have no names, so provider and raw profile are printed to tell which one failed.
  for (const auto& c : cases)
    EXPECT_EQ(modelSeesImages(c.local, c.provider, JSONValue::parse(c.raw)), c.sees) << c.provider << " " << c.raw;
}

}  // namespace
}  // namespace corvane::chatrun
