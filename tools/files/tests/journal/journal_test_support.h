/*
 * Gives the journal tests a throwaway world: a temporary work folder, a runtime store with one
 * open chat thread, and tool contexts tied to both. A test calls change() to make a disk edit
 * through FileChangeJournal, then inspects the store and the folder. Both last as long as the
 * fixture, so several changes build up one history.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/files/file_change_journal.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::files::testing {

// A keyless in-memory runtime store with one chat thread, an approved work
// folder in a temporary directory, and the journal of a run in it.
class JournalFixture {
 public:
  // The canonical form resolves links in the temporary path first, so work_ compares equal to
  // paths that were resolved on disk.
  JournalFixture()
      : work_(std::filesystem::canonical(temp_.path()) / "work"),
        store_(std::nullopt, core::DataProtection()) {
    std::filesystem::create_directories(work_);
    chat_.account = agent::AccountScope{"user-1", "tenant", "production"};
    chat_.chatId = "chat-1";
    store_.openThread(chat_.threadID(), chat_);
    store_.db().execute("INSERT INTO allowed_roots (path, approved_at) VALUES (?, 1)",
                        {work_.string()});
  }

  const std::filesystem::path& work() const noexcept { return work_; }
  const std::filesystem::path& temp() const noexcept { return temp_.path(); }
  agent::RuntimeStore& store() noexcept { return store_; }
  const agent::ChatScope& chat() const noexcept { return chat_; }
  agent::Workspace workspace(std::map<std::string, std::filesystem::path> mounts = {}) const {
    return agent::Workspace(work_, mounts);
  }

  std::unique_ptr<agent::ToolContext> context(const std::string& message,
                                              std::map<std::string, std::filesystem::path> mounts = {}) {
    return std::make_unique<agent::ToolContext>(
        chat_, message, "nl", false, workspace(std::move(mounts)), store_, nullptr, std::nullopt,
        agent::CommandAdminPolicy(), approvals_, agent::ThreadState{}, [](agent::AgentEvent) {});
  }

  // Journals the agent writing `text` to the virtual path (empty optional:
  // the file is removed, as a trash would).
  void change(const std::string& message, const std::string& path,
              const std::optional<std::string>& text,
              agent::FileChangeOperation operation = agent::FileChangeOperation::write) {
    const FileChangeJournal journal(store_);
    const auto ctx = context(message);
    // The virtual path must start with a slash, which is dropped here: "/a.txt" becomes
    // work_/a.txt. Joining the slash too would make operator/ discard work_ and name a file at the
    // disk's root.
    const std::filesystem::path url = work_ / path.substr(1);
    // The disk change runs inside the callback, so the journal decides when it happens in relation
    // to its own records.
    journal.journaled(workspace(), url, path, operation, *ctx, [&]() -> std::int64_t {
      if (text) {
        write(url, *text);
      } else {
        std::filesystem::remove(url);
      }
      return 0;
    });
  }

  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // A missing file reads as an empty string, so a test that must tell the two apart has to check
  // existence as well.
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

 private:
  // Declared first because work_ is computed from it; being destroyed last, the folder also
  // outlasts the store.
  corvane::testing::TempDir temp_;
  std::filesystem::path work_;
  agent::RuntimeStore store_;
  agent::ApprovalCenter approvals_;
  agent::ChatScope chat_;
};

}  // namespace corvane::files::testing
