/*
 * Holds the fixed table of local MCP servers that may be set up, and the rules that tie a
 * configuration to it. MCPServerConfig::make() combines a preset with the user's field values, and
 * validate() checks the outcome against the same preset. approvalFingerprint() hashes what was
 * agreed to, and a stored server counts as approved only while its contents still give that hash.
 * The table and name sets are built on first use and not changed afterwards.
 */
#include "corvane/integrations/mcp/mcp_presets.h"

#include <algorithm>
#include <set>

#include "corvane/core/sha.h"
#include "corvane/integrations/mcp/mcp_tool_text.h"
#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations {
namespace {

// Names must be in lower case here, because validate() lowers the program name before looking it
// up.
const std::set<std::string>& shellCommandNames() {
  static const std::set<std::string> names = {"sh",  "bash",       "zsh",        "cmd",  "cmd.exe",
                                              "powershell", "powershell.exe", "pwsh", "pwsh.exe"};
  return names;
}

const std::set<std::string>& inlineScriptFlags() {
  static const std::set<std::string> flags = {"-c", "-e", "--eval", "--execute"};
  return flags;
}

constexpr std::size_t kMaxArguments = 64;
constexpr std::size_t kMaxVariables = 32;
constexpr std::size_t kMaxFieldUnits = 4096;

// One pass over the template: a value put in is never scanned again, so a
// value that itself looks like a placeholder stays literal.
std::string replacedPlaceholders(const std::string& text, const std::map<std::string, std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '{') {
      const auto close = text.find('}', i);
      if (close != std::string::npos) {
        // An unknown name leaves the brace as text and the scan moves on by one character. With A
        // set to "x", "{A}-{B}" becomes "x-{B}", and "{{A}" becomes "{x", since the second brace
        // gets its own try.
        if (const auto it = values.find(text.substr(i + 1, close - i - 1)); it != values.end()) {
          out += it->second;
          i = close + 1;
          replaced = true;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

OrderedJSON orderedStringArray(const std::vector<std::string>& texts) {
  OrderedJSON::Array array;
  for (const auto& text : texts) array.emplace_back(text);
  return OrderedJSON(std::move(array));
}

}  // namespace

// Commands and arguments are compared exactly by validate(). Changing a pinned version here makes
// approvedServer() refuse entries stored with the old arguments until install() stores the new
// ones. The ID also serves as the server ID, so it must be unique and pass validateIdentifier().
const std::vector<MCPPreset>& MCPPreset::all() {
  static const std::vector<MCPPreset> presets = {
      {"microsoft-365", "Microsoft 365", "npx", {"-y", "@softeria/ms-365-mcp-server@0.131.1", "--org-mode"}, {}, {},
       {"Outlook, OneDrive, Teams en SharePoint lezen en wijzigen"}, {}},
      {"google-workspace",
       "Google Workspace",
       "uvx",
       {"workspace-mcp==1.22.0", "--tool-tier", "complete"},
       {{"GOOGLE_OAUTH_CLIENT_ID", "{GOOGLE_OAUTH_CLIENT_ID}"},
        {"GOOGLE_OAUTH_CLIENT_SECRET", "{GOOGLE_OAUTH_CLIENT_SECRET}"}},
       {"GOOGLE_OAUTH_CLIENT_ID", "GOOGLE_OAUTH_CLIENT_SECRET"},
       {"Gmail, Agenda, Drive, Docs en Sheets lezen en wijzigen"},
       {}},
      {"nextcloud",
       "Nextcloud",
       "uvx",
       {"nextcloud-mcp-server==0.138.1", "run", "--transport", "stdio"},
       {{"NEXTCLOUD_HOST", "{NEXTCLOUD_HOST}"},
        {"NEXTCLOUD_USERNAME", "{NEXTCLOUD_USERNAME}"},
        {"NEXTCLOUD_PASSWORD", "{NEXTCLOUD_PASSWORD}"}},
       {"NEXTCLOUD_HOST", "NEXTCLOUD_USERNAME", "NEXTCLOUD_PASSWORD"},
       {"Nextcloud-bestanden, agenda en contacten lezen en wijzigen"},
       {}},
      {"puppeteer", "Puppeteer Browser", "npx", {"-y", "@modelcontextprotocol/server-puppeteer@2025.5.12"}, {}, {},
       {"browserpagina\u2019s openen en bedienen"}, {}},
      {"memory",
       "Memory",
       "npx",
       {"-y", "@modelcontextprotocol/server-memory@2026.1.26"},
       {{"MEMORY_FILE_PATH", "{MEMORY_FILE_PATH}"}},
       {},
       {"een lokale kennisgraaf met voorkeuren, projecten en relaties lezen en wijzigen"},
       {}},
  };
  return presets;
}

std::optional<MCPPreset> MCPPreset::preset(const std::string& id) {
  for (const auto& preset : all())
    if (preset.id == id) return preset;
  return std::nullopt;
}

// Required fields come first, then the environment keys not yet listed. For "google-workspace" the
// four candidates shrink to two; for "memory" the result is empty, because make() fills in the
// file path itself.
std::vector<std::string> MCPPreset::configurableFields() const {
  std::vector<std::string> candidates = requiredFields;
  for (const auto& [key, value] : env) candidates.push_back(key);  // std::map: ascending
  std::vector<std::string> out;
  for (const auto& field : candidates)
    if (field != "MEMORY_FILE_PATH" && std::find(out.begin(), out.end(), field) == out.end()) out.push_back(field);
  return out;
}

// Checks names only, not values, and an empty map passes. Keys missing from the map are not
// reported.
bool MCPPreset::allowsEnvironmentKeys(const std::map<std::string, std::string>& variables) const {
  return std::all_of(variables.begin(), variables.end(), [&](const auto& entry) { return env.count(entry.first) > 0; });
}

std::map<std::string, std::string> MCPPreset::resolvedEnvironment(
    const std::map<std::string, std::string>& values) const {
  std::map<std::string, std::string> out;
  // Each key of the preset appears in the result. One without a given value keeps its placeholder
  // text.
  for (const auto& [key, value] : env) out[key] = replacedPlaceholders(value, values);
  return out;
}

// The text hashed must be the same for equal configurations: the fields have a fixed order and
// std::map yields the variables sorted by key. Argument order counts. Changing a field name or the
// order here voids the stored approvals. The ID and display name are left out, so a new display
// name keeps an approval, while a reworded capability ends it.
std::string MCPServerConfig::approvalFingerprint() const {
  OrderedJSON::Object variables;
  for (const auto& [key, value] : env) variables.emplace_back(key, OrderedJSON(value));
  const OrderedJSON fingerprinted = OrderedJSON::object({
      {"presetId", OrderedJSON(presetId)},
      {"command", OrderedJSON(command)},
      {"args", orderedStringArray(args)},
      {"env", OrderedJSON(std::move(variables))},
      {"filesystemScopes", orderedStringArray(filesystemScopes)},
      {"capabilities", orderedStringArray(capabilities)},
  });
  return core::sha256Hex(fingerprinted.compactText());
}

std::vector<std::string> MCPServerConfig::environmentKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : env) keys.push_back(key);
  return keys;
}

void MCPServerConfig::validateIdentifier(const std::string& value, const std::string& label) {
  const auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  // The test for an empty value must come first, as front() needs at least one character. Accepted
  // are 1 to 128 ASCII characters starting with a letter or digit: "microsoft-365" passes, ".."
  // does not.
  bool valid = !value.empty() && value.size() <= 128 && alnum(value.front());
  for (std::size_t i = 1; valid && i < value.size(); ++i)
    valid = alnum(value[i]) || value[i] == '.' || value[i] == '_' || value[i] == '-';
  if (!valid) throw MCPManagerError(label + " is ongeldig.");
}

MCPServerConfig MCPServerConfig::make(const std::string& presetId, const std::map<std::string, std::string>& given,
                                      const std::string& memoryFile) {
  validateIdentifier(presetId, "Preset-ID");
  const std::optional<MCPPreset> preset = MCPPreset::preset(presetId);
  if (!preset) throw MCPManagerError("Deze lokale MCP-preset is niet toegestaan.");
  std::map<std::string, std::string> values = given;
  // Replaces a path the caller may have given, so the manager decides where the file lies. For
  // other presets the same field is rejected below as unknown.
  if (presetId == "memory") values["MEMORY_FILE_PATH"] = memoryFile;

  // Required fields plus the remaining environment keys, each once: two names for
  // "google-workspace", one for "memory".
  std::vector<std::string> allowed = preset->requiredFields;
  for (const auto& [name, value] : preset->env)
    if (std::find(preset->requiredFields.begin(), preset->requiredFields.end(), name) == preset->requiredFields.end())
      allowed.push_back(name);
  for (const auto& [name, value] : values)
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
      throw MCPManagerError("Onbekend configuratieveld: " + name);

  std::map<std::string, std::string> resolved;
  for (const auto& name : allowed) {
    const auto it = values.find(name);
    // An empty value counts as missing: it is an error for a required field, and an optional one
    // is skipped.
    if (it == values.end() || it->second.empty()) {
      if (std::find(preset->requiredFields.begin(), preset->requiredFields.end(), name) != preset->requiredFields.end())
        throw MCPManagerError("Verplicht configuratieveld ontbreekt: " + name);
      continue;
    }
    // A length of exactly 4096 units passes and 4097 fails. A NUL is refused because environment
    // strings end at the first one, which would cut the value short.
    if (utf16Length(it->second) > kMaxFieldUnits || it->second.find('\0') != std::string::npos)
      throw MCPManagerError("Ongeldige waarde voor configuratieveld: " + name);
    resolved[name] = it->second;
  }

  MCPServerConfig config;
  config.id = presetId;
  config.presetId = presetId;
  config.name = preset->name;
  config.command = preset->command;
  // The arguments in the table hold no placeholders, so they come through unchanged, as the exact
  // comparison in validate() requires.
  for (const auto& argument : preset->args) config.args.push_back(replacedPlaceholders(argument, resolved));
  config.env = preset->resolvedEnvironment(resolved);
  config.filesystemScopes = preset->filesystemScopes;
  // The fallback keeps the list from being empty. Its text becomes part of the fingerprint.
  config.capabilities = preset->capabilities.empty() ? std::vector<std::string>{"MCP tools uitvoeren"} : preset->capabilities;
  validate(config.command, config.args, config.env, *preset);
  return config;
}

// Runs when a configuration is made, when it is installed, and again when a stored one is about to
// be started. It throws at the first rule broken and returns nothing on success.
void MCPServerConfig::validate(const std::string& command, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env, const MCPPreset& preset) {
  // Takes the part after the last slash, or the whole command if there is none, so "/bin/BASH" is
  // looked up as "bash". Checking for shells before comparing with the preset gives them their own
  // message, and would also catch a shell entered in the table.
  std::string program = command.substr(command.find_last_of('/') == std::string::npos ? 0 : command.find_last_of('/') + 1);
  std::transform(program.begin(), program.end(), program.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  if (shellCommandNames().count(program))
    throw MCPManagerError("Shellcommando\u2019s zijn niet toegestaan voor lokale MCP.");
  if (command != preset.command) throw MCPManagerError("MCP-commando wijkt af van de toegestane preset.");
  if (args.size() > kMaxArguments) throw MCPManagerError("MCP-argumenten zijn ongeldig.");
  for (const auto& argument : args)
    if (inlineScriptFlags().count(argument))
      throw MCPManagerError("Inline scriptuitvoering is niet toegestaan voor lokale MCP.");
  // Number, order and spelling must all match the preset; user values therefore travel only
  // through the environment.
  if (args != preset.args) throw MCPManagerError("MCP-argumenten wijken af van de toegestane preset.");
  if (env.size() > kMaxVariables) throw MCPManagerError("Te veel MCP-omgevingsvariabelen.");
  if (!preset.allowsEnvironmentKeys(env)) throw MCPManagerError("Niet-toegestane MCP-omgevingsvariabele.");
}

// Recomputes the hash from the stored fields, so an entry whose command, arguments or environment
// changed after approval no longer counts. An entry whose preset has left the table is refused
// too, even with a matching hash.
bool MCPStoredServer::isApproved() const {
  return !approvedAt.empty() && !approvalFingerprint.empty() && MCPPreset::preset(config.presetId) &&
         config.approvalFingerprint() == approvalFingerprint;
}

}  // namespace corvane::integrations
