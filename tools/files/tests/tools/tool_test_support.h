/*
 * Gives tool tests a work folder, a store and a tool context, and records what the tools emit. The
 * constructor lays out a temporary tree and marks its work folder as approved; context() then
 * builds a ToolContext whose event callback appends to a locked list and, if answer is set,
 * resolves an approval card on the spot. cards() reduces that list to the command states. Contexts
 * point back into the fixture, so the fixture must outlive them.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/files/file_tools.h"
#include "corvane/files/trash.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::files::testing {

// A temporary approved work folder with a keyless runtime store holding one
// chat thread, an approval center, a trash under the temporary folder and
// the events the tools emit.
class ToolFixture {
 public:
  // canonical needs an existing path, so it is applied to the temporary folder before work or data
  // is appended. It also resolves links in that path, which the move tool would otherwise meet as
  // linked folders.
  ToolFixture()
      : work_(std::filesystem::canonical(temp_.path()) / "work"),
        dataHome_(std::filesystem::canonical(temp_.path()) / "data"),
        store_(std::nullopt, core::DataProtection()) {
    std::filesystem::create_directories(work_);
    chat_.account = agent::AccountScope{"user-1", "tenant", "production"};
    chat_.chatId = "chat-1";
    store_.openThread(chat_.threadID(), chat_);
    // This row is what makes the folder approved; deleting it withdraws the approval.
    store_.db().execute("INSERT INTO allowed_roots (path, approved_at) VALUES (?, 1)", {work_.string()});
  }

  const std::filesystem::path& work() const noexcept { return work_; }
  const std::filesystem::path& dataHome() const noexcept { return dataHome_; }
  const std::filesystem::path& temp() const noexcept { return temp_.path(); }
  agent::RuntimeStore& store() noexcept { return store_; }
  agent::ApprovalCenter& approvals() noexcept { return approvals_; }
  const agent::ChatScope& chat() const noexcept { return chat_; }

  struct Options {
    bool workspace = true;
    bool host = true;
    bool journal = false;
    bool trashFromEnvironment = false;  // the default trash ($XDG_DATA_HOME)
  };

  // Options switched off leave the host null or the workspace empty, so that tests can check how a
  // tool copes without them.
  std::unique_ptr<agent::ToolContext> context(Options options) {
    std::shared_ptr<agent::AgentHost> host;
    if (options.host)
      host = std::make_shared<TrashHost>(options.trashFromEnvironment ? FreedesktopTrash()
                                                                      : FreedesktopTrash(dataHome_));
    std::optional<agent::Workspace> workspace;
    if (options.workspace) workspace = agent::Workspace(work_);
    auto context = std::make_unique<agent::ToolContext>(
        chat_, "message-1", "nl", false, std::move(workspace), store_, std::move(host), std::nullopt,
        agent::CommandAdminPolicy(), approvals_, agent::ThreadState{},
        [this](agent::AgentEvent event) {
          std::optional<std::string> card;
          if (const auto* command = event.get<agent::AgentEvent::Command>()) {
            const auto* state = std::get_if<agent::CommandEvent::State>(&command->event.value);
            // The id is copied here because the event is moved into the list before the card is
            // answered.
            if (state != nullptr && state->command.status == agent::CommandStatus::approval) card = state->command.id;
          }
          {
            // The lock covers only the append. It is released before resolve, so code woken by the
            // answer can call events() without blocking on this mutex.
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
          }
          // The user answering the card as soon as it is shown.
          if (card && answer) approvals_.resolve(*card, agent::ApprovalCenter::Decision{*answer, std::nullopt});
        });
    if (options.journal) context->setServices(agent::ToolServices(nullptr, FileTools::journal(store_, std::nullopt)));
    return context;
  }
  std::unique_ptr<agent::ToolContext> context() { return context(Options{}); }

  // The states of the command cards emitted so far, in order.
  std::vector<agent::DesktopCommand> cards() const {
    // One command appears once for each state it went through, so the result is a history and not
    // a list of distinct cards.
    std::vector<agent::DesktopCommand> out;
    for (const auto& event : events())
      if (const auto* command = event.get<agent::AgentEvent::Command>())
        if (const auto* state = std::get_if<agent::CommandEvent::State>(&command->event.value))
          out.push_back(state->command);
    return out;
  }

  // When set, every approval card is answered with it as soon as it shows.
  std::optional<bool> answer;

  // Returns a copy made under the lock, so callers can loop over it while tools on other threads
  // keep emitting.
  std::vector<agent::AgentEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Creates missing parent folders and replaces existing content. The stream closes on return, so
  // the text is on disk for the next step.
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

 private:
  // Declared first because the paths below are computed from it, and so destroyed last, after the
  // store.
  corvane::testing::TempDir temp_;
  std::filesystem::path work_;
  std::filesystem::path dataHome_;
  agent::RuntimeStore store_;
  agent::ApprovalCenter approvals_;
  agent::ChatScope chat_;
  mutable std::mutex mutex_;
  std::vector<agent::AgentEvent> events_;
};

// The text of a tool answer whose content is a string.
inline std::string textOf(const agent::ToolOutput& output) {
  // Content that is not a string gives an empty text instead of a failure.
  const std::string* text = output.content.stringValue();
  return text != nullptr ? *text : std::string();
}

}  // namespace corvane::files::testing
