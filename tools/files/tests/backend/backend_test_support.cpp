/*
 * Sets up real folders on disk and builds tool contexts over them, with or without a work folder.
 * Both kinds of context use the fixture's own store and approvals. Tests place content with
 * writeText and can read it back with readText.
 */
#include "backend_test_support.h"

#include <fstream>
#include <sstream>

namespace corvane::files::testing {

BackendFixture::BackendFixture()
    : work_(temp_.path() / "work"), outside_(temp_.path() / "outside"), store_(std::nullopt, core::DataProtection()) {
  std::filesystem::create_directories(work_);
  std::filesystem::create_directories(outside_);
}

std::unique_ptr<agent::ToolContext> BackendFixture::context(std::map<std::string, std::filesystem::path> mounts,
                                                            std::map<std::string, std::string> files) {
  agent::ThreadState state;
  state.files = std::move(files);
  return std::make_unique<agent::ToolContext>(agent::ChatScope{}, "message-1", "nl", false,
                                              agent::Workspace(work_, mounts), store_, nullptr, std::nullopt,
                                              agent::CommandAdminPolicy(), approvals_, state,
                                              [](agent::AgentEvent) {});
}

std::unique_ptr<agent::ToolContext> BackendFixture::virtualContext(std::map<std::string, std::string> files) {
  agent::ThreadState state;
  state.files = std::move(files);
  // The std::nullopt after the flag stands where context() passes its Workspace.
  return std::make_unique<agent::ToolContext>(agent::ChatScope{}, "message-1", "nl", false, std::nullopt, store_,
                                              nullptr, std::nullopt, agent::CommandAdminPolicy(), approvals_,
                                              state, [](agent::AgentEvent) {});
}

void BackendFixture::writeText(const std::filesystem::path& path, const std::string& text) const {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the bytes as given, so tests can write invalid UTF-8.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string BackendFixture::readText(const std::filesystem::path& path) {
  // A file that cannot be opened gives an empty string, not a failure.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace corvane::files::testing
