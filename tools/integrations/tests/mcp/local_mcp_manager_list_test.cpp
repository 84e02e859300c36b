/*
 * Covers the stored list of approved local MCP servers and the manager operations that read and
 * change it. The list is JSON, sealed if the store has a key, and kept as Base64 under one
 * setting. The tests write that setting directly or through the manager, then compare the stored
 * entries with what list, info and isApproved report. Approval, the enabled flag and the running
 * state are separate things here, and much of the checking is that changing one leaves the others
 * right.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/base64.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/mcp/mcp_stored_list.h"
#include "corvane/testing/temp_dir.h"
#include "mcp_test_support.h"

namespace corvane::integrations {
namespace {

using namespace std::chrono_literals;
using Status = MCPServerInfo::Status;

using testing::approved;

// Reads the setting without decoding it, so tests can see the exact stored text. An absent setting
// comes back as an empty string.
std::string rawSetting(agent::RuntimeStore& store) { return store.setting(MCPStoredList::kSettingKey).value_or(""); }

TEST(MCPStoredListTest, RoundTripsSealedAndPlain) {
  // The second entry is disabled and has a space and quotes in its path, so the round trip also
  // covers the flag and JSON escaping.
  const std::vector<MCPStoredServer> servers = {
      approved(MCPServerConfig::make("puppeteer", {}, "")),
      approved(MCPServerConfig::make("memory", {}, "/tmp/k \"x\".jsonl"), false)};
  agent::RuntimeStore plain(std::nullopt, core::DataProtection::keyless());
  agent::RuntimeStore sealed(std::nullopt, core::DataProtection(core::SymmetricKey::random()));
  for (agent::RuntimeStore* store : {&plain, &sealed}) {
    // A store in which nothing was written yet reads as an empty list, not as an error.
    EXPECT_TRUE(MCPStoredList::read(*store).empty());
    MCPStoredList::write(*store, servers);
    EXPECT_EQ(MCPStoredList::read(*store), servers);
    const auto bytes = core::base64Decode(rawSetting(*store));
    ASSERT_TRUE(bytes);
    const std::string text = core::toString(*bytes);
    // Plain JSON on the keyless store, a sealed box otherwise: the
    // configuration's secrets never lie in the settings table in the clear.
    EXPECT_EQ(text.rfind("ZVK1", 0) == 0, store == &sealed);
    // Only the keyless store's bytes can be parsed as JSON, so the version number is checked there
    // alone.
    if (store == &plain) {
      EXPECT_EQ(storedListFromJSON(core::JSONValue::parse(text)).version, 3);
    }
  }
}

TEST(MCPStoredListTest, RefusesRecordsWithMissingOrWrongMembers) {
  const core::JSONValue good = toJSON(approved(MCPServerConfig::make("puppeteer", {}, "")));
  EXPECT_EQ(storedServerFromJSON(good), approved(MCPServerConfig::make("puppeteer", {}, "")));
  // Each round removes one member from a fresh copy of the good record, so a refusal can be put
  // down to that member.
  for (const char* key : {"enabled", "approvedAt", "config"}) {
    core::JSONValue broken = good;
    broken.mutableObject()->erase(key);
    EXPECT_THROW(storedServerFromJSON(broken), agent::DecodeError) << key;
  }
  // Environment values must be text. The number 1 is refused, not converted to "1".
  core::JSONValue wrongEnv = good;
  (*wrongEnv.mutableObject())["config"].mutableObject()->set("env", core::JSONValue::parse(R"({"A":1})"));
  EXPECT_THROW(storedServerFromJSON(wrongEnv), agent::DecodeError);
  // A list without its version is refused even when it holds no servers.
  EXPECT_THROW(storedListFromJSON(core::JSONValue::parse(R"({"servers":[]})")), agent::DecodeError);
}

// A manager over an in-memory store with a stand-in "npx" that runs the
// scripted server whatever it is asked for; "uvx" is missing.
class LocalMCPManagerListTest : public ::testing::Test {
 protected:
  // Runs before each test. When uvx turns out to be installed the test is skipped before the
  // manager exists, because the tests count on the nextcloud preset failing to start.
  void SetUp() override {
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    {
      // The inner scope closes the stream, so the script is complete before it is made executable
      // and run.
      std::ofstream script(bin / "npx");
      // exec replaces the shell by Python, so the process that the manager started is the server
      // itself and signals and the exit code are not caught by a shell in between.
      script << "#!/bin/sh\nexec /usr/bin/python3 " << CORVANE_MCP_FAKE_SERVER << " normal\n";
    }
    std::filesystem::permissions(bin / "npx", std::filesystem::perms::owner_all);
    if (ExecutableLocator({{"PATH", bin.string()}}, dir.path()).locate("uvx")) GTEST_SKIP() << "uvx is installed";
    manager = LocalMCPManager::create(store, dir.path() / "mcp-memory", {{"PYTHONUNBUFFERED", "1"}}, 10s, clock,
                                      ExecutableLocator({{"PATH", bin.string()}}, dir.path()));
  }

  // Both helpers ask the manager for the configuration instead of building one, so its own folder
  // for the memory file is filled in.
  MCPServerConfig memory() const { return manager->configuration("memory", {}); }
  MCPServerConfig cloud() const {
    return manager->configuration(
        "nextcloud", {{"NEXTCLOUD_HOST", "h"}, {"NEXTCLOUD_USERNAME", "u"}, {"NEXTCLOUD_PASSWORD", "p"}});
  }
  // Returns the message of an MCPManagerError, or an empty string if the action succeeds. Other
  // exceptions, such as a DecodeError, pass through and fail the test.
  std::string managerError(const std::function<void()>& action) {
    try {
      action();
    } catch (const MCPManagerError& error) {
      return error.message();
    }
    return "";
  }

  // Members are destroyed in reverse order: the manager's pointer is let go before the store and
  // clock it was created with, and the folder is deleted last.
  corvane::testing::TempDir dir;
  core::ManualClock clock;
  agent::RuntimeStore store{std::nullopt, core::DataProtection::keyless()};
  std::shared_ptr<LocalMCPManager> manager;
};

TEST_F(LocalMCPManagerListTest, NothingStoredMeansNothingApproved) {
  EXPECT_TRUE(manager->list().empty());
  EXPECT_FALSE(manager->isApproved(memory()));
  EXPECT_EQ(managerError([&] { manager->start("memory", true); }), "De lokale MCP-server is niet goedgekeurd.");
  // The form of the id is judged before the list is searched, so a path-like id gets another
  // message than an unknown one.
  EXPECT_EQ(managerError([&] { manager->start("../x", true); }), "Server-ID is ongeldig.");
  EXPECT_EQ(managerError([&] { manager->remove("memory"); }), "De lokale MCP-server is niet goedgekeurd.");
  EXPECT_EQ(manager->configuration("memory", {}).env.at("MEMORY_FILE_PATH"),
            (dir.path() / "mcp-memory" / "knowledge-graph.jsonl").string());
}

TEST_F(LocalMCPManagerListTest, InstallStoresExactlyWhatWasApproved) {
  MCPServerConfig renamed = memory();
  // The fingerprint passed in belongs to this very configuration, so the refusal comes from the
  // changed id and not from a mismatch.
  renamed.id = "other";
  EXPECT_EQ(managerError([&] { manager->install(renamed, renamed.approvalFingerprint()); }),
            "Deze lokale MCP-preset is niet toegestaan.");
  // Here the preset is fine but the fingerprint was taken from another configuration, as if the
  // user had agreed to something else.
  EXPECT_EQ(managerError([&] { manager->install(memory(), cloud().approvalFingerprint()); }),
            "Installatie is niet goedgekeurd.");
  // Neither refusal wrote anything: the setting does not even exist.
  EXPECT_FALSE(store.setting(MCPStoredList::kSettingKey));

  const MCPServerInfo info = manager->install(memory(), memory().approvalFingerprint());
  EXPECT_EQ(info.status, Status::running);
  EXPECT_TRUE(info.enabled);
  EXPECT_TRUE(manager->isApproved(memory()));
  auto stored = MCPStoredList::read(store);
  ASSERT_EQ(stored.size(), 1u);
  // The manual clock starts at 1,700,000,000 seconds after the epoch, which is this moment in UTC.
  EXPECT_EQ(stored[0].approvedAt, "2023-11-14T22:13:20Z");
  EXPECT_TRUE(stored[0].enabled);
  EXPECT_EQ(manager->toolInfos("memory").size(), 2u);

  // The user's stop and start are remembered.
  manager->stop("memory", true);
  EXPECT_FALSE(MCPStoredList::read(store)[0].enabled);
  EXPECT_EQ(manager->list()[0].status, Status::stopped);
  EXPECT_FALSE(manager->list()[0].enabled);
  // A stopped server is still in the list but has no connection to ask, so for its tools it counts
  // as not found.
  EXPECT_EQ(managerError([&] { manager->toolInfos("memory"); }), "Server 'memory' not found");
  // The stored configuration is enough to start again. No new approval is asked for.
  EXPECT_EQ(manager->start("memory", true).status, Status::running);
  EXPECT_TRUE(MCPStoredList::read(store)[0].enabled);

  // Installing again keeps one entry, at the end, with a fresh stamp.
  MCPStoredList::write(store, {MCPStoredList::read(store)[0], approved(cloud())});
  // An hour later the stamp must read 23:13:20 instead of 22:13:20. The entry also moves from
  // before nextcloud to after it.
  clock.advance(3600s);
  manager->install(memory(), memory().approvalFingerprint());
  stored = MCPStoredList::read(store);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].config.id, "nextcloud");
  EXPECT_EQ(stored[1].config.id, "memory");
  EXPECT_EQ(stored[1].approvedAt, "2023-11-14T23:13:20Z");

  // Returns what is left after the removal. The running server's record goes too, so info finds
  // nothing afterwards.
  const auto remaining = manager->remove("memory");
  ASSERT_EQ(remaining.size(), 1u);
  EXPECT_EQ(remaining[0].id, "nextcloud");
  EXPECT_FALSE(manager->info("memory"));
  EXPECT_EQ(MCPStoredList::read(store).size(), 1u);
}

TEST_F(LocalMCPManagerListTest, StartEnabledStartsWhatItCanAndRecordsTheRest) {
  // Approved but switched off: startEnabled must list it and leave it stopped.
  MCPStoredServer puppeteer = approved(manager->configuration("puppeteer", {}), false);
  MCPStoredList::write(store, {approved(cloud()), approved(memory()), puppeteer});
  const auto listed = manager->startEnabled();
  ASSERT_EQ(listed.size(), 3u);
  // Sorted by id whatever the stored order.
  EXPECT_EQ(listed[0].id, "memory");
  EXPECT_EQ(listed[0].status, Status::running);
  EXPECT_EQ(listed[1].id, "nextcloud");
  // nextcloud needs uvx, which SetUp made sure is missing. Its failure is put in its record and
  // does not throw, so the servers after it still get their turn.
  EXPECT_EQ(listed[1].status, Status::error);
  EXPECT_TRUE(listed[1].error);
  EXPECT_EQ(listed[2].id, "puppeteer");
  EXPECT_EQ(listed[2].status, Status::stopped);
  EXPECT_EQ(listed[2].toolCount, 0);
  EXPECT_FALSE(listed[2].enabled);

  // The diagnostics' restart: stop all, start the enabled ones again.
  manager->stopAll();
  // stopAll leaves the stored enabled flags as they are. That is what lets the next startEnabled
  // know which servers to bring back.
  EXPECT_EQ(manager->info("memory")->status, Status::stopped);
  const auto restarted = manager->startEnabled();
  EXPECT_EQ(restarted[0].status, Status::running) << restarted[0].error.value_or("");
  EXPECT_TRUE(MCPStoredList::read(store)[0].enabled);
}

TEST_F(LocalMCPManagerListTest, ChangedApprovalIsRefused) {
  MCPStoredServer tampered = approved(memory());
  // Changed after the approved record was made, so the record no longer matches what was agreed
  // to.
  tampered.config.args.back() = "@evil/server";
  MCPStoredList::write(store, {tampered});
  EXPECT_FALSE(manager->isApproved(tampered.config));
  EXPECT_EQ(managerError([&] { manager->start("memory", false); }), "De lokale MCP-server is niet goedgekeurd.");
  // Still shown, so the user can see and replace it.
  ASSERT_EQ(manager->list().size(), 1u);
  EXPECT_EQ(manager->list()[0].status, Status::stopped);
  // Another field value than the one approved is not approved either.
  MCPStoredList::write(store, {approved(cloud())});
  // Same preset and same field names, with one other host. The values take part in the approval,
  // and with the original values cloud() is still approved.
  EXPECT_FALSE(manager->isApproved(manager->configuration(
      "nextcloud", {{"NEXTCLOUD_HOST", "evil"}, {"NEXTCLOUD_USERNAME", "u"}, {"NEXTCLOUD_PASSWORD", "p"}})));
  EXPECT_TRUE(manager->isApproved(cloud()));
}

TEST_F(LocalMCPManagerListTest, UnreadableSettingsLoseNothingAndRecoverOnWrite) {
  // The space and the exclamation mark are outside the Base64 alphabet, so decoding fails before
  // any JSON is looked at.
  store.setSetting(MCPStoredList::kSettingKey, "not base64!");
  EXPECT_TRUE(manager->list().empty());
  EXPECT_FALSE(manager->isApproved(memory()));
  // Text that is not Base64 counts as an empty list; the next write replaces it.
  manager->setEnabled("nothing", true);
  // No entry has the id "nothing", so nothing is added, yet the list is written back and now holds
  // a valid empty version 3 list.
  EXPECT_TRUE(MCPStoredList::read(store).empty());
  EXPECT_EQ(storedListFromJSON(core::JSONValue::parse(core::toString(*core::base64Decode(rawSetting(store))))).version,
            3);

  // Base64 of something that is not a stored list: reading fails, and the
  // operations that change the list throw without writing.
  const std::string damaged = core::base64Encode(std::string_view(R"({"version":3,"servers":[{"config":1}]})"));
  store.setSetting(MCPStoredList::kSettingKey, damaged);
  // Methods that only report treat the damaged list as empty, and so does startEnabled. Those that
  // would have to rewrite it throw, since writing from an empty list would wipe the stored
  // entries.
  EXPECT_TRUE(manager->list().empty());
  EXPECT_FALSE(manager->isApproved(memory()));
  EXPECT_THROW(manager->setEnabled("memory", true), agent::DecodeError);
  EXPECT_THROW(manager->install(memory(), memory().approvalFingerprint()), agent::DecodeError);
  EXPECT_THROW(manager->remove("memory"), agent::DecodeError);
  EXPECT_THROW(manager->stop("memory", true), agent::DecodeError);
  EXPECT_EQ(manager->startEnabled().size(), 0u);
  // Compared as raw text: after four failed changes the setting is the same to the last character.
  EXPECT_EQ(rawSetting(store), damaged);
  // The failed install left no server record behind.
  EXPECT_FALSE(manager->info("memory"));
}

}  // namespace
}  // namespace corvane::integrations
