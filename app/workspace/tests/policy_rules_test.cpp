/*
 * Checks the rules that turn server answers and folder paths into permissions. Closed mode,
 * support and offline answers are parsed from JSON literals, and a value of the wrong type does
 * not count as permission. The offline answer is further reduced to a policy that goes into a
 * session record, from which the permission is read again. The folder tests check the refusal rule
 * by itself first, then that approval applies it before the store records a root.
 */
#include <gtest/gtest.h>

#include "corvane/agent/runtime/desktop_project.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/testing/temp_dir.h"
#include "workspace/closed_mode_rules.h"
#include "workspace/offline_policy.h"
#include "workspace/work_folder_policy.h"

namespace corvane::workspace {
namespace {

using core::JSONValue;

// An answer and the restrictions it must give; in those, true means allowed, so an unreadable
// answer ends with everything denied.
struct RestrictionCase {
  const char* answer;
  ClosedModeRestrictions expected;
};

// Shows the JSON of a failing case in the test output.
void PrintTo(const RestrictionCase& c, std::ostream* out) { *out << c.answer; }

class ClosedModeParsing : public ::testing::TestWithParam<RestrictionCase> {};

TEST_P(ClosedModeParsing, ReadsTheAnswer) {
  const auto& c = GetParam();
  EXPECT_EQ(readClosedModeRestrictions(JSONValue::parse(c.answer)), c.expected) << c.answer;
}

// The four flags follow the order of the struct's fields.
ClosedModeRestrictions only(bool t, bool f, bool a, bool s, std::set<std::string> denied = {}) {
  return ClosedModeRestrictions{t, f, a, s, std::move(denied)};
}

// The fields may stand inside "data" or at the top level, and a "data" that is no object is passed
// over for the top level. The text "true" does not allow anything. In deniedTools duplicates
// merge, but one entry that is not a string drops the whole list: ["shell",3] gives no denied
// tools.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClosedModeParsing,
    ::testing::Values(
        RestrictionCase{R"({"data":{"transcriptionAllowed":true}})", only(true, false, false, false)},
        RestrictionCase{R"({"transcriptionAllowed":true})", only(true, false, false, false)},
        RestrictionCase{R"({"data":"x","assistantsAllowed":true})", only(false, false, true, false)},
        RestrictionCase{R"({"fileUploadAllowed":"true","supportAllowed":true})", only(false, false, false, true)},
        RestrictionCase{R"({"deniedTools":["shell","shell","web"]})", only(false, false, false, false, {"shell", "web"})},
        RestrictionCase{R"({"deniedTools":["shell",3]})", only(false, false, false, false)},
        RestrictionCase{R"([true])", only(false, false, false, false)},
        RestrictionCase{R"(null)", only(false, false, false, false)},
        RestrictionCase{R"({})", only(false, false, false, false)}));

// Support has a flag in the restrictions but no gate here; it and chats give an empty result.
TEST(ClosedModeGates, OnlyThreeDestinationsAreGated) {
  EXPECT_EQ(gatingFeature(Destination::of(Destination::Kind::files)), ClosedModeFeature::fileUpload);
  EXPECT_EQ(gatingFeature(Destination::of(Destination::Kind::assistants)), ClosedModeFeature::assistants);
  EXPECT_EQ(gatingFeature(Destination::of(Destination::Kind::transcription)), ClosedModeFeature::transcription);
  EXPECT_FALSE(gatingFeature(Destination::of(Destination::Kind::support)));
  EXPECT_FALSE(gatingFeature(Destination::chat("c")));
  EXPECT_EQ(closedModeRequest("school-a").jsonString(), R"({"locale":"school-a"})");
}

// Stricter than readClosedModeRestrictions: a missing "geslotenModus" means no, and fields inside
// "data" are not looked up. The second case is the only yes, with closed mode off and the four
// other flags true.
TEST(SupportCheck, NeedsAllFiveBooleansAndNoClosedMode) {
  struct Case {
    const char* answer;
    bool allowed;
  };
  const Case cases[] = {
      {R"({"geslotenModus":true,"transcriptionAllowed":true,"fileUploadAllowed":true,"assistantsAllowed":true,"supportAllowed":true})", false},
      {R"({"geslotenModus":false,"transcriptionAllowed":true,"fileUploadAllowed":true,"assistantsAllowed":true,"supportAllowed":true})", true},
      {R"({"geslotenModus":false,"transcriptionAllowed":true,"fileUploadAllowed":true,"assistantsAllowed":true,"supportAllowed":false})", false},
      {R"({"transcriptionAllowed":true,"fileUploadAllowed":true,"assistantsAllowed":true,"supportAllowed":true})", false},
      {R"({"data":{"geslotenModus":false,"transcriptionAllowed":true,"fileUploadAllowed":true,"assistantsAllowed":true,"supportAllowed":true}})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(supportAllowedFromAnswer(JSONValue::parse(c.answer)), c.allowed) << c.answer;
  // The feature reading of the same answer without "geslotenModus" still works.
  EXPECT_TRUE(readClosedModeRestrictions(JSONValue::parse(cases[3].answer)).transcription);
}

TEST(OfflinePolicy, RequestCarriesTheSchoolOnlyWhenKnown) {
  EXPECT_EQ(offlinePolicyRequest("t", "nl", std::nullopt).jsonString(), R"({"env":"production","language":"nl","locale":"t"})");
  // An empty school id is treated as unknown, so the key is left out instead of sent empty.
  EXPECT_FALSE(offlinePolicyRequest("t", "nl", std::string()).member("schoolId"));
  EXPECT_EQ(offlinePolicyRequest("t", "en", std::string("s1")).string("schoolId"), std::optional<std::string>("s1"));
  // User and tenant are both in the key, so the choice holds for that pair only.
  EXPECT_EQ(offlineModeKey("u1", "school-a"), "velmora.offlineMode.u1.school-a");
}

// Three outcomes: no grant at all, a grant that allows, and a grant that refuses. Without a
// boolean true in "success" or without "data" there is no grant, so a failed request differs from
// a clear refusal. Once both are there, anything but a boolean true in "offlineModeAllowed"
// refuses.
TEST(OfflinePolicy, AnswersThatGrantAndThatDoNot) {
  struct Case {
    const char* answer;
    std::optional<bool> allowed;  // none: nothing stored
  };
  const Case cases[] = {
      {R"({"success":false,"data":{"offlineModeAllowed":true}})", std::nullopt},
      {R"({"success":true})", std::nullopt},
      {R"({"success":"true","data":{}})", std::nullopt},
      {R"({})", std::nullopt},
      {R"("ok")", std::nullopt},
      {R"({"success":true,"data":{"offlineModeAllowed":true}})", true},
      {R"({"success":true,"data":{"offlineModeAllowed":"true"}})", false},
      {R"({"success":true,"data":{}})", false},
  };
  for (const auto& c : cases) {
    const auto grant = readOfflinePolicyAnswer(JSONValue::parse(c.answer));
    // Stops here on a mismatch, since the comparison below reads the expected value, which is
    // empty for some cases.
    ASSERT_EQ(grant.has_value(), c.allowed.has_value()) << c.answer;
    if (grant) {
      EXPECT_EQ(grant->allowed, *c.allowed) << c.answer;
    }
  }
  // Missing limits are written as null and a missing prompt as empty text, so the stored policy
  // has the same keys whatever the answer held.
  const auto minimal = readOfflinePolicyAnswer(JSONValue::parse(R"({"success":true,"data":{"offlineModeAllowed":true}})"));
  EXPECT_EQ(minimal->storedPolicy.jsonString(),
            R"({"additionalSystemPrompt":"","policyLimits":{"contextLimit":null,"contextTokenLimit":null,"outputLimit":null}})");
  const auto full = readOfflinePolicyAnswer(JSONValue::parse(
      R"({"success":true,"data":{"offlineModeAllowed":false,"additionalSystemPrompt":"Wees kort","contextLimit":8000,"outputLimit":"big"}})"));
  // The limit "big" is passed on as it came, without a check on its type. The policy is also
  // filled in when the answer refuses offline use.
  EXPECT_EQ(full->storedPolicy.jsonString(),
            R"({"additionalSystemPrompt":"Wees kort","policyLimits":{"contextLimit":8000,"contextTokenLimit":null,"outputLimit":"big"}})");
  // The record is made with true although the answer said false: the permission read back is the
  // flag given to the record, not something in the policy.
  EXPECT_EQ(offlineAllowedFromSession(offlineSessionRecord(true, full->storedPolicy, "t")), true);
  EXPECT_FALSE(offlineAllowedFromSession(std::nullopt));
}

// The system folders and the home folder are refused by themselves, not with all that lies below
// them: "/var" is refused but "/var/www/site" is allowed, and so is a folder inside the home
// folder.
TEST(WorkFolderApproval, RefusesTheDiskTheHomeFolderAndSystemFolders) {
  const std::optional<std::string> home = std::string("/home/anna");
  for (const char* refused : {"/", "/home/anna", "/etc", "/usr", "/bin", "/boot", "/dev", "/proc", "/sys", "/var", "/root"}) {
    const auto refusal = workFolderRefusal(refused, home);
    ASSERT_TRUE(refusal) << refused;
    EXPECT_FALSE(refusal->empty());
  }
  EXPECT_EQ(workFolderRefusal("/", home), std::optional<std::string>(agent::ProjectError::kWholeDisk));
  for (const char* allowed : {"/home/anna/site", "/var/www/site", "/srv/project", "/home/other"}) {
    EXPECT_FALSE(workFolderRefusal(allowed, home)) << allowed;
  }
}

// The temporary folder plays the home folder, so the test does not depend on the real one. Only
// "project" is created in it, which the last two approvals rely on.
TEST(WorkFolderApproval, TheStoreNeverRecordsARefusedFolder) {
  corvane::testing::TempDir dir;
  agent::RuntimeStore store(std::nullopt, core::DataProtection::keyless());
  const std::string homePath = dir.path().string();
  std::filesystem::create_directories(dir.path() / "project");
  try {
    // A try block instead of EXPECT_THROW, because the message is checked too: it has to name the
    // home folder.
    approveWorkFolder(store, homePath, homePath);
    FAIL() << "the home folder was approved";
  } catch (const agent::ProjectError& error) {
    EXPECT_NE(std::string(error.what()).find("thuismap"), std::string::npos);
  }
  EXPECT_THROW(approveWorkFolder(store, "/etc", homePath), agent::ProjectError);
  // Neither refusal above may leave a root behind.
  EXPECT_TRUE(store.allowedRoots().empty());
  // The path ends in a slash, so the store is compared with the returned path and not with the
  // text passed in.
  const std::string approved = approveWorkFolder(store, homePath + "/project/", homePath);
  EXPECT_EQ(store.allowedRoots(), std::vector<std::string>{approved});
  // A folder that does not exist is refused with the same exception type.
  EXPECT_THROW(approveWorkFolder(store, homePath + "/missing", homePath), agent::ProjectError);
}

}  // namespace
}  // namespace corvane::workspace
