#include "corvane/agent/environment/tool_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/environment/file_change_operation.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/model/tool_call.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/data_protection.h"

namespace corvane::agent {
namespace {

using core::JSONValue;

class ToolContextTest : public ::testing::Test {
 protected:
  ToolContextTest() : store_(std::nullopt, core::DataProtection{}) {
    scope_.account = AccountScope{"user-1", "tenant-1", "production"};
    scope_.chatId = "chat-1";
  }

  // The context points at the fixture's store and approval center, and its callback captures the
  // fixture, so it must not outlive them. Tests keep it in a local variable, which is gone before
  // the fixture's members are.
  std::unique_ptr<ToolContext> makeContext(const ThreadState& state = {}) {
    return std::make_unique<ToolContext>(scope_, "message-1", "nl", false, std::nullopt, store_,
                                         nullptr, std::nullopt, CommandAdminPolicy(), approvals_,
                                         state, [this](AgentEvent) { ++events_; });
  }

  ChatScope scope_;
  RuntimeStore store_;
  ApprovalCenter approvals_;
  std::atomic<int> events_{0};
};

TEST_F(ToolContextTest, StartsFromTheThreadsFilesAndTodos) {
  ThreadState state;
  state.files = {{"/notes.txt", "hello"}, {"/plan.md", "# plan"}};
  state.todos = {AgentTodo{"write tests", AgentTodo::Status::inProgress}};
  state.messages.push_back(AgentMessage::system("not kept"));
  state.summary = "not kept either";
  auto context = makeContext(state);

  EXPECT_EQ(context->virtualFiles(), state.files);
  EXPECT_EQ(context->todoList(), state.todos);
  EXPECT_EQ(context->scope(), scope_);
  EXPECT_EQ(context->chatberichtId(), "message-1");
  EXPECT_EQ(context->language(), "nl");
  EXPECT_FALSE(context->offline());
  EXPECT_EQ(context->store(), &store_);
  EXPECT_EQ(context->approvals(), &approvals_);
  EXPECT_EQ(context->commandPolicy(), CommandAdminPolicy());
  // Everything else starts empty.
  EXPECT_FALSE(context->model());
  EXPECT_FALSE(context->services().documents());
  EXPECT_FALSE(context->services().journal());
  EXPECT_FALSE(context->threadID());
  EXPECT_TRUE(context->tools().empty());
  EXPECT_TRUE(context->nativeTools().empty());
  EXPECT_FALSE(context->sideEffectHandler());

  context->emitEvent(AgentEvent::retract());
  EXPECT_EQ(events_.load(), 1);
}

TEST_F(ToolContextTest, AnEventsOnlyContextHasNoStoreAndTheDefaultPolicy) {
  int events = 0;
  // Built from the callback alone, so store() and approvals() are null and code that uses such a
  // context has to allow for that.
  ToolContext context([&](AgentEvent) { ++events; });
  context.emitEvent(AgentEvent::retract());
  EXPECT_EQ(events, 1);
  EXPECT_EQ(context.store(), nullptr);
  EXPECT_EQ(context.approvals(), nullptr);
  EXPECT_TRUE(context.virtualFiles().empty());
  EXPECT_NO_THROW(context.prepareSideEffect());
}

TEST_F(ToolContextTest, WritesReplaceTheWholeSharedValue) {
  auto context = makeContext();
  context->setVirtualFiles({{"/a", "1"}});
  // The second map lacks "/a", so that file disappears. To change one file and keep the others,
  // use updateVirtualFile().
  context->setVirtualFiles({{"/b", "2"}});
  EXPECT_EQ(context->virtualFiles(), (std::map<std::string, std::string>{{"/b", "2"}}));
  context->setTodoList({AgentTodo{"one"}, AgentTodo{"two"}});
  context->setTodoList({});
  EXPECT_TRUE(context->todoList().empty());
}

TEST_F(ToolContextTest, KeepsTheLaterOfTwoImagesWithOneFileName) {
  auto context = makeContext();
  EXPECT_FALSE(context->generatedImage("never.png"));
  context->setGeneratedImage(GeneratedImage{"AAAA", "image/png", "chart.png"});
  // Images are kept by file name alone, so this one replaces the first although their data differ.
  context->setGeneratedImage(GeneratedImage{"BBBB", "image/png", "chart.png"});
  context->setGeneratedImage(GeneratedImage{"CCCC", "image/jpeg", "photo.jpg"});
  EXPECT_EQ(context->generatedImage("chart.png"), (GeneratedImage{"BBBB", "image/png", "chart.png"}));
  EXPECT_EQ(context->generatedImage("photo.jpg")->mimeType, "image/jpeg");
}

TEST_F(ToolContextTest, PrepareSideEffectRunsTheHandlerOfARunningRun) {
  auto context = makeContext();
  EXPECT_NO_THROW(context->prepareSideEffect());  // no handler: nothing to do
  int calls = 0;
  context->setSideEffectHandler([&] { ++calls; });
  context->prepareSideEffect();
  EXPECT_EQ(calls, 1);
  // The handler's exception reaches the caller unchanged, so a tool learns that its receipt failed
  // before it goes on to the effect.
  context->setSideEffectHandler([] { throw std::runtime_error("receipt failed"); });
  EXPECT_THROW(context->prepareSideEffect(), std::runtime_error);
}

TEST_F(ToolContextTest, PrepareSideEffectStopsACancelledRunBeforeTheHandler) {
  auto context = makeContext();
  std::stop_source stop;
  context->setStopToken(stop.get_token());
  int calls = 0;
  context->setSideEffectHandler([&] { ++calls; });
  // The stop comes after the handler is installed, so a count of 0 shows that the token is checked
  // first and nothing is recorded for an effect that will not happen.
  stop.request_stop();
  EXPECT_THROW(context->prepareSideEffect(), core::CancelledError);
  EXPECT_EQ(calls, 0);
}

TEST_F(ToolContextTest, TheReceiptHandlerMarksTheCallsEffectInTheStore) {
  const std::string thread = scope_.threadID();
  store_.openThread(thread, scope_);
  auto context = makeContext();
  // setReceiptEffectHandler() throws without a thread id, as the next test shows, so this has to
  // come first.
  context->setThreadID(thread);
  const ToolCall touched{"call-1", "write_file", JSONValue::object({{"file_path", "/a.txt"}})};
  const ToolCall untouched{"call-2", "write_file", JSONValue::object({{"file_path", "/b.txt"}})};
  // Both receipts start alike, as tracked calls of one message, and neither is finished. The
  // reported effect is then the only step that sets them apart.
  store_.startToolReceipt(thread, "message-1", touched, ToolKind::tracked);
  store_.startToolReceipt(thread, "message-1", untouched, ToolKind::tracked);

  // Ties the handler to the first call's id, so that prepareSideEffect() marks that receipt and
  // leaves the other alone.
  context->setReceiptEffectHandler(touched.id);
  context->prepareSideEffect();

  // A tracked call that reported its effect may not run again; one that
  // did not may.
  EXPECT_EQ(store_.checkToolReceipt(thread, "message-1", touched).kind,
            RuntimeStore::ReceiptCheck::Kind::uncertain);
  EXPECT_EQ(store_.checkToolReceipt(thread, "message-1", untouched).kind,
            RuntimeStore::ReceiptCheck::Kind::rerun);
}

TEST_F(ToolContextTest, TheReceiptHandlerNeedsAThreadID) {
  auto context = makeContext();
  EXPECT_THROW(context->setReceiptEffectHandler("call-1"), Error);
}

constexpr int kThreads = 6;
constexpr int kRounds = 200;

// Calls `round(thread, round)` kRounds times on each of kThreads threads that
// start together; returns once every thread has ended.
template <class Round>
void onManyThreads(const Round& round) {
  // Declared before the threads, so it is destroyed after them; their destructors join at the end
  // of the function, which is also what makes the function wait.
  std::latch start(kThreads);
  std::vector<std::jthread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop changes it while earlier threads are still
    // running. The references stay valid until the join.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int r = 0; r < kRounds; ++r) round(t, r);
    });
  }
}

TEST_F(ToolContextTest, SharedStateIsSafeFromManyThreads) {
  auto context = makeContext();
  onManyThreads([&](int t, int r) {
    const std::string name = std::to_string(t);
    context->setVirtualFiles({{"/" + name, std::to_string(r)}});
    context->setTodoList({AgentTodo{name}});
    context->setGeneratedImage(GeneratedImage{std::to_string(r), "image/png", name + ".png"});
    // The map read back may be another thread's, yet every write stores exactly one file, so any
    // other size would mean that writes had mixed.
    EXPECT_EQ(context->virtualFiles().size(), 1u);
    EXPECT_EQ(context->todoList().size(), 1u);
    EXPECT_TRUE(context->generatedImage(name + ".png"));
  });
  for (int t = 0; t < kThreads; ++t) {
    // Only thread t writes this name, and its rounds run from 0 to 199, so the value left must be
    // "199".
    EXPECT_EQ(context->generatedImage(std::to_string(t) + ".png")->base64, std::to_string(kRounds - 1));
  }
}

TEST_F(ToolContextTest, UpdatingAVirtualFileLosesNoConcurrentChange) {
  auto context = makeContext();
  onManyThreads([&](int t, int) {
    // Reading and appending happen as one step under the context's lock. With virtualFiles()
    // followed by setVirtualFiles(), two threads could start from the same text and one letter
    // would be lost. A null pointer means that the file does not exist yet, as on the first call.
    context->updateVirtualFile("/log", [t](const std::string* current) {
      return (current != nullptr ? *current : std::string()) + static_cast<char>('a' + t);
    });
  });
  const std::string log = context->virtualFiles().at("/log");
  // Six threads times 200 rounds gives 1200 letters, and the loop below then expects 200 each of
  // 'a' to 'f'. A lost update would make the text shorter.
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kThreads * kRounds));
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(std::count(log.begin(), log.end(), static_cast<char>('a' + t)), kRounds);
}

TEST_F(ToolContextTest, AVirtualFileChangeThatDeclinesOrThrowsStoresNothing) {
  auto context = makeContext();
  context->setVirtualFiles({{"/a", "1"}});
  const std::string* seen = nullptr;
  // An empty optional declines the change: the update returns false and does not create the file.
  // The absent file is passed as a null pointer, not as empty text.
  EXPECT_FALSE(context->updateVirtualFile("/missing", [&](const std::string* current) {
    seen = current;
    return std::optional<std::string>();
  }));
  EXPECT_EQ(seen, nullptr);
  // The return type is written out because the body only throws, and the lambda would otherwise be
  // deduced to return void.
  EXPECT_THROW(context->updateVirtualFile("/a", [](const std::string*) -> std::optional<std::string> {
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  // Comparing the whole map covers both refusals: "/missing" was not created and "/a" still holds
  // "1".
  EXPECT_EQ(context->virtualFiles(), (std::map<std::string, std::string>{{"/a", "1"}}));
  // The lock is free again after the throw, and an absent file is created.
  EXPECT_TRUE(context->updateVirtualFile("/b", [](const std::string*) { return std::string("2"); }));
  EXPECT_EQ(context->virtualFiles(), (std::map<std::string, std::string>{{"/a", "1"}, {"/b", "2"}}));
}

TEST(FileChangeOperation, UsesItsExactRawTexts) {
  for (auto op : {FileChangeOperation::write, FileChangeOperation::edit, FileChangeOperation::trash}) {
    EXPECT_EQ(parseFileChangeOperation(rawText(op)), op);
    EXPECT_EQ(fileChangeOperationFromJSON(toJSON(op)), op);
  }
  EXPECT_EQ(rawText(FileChangeOperation::trash), "trash");
  // Matching is exact, so other capitals, the near word "delete" and an empty text are all
  // refused. The text parser reports this with an empty result, the JSON reader by throwing.
  for (const char* text : {"Write", "EDIT", "Trash", "delete", ""}) {
    EXPECT_FALSE(parseFileChangeOperation(text)) << text;
    EXPECT_THROW(fileChangeOperationFromJSON(JSONValue(text)), DecodeError) << text;
  }
  // A JSON value that is not text fails with the same error type as an unknown text, so callers
  // have one case to handle.
  EXPECT_THROW(fileChangeOperationFromJSON(JSONValue(1)), DecodeError);
}

}  // namespace
}  // namespace corvane::agent
