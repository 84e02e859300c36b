// The model of the local MCP servers over a real manager, an in-memory
// store and a stand-in "npx" that runs the scripted stdio server: the
// approval is asked for a configuration not approved yet, a refusal stores
// and starts nothing, an approved install starts with its tool count, a
// stop persists, a delete ends the approval, and every outcome is one
// notice.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <QSignalSpy>
#include <QTest>

#include "connections/local_mcp_model.h"
#include "connections/tests/connections_test_support.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/clock.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::connections {
namespace {

using namespace std::chrono_literals;
using integrations::MCPServerInfo;

using fixtures::keyText;

class LocalMCPModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    {
      std::ofstream script(bin / "npx");
      script << "#!/bin/sh\nexec /usr/bin/python3 " << CORVANE_MCP_FAKE_SERVER << " normal\n";
    }
    std::filesystem::permissions(bin / "npx", std::filesystem::perms::owner_all);
    manager = integrations::LocalMCPManager::create(
        store, dir.path() / "mcp-memory", {{"PYTHONUNBUFFERED", "1"}}, 10s, core::Clock::system(),
        integrations::ExecutableLocator({{"PATH", bin.string()}}, dir.path()));
    model = std::make_unique<LocalMCPModel>([this] { return manager; }, keyText);
    model->setReport([this](const QString& text) { notices.push_back(text.toStdString()); });
  }
  void TearDown() override {
    model.reset();
    manager.reset();
  }

  // Waits for the model to ask for an approval.
  bool waitsForApproval() {
    return QTest::qWaitFor([&] { return !model->approval().isEmpty(); }, 10000);
  }
  std::optional<MCPServerInfo> server(const std::string& id) {
    for (const auto& s : model->servers())
      if (s.id == id) return s;
    return std::nullopt;
  }

  corvane::testing::TempDir dir;
  agent::RuntimeStore store{std::nullopt, core::DataProtection::keyless()};
  std::shared_ptr<integrations::LocalMCPManager> manager;
  std::unique_ptr<LocalMCPModel> model;
  std::vector<std::string> notices;
};

TEST_F(LocalMCPModelTest, ARefusedApprovalStoresAndStartsNothing) {
  model->install(QStringLiteral("memory"), QVariantMap{});
  EXPECT_TRUE(model->anyBusy());
  ASSERT_TRUE(waitsForApproval());
  EXPECT_NE(model->approval().value("text").toString().indexOf("ELECTRON.MCP_COMMAND[value=npx]"), -1);
  model->answerApproval(false);
  model->waitForWork();
  EXPECT_EQ(notices, std::vector<std::string>{"ELECTRON.MCP_NOT_APPROVED"});
  EXPECT_FALSE(model->anyBusy());
  EXPECT_TRUE(manager->list().empty());
  EXPECT_TRUE(model->approval().isEmpty());
  // Nothing was stored: the next install asks again.
  model->install(QStringLiteral("memory"), QVariantMap{});
  ASSERT_TRUE(waitsForApproval());
  model->answerApproval(false);
  model->waitForWork();
}

TEST_F(LocalMCPModelTest, AnApprovedServerStartsStopsAndIsRemoved) {
  model->install(QStringLiteral("memory"), QVariantMap{});
  ASSERT_TRUE(waitsForApproval());
  model->answerApproval(true);
  model->waitForWork();
  ASSERT_EQ(notices, std::vector<std::string>{"LOCAL.MCP.SERVER_STARTED"});
  ASSERT_TRUE(server("memory").has_value());
  EXPECT_EQ(server("memory").value().status, MCPServerInfo::Status::running);
  EXPECT_EQ(server("memory").value().toolCount, 2);
  EXPECT_FALSE(model->anyBusy());

  // Installed again with the same values: no question, started again.
  model->install(QStringLiteral("memory"), QVariantMap{});
  model->waitForWork();
  EXPECT_TRUE(model->approval().isEmpty());
  EXPECT_EQ(notices.back(), "LOCAL.MCP.SERVER_STARTED");

  // A stop is persisted: the stored entry reads switched off.
  model->setRunning("memory", false);
  model->waitForWork();
  EXPECT_EQ(notices.back(), "LOCAL.MCP.SERVER_STOPPED");
  EXPECT_EQ(server("memory").value().status, MCPServerInfo::Status::stopped);
  EXPECT_FALSE(server("memory").value().enabled);

  model->setRunning("memory", true);
  model->waitForWork();
  EXPECT_EQ(notices.back(), "LOCAL.MCP.SERVER_STARTED");
  EXPECT_EQ(server("memory").value().status, MCPServerInfo::Status::running);

  model->remove("memory");
  model->waitForWork();
  EXPECT_EQ(notices.back(), "LOCAL.MCP.SERVER_DELETED");
  EXPECT_FALSE(server("memory").has_value());
  // The approval went with it.
  EXPECT_FALSE(manager->isApproved(manager->configuration("memory", {})));
}

TEST_F(LocalMCPModelTest, FailuresEndInOneNoticeAndClearTheBusyMark) {
  // A preset nobody has: the name falls back to the id.
  model->install(QStringLiteral("no-such-preset"), QVariantMap{});
  model->waitForWork();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("LOCAL.MCP.SERVER_START_FAILED[error=no-such-preset: ", 0), 0u) << notices[0];
  EXPECT_FALSE(model->anyBusy());
  // Starting or removing a server never approved is refused by the manager.
  model->setRunning("memory", true);
  model->waitForWork();
  EXPECT_EQ(notices.back(), "LOCAL.MCP.SERVER_START_FAILED[error=De lokale MCP-server is niet goedgekeurd.]");
  model->remove("memory");
  model->waitForWork();
  EXPECT_EQ(notices.back(), "LOCAL.MCP.SERVER_DELETE_FAILED[error=De lokale MCP-server is niet goedgekeurd.]");
  EXPECT_FALSE(model->anyBusy());
}

TEST_F(LocalMCPModelTest, TheStoreOffersItsThreeLocalPresetsInOrder) {
  const QVariantList presets = model->presetList();
  ASSERT_EQ(presets.size(), 3);
  EXPECT_EQ(presets[0].toMap().value("id").toString(), "nextcloud");
  EXPECT_EQ(presets[0].toMap().value("fields").toStringList(),
            (QStringList{"NEXTCLOUD_HOST", "NEXTCLOUD_USERNAME", "NEXTCLOUD_PASSWORD"}));
  EXPECT_EQ(presets[1].toMap().value("id").toString(), "puppeteer");
  EXPECT_EQ(presets[2].toMap().value("id").toString(), "memory");
  EXPECT_TRUE(presets[2].toMap().value("fields").toStringList().isEmpty());
}

}  // namespace
}  // namespace corvane::connections
