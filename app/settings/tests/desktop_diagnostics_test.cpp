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
                           "Authorization", "cookies", "dataKey", "credentials", "accessKey", "passphrase", "pwd",
                           "auth", "sessionId", "session_id", "pin", "OPENAI_KEY", "GITHUB_PAT", "SSH_PASSPHRASE",
                           "x-api-key", "APIKey", "privateKey", "db_pass", "otp"})
    EXPECT_TRUE(isSecretField(name)) << name;
  for (const char* name : {"title", "keyboard", "monkey", "chatId", "messages", "author", "path", "pinned", "spinner",
                           "patient", "key", "sortKey", "publicKey", "messageKey", "session", "passage"})
    EXPECT_FALSE(isSecretField(name)) << name;
  const JSONValue cleaned = withoutSecrets(JSONValue::object(
      {{"title", "x"}, {"list", JSONValue::array({JSONValue::object({{"apiKey", kPlantedToken}, {"ok", 1}})})}}));
  EXPECT_EQ(cleaned.jsonString(), R"({"list":[{"ok":1}],"title":"x"})");
}

// Each kind of secret the files must not carry, planted where it was
// found: as a field's name, as an environment variable, inside a text.
struct PlantedSecret {
  const char* label;
  const char* field;  // the field that holds it, or null for a text
  std::string value;  // what must not be written
  std::string text;   // the text that holds it
};

const std::string kJWT =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJhbm5hIiwiYWRtaW4iOnRydWV9.c2lnbmF0dXJlLW9mLXRoZS10b2tlbg";

const std::vector<PlantedSecret>& plantedSecrets() {
  static const std::vector<PlantedSecret> planted = {
      {"accessKey", "accessKey", "AccessKeyPlanted01", ""},
      {"passphrase", "passphrase", "PassphrasePlanted02", ""},
      {"pwd", "pwd", "PwdPlanted03", ""},
      {"auth", "auth", "AuthPlanted04", ""},
      {"sessionId", "sessionId", "SessionPlanted05", ""},
      {"pin", "pin", "9173", ""},
      {"OPENAI_KEY", "OPENAI_KEY", "OpenAIPlanted06", ""},
      {"GITHUB_PAT", "GITHUB_PAT", "GitHubPatPlanted07", ""},
      {"SSH_PASSPHRASE", "SSH_PASSPHRASE", "SshPlanted08", ""},
      {"variable in a text", nullptr, "OpenAIPlanted09", "Zet eerst export OPENAI_KEY=OpenAIPlanted09 in je shell."},
      {"quoted variable", nullptr, "GitHubPatPlanted10", "env: {\"GITHUB_PAT\": \"GitHubPatPlanted10\"}"},
      {"password in an address", nullptr, "UrlPassword11", "Kloon https://anna:UrlPassword11@git.example.org/repo.git"},
      {"token as an address's user", nullptr, "TokenUser12abcdef", "https://TokenUser12abcdef@github.com/x"},
      {"token in a query", nullptr, "QueryToken13", "Open https://api.example.org/v1?access_token=QueryToken13&x=1"},
      {"JWT", nullptr, kJWT, "Mijn token is " + kJWT + " zie je?"},
      {"bearer", nullptr, "BearerPlanted14xyz", "curl -H 'Authorization: Bearer BearerPlanted14xyz'"},
      {"OpenAI key", nullptr, "sk-proj-PLANTEDabcdefghijklmnop0123456789", "key sk-proj-PLANTEDabcdefghijklmnop0123456789."},
      {"GitHub token", nullptr, "ghp_PLANTED0123456789abcdefghijklmnopqrstu", "(ghp_PLANTED0123456789abcdefghijklmnopqrstu)"},
      {"AWS key", nullptr, "AKIAPLANTED012345678", "id AKIAPLANTED012345678 here"},
      {"private key", nullptr, "MIIEvQIBADANBgkqhkiG9w0BAQEFAASC",
       "-----BEGIN OPENSSH PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END OPENSSH PRIVATE KEY-----"},
  };
  return planted;
}

// The planted secrets as one record: each field-held one under its name,
// each text-held one in a text, beside what must stay.
JSONValue recordWithPlantedSecrets() {
  JSONValue record = JSONValue::object({{"titel", "Reisplan"}});
  JSONValue environment = JSONValue::object({{"PATH", "/usr/bin"}});
  JSONValue texts = JSONValue::array();
  for (const PlantedSecret& secret : plantedSecrets()) {
    if (secret.field != nullptr && std::string(secret.field).find('_') != std::string::npos) {
      environment[secret.field] = secret.value;
    } else if (secret.field != nullptr) {
      record[secret.field] = secret.value;
    } else {
      texts.mutableArray()->push_back(secret.text);
    }
  }
  record["env"] = environment;
  record["texts"] = texts;
  return record;
}

TEST(SecretFields, EachPlantedSecretIsTakenOutAndTheRestKept) {
  const std::string written = withoutSecrets(recordWithPlantedSecrets()).jsonString();
  for (const PlantedSecret& secret : plantedSecrets())
    EXPECT_EQ(written.find(secret.value), std::string::npos) << secret.label << "\n" << written;
  for (const char* kept : {"Reisplan", "/usr/bin", "Zet eerst export OPENAI_KEY=", "git.example.org/repo.git",
                           "https://anna:", "api.example.org/v1?access_token=", "&x=1", "Mijn token is ",
                           "Authorization: Bearer ", "id ", " here", "github.com/x"})
    EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
}

TEST(SecretFields, TextsWithoutSecretsAreLeftAlone) {
  for (const char* text : {"Author: Ann <ann@example.com>", "De trein vertrekt om 9:15; spoor 3.", "https://example.org/a?b=c",
                           "mailto:anna@example.org", "sk-1", "The bearer of good news", "Basic settings", "token count: many",
                           "keyboard=qwerty", "Bekijk https://example.org/pad#deel"}) {
    EXPECT_EQ(withoutSecretText(text), text);
  }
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

// Each kind of secret, planted in a chat, its message and a text of the
// message, stays out of the export; the rest of them is kept.
TEST_F(DiagnosticsFiles, TheDataExportKeepsNoneOfThePlantedSecrets) {
  const agent::AccountScope scope{"anna", "school1", "production"};
  store->saveLocalChat(scope, "offline-1", agent::localDocumentFromJSON(recordWithPlantedSecrets()), false);
  std::string prompt = "Hoe laat vertrekt de trein?";
  for (const PlantedSecret& secret : plantedSecrets())
    if (secret.field == nullptr) prompt += "\n" + secret.text;
  store->saveLocalMessage(scope, "m1", "offline-1",
                          {{"prompt", agent::LocalValue(prompt)},
                           {"settings", agent::LocalValue(agent::localDocumentFromJSON(recordWithPlantedSecrets()))}},
                          false);
  auto diagnostics = make();
  const auto folder = diagnostics->writeDataExport(chosen);
  ASSERT_TRUE(folder);
  const std::string text = readFile(*folder / "desktop-data.json");
  for (const PlantedSecret& secret : plantedSecrets())
    EXPECT_EQ(text.find(secret.value), std::string::npos) << secret.label;
  EXPECT_NE(text.find("Hoe laat vertrekt de trein?"), std::string::npos);
  EXPECT_NE(text.find("Reisplan"), std::string::npos);
}

// A shared folder with a link planted where the writer's temporary file
// used to be, or at the file itself: the file the link points to is left
// as it was, and what is saved is a file of its own, not the link.
TEST_F(DiagnosticsFiles, PlantedLinksInTheChosenFolderAreNotFollowed) {
  const fs::path victim = dir.path() / "victim.txt";
  struct Case {
    const char* label;
    std::string file;
    std::string link;
  };
  const Case cases[] = {
      {"diagnostics, temporary", "desktop-diagnostics-school.json", ".desktop-diagnostics-school.json.tmp"},
      {"diagnostics, itself", "desktop-diagnostics-school.json", "desktop-diagnostics-school.json"},
      {"support bundle, temporary", "desktop-support-school.json", ".desktop-support-school.json.tmp"},
      {"support bundle, itself", "desktop-support-school.json", "desktop-support-school.json"},
  };
  for (const Case& c : cases) {
    fs::remove_all(chosen);
    fs::create_directories(chosen);
    std::ofstream(victim, std::ios::trunc) << "the victim's own words";
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink(victim, chosen / c.link);
    auto diagnostics = make();
    diagnostics->run();
    const auto written = c.file.find("support") != std::string::npos ? diagnostics->writeSupportBundle(chosen)
                                                                       : diagnostics->writeDiagnostics(chosen);
    ASSERT_TRUE(written) << c.label;
    EXPECT_EQ(readFile(victim), "the victim's own words") << c.label;
    EXPECT_EQ(permissionsOf(victim), 0644u) << c.label;
    EXPECT_FALSE(fs::is_symlink(chosen / c.file)) << c.label;
    EXPECT_EQ(permissionsOf(chosen / c.file), 0600u) << c.label;
    EXPECT_EQ(JSONValue::parse(readFile(chosen / c.file)).string("brand"), "school") << c.label;
    // Nothing of the writer's is left beside it.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(chosen)) names.insert(entry.path().filename().string());
    std::set<std::string> expected{c.file};
    if (c.link != c.file) expected.insert(c.link);
    EXPECT_EQ(names, expected) << c.label;
  }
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
