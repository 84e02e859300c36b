// The plain rules of the connections and local-mode tabs: folder names,
// the command safety folder, the model and server lines, the approval text.
#include <gtest/gtest.h>

#include "connections/connections_rules.h"
#include "connections/tests/connections_test_support.h"

namespace corvane::connections {
namespace {

// Keys with their parameters, so a test sees what was looked up.
using fixtures::keyText;

TEST(ConnectionsRulesTest, FolderDisplayNames) {
  // A trailing slash is ignored, backslashes separate as well, and a path of nothing but slashes
  // is returned whole instead of as an empty name.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/Volumes/Data/Projects/", "Projects"}, {"C:\\work\\site", "site"}, {"/", "/"},
      {"/home/anna/notes", "notes"},          {"relative", "relative"},   {"//", "//"}};
  for (const auto& [path, name] : cases) EXPECT_EQ(folderDisplayName(path), name) << path;
}

// The order is picked, default, first approved, and a pick counts only while it is among the
// roots.
TEST(ConnectionsRulesTest, TheCommandFolderFallsBackFromPickedToDefaultToFirst) {
  const std::vector<std::string> roots{"/a", "/b"};
  EXPECT_EQ(shownCommandFolder("/b", roots, "/a"), "/b");
  // A picked folder that is no longer approved is ignored.
  EXPECT_EQ(shownCommandFolder("/gone", roots, "/b"), "/b");
  // Neither a pick nor a default: the first root in the list is used.
  EXPECT_EQ(shownCommandFolder(std::nullopt, roots, std::nullopt), "/a");
  // With no approved roots even a picked folder gives nothing.
  EXPECT_EQ(shownCommandFolder("/a", {}, std::nullopt), std::nullopt);
}

TEST(ConnectionsRulesTest, ModelCapabilityLines) {
  agent::OllamaModelInfo full;
  // The context is counted in units of 1024: 131072 / 1024 = 128, where dividing by 1000 would
  // give 131.
  full.contextLength = 131072;
  full.supportsTools = true;
  full.supportsVision = true;
  EXPECT_EQ(modelCapabilityLine(full), "128k context \u00b7 tools \u00b7 vision");
  agent::OllamaModelInfo bare;
  // Nothing known gives an empty line, without stray separators.
  EXPECT_EQ(modelCapabilityLine(bare), "");
  // 1500 / 1024 is about 1.46, shown as 1k.
  bare.contextLength = 1500;  // rounded toward zero
  bare.supportsThinking = true;
  EXPECT_EQ(modelCapabilityLine(bare), "1k context \u00b7 thinking");
}

TEST(ConnectionsRulesTest, ServerStatusLines) {
  using Status = integrations::MCPServerInfo::Status;
  integrations::MCPServerInfo server;
  server.status = Status::running;
  // A running server with zero tools still shows its count, so 0 is not treated as unknown.
  server.toolCount = 0;
  EXPECT_EQ(serverStatusLine(server, keyText), "LOCAL.DESKTOP.STATUS.ACTIVE \u00b7 0 tools");
  server.toolCount = 12;
  EXPECT_EQ(serverStatusLine(server, keyText), "LOCAL.DESKTOP.STATUS.ACTIVE \u00b7 12 tools");
  // A stopped server keeps its error text, without a tool count.
  server.status = Status::stopped;
  server.error = "weg";
  EXPECT_EQ(serverStatusLine(server, keyText), "LOCAL.DESKTOP.STATUS.STOPPED \u00b7 weg");
  // The tool count is still 12 here, yet a starting server shows only its status.
  server.status = Status::starting;
  server.error.reset();
  EXPECT_EQ(serverStatusLine(server, keyText), "LOCAL.DESKTOP.STATUS.STARTING");
}

TEST(ConnectionsRulesTest, TheApprovalShowsVariableNamesButNeverTheirValues) {
  integrations::MCPServerConfig config;
  config.name = "Nextcloud";
  config.command = "uvx";
  config.args = {"nextcloud-mcp-server==0.138.1", "run"};
  // The password is given first, but the expected text lists the names alphabetically, host before
  // password.
  config.env = {{"NEXTCLOUD_PASSWORD", "geheim-wachtwoord"}, {"NEXTCLOUD_HOST", "https://cloud.example.org"}};
  config.capabilities = {"bestanden lezen", "agenda"};
  const std::string text = approvalText(config, keyText);
  EXPECT_EQ(text,
            "ELECTRON.MCP_APPROVAL_MESSAGE[name=Nextcloud]\n\n"
            "ELECTRON.MCP_COMMAND[value=uvx]\n"
            "ELECTRON.MCP_ARGUMENTS[value=nextcloud-mcp-server==0.138.1 run]\n"
            "ELECTRON.MCP_ENVIRONMENT[value=NEXTCLOUD_HOST, NEXTCLOUD_PASSWORD]\n"
            "ELECTRON.MCP_FILESYSTEM[value=ELECTRON.MCP_NO_FREE_PATHS]\n"
            "ELECTRON.MCP_CAPABILITIES[value=bestanden lezen, agenda]\n\n"
            "ELECTRON.MCP_RISK_DETAIL");
  // Checked apart from the full text above, so a later change to that expected text cannot quietly
  // let a value through.
  EXPECT_EQ(text.find("geheim"), std::string::npos);
  EXPECT_EQ(text.find("cloud.example.org"), std::string::npos);
  // An empty environment is spelled out as none, and a given path replaces the line saying there
  // are no free paths.
  config.env.clear();
  config.filesystemScopes = {"/home/anna"};
  const std::string bare = approvalText(config, keyText);
  EXPECT_NE(bare.find("ELECTRON.MCP_ENVIRONMENT[value=ELECTRON.MCP_NONE]"), std::string::npos);
  EXPECT_NE(bare.find("ELECTRON.MCP_FILESYSTEM[value=/home/anna]"), std::string::npos);
}

TEST(ConnectionsRulesTest, WhatBlocksOfflineMode) {
  EXPECT_EQ(offlineBlockedKey(true, true), "OFFLINE_MODE.NOT_ENCRYPTED");
  // When both obstacles apply, the missing encryption is the one named, since permission alone
  // would not lift the block.
  EXPECT_EQ(offlineBlockedKey(true, false), "OFFLINE_MODE.NOT_ENCRYPTED");
  EXPECT_EQ(offlineBlockedKey(false, false), "OFFLINE_MODE.NOT_ALLOWED");
  EXPECT_EQ(offlineBlockedKey(false, true), std::nullopt);
}

}  // namespace
}  // namespace corvane::connections
