#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "corvane/agent/model/tool_definition.h"

namespace corvane::integrations {

// The fixed catalogue of the shared tool definitions. Every tool module of
// the integrations takes its definition from here by name and pairs it with
// its own handler, so that the model always sees one declaration per tool.
class SharedToolDefinitions {
 public:
  // The definition of a catalogue tool. `utcOffset` is the request time
  // zone's offset from UTC at `now`; only google_routes uses the two. Throws
  // std::out_of_range for a name the catalogue lacks (a program defect).
  static agent::ToolDefinition definition(std::string_view name,
                                          std::chrono::system_clock::time_point now,
                                          std::chrono::seconds utcOffset);
  // The same with the machine's current time and time zone.
  static agent::ToolDefinition definition(std::string_view name);
  // The write_todos section of the system prompt.
  static const std::string& writeTodosGuidance();
  // Names of every catalogue entry, in key order.
  static std::vector<std::string> names();
  // The machine's offset from UTC at `now`.
  static std::chrono::seconds localUtcOffset(std::chrono::system_clock::time_point now);
};

}  // namespace corvane::integrations
