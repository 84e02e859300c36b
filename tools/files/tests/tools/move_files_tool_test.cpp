/*
 * Exercises moving workspace files behind an approval card. Bad proposals must end in a
 * ToolFailure before a card appears, while accepted ones go through run, which waits for an answer
 * and then moves the files or ends denied, timed out or cancelled. Two tests bypass run and call
 * makePlan, approvalCommand and performMoves themselves, so that they can change the disk between
 * planning and moving. The fixture's answer field decides whether a card is resolved at once or
 * left waiting.
 */
#include "corvane/files/move_files_tool.h"

#include <gtest/gtest.h>

#include <thread>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "tool_test_support.h"

namespace corvane::files {
namespace {

using agent::CommandStatus;
using core::JSONValue;
using testing::textOf;
using testing::ToolFixture;

// Each test gets a new instance, and so its own folder with three one-letter files and an empty
// dest.
class MoveFilesToolTest : public ::testing::Test {
 protected:
  MoveFilesToolTest() {
    ToolFixture::write(fixture.work() / "a.txt", "A");
    ToolFixture::write(fixture.work() / "b.txt", "B");
    ToolFixture::write(fixture.work() / "c.txt", "C");
    std::filesystem::create_directories(fixture.work() / "dest");
  }

  JSONValue result(const agent::ToolOutput& output) { return JSONValue::parse(textOf(output)); }

  // Turns a refusal into its message so that a table can compare it. Exceptions other than
  // ToolFailure pass through and fail the test.
  std::string refusal(const std::string& arguments) {
    try {
      MoveFilesTool::run(JSONValue::parse(arguments), *context);
    } catch (const agent::ToolFailure& failure) {
      return failure.message();
    }
    // A proposal that gets through yields this marker, which equals none of the expected messages.
    return "(accepted)";
  }

  ToolFixture fixture;
  // Must stay below fixture: it is built from it, and its event callback points back into it, so
  // it has to be destroyed first.
  std::unique_ptr<agent::ToolContext> context = fixture.context();
};

TEST_F(MoveFilesToolTest, RejectsBadProposalsBeforeAnyCard) {
  std::filesystem::create_directory_symlink(fixture.work() / "dest", fixture.work() / "linkdir");
  std::filesystem::create_symlink(fixture.work() / "a.txt", fixture.work() / "link.txt");
  std::filesystem::create_symlink(fixture.work() / "gone", fixture.work() / "dangling");
  std::string many = R"({"moves": [)";
  // Builds 51 moves, one more than the limit. They all share the source /a.txt, so the expected
  // message also requires the count to be checked before duplicates.
  for (int i = 0; i < 51; ++i) many += std::string(i ? "," : "") + R"({"source": "/a.txt", "target": "/x)" + std::to_string(i) + "\"}";
  many += "]}";
  struct Case {
    std::string arguments;
    std::string message;
  };
  // Some cases pin more than their message. The single character / falls under the two-character
  // minimum. Moving a to b while b moves on to c2 is refused, because b still exists when the
  // proposal is checked, so moves cannot be chained. The dangling link counts as an existing
  // target although what it points to is gone, so a check that follows links would miss it.
  const Case cases[] = {
      {R"({"moves": []})", "Move between 1 and 50 files per proposal."},
      {many, "Move between 1 and 50 files per proposal."},
      {R"({"moves": [{"source": "/", "target": "/b2.txt"}]})",
       "Each move needs a source and a target path of 2 to 2000 characters."},
      {R"({"moves": [{"source": "/a.txt", "target": "/b2.txt"}], "purpose": ")" + std::string(201, 'p') + "\"}",
       "purpose must be at most 200 characters."},
      {R"({"moves": [{"source": "a.txt", "target": "/b2.txt"}]})",
       "Use an absolute workspace path without control characters."},
      {R"({"moves": [{"source": "/a\\b.txt", "target": "/b2.txt"}]})",
       "Use an absolute workspace path without control characters."},
      {R"({"moves": [{"source": "/project-folders/x/a.txt", "target": "/b2.txt"}]})",
       "Moves are limited to the active workspace, not additional project mounts."},
      {R"({"moves": [{"source": "/a.txt", "target": "/dest//b2.txt"}]})", "The path must stay inside the active workspace."},
      {R"({"moves": [{"source": "/a.txt", "target": "/../b2.txt"}]})", "The path must stay inside the active workspace."},
      {R"({"moves": [{"source": "/a.txt", "target": "/x:y"}]})", "The path must stay inside the active workspace."},
      {R"({"moves": [{"source": "/a.txt", "target": "/linkdir/a.txt"}]})",
       "Destination folders must exist; symbolic links are not supported."},
      {R"({"moves": [{"source": "/a.txt", "target": "/nofolder/a.txt"}]})",
       "Destination folders must exist; symbolic links are not supported."},
      {R"({"moves": [{"source": "/linkdir/a.txt", "target": "/a2.txt"}]})",
       "Source folders must exist; symbolic links are not supported: /linkdir/a.txt"},
      {R"({"moves": [{"source": "/nofolder/a.txt", "target": "/a2.txt"}]})",
       "Source folders must exist; symbolic links are not supported: /nofolder/a.txt"},
      {R"({"moves": [{"source": "/a.txt", "target": "/a.txt"}]})",
       "Duplicate source, target or unchanged path in move proposal."},
      {R"({"moves": [{"source": "/a.txt", "target": "/x.txt"}, {"source": "/b.txt", "target": "/x.txt"}]})",
       "Duplicate source, target or unchanged path in move proposal."},
      {R"({"moves": [{"source": "/a.txt", "target": "/b.txt"}, {"source": "/b.txt", "target": "/c2.txt"}]})",
       "The target already exists. Choose a different name; nothing will be overwritten."},
      {R"({"moves": [{"source": "/a.txt", "target": "/dangling"}]})",
       "The target already exists. Choose a different name; nothing will be overwritten."},
      {R"({"moves": [{"source": "/missing.txt", "target": "/m.txt"}]})", "The source does not exist: /missing.txt"},
      {R"({"moves": [{"source": "/dest", "target": "/d2"}]})",
       "Only regular files can be moved; folders and symbolic links are not supported."},
      {R"({"moves": [{"source": "/link.txt", "target": "/l2.txt"}]})",
       "Only regular files can be moved; folders and symbolic links are not supported."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.arguments), c.message) << c.arguments;
  // One check after the loop is enough, since events pile up in the fixture across all cases.
  EXPECT_TRUE(fixture.cards().empty());
  EXPECT_TRUE(std::filesystem::exists(fixture.work() / "a.txt"));
}

TEST_F(MoveFilesToolTest, RefusesAFolderNoLongerApproved) {
  // The context was built while the folder was still approved, so this passes only if run looks up
  // the approval again instead of relying on the workspace it was given.
  fixture.store().db().execute("DELETE FROM allowed_roots");
  EXPECT_EQ(refusal(R"({"moves": [{"source": "/a.txt", "target": "/a2.txt"}]})"),
            "De gekozen werkmap is niet meer goedgekeurd. Kies de map opnieuw.");
  auto noFolder = fixture.context(ToolFixture::Options{.workspace = false});
  EXPECT_THROW(MoveFilesTool::run(JSONValue::parse(R"({"moves": []})"), *noFolder), agent::ToolFailure);
}

TEST_F(MoveFilesToolTest, ApprovedProposalMovesEveryFileAndWalksTheCardThroughItsStates) {
  // The fixture answers from inside the event callback, so the approval arrives on the emitting
  // thread and no helper thread is needed.
  fixture.answer = true;
  auto output = MoveFilesTool::run(JSONValue::parse(R"({"moves": [
      {"source": "/a.txt", "target": "/dest/a.txt"}, {"source": "/b.txt", "target": "/b-renamed.txt"},
      {"source": "/c.txt", "target": "/dest/c.txt"}], "purpose": "tidy up"})"),
                                   *context);
  EXPECT_FALSE(output.isError);
  auto answer = result(output);
  EXPECT_EQ(answer.string("status"), "completed");
  ASSERT_EQ(answer.member("results")->arrayValue()->size(), 3u);
  for (const auto& r : *answer.member("results")->arrayValue()) {
    EXPECT_EQ(r.string("status"), "moved");
    EXPECT_EQ(r.member("error"), nullptr);
  }
  // A completed answer leaves details out, whereas a denied one carries it as an empty string.
  EXPECT_EQ(answer.member("details"), nullptr);
  EXPECT_EQ(ToolFixture::read(fixture.work() / "dest" / "a.txt"), "A");
  EXPECT_EQ(ToolFixture::read(fixture.work() / "b-renamed.txt"), "B");
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "a.txt"));
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "c.txt"));

  auto cards = fixture.cards();
  std::vector<CommandStatus> states;
  for (const auto& card : cards) states.push_back(card.status);
  // The fixture keeps a copy of the card for each state event, so this compares the full sequence
  // of transitions and not just the final state.
  EXPECT_EQ(states, (std::vector<CommandStatus>{CommandStatus::approval, CommandStatus::queued,
                                                CommandStatus::running, CommandStatus::completed}));
  const auto& first = cards.front();
  EXPECT_EQ(first.command, "move_files");
  EXPECT_EQ(first.builtin, agent::DesktopCommand::Builtin::fileMove);
  EXPECT_EQ(first.timeoutSeconds, 300);
  EXPECT_EQ(first.workspace, fixture.work().string());
  EXPECT_EQ(first.chatId, "chat-1");
  EXPECT_EQ(first.chatberichtId, "message-1");
  EXPECT_EQ(first.purpose, "tidy up");
  EXPECT_EQ(first.sandboxed, false);
  // The first copy dates from before the answer, so it has neither an approval nor an exit code.
  // The approval shows up in the queued copy, the start time in the running one.
  EXPECT_FALSE(first.approval.has_value());
  EXPECT_FALSE(first.exitCode.has_value());
  ASSERT_TRUE(first.fileMoves.has_value());
  EXPECT_EQ(first.fileMoves->at(1).target, "/b-renamed.txt");
  EXPECT_EQ(cards[1].approval, agent::DesktopCommand::Approval::user);
  EXPECT_TRUE(cards[2].startedAt.has_value());
  EXPECT_EQ(cards.back().exitCode, 0);
  // The output holds one JSON object per move, in proposal order, each ended by a newline. The
  // newlines are separate literals because a raw string would keep \n as two characters.
  EXPECT_EQ(cards.back().output,
            R"({"source":"/a.txt","target":"/dest/a.txt","status":"moved"})" "\n"
            R"({"source":"/b.txt","target":"/b-renamed.txt","status":"moved"})" "\n"
            R"({"source":"/c.txt","target":"/dest/c.txt","status":"moved"})" "\n");
}

TEST_F(MoveFilesToolTest, DeniedProposalTouchesNothing) {
  fixture.answer = false;
  auto answer = result(MoveFilesTool::run(JSONValue::parse(R"({"moves": [{"source": "/a.txt", "target": "/z.txt"}]})"),
                                          *context));
  EXPECT_EQ(answer.string("status"), "denied");
  EXPECT_TRUE(answer.member("results")->arrayValue()->empty());
  EXPECT_EQ(answer.string("details"), "");
  // The wording matters to the caller: the answer itself has to say that a refused move is not to
  // be tried again.
  EXPECT_NE(answer.string("instruction")->find("must not be retried"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(fixture.work() / "a.txt"));
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "z.txt"));
  EXPECT_EQ(fixture.cards().back().status, CommandStatus::denied);
}

TEST_F(MoveFilesToolTest, UnansweredProposalTimesOut) {
  // No answer is set here, so the card stays open, and the manual clock lets the full timeout pass
  // without real waiting.
  core::ManualClock clock;
  MoveFilesTool::Environment environment{&clock, nullptr, MoveFilesTool::kApprovalTimeout};
  // Waits until run is asleep on the clock before advancing it, so that the jump covers the whole
  // wait. The thread is declared after the clock and therefore joins before the clock is
  // destroyed.
  std::jthread user([&] {
    clock.waitForSleepers(1);
    clock.advance(MoveFilesTool::kApprovalTimeout);
  });
  auto answer = result(MoveFilesTool::run(
      JSONValue::parse(R"({"moves": [{"source": "/a.txt", "target": "/z.txt"}]})"), *context, environment));
  EXPECT_EQ(answer.string("status"), "timeout");
  EXPECT_TRUE(std::filesystem::exists(fixture.work() / "a.txt"));
}

TEST_F(MoveFilesToolTest, CancelledWaitEndsCancelled) {
  std::stop_source stop;
  context->setStopToken(stop.get_token());
  // Predictable ids let the helper thread name the card it waits for. The card must take the first
  // id of the sequence; if the tool drew another one before it, the helper would be waiting for
  // the wrong card.
  core::SequenceUuidSource ids;
  MoveFilesTool::Environment environment{nullptr, &ids, MoveFilesTool::kApprovalTimeout};
  // Stopping only once the card is being waited on makes this a cancelled wait rather than a run
  // that starts out cancelled.
  std::jthread canceller([&] {
    fixture.approvals().waitUntilWaiting("00000000-0000-4000-8000-000000000001");
    stop.request_stop();
  });
  auto answer = result(MoveFilesTool::run(
      JSONValue::parse(R"({"moves": [{"source": "/a.txt", "target": "/z.txt"}]})"), *context, environment));
  EXPECT_EQ(answer.string("status"), "cancelled");
  EXPECT_TRUE(std::filesystem::exists(fixture.work() / "a.txt"));
}

TEST_F(MoveFilesToolTest, FileChangedAfterTheProposalFailsWhileTheOthersMove) {
  auto plan = MoveFilesTool::makePlan(fixture.work(), {{"/a.txt", "/a2.txt"}, {"/b.txt", "/b2.txt"}});
  // Replaces the one byte A with seven bytes after the plan was made, so the file no longer is
  // what the plan describes.
  ToolFixture::write(fixture.work() / "a.txt", "changed");
  // performMoves takes a command card, so one is built directly; no user answer is involved in
  // this test.
  auto card = MoveFilesTool::approvalCommand({{"/a.txt", "/a2.txt"}, {"/b.txt", "/b2.txt"}}, std::nullopt,
                                             *context->workspace(), *context);
  auto [results, output] = MoveFilesTool::performMoves(plan, *context, card);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].status, MoveFilesTool::Result::Status::failed);
  EXPECT_EQ(results[0].error, "The source or destination changed since the proposal. Request a new proposal.");
  // The first failure must not stop the batch: the second file still moves.
  EXPECT_EQ(results[1].status, MoveFilesTool::Result::Status::moved);
  EXPECT_TRUE(std::filesystem::exists(fixture.work() / "a.txt"));
  EXPECT_FALSE(std::filesystem::exists(fixture.work() / "a2.txt"));
  EXPECT_TRUE(std::filesystem::exists(fixture.work() / "b2.txt"));
  // Only the first output line is compared. A failed move adds an error field after its status,
  // which moved lines do not have.
  EXPECT_EQ(output.substr(0, output.find('\n')),
            R"({"source":"/a.txt","target":"/a2.txt","status":"failed","error":"The source or destination changed since the proposal. Request a new proposal."})");
}

// A folder swapped for a link between the proposal and the move: the
// failure names the side whose folder it was, and for the source the file.
TEST_F(MoveFilesToolTest, FolderSwappedForALinkAfterTheProposalIsNamedAsSourceOrDestination) {
  struct Case {
    std::string swapped;  // the folder replaced by a link to a copy of it
    std::string error;
  };
  const Case cases[] = {
      {"from", "Source folders must exist; symbolic links are not supported: /from/f.txt"},
      {"dest", "Destination folders must exist; symbolic links are not supported."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swapped);
    const auto work = fixture.work();
    // Both cases share one work folder, so leftovers from the previous round are cleared first. On
    // the first round these calls find nothing to remove.
    std::filesystem::remove_all(work / "from");
    std::filesystem::remove_all(work / "from-real");
    std::filesystem::remove_all(work / "dest-real");
    std::filesystem::create_directories(work / "dest");
    ToolFixture::write(work / "from" / "f.txt", "F");
    const std::vector<MoveFilesTool::Move> moves{{"/from/f.txt", "/dest/f.txt"}};
    // The plan has to be made while both folders are still real, or makePlan would refuse the move
    // itself.
    auto plan = MoveFilesTool::makePlan(work, moves);
    // Renaming the folder leaves f.txt itself untouched, so the failure can only come from the
    // link now standing in the folder's place.
    std::filesystem::rename(work / c.swapped, work / (c.swapped + "-real"));
    std::filesystem::create_directory_symlink(work / (c.swapped + "-real"), work / c.swapped);
    auto card = MoveFilesTool::approvalCommand(moves, std::nullopt, *context->workspace(), *context);
    auto [results, output] = MoveFilesTool::performMoves(plan, *context, card);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, MoveFilesTool::Result::Status::failed);
    EXPECT_EQ(results[0].error, c.error);
    // With from swapped, the file lives on in from-real; with dest swapped, it never left from.
    EXPECT_EQ(ToolFixture::read(work / (c.swapped == "from" ? "from-real" : "from") / "f.txt"), "F");
    // Removes the link itself, not the folder behind it, which frees the name for the rename back.
    std::filesystem::remove(work / c.swapped);
    std::filesystem::rename(work / (c.swapped + "-real"), work / c.swapped);
  }
}

}  // namespace
}  // namespace corvane::files
