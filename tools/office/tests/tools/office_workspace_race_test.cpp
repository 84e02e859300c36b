// Office writes racing each other into one work folder: the new-file check
// runs again under the work-folder lock and the create is exclusive, so
// exactly one call creates the file and every other one is refused.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "office_tool_fixture.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;

// Both bases are needed: gtest supplies the test lifecycle, and the fixture supplies the work
// folder, the store and the office tools.
class OfficeWorkspaceRace : public ::testing::Test, public testing::OfficeToolFixture {};

// All six contexts share one work folder and one store but carry different chat ids. With a single
// chat id, a later call could count as replacing the chat's own file and answer "Bijgewerkt"
// instead of being refused.
TEST_F(OfficeWorkspaceRace, ExactlyOneOfManyChatsCreatesTheFile) {
  constexpr int kCalls = 6;
  std::vector<std::unique_ptr<agent::ToolContext>> contexts;
  for (int i = 0; i < kCalls; ++i) {
    agent::ChatScope scope = chat();
    scope.chatId = "chat-race-" + std::to_string(i);
    contexts.push_back(std::make_unique<agent::ToolContext>(
        scope, "m", "nl", false, agent::Workspace(work()), store(),
        std::make_shared<files::TrashHost>(files::FreedesktopTrash(dataHome())), std::nullopt,
        agent::CommandAdminPolicy(), approvals(), agent::ThreadState{}, [](agent::AgentEvent) {}));
  }
  const JSONValue arguments =
      JSONValue::parse(R"j({"path":"/samen.xlsx","sheets":[{"name":"S","rows":[["a"],[1]]}]})j");
  std::vector<std::string> answers(kCalls);
  // The count must equal the number of threads: each one waits until all six have arrived, so the
  // calls overlap. With a higher count the threads would wait forever.
  std::latch start(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    threads.emplace_back([&, i] {
      // Each thread writes just its own element of a vector sized beforehand, so the answers need
      // no lock; the main thread reads them after the joins.
      const auto at = static_cast<std::size_t>(i);
      start.arrive_and_wait();
      try {
        // The first ten characters are exactly the word "Opgeslagen", which leaves out the rest of
        // the answer.
        answers[at] =
            files::testing::textOf(tool("create_local_spreadsheet")->run(arguments, *contexts[at])).substr(0, 10);
      } catch (const std::exception& error) {
        // An exception that leaves a thread function ends the process, so a refusal is stored as
        // that thread's answer.
        answers[at] = error.what();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  int created = 0;
  for (const auto& given : answers) {
    if (given == "Opgeslagen") {
      ++created;
    } else {
      EXPECT_EQ(given,
                "Er bestaat al een bestand /samen.xlsx; de app overschrijft geen bestanden. Kies een nieuwe naam.");
    }
  }
  EXPECT_EQ(created, 1);
  // One entry means the refused calls left no staging file, and the empty trash shows that none of
  // them replaced the winner's file.
  EXPECT_EQ(entries(work()), std::vector<std::string>{"samen.xlsx"});
  EXPECT_FALSE(fs::exists(trashed("samen.xlsx")));
}

}  // namespace
}  // namespace corvane::office
