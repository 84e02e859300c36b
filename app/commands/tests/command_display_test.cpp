/*
 * Checks what the approval card and the command row show for a command, along with the escaping
 * and host helpers. The tests build a command, set the fields they are about and compare the
 * resulting view with expected values. Texts are resolved through keyText, so the expectations
 * name keys and parameters and do not depend on any translation.
 */
#include "commands/command_display.h"

#include <gtest/gtest.h>

namespace corvane::commands_ui {
namespace {

using agent::CommandStatus;
using agent::DesktopCommand;

// Texts as their keys, with the parameters after a bar, so a test sees
// which key and which parameters a view asked for.
std::string keyText(std::string_view key, const foundation::TextParams& params) {
  std::string out(key);
  // A count of 2 gives "LOCAL_COMMANDS.FILES_TO_SEND|count=2"; a text without parameters stays the
  // bare key.
  for (const auto& [name, value] : params) out += "|" + name + "=" + value;
  return out;
}

// Waits for approval unless told otherwise, which suits the card tests; the row tests pass the
// status they need.
DesktopCommand command(std::string text, CommandStatus status = CommandStatus::approval) {
  DesktopCommand c;
  c.id = "cmd-1";
  c.chatId = "chat-1";
  c.command = std::move(text);
  c.status = status;
  return c;
}

TEST(CommandDisplayText, EscapesControlCharactersButKeepsLineFeeds) {
  // The literal with \x7f is split in two because a hex escape takes in every hex digit that
  // follows, and "b" is one.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ls\t-la\r\nnext", "ls\\u0009-la\\u000d\nnext"},
      {"a\x7f" "b", "a\\u007fb"},
      {"x\u009Fy", "x\\u009fy"},
      {"no\u00A0break soft\u00ADhyphen", "no\u00A0break soft\u00ADhyphen"},
      {"\x1b[31mred", "\\u001b[31mred"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(commandDisplayText(c.in), c.out) << c.in;
}

// A file address has no host, so it comes back whole, just like a text that is no address.
TEST(CommandHost, IsTheAddressHostElseTheWholeText) {
  EXPECT_EQ(commandHost("https://example.org/page?q=1"), "example.org");
  EXPECT_EQ(commandHost("npm run build"), "npm run build");
  EXPECT_EQ(commandHost("file:///tmp/x"), "file:///tmp/x");
}

// The first case is sandboxed and built in, yet shows only the built-in chip. In the last case
// nothing is set, and both missing values read as off.
TEST(ApprovalCard, BuiltinChipWinsOverSandboxAndNetworkChipAlwaysShows) {
  struct Case {
    std::optional<DesktopCommand::Builtin> builtin;
    std::optional<bool> sandboxed, network;
    std::string chips;
  } cases[] = {
      {DesktopCommand::Builtin::git, true, std::nullopt,
       "DESKTOP_COMMAND_SAFETY.CHIP.BUILTIN \u00B7 DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_OFF"},
      {std::nullopt, true, true, "DESKTOP_COMMAND_SAFETY.CHIP.SANDBOX_ON \u00B7 DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_ON"},
      {std::nullopt, std::nullopt, std::nullopt,
       "DESKTOP_COMMAND_SAFETY.CHIP.SANDBOX_OFF \u00B7 DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_OFF"},
  };
  for (const auto& c : cases) {
    DesktopCommand cmd = command("ls");
    cmd.builtin = c.builtin;
    cmd.sandboxed = c.sandboxed;
    cmd.network = c.network;
    EXPECT_EQ(approvalCardView(cmd, keyText).chips, c.chips);
  }
}

// Title and button follow the built-in kind alone, while the command box depends on the moves: an
// empty list counts as no moves, so the command text has to appear or the card would not say what
// runs.
TEST(ApprovalCard, AFileMoveWithoutMovesShowsTheCommandBoxAndTheMoveButton) {
  DesktopCommand cmd = command("mv a b");
  cmd.builtin = DesktopCommand::Builtin::fileMove;
  cmd.fileMoves = std::vector<DesktopCommand::FileMove>{};
  const auto v = approvalCardView(cmd, keyText);
  EXPECT_EQ(v.title, "LOCAL_COMMANDS.MOVE_TITLE");
  EXPECT_EQ(v.primaryLabel, "LOCAL_COMMANDS.ALLOW_MOVE");
  EXPECT_EQ(v.commandText, "mv a b");
  EXPECT_TRUE(v.moves.empty());
  EXPECT_EQ(v.symbol, "arrow.right.doc.on.clipboard");

  // With one move in the list the same command shows "from → to" lines in place of the command
  // box.
  cmd.fileMoves = std::vector<DesktopCommand::FileMove>{{"a.txt", "b.txt"}};
  const auto moved = approvalCardView(cmd, keyText);
  EXPECT_TRUE(moved.commandText.empty());
  EXPECT_EQ(moved.moves, std::vector<std::string>{"a.txt \u2192 b.txt"});
}

// The first command has trust disabled by the administrator, an empty rule list and an empty
// purpose: a hint replaces the trust button, and the other parts stay empty.
TEST(ApprovalCard, OffersOnlyTheDecisionsTheRuntimeMadeAvailable) {
  DesktopCommand cmd = command("https://example.org/docs");
  cmd.builtin = DesktopCommand::Builtin::browserView;
  cmd.trustOffer = DesktopCommand::TrustOffer::adminDisabled;
  cmd.ruleOptions = std::vector<agent::CommandRuleOption>{};
  cmd.purpose = "";
  auto v = approvalCardView(cmd, keyText);
  EXPECT_EQ(v.accessLine, "LOCAL_COMMANDS.ACCESS_BROWSER_VIEW|host=example.org");
  EXPECT_EQ(v.primaryLabel, "LOCAL_COMMANDS.ALLOW_VIEW");
  EXPECT_EQ(v.trustHint, "DESKTOP_COMMAND_SAFETY.AUTO_BLOCKED_NOW");
  EXPECT_TRUE(v.trustLabel.empty());
  EXPECT_TRUE(v.ruleItems.empty());
  EXPECT_TRUE(v.sandboxAutoLabel.empty());
  EXPECT_TRUE(v.purpose.empty());

  // The second command has the offers the first one lacked. The two details give a file count of
  // 2, and the rule items keep the order of the options, each carrying the remember value that
  // matches its kind.
  DesktopCommand plain = command("npm test");
  plain.trustOffer = DesktopCommand::TrustOffer::available;
  plain.offerSandboxAuto = true;
  plain.details = std::vector<std::string>{"/a", "/b"};
  plain.ruleOptions = std::vector<agent::CommandRuleOption>{{agent::CommandRuleKind::exact, {"npm", "test"}},
                                                           {agent::CommandRuleKind::prefix, {"npm"}}};
  v = approvalCardView(plain, keyText);
  EXPECT_EQ(v.primaryLabel, "LOCAL_COMMANDS.RUN");
  EXPECT_EQ(v.title, "LOCAL_COMMANDS.STATUS.approval");
  EXPECT_EQ(v.trustLabel, "DESKTOP_COMMAND_SAFETY.TRUST_PROJECT");
  EXPECT_EQ(v.sandboxAutoLabel, "DESKTOP_COMMAND_SAFETY.ALWAYS_SANDBOX_AUTO");
  EXPECT_EQ(v.filesTitle, "LOCAL_COMMANDS.FILES_TO_SEND|count=2");
  // Stops the test on a wrong size, since the checks below index into the list.
  ASSERT_EQ(v.ruleItems.size(), 2u);
  EXPECT_EQ(v.ruleItems[0].label, "DESKTOP_COMMAND_SAFETY.ALWAYS_exact: npm test");
  EXPECT_EQ(v.ruleItems[0].remember, agent::CommandRemember::exact);
  EXPECT_EQ(v.ruleItems[1].label, "DESKTOP_COMMAND_SAFETY.ALWAYS_prefix: npm");
  EXPECT_EQ(v.ruleItems[1].remember, agent::CommandRemember::prefix);
}

// An address can be opened only while the server is queued or running and the address is not
// empty; the completed case keeps its address but offers no opening. Queued is active but starts
// collapsed, and approval starts expanded without being active. Failed and timeout count as
// errors, the output limit does not.
TEST(CommandRow, StatusIconAndButtonsFollowTheCommand) {
  struct Case {
    CommandStatus status;
    bool server;
    std::optional<std::string> url;
    std::string statusText;
    bool expanded, active, error, open;
  } cases[] = {
      {CommandStatus::approval, false, std::nullopt, "LOCAL_COMMANDS.STATUS.approval", true, false, false, false},
      {CommandStatus::queued, true, "http://127.0.0.1:5173/", "LOCAL_COMMANDS.STATUS.queued", false, true, false, true},
      {CommandStatus::running, true, "http://127.0.0.1:5173/", "LOCAL_COMMANDS.SERVER_RUNNING", true, true, false, true},
      {CommandStatus::running, true, "", "LOCAL_COMMANDS.SERVER_RUNNING", true, true, false, false},
      {CommandStatus::completed, true, "http://127.0.0.1:5173/", "LOCAL_COMMANDS.STATUS.completed", false, false, false,
       false},
      {CommandStatus::failed, false, std::nullopt, "LOCAL_COMMANDS.STATUS.failed", false, false, true, false},
      {CommandStatus::timeout, false, std::nullopt, "LOCAL_COMMANDS.STATUS.timeout", false, false, true, false},
      {CommandStatus::outputLimit, false, std::nullopt, "LOCAL_COMMANDS.STATUS.output_limit", false, false, false, false},
  };
  for (const auto& c : cases) {
    DesktopCommand cmd = command("npm run dev", c.status);
    cmd.server = c.server;
    cmd.url = c.url;
    const auto v = commandRowView(cmd, keyText);
    EXPECT_EQ(v.statusText, c.statusText);
    EXPECT_EQ(v.startsExpanded, c.expanded) << c.statusText;
    EXPECT_EQ(v.active, c.active) << c.statusText;
    EXPECT_EQ(v.statusIsError, c.error) << c.statusText;
    EXPECT_EQ(!v.openURL.empty(), c.open) << c.statusText;
    // The icon depends on the server flag alone, whatever the status.
    EXPECT_EQ(v.symbol, c.server ? "server.rack" : "terminal");
  }
}

// The title is the first line of the command, escaped, while the command text keeps both lines.
// Exit code 0 must still be shown: it is a set value, not a missing one.
TEST(CommandRow, ChipsTitleAndExitCode) {
  DesktopCommand cmd = command("echo\tone\ntwo", CommandStatus::completed);
  cmd.exitCode = 0;
  cmd.approval = DesktopCommand::Approval::rule;
  auto v = commandRowView(cmd, keyText);
  EXPECT_EQ(v.title, "echo\\u0009one");
  EXPECT_EQ(v.commandText, "echo\\u0009one\ntwo");
  EXPECT_EQ(v.exitText, "LOCAL_COMMANDS.EXIT|code=0");
  ASSERT_EQ(v.chips.size(), 3u);
  EXPECT_EQ(v.chips[0], (Chip{"DESKTOP_COMMAND_SAFETY.CHIP.SANDBOX_OFF", "exclamationmark.shield"}));
  EXPECT_EQ(v.chips[1], (Chip{"DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_OFF", "wifi.slash"}));
  EXPECT_EQ(v.chips[2], (Chip{"DESKTOP_COMMAND_SAFETY.CHIP.AUTO_rule", "bolt"}));

  // Approval by the user adds no automatic chip, so three chips become two. The built-in kind
  // takes the sandbox chip's place at the front and replaces the title.
  cmd.approval = DesktopCommand::Approval::user;
  cmd.builtin = DesktopCommand::Builtin::fileMove;
  v = commandRowView(cmd, keyText);
  EXPECT_EQ(v.title, "LOCAL_COMMANDS.MOVE_TITLE");
  ASSERT_EQ(v.chips.size(), 2u);
  EXPECT_EQ(v.chips[0].text, "DESKTOP_COMMAND_SAFETY.CHIP.BUILTIN");
}

}  // namespace
}  // namespace corvane::commands_ui
