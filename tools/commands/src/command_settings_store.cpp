// The command settings and saved rules of work folders in the runtime
// database.
#include "corvane/commands/command_settings_store.h"

#include <algorithm>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/commands/command_rules.h"
#include "corvane/core/json_value.h"
#include "corvane/core/sha.h"
#include "corvane/core/uuid.h"

namespace corvane::commands {

using agent::AccountScope;
using agent::CommandApprovalMode;
using agent::CommandRule;
using agent::CommandRuleKind;
using agent::CommandWorkspaceSettings;

// The storage case breaks out of the switch to the last return, which also catches a value outside
// the enum, so each path yields an error with a message.
CommandSettingsError CommandSettingsError::of(Code code) {
  switch (code) {
    case Code::invalidRule: return {code, "This command cannot be saved as a rule."};
    case Code::invalidScope: return {code, "Invalid command settings scope"};
    case Code::folderNotApproved: return {code, "Folder is not approved."};
    case Code::automaticNotAllowed: return {code, "Automatic commands are not allowed by the administrator."};
    case Code::noSandbox: return {code, "No sandbox is available on this computer."};
    case Code::ruleNotFound: return {code, "Rule not found."};
    case Code::storage: break;
  }
  return {Code::storage, "Could not access command settings."};
}

namespace {

// These strings are stored in the mode column and load compares against the same ones. Changing
// one here alone would make saved rows read back as ask, because load treats unknown text that
// way.
std::string_view modeText(CommandApprovalMode mode) {
  switch (mode) {
    case CommandApprovalMode::trusted: return "trusted";
    case CommandApprovalMode::sandboxAuto: return "sandbox_auto";
    case CommandApprovalMode::ask: break;
  }
  return "ask";
}

// The text goes into the kind column and also into the rule hash in addRule, so a changed spelling
// would hide existing rules from the duplicate search and make load skip them.
std::string_view kindText(CommandRuleKind kind) { return kind == CommandRuleKind::prefix ? "prefix" : "exact"; }

// One row is kept per workspace key. A conflict overwrites every other column, so a caller that
// wants to change one setting must start from the loaded values. The order of the placeholders
// must match the argument list in write.
constexpr std::string_view kUpsert =
    "INSERT INTO command_workspace_settings (workspace, mode, use_sandbox, allow_network, allow_package_installs, "
    "trust_asked, updated_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(workspace) DO UPDATE SET mode = excluded.mode, use_sandbox = excluded.use_sandbox,\n"
    "  allow_network = excluded.allow_network, allow_package_installs = excluded.allow_package_installs,\n"
    "  trust_asked = excluded.trust_asked, updated_at = excluded.updated_at";

std::size_t characterCount(const std::string& text) { return graphemeCount(text); }

}  // namespace

// JSON keeps the borders between the texts: {"a b"} and {"a", "b"} give different strings, while
// plain joining with spaces would not. The result is hashed into stored keys, so a change of
// format would orphan existing rows.
std::string CommandSettingsStore::jsonArrayString(const std::vector<std::string>& texts) {
  core::JSONValue::Array array;
  for (const auto& t : texts) array.emplace_back(t);
  return core::JSONValue(std::move(array)).jsonString(false);
}

// The same folder gets a separate key for each account, locale and environment. An empty env
// counts as "production", so both spellings reach the same row.
std::string CommandSettingsStore::workspaceKey(const AccountScope& scope, const std::string& workspace) {
  return "scoped:" + core::sha256Hex(jsonArrayString(
                         {scope.uid, scope.locale, scope.env.empty() ? "production" : scope.env, workspace}));
}

// Lengths are counted in graphemes, not bytes. The uid and locale need 1 to 512 of them; env may
// be empty, which workspaceKey maps to its default, and may have at most 128.
bool CommandSettingsStore::isValidScope(const AccountScope& scope) {
  const auto uid = characterCount(scope.uid);
  const auto locale = characterCount(scope.locale);
  return uid >= 1 && uid <= 512 && locale >= 1 && locale <= 512 && characterCount(scope.env) <= 128;
}

// Builds the settings from defaults, then the settings row, then the rules. Without a row the
// sandbox is on and the other switches keep the struct's defaults; rules are still read, since
// addRule does not create a settings row.
CommandWorkspaceSettings CommandSettingsStore::load(const AccountScope& scope, const std::string& workspace) const {
  const std::string key = workspaceKey(scope, workspace);
  auto& db = store_->db();
  CommandWorkspaceSettings settings;
  settings.workspace = workspace;
  settings.useSandbox = true;
  if (const auto row = db.queryOne(
          "SELECT mode, use_sandbox, allow_network, allow_package_installs, trust_asked FROM "
          "command_workspace_settings WHERE workspace = ?",
          {key})) {
    const auto mode = row->string("mode");
    // A missing or unknown mode falls back to ask, so damaged data never turns on automatic runs.
    settings.mode = mode == "trusted"        ? CommandApprovalMode::trusted
                    : mode == "sandbox_auto" ? CommandApprovalMode::sandboxAuto
                                             : CommandApprovalMode::ask;
    settings.useSandbox = row->flag("use_sandbox");
    settings.allowNetwork = row->flag("allow_network");
    settings.allowPackageInstalls = row->flag("allow_package_installs");
    settings.trustAsked = row->flag("trust_asked");
  }
  // The id breaks ties between rules saved in the same millisecond, which keeps the order stable
  // from one load to the next.
  for (const auto& row : db.query(
           "SELECT id, kind, tokens, created_at FROM command_rules WHERE workspace = ? ORDER BY created_at ASC, id ASC",
           {key})) {
    const auto id = row.string("id");
    const auto kind = row.string("kind");
    if (!id || !(kind == "exact" || kind == "prefix")) continue;
    std::optional<std::vector<std::string>> tokens;
    try {
      // A token list that cannot be opened costs only its own rule; the exception must not make
      // the whole folder's settings unreadable.
      tokens = store_->openTokenList(row.data("tokens"));
    } catch (const std::exception&) {
      continue;
    }
    const CommandRuleKind ruleKind = kind == "prefix" ? CommandRuleKind::prefix : CommandRuleKind::exact;
    // Stored rules pass the same check as new ones, so a rule that no longer satisfies isValidRule
    // has no effect even though its row remains.
    if (!tokens || !CommandRules::isValidRule(ruleKind, *tokens)) continue;
    settings.rules.push_back(CommandRule{*id, ruleKind, std::move(*tokens), row.integer("created_at").value_or(0)});
  }
  return settings;
}

// Stores only the settings row. The rules in the struct are ignored here; they change through
// addRule and deleteRule.
void CommandSettingsStore::write(const std::string& key, const CommandWorkspaceSettings& s) const {
  store_->db().execute(kUpsert, {key, std::string(modeText(s.mode)), s.useSandbox, s.allowNetwork,
                                 s.allowPackageInstalls, s.trustAsked, store_->nowMillis()});
}

// Fields missing from the patch keep their loaded value. The second load returns what the database
// now holds, including the rules.
CommandWorkspaceSettings CommandSettingsStore::update(const AccountScope& scope, const std::string& workspace,
                                                      const CommandSettingsPatch& patch,
                                                      std::optional<bool> trustAsked) const {
  CommandWorkspaceSettings s = load(scope, workspace);
  if (patch.mode) s.mode = *patch.mode;
  if (patch.useSandbox) s.useSandbox = *patch.useSandbox;
  if (patch.allowNetwork) s.allowNetwork = *patch.allowNetwork;
  if (patch.allowPackageInstalls) s.allowPackageInstalls = *patch.allowPackageInstalls;
  if (trustAsked) s.trustAsked = *trustAsked;
  write(workspaceKey(scope, workspace), s);
  return load(scope, workspace);
}

// Saving the same rule twice is harmless: the second call returns the id and creation time of the
// first.
CommandRule CommandSettingsStore::addRule(const AccountScope& scope, const std::string& workspace,
                                          CommandRuleKind kind, const std::vector<std::string>& tokens) const {
  if (!CommandRules::isValidRule(kind, tokens)) throw CommandSettingsError::of(CommandSettingsError::Code::invalidRule);
  const std::string key = workspaceKey(scope, workspace);
  // The tokens column holds a sealed form, so duplicates are found by this hash instead. The NUL
  // bytes keep the key, the kind and the token list apart.
  std::string hashed = key;
  hashed += '\0';
  hashed += kindText(kind);
  hashed += '\0';
  hashed += jsonArrayString(tokens);
  const std::string hash = core::sha256Hex(hashed);
  auto& db = store_->db();
  // The lookup, the limit check and the insert share one transaction because each relies on what
  // the previous step read.
  return db.transaction([&]() -> CommandRule {
    if (const auto row = db.queryOne(
            "SELECT id, created_at FROM command_rules WHERE workspace = ? AND kind = ? AND tokens_hash = ?",
            {key, std::string(kindText(kind)), hash})) {
      if (const auto id = row->string("id")) return CommandRule{*id, kind, tokens, row->integer("created_at").value_or(0)};
    }
    const auto count = db.queryOne("SELECT COUNT(*) AS count FROM command_rules WHERE workspace = ?", {key});
    // The limit is tested after the duplicate search, so a full folder can still return a rule it
    // already has. The count includes rows that load would skip.
    if (count && count->integer("count").value_or(0) >= static_cast<std::int64_t>(kMaxRulesPerFolder)) {
      throw CommandSettingsError::invalidRule("Too many saved command rules for this folder.");
    }
    std::string id = core::UuidSource::random().next();
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::int64_t createdAt = store_->nowMillis();
    db.execute(
        "INSERT INTO command_rules (id, workspace, kind, tokens, tokens_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)",
        {id, key, std::string(kindText(kind)), store_->sealedTokenList(tokens), hash, createdAt});
    return CommandRule{id, kind, tokens, createdAt};
  });
}

bool CommandSettingsStore::deleteRule(const AccountScope& scope, const std::string& workspace,
                                      const std::string& id) const {
  // Matching the workspace key as well as the id means that a rule of another folder or account is
  // left alone and the result is false.
  return store_->db().execute("DELETE FROM command_rules WHERE workspace = ? AND id = ?",
                              {workspaceKey(scope, workspace), id}) > 0;
}

// Turns the user's choice on an approval into stored state. A rule option adds a rule, SandboxAuto
// changes only the mode, and TrustProject also allows package installs and sets trustAsked. Any
// other choice just records trustAsked and leaves the mode as it was.
void CommandSettingsStore::remember(const CommandChoice& choice, const AccountScope& scope,
                                    const std::string& workspace) const {
  if (const auto* option = std::get_if<agent::CommandRuleOption>(&choice.value)) {
    addRule(scope, workspace, option->kind, option->tokens);
  } else if (std::holds_alternative<CommandChoice::SandboxAuto>(choice.value)) {
    auto s = load(scope, workspace);
    s.mode = CommandApprovalMode::sandboxAuto;
    write(workspaceKey(scope, workspace), s);
  } else if (std::holds_alternative<CommandChoice::TrustProject>(choice.value)) {
    CommandSettingsPatch patch;
    patch.mode = CommandApprovalMode::sandboxAuto;
    patch.allowPackageInstalls = true;
    update(scope, workspace, patch, true);
  } else {
    auto s = load(scope, workspace);
    s.trustAsked = true;
    write(workspaceKey(scope, workspace), s);
  }
}

// The settings are loaded once, so the plan and the trust offer are decided from the same snapshot
// even if the row changes meanwhile.
CommandRunPlan CommandSettingsStore::plan(std::string_view command, const AccountScope& scope,
                                          const std::string& workspace, const agent::CommandAdminPolicy& policy,
                                          const agent::SandboxInfo& sandbox, std::string_view deviceMode) const {
  const auto settings = load(scope, workspace);
  return CommandPlanning::applyTrustOffer(CommandPlanning::plan(command, settings, policy, sandbox), settings, policy,
                                          sandbox, deviceMode);
}

}  // namespace corvane::commands
