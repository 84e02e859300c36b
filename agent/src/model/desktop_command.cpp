#include "corvane/agent/model/desktop_command.h"

#include <array>
#include <utility>

#include "runtime/command_json.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

constexpr std::array kApprovals = {DesktopCommand::Approval::user,
                                   DesktopCommand::Approval::rule,
                                   DesktopCommand::Approval::sandboxAuto,
                                   DesktopCommand::Approval::packageInstall,
                                   DesktopCommand::Approval::workspaceSafe,
                                   DesktopCommand::Approval::builtin};
constexpr std::array kBuiltins = {DesktopCommand::Builtin::git, DesktopCommand::Builtin::staticServer,
                                  DesktopCommand::Builtin::browserView,
                                  DesktopCommand::Builtin::fileMove};
constexpr std::array kTrustOffers = {DesktopCommand::TrustOffer::available,
                                     DesktopCommand::TrustOffer::adminDisabled,
                                     DesktopCommand::TrustOffer::deviceDisabled};

template <class T>
void putOptional(JSONValue& out, std::string_view key, const std::optional<T>& value) {
  if (value) out[key] = JSONValue(*value);
}

template <class E>
void putOptionalEnum(JSONValue& out, std::string_view key, const std::optional<E>& value) {
  if (value) out[key] = JSONValue(rawText(*value));
}

}  // namespace

std::string_view rawText(DesktopCommand::Approval approval) noexcept {
  using A = DesktopCommand::Approval;
  switch (approval) {
    case A::user: return "user";
    case A::rule: return "rule";
    case A::sandboxAuto: return "sandbox_auto";
    case A::packageInstall: return "package_install";
    case A::workspaceSafe: return "workspace_safe";
    case A::builtin: return "builtin";
  }
  return "user";
}

std::string_view rawText(DesktopCommand::Builtin builtin) noexcept {
  using B = DesktopCommand::Builtin;
  switch (builtin) {
    case B::git: return "git";
    case B::staticServer: return "static_server";
    case B::browserView: return "browser_view";
    case B::fileMove: return "file_move";
  }
  return "git";
}

std::string_view rawText(DesktopCommand::TrustOffer offer) noexcept {
  using T = DesktopCommand::TrustOffer;
  switch (offer) {
    case T::available: return "available";
    case T::adminDisabled: return "admin_disabled";
    case T::deviceDisabled: return "device_disabled";
  }
  return "available";
}

std::optional<DesktopCommand::Approval> parseCommandApproval(std::string_view text) noexcept {
  return detail::parseRaw(kApprovals, text);
}
std::optional<DesktopCommand::Builtin> parseCommandBuiltin(std::string_view text) noexcept {
  return detail::parseRaw(kBuiltins, text);
}
std::optional<DesktopCommand::TrustOffer> parseCommandTrustOffer(std::string_view text) noexcept {
  return detail::parseRaw(kTrustOffers, text);
}

// ---- FileMove ---------------------------------------------------------------

JSONValue DesktopCommand::FileMove::toJSON() const {
  return JSONValue::object({{"source", source}, {"target", target}});
}

DesktopCommand::FileMove DesktopCommand::FileMove::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "FileMove");
  return FileMove{r.string("source"), r.string("target")};
}

std::size_t DesktopCommand::FileMove::hash() const noexcept {
  return detail::FieldHasher().add(source).add(target).value();
}

// ---- DesktopCommand -----------------------------------------------------------

JSONValue DesktopCommand::toJSON() const {
  JSONValue out = JSONValue::object({{"id", id},
                                     {"chatId", chatId},
                                     {"chatberichtId", chatberichtId},
                                     {"command", command},
                                     {"workspace", workspace},
                                     {"timeoutSeconds", JSONValue(timeoutSeconds)},
                                     {"status", JSONValue(rawText(status))},
                                     {"output", output}});
  putOptional(out, "purpose", purpose);
  putOptional(out, "exitCode", exitCode);
  putOptional(out, "sandboxed", sandboxed);
  putOptional(out, "network", network);
  putOptional(out, "offlineNetworkWarning", offlineNetworkWarning);
  putOptionalEnum(out, "approval", approval);
  if (ruleOptions) {
    out["ruleOptions"] =
        detail::recordArray(*ruleOptions, [](const CommandRuleOption& o) { return o.toJSON(); });
  }
  putOptional(out, "offerSandboxAuto", offerSandboxAuto);
  putOptionalEnum(out, "trustOffer", trustOffer);
  putOptional(out, "server", server);
  putOptional(out, "url", url);
  putOptionalEnum(out, "builtin", builtin);
  if (fileMoves) {
    out["fileMoves"] = detail::recordArray(*fileMoves, [](const FileMove& m) { return m.toJSON(); });
  }
  if (notices) out["notices"] = detail::stringArray(*notices);
  if (details) out["details"] = detail::stringArray(*details);
  putOptional(out, "startedAt", startedAt);
  putOptional(out, "endedAt", endedAt);
  return out;
}

DesktopCommand DesktopCommand::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "DesktopCommand");
  DesktopCommand c;
  c.id = r.string("id");
  c.chatId = r.string("chatId");
  c.chatberichtId = r.string("chatberichtId");
  c.command = r.string("command");
  c.purpose = r.optionalString("purpose");
  c.workspace = r.string("workspace");
  c.timeoutSeconds = r.integer("timeoutSeconds");
  c.status = detail::readEnum<CommandStatus>(r, "status", parseCommandStatus);
  c.output = r.string("output");
  c.exitCode = r.optionalInteger("exitCode");
  c.sandboxed = detail::readOptionalBool(r, "sandboxed");
  c.network = detail::readOptionalBool(r, "network");
  c.offlineNetworkWarning = detail::readOptionalBool(r, "offlineNetworkWarning");
  c.approval = detail::readOptionalEnum<Approval>(r, "approval", parseCommandApproval);
  if (r.optionalValue("ruleOptions") != nullptr) {
    c.ruleOptions = detail::readRecords<CommandRuleOption>(r, "ruleOptions", CommandRuleOption::fromJSON);
  }
  c.offerSandboxAuto = detail::readOptionalBool(r, "offerSandboxAuto");
  c.trustOffer = detail::readOptionalEnum<TrustOffer>(r, "trustOffer", parseCommandTrustOffer);
  c.server = detail::readOptionalBool(r, "server");
  c.url = r.optionalString("url");
  c.builtin = detail::readOptionalEnum<Builtin>(r, "builtin", parseCommandBuiltin);
  if (r.optionalValue("fileMoves") != nullptr) {
    c.fileMoves = detail::readRecords<FileMove>(r, "fileMoves", FileMove::fromJSON);
  }
  c.notices = detail::readOptionalStrings(r, "notices");
  c.details = detail::readOptionalStrings(r, "details");
  c.startedAt = r.optionalInteger("startedAt");
  c.endedAt = r.optionalInteger("endedAt");
  return c;
}

std::size_t DesktopCommand::hash() const noexcept {
  return detail::FieldHasher()
      .add(id)
      .add(chatId)
      .add(chatberichtId)
      .add(command)
      .add(purpose)
      .add(workspace)
      .add(timeoutSeconds)
      .add(status)
      .add(output)
      .add(exitCode)
      .add(sandboxed)
      .add(network)
      .add(offlineNetworkWarning)
      .add(approval)
      .add(ruleOptions)
      .add(offerSandboxAuto)
      .add(trustOffer)
      .add(server)
      .add(url)
      .add(builtin)
      .add(fileMoves)
      .add(notices)
      .add(details)
      .add(startedAt)
      .add(endedAt)
      .value();
}

}  // namespace corvane::agent
