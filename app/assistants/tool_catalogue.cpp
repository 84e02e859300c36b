/*
 * Answers which tools a model is offered, which of them are on, and how each is grouped and shown.
 * Offers are put together from constant id lists, while icons and built-in names come from a
 * separate table keyed by the same ids. Switch states live in a map owned by the caller:
 * defaultSettings fills it, setEnabled changes it, and isEnabled and enabledIds read it. Offering
 * and switching are independent, so a tool can be on in the map without being offered for the
 * current model. Display texts are looked up at each call.
 */
#include "assistants/tool_catalogue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>

#include "corvane/foundation/l10n.h"

namespace corvane::assistants::tools {

namespace {

// The views point at string literals, so icon and fallbackName can hand them out without a
// lifetime concern.
struct Tool {
  std::string_view id;
  std::string_view icon;
  std::string_view name;  // empty: none built in
};

// Lookup is by id, so the order here has no effect. An entry gives a tool its icon and name only;
// to be offered or get a default state, its id must also be in the lists below.
constexpr std::array kTools{
    Tool{"generate_images", "photo", "Afbeelding maken"},
    Tool{"generate_quiz", "checklist", "Oefenvragen maken"},
    Tool{"internet_search", "globe", "Internet zoeken"},
    Tool{"search_images", "photo", "Afbeeldingen zoeken"},
    Tool{"get_weather", "cloud.sun", "Weer opvragen"},
    Tool{"detect_ai", "eye", "AI content controleren"},
    Tool{"wikipedia_search", "book", "Wikipedia doorzoeken"},
    Tool{"google_routes", "map", "Google Routes"},
    Tool{"google_places", "mappin.and.ellipse", "Google Places"},
    Tool{"wolfram_alpha", "function", "Wolfram Alpha"},
    Tool{"wikiwijs_search", "graduationcap", "Wikiwijs lessen"},
    Tool{"slo_search", "graduationcap", "SLO leerdoelen"},
    Tool{"vastlegging", "square.and.pencil", "Vastlegging"},
    Tool{"openai_web_search", "globe", "OpenAI Web Search"},
    Tool{"openai_code_interpreter", "chevron.left.forwardslash.chevron.right", "OpenAI Code Interpreter"},
    Tool{"anthropic_web_search", "globe", "Claude Web Search"},
    Tool{"anthropic_web_fetch", "link", "Claude Web Fetch"},
    Tool{"anthropic_code_execution", "chevron.left.forwardslash.chevron.right", "Claude Code Execution"},
    Tool{"google_search", "globe", "Gemini Google Search"},
    Tool{"google_code_execution", "chevron.left.forwardslash.chevron.right", "Gemini Code Execution"},
    Tool{"google_url_context", "link", "Gemini URL Context"},
    Tool{"google_maps", "map", "Gemini Google Maps"},
    Tool{"create_html_document", "wrench.and.screwdriver", "Document maken"},
    Tool{"fill_document_template", "wrench.and.screwdriver", "Template invullen"},
    Tool{"search_documents", "wrench.and.screwdriver", ""},
    Tool{"app_help_search", "wrench.and.screwdriver", ""},
    Tool{"publiceer_nieuws", "wrench.and.screwdriver", ""},
};

constexpr std::string_view kDefaultIcon = "wrench.and.screwdriver";

// The order of this and the following offer lists is the order in which available returns the ids.
constexpr std::array<std::string_view, 10> kStandard{"generate_images", "generate_quiz", "internet_search",
                                                     "search_images",   "get_weather",   "detect_ai",
                                                     "wikipedia_search", "google_routes", "google_places",
                                                     "wolfram_alpha"};
constexpr std::array<std::string_view, 2> kSchool{"wikiwijs_search", "slo_search"};
// Used for the default states only, not for offers. It repeats every id of the three provider
// lists, so a new provider tool belongs here as well if it is to start with an entry.
constexpr std::array<std::string_view, 13> kFurther{
    "create_html_document",  "fill_document_template",  "publiceer_nieuws",     "app_help_search",
    "openai_web_search",     "openai_code_interpreter", "anthropic_web_search", "anthropic_web_fetch",
    "anthropic_code_execution", "google_search",        "google_code_execution", "google_url_context",
    "google_maps"};
constexpr std::array<std::string_view, 2> kOpenAi{"openai_web_search", "openai_code_interpreter"};
constexpr std::array<std::string_view, 3> kAnthropic{"anthropic_web_search", "anthropic_web_fetch",
                                                     "anthropic_code_execution"};
constexpr std::array<std::string_view, 4> kGoogle{"google_search", "google_code_execution", "google_url_context",
                                                  "google_maps"};
// The whole offer of a voice assistant outside the school edition, whatever the provider.
constexpr std::array<std::string_view, 5> kVoice{"openai_web_search", "search_documents", "get_weather",
                                                 "wikipedia_search", "wolfram_alpha"};
constexpr std::array<std::string_view, 2> kVoiceSchool{"slo_search", "wikiwijs_search"};
// The provider web searches; each replaces the general one.
constexpr std::array<std::string_view, 3> kWebSearches{"openai_web_search", "anthropic_web_search", "google_search"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

template <std::size_t N>
bool among(std::string_view id, const std::array<std::string_view, N>& ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown id.
// Callers must test it.
const Tool* find(std::string_view id) {
  const auto found = std::find_if(kTools.begin(), kTools.end(), [&](const Tool& t) { return t.id == id; });
  return found == kTools.end() ? nullptr : &*found;
}

// Whether the catalogue of the interface language (or its fallbacks) has
// a text for the key.
std::optional<std::string> catalogueText(const std::string& key) {
  std::string text = foundation::L10n::localized(key);
  // A lookup that gives back the key itself counts as no text; otherwise a raw key would be shown
  // as a name or explanation.
  if (text.empty() || text == key) return std::nullopt;
  return text;
}

template <std::size_t N>
void append(std::vector<std::string>& out, const std::array<std::string_view, N>& ids) {
  for (auto id : ids) out.emplace_back(id);
}

}  // namespace

std::string_view groupRawValue(Group group) noexcept {
  switch (group) {
    case Group::create: return "create";
    case Group::search: return "search";
    case Group::education: return "education";
    case Group::analysis: return "analysis";
    case Group::other: break;
  }
  // Reached by Group::other and by a value outside the enum, so the result is never empty.
  return "other";
}

std::optional<Group> groupFromRawValue(std::string_view raw) noexcept {
  // Searches through groupRawValue, which keeps the two directions in step. A new group must also
  // be in kGroups to be found here.
  for (Group g : kGroups)
    if (groupRawValue(g) == raw) return g;
  return std::nullopt;
}

std::string groupTitleKey(Group group) {
  std::string raw(groupRawValue(group));
  // toupper is undefined for negative values, hence the cast to unsigned char first. "education"
  // becomes "EDUCATION".
  for (char& c : raw) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "DIALOGS.CHATBOT_FORM.TOOL_GROUP_" + raw;
}

// The patterns match anywhere in the id, so a tool not in the table can still land in a fitting
// group. They are compiled once, on the first call, and shared by later calls.
Group groupOf(std::string_view toolId) {
  static const std::regex education("wikiwijs|slo");
  static const std::regex search("search|weather|wikipedia|web_fetch|url_context");
  static const std::regex create("image|html|template|quiz");
  static const std::regex analysis("detect_ai|code|wolfram|route|place|maps");
  const std::string id(toolId);
  // Must come before search: wikiwijs_search and slo_search contain "search" too and would
  // otherwise leave the education group.
  if (std::regex_search(id, education)) return Group::education;
  // Must come before create, so that search_images is grouped by "search" and not by "image".
  if (std::regex_search(id, search)) return Group::search;
  if (std::regex_search(id, create)) return Group::create;
  if (std::regex_search(id, analysis)) return Group::analysis;
  return Group::other;
}

ToolSettings defaultSettings() {
  ToolSettings settings;
  // emplace leaves an existing entry alone, so an id present in two lists would be counted once.
  const auto off = [&](auto& ids) {
    for (auto id : ids) settings.emplace(std::string(id), std::string(kDisabled));
  };
  off(kStandard);
  off(kSchool);
  settings.emplace(std::string(kRecordTool), std::string(kDisabled));
  off(kFurther);
  return settings;
}

// The branches are tried in order and the first match wins: a name with both "azure" and "claude"
// gets the OpenAI tools. The list is empty when nothing matches.
std::vector<std::string> providerTools(std::string_view provider) {
  std::string lower(provider);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> out;
  if (contains(lower, "openai") || contains(lower, "azure")) {
    append(out, kOpenAi);
  } else if (contains(lower, "anthropic") || contains(lower, "claude")) {
    append(out, kAnthropic);
  } else if (contains(lower, "google") || contains(lower, "gemini") || contains(lower, "vertex")) {
    append(out, kGoogle);
  }
  return out;
}

// For "openai" in the school edition this gives the two OpenAI tools, nine standard ones without
// internet_search, two school tools and the record tool: fourteen ids.
std::vector<std::string> available(std::string_view provider, bool school, bool voice, std::string_view voiceModel) {
  std::vector<std::string> out;
  if (voice) {
    // An exact, case-sensitive comparison; this voice model gets no tools, even in the school
    // edition.
    if (voiceModel == "gemini-live") return out;
    append(out, kVoice);
    if (school) append(out, kVoiceSchool);
    return out;
  }
  out = providerTools(provider);
  // Decided from the provider's tools alone, before the base list is added. An unknown provider
  // has none, so it keeps internet_search.
  const bool replacesGeneral =
      std::any_of(out.begin(), out.end(), [](const std::string& id) { return among(id, kWebSearches); });
  std::vector<std::string> base;
  append(base, kStandard);
  if (school) append(base, kSchool);
  base.emplace_back(kRecordTool);
  for (auto& id : base)
    if (!(replacesGeneral && id == kInternetSearch)) out.push_back(std::move(id));
  return out;
}

// Compares the exact text, so "Auto" or "true" reads as off.
bool isOnState(std::string_view state) noexcept { return state == kAuto || state == kEnabled; }

bool isEnabled(std::string_view toolId, const ToolSettings& settings) {
  // The map's transparent comparator allows the search by string_view without building a string.
  const auto state = [&](std::string_view id) {
    const auto found = settings.find(id);
    return found != settings.end() && isOnState(found->second);
  };
  if (state(toolId)) return true;
  // With only internet_search at "auto", google_search reads as on but google_maps does not.
  return among(toolId, kWebSearches) && state(kInternetSearch);
}

// Writes the tool's own entry first, creating it if missing, then settles the conflicting ones. An
// "enabled" entry that is switched on again becomes "auto".
void setEnabled(std::string_view toolId, bool on, ToolSettings& settings) {
  settings.insert_or_assign(std::string(toolId), std::string(on ? kAuto : kDisabled));
  // Applies when switching off as well: a general search left on would keep this tool on through
  // isEnabled. The other providers' searches keep their state.
  if (among(toolId, kWebSearches)) {
    settings.insert_or_assign(std::string(kInternetSearch), std::string(kDisabled));
    return;
  }
  // Only switching on touches the provider searches; switching the general one off changes nothing
  // else.
  if (on && toolId == kInternetSearch) {
    for (auto search : kWebSearches) settings.insert_or_assign(std::string(search), std::string(kDisabled));
  }
}

// Reads the stored states directly, unlike isEnabled: with only internet_search on, the list holds
// that id and no provider search.
std::vector<std::string> enabledIds(const ToolSettings& settings) {
  std::vector<std::string> out;
  for (const auto& [id, state] : settings)
    if (isOnState(state)) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string_view> fallbackName(std::string_view toolId) {
  const Tool* tool = find(toolId);
  // An empty name in the table counts as none, so label moves on to the id and does not show a
  // blank.
  if (tool == nullptr || tool->name.empty()) return std::nullopt;
  return tool->name;
}

std::string label(std::string_view toolId) {
  // Returned as the lookup gives it, without the fallbacks below.
  if (toolId == kRecordTool) return foundation::L10n::localized("DIALOGS.CHATBOT_FORM.TOOL_RECORD_INFORMATION");
  // The catalogue goes before the built-in name, so a translated name wins over the fixed one in
  // the table.
  if (auto text = catalogueText("SETTINGS.TOOLS.NAMES." + std::string(toolId))) return *text;
  if (auto name = fallbackName(toolId)) return std::string(*name);
  return std::string(toolId);
}

std::string_view icon(std::string_view toolId) {
  const Tool* tool = find(toolId);
  return tool != nullptr ? tool->icon : kDefaultIcon;
}

std::string explanation(std::string_view toolId, foundation::DesktopBrand brand) {
  // The brand is part of the key, so each edition has its own text and there is no fallback from
  // one to another.
  const std::string key =
      "SETTINGS.TOOLS.EXPLANATIONS." + std::string(foundation::rawValue(brand)) + "." + std::string(toolId);
  return catalogueText(key).value_or(std::string());
}

}  // namespace corvane::assistants::tools
