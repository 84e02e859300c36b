/*
 * Checks how a policy file is loaded and what is used when it is absent or flawed. A missing file
 * gives the default policy, while a file that exists but cannot be read, parsed or accepted gives
 * one fixed restrictive policy. restrictive() and valid() build these outcomes, so that each case
 * compares the whole object and not single fields. The last test covers the copy shared by the
 * whole process, whose path has to be set before its first use.
 */
#include "corvane/agent/environment/managed_policy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "corvane/testing/temp_dir.h"

namespace corvane::agent {
namespace {

namespace fs = std::filesystem;
using Mode = ManagedPolicy::UpdateMode;

// The one result for every flaw in these tests. fileExists is true here as well, which together
// with invalid tells a broken file from a missing one.
ManagedPolicy restrictive() {
  ManagedPolicy p;
  p.updates = Mode::manual;
  p.commands = "disabled";
  p.invalid = true;
  p.fileExists = true;
  return p;
}

// Leaves invalid at its default of false. Empty days mean that the file sets no retention.
ManagedPolicy valid(Mode updates, std::optional<int> days, std::string commands) {
  ManagedPolicy p;
  p.updates = updates;
  p.checkpointRetentionDays = days;
  p.commands = std::move(commands);
  p.fileExists = true;
  return p;
}

struct FileCase {
  const char* name;
  std::string contents;
  ManagedPolicy expected;
};

TEST(ManagedPolicy, WithoutAFileEverythingIsLeftToTheOrganisation) {
  testing::TempDir temp;
  const ManagedPolicy policy = ManagedPolicy::load(temp / "policy.json");
  EXPECT_EQ(policy, ManagedPolicy{});
  EXPECT_EQ(policy.commands, "tenant");
  EXPECT_EQ(policy.updates, Mode::notify);
  EXPECT_FALSE(policy.invalid);
  EXPECT_FALSE(policy.fileExists);
  // A missing parent folder counts as a missing file, not as a failed read, so it must not give
  // the restrictive policy.
  EXPECT_EQ(ManagedPolicy::load(temp / "missing-folder" / "policy.json"), ManagedPolicy{});
}

TEST(ManagedPolicy, ReadsValidFilesAndTreatsEveryFlawAsRestrictive) {
  // One flaw discards the whole file, including its good keys: "commands": "ask" without a version
  // gives "disabled", not "ask". Retention runs from 1 to 365 with both ends included, so 0 and
  // 366 are refused. A null retention is a flaw and not the same as leaving the key out, while
  // unknown keys do no harm.
  const std::vector<FileCase> cases = {
      {"version only", R"({"version": 1})", valid(Mode::notify, std::nullopt, "tenant")},
      {"all keys", R"({"version": 1, "updates": "manual", "checkpointRetentionDays": 30, "commands": "ask"})",
       valid(Mode::manual, 30, "ask")},
      {"lowest retention", R"({"version": 1, "checkpointRetentionDays": 1})", valid(Mode::notify, 1, "tenant")},
      {"highest retention", R"({"version": 1, "checkpointRetentionDays": 365})",
       valid(Mode::notify, 365, "tenant")},
      {"disabled", R"({"version": 1, "commands": "disabled"})", valid(Mode::notify, std::nullopt, "disabled")},
      {"unknown keys ignored", R"({"version": 1, "other": [1, 2]})", valid(Mode::notify, std::nullopt, "tenant")},
      {"not JSON", "{version: 1", restrictive()},
      {"empty file", "", restrictive()},
      {"empty object", "{}", restrictive()},
      {"array", "[1]", restrictive()},
      {"no version", R"({"commands": "ask"})", restrictive()},
      {"version 2", R"({"version": 2})", restrictive()},
      {"version text", R"({"version": "1"})", restrictive()},
      {"version fraction", R"({"version": 1.5})", restrictive()},
      {"updates in capitals", R"({"version": 1, "updates": "Manual"})", restrictive()},
      {"updates not text", R"({"version": 1, "updates": true})", restrictive()},
      {"retention zero", R"({"version": 1, "checkpointRetentionDays": 0})", restrictive()},
      {"retention too long", R"({"version": 1, "checkpointRetentionDays": 366})", restrictive()},
      {"retention fraction", R"({"version": 1, "checkpointRetentionDays": 7.5})", restrictive()},
      {"retention null", R"({"version": 1, "checkpointRetentionDays": null})", restrictive()},
      {"commands in capitals", R"({"version": 1, "commands": "Ask"})", restrictive()},
      {"commands unknown", R"({"version": 1, "commands": "off"})", restrictive()},
      {"commands not text", R"({"version": 1, "commands": false})", restrictive()},
  };
  testing::TempDir temp;
  for (const auto& c : cases) {
    const fs::path path = temp / "policy.json";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // load() reads it. Truncating removes the previous case, since all cases share one path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
    EXPECT_EQ(ManagedPolicy::load(path), c.expected) << c.name;
  }
}

TEST(ManagedPolicy, AFileThatCannotBeReadIsRestrictive) {
  testing::TempDir temp;
  // A folder where the file should be cannot be read as one.
  fs::create_directories(temp / "policy.json");
  EXPECT_EQ(ManagedPolicy::load(temp / "policy.json"), restrictive());
  // Root can read a file whatever its permission bits say, so for root the load would succeed and
  // the check would fail.
  if (::geteuid() != 0) {
    const fs::path locked = temp / "locked.json";
    std::ofstream(locked) << R"({"version": 1})";
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(ManagedPolicy::load(locked), restrictive());
  }
}

TEST(ManagedPolicy, LivesUnderEtcInTheEditionsFolder) {
  // Without an argument the folder is a third one, different from both named constants below.
  EXPECT_EQ(managedPolicyPath(), fs::path("/etc/velmora-desktop/policy.json"));
  EXPECT_EQ(managedPolicyPath(ManagedPolicy::kCorporateFolder), fs::path("/etc/brixhold-desktop/policy.json"));
  EXPECT_EQ(managedPolicyPath(ManagedPolicy::kPublicFolder), fs::path("/etc/tarnwick-desktop/policy.json"));
}

TEST(ManagedPolicy, SharedReadsTheConfiguredPathOnceAndKeepsIt) {
  testing::TempDir temp;
  const fs::path path = temp / "policy.json";
  std::ofstream(path) << R"({"version": 1, "commands": "ask"})";
  // Has to come before the first shared() call in the process, since that call reads the file and
  // fixes the result. Another test in this program that used shared() earlier would break this
  // one.
  ManagedPolicy::setSharedPath(path);
  const ManagedPolicy& first = ManagedPolicy::shared();
  EXPECT_EQ(first.commands, "ask");
  // The new contents are valid too, so a second read would show up as "disabled".
  std::ofstream(path, std::ios::trunc) << R"({"version": 1, "commands": "disabled"})";
  EXPECT_EQ(ManagedPolicy::shared().commands, "ask");
  // The same address means that a reference obtained earlier still refers to the current shared
  // policy.
  EXPECT_EQ(&ManagedPolicy::shared(), &first);
}

}  // namespace
}  // namespace corvane::agent
