/*
 * Turns an account and a work folder into the approval settings that hold there, and those
 * settings into a plan for one command. A user's change arrives as a CommandSettingsPatch for
 * update or as a CommandChoice for remember, while rules are added and deleted one at a time. The
 * store itself holds just a pointer to the runtime database. CommandSettingsError carries a code
 * beside its text, so a caller can branch on the code and show the text.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/runtime/command_approval_mode.h"
#include "corvane/agent/runtime/command_rule.h"
#include "corvane/agent/runtime/command_rule_option.h"
#include "corvane/agent/runtime/command_workspace_settings.h"
#include "corvane/agent/environment/sandbox_info.h"
#include "corvane/commands/command_planning.h"
#include "corvane/core/error.h"

namespace corvane::agent {
class RuntimeStore;
}

namespace corvane::commands {

// The one error of the command settings.
class CommandSettingsError : public Error {
 public:
  enum class Code { invalidRule, invalidScope, folderNotApproved, automaticNotAllowed, noSandbox, ruleNotFound, storage };

  static CommandSettingsError invalidRule(const std::string& message) { return {Code::invalidRule, message}; }
  static CommandSettingsError of(Code code);

  Code code() const noexcept { return code_; }
  // The string_view on one side makes this compare characters; two bare what() pointers would
  // compare addresses.
  friend bool operator==(const CommandSettingsError& a, const CommandSettingsError& b) {
    return a.code_ == b.code_ && std::string_view(a.what()) == b.what();
  }

 private:
  // Private, so new errors come from the factories above. It is not explicit because the braced
  // return in invalidRule needs an implicit constructor.
  CommandSettingsError(Code code, const std::string& message) : Error(message), code_(code) {}
  Code code_;
};

// A partial change of a folder's settings; absent fields stay as stored.
struct CommandSettingsPatch {
  std::optional<agent::CommandApprovalMode> mode{};
  // Holding false is a change to store, while nullopt leaves the stored value alone, so test for
  // presence before reading the value.
  std::optional<bool> useSandbox{};
  std::optional<bool> allowNetwork{};
  std::optional<bool> allowPackageInstalls{};
  friend bool operator==(const CommandSettingsPatch&, const CommandSettingsPatch&) = default;
};

// What the user asked to remember while approving a command.
struct CommandChoice {
  struct SandboxAuto {};
  struct TrustProject {};
  struct TrustAsked {};
  std::variant<agent::CommandRuleOption, SandboxAuto, TrustProject, TrustAsked> value;
};

// Per account and work folder: the approval settings and the saved rules,
// in the runtime database. Folders are stored only by a key hashed from the
// account and the path; rule tokens are stored sealed.
class CommandSettingsStore {
 public:
  static constexpr std::size_t kMaxRulesPerFolder = 200;

  explicit CommandSettingsStore(agent::RuntimeStore& store) : store_(&store) {}

  static std::string workspaceKey(const agent::AccountScope& scope, const std::string& workspace);
  static bool isValidScope(const agent::AccountScope& scope);
  static std::string jsonArrayString(const std::vector<std::string>& texts);

  agent::CommandWorkspaceSettings load(const agent::AccountScope& scope, const std::string& workspace) const;
  agent::CommandWorkspaceSettings update(const agent::AccountScope& scope, const std::string& workspace,
                                         const CommandSettingsPatch& patch,
                                         std::optional<bool> trustAsked = std::nullopt) const;
  agent::CommandRule addRule(const agent::AccountScope& scope, const std::string& workspace,
                             agent::CommandRuleKind kind, const std::vector<std::string>& tokens) const;
  bool deleteRule(const agent::AccountScope& scope, const std::string& workspace, const std::string& id) const;
  void remember(const CommandChoice& choice, const agent::AccountScope& scope, const std::string& workspace) const;
  // Policy, sandbox state and device mode are passed in on each call because the store holds none
  // of them.
  CommandRunPlan plan(std::string_view command, const agent::AccountScope& scope, const std::string& workspace,
                      const agent::CommandAdminPolicy& policy, const agent::SandboxInfo& sandbox,
                      std::string_view deviceMode) const;

 private:
  void write(const std::string& key, const agent::CommandWorkspaceSettings& settings) const;

  // Borrowed, so the database must outlive this store. The const methods can still write through
  // it, since const covers the pointer and not its target.
  agent::RuntimeStore* store_;
};

}  // namespace corvane::commands
