/*
 * Turns the stored account, tenant, limits and person records into the values the settings screens
 * and agent runs work with, and turns choices back into fields to store. Results follow from the
 * arguments; the statics are constant tables. Provider names are grouped by providerKey, on which
 * the cards and tool families build, so a name lands in the same group in both. The agent lists
 * narrow step by step: no access gives an empty list, then what the tenant offers is matched with
 * what the user chose. Missing or wrongly typed members mostly read as unset, so callers get a
 * default or an empty list.
 */
#include "settings/settings_rules.h"

#include <algorithm>
#include <cctype>

#include "corvane/foundation/mcp_server_entries.h"
#include "session/answer_style.h"

namespace corvane::settings {

using core::JSONValue;

namespace {

bool contains(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

// The result is a view into the caller's text, which must outlive it. Inner spaces stay: " a b\n"
// becomes "a b".
std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// answerPreferenceLabelKey lists the same four keys; a key added here without a label there would
// show as its raw name.
const std::vector<std::string>& answerPreferenceKeys() {
  static const std::vector<std::string> keys{"antwoordBasisstijl", "antwoordToon", "antwoordOpmaak", "antwoordEmojis"};
  return keys;
}

std::string answerPreference(const JSONValue& account, std::string_view key) {
  if (const auto value = account.string(key)) return *value;
  return std::string(keys::kStandard);
}

// The style instructions come first, then the trimmed user prompt, joined by one newline. An empty
// half is left out, so no stray newline remains: style "S" with prompt " Be brief " gives "S\nBe
// brief", and with a prompt of spaces just "S".
std::string composedSystemPrompt(const std::map<std::string, std::string>& preferences,
                                 std::string_view additionalPrompt) {
  std::vector<std::string> parts;
  if (std::string style = app::session::answerStyleInstructions(preferences); !style.empty())
    parts.push_back(std::move(style));
  if (const std::string_view extra = trimmed(additionalPrompt); !extra.empty()) parts.emplace_back(extra);
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '\n';
    out += part;
  }
  return out;
}

// A valid stored choice wins over the tenant's default. Other stored text counts as no choice, so
// an unknown mode cannot reach the caller.
std::string effectiveInterfaceMode(const JSONValue& account, const std::vector<std::string>& roles,
                                   const JSONValue& tenant) {
  if (const auto stored = account.string(keys::kInterfaceMode); stored && (*stored == "basic" || *stored == "advanced"))
    return *stored;
  const bool student = std::find(roles.begin(), roles.end(), "leerling") != roles.end();
  // A tenant without this setting yields an empty optional, which differs from "basic", so the
  // student falls through to "advanced".
  if (student && tenant.string(keys::kStudentDefaultView) == std::optional<std::string>("basic")) return "basic";
  return "advanced";
}

// Erasing before adding keeps a code in the list at most once, even when it is switched off twice.
// Switching "a" off in ["a", "b"] gives ["b", "a"]; switching on a code that is not listed changes
// nothing.
std::vector<std::string> togglingVoiceChatbot(std::vector<std::string> disabled, std::string_view code, bool enabled) {
  std::erase(disabled, std::string(code));
  if (!enabled) disabled.emplace_back(code);
  return disabled;
}

// Matches parts of the name regardless of case, and the order of the tests decides when several
// fit: "Vertex Claude" is "anthropic" because "claude" is tested before "vertex". Names that match
// nothing, the empty one included, become "european".
std::string providerKey(std::string_view provider) {
  const std::string p = lowered(provider);
  if (contains(p, "openai") || contains(p, "azure")) return "openai";
  if (contains(p, "anthropic") || contains(p, "claude")) return "anthropic";
  if (contains(p, "google") || contains(p, "gemini") || contains(p, "vertex")) return "google";
  return "european";
}

// Reverses providerFamily by exact, case-sensitive name. Unlike providerKey it does not guess:
// "Mistral" comes back as "Mistral", not as "european".
std::string catalogKey(std::string_view family) {
  if (family == "OpenAI") return "openai";
  if (family == "Anthropic") return "anthropic";
  if (family == "Google") return "google";
  if (family == "Other") return "european";
  return std::string(family);
}

// Unknown and empty modes read as auto. The views point at string literals, so callers may keep
// them.
std::string_view toolStateLabelKey(std::string_view mode) {
  if (mode == "enabled") return "TOOLS.ON";
  if (mode == "disabled") return "TOOLS.OFF";
  if (mode == "hidden") return "TOOLS.HIDDEN";
  return "TOOLS.AUTO";
}

// Since providerKey matches parts of a name, this takes model names as well as provider names:
// "claude-x" gives "Anthropic".
std::string providerFamily(std::string_view name) {
  const std::string key = providerKey(name);
  if (key == "openai") return "OpenAI";
  if (key == "anthropic") return "Anthropic";
  if (key == "google") return "Google";
  return "Other";
}

// These are the four names providerFamily can return and catalogKey translates; the three must
// change together.
const std::vector<std::string>& toolFamilies() {
  static const std::vector<std::string> families{"OpenAI", "Anthropic", "Google", "Other"};
  return families;
}

// The ids are the keys providerKey returns; a card with another id has no page.
std::optional<std::string> ProviderCard::newsURL() const {
  static const std::map<std::string, std::string, std::less<>> pages{
      {"openai", "https://openai.com/news/"},
      {"anthropic", "https://www.anthropic.com/news"},
      {"google", "https://blog.google/technology/ai/"},
      {"european", "https://mistral.ai/news"}};
  if (const auto it = pages.find(id); it != pages.end()) return it->second;
  return std::nullopt;
}

// The text models alone decide which cards exist and in what order. A provider with only image or
// speech models gets no card.
std::vector<ProviderCard> providerCards(const std::vector<chatmodel::DesktopModel>& text,
                                        const std::vector<chatmodel::DesktopModel>& image,
                                        const std::vector<chatmodel::DesktopModel>& speech) {
  std::vector<std::string> order;
  for (const auto& model : text) {
    std::string key = providerKey(model.provider);
    if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(std::move(key));
  }
  const auto of = [](const std::vector<chatmodel::DesktopModel>& models, const std::string& key) {
    std::vector<chatmodel::DesktopModel> out;
    for (const auto& model : models)
      if (providerKey(model.provider) == key) out.push_back(model);
    return out;
  };
  std::vector<ProviderCard> cards;
  for (const std::string& key : order) {
    // Anthropic's card borrows Google's image and speech models. They may appear on both cards,
    // and the lists are empty when the tenant has no such Google models.
    const std::string media = key == "anthropic" ? "google" : key;
    cards.push_back({key, of(text, key), of(image, media), of(speech, media)});
  }
  return cards;
}

// A kind without models leaves its fields out instead of blanking them, so a merging write keeps
// the stored favourite. The emptiness checks also guard front().
JSONValue providerChoiceFields(const ProviderCard& card) {
  JSONValue fields = JSONValue::object();
  if (!card.text.empty()) {
    fields[keys::kFavoriteTextProvider] = card.id;
    fields[keys::kFavoriteTextModel] = card.text.front().identifier;
  }
  if (!card.image.empty()) {
    // Must name the provider whose models providerCards put on the card, or the stored provider
    // and model would not belong together.
    fields[keys::kFavoriteImageProvider] = card.id == "anthropic" ? std::string("google") : card.id;
    fields[keys::kFavoriteImageModel] = card.image.front().identifier;
  }
  return fields;
}

// All or nothing: one family that is no object, or one mode that is no text, discards the whole
// map. {"OpenAI": {"a": "auto"}, "Google": 5} reads as empty, not as OpenAI's part.
std::map<std::string, chatmodel::ToolModes, std::less<>> familyToolModes(const JSONValue* value) {
  std::map<std::string, chatmodel::ToolModes, std::less<>> out;
  if (value == nullptr || !value->isObject()) return out;
  for (const auto& [family, modes] : *value->objectValue()) {
    if (!modes.isObject()) return {};
    chatmodel::ToolModes map;
    for (const auto& [tool, mode] : *modes.objectValue()) {
      if (!mode.isString()) return {};
      map[tool] = *mode.stringValue();
    }
    out[family] = std::move(map);
  }
  return out;
}

// Writes each known family, with an empty object when it has no modes, and drops families not in
// the list. When no modes are left at all the result is null, which familyToolModes reads back as
// an empty map.
JSONValue storedFamilyToolModes(const std::map<std::string, chatmodel::ToolModes, std::less<>>& families,
                                const std::vector<std::string>& knownFamilies) {
  JSONValue stored = JSONValue::object();
  bool any = false;
  for (const std::string& family : knownFamilies) {
    JSONValue modes = JSONValue::object();
    if (const auto it = families.find(family); it != families.end()) {
      for (const auto& [tool, mode] : it->second) modes[tool] = mode;
      any = any || !it->second.empty();
    }
    stored[family] = std::move(modes);
  }
  return any ? stored : JSONValue(nullptr);
}

bool integrationAccess(const JSONValue* limits, const JSONValue* person, bool student) {
  // Without a limits record the organisation granted nothing, and a person
  // record cannot grant more than that.
  if (limits == nullptr) return false;
  // The role picks the flag, and a missing flag means no access. The person record can then
  // overrule it both ways: a false flag with "toegestaan" gives access. Other texts and types
  // leave the role's flag standing.
  const bool allowed = limits->flag(student ? "leerlingMcpToegang" : "medewerkerMcpToegang").value_or(false);
  if (person != nullptr) {
    if (const JSONValue* override = person->member("mcpToegang")) {
      if (const auto flag = override->boolValue()) return *flag;
      if (const std::string* text = override->stringValue()) {
        if (*text == "toegestaan") return true;
        if (*text == "niet-toegestaan") return false;
      }
    }
  }
  return allowed;
}

namespace {

// Returns null for a missing member and for one that is no object. arrayMember accepts that null,
// so the two chain without checks in between. The pointer refers into `value`.
const JSONValue* objectMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.isObject() ? value.member(key) : nullptr;
  return member != nullptr && member->isObject() ? member : nullptr;
}

// The elements of an array member; none for anything else.
const JSONValue::Array& arrayMember(const JSONValue* value, std::string_view key) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const JSONValue::Array none;
  const JSONValue* member = value != nullptr && value->isObject() ? value->member(key) : nullptr;
  return member != nullptr && member->arrayValue() != nullptr ? *member->arrayValue() : none;
}

std::vector<std::string> textElements(const JSONValue::Array& items) {
  std::vector<std::string> out;
  for (const JSONValue& item : items)
    if (const std::string* text = item.stringValue()) out.push_back(*text);
  return out;
}

// An entry without a transport, or with one that is no text, counts as remote.
bool isLocalServer(const JSONValue& entry) {
  const JSONValue* transport = entry.member("transport");
  return transport != nullptr && transport->stringValue() != nullptr && *transport->stringValue() == "stdio";
}

}  // namespace

std::string serverEntryID(const JSONValue& entry) { return foundation::connectorRecordID(entry); }

// Keeps the tenant's order and lets through the types the catalogue knows. Without a catalogue
// nothing is offered.
std::vector<std::string> offeredConnectorTypes(const JSONValue& tenant,
                                               const std::optional<chatmodel::NativeSettingsCatalog>& catalog,
                                               bool access) {
  if (!access || !catalog) return {};
  // A domain of spaces counts as none, which withholds the three Google types. Copying into a
  // string matters: trimmed returns a view of a temporary that ends with this statement.
  const std::string domain(trimmed(tenant.string("googleWorkspaceDomein").value_or("")));
  std::vector<std::string> out;
  for (const std::string& type : textElements(arrayMember(objectMember(tenant, "mcpConnectors"), "enabledConnectors"))) {
    if (domain.empty() && (type == "google_calendar" || type == "google_drive" || type == "google_mail")) continue;
    const bool known = std::any_of(catalog->connectors.begin(), catalog->connectors.end(),
                                   [&](const auto& connector) { return connector.type == type; });
    if (known) out.push_back(type);
  }
  return out;
}

// The user's own servers go in first, then the tenant's servers the user chose. The later pass
// keeps the first entry per key, so on a clash the user's own entry wins.
std::vector<JSONValue> agentServerEntries(const JSONValue& account, const JSONValue& tenant, bool access) {
  if (!access) return {};
  std::vector<JSONValue> joined;
  for (const JSONValue& entry : arrayMember(&account, "mcpServers"))
    if (entry.isObject() && !isLocalServer(entry) && !serverSwitchedOff(entry)) joined.push_back(entry);
  const auto chosen =
      textElements(arrayMember(objectMember(account, "mcpIntegrationPreferences"), "enabledEnvironmentMcpServerIds"));
  for (const JSONValue& entry : arrayMember(&tenant, "mcpServers")) {
    // The object test must come first, because the later tests read members. A tenant entry needs
    // a connectorId; a user's entry may lack one.
    if (!entry.isObject() || entry.objectValue()->empty() || serverSwitchedOff(entry) || isLocalServer(entry) ||
        !entry.string("connectorId"))
      continue;
    if (std::find(chosen.begin(), chosen.end(), serverEntryID(entry)) != chosen.end()) joined.push_back(entry);
  }
  std::vector<JSONValue> out;
  std::vector<std::string> seen;
  for (JSONValue& entry : joined) {
    // Entries without a connectorId are compared by their entry id. A personal and a tenant server
    // that both carry connectorId "c1" come out as one, the personal one.
    std::string key = entry.string("connectorId").value_or(serverEntryID(entry));
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(std::move(key));
    out.push_back(std::move(entry));
  }
  return out;
}

// Keeps the order of the user's choices. A chosen type the tenant no longer offers is skipped here
// while the stored choice stays, so it returns once offered again.
std::vector<std::string> agentConnectorTypes(const JSONValue& account, const JSONValue& tenant,
                                             const std::optional<chatmodel::NativeSettingsCatalog>& catalog,
                                             bool access) {
  const auto offered = offeredConnectorTypes(tenant, catalog, access);
  std::vector<std::string> out;
  for (const std::string& type :
       textElements(arrayMember(objectMember(account, "mcpIntegrationPreferences"), "enabledConnectors")))
    if (std::find(offered.begin(), offered.end(), type) != offered.end()) out.push_back(type);
  return out;
}

// Each text falls back step by step: the title from translation to record to `label`, the
// description from translation to edition to record to empty.
ModelSheetValues modelSheetValues(const core::JSONValue& raw, std::string_view label, std::string_view language,
                                  std::string_view edition) {
  // Accepts null and non-objects, so a missing translation or edition block simply moves on to the
  // next fallback.
  const auto text = [](const core::JSONValue* value, std::string_view key) -> std::optional<std::string> {
    if (value == nullptr || !value->isObject()) return std::nullopt;
    return value->string(key);
  };
  const core::JSONValue* translations = raw.isObject() ? raw.member("translations") : nullptr;
  const core::JSONValue* translated =
      translations != nullptr && translations->isObject() ? translations->member(language) : nullptr;
  ModelSheetValues values;
  values.title = text(translated, "titel").value_or(text(&raw, "titel").value_or(std::string(label)));
  const core::JSONValue* perEdition = raw.isObject() ? raw.member("omschrijvingen") : nullptr;
  values.description =
      text(translated, "omschrijving").value_or(text(perEdition, edition).value_or(text(&raw, "omschrijving").value_or("")));
  const core::JSONValue* profile = raw.isObject() ? raw.member("profile") : nullptr;
  if (profile != nullptr && profile->isObject()) {
    // Without "uiScores" the percents keep their default. With it there are three values in the
    // fixed key order, and a missing score counts as 0.
    if (const core::JSONValue* scores = profile->member("uiScores")) {
      std::vector<double> percents;
      for (const char* key : {"snelheid", "intelligentie", "kosten"}) {
        const std::optional<double> score = scores->isObject() ? scores->number(key) : std::nullopt;
        // One point is 20 percent: 3.5 gives 70, while 6 would give 120 and is held at 100.
        percents.push_back(score ? std::clamp(*score * 20.0, 0.0, 100.0) : 0.0);
      }
      values.scorePercents = std::move(percents);
    }
    // Skips entries that are no text: ["16:9", 4, "1:1"] gives "16:9, 1:1".
    const auto joined = [&](std::string_view key) {
      std::string out;
      if (const core::JSONValue* list = profile->member(key); list != nullptr && list->isArray())
        for (const core::JSONValue& entry : *list->arrayValue())
          if (entry.isString()) out += (out.empty() ? "" : ", ") + *entry.stringValue();
      return out;
    };
    values.aspectRatios = joined("aspectRatios");
    values.aliases = joined("aliases");
  }
  values.link = text(&raw, "externeLink").value_or("");
  return values;
}

// An unknown key is returned unchanged.
std::string answerPreferenceLabelKey(std::string_view key) {
  static const std::map<std::string, std::string, std::less<>> labels{
      {"antwoordBasisstijl", "DASHBOARD.ONBOARDING.STYLE_LABEL"},
      {"antwoordToon", "DASHBOARD.ONBOARDING.TONE_LABEL"},
      {"antwoordOpmaak", "DASHBOARD.ONBOARDING.FORMAT_LABEL"},
      {"antwoordEmojis", "DASHBOARD.ONBOARDING.EMOJI_LABEL"}};
  const auto found = labels.find(key);
  return found == labels.end() ? std::string(key) : found->second;
}

// Fills either a message key with parameters or finished text, depending on the state. An unknown
// state sets neither and only allows a check, which "downloading" alone forbids.
UpdateStatus updateStatus(std::string_view state, std::string_view currentVersion,
                          const std::optional<std::string>& latestVersion, const std::optional<std::string>& error,
                          std::string_view productName) {
  UpdateStatus status;
  status.canCheck = state != "downloading";
  if (state == "available" || state == "downloading" || state == "installerOpened") {
    status.key = "LOCAL.DESKTOP.UPDATE.VERSION_AVAILABLE";
    status.params = {{"current", std::string(currentVersion)}, {"latest", latestVersion.value_or("")}};
  } else if (state == "error") {
    status.text = error.value_or("");
    status.isError = true;
  } else if (state == "upToDate") {
    status.text = std::string(productName) + " Desktop " + std::string(currentVersion) + " \u2713";
  }
  return status;
}

// Works byte by byte. The unsigned char parameter matters: std::tolower has undefined behaviour
// for negative values, which bytes above 127 can be in a plain char.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Needs an explicit boolean false; a missing or non-boolean "enabled" counts as switched on.
// Callers here check first that the entry is an object.
bool serverSwitchedOff(const JSONValue& entry) {
  const JSONValue* enabled = entry.member("enabled");
  return enabled != nullptr && enabled->boolValue() == std::optional<bool>(false);
}

// A missing configuration and one that is no object both give nullopt, so a returned value can be
// read as an object without another check.
std::optional<JSONValue> tenantModelConfig(const app::session::SchoolSession& session) {
  const auto it = session.tenant.find(keys::kModelConfig);
  if (it == session.tenant.end()) return std::nullopt;
  JSONValue config = it->second.toJSON();
  if (!config.isObject()) return std::nullopt;
  return config;
}

}  // namespace corvane::settings
