/*
 * Turns the embedded connector catalogue into tool definitions and builds the Microsoft tools a
 * run may offer. The JSON is parsed on first use into a sorted list, which the Google connector
 * reads as well. For Microsoft the backend is first asked what the chosen connectors allow, and
 * the list is then filtered by provider, connector and write action. The resulting tools hand
 * their calls to that same backend.
 */
#include "corvane/integrations/connectors/connector_tools.h"

#include <algorithm>

#include "corvane/agent/model/function_tool.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

constexpr std::string_view kConnectorCatalogue =
#include "connector_catalogue.inc"
    ;

std::string textMember(const JSONValue& value, std::string_view key) { return value.string(key).value_or(""); }

}  // namespace

const std::vector<ConnectorTools::Entry>& ConnectorTools::entries() {
  // A function-local static is initialised once even when several threads arrive first together,
  // and the returned reference stays valid afterwards. The catalogue has to be a JSON object,
  // since its members are walked directly.
  static const std::vector<Entry> decoded = [] {
    const JSONValue catalogue = JSONValue::parse(kConnectorCatalogue);
    std::vector<std::string> names;
    for (const auto& member : *catalogue.objectValue()) names.push_back(member.first);
    // Sorting fixes the order in which tools are offered, whatever order the parsed object yields.
    std::sort(names.begin(), names.end());
    std::vector<Entry> out;
    for (const auto& name : names) {
      const JSONValue& value = *catalogue.member(name);
      Entry entry;
      entry.name = name;
      entry.provider = textMember(value, "provider");
      entry.connector = textMember(value, "connector");
      entry.action = value.string("action");
      entry.definition.name = name;
      entry.definition.description = textMember(value, "description");
      const JSONValue* parameters = value.member("parameters");
      // An entry without a schema accepts an object with arbitrary members.
      entry.definition.parameters =
          parameters ? *parameters : JSONValue::object({{"type", "object"}, {"additionalProperties", true}});
      out.push_back(std::move(entry));
    }
    return out;
  }();
  return decoded;
}

std::set<std::string> ConnectorTools::googleConnectors() { return {"google_mail", "google_calendar", "google_drive"}; }

std::set<std::string> ConnectorTools::microsoftConnectors() {
  return {"outlook_email", "outlook_calendar", "microsoft_teams", "sharepoint"};
}

std::set<std::string> ConnectorTools::readOnlyToolNames() {
  std::set<std::string> out;
  for (const auto& entry : entries()) {
    // The absence of an action is what marks an entry as reading; a named action makes it a write
    // tool.
    if (!entry.action) out.insert(entry.name);
  }
  return out;
}

std::vector<ConnectorTools::Tool> ConnectorTools::microsoftTools(const std::vector<std::string>& connectors,
                                                                 std::shared_ptr<MicrosoftDesktopBackend> backend) {
  const auto known = microsoftConnectors();
  std::vector<std::string> wanted;
  for (const auto& connector : connectors) {
    if (known.count(connector)) wanted.push_back(connector);
  }
  if (!backend || wanted.empty()) return {};
  MicrosoftCapabilities capabilities;
  try {
    capabilities = backend->capabilities(wanted);
  } catch (const std::exception&) {
    // Without capabilities the run simply has no Microsoft tools.
    return {};
  }
  const std::set<std::string> enabled(capabilities.connectors.begin(), capabilities.connectors.end());
  if (enabled.empty()) return {};
  std::vector<Tool> out;
  for (const auto& entry : entries()) {
    if (entry.provider != "Microsoft") continue;
    // A "*" entry belongs to no single connector and is offered as soon as one is enabled.
    if (entry.connector != "*" && !enabled.count(entry.connector)) continue;
    // A write tool also needs its action among those the backend switched on; reading tools skip
    // this test.
    if (entry.action && !capabilities.writeActions.count(*entry.action)) continue;
    const auto kind = entry.action ? agent::ToolKind::unknown : agent::ToolKind::readOnly;
    const std::string name = entry.name;
    // Calls carry the connectors the backend confirmed, which may differ from the ones requested.
    const auto list = capabilities.connectors;
    out.push_back(std::make_shared<agent::FunctionTool>(
        entry.definition, kind, [backend, list, name](const JSONValue& arguments, agent::ToolContext& context) {
          return agent::ToolOutput::text(backend->execute(list, name, arguments, context.stopToken()));
        }));
  }
  return out;
}

}  // namespace corvane::integrations
