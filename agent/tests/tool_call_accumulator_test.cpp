/*
 * Checks how a ToolCallAccumulator assembles tool calls that arrive in pieces. Tests feed
 * fragments through add(), which extends a matching entry or starts a new one, then read entries()
 * for the raw state or toolCalls() for the finished calls with parsed arguments. The outcome
 * depends on the order of the add() calls, since matching looks at the entries made so far. Where
 * made-up ids must be predictable, a CountingUuidSource is passed to toolCalls().
 */
#include "corvane/agent/model/tool_call_accumulator.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/agent_error.h"
#include "test_ids.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using Fragment = ModelChunk::ToolCallChunk;

// Starts with a new accumulator and a new id source on each run, so made-up ids begin again at
// 00000001 for every case in the table.
std::vector<ToolCall> finish(const std::vector<Fragment>& fragments) {
  ToolCallAccumulator acc;
  for (const Fragment& f : fragments) acc.add(f);
  testing::CountingUuidSource ids;
  return acc.toolCalls(ids);
}

TEST(ToolCallAccumulatorTest, JoinsFragmentsIntoCalls) {
  const struct {
    const char* name;
    // Each fragment lists index, id, name and argument text, in that order; std::nullopt means the
    // field did not come with the fragment.
    std::vector<Fragment> fragments;
    // A made-up id is "call_" plus the first 12 characters of the UUID, hence "call_00000001-000".
    // Argument text is joined before it is parsed: "2" followed by "3" gives the number 23.
    std::vector<ToolCall> calls;
  } cases[] = {
      {"halves by index",
       {{0, "c1", "ls", R"({"path":)"}, {0, std::nullopt, std::nullopt, R"( "."})"}},
       {{"c1", "ls", JSONValue::object({{"path", "."}})}}},
      {"id joins an entry made under another key",
       {{std::nullopt, "c1", "ls", "{"}, {0, "c1", std::nullopt, "}"}, {1, "c1", std::nullopt, ""}},
       {{"c1", "ls", JSONValue::object()}}},
      {"index 1 with matching id joins i0",
       {{0, "c1", "ls", "[1"}, {1, "c1", std::nullopt, ",2]"}},
       {{"c1", "ls", JSONValue::array({1, 2})}}},
      {"no index, no id: new entries, then index 1 joins the second",
       {{std::nullopt, std::nullopt, "a", "1"}, {std::nullopt, std::nullopt, "b", "2"}, {1, std::nullopt, std::nullopt, "3"}},
       {{"call_00000001-000", "a", JSONValue(1)}, {"call_00000002-000", "b", JSONValue(23)}}},
      {"a name once set is never replaced",
       {{0, "c1", "ls", ""}, {0, std::nullopt, "rm", ""}},
       {{"c1", "ls", JSONValue::object()}}},
      {"an empty name does not name an entry; a later one does",
       {{0, "c1", "", "{}"}, {0, std::nullopt, "cat", ""}},
       {{"c1", "cat", JSONValue::object()}}},
      {"the first id is kept",
       {{0, std::nullopt, "ls", ""}, {0, "late", std::nullopt, ""}, {0, "later", std::nullopt, ""}},
       {{"late", "ls", JSONValue::object()}}},
      {"white space only gives an empty object",
       {{0, "c1", "ls", " \n\t "}},
       {{"c1", "ls", JSONValue::object()}}},
      {"unparsable arguments are kept raw and trimmed",
       {{0, "c1", "ls", "  {\n"}},
       {{"c1", "ls", JSONValue::object({{"__raw_arguments", "{"}})}}},
      {"unicode white space is trimmed, malformed bytes are kept",
       {{0, "c1", "ls", "\xe2\x80\x83\xff{\xc2\xa0"}},
       {{"c1", "ls", JSONValue::object({{"__raw_arguments", "\xff{"}})}}},
      {"entries without a name are dropped",
       {{0, "c1", std::nullopt, "{}"}, {1, "c2", "ls", "{}"}},
       {{"c2", "ls", JSONValue::object()}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(finish(c.fragments), c.calls) << c.name;
  }
}

// The key comes from the id if there is no index ("id" + "x"), from the index if there is one
// ("i3"), and otherwise from the number of entries already present, here 2. Entries stay in
// arrival order, so "i3" comes before "i2".
TEST(ToolCallAccumulatorTest, KeysAndOrderOfEntries) {
  ToolCallAccumulator acc;
  acc.add({std::nullopt, "x", "a", ""});
  acc.add({3, std::nullopt, "b", ""});
  acc.add({std::nullopt, std::nullopt, "c", ""});
  ASSERT_EQ(acc.entries().size(), 3u);
  EXPECT_EQ(acc.entries()[0].key, "idx");
  EXPECT_EQ(acc.entries()[1].key, "i3");
  EXPECT_EQ(acc.entries()[2].key, "i2");
}

TEST(ToolCallAccumulatorTest, MadeUpIdsAreSeventeenCharactersAndDistinct) {
  ToolCallAccumulator acc;
  acc.add({0, std::nullopt, "a", ""});
  acc.add({1, std::nullopt, "b", ""});
  // Without a source argument the ids can't be predicted, so only their shape, length (5 + 12 =
  // 17) and difference are checked.
  const auto calls = acc.toolCalls();
  ASSERT_EQ(calls.size(), 2u);
  for (const ToolCall& call : calls) {
    EXPECT_EQ(call.id.size(), 17u);
    EXPECT_TRUE(testing::matchesHexPattern(call.id, "call_hhhhhhhh-hhh")) << call.id;
  }
  EXPECT_NE(calls[0].id, calls[1].id);
  // Reading again does not change the accumulator.
  EXPECT_EQ(acc.entries().size(), 2u);
  // The made-up id goes into the returned call only. The entry's own id stays unset, so a real id
  // in a later fragment can still be taken.
  EXPECT_FALSE(acc.entries()[0].id.has_value());
}

TEST(ToolCallAccumulatorTest, ArgumentsBeyondTheCapAreRefusedAndNothingIsLost) {
  ToolCallAccumulator acc;
  const std::string piece(1024 * 1024, 'x');
  // This opening quote counts too: with seven pieces the text is 7 MiB + 1 byte and accepted,
  // while an eighth would make it 8 MiB + 1 byte.
  acc.add({0, "c1", "write_file", "\""});
  for (int i = 0; i < 7; ++i) acc.add({0, std::nullopt, std::nullopt, piece});
  const std::size_t before = acc.entries()[0].args.size();
  try {
    acc.add({0, std::nullopt, std::nullopt, piece});
    FAIL() << "an argument grew past the cap";
  } catch (const AgentError& e) {
    EXPECT_EQ(e.code(), AgentErrorCode::model);
  }
  // A refused fragment must leave no part of itself behind.
  EXPECT_EQ(acc.entries()[0].args.size(), before);
  // Other calls of the same turn still assemble.
  acc.add({1, "c2", "ls", "{}"});
  // The first call's string is never closed, yet the call is still returned.
  EXPECT_EQ(acc.toolCalls().size(), 2u);
}

TEST(ToolCallAccumulatorTest, TooManyEntriesAreRefused) {
  ToolCallAccumulator acc;
  for (std::size_t i = 0; i < ToolCallAccumulator::kMaxEntries; ++i) {
    acc.add({static_cast<std::int64_t>(i), std::nullopt, "t", ""});
  }
  // The entries hold indexes from 0 up, so -1 matches none and would need a new entry. Index 0
  // below joins an existing one, which a full accumulator still allows.
  EXPECT_THROW(acc.add({-1, std::nullopt, "t", ""}), AgentError);
  EXPECT_NO_THROW(acc.add({0, std::nullopt, std::nullopt, "1"}));
  EXPECT_EQ(acc.entries().size(), ToolCallAccumulator::kMaxEntries);
}


// Many calls in one turn, their fragments interleaved and matched by index,
// by id, or by an id learnt after the entry was made.
TEST(ToolCallAccumulatorTest, ManyInterleavedCallsJoinInArrivalOrder) {
  constexpr int kCalls = 300;
  ToolCallAccumulator acc;
  for (int i = 0; i < kCalls; ++i) acc.add({i, std::nullopt, "t" + std::to_string(i), "["});
  for (int i = 0; i < kCalls; ++i) acc.add({i, "c" + std::to_string(i), std::nullopt, std::to_string(i)});
  // Closing in reverse order shows that calls come out in the order their entries were made, not
  // completed. Call 7 is built as "[", "7", "]".
  for (int i = kCalls; i-- > 0;) acc.add({std::nullopt, "c" + std::to_string(i), std::nullopt, "]"});
  // An id that arrives under a new index still joins the entry holding it.
  acc.add({kCalls + 5, "c7", std::nullopt, ""});
  ASSERT_EQ(acc.entries().size(), static_cast<std::size_t>(kCalls));
  testing::CountingUuidSource ids;
  const auto calls = acc.toolCalls(ids);
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(calls[i].id, "c" + std::to_string(i));
    EXPECT_EQ(calls[i].name, "t" + std::to_string(i));
    EXPECT_EQ(calls[i].args, JSONValue::array({i})) << i;
  }
}

// Where an index and an id point at different entries, the earlier one wins.
TEST(ToolCallAccumulatorTest, TheEarlierOfIndexAndIdMatchWins) {
  ToolCallAccumulator acc;
  acc.add({0, std::nullopt, "a", "1"});
  acc.add({1, "x", "b", "2"});
  acc.add({1, std::nullopt, std::nullopt, "3"});
  // Index 0 names the first entry; id "x" the second: the first takes it.
  acc.add({0, "x", std::nullopt, "4"});
  ASSERT_EQ(acc.entries().size(), 2u);
  EXPECT_EQ(acc.entries()[0].args, "14");
  // The first entry had no id and takes "x", although the second already holds it.
  EXPECT_EQ(acc.entries()[0].id, "x");
  EXPECT_EQ(acc.entries()[1].args, "23");
  // Id "x" now names both; the first entry is the one it joins.
  acc.add({std::nullopt, "x", std::nullopt, "5"});
  EXPECT_EQ(acc.entries()[0].args, "145");
  EXPECT_EQ(acc.entries()[1].args, "23");
}

}  // namespace
}  // namespace corvane::agent
