#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations::detail {

// Appends the tools of one "tools/list" result: every entry that is an
// object with a text "name". `damage` is that of the whole answer, its
// paths starting at the message's "result": a fault inside one tool's entry
// leaves that tool out, said in `refused`; a fault anywhere else (or more
// faults than were kept) makes the page unusable and throws
// MCPClientError(`unusable`).
inline void appendListedTools(const OrderedJSON& result, const OrderedJSON::Damage& damage, const std::string& unusable,
                              std::vector<MCPToolInfo>& tools, std::vector<std::string>* refused) {
  std::map<std::size_t, const OrderedJSON::Fault*> faulty;
  if (damage.count != damage.faults.size()) throw MCPClientError(unusable);
  for (const auto& fault : damage.faults) {
    const auto& path = fault.path;
    const auto* top = path.size() >= 3 ? std::get_if<std::string>(&path[0]) : nullptr;
    const auto* list = path.size() >= 3 ? std::get_if<std::string>(&path[1]) : nullptr;
    const auto* index = path.size() >= 3 ? std::get_if<std::size_t>(&path[2]) : nullptr;
    if (!top || *top != "result" || !list || *list != "tools" || !index) throw MCPClientError(unusable);
    faulty.emplace(*index, &fault);
  }
  const OrderedJSON* list = result.objectValue() ? result.member("tools") : nullptr;
  const OrderedJSON::Array* entries = list ? list->arrayValue() : nullptr;
  if (!entries) return;
  std::size_t i = 0;
  for (const OrderedJSON& entry : *entries) {
    const std::size_t index = i++;
    const OrderedJSON* name = entry.objectValue() ? entry.member("name") : nullptr;
    const std::string* nameText = name ? name->stringValue() : nullptr;
    if (!nameText) continue;
    if (const auto bad = faulty.find(index); bad != faulty.end()) {
      if (refused) {
        const auto& path = bad->second->path;
        const auto* field = path.size() > 3 ? std::get_if<std::string>(&path[3]) : nullptr;
        refused->push_back("Tool '" + *nameText + "' was left out: its " + (field ? *field : "entry") +
                           " " + OrderedJSON::describe(*bad->second, false) + ".");
      }
      continue;
    }
    MCPToolInfo tool;
    tool.name = *nameText;
    if (const OrderedJSON* description = entry.member("description"); description && description->stringValue())
      tool.description = *description->stringValue();
    if (const OrderedJSON* schema = entry.member("inputSchema"); schema && !schema->isNull()) tool.inputSchema = *schema;
    if (const OrderedJSON* annotations = entry.member("annotations"); annotations && annotations->objectValue())
      tool.annotations = *annotations;
    tools.push_back(std::move(tool));
  }
}

}  // namespace corvane::integrations::detail
