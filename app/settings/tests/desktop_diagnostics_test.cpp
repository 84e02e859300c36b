// The diagnostics' files and look-ups: the office suite on Linux, the
// support bundle, the diagnostics report and the data export, each written
// through the folder dialog and never holding a secret.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/testing/temp_dir.h"
#include "settings/desktop_diagnostics.h"

namespace corvane::settings {
namespace {

using core::JSONValue;
namespace fs = std::filesystem;

constexpr const char* kPlantedToken = "gho_PLANTED0123456789secret";

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

unsigned permissionsOf(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(OfficeSuite, FixedPlacesFirstThenThePathInOrder) {
  struct Case {
    const char* name;
    std::optional<std::string> path;
    std::set<std::string> executables;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"nothing anywhere", std::nullopt, {}, std::nullopt},
      {"the package's soffice", "/x", {"/usr/bin/soffice", "/x/soffice"}, "/usr/bin/soffice"},
      {"the program folder", std::nullopt, {"/usr/lib/libreoffice/program/soffice"}, "/usr/lib/libreoffice/program/soffice"},
      {"the snap before the path", "/x", {"/snap/bin/libreoffice", "/x/soffice"}, "/snap/bin/libreoffice"},
      {"separators only add nothing", "::", {"/soffice"}, std::nullopt},
      {"libreoffice where no soffice is", "/a:/b", {"/b/libreoffice"}, "/b/libreoffice"},
      {"soffice before libreoffice in one folder", "/a", {"/a/libreoffice", "/a/soffice"}, "/a/soffice"},
      {"a trailing slash is kept", "/a/", {"/a//soffice"}, "/a//soffice"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    const auto found = locateOfficeSuite(c.path, [&](const std::string& candidate) {
      asked.push_back(candidate);
      return c.executables.contains(candidate);
    });
    EXPECT_EQ(found, c.expected) << c.name;
  }
  // The fixed places, in order, come before any PATH folder.
  std::vector<std::string> asked;
  locateOfficeSuite("/p", [&](const std::string& candidate) {
    asked.push_back(candidate);
    return false;
  });
  ASSERT_GE(asked.size(), 6u);
  EXPECT_EQ(asked[0], "/usr/bin/soffice");
  EXPECT_EQ(asked[1], "/usr/bin/libreoffice");
  EXPECT_EQ(asked[2], "/usr/lib/libreoffice/program/soffice");
  EXPECT_EQ(asked[asked.size() - 3], "/snap/bin/libreoffice");
  EXPECT_EQ(asked[asked.size() - 2], "/p/soffice");
  EXPECT_EQ(asked.back(), "/p/libreoffice");
}

TEST(OfficeSuite, AFileThatIsNotExecutableIsSkipped) {
  corvane::testing::TempDir dir;
  const fs::path plain = dir.path() / "soffice";
  std::ofstream(plain) << "#!/bin/sh\n";
  EXPECT_FALSE(isExecutableFile(plain.string()));
  fs::permissions(plain, fs::perms::owner_all);
  EXPECT_TRUE(isExecutableFile(plain.string()));
  EXPECT_FALSE(isExecutableFile(dir.path().string()));
}

TEST(SecretFields, NamesOfSecretsAreRecognisedAtAnyDepth) {
  for (const char* name : {"token", "accessToken", "refresh_token", "apiKey", "API_KEY", "clientSecret", "password",
                           "Authorization", "cookies", "dataKey", "credentials"})
    EXPECT_TRUE(isSecretField(name)) << name;
  for (const char* name : {"title", "keyboard", "monkey", "chatId", "messages"})
    EXPECT_FALSE(isSecretField(name)) << name;
  const JSONValue cleaned = withoutSecrets(JSONValue::object(
      {{"title", "x"}, {"list", JSONValue::array({JSONValue::object({{"apiKey", kPlantedToken}, {"ok", 1}})})}}));
  EXPECT_EQ(cleaned.jsonString(), R"({"list":[{"ok":1}],"title":"x"})");
}

class DiagnosticsFiles : public ::testing::Test {
 protected:
  DiagnosticsFiles() {
    fs::create_directories(chosen);
    fs::create_directories(dataHome);
    store = std::make_unique<agent::RuntimeStore>(dir.path() / "runtime",
                                                  core::DataProtection(core::SymmetricKey::random()));
    app::session::SignedInContext c;
    c.uid = "anna";
    c.tenant.tenant = "school1";
    c.tenant.tenantId = "school1";
    context = c;
  }

  std::unique_ptr<DesktopDiagnostics> make(int runs = 0) {
    DesktopDiagnostics::Services s;
    s.store = store.get();
    s.brand = foundation::DesktopBrand::school;
    s.projectID = "velmora-test";
    s.activeRuns = [runs] { return runs; };
    s.chooseFolder = [this](std::function<void(const std::optional<std::string>&)> done) {
      ++dialogs;
      done(cancel ? std::nullopt : std::optional<std::string>(chosen.string()));
    };
    // A planted token in the environment the tool check reads.
    s.environment = {{"PATH", "/usr/bin:/bin"}, {"GITHUB_TOKEN", kPlantedToken}};
    s.home = dir.path();
    s.dataHome = dataHome;
    s.notify = [this](const std::string& key) { notices.push_back(key); };
    s.restartRuntime = [this] { ++restarts; };
    auto d = std::make_unique<DesktopDiagnostics>(std::move(s));
    d->setContext(context);
    return d;
  }

  corvane::testing::TempDir dir;
  fs::path chosen = dir.path() / "chosen";
  fs::path dataHome = dir.path() / "share";
  std::unique_ptr<agent::RuntimeStore> store;
  std::optional<app::session::SignedInContext> context;
  bool cancel = false;
  int dialogs = 0;
  int restarts = 0;
  std::vector<std::string> notices;
};

TEST_F(DiagnosticsFiles, OpenShowsTheEarlierFolderOnlyWhileItIsThere) {
  DesktopDiagnostics::Services s;
  s.dataHome = dataHome;
  std::vector<fs::path> shown;
  s.reveal = [&shown](const fs::path& folder) { shown.push_back(folder); };
  DesktopDiagnostics diagnostics(s);
  diagnostics.revealLegacyFolder();
  EXPECT_TRUE(shown.empty());
  fs::create_directories(dataHome / "velmora-desktop" / "recordings");
  diagnostics.revealLegacyFolder();
  EXPECT_EQ(shown, std::vector<fs::path>{dataHome / "velmora-desktop"});
}

TEST(AdvancedAlert, AnUnreadablePolicyComesBeforeAStoreThatKeepsNothing) {
  struct Case {
    bool policyInvalid, storeVolatile;
    std::string key;
  };
  for (const Case& c : {Case{false, false, ""}, Case{true, false, "DESKTOP_PREMIUM.POLICY_INVALID"},
                        Case{false, true, "DESKTOP_PREMIUM.STORAGE_UNAVAILABLE"},
                        Case{true, true, "DESKTOP_PREMIUM.POLICY_INVALID"}})
    EXPECT_EQ(advancedAlertKey(c.policyInvalid, c.storeVolatile), c.key) << c.policyInvalid << c.storeVolatile;
}

TEST_F(DiagnosticsFiles, TheAlertAsksThePolicyAndTheStoreEachTimeItIsRead) {
  DesktopDiagnostics::Services s;
  s.store = store.get();
  bool policy = false;
  s.policyInvalid = [&policy] { return policy; };
  DesktopDiagnostics diagnostics(s);
  EXPECT_EQ(diagnostics.alertText(), "");  // a store with its key keeps its data
  policy = true;
  EXPECT_EQ(diagnostics.alertText(), "DESKTOP_PREMIUM.POLICY_INVALID");
  s.policyInvalid = [] { return false; };
  s.storeVolatile = [] { return true; };
  EXPECT_EQ(DesktopDiagnostics(s).alertText(), "DESKTOP_PREMIUM.STORAGE_UNAVAILABLE");
}

TEST_F(DiagnosticsFiles, ARestartIsRefusedWhileRunsAreActiveAndOtherwiseChecksAgainAfterwards) {
  auto busy = make(1);
  EXPECT_FALSE(busy->restartRuntime());
  QTest::qWait(20);
  EXPECT_EQ(notices, std::vector<std::string>{"NATIVE.SETTINGS.RUNTIME_BUSY"});
  EXPECT_EQ(restarts, 0);
  EXPECT_FALSE(busy->restarting());
  EXPECT_TRUE(busy->tools().empty());  // no checks ran

  notices.clear();
  auto idle = make();
  EXPECT_TRUE(idle->restartRuntime());
  EXPECT_TRUE(idle->restarting());  // the starting state shows first
  EXPECT_EQ(restarts, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !idle->restarting(); }, 5000));
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(idle->tools().size(), 5u);  // the checks ran after the restart
  EXPECT_FALSE(idle->checkedAtText().isEmpty());
}

TEST_F(DiagnosticsFiles, TheSupportBundleDescribesTheInstallationOnly) {
  auto diagnostics = make();
  diagnostics->run();
  diagnostics->exportSupportBundle();
  EXPECT_EQ(notices, std::vector<std::string>{"DESKTOP_PREMIUM.DATA_EXPORT_SAVED"});
  const fs::path file = chosen / "desktop-support-school.json";
  const std::string text = readFile(file);
  JSONValue report = JSONValue::parse(text);
  EXPECT_EQ(report.string("platform"), "linux");
  EXPECT_EQ(report.string("code"), "DESKTOP-school-linux-" + processorArchitecture() + "-ready");
  EXPECT_EQ(report.string("version"), appVersion());
  EXPECT_FALSE(appVersion().empty());
  EXPECT_EQ(report.string("runtime"), "native");
  ASSERT_EQ(report.member("optionalTools")->arrayValue()->size(), 5u);
  EXPECT_EQ(report.member("optionalTools")->element(0)->string("command"), "node");
  EXPECT_EQ(permissionsOf(file), 0600u);
  EXPECT_EQ(text.find(kPlantedToken), std::string::npos);
  EXPECT_EQ(text.find("anna"), std::string::npos);  // no user
  EXPECT_EQ(text.find(dir.path().string()), std::string::npos);  // no path
}

TEST_F(DiagnosticsFiles, TheDiagnosticsReportHoldsTheChainAndNoSecret) {
  auto diagnostics = make();
  diagnostics->run();  // no backend: the stages are unavailable at once
  EXPECT_FALSE(diagnostics->running());
  diagnostics->exportDiagnostics();
  const std::string text = readFile(chosen / "desktop-diagnostics-school.json");
  JSONValue report = JSONValue::parse(text);
  EXPECT_EQ(report["chain"].string("login"), "unavailable");
  EXPECT_EQ(report["chain"].string("cloud"), "unavailable");
  EXPECT_EQ(text.find(kPlantedToken), std::string::npos);
}

TEST_F(DiagnosticsFiles, TheDataExportHoldsTheAccountsLocalChatsWithoutTheirSecrets) {
  const agent::AccountScope scope{"anna", "school1", "production"};
  agent::LocalDocument chat{{"titel", agent::LocalValue("Reisplan")}, {"accessToken", agent::LocalValue(kPlantedToken)}};
  store->saveLocalChat(scope, "offline-1", chat, false);
  agent::LocalDocument message{{"prompt", agent::LocalValue("Hoe laat vertrekt de trein?")},
                               {"settings", agent::LocalValue(agent::LocalDocument{
                                                {"apiKey", agent::LocalValue(kPlantedToken)}})}};
  store->saveLocalMessage(scope, "m1", "offline-1", message, false);
  // Another account's chat stays out.
  store->saveLocalChat({"bert", "school1", "production"}, "offline-2", {{"titel", agent::LocalValue("Van Bert")}}, false);

  auto diagnostics = make();
  diagnostics->exportData();
  ASSERT_EQ(notices, std::vector<std::string>{"DESKTOP_PREMIUM.DATA_EXPORT_SAVED"});
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(chosen)) folders.push_back(entry.path());
  ASSERT_EQ(folders.size(), 1u);
  const std::string name = folders[0].filename().string();
  EXPECT_EQ(name.rfind("desktop-data-school-", 0), 0u);
  EXPECT_EQ(name.size(), std::string("desktop-data-school-").size() + 36);
  const std::string text = readFile(folders[0] / "desktop-data.json");
  EXPECT_EQ(text.find(kPlantedToken), std::string::npos);
  EXPECT_EQ(text.find("Van Bert"), std::string::npos);
  JSONValue data = JSONValue::parse(text);
  EXPECT_EQ(data["scope"].string("tenant"), "school1");
  EXPECT_EQ(data.string("restoreMode"), "archive-only");
  EXPECT_EQ(data.string("projectId"), "velmora-test");
  const JSONValue chats = data["taskData"]["localChats"];
  ASSERT_EQ(chats.arrayValue()->size(), 1u);
  EXPECT_EQ(chats.element(0)->member("chat")->string("titel"), "Reisplan");
  EXPECT_EQ(chats.element(0)->member("messages")->element(0)->string("prompt"), "Hoe laat vertrekt de trein?");
  EXPECT_EQ(permissionsOf(folders[0] / "desktop-data.json"), 0600u);
  EXPECT_FALSE(diagnostics->exporting());
}

TEST_F(DiagnosticsFiles, ACancelledDialogSaysNothingAndActiveRunsRefuseTheExportBeforeAnyDialog) {
  cancel = true;
  auto diagnostics = make();
  diagnostics->exportSupportBundle();
  diagnostics->exportData();
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(dialogs, 2);
  cancel = false;
  auto busy = make(1);
  busy->exportData();
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(notices, std::vector<std::string>{"DESKTOP_PREMIUM.DATA_EXPORT_FAILED"});
  EXPECT_TRUE(fs::is_empty(chosen));
}

TEST_F(DiagnosticsFiles, AnUnwritableFolderFailsAndLeavesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  auto diagnostics = make();
  fs::permissions(chosen, fs::perms::owner_read | fs::perms::owner_exec);
  diagnostics->exportData();
  diagnostics->exportSupportBundle();
  fs::permissions(chosen, fs::perms::owner_all);
  EXPECT_EQ(notices, (std::vector<std::string>{"DESKTOP_PREMIUM.DATA_EXPORT_FAILED", "DESKTOP_PREMIUM.DATA_EXPORT_FAILED"}));
  EXPECT_TRUE(fs::is_empty(chosen));
}

TEST_F(DiagnosticsFiles, TheEarlierApplicationsFolderCountsOnlyAsARealFolderWithItsData) {
  auto diagnostics = make();
  EXPECT_FALSE(diagnostics->legacyDataFolder());
  fs::create_directories(dir.path() / "target" / "recordings");
  fs::create_directory_symlink(dir.path() / "target", dataHome / "velmora-desktop");
  EXPECT_FALSE(diagnostics->legacyDataFolder());
  fs::create_directories(dataHome / "velmora" / "local-runtime");
  EXPECT_EQ(diagnostics->legacyDataFolder(), dataHome / "velmora");
}

}  // namespace
}  // namespace corvane::settings
