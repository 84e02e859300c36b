#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::commands {

// Turns what the built-in browser panel returns into the compact reports of
// the browser tools. Everything that came from the page stays apart from
// the report's own sentences and is marked as data, not instructions.
struct BrowserReports {
  BrowserReports() = delete;

  struct Message {
    std::string level;
    std::string message;
    std::optional<std::int64_t> count;
  };

  static const char* const kPageOutputNote;

  static core::JSONValue pageCheck(const core::JSONValue& result);
  static core::JSONValue notChecked(const std::string& verdict);
  static core::JSONValue actionRun(const core::JSONValue& result, const std::vector<std::string>& actions,
                                   bool screenshotAttached);
  static core::JSONValue pageView(const core::JSONValue& result, bool screenshotAttached);

  static std::vector<Message> messages(const core::JSONValue* value);
  static std::string lineText(const std::string& message, std::optional<std::int64_t> count);
  static std::string counted(std::int64_t number, const std::string& noun);
  static core::JSONValue::Array resourceEntries(const core::JSONValue* value);
  static core::JSONValue emptyPageOutput();
};

}  // namespace corvane::commands
