/*
 * Turns a desktop command into the finished texts, symbols and flags that an approval card and a
 * command row show. approvalCardView and commandRowView each start from an empty view and fill in
 * what applies, so a part that does not apply stays empty. Both take the symbol from commandSymbol
 * and pass the command through commandDisplayText, which decodes it with nextScalar and escapes
 * control characters. Wording comes from the caller's text function, and nothing is kept between
 * calls.
 */
#include "commands/command_display.h"

#include <cstdio>

#include <QUrl>

namespace corvane::commands_ui {

using agent::CommandStatus;
using agent::DesktopCommand;

namespace {

// One Unicode scalar from UTF-8 at `i` (advancing it); an invalid byte is
// taken as itself.
char32_t nextScalar(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  // The top bits of the lead byte give the length: 110 means two bytes, 1110 three and 11110 four.
  // Anything else, such as a stray continuation byte, counts as one.
  int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text is read as a single byte, so the loop below stays
  // within the text.
  if (i + static_cast<std::size_t>(length) > text.size()) length = 1;
  // The mask drops the length bits, leaving 0x1F for two bytes. For C3 A9 that gives 3, and the
  // loop then makes (3 << 6) | 0x29 = 0xE9.
  char32_t value = length == 1 ? byte : byte & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    // Only the lead byte is used up when a continuation byte is wrong. In C3 1B the escape
    // character 1B is therefore decoded on its own next time and still gets escaped.
    if ((next & 0xC0) != 0x80) {
      length = 1;
      value = byte;
      break;
    }
    value = (value << 6) | (next & 0x3F);
  }
  i += static_cast<std::size_t>(length);
  return value;
}

bool isControl(char32_t c) { return (c < 0x20 && c != 0x0A) || (c >= 0x7F && c <= 0x9F); }

std::string joined(const std::vector<std::string>& parts, std::string_view with) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += with;
    out += part;
  }
  return out;
}

std::string plain(const TextFunction& text, std::string_view key) { return text(key, {}); }

}  // namespace

std::string commandDisplayText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The header has no increment because nextScalar moves i on by at least one byte, which also
  // ends the loop.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = nextScalar(text, i);
    if (isControl(c)) {
      // Eight bytes hold the backslash, the "u", four digits and the terminator; isControl accepts
      // nothing above 0x9F, so four digits are enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      // The original bytes are copied, not the decoded value, so everything but control characters
      // keeps its exact encoding.
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::string commandSymbol(const DesktopCommand& command) {
  if (command.builtin) {
    // There is no default, so a built-in kind without a case here would fall through to the server
    // or terminal symbol.
    switch (*command.builtin) {
      case DesktopCommand::Builtin::git: return "point.3.connected.trianglepath.dotted";
      case DesktopCommand::Builtin::staticServer: return "globe";
      case DesktopCommand::Builtin::browserView: return "eye";
      case DesktopCommand::Builtin::fileMove: return "arrow.right.doc.on.clipboard";
    }
  }
  return command.server.value_or(false) ? "server.rack" : "terminal";
}

std::string commandHost(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  // A single word such as "status" is a valid relative URL without a host, so validity alone would
  // return an empty string.
  if (url.isValid() && !url.host().isEmpty()) return url.host().toStdString();
  return text;
}

ApprovalCardView approvalCardView(const DesktopCommand& c, const TextFunction& text) {
  using Builtin = DesktopCommand::Builtin;
  ApprovalCardView v;
  const foundation::TextParams host{{"host", commandHost(c.command)}};
  v.symbol = commandSymbol(c);
  v.title = plain(text, c.builtin == Builtin::fileMove ? "LOCAL_COMMANDS.MOVE_TITLE" : "LOCAL_COMMANDS.STATUS.approval");
  // Being built in wins over the sandbox flag, and an unset flag reads as sandbox off.
  const std::string first = c.builtin               ? plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.BUILTIN")
                            : c.sandboxed.value_or(false) ? plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.SANDBOX_ON")
                                                          : plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.SANDBOX_OFF");
  const std::string second = plain(text, c.network.value_or(false) ? "DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_ON"
                                                                   : "DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_OFF");
  v.chips = first + " \u00B7 " + second;
  if (c.builtin == Builtin::browserView) v.accessLine = text("LOCAL_COMMANDS.ACCESS_BROWSER_VIEW", host);
  if (c.builtin == Builtin::git) v.accessLine = plain(text, "LOCAL_COMMANDS.ACCESS_GIT");
  if (c.offlineNetworkWarning.value_or(false)) v.offlineWarning = plain(text, "OFFLINE_MODE.COMMAND_NETWORK_WARNING");
  // The card shows either the moves or the command text, never both. An empty list of moves counts
  // as none, so the text appears.
  if (c.fileMoves && !c.fileMoves->empty()) {
    v.moveHint = plain(text, "LOCAL_COMMANDS.MOVE_HINT");
    for (const auto& move : *c.fileMoves) v.moves.push_back(move.source + " \u2192 " + move.target);
  } else {
    v.commandText = commandDisplayText(c.command);
  }
  // Each notice is the last part of a translation key, so a new notice needs an entry of that name
  // in the catalogs.
  for (const auto& notice : c.notices.value_or(std::vector<std::string>{}))
    v.notices.push_back(text("LOCAL_COMMANDS.NOTICE." + notice, host));
  if (c.details && !c.details->empty()) {
    v.filesTitle = text("LOCAL_COMMANDS.FILES_TO_SEND", {{"count", std::to_string(c.details->size())}});
    v.files = *c.details;
  }
  v.purpose = c.purpose.value_or("");
  // Only an available offer sets the label, and with it the button; the two disabled cases explain
  // themselves with a hint alone.
  if (c.trustOffer) {
    switch (*c.trustOffer) {
      case DesktopCommand::TrustOffer::available:
        v.trustHint = plain(text, "DESKTOP_COMMAND_SAFETY.TRUST_PROJECT_HINT");
        v.trustLabel = plain(text, "DESKTOP_COMMAND_SAFETY.TRUST_PROJECT");
        break;
      case DesktopCommand::TrustOffer::adminDisabled:
        v.trustHint = plain(text, "DESKTOP_COMMAND_SAFETY.AUTO_BLOCKED_NOW");
        break;
      case DesktopCommand::TrustOffer::deviceDisabled:
        v.trustHint = plain(text, "DESKTOP_COMMAND_SAFETY.AUTO_BLOCKED_DEVICE");
        break;
    }
  }
  v.panelLink = plain(text, "LOCAL_COMMANDS.PANEL_TITLE");
  v.denyLabel = plain(text, "LOCAL_COMMANDS.DENY");
  v.alwaysAllowLabel = plain(text, "DESKTOP_COMMAND_SAFETY.ALWAYS_ALLOW");
  for (const auto& option : c.ruleOptions.value_or(std::vector<agent::CommandRuleOption>{})) {
    // One flag picks both the wording and the remembered value, so they cannot drift apart. The
    // tokens "git" and "status" end the label as ": git status".
    const bool prefix = option.kind == agent::CommandRuleKind::prefix;
    v.ruleItems.push_back({plain(text, std::string("DESKTOP_COMMAND_SAFETY.ALWAYS_") + (prefix ? "prefix" : "exact")) +
                               ": " + joined(option.tokens, " "),
                           prefix ? agent::CommandRemember::prefix : agent::CommandRemember::exact});
  }
  if (c.offerSandboxAuto.value_or(false)) v.sandboxAutoLabel = plain(text, "DESKTOP_COMMAND_SAFETY.ALWAYS_SANDBOX_AUTO");
  v.primaryLabel = plain(text, c.builtin == Builtin::browserView ? "LOCAL_COMMANDS.ALLOW_VIEW"
                               : c.builtin == Builtin::fileMove  ? "LOCAL_COMMANDS.ALLOW_MOVE"
                                                                 : "LOCAL_COMMANDS.RUN");
  return v;
}

CommandRowView commandRowView(const DesktopCommand& c, const TextFunction& text) {
  CommandRowView v;
  v.symbol = commandSymbol(c);
  v.commandText = commandDisplayText(c.command);
  if (c.builtin == DesktopCommand::Builtin::fileMove) {
    v.title = plain(text, "LOCAL_COMMANDS.MOVE_TITLE");
  } else {
    // One line: the first line of the shown text.
    v.title = v.commandText.substr(0, v.commandText.find('\n'));
  }
  const bool server = c.server.value_or(false);
  // Only a running server has its own wording; otherwise the raw status name completes the key, so
  // each status needs a catalog entry.
  v.statusText = server && c.status == CommandStatus::running
                     ? plain(text, "LOCAL_COMMANDS.SERVER_RUNNING")
                     : plain(text, "LOCAL_COMMANDS.STATUS." + std::string(agent::rawText(c.status)));
  v.statusIsError = c.status == CommandStatus::failed || c.status == CommandStatus::timeout;
  if (c.builtin) {
    v.chips.push_back({plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.BUILTIN"), "checkmark.seal"});
  } else if (c.sandboxed.value_or(false)) {
    v.chips.push_back({plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.SANDBOX_ON"), "lock.shield"});
  } else {
    v.chips.push_back({plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.SANDBOX_OFF"), "exclamationmark.shield"});
  }
  if (c.network.value_or(false)) {
    v.chips.push_back({plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_ON"), "wifi"});
  } else {
    v.chips.push_back({plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_OFF"), "wifi.slash"});
  }
  // Approval by the user or by being built in adds no chip; any other kind gets one, with its raw
  // name completing the key.
  if (c.approval && *c.approval != DesktopCommand::Approval::user && *c.approval != DesktopCommand::Approval::builtin) {
    v.chips.push_back(
        {plain(text, "DESKTOP_COMMAND_SAFETY.CHIP.AUTO_" + std::string(agent::rawText(*c.approval))), "bolt"});
  }
  v.outputTitle = plain(text, "LOCAL_COMMANDS.OUTPUT");
  // The code is optional, so an exit code of 0 still gives a text.
  if (c.exitCode) v.exitText = text("LOCAL_COMMANDS.EXIT", {{"code", std::to_string(*c.exitCode)}});
  // The two flags differ on purpose of state: a command awaiting approval opens expanded but is
  // not active, while a queued one is active but starts collapsed.
  v.startsExpanded = c.status == CommandStatus::approval || c.status == CommandStatus::running;
  v.active = c.status == CommandStatus::queued || c.status == CommandStatus::running;
  // The address is offered while a server command is queued or running and disappears once it
  // ends. It must parse strictly and name a scheme, and the original text is passed on.
  if (v.active && server && c.url) {
    const QUrl url(QString::fromStdString(*c.url), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) v.openURL = *c.url;
  }
  v.openLabel = plain(text, "LOCAL_COMMANDS.OPEN_IN_BROWSER");
  v.stopLabel = plain(text, "LOCAL_COMMANDS.STOP");
  return v;
}

}  // namespace corvane::commands_ui
