/*
 * Turns a user's tool settings into the JSON entries for tools that a model provider runs itself,
 * and handles the files those tools need. The setup step picks one provider family, adds an entry
 * for each tool that is switched on, and uploads the cloud files over the bridge when a code tool
 * is among them. The ids that come back stay in the returned Setup. Its cleanup later reads the
 * OpenAI ones and asks for their deletion, so it has to run on that same object, once the ids are
 * no longer needed.
 */
#include "corvane/integrations/tools/native_provider_tools.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace corvane::integrations {
namespace {

using core::JSONValue;

// Only the exact lower-case texts count as on. A missing setting, or a value such as "Auto",
// leaves the tool off.
bool switchOn(const JSONValue& settings, std::string_view name) {
  const auto value = settings.string(name);
  return value == "auto" || value == "enabled";
}

// The pointers are not owned; they point at string literals, which live as long as the program.
struct Location {
  const char* country;
  const char* timeZone;
};

// Matches the bare language code, so "en" gives GB and Europe/London, while "en-GB" is not a key
// and falls back to "nl". The "nl" entry must stay in the table, because at() throws without it.
// The result refers into a static table and stays valid after the call.
const Location& userLocation(const std::string& language) {
  static const std::map<std::string, Location> table = {{"nl", {"NL", "Europe/Amsterdam"}},
                                                        {"en", {"GB", "Europe/London"}},
                                                        {"fr", {"FR", "Europe/Paris"}},
                                                        {"de", {"DE", "Europe/Berlin"}}};
  const auto found = table.find(language);
  return found != table.end() ? found->second : table.at("nl");
}

JSONValue strings(const std::vector<std::string>& items) {
  JSONValue out = JSONValue::array();
  for (const auto& item : items) out.push_back(item);
  return out;
}

// A missing or non-list member gives an empty result, and entries that are not strings are
// skipped, so callers see "no ids" rather than an error.
std::vector<std::string> fileIDs(const JSONValue& answer) {
  std::vector<std::string> out;
  if (const auto* ids = answer.member("fileIds"); ids && ids->isArray()) {
    for (const auto& id : *ids->arrayValue()) {
      if (id.isString()) out.push_back(*id.stringValue());
    }
  }
  return out;
}

}  // namespace

// The Claude test ignores case and matches anywhere in the text, and it runs first. The other
// names must match exactly: "OpenAI" is recognised, "openai" gives none. No provider at all counts
// as OpenAI.
NativeProviderTools::Family NativeProviderTools::family(const std::optional<std::string>& provider) {
  const std::string text = provider.value_or("");
  std::string lower = text;
  // The unsigned char parameter matters: tolower is undefined for negative char values, which
  // bytes outside ASCII can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("claude") != std::string::npos || lower.find("anthropic") != std::string::npos) return Family::anthropic;
  if (text == "OpenAI" || text.empty()) return Family::openAI;
  if (text == "Google") return Family::google;
  return Family::none;
}

// Sends file names, not contents, and drops the events that arrive meanwhile. Only the final
// answer goes back, and an exception from the bridge passes through to the caller.
JSONValue NativeProviderTools::uploadProviderFiles(const std::string& provider, const std::vector<std::string>& fileNames,
                                                   const agent::ProviderBridge& bridge) {
  core::JSONObject body;
  body.set("action", "upload");
  body.set("provider", provider);
  body.set("bestandsNamen", strings(fileNames));
  return bridge.stream("provider-files", std::move(body), [](const JSONValue&) {});
}

NativeProviderTools::Setup NativeProviderTools::setup(const std::optional<std::string>& provider,
                                                      const JSONValue& toolSettings, const std::string& language,
                                                      const std::vector<std::string>& cloudFileNames,
                                                      const agent::ProviderBridge* bridge) {
  Setup out;
  // Includes the null test, so the branches below may dereference the bridge whenever this is
  // true.
  const bool withFiles = bridge != nullptr && !cloudFileNames.empty();
  switch (family(provider)) {
    case Family::none:
      break;
    case Family::anthropic:
      if (switchOn(toolSettings, "anthropic_web_search")) {
        out.native.push_back(JSONValue::object({{"type", "web_search_20250305"}, {"name", "web_search"}, {"max_uses", 10}}));
      }
      if (switchOn(toolSettings, "anthropic_web_fetch")) {
        out.native.push_back(JSONValue::object({{"type", "web_fetch_20250910"}, {"name", "web_fetch"}, {"max_uses", 10}}));
      }
      if (switchOn(toolSettings, "anthropic_code_execution")) {
        // Uploads only when the code tool is on. Here the ids travel in Setup alone; the tool
        // entry does not mention them, unlike the OpenAI container below.
        if (withFiles) out.temporaryAnthropicFileIDs = fileIDs(uploadProviderFiles("anthropic", cloudFileNames, *bridge));
        out.native.push_back(JSONValue::object({{"type", "code_execution_20250825"}, {"name", "code_execution"}}));
      }
      break;
    case Family::openAI:
      if (switchOn(toolSettings, "openai_web_search")) {
        const Location& location = userLocation(language);
        out.native.push_back(JSONValue::object(
            {{"type", "web_search"},
             {"search_context_size", "high"},
             {"user_location", JSONValue::object({{"type", "approximate"},
                                                  {"country", location.country},
                                                  {"timezone", location.timeZone}})}}));
      }
      if (switchOn(toolSettings, "openai_code_interpreter")) {
        JSONValue container = JSONValue::object({{"type", "auto"}});
        if (withFiles) {
          out.temporaryOpenAIFileIDs = fileIDs(uploadProviderFiles("openai", cloudFileNames, *bridge));
          // Without any ids the container stays {"type": "auto"}, so neither an empty file list
          // nor the memory limit is sent.
          if (!out.temporaryOpenAIFileIDs.empty()) {
            container["file_ids"] = strings(out.temporaryOpenAIFileIDs);
            container["memory_limit"] = "4g";
          }
        }
        out.native.push_back(JSONValue::object({{"type", "code_interpreter"}, {"container", container}}));
      }
      break;
    case Family::google:
      // Pairs each setting name with the key of its entry: google_search switched on adds
      // {"googleSearch": {}}. The first item spells out std::pair so that the element type can be
      // deduced for the bare braces after it.
      for (const auto& [name, key] : {std::pair{"google_search", "googleSearch"}, {"google_code_execution", "codeExecution"},
                                      {"google_url_context", "urlContext"}, {"google_maps", "googleMaps"}}) {
        if (switchOn(toolSettings, name)) out.native.push_back(JSONValue::object({{key, JSONValue::object()}}));
      }
      break;
  }
  return out;
}

void NativeProviderTools::Setup::cleanup(const agent::ProviderBridge* bridge) const noexcept {
  if (bridge == nullptr || temporaryOpenAIFileIDs.empty()) return;
  // The function is noexcept, so an escaping exception would end the program. Building the body
  // allocates and can throw too, which is why it sits inside the try.
  try {
    core::JSONObject body;
    body.set("action", "delete");
    body.set("provider", "openai");
    body.set("fileIds", strings(temporaryOpenAIFileIDs));
    bridge->stream("provider-files", std::move(body), [](const JSONValue&) {});
  } catch (...) {
    // The provider removes stale files itself in time; a run never fails
    // over its cleanup.
  }
}

}  // namespace corvane::integrations
