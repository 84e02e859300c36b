/*
 * Checks that desktop commands, workspace settings, rules and sandbox info survive the trip from
 * JSON to C++ values and back, and that malformed records are refused with a precise error.
 * Constant JSON texts act as known good records, and small helpers parse a fresh copy and change
 * one member, so a failure points at that member. A fully populated command drives the round-trip,
 * equality and hash tests. Enumerations are compared with the exact texts that JSON carries. The
 * last test uses a store with and without a key to see how token lists are held as bytes.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "corvane/agent/runtime/command_approval_mode.h"
#include "corvane/agent/environment/command_remember.h"
#include "corvane/agent/runtime/command_workspace_settings.h"
#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/agent/environment/sandbox_info.h"
#include "runtime_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;

JSONValue json(std::string_view text) { return JSONValue::parse(text); }

// Eight keys that decode with no optional one present. The bad-field table changes one member of
// this record at a time, so the record itself must stay decodable; otherwise a case could fail on
// a different key than the one it names.
const char* const kRequiredOnly = R"({"id": "c1", "chatId": "chat", "chatberichtId": "m1",
  "command": "ls -la", "workspace": "/home/u/p", "timeoutSeconds": 60, "status": "approval",
  "output": ""})";

// Parses base anew on each call, so no case sees the change of another. An existing key is
// overwritten and a new one is added; passing nullptr stores a JSON null, which is not the same as
// leaving the key out.
JSONValue withMember(const char* base, std::string_view key, JSONValue value) {
  JSONValue out = json(base);
  out[key] = std::move(value);
  return out;
}

// The object pointer is dereferenced unchecked, so base must be the text of a JSON object.
JSONValue withoutMember(const char* base, std::string_view key) {
  JSONValue out = json(base);
  out.mutableObject()->erase(key);
  return out;
}

// Sets the 8 required fields and 17 optional ones, which gives the 25 keys the round-trip test
// counts. A new field on the record has to be set here too, and that count raised, or its encoding
// goes untested.
DesktopCommand fullCommand() {
  DesktopCommand c;
  c.id = "c1";
  c.chatId = "chat";
  c.chatberichtId = "m1";
  c.command = "mv a.txt b.txt";
  c.purpose = "Het bestand hernoemen.";
  c.workspace = "/home/u/p";
  c.timeoutSeconds = 120;
  c.status = CommandStatus::outputLimit;
  c.output = "done\n";
  c.exitCode = -1;
  c.sandboxed = true;
  // An optional that holds false is still present and must write its key; a check on the value
  // instead of on presence would lose it.
  c.network = false;
  c.offlineNetworkWarning = true;
  c.approval = DesktopCommand::Approval::packageInstall;
  c.ruleOptions = std::vector<CommandRuleOption>{{CommandRuleKind::prefix, {"npm", "install"}}};
  c.offerSandboxAuto = false;
  c.trustOffer = DesktopCommand::TrustOffer::deviceDisabled;
  c.server = true;
  c.url = "http://127.0.0.1:8080";
  c.builtin = DesktopCommand::Builtin::fileMove;
  c.fileMoves = std::vector<DesktopCommand::FileMove>{{"/home/u/p/a.txt", "/home/u/p/b.txt"}};
  c.notices = std::vector<std::string>{"n1", "n2"};
  // Present but empty on purpose: it must still encode as a key, and the equality test resets it
  // to show that an empty list differs from no list.
  c.details = std::vector<std::string>{};
  c.startedAt = 1'700'000'000'000;
  c.endedAt = 1'700'000'000'500;
  return c;
}

TEST(DesktopCommandTest, RequiredKeysAloneDecodeAndEncodeBackToExactlyThoseKeys) {
  const DesktopCommand c = DesktopCommand::fromJSON(json(kRequiredOnly));
  EXPECT_EQ(c.id, "c1");
  EXPECT_EQ(c.status, CommandStatus::approval);
  EXPECT_EQ(c.timeoutSeconds, 60);
  // Each operand asks whether the optional holds a value, not what the value is, so a sandboxed
  // flag decoded as false would fail here as well.
  EXPECT_FALSE(c.purpose || c.exitCode || c.sandboxed || c.approval || c.ruleOptions || c.builtin ||
               c.fileMoves || c.notices || c.startedAt || c.endedAt || c.trustOffer || c.url);
  EXPECT_EQ(c.toJSON(), json(kRequiredOnly));
  EXPECT_EQ(c.toJSON().objectValue()->size(), 8u);
}

TEST(DesktopCommandTest, EveryFieldRoundTripsAndAbsentOnesWriteNoKey) {
  const DesktopCommand c = fullCommand();
  const JSONValue encoded = c.toJSON();
  // 8 required plus 17 optional keys; a field that toJSON forgets shows up here as a lower number.
  EXPECT_EQ(encoded.objectValue()->size(), 25u);
  // Enumerators are camel case in C++ but snake case in JSON, so these texts are pinned by hand: a
  // round trip alone would also pass if both directions shared a wrong spelling.
  EXPECT_EQ(*encoded.string("status"), "output_limit");
  EXPECT_EQ(*encoded.string("approval"), "package_install");
  EXPECT_EQ(*encoded.string("trustOffer"), "device_disabled");
  EXPECT_EQ(*encoded.string("builtin"), "file_move");
  EXPECT_EQ(DesktopCommand::fromJSON(encoded), c);
  // Survives a trip through text, as it does through a checkpoint or event.
  EXPECT_EQ(DesktopCommand::fromJSON(JSONValue::parse(encoded.jsonString())), c);

  // Starting from the full record and clearing two fields shows that absence removes the key
  // altogether, for a plain text as well as for a list.
  DesktopCommand sparse = c;
  sparse.purpose.reset();
  sparse.fileMoves.reset();
  const JSONValue sparseJSON = sparse.toJSON();
  EXPECT_EQ(sparseJSON.member("purpose"), nullptr);
  EXPECT_EQ(sparseJSON.member("fileMoves"), nullptr);
}

TEST(DesktopCommandTest, FileMoveCardRecord) {
  // A timeout of 0 is accepted by the decoder here, so code that uses the record can't count on a
  // positive number.
  const DesktopCommand move = DesktopCommand::fromJSON(json(R"({"id": "mv1", "chatId": "chat",
    "chatberichtId": "m1", "command": "move", "workspace": "/w", "timeoutSeconds": 0,
    "status": "approval", "output": "", "builtin": "file_move", "approval": "builtin",
    "fileMoves": [{"source": "/w/a", "target": "/w/b"}, {"source": "/w/c", "target": "/w/d"}]})"));
  EXPECT_EQ(move.builtin, DesktopCommand::Builtin::fileMove);
  EXPECT_EQ(move.approval, DesktopCommand::Approval::builtin);
  // The two ASSERT lines stop the test before an empty optional is dereferenced or index 1 is read
  // from a shorter list.
  ASSERT_TRUE(move.fileMoves);
  ASSERT_EQ(move.fileMoves->size(), 2u);
  EXPECT_EQ((*move.fileMoves)[1].target, "/w/d");
  EXPECT_FALSE(isFinal(move.status));
}

// One faulty record with the error it must raise. The key is the outermost member at fault, and is
// empty when the record is not an object and so has no key to name.
struct BadCommand {
  const char* name;
  JSONValue record;
  DecodeErrorCode code;
  const char* key;
};

// A fault inside a list is reported under the key of the list: a file move without its target
// gives missingKey on "fileMoves", not on "target".
TEST(DesktopCommandTest, ABadFieldFailsTheWholeRecordNamingTheKey) {
  // The codes separate kind from content. Text "60" for the timeout is wrongType, while 1.5 is a
  // number but not whole, and 1e19 exceeds the signed 64-bit maximum of about 9.22e18, so both are
  // invalidValue.
  const std::vector<BadCommand> cases = {
      {"output missing though awaiting approval", withoutMember(kRequiredOnly, "output"),
       DecodeErrorCode::missingKey, "output"},
      {"workspace missing", withoutMember(kRequiredOnly, "workspace"), DecodeErrorCode::missingKey,
       "workspace"},
      {"status in camel case", withMember(kRequiredOnly, "status", "outputLimit"),
       DecodeErrorCode::invalidValue, "status"},
      {"status in other letter case", withMember(kRequiredOnly, "status", "Running"),
       DecodeErrorCode::invalidValue, "status"},
      {"unknown approval", withMember(kRequiredOnly, "approval", "admin"),
       DecodeErrorCode::invalidValue, "approval"},
      {"unknown builtin", withMember(kRequiredOnly, "builtin", "fileMove"),
       DecodeErrorCode::invalidValue, "builtin"},
      {"unknown trust offer", withMember(kRequiredOnly, "trustOffer", "adminDisabled"),
       DecodeErrorCode::invalidValue, "trustOffer"},
      {"fractional timeout", withMember(kRequiredOnly, "timeoutSeconds", 1.5),
       DecodeErrorCode::invalidValue, "timeoutSeconds"},
      {"timeout beyond 64 bits", withMember(kRequiredOnly, "timeoutSeconds", 1e19),
       DecodeErrorCode::invalidValue, "timeoutSeconds"},
      {"timeout as text", withMember(kRequiredOnly, "timeoutSeconds", "60"),
       DecodeErrorCode::wrongType, "timeoutSeconds"},
      {"optional flag of the wrong type", withMember(kRequiredOnly, "sandboxed", "yes"),
       DecodeErrorCode::wrongType, "sandboxed"},
      {"fractional exit code", withMember(kRequiredOnly, "exitCode", 0.5),
       DecodeErrorCode::invalidValue, "exitCode"},
      {"one bad notice", withMember(kRequiredOnly, "notices", JSONValue::array({"a", 1})),
       DecodeErrorCode::wrongType, "notices"},
      {"one bad rule option",
       withMember(kRequiredOnly, "ruleOptions",
                  json(R"([{"kind": "exact", "tokens": ["ls"]}, {"kind": "glob", "tokens": []}])")),
       DecodeErrorCode::invalidValue, "ruleOptions"},
      {"file move without target",
       withMember(kRequiredOnly, "fileMoves", json(R"([{"source": "/a"}])")),
       DecodeErrorCode::missingKey, "fileMoves"},
      {"not an object", json("[1]"), DecodeErrorCode::notAnObject, ""},
  };
  for (const BadCommand& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DesktopCommand::fromJSON(c.record);
      // Reached only when the bad record decoded. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "decoded";
    } catch (const DecodeError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_EQ(error.key(), c.key);
    }
  }
}

TEST(DesktopCommandTest, NullOrMissingOptionalIsNoValueAndUnknownKeysAreIgnored) {
  // A JSON null counts as no value for an optional field, unlike a value of the wrong type, which
  // fails the record.
  const DesktopCommand withNull =
      DesktopCommand::fromJSON(withMember(kRequiredOnly, "approval", nullptr));
  EXPECT_FALSE(withNull.approval);
  // Equality with the plain record shows that the unknown key is neither an error nor kept
  // anywhere in the result.
  const DesktopCommand withExtra = DesktopCommand::fromJSON(withMember(kRequiredOnly, "argv", "x"));
  EXPECT_EQ(withExtra, DesktopCommand::fromJSON(json(kRequiredOnly)));
}

TEST(DesktopCommandTest, EqualityAndHashSeeEveryFieldAndListOrder) {
  const DesktopCommand a = fullCommand();
  DesktopCommand reordered = a;
  reordered.notices = std::vector<std::string>{"n2", "n1"};
  EXPECT_NE(a, reordered);
  DesktopCommand emptyVsAbsent = a;
  emptyVsAbsent.details.reset();
  EXPECT_NE(a, emptyVsAbsent);
  // Equal records must hash alike for unordered containers to work. Unequal hashes are not
  // demanded for the other records, since collisions are allowed.
  EXPECT_EQ(std::hash<DesktopCommand>{}(a), std::hash<DesktopCommand>{}(fullCommand()));
  // Four values go in, but a and the second fullCommand() are equal, so three remain.
  std::unordered_set<DesktopCommand> set{a, reordered, emptyVsAbsent, fullCommand()};
  EXPECT_EQ(set.size(), 3u);
}

TEST(CommandStatusTest, RawTextsAndFinality) {
  struct Case {
    CommandStatus status;
    const char* raw;
    bool final;
  };
  // The first three statuses are still open and the other seven are final. A new status needs a
  // row here, as nothing in the loop notices one that is left out.
  const Case cases[] = {
      {CommandStatus::approval, "approval", false},   {CommandStatus::queued, "queued", false},
      {CommandStatus::running, "running", false},     {CommandStatus::completed, "completed", true},
      {CommandStatus::failed, "failed", true},        {CommandStatus::denied, "denied", true},
      {CommandStatus::cancelled, "cancelled", true},  {CommandStatus::timeout, "timeout", true},
      {CommandStatus::outputLimit, "output_limit", true},
      {CommandStatus::interrupted, "interrupted", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(rawText(c.status), c.raw);
    EXPECT_EQ(parseCommandStatus(c.raw), c.status);
    EXPECT_EQ(isFinal(c.status), c.final);
    EXPECT_EQ(commandStatusFromJSON(toJSON(c.status)), c.status);
  }
  // Parsing unknown text gives an empty result, whereas the JSON route below throws; callers have
  // to handle the two differently.
  EXPECT_FALSE(parseCommandStatus("outputLimit"));
  EXPECT_FALSE(parseCommandStatus("RUNNING"));
  EXPECT_THROW(commandStatusFromJSON(JSONValue(3)), DecodeError);
}

TEST(CommandEnumerationsTest, RawTextsAreExactAndCaseSensitive) {
  EXPECT_EQ(parseCommandApprovalMode("sandbox_auto"), CommandApprovalMode::sandboxAuto);
  EXPECT_FALSE(parseCommandApprovalMode("sandboxAuto"));
  // Guards the three index reads that follow, which also pin the order of the list.
  ASSERT_EQ(kCommandApprovalModeAllCases.size(), 3u);
  EXPECT_EQ(rawText(kCommandApprovalModeAllCases[0]), "ask");
  EXPECT_EQ(rawText(kCommandApprovalModeAllCases[1]), "trusted");
  EXPECT_EQ(rawText(kCommandApprovalModeAllCases[2]), "sandbox_auto");
  EXPECT_EQ(parseCommandRuleKind("prefix"), CommandRuleKind::prefix);
  EXPECT_FALSE(parseCommandRuleKind("Exact"));
  EXPECT_EQ(parseCommandRemember("trust_project"), CommandRemember::trustProject);
  EXPECT_FALSE(parseCommandRemember("trustProject"));
  EXPECT_EQ(parseCommandApproval("workspace_safe"), DesktopCommand::Approval::workspaceSafe);
  EXPECT_EQ(parseCommandBuiltin("static_server"), DesktopCommand::Builtin::staticServer);
  EXPECT_EQ(parseCommandTrustOffer("admin_disabled"), DesktopCommand::TrustOffer::adminDisabled);
  // The hash of the enumerator is that of its raw text, so renaming the text changes the hash too.
  EXPECT_EQ(std::hash<CommandRuleKind>{}(CommandRuleKind::exact),
            std::hash<std::string_view>{}("exact"));
}

const char* const kSettings = R"({"workspace": "/home/u/p", "mode": "sandbox_auto",
  "useSandbox": true, "allowNetwork": false, "allowPackageInstalls": true, "trustAsked": false,
  "rules": [{"id": "r1", "kind": "prefix", "tokens": ["git", "status"], "createdAt": 5}]})";

TEST(CommandWorkspaceSettingsTest, DecodesAndRoundTrips) {
  const CommandWorkspaceSettings s = CommandWorkspaceSettings::fromJSON(json(kSettings));
  EXPECT_EQ(s.mode, CommandApprovalMode::sandboxAuto);
  ASSERT_EQ(s.rules.size(), 1u);
  EXPECT_EQ(s.rules[0], (CommandRule{"r1", CommandRuleKind::prefix, {"git", "status"}, 5}));
  EXPECT_EQ(s.toJSON(), json(kSettings));
  EXPECT_EQ(std::hash<CommandWorkspaceSettings>{}(s),
            std::hash<CommandWorkspaceSettings>{}(CommandWorkspaceSettings::fromJSON(s.toJSON())));
}

// Even the flags have no default: leaving out any one of the seven keys fails the record and names
// that key.
TEST(CommandWorkspaceSettingsTest, EveryKeyIsRequired) {
  for (const char* key : {"workspace", "mode", "useSandbox", "allowNetwork",
                          "allowPackageInstalls", "trustAsked", "rules"}) {
    SCOPED_TRACE(key);
    try {
      CommandWorkspaceSettings::fromJSON(withoutMember(kSettings, key));
      ADD_FAILURE() << "decoded";
    } catch (const DecodeError& error) {
      EXPECT_EQ(error.code(), DecodeErrorCode::missingKey);
      EXPECT_EQ(error.key(), key);
    }
  }
  // "auto" is none of the three mode texts, and the rule below carries no createdAt. Here just the
  // error type is checked, not its code or key.
  EXPECT_THROW(CommandWorkspaceSettings::fromJSON(withMember(kSettings, "mode", "auto")), DecodeError);
  EXPECT_THROW(CommandRule::fromJSON(json(R"({"id": "r", "kind": "exact", "tokens": []})")),
               DecodeError);
}

// An absent text writes no key, so {"available": false} encodes back to itself. The flag is
// required, and a text that is present must have the right type.
TEST(SandboxInfoTest, OptionalTextsMayBeAbsent) {
  const SandboxInfo off = SandboxInfo::fromJSON(json(R"({"available": false})"));
  EXPECT_EQ(off, (SandboxInfo{false, std::nullopt, std::nullopt}));
  EXPECT_EQ(off.toJSON(), json(R"({"available": false})"));
  const SandboxInfo on{true, "bubblewrap", std::nullopt};
  EXPECT_EQ(SandboxInfo::fromJSON(on.toJSON()), on);
  EXPECT_THROW(SandboxInfo::fromJSON(json(R"({"kind": "x"})")), DecodeError);
  EXPECT_THROW(SandboxInfo::fromJSON(json(R"({"available": true, "reason": 4})")), DecodeError);
}

TEST(CommandRuleTokensTest, StoredSealedAndReadBack) {
  testing::StoreFixture fx;
  auto store = fx.open();
  const std::vector<std::string> tokens{"npm", "run", "build/all"};
  const core::Bytes sealed = store->sealedTokenList(tokens);
  // Without this check, a shorter result would make begin() + 4 run past the end.
  ASSERT_GE(sealed.size(), 4u);
  EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + 4), "ZVK1");
  EXPECT_EQ(store->openTokenList(sealed), tokens);
  EXPECT_FALSE(store->openTokenList(std::nullopt));
  // The box opens normally and holds valid JSON, but an object instead of a list, so the error
  // comes from decoding and not from unsealing.
  EXPECT_THROW(store->openTokenList(store->sealText(R"({"a": 1})")), DecodeError);

  auto keyless = fx.openKeyless();
  // Without a key the same call returns the bare JSON text as bytes, with the slash in "build/all"
  // left unescaped.
  const core::Bytes plain = keyless->sealedTokenList(tokens);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), R"(["npm","run","build/all"])");
}

}  // namespace
}  // namespace corvane::agent
