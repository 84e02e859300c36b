// The small records and enumerations of local commands: statuses, approval
// modes, saved rules, folder settings and the sandbox's availability.
#include <array>

#include "command_json.h"
#include "corvane/agent/runtime/command_approval_mode.h"
#include "corvane/agent/runtime/command_rule.h"
#include "corvane/agent/runtime/command_rule_kind.h"
#include "corvane/agent/runtime/command_rule_option.h"
#include "corvane/agent/model/command_status.h"
#include "corvane/agent/runtime/command_workspace_settings.h"
#include "corvane/agent/environment/sandbox_info.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

// Shared by the three FromJSON functions for enumerations below. A value that is not a string and
// a string that names no case throw different error codes, so a caller can tell a malformed record
// from an unknown member.
template <class E, class Parse>
E enumFromJSON(const JSONValue& value, std::string_view type, Parse parse) {
  const std::string* text = value.stringValue();
  if (text == nullptr) {
    throw DecodeError(DecodeErrorCode::wrongType, std::string(type), "",
                      std::string(type) + ": expected a string");
  }
  const std::optional<E> parsed = parse(*text);
  if (!parsed) {
    throw DecodeError(DecodeErrorCode::invalidValue, std::string(type), "",
                      std::string(type) + ": unknown value \"" + *text + "\"");
  }
  return *parsed;
}

// parseCommandStatus searches this list, so a status missing here would still be written by
// rawText but refused when read back. A new status has to be added here and in the switch below.
constexpr std::array kStatuses = {CommandStatus::approval,  CommandStatus::queued,
                                  CommandStatus::running,   CommandStatus::completed,
                                  CommandStatus::failed,    CommandStatus::denied,
                                  CommandStatus::cancelled, CommandStatus::timeout,
                                  CommandStatus::outputLimit, CommandStatus::interrupted};
// Must list each kind that rawText can write, for the same reason as kStatuses.
constexpr std::array kRuleKinds = {CommandRuleKind::exact, CommandRuleKind::prefix};

}  // namespace

// ---- CommandStatus --------------------------------------------------------

std::string_view rawText(CommandStatus status) noexcept {
  switch (status) {
    case CommandStatus::approval: return "approval";
    case CommandStatus::queued: return "queued";
    case CommandStatus::running: return "running";
    case CommandStatus::completed: return "completed";
    case CommandStatus::failed: return "failed";
    case CommandStatus::denied: return "denied";
    case CommandStatus::cancelled: return "cancelled";
    case CommandStatus::timeout: return "timeout";
    // The stored text uses an underscore here, unlike the enumerator, so it cannot be derived from
    // the name.
    case CommandStatus::outputLimit: return "output_limit";
    case CommandStatus::interrupted: return "interrupted";
  }
  // Reached only by a value outside the enumerators above, for instance one made by a cast. The
  // function is noexcept, so it answers with a text instead of throwing; isFinal counts such a
  // value as final too, which agrees with "failed".
  return "failed";
}

std::optional<CommandStatus> parseCommandStatus(std::string_view text) noexcept {
  // Compares the text with rawText of each case, so writing and reading share one set of
  // spellings. The match is exact: "queued" is found, "Queued" gives nullopt.
  return detail::parseRaw(kStatuses, text);
}

bool isFinal(CommandStatus status) noexcept {
  // Only the three statuses named here are still open. A new status falls under default and counts
  // as final unless it is added to them.
  switch (status) {
    case CommandStatus::approval:
    case CommandStatus::queued:
    case CommandStatus::running: return false;
    default: return true;
  }
}

JSONValue toJSON(CommandStatus status) { return JSONValue(rawText(status)); }

CommandStatus commandStatusFromJSON(const JSONValue& value) {
  return enumFromJSON<CommandStatus>(value, "CommandStatus", parseCommandStatus);
}

// ---- CommandApprovalMode --------------------------------------------------

std::string_view rawText(CommandApprovalMode mode) noexcept {
  switch (mode) {
    case CommandApprovalMode::ask: return "ask";
    case CommandApprovalMode::trusted: return "trusted";
    case CommandApprovalMode::sandboxAuto: return "sandbox_auto";
  }
  // A value outside the enumerators is written as "ask", so it reads back as that mode.
  return "ask";
}

std::optional<CommandApprovalMode> parseCommandApprovalMode(std::string_view text) noexcept {
  // The list of modes is declared with the enumeration; a mode absent from it could be written by
  // rawText but not read back.
  return detail::parseRaw(kCommandApprovalModeAllCases, text);
}

JSONValue toJSON(CommandApprovalMode mode) { return JSONValue(rawText(mode)); }

CommandApprovalMode commandApprovalModeFromJSON(const JSONValue& value) {
  return enumFromJSON<CommandApprovalMode>(value, "CommandApprovalMode", parseCommandApprovalMode);
}

// ---- CommandRuleKind --------------------------------------------------------

std::string_view rawText(CommandRuleKind kind) noexcept {
  // Any kind other than prefix is written as "exact". A third kind needs its own branch here as
  // well as an entry in kRuleKinds, or it would come back as an exact rule.
  return kind == CommandRuleKind::prefix ? "prefix" : "exact";
}

std::optional<CommandRuleKind> parseCommandRuleKind(std::string_view text) noexcept {
  return detail::parseRaw(kRuleKinds, text);
}

JSONValue toJSON(CommandRuleKind kind) { return JSONValue(rawText(kind)); }

CommandRuleKind commandRuleKindFromJSON(const JSONValue& value) {
  return enumFromJSON<CommandRuleKind>(value, "CommandRuleKind", parseCommandRuleKind);
}

// ---- CommandRuleOption ------------------------------------------------------

JSONValue CommandRuleOption::toJSON() const {
  return JSONValue::object({{"kind", JSONValue(rawText(kind))}, {"tokens", detail::stringArray(tokens)}});
}

CommandRuleOption CommandRuleOption::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "CommandRuleOption");
  CommandRuleOption option;
  // An unknown kind fails the whole option. Falling back to a default could change which commands
  // the tokens stand for.
  option.kind = detail::readEnum<CommandRuleKind>(r, "kind", parseCommandRuleKind);
  option.tokens = r.stringList("tokens");
  return option;
}

std::size_t CommandRuleOption::hash() const noexcept {
  // The token list adds its length before its elements, so the number of tokens counts as well as
  // their texts. Equal options give equal hashes because the same fields are added in the same
  // order.
  return detail::FieldHasher().add(kind).add(tokens).value();
}

// ---- CommandRule --------------------------------------------------------------

JSONValue CommandRule::toJSON() const {
  // The keys and value types must stay in step with fromJSON below, which reads each of the four
  // members by the same name.
  return JSONValue::object({{"id", id},
                            {"kind", JSONValue(rawText(kind))},
                            {"tokens", detail::stringArray(tokens)},
                            {"createdAt", JSONValue(createdAt)}});
}

CommandRule CommandRule::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "CommandRule");
  CommandRule rule;
  rule.id = r.string("id");
  rule.kind = detail::readEnum<CommandRuleKind>(r, "kind", parseCommandRuleKind);
  rule.tokens = r.stringList("tokens");
  rule.createdAt = r.integer("createdAt");
  return rule;
}

std::size_t CommandRule::hash() const noexcept {
  // The id and creation time take part, so two rules with the same kind and tokens are still
  // hashed as separate records.
  return detail::FieldHasher().add(id).add(kind).add(tokens).add(createdAt).value();
}

// ---- CommandWorkspaceSettings -------------------------------------------------

JSONValue CommandWorkspaceSettings::toJSON() const {
  return JSONValue::object(
      {{"workspace", workspace},
       {"mode", JSONValue(rawText(mode))},
       {"useSandbox", useSandbox},
       {"allowNetwork", allowNetwork},
       {"allowPackageInstalls", allowPackageInstalls},
       {"trustAsked", trustAsked},
       {"rules", detail::recordArray(rules, [](const CommandRule& r) { return r.toJSON(); })}});
}

CommandWorkspaceSettings CommandWorkspaceSettings::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "CommandWorkspaceSettings");
  CommandWorkspaceSettings s;
  s.workspace = r.string("workspace");
  s.mode = detail::readEnum<CommandApprovalMode>(r, "mode", parseCommandApprovalMode);
  s.useSandbox = r.boolean("useSandbox");
  s.allowNetwork = r.boolean("allowNetwork");
  s.allowPackageInstalls = r.boolean("allowPackageInstalls");
  s.trustAsked = r.boolean("trustAsked");
  // One bad rule fails the settings as a whole: with two good rules and a third of kind "regex",
  // readRecords reports the error under "rules" and no settings are returned.
  s.rules = detail::readRecords<CommandRule>(r, "rules", CommandRule::fromJSON);
  return s;
}

std::size_t CommandWorkspaceSettings::hash() const noexcept {
  // The rules are hashed through std::hash of CommandRule, so that specialization has to exist,
  // and their order matters: the same rules listed differently may give another value.
  return detail::FieldHasher()
      .add(workspace)
      .add(mode)
      .add(useSandbox)
      .add(allowNetwork)
      .add(allowPackageInstalls)
      .add(trustAsked)
      .add(rules)
      .value();
}

// ---- SandboxInfo --------------------------------------------------------------

JSONValue SandboxInfo::toJSON() const {
  JSONValue out = JSONValue::object({{"available", available}});
  // Unset members are left out, not written as null; fromJSON reads them as optional, so an absent
  // key comes back as an empty optional.
  if (kind) out["kind"] = JSONValue(*kind);
  if (reason) out["reason"] = JSONValue(*reason);
  return out;
}

SandboxInfo SandboxInfo::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "SandboxInfo");
  // The initializers follow the declaration order of the members. The last two have the same type,
  // so swapping them would still compile and exchange their contents.
  return SandboxInfo{r.boolean("available"), r.optionalString("kind"), r.optionalString("reason")};
}

std::size_t SandboxInfo::hash() const noexcept {
  // Each optional adds a 0 or 1 before its value, which keeps the fields apart: no kind with
  // reason "x" adds 0, 1, "x", while kind "x" with no reason adds 1, "x", 0.
  return detail::FieldHasher().add(available).add(kind).add(reason).value();
}

}  // namespace corvane::agent
