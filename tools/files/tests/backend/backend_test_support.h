#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::files::testing {

// The message of the tool failure `body` throws; "<no failure>" when it
// returns.
template <class F>
std::string failureOf(F&& body) {
  try {
    body();
  } catch (const agent::ToolFailure& failure) {
    return failure.message();
  }
  return "<no failure>";
}

// A temporary work folder "work" beside a folder "outside" that no policy
// approves, and the tool contexts of runs over them.
class BackendFixture {
 public:
  BackendFixture();

  const std::filesystem::path& work() const noexcept { return work_; }
  const std::filesystem::path& outside() const noexcept { return outside_; }
  std::filesystem::path root() const { return temp_.path(); }

  // A context over the work folder (and the given project folders).
  std::unique_ptr<agent::ToolContext> context(std::map<std::string, std::filesystem::path> mounts = {},
                                              std::map<std::string, std::string> files = {});
  // A context without a work folder: every path is a virtual file.
  std::unique_ptr<agent::ToolContext> virtualContext(std::map<std::string, std::string> files = {});

  void writeText(const std::filesystem::path& path, const std::string& text) const;
  static std::string readText(const std::filesystem::path& path);

 private:
  corvane::testing::TempDir temp_;
  std::filesystem::path work_;
  std::filesystem::path outside_;
  agent::RuntimeStore store_;
  agent::ApprovalCenter approvals_;
};

}  // namespace corvane::files::testing
