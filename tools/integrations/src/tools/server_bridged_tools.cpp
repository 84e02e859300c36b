/*
 * Offers tools whose work is done by a backend behind the provider bridge. Each tool body fits the
 * model's arguments to the tool's schema, packs them into a request, sends it with the run's stop
 * token and turns the answer into text. Document-like searches send a source kind, generic tools
 * send their name, and the image tool sends its image lists and also passes on pictures that
 * arrive as events. A run's settings decide which tools of the fixed list it gets, while help and
 * document search are built only through their own factories.
 */
#include "corvane/integrations/tools/server_bridged_tools.h"

#include <algorithm>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/integrations/mcp/ordered_json.h"
#include "corvane/integrations/tools/integration_tools.h"
#include "corvane/integrations/tools/shared_tool_definitions.h"

namespace corvane::integrations {
namespace {

using agent::ToolFailure;
using agent::ToolOutput;
using core::JSONValue;

// Sets the order in which tools() returns its result, whatever the order of the settings. A name
// added here needs either a branch of its own in tools() or a place in bridgedToolNames, because
// bridgedTool throws for others.
const std::vector<std::string> kBridgedOrder = {"internet_search", "search_images", "slo_search",
                                                "detect_ai",       "get_weather",   "generate_images",
                                                "google_routes",   "google_places", "wolfram_alpha"};

// Called when a tool runs, not when it is built, so tools can be made before there is a
// connection. The reference is borrowed from the context and must not be kept beyond it.
const agent::ProviderBridge& bridgeOf(const agent::ToolContext& context) {
  if (!context.bridge()) throw ToolFailure(std::string(ServerBridgedTools::noConnectionMessage));
  return *context.bridge();
}

// A backend without this callable (the embedded local backend serves only
// what a local tenant can) answers "unimplemented" at once; the model gets
// a sentence it can pass on instead of a bare status code.
JSONValue callBridge(const agent::ProviderBridge& bridge, const std::string& toolName, const std::string& mode,
                     core::JSONObject body, const agent::ProviderTransport::ElementHandler& onEvent,
                     std::stop_token stop) {
  try {
    return bridge.stream(mode, std::move(body), onEvent, std::move(stop));
  } catch (const agent::AgentError& error) {
    // Both the error code and the provider's own code must match. Other agent errors are rethrown
    // unchanged below, so callers can still tell them apart.
    if (error.code() == agent::AgentErrorCode::provider && error.providerCode() == "unimplemented") {
      throw ToolFailure("De tool " + toolName + " is niet beschikbaar op deze server.");
    }
    throw;
  }
}

JSONValue stringArray(const std::vector<std::string>& items) {
  JSONValue out = JSONValue::array();
  for (const auto& item : items) out.push_back(item);
  return out;
}

// Shared by the searches that differ only in name, kind, source and file list. The lambda holds
// copies of all it needs, because the tool outlives this call.
ServerBridgedTools::Tool retrievalTool(const std::string& name, agent::ToolKind kind, const std::string& source,
                                       std::optional<std::vector<std::string>> fileNames) {
  auto definition = SharedToolDefinitions::definition(name);
  // Has to be copied before the definition is moved into the tool below.
  const JSONValue schema = definition.parameters;
  return std::make_shared<agent::FunctionTool>(
      std::move(definition), kind,
      [name, schema, source, fileNames](const JSONValue& arguments, agent::ToolContext& context) {
        // Runs before the bridge lookup, so a missing argument is reported even when there is no
        // connection.
        const JSONValue input = ServerBridgedTools::normalizedArguments(arguments, schema);
        core::JSONObject body;
        body.set("kind", source);
        body.set("input", input);
        // No list and an empty list differ in the request: std::nullopt leaves "sources" out,
        // while an empty vector sends it with an empty array.
        if (fileNames) body.set("sources", JSONValue::object({{"bestandsNamen", stringArray(*fileNames)}}));
        const auto& bridge = bridgeOf(context);
        const JSONValue answer =
            callBridge(bridge, name, "retrieval", std::move(body), [](const JSONValue&) {}, context.stopToken());
        return ToolOutput::text(ServerBridgedTools::answerText(answer));
      });
}

}  // namespace

// A setting that is absent counts as off; one that is present is judged by its value.
bool ServerBridgedTools::isEnabled(const JSONValue* setting) {
  return setting != nullptr && !IntegrationTools::settingIsOff(*setting);
}

bool ServerBridgedTools::allDisabled(const JSONValue& settings) {
  const auto* object = settings.objectValue();
  // Needed because all_of is true for an empty range. Without this line, having no settings at all
  // would read as everything being switched off.
  if (object == nullptr || object->empty()) return false;
  return std::all_of(object->begin(), object->end(),
                     [](const auto& member) { return IntegrationTools::settingIsOff(member.second); });
}

// Builds the input from the schema's side: only keys listed under "properties" are kept, and gaps
// are filled with their defaults. If the schema lists input, and limit with default 5, the bare
// string "rain" becomes {"input": "rain", "limit": 5}.
JSONValue ServerBridgedTools::normalizedArguments(const JSONValue& arguments, const JSONValue& schema) {
  // A bare string is taken as the "input" argument. Any other value that is not an object counts
  // as no arguments, so the required check below decides whether that is acceptable.
  JSONValue given = arguments.isString() ? JSONValue::object({{"input", arguments}})
                    : arguments.isObject() ? arguments
                                           : JSONValue::object();
  const JSONValue* properties = schema.member("properties");
  core::JSONObject out;
  if (properties != nullptr && properties->isObject()) {
    for (const auto& [key, property] : *properties->objectValue()) {
      const JSONValue* value = given.member(key);
      // An explicit null is treated like a missing key, so the default applies. Without a default
      // the key is left out.
      if (value != nullptr && !value->isNull()) {
        out.set(key, *value);
      } else if (const JSONValue* fallback = property.member("default")) {
        out.set(key, *fallback);
      }
    }
  }
  // Runs after the defaults are filled in, so a required key with a default does not fail. A
  // required key must also be listed under "properties", since nothing else reaches out.
  if (const auto* required = schema.member("required"); required && required->isArray()) {
    for (const JSONValue& key : *required->arrayValue()) {
      if (key.isString() && !out.contains(*key.stringValue())) {
        throw ToolFailure("Missing required argument '" + *key.stringValue() + "'.");
      }
    }
  }
  return JSONValue(std::move(out));
}

// A missing or null text gives an empty string, and a string is returned as it is. Other values
// become compact JSON, so the model still sees their content.
std::string ServerBridgedTools::answerText(const JSONValue& answer) {
  const JSONValue* text = answer.member("text");
  if (text == nullptr || text->isNull()) return {};
  if (text->isString()) return *text->stringValue();
  return OrderedJSON(*text).compactText();
}

// The names that bridgedTool accepts. The tools for slo_search and generate_images are absent
// because their requests are built differently.
const std::vector<std::string>& ServerBridgedTools::bridgedToolNames() {
  static const std::vector<std::string> names = {"internet_search", "search_images", "get_weather", "wolfram_alpha",
                                                 "detect_ai",       "google_routes", "google_places"};
  return names;
}

ServerBridgedTools::Tool ServerBridgedTools::appHelpSearchTool() {
  return retrievalTool("app_help_search", agent::ToolKind::readOnly, "app-help", std::nullopt);
}

// Wraps the list in the optional even when it is empty, so this request carries "sources" every
// time.
ServerBridgedTools::Tool ServerBridgedTools::searchDocumentsTool(std::vector<std::string> fileNames) {
  return retrievalTool("search_documents", agent::ToolKind::readOnly, "documents", std::move(fileNames));
}

ServerBridgedTools::Tool ServerBridgedTools::sloSearchTool() {
  return retrievalTool("slo_search", agent::ToolKind::unknown, "slo", std::nullopt);
}

ServerBridgedTools::Tool ServerBridgedTools::bridgedTool(const std::string& name) {
  const auto& names = bridgedToolNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    // A wrong name here is a mistake in the calling code and not in the model's input, hence
    // std::invalid_argument instead of ToolFailure.
    throw std::invalid_argument("not a generic bridged tool: " + name);
  }
  auto definition = SharedToolDefinitions::definition(name);
  const JSONValue schema = definition.parameters;
  return std::make_shared<agent::FunctionTool>(
      std::move(definition), agent::ToolKind::unknown,
      [name, schema](const JSONValue& arguments, agent::ToolContext& context) {
        const JSONValue input = normalizedArguments(arguments, schema);
        core::JSONObject body;
        body.set("kind", "tool");
        // All generic tools share the "retrieval" mode and the kind "tool", so this name is what
        // tells them apart in the request.
        body.set("name", name);
        body.set("input", input);
        const auto& bridge = bridgeOf(context);
        const JSONValue answer =
            callBridge(bridge, name, "retrieval", std::move(body), [](const JSONValue&) {}, context.stopToken());
        return ToolOutput::text(answerText(answer));
      });
}

ServerBridgedTools::Tool ServerBridgedTools::imageTool(ImageGenerationSources sources) {
  auto definition = SharedToolDefinitions::definition("generate_images");
  const JSONValue schema = definition.parameters;
  return std::make_shared<agent::FunctionTool>(
      std::move(definition), agent::ToolKind::unknown,
      [schema, sources](const JSONValue& arguments, agent::ToolContext& context) {
        const auto& bridge = bridgeOf(context);
        const JSONValue input = normalizedArguments(arguments, schema);
        core::JSONObject body;
        body.set("input", input);
        body.set("images", JSONValue::object({{"currentBeeldUrls", stringArray(sources.currentBeeldUrls)},
                                              {"referenceImageUrls", stringArray(sources.referenceImageUrls)},
                                              {"inspirationImageUrls", stringArray(sources.inspirationImageUrls)},
                                              {"editTargetImageUrls", stringArray(sources.editTargetImageUrls)},
                                              {"previouslyGeneratedImages", stringArray(sources.previouslyGeneratedImages)},
                                              {"previouslyAttachedImages", stringArray(sources.previouslyAttachedImages)}}));
        if (sources.beeldModelIdentifier) body.set("beeldModelIdentifier", *sources.beeldModelIdentifier);
        // Holds the context by reference, so it must not be called after this body has returned.
        const auto onEvent = [&context](const JSONValue& event) {
          const auto nonEmpty = [&](std::string_view key) {
            const auto* value = event.member(key);
            return value && value->isString() && !value->stringValue()->empty();
          };
          // Skips other events and incomplete images. The same checks make the dereferences below
          // valid.
          if (event.string("type") != "image_result" || !nonEmpty("base64") || !nonEmpty("mimeType") ||
              !nonEmpty("fileName")) {
            return;
          }
          agent::GeneratedImage image;
          image.base64 = *event.string("base64");
          image.mimeType = *event.string("mimeType");
          image.fileName = *event.string("fileName");
          context.setGeneratedImage(image);
          // Each picture is recorded and announced as it arrives, before the final answer. If the
          // call fails later, the events already emitted are not taken back.
          context.emitEvent(agent::AgentEvent::image({image}, event.string("beeldModelIdentifier"), event.string("beeldLabel")));
        };
        const JSONValue answer = callBridge(bridge, "generate_images", "image", std::move(body), onEvent, context.stopToken());
        return ToolOutput::text(answerText(answer));
      });
}

std::vector<ServerBridgedTools::Tool> ServerBridgedTools::tools(const JSONValue& settings,
                                                                const ImageGenerationSources& imageSources) {
  std::vector<Tool> out;
  for (const std::string& name : kBridgedOrder) {
    // Settings are looked up by tool name, and a tool without a setting is left out.
    if (!isEnabled(settings.member(name))) continue;
    if (name == "slo_search") {
      out.push_back(sloSearchTool());
    } else if (name == "generate_images") {
      out.push_back(imageTool(imageSources));
    } else {
      out.push_back(bridgedTool(name));
    }
  }
  return out;
}

}  // namespace corvane::integrations
