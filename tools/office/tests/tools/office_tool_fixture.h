#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/core/json_value.h"
#include "corvane/office/tools/office_tools.h"
#include "tools/tool_test_support.h"

namespace corvane::office::testing {

// The file tools' work-folder fixture with the office tools of a turn.
class OfficeToolFixture : public files::testing::ToolFixture {
 public:
  OfficeToolOptions options;

  std::shared_ptr<const agent::AgentTool> tool(const std::string& name) const {
    for (auto& t : OfficeTools::tools(options)) {
      if (t->name() == name) return t;
    }
    return nullptr;
  }

  // The answer text of a call that succeeds.
  std::string call(const std::string& name, const core::JSONValue& arguments, agent::ToolContext& context) const {
    return files::testing::textOf(tool(name)->run(arguments, context));
  }
  std::string call(const std::string& name, const char* json, agent::ToolContext& context) const {
    return call(name, core::JSONValue::parse(json), context);
  }

  // The message of a call that throws; "" when it succeeded.
  std::string failure(const std::string& name, const core::JSONValue& arguments, agent::ToolContext& context) const {
    try {
      tool(name)->run(arguments, context);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }
  std::string failure(const std::string& name, const char* json, agent::ToolContext& context) const {
    return failure(name, core::JSONValue::parse(json), context);
  }

  std::filesystem::path trashed(const std::string& name) const { return dataHome() / "Trash" / "files" / name; }

  // Every entry below `folder`, as relative paths, sorted.
  static std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      out.push_back(it->path().lexically_relative(folder).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace corvane::office::testing
