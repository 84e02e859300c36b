/*
 * Checks how the permissions for local commands are derived from an organisation's settings,
 * narrowed by a device mode and stored as JSON. The tables compare a policy through flagsOf(),
 * which reduces it to four booleans, and check the managedCommands text apart. Constructing or
 * narrowing a policy clears automatic runs when commands are off, and a device mode takes
 * permissions away but gives none back. The settings record is read leniently, with defaults for
 * what is absent or mistyped, while the policy's own JSON form is read strictly.
 */
#include "corvane/agent/environment/command_admin_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/decode_error.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {
namespace {

using core::JSONValue;

struct Flags {
  bool enabled;
  bool autoRunAllowed;
  bool officePythonAllowed;
  bool offline;
  friend bool operator==(const Flags&, const Flags&) = default;
};

// Leaves out managedCommands, so equal flags do not mean equal policies.
Flags flagsOf(const CommandAdminPolicy& p) {
  return {p.enabled, p.autoRunAllowed, p.officePythonAllowed, p.offline};
}

// GoogleTest finds this by argument-dependent lookup and prints it when a comparison fails.
// Booleans come out as 1 and 0, for example (1, 0, 1, 0).
std::ostream& operator<<(std::ostream& out, const Flags& f) {
  return out << "(" << f.enabled << ", " << f.autoRunAllowed << ", " << f.officePythonAllowed
             << ", " << f.offline << ")";
}

struct SettingsCase {
  const char* name;
  // An empty optional stands for no record at all; a JSON null is a case of its own and must give
  // the same defaults.
  std::optional<JSONValue> settings;
  Flags expected;
};

TEST(CommandAdminPolicy, ReadsTheOrganisationsSettings) {
  // An absent or non-boolean value counts as not set, so the text "false" and the number 0 do not
  // turn commands off. Office Python follows the commands setting when it has no value of its own:
  // commands off alone gives false for both, while commands off with Python explicitly on gives
  // false and true.
  const std::vector<SettingsCase> cases = {
      {"no record", std::nullopt, {true, true, true, false}},
      {"empty object", JSONValue::object(), {true, true, true, false}},
      {"commands off, auto on",
       JSONValue::object({{"lokaleCommandosToegestaan", false},
                          {"lokaleCommandosAutomatischToegestaan", true}}),
       {false, false, false, false}},
      {"commands off, python on",
       JSONValue::object({{"lokaleCommandosToegestaan", false}, {"lokaleOfficePythonToegestaan", true}}),
       {false, false, true, false}},
      {"string is not a boolean", JSONValue::object({{"lokaleCommandosToegestaan", "false"}}),
       {true, true, true, false}},
      {"number is not a boolean", JSONValue::object({{"lokaleCommandosToegestaan", 0}}),
       {true, true, true, false}},
      {"null is missing", JSONValue::object({{"lokaleCommandosAutomatischToegestaan", nullptr}}),
       {true, true, true, false}},
      {"auto off", JSONValue::object({{"lokaleCommandosAutomatischToegestaan", false}}),
       {true, false, true, false}},
      {"python off", JSONValue::object({{"lokaleOfficePythonToegestaan", false}}),
       {true, true, false, false}},
      {"array", JSONValue::array({false}), {true, true, true, false}},
      {"string", JSONValue("lokaleCommandosToegestaan"), {true, true, true, false}},
      {"null", JSONValue(), {true, true, true, false}},
  };
  for (const auto& c : cases) {
    CommandAdminPolicy policy(c.settings);
    EXPECT_EQ(flagsOf(policy), c.expected) << c.name;
    EXPECT_EQ(policy.managedCommands, "tenant") << c.name;
  }
}

TEST(CommandAdminPolicy, FourValueInitialiserKeepsAutoRunsBehindEnabled) {
  // The empty third argument makes office Python follow the first: false gives false here, and
  // true gives true on the next line.
  EXPECT_EQ(flagsOf(CommandAdminPolicy(false, true, std::nullopt, false)), (Flags{false, false, false, false}));
  EXPECT_EQ(flagsOf(CommandAdminPolicy(true, true, std::nullopt, true)), (Flags{true, true, true, true}));
  // An explicit true for office Python holds even with commands off, unlike the automatic runs in
  // the first case.
  EXPECT_EQ(flagsOf(CommandAdminPolicy(false, false, true, false)), (Flags{false, false, true, false}));
  EXPECT_EQ(CommandAdminPolicy(true, false, false, false).managedCommands, "tenant");
}

struct ModeCase {
  Flags start;
  std::string mode;
  Flags expected;
};

TEST(CommandAdminPolicy, DeviceModeNarrowsThePolicy) {
  // "tenant" keeps the flags, apart from automatic runs while commands are off; "ask" also clears
  // automatic runs when commands are on. "disabled" clears the three permissions but leaves
  // offline as it was. A text that is not exactly one of these, such as "Ask" or an empty one,
  // narrows like "disabled".
  const std::vector<ModeCase> cases = {
      {{true, true, true, false}, "tenant", {true, true, true, false}},
      {{true, true, true, false}, "ask", {true, false, true, false}},
      {{false, true, true, false}, "tenant", {false, false, true, false}},
      {{true, true, true, false}, "disabled", {false, false, false, false}},
      {{true, true, true, true}, "disabled", {false, false, false, true}},
      {{true, true, true, false}, "Ask", {false, false, false, false}},
      {{true, true, true, false}, "", {false, false, false, false}},
      {{true, true, true, true}, "ask", {true, false, true, true}},
  };
  for (const auto& c : cases) {
    // The fields are set one by one because the four-value constructor would not keep a start such
    // as the third row, with commands off and automatic runs on.
    CommandAdminPolicy start;
    start.enabled = c.start.enabled;
    start.autoRunAllowed = c.start.autoRunAllowed;
    start.officePythonAllowed = c.start.officePythonAllowed;
    start.offline = c.start.offline;
    // A text that no row uses as its mode, so the check on the narrowed policy proves that it was
    // replaced.
    start.managedCommands = "something else";
    const CommandAdminPolicy before = start;
    const CommandAdminPolicy narrowed = start.applyingDeviceMode(c.mode);
    EXPECT_EQ(flagsOf(narrowed), c.expected) << "mode \"" << c.mode << "\"";
    EXPECT_EQ(narrowed.managedCommands, c.mode);
    EXPECT_EQ(start, before);  // the receiver is not changed
  }
}

TEST(CommandAdminPolicy, ASecondModeStartsFromTheFlagsTheFirstLeft) {
  // "tenant" replaces the text but does not bring back the automatic runs that "ask" took away, so
  // the order of modes matters.
  auto policy = CommandAdminPolicy().applyingDeviceMode("ask").applyingDeviceMode("tenant");
  EXPECT_EQ(flagsOf(policy), (Flags{true, false, true, false}));
  EXPECT_EQ(policy.managedCommands, "tenant");
}

TEST(CommandAdminPolicy, RoundTripsThroughItsFiveKeyJSONForm) {
  // Automatic runs, offline and the mode all differ from the defaults, so a reader that skipped
  // one of them would be caught.
  CommandAdminPolicy policy = CommandAdminPolicy(true, false, true, true).applyingDeviceMode("ask");
  const JSONValue json = policy.toJSON();
  EXPECT_EQ(json, JSONValue::object({{"enabled", true},
                                     {"autoRunAllowed", false},
                                     {"officePythonAllowed", true},
                                     {"offline", true},
                                     {"managedCommands", "ask"}}));
  EXPECT_EQ(CommandAdminPolicy::fromJSON(json), policy);
  // Equal policies must have equal hashes, or unordered containers could not find them again.
  EXPECT_EQ(std::hash<CommandAdminPolicy>{}(CommandAdminPolicy::fromJSON(json)),
            std::hash<CommandAdminPolicy>{}(policy));

  JSONValue extra = json;
  // An unknown key is ignored, unlike a missing or mistyped one, which the next test shows to be
  // an error.
  extra["unknown"] = 1;
  EXPECT_EQ(CommandAdminPolicy::fromJSON(extra), policy);
}

TEST(CommandAdminPolicy, RefusesAnIncompleteOrMistypedJSONForm) {
  const JSONValue good = CommandAdminPolicy().toJSON();
  for (const char* key : {"enabled", "autoRunAllowed", "officePythonAllowed", "offline", "managedCommands"}) {
    // Each round starts from a fresh copy of the good form and spoils one key, so a throw can only
    // come from that key.
    JSONValue missing = good;
    missing.mutableObject()->erase(key);
    EXPECT_THROW(CommandAdminPolicy::fromJSON(missing), DecodeError) << key;
    JSONValue wrong = good;
    // The replacement needs a type that is wrong for the key: managedCommands is text and gets a
    // boolean, the flags get the text "true", which must not be read as a boolean.
    wrong[key] = std::string(key) == "managedCommands" ? JSONValue(true) : JSONValue("true");
    EXPECT_THROW(CommandAdminPolicy::fromJSON(wrong), DecodeError) << key;
  }
  EXPECT_THROW(CommandAdminPolicy::fromJSON(JSONValue::array()), DecodeError);
}

}  // namespace
}  // namespace corvane::agent
