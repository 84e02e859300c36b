#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/desktop_model.h"
#include "chatmodel/settings_catalog.h"
#include "corvane/core/json_value.h"
#include "session/school_session.h"

namespace corvane::settings {

// Names of the user settings document ("accounts"/<uid>) and the tenant
// records the settings read. One place for the keys.
namespace keys {
inline constexpr std::string_view kAccounts = "accounts";
inline constexpr std::string_view kLimits = "limieten";
inline constexpr std::string_view kSystemPrompt = "systeemPrompt";
inline constexpr std::string_view kAdditionalPrompt = "aanvullendeSysteemPrompt";
inline constexpr std::string_view kLanguage = "languagePreference";
inline constexpr std::string_view kInterfaceMode = "interfaceMode";
inline constexpr std::string_view kVoiceSupport = "heeftSpraakOndersteuning";
inline constexpr std::string_view kFileNotifications = "notificatieVerwerkingBestand";
inline constexpr std::string_view kDisabledVoiceBots = "disabledDefaultSpraakChatbots";
inline constexpr std::string_view kProviderTools = "providerToolSettings";
inline constexpr std::string_view kModelConfig = "aiModelConfig";
inline constexpr std::string_view kStudentDefaultView = "leerlingStandaardWeergave";
inline constexpr std::string_view kFavoriteTextProvider = "favorietTaalProvider";
inline constexpr std::string_view kFavoriteTextModel = "favorietTaalmodel";
inline constexpr std::string_view kFavoriteImageProvider = "favorietBeeldProvider";
inline constexpr std::string_view kFavoriteImageModel = "favorietBeeldmodel";
inline constexpr std::string_view kStandard = "standaard";
}  // namespace keys

// ASCII lower case, as names, providers and paths are compared.
std::string lowered(std::string_view text);

// The four answer preferences, in the order the system prompt lists them.
const std::vector<std::string>& answerPreferenceKeys();

// The preference's stored text, else "standaard".
std::string answerPreference(const core::JSONValue& account, std::string_view key);

// The label key of an answer preference's picker; another key unchanged.
std::string answerPreferenceLabelKey(std::string_view key);

// The answer-style sentences of `preferences` and then the trimmed
// additional prompt, each only when not empty, joined by line feeds.
std::string composedSystemPrompt(const std::map<std::string, std::string>& preferences,
                                 std::string_view additionalPrompt);

// "basic" or "advanced": the stored mode when it is one of those, else
// "basic" for a student whose tenant shows students the basic view.
std::string effectiveInterfaceMode(const core::JSONValue& account, const std::vector<std::string>& roles,
                                   const core::JSONValue& tenant);

// The switched-off default voice chatbots after switching `code` on or off:
// every `code` removed, then appended once when switched off.
std::vector<std::string> togglingVoiceChatbot(std::vector<std::string> disabled, std::string_view code, bool enabled);

// "openai", "anthropic", "google" or "european" for a model's provider name.
std::string providerKey(std::string_view provider);
// "OpenAI", "Anthropic", "Google" or "Other" for a provider or model name.
std::string providerFamily(std::string_view name);
// The provider families of the tool settings.
const std::vector<std::string>& toolFamilies();
// The catalogue keys its tool lists by provider key ("openai"); the
// document and the tenant policy by family ("OpenAI").
std::string catalogKey(std::string_view family);
// The text key of a tool mode: "enabled" is on, "disabled" off, "hidden"
// hidden, anything else (or none) automatic.
std::string_view toolStateLabelKey(std::string_view mode);

// One offered AI provider with its models, in the model catalogue's order.
struct ProviderCard {
  std::string id;
  std::vector<chatmodel::DesktopModel> text, image, speech;
  // The provider's public news page, or none.
  std::optional<std::string> newsURL() const;
};
// Cards for the providers of the text models, first appearance first; the
// Anthropic card shows Google's image and speech models.
std::vector<ProviderCard> providerCards(const std::vector<chatmodel::DesktopModel>& text,
                                        const std::vector<chatmodel::DesktopModel>& image,
                                        const std::vector<chatmodel::DesktopModel>& speech);
// The fields that make `card` the default provider; empty when the card
// has no text and no image model.
core::JSONValue providerChoiceFields(const ProviderCard& card);

// A family map read from a document value: families to tool-mode maps of
// strings; anything else counts as empty.
std::map<std::string, chatmodel::ToolModes, std::less<>> familyToolModes(const core::JSONValue* value);
// The value stored for a whole family map: one entry per known family (the
// others dropped), or null when every family's map is empty.
core::JSONValue storedFamilyToolModes(const std::map<std::string, chatmodel::ToolModes, std::less<>>& families,
                                      const std::vector<std::string>& knownFamilies);

// Whether staff ("medewerkerMcpToegang") or students ("leerlingMcpToegang")
// may use integrations by the tenant's limits record, with the person
// record's "mcpToegang" overriding it (a Boolean, "toegestaan" or
// "niet-toegestaan"). Without a limits record nobody has access, whatever
// the person record says.
bool integrationAccess(const core::JSONValue* limits, const core::JSONValue* person, bool student);

// An MCP server entry the user switched off: "enabled" is false (a missing
// flag leaves it on).
bool serverSwitchedOff(const core::JSONValue& entry);

// The identity of an MCP server entry: its "id" string, else its
// "connectorId" string, else empty.
std::string serverEntryID(const core::JSONValue& entry);

// The connector types the organisation offers (the tenant record's
// "mcpConnectors"."enabledConnectors" the catalogue knows, in that order;
// the Google types only with a "googleWorkspaceDomein"). Empty without
// access.
std::vector<std::string> offeredConnectorTypes(const core::JSONValue& tenant,
                                               const std::optional<chatmodel::NativeSettingsCatalog>& catalog,
                                               bool access);

// What an agent run connects, from the user settings document and the
// tenant record; both empty without access.
//  - servers: the user's remote servers not switched off ("enabled" false),
//    then the organisation's usable servers the user switched on
//    ("mcpIntegrationPreferences"."enabledEnvironmentMcpServerIds"); one
//    entry per "connectorId" (else identity), the first kept.
//  - connector types: the user's "mcpIntegrationPreferences".
//    "enabledConnectors" the organisation still offers, in the user's order.
std::vector<core::JSONValue> agentServerEntries(const core::JSONValue& account, const core::JSONValue& tenant,
                                                bool access);
std::vector<std::string> agentConnectorTypes(const core::JSONValue& account, const core::JSONValue& tenant,
                                             const std::optional<chatmodel::NativeSettingsCatalog>& catalog,
                                             bool access);

// What the model information sheet shows of a model's configuration
// record: the title and description in `language` (the title of that
// language even when empty), the three scores as bar percentages 0 to 100
// (none: the record has no score profile), and the joined aspect ratios and
// aliases (empty: no row).
struct ModelSheetValues {
  std::string title, description;
  std::optional<std::vector<double>> scorePercents;  // speed, intelligence, cost
  std::string aspectRatios, aliases, link;
};
ModelSheetValues modelSheetValues(const core::JSONValue& raw, std::string_view label, std::string_view language,
                                  std::string_view edition);

// The update row of the Advanced tab for the updater's state ("idle",
// "disabled", "upToDate", "available", "downloading", "installerOpened",
// "error"): a text key with its parameters, or a text shown as it is; the
// error in red; the check button off while a download runs.
struct UpdateStatus {
  std::string key;
  std::map<std::string, std::string> params;
  std::string text;
  bool isError = false;
  bool canCheck = true;
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};
UpdateStatus updateStatus(std::string_view state, std::string_view currentVersion,
                          const std::optional<std::string>& latestVersion, const std::optional<std::string>& error,
                          std::string_view productName);

// The tenant's model configuration ("aiModelConfig"), when it is an object:
// what the model catalogue is asked with.
std::optional<core::JSONValue> tenantModelConfig(const app::session::SchoolSession& session);

}  // namespace corvane::settings
