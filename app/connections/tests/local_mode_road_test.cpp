// The local-mode tab of the settings window in the running application,
// offscreen on the embedded backend, with the scripted local model server
// and a stand-in "npx" that runs the scripted stdio MCP server: a local
// preset is approved by its fingerprint, started with its tool count,
// stopped and removed, and a stored configuration changed behind the
// tab's back is refused until it is approved again; the local model server
// shows its models, or its status when it cannot be reached; an approved
// folder becomes the default a new chat works in; a command safety choice
// reaches the command manager; the follow-up choice lands in the
// preferences.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_screen_host.h"
#include "connections/connections_host.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/drive_links.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/commands/command_manager.h"
#include "corvane/integrations/mcp/mcp_stored_list.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "rendering/url_opener.h"
#include "settings/settings_host.h"
#include "shell/corvane_application.h"
#include "shell/menu_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#define emit
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::connections {
namespace {

using core::JSONValue;
namespace fs = std::filesystem;

// A folder with a stand-in "npx" that runs the scripted MCP server, put
// first on the PATH the application's manager searches.
class ScriptedNpx {
 public:
  explicit ScriptedNpx(const fs::path& folder) : bin_(folder / "bin") {
    fs::create_directories(bin_);
    {
      std::ofstream script(bin_ / "npx");
      script << "#!/bin/sh\nexec /usr/bin/python3 " << CORVANE_MCP_FAKE_SERVER << " normal\n";
    }
    fs::permissions(bin_ / "npx", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    ::setenv("PYTHONUNBUFFERED", "1", 1);
  }
  ~ScriptedNpx() { ::setenv("PATH", oldPath_.c_str(), 1); }

 private:
  fs::path bin_;
  std::string oldPath_;
};

class LocalModeRoadTest : public ::testing::Test {
 protected:
  QQuickItem* find(const QString& name) const {
    QQuickWindow* window = settingsWindow();
    if (window == nullptr) return nullptr;
    return app::testing::findItemBelow(window->contentItem(), [&](QQuickItem* item) {
      return item->objectName() == name && item->isVisible();
    });
  }
  QQuickItem* waitFor(const QString& name, int timeout = 10000) const {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = find(name)) != nullptr; }, timeout);
    return found;
  }
  // Clicks the item where it stays: in a sheet that has opened, once the
  // window has laid it out (a sheet's rows take their places at polish, and
  // a click before that lands on whichever row passes there).
  void click(const QString& name) {
    QQuickItem* item = waitFor(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(app::testing::waitPopupOpened(item)) << name.toStdString();
    ASSERT_TRUE(QQuickTest::qWaitForPolish(settingsWindow(), 5000)) << name.toStdString();
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(settingsWindow(), Qt::LeftButton, {}, center.toPoint());
  }
  // Scrolls the tab so that the item is in view (the tab is taller than
  // the window), then clicks it.
  void clickInTab(const QString& name, const QString& tabName = "localTab") {
    QQuickItem* item = waitFor(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    QQuickItem* tab = find(tabName);
    ASSERT_NE(tab, nullptr);
    auto* flick = app::testing::findItemBelow(tab, [](QQuickItem* i) { return i->inherits("QQuickFlickable"); });
    if (flick != nullptr) {
      const QPointF inContent = item->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
      const qreal height = flick->height();
      const qreal content = flick->property("contentHeight").toReal();
      flick->setProperty("contentY", std::max<qreal>(0, std::min<qreal>(inContent.y() - height / 3, content - height)));
      QTest::qWait(50);
    }
    click(name);
  }
  // The application's settings window, made in the engine of the test's
  // main window (the application makes it the same way in its own).
  QQuickWindow* settingsWindow() const { return window_.get(); }
  void openLocalTab(const QString& tabName = "local") {
    if (!window_) {
      QQmlComponent component(&app.harness->engine(), QUrl(QStringLiteral("qrc:/Corvane/Shell/SettingsWindow.qml")));
      QObject* created = component.createWithInitialProperties(
          {{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject*>(app.get()))}});
      ASSERT_NE(created, nullptr) << component.errorString().toStdString();
      window_.reset(qobject_cast<QQuickWindow*>(created));
      ASSERT_NE(window_, nullptr);
    }
    window_->resize(760, 1100);
    window_->show();
    ASSERT_NE(waitFor("settingsTab_local"), nullptr);
    QTest::qWait(200);
    click("settingsTab_" + tabName);
    ASSERT_NE(waitFor(tabName + "Tab"), nullptr);
    // The window took the tab's size; the test gives it room for every row.
    QTest::qWait(50);
    window_->resize(760, 1100);
    QTest::qWait(50);
  }
  QString notice() {
    QQuickItem* text = find("settingsNoticeText");
    return text ? text->property("text").toString() : QString();
  }
  bool waitNotice(const std::string& key, const foundation::TextParams& params = {}) {
    const QString expected = QString::fromStdString(app->l10n().text(key, params));
    return QTest::qWaitFor([&] { return notice() == expected; }, 20000);
  }
  void screenshot(const QString& name) {
    QTest::qWait(150);
    settingsWindow()->grabWindow().save(app::testing::screenshotFolder() + "/" + name + ".png");
  }
  ConnectionsHost& connections() {
    return *qobject_cast<ConnectionsHost*>(app->settingsHost().connections());
  }
  QString statusLine(const QString& id) {
    QQuickItem* line = find("localMcpStatus_" + id);
    return line ? line->property("text").toString() : QString();
  }

  app::testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  ScriptedNpx npx{temp.path()};
  fs::path work = temp.path() / "work";
  app::testing::ScriptedModel model{"Lokaal"};
  std::vector<std::string> opened;  // the addresses handed to the browser
  app::testing::RoadApp app{temp.path(), model.server.baseUrl(), [this](app::CorvaneApplication::Options& options) {
                              options.chooseFolder = [this](const std::optional<std::string>&) {
                                return std::optional<std::string>(work.string());
                              };
                              options.openURL = [this](const std::string& url) {
                                opened.push_back(url);
                                return true;
                              };
                            }};
  std::unique_ptr<QQuickWindow> window_;  // goes before the application and its engine
};

TEST_F(LocalModeRoadTest, ALocalServerIsApprovedStartedStoppedAndRemoved) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  ASSERT_NO_FATAL_FAILURE(openLocalTab());
  // The model server answers with its version and its one model.
  ASSERT_NE(waitFor("localOllamaModel_" + QString::fromLatin1(app::testing::kRoadModel)), nullptr)
      << connections().localMode().ollamaState().toStdString() << " "
      << connections().localMode().ollamaModels().size() << " "
      << connections().localMode().ollamaText().toStdString();
  EXPECT_NE(find("localOllamaStatus")->property("text").toString().indexOf("(v0.9.0)"), -1);
  ASSERT_NE(waitFor("localMcpEmpty"), nullptr);
  screenshot("local-mode-tab");

  // The store offers the local presets; "memory" installs without a form,
  // after the approval of exactly its configuration.
  clickInTab("localMcpAdd");
  ASSERT_NE(waitFor("mcpStoreLocal_memoryButton"), nullptr);
  screenshot("local-mode-mcp-store");
  click("mcpStoreLocal_memoryButton");
  QQuickItem* approval = waitFor("mcpApprovalText");
  ASSERT_NE(approval, nullptr);
  EXPECT_NE(approval->property("text").toString().indexOf("npx"), -1);
  // The memory file's path is the value of a variable: only its name shows.
  EXPECT_NE(approval->property("text").toString().indexOf("MEMORY_FILE_PATH"), -1);
  EXPECT_EQ(approval->property("text").toString().indexOf("knowledge-graph.jsonl"), -1);
  screenshot("local-mode-approval");
  click("mcpApprovalApprove");
  ASSERT_TRUE(waitNotice("LOCAL.MCP.SERVER_STARTED"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine("memory").endsWith(QStringLiteral("2 tools")); }, 10000))
      << statusLine("memory").toStdString();
  auto& manager = *app->runtime().localMCP();
  EXPECT_TRUE(manager.isApproved(manager.configuration("memory", {})));
  screenshot("local-mode-server-running");

  // Stopped from its switch: the stored entry reads switched off.
  clickInTab("localMcpToggle_memory");
  ASSERT_TRUE(waitNotice("LOCAL.MCP.SERVER_STOPPED"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return statusLine("memory") == QString::fromStdString(app->l10n().text("LOCAL.DESKTOP.STATUS.STOPPED")); },
      5000));

  // The stored configuration is changed behind the tab's back (another
  // program to run): starting it is refused.
  {
    agent::RuntimeStore& store = app->runtime().store();
    auto list = integrations::MCPStoredList::read(store);
    ASSERT_EQ(list.size(), 1u);
    list[0].config.args.push_back("--other-program");
    integrations::MCPStoredList::write(store, list);
  }
  clickInTab("localMcpToggle_memory");
  ASSERT_TRUE(waitNotice("LOCAL.MCP.SERVER_START_FAILED", {{"error", "De lokale MCP-server is niet goedgekeurd."}}));
  EXPECT_FALSE(manager.info("memory") && manager.info("memory")->status == integrations::MCPServerInfo::Status::running);
  // Installing it again asks for the approval again, and then it runs.
  clickInTab("localMcpAdd");
  click("mcpStoreLocal_memoryButton");
  ASSERT_NE(waitFor("mcpApprovalText"), nullptr);
  click("mcpApprovalApprove");
  ASSERT_TRUE(waitNotice("LOCAL.MCP.SERVER_STARTED"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine("memory").endsWith(QStringLiteral("2 tools")); }, 10000));

  // Removed after the confirmation: the row and the approval are gone.
  clickInTab("localMcpDelete_memory");
  ASSERT_NE(waitFor("localServerDeleteConfirmAccept"), nullptr);
  screenshot("local-mode-delete-server");
  click("localServerDeleteConfirmAccept");
  ASSERT_TRUE(waitNotice("LOCAL.MCP.SERVER_DELETED"));
  ASSERT_NE(waitFor("localMcpEmpty"), nullptr);
  EXPECT_FALSE(manager.isApproved(manager.configuration("memory", {})));
  EXPECT_TRUE(manager.list().empty());
}

TEST_F(LocalModeRoadTest, ARefusedApprovalStartsNothing) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  ASSERT_NO_FATAL_FAILURE(openLocalTab());
  clickInTab("localMcpAdd");
  click("mcpStoreLocal_memoryButton");
  ASSERT_NE(waitFor("mcpApprovalText"), nullptr);
  click("mcpApprovalCancel");
  ASSERT_TRUE(waitNotice("ELECTRON.MCP_NOT_APPROVED"));
  EXPECT_TRUE(app->runtime().localMCP()->list().empty());
  EXPECT_NE(find("localMcpEmpty"), nullptr);
}

TEST_F(LocalModeRoadTest, TheNextcloudPresetAsksForItsValuesFirst) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  ASSERT_NO_FATAL_FAILURE(openLocalTab());
  clickInTab("localMcpAdd");
  click("mcpStoreLocal_nextcloudButton");
  QQuickItem* install = waitFor("localPresetInstall");
  ASSERT_NE(install, nullptr);
  EXPECT_FALSE(install->isEnabled());
  // An address without https keeps the button off; a secure one turns it on.
  QQuickItem* host = waitFor("localPresetField_NEXTCLOUD_HOST");
  ASSERT_NE(host, nullptr);
  host->setProperty("text", "http://cloud.example.org");
  waitFor("localPresetField_NEXTCLOUD_USERNAME")->setProperty("text", "anna");
  waitFor("localPresetField_NEXTCLOUD_PASSWORD")->setProperty("text", " geheim ");
  QTest::qWait(50);
  EXPECT_FALSE(install->isEnabled());
  host->setProperty("text", " https://cloud.example.org ");
  QTest::qWait(50);
  EXPECT_TRUE(install->isEnabled());
  EXPECT_EQ(waitFor("localPresetField_NEXTCLOUD_PASSWORD")->property("echoMode").toInt(), 2);  // masked
  screenshot("local-mode-preset-sheet");
  click("localPresetInstall");
  // The values arrive trimmed in the approval, by name only.
  QQuickItem* approval = waitFor("mcpApprovalText");
  ASSERT_NE(approval, nullptr);
  const QString text = approval->property("text").toString();
  EXPECT_NE(text.indexOf("NEXTCLOUD_PASSWORD"), -1);
  EXPECT_EQ(text.indexOf("geheim"), -1);
  EXPECT_EQ(text.indexOf("cloud.example.org"), -1);
  click("mcpApprovalCancel");
  ASSERT_TRUE(waitNotice("ELECTRON.MCP_NOT_APPROVED"));
}

TEST_F(LocalModeRoadTest, AnUnreachableModelServerShowsItsStatus) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  // The model server goes away after the sign-in.
  model.server.route("GET", "/api/version", corvane::testing::LoopbackServer::respond(503, "{}", {}));
  ASSERT_NO_FATAL_FAILURE(openLocalTab());
  ASSERT_NE(waitFor("localOllamaNotRunning"), nullptr);
  EXPECT_EQ(find("localOllamaStatus")->property("text").toString(),
            QString::fromStdString(app->l10n().text("LOCAL.OLLAMA.DISCONNECTED")));
  EXPECT_EQ(find("localOllamaModel_" + QString::fromLatin1(app::testing::kRoadModel)), nullptr);
  EXPECT_NE(find("localOllamaDownload"), nullptr);
  // A check the user asks for says why in the notice.
  clickInTab("localOllamaCheck");
  const auto& status = connections().localMode().ollama();
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice().size() > 0; }, 15000));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(notice().toStdString(),
            app->l10n().text("LOCAL.OLLAMA.CONNECTION_FAILED", {{"error", status->error.value_or("")}}));
  screenshot("local-mode-model-server-down");
}

TEST_F(LocalModeRoadTest, AnApprovedFolderBecomesTheDefaultNewChatsWorkIn) {
  const fs::path first = temp.path() / "first";
  app.chooseWorkFolder(first);
  fs::create_directories(work);
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  ASSERT_NO_FATAL_FAILURE(openLocalTab());
  ASSERT_NE(waitFor("localFolder_first"), nullptr);
  clickInTab("localFolderAdd");
  ASSERT_TRUE(waitNotice("LOCAL.FILE_TOOLS.DIRECTORY_ADDED"));
  const std::string canonical = fs::canonical(work).string();
  ASSERT_NE(waitFor("localFolder_work"), nullptr);
  EXPECT_EQ(app->runtime().defaultRoot(), fs::canonical(first).string());
  // Made the default from its row: the marker moves to it.
  QQuickItem* row = waitFor("localFolder_work");
  QQuickItem* makeDefault =
      app::testing::findItemBelow(row, [](QQuickItem* i) { return i->objectName() == "localFolderMakeDefault"; });
  ASSERT_NE(makeDefault, nullptr);
  {
    const QPointF center = makeDefault->mapToScene(QPointF(makeDefault->width() / 2, makeDefault->height() / 2));
    QTest::mouseClick(settingsWindow(), Qt::LeftButton, {}, center.toPoint());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->runtime().defaultRoot() == std::optional<std::string>(canonical); },
                              5000));

  // Its reveal button shows the folder in the file manager (here, without
  // the desktop's services: the folder it lies in opens), never as a web
  // address.
  {
    struct FolderRecorder final : rendering::UrlOpener {
      void open(const QUrl& url) override { shown.push_back(url); }
      std::vector<QUrl> shown;
    } folders;
    rendering::UrlOpener::install(&folders);
    row = waitFor("localFolder_work");
    ASSERT_NE(row, nullptr);
    QQuickItem* reveal =
        app::testing::findItemBelow(row, [](QQuickItem* i) { return i->objectName() == "localFolderReveal"; });
    ASSERT_NE(reveal, nullptr);
    const QPointF center = reveal->mapToScene(QPointF(reveal->width() / 2, reveal->height() / 2));
    QTest::mouseClick(settingsWindow(), Qt::LeftButton, {}, center.toPoint());
    const bool revealed = QTest::qWaitFor([&] { return !folders.shown.empty(); }, 5000);
    rendering::UrlOpener::install(nullptr);
    ASSERT_TRUE(revealed);
    EXPECT_EQ(folders.shown, (std::vector<QUrl>{QUrl::fromLocalFile(
                                 QString::fromStdString(fs::path(canonical).parent_path().string()))}));
    EXPECT_TRUE(opened.empty());
    // A path that is not an approved folder is not shown.
    rendering::UrlOpener::install(&folders);
    connections().localMode().revealFolder(QStringLiteral("/etc"));
    rendering::UrlOpener::install(nullptr);
    EXPECT_EQ(folders.shown.size(), 1u);
  }

  // The window's workspace follows: a new chat in the default place works there.
  ASSERT_EQ(app.workspace->folder(workspace::ChatPlace::defaultFolder()), std::optional<std::string>(canonical));
  ASSERT_NO_FATAL_FAILURE(openLocalTab());

  // The command safety section shows that folder; a mode chosen there
  // reaches the command manager.
  QQuickItem* section = waitFor("localCommandSafety");
  ASSERT_NE(section, nullptr);
  QObject* form = section->property("settings").value<QObject*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->property("folder").toString().toStdString(), canonical);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->property("loaded").toBool(); }, 10000));
  QString chosen;
  for (const QVariant& entry : form->property("modes").toList()) {
    const QVariantMap mode = entry.toMap();
    if (mode.value("enabled").toBool() && !mode.value("chosen").toBool()) chosen = mode.value("mode").toString();
  }
  ASSERT_FALSE(chosen.isEmpty());
  clickInTab("mode_" + chosen);
  auto& coordinator = app->chatScreens()->coordinator();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto settings =
        app->runtime().commands().folderSettings(coordinator.commandScope(), canonical, app->runtime().store());
    return agent::rawText(settings.settings.mode) == chosen.toStdString();
  }, 10000)) << chosen.toStdString();

  // The follow-up choice lands in the preferences the composer reads.
  clickInTab("localFollowUp_queue");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return app->settings().string("velmora.desktopFollowUpBehavior") == std::optional<std::string>("queue"); },
      5000));
  screenshot("local-mode-folders");

  // Removing the folder ends its approval: no default folder is left.
  ASSERT_NO_FATAL_FAILURE(openLocalTab());
  row = waitFor("localFolder_work");
  ASSERT_NE(row, nullptr);
  QQuickItem* remove =
      app::testing::findItemBelow(row, [](QQuickItem* i) { return i->objectName() == "localFolderRemove"; });
  ASSERT_NE(remove, nullptr);
  {
    const QPointF center = remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2));
    QTest::mouseClick(settingsWindow(), Qt::LeftButton, {}, center.toPoint());
  }
  ASSERT_NE(waitFor("localFolderRemoveConfirmAccept"), nullptr);
  screenshot("local-mode-remove-folder");
  click("localFolderRemoveConfirmAccept");
  ASSERT_TRUE(waitNotice("LOCAL.FILE_TOOLS.DIRECTORY_REMOVED"));
  // The removed default falls back to the oldest approved folder.
  EXPECT_EQ(app->runtime().allowedRoots(), std::vector<std::string>{fs::canonical(first).string()});
  EXPECT_EQ(app->runtime().defaultRoot(), fs::canonical(first).string());
  EXPECT_EQ(find("localFolder_work"), nullptr);
}


// The connections tab over scripted backend functions: the organisation's
// connector asks for consent before its sign-in, the sign-in waits in its
// own row and can be cancelled, and a personal server added from the store
// through the server form is listed.
TEST_F(LocalModeRoadTest, TheConnectionsTabConnectsConnectorsAndAddsPersonalServers) {
  std::atomic<int> registrations{0};
  const auto shape = [&](const std::string&) {
    auto& local = app.local();
    local.database().commit(backend::WriteBatch().setMerge(
        backend::DocumentPath("tenants/lokaal"),
        {{"mcpConnectors", backend::DocumentValue::fromJSON(
                               JSONValue::parse(R"({"enabledConnectors":["outlook_email","outlook_calendar"]})"))}}));
    // A fresh installation's limits let its staff use connections.
    auto& functions = local.localFunctions();
    functions.registerHandler("getConnectorOAuthTokens", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"connectedProviders", JSONValue::array()}});
    });
    functions.registerHandler("startConnectorOAuth", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"authorizationUrl", "https://login.example.org/authorize"}, {"attemptId", "a1"}});
    });
    functions.registerHandler("getConnectorOAuthStatus", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"completed", false}});
    });
    functions.registerHandler("registerPersonalMcpHttpConnector", [&](const JSONValue&, const backend::CallContext&) {
      ++registrations;
      return JSONValue::object({{"connectorId", "c9"}, {"status", "active"}});
    });
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(shape));
  ASSERT_NO_FATAL_FAILURE(openLocalTab("connections"));
  ASSERT_NE(waitFor("connector_outlook_email", 15000), nullptr);
  ASSERT_NE(waitFor("connectionsPersonalEmpty"), nullptr);
  screenshot("connections-tab");

  // Switching the connector on asks first; cancelling changes nothing.
  click("connectorSwitch_outlook_email");
  ASSERT_NE(waitFor("connectorConsentAccept"), nullptr);
  screenshot("connections-consent");
  click("connectorConsentCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("connectorConsentAccept") == nullptr; }, 5000));
  EXPECT_FALSE(find("connectorSwitch_outlook_email")->property("checked").toBool());

  // Agreeing starts the sign-in, which waits in its own row until cancelled.
  click("connectorSwitch_outlook_email");
  click("connectorConsentAccept");
  ASSERT_NE(waitFor("connectionsCancelWaiting", 15000), nullptr);
  screenshot("connections-authorization-waiting");
  click("connectionsCancelWaiting");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("connectionsCancelWaiting") == nullptr; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app->settingsHost().model()->saving(); }, 10000));
  EXPECT_FALSE(find("connectorSwitch_outlook_email")->property("checked").toBool());

  // A personal server from the store's custom entry and the server form.
  click("connectionsAddTools");
  ASSERT_NE(waitFor("mcpStoreCustomButton"), nullptr);
  screenshot("connections-mcp-store");
  click("mcpStoreCustomButton");
  QQuickItem* submit = waitFor("mcpFormSubmit");
  ASSERT_NE(submit, nullptr);
  waitFor("mcpFormName")->setProperty("text", "Wiki");
  waitFor("mcpFormUrl")->setProperty("text", "http://wiki.example.org/mcp");
  QTest::qWait(50);
  EXPECT_NE(find("mcpFormUrlError"), nullptr);
  EXPECT_FALSE(submit->isEnabled());
  // Return submits only what the submit button would: not this address.
  click("mcpFormUrl");
  QTest::keyClick(settingsWindow(), Qt::Key_Return);
  QTest::qWait(100);
  EXPECT_NE(find("mcpFormSubmit"), nullptr);
  EXPECT_EQ(registrations.load(), 0);
  waitFor("mcpFormUrl")->setProperty("text", "https://wiki.example.org/mcp");
  QTest::qWait(50);
  EXPECT_TRUE(submit->isEnabled());
  screenshot("connections-server-form");
  // Return in the address field submits the form.
  QTest::keyClick(settingsWindow(), Qt::Key_Return);
  ASSERT_NE(waitFor("personalServer_c9", 15000), nullptr);
  EXPECT_EQ(registrations.load(), 1);
  ASSERT_TRUE(waitNotice("SETTINGS.INTEGRATIONS.SAVED"));
  screenshot("connections-personal-servers");

  // The local preset sheet opens from this tab's store too.
  click("connectionsAddTools");
  click("mcpStoreLocal_nextcloudButton");
  ASSERT_NE(waitFor("localPresetInstall"), nullptr);
  screenshot("connections-preset-sheet");
  click("localPresetCancel");
}

// The local tab's store: "Eigen server" opens the server form, which adds
// the user's own server on this computer through the embedded backend.
TEST_F(LocalModeRoadTest, TheLocalTabsOwnServerEntryAddsAServerOnThisComputer) {
  const std::string uid = app.signIn();
  ASSERT_NO_FATAL_FAILURE(openLocalTab());
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->settingsHost().model()->integrationsLoaded(); }, 10000));
  clickInTab("localMcpAdd");
  ASSERT_NE(waitFor("mcpStoreCustomButton"), nullptr);
  click("mcpStoreCustomButton");
  QQuickItem* submit = waitFor("mcpFormSubmit");
  ASSERT_NE(submit, nullptr);
  waitFor("mcpFormName")->setProperty("text", "Eigen tools");
  // Plain http only to this computer.
  waitFor("mcpFormUrl")->setProperty("text", "http://tools.example.org/mcp");
  QTest::qWait(50);
  EXPECT_NE(find("mcpFormUrlError"), nullptr);
  EXPECT_FALSE(submit->isEnabled());
  waitFor("mcpFormUrl")->setProperty("text", "http://127.0.0.1:8931/mcp");
  QTest::qWait(50);
  EXPECT_EQ(find("mcpFormUrlError"), nullptr);
  ASSERT_TRUE(submit->isEnabled());
  screenshot("local-mode-own-server-form");
  click("mcpFormSubmit");
  ASSERT_TRUE(waitNotice("SETTINGS.INTEGRATIONS.SAVED")) << app->settingsHost().model()->notice().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("mcpFormSubmit") == nullptr; }, 5000));
  const auto account = app.local().database().get(backend::DocumentPath("accounts/" + uid));
  const auto* servers = account.get(backend::FieldPath("mcpServers"));
  ASSERT_NE(servers, nullptr);
  const JSONValue list = servers->toJSON();
  ASSERT_EQ(list.arrayValue()->size(), 1u) << list.jsonString();
  const JSONValue& entry = *list.element(0);
  EXPECT_EQ(entry.string("name"), "Eigen tools");
  EXPECT_EQ(entry.string("url"), "http://127.0.0.1:8931/mcp");
  EXPECT_EQ(entry.string("connectorId").value_or("").rfind("local-", 0), 0u) << entry.jsonString();
  screenshot("local-mode-own-server-added");

  // The server shows among the user's own servers in Koppelingen.
  ASSERT_NO_FATAL_FAILURE(openLocalTab("connections"));
  ASSERT_NE(waitFor("personalServer_" + QString::fromStdString(*entry.string("connectorId")), 15000), nullptr);
}

// A catalogue preset that signs in in the browser opens no form: the
// sign-in starts with the preset, waits in its row, and the server the
// backend made for it joins the personal servers.
TEST_F(LocalModeRoadTest, AnOAuthPresetFromTheStoreConnectsWithoutTheForm) {
  std::atomic<bool> signedIn{false};
  std::mutex mutex;
  JSONValue started;
  const auto shape = [&](const std::string& uid) {
    auto& local = app.local();
    foundation::FlamelinkStore(local, uid, "lokaal")
        .create("limieten", "limits", {{"medewerkerMcpToegang", backend::DocumentValue(true)}});
    auto& functions = local.localFunctions();
    functions.registerHandler("startMcpOAuth", [&](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      started = data;
      return JSONValue::object(
          {{"authorizationUrl", "https://login.example.org/github"},
           {"attemptId", "g1"},
           {"server", JSONValue::object({{"connectorId", "gh1"}, {"name", "GitHub"}, {"authType", "oauth"},
                                         {"description", "Repositories"}, {"token", "not-kept"}})}});
    });
    functions.registerHandler("getMcpOAuthStatus", [&](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"completed", signedIn.load()}});
    });
  };
  std::string uid;
  ASSERT_NO_FATAL_FAILURE(uid = app.signIn(shape));
  ASSERT_NO_FATAL_FAILURE(openLocalTab("connections"));
  ASSERT_NE(waitFor("connectionsPersonalEmpty", 15000), nullptr);
  click("connectionsAddTools");
  click("mcpStoreRemote_githubButton");
  ASSERT_NE(waitFor("connectionsCancelWaiting", 15000), nullptr);
  EXPECT_EQ(find("mcpFormSubmit"), nullptr);
  EXPECT_NE(std::find(opened.begin(), opened.end(), "https://login.example.org/github"), opened.end());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(started, JSONValue::object({{"presetId", "github"}}));
  }
  screenshot("connections-preset-waiting");
  signedIn = true;
  ASSERT_NE(waitFor("personalServer_gh1", 15000), nullptr);
  ASSERT_TRUE(waitNotice("SETTINGS.INTEGRATIONS.SAVED"));
  const auto account = app.local().database().get(backend::DocumentPath("accounts/" + uid));
  ASSERT_TRUE(account.exists());
  JSONValue stored = backend::documentDataToJSON(*account.data);
  ASSERT_EQ(stored["mcpServers"].arrayValue()->size(), 1u);
  EXPECT_EQ(stored["mcpServers"].arrayValue()->front().member("token"), nullptr);
  screenshot("connections-preset-connected");
}

TEST_F(LocalModeRoadTest, TheDriveSectionSwitchesAndDeletesLinksOldestFirst) {
  std::string user;
  const auto link = [&](const std::string& uid, const char* id, std::int64_t created, const char* type,
                        const char* name, bool active) {
    backend::DocumentData data{{"type", type}, {"isActief", active}, {"aangemaakt", backend::Timestamp{created, 0}},
                               {"doelFolderPad", std::string("/Lessen/") + id}};
    if (*name != '\0') data["naam"] = name;
    app.local().database().commit(
        backend::WriteBatch().set(foundation::driveLinksCollection(uid).document(id), std::move(data)));
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([&](const std::string& uid) {
    user = uid;
    link(uid, "sp", 3'000, "sharepoint", "Team site", false);
    link(uid, "gd", 1'000, "google_drive", "", true);
    link(uid, "od", 2'000, "onedrive", "Mijn OneDrive", true);
  }));
  ASSERT_NO_FATAL_FAILURE(openLocalTab("connections"));
  auto* settings = app->settingsHost().model();
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(waitFor("drive_sp", 15000), nullptr)
      << settings->showsDrives() << settings->drivesLoaded() << settings->driveList().size()
      << (find("connectionsDrives") != nullptr);
  std::vector<std::string> order;
  for (const auto& row : settings->driveList()) order.push_back(row.toMap().value("id").toString().toStdString());
  EXPECT_EQ(order, (std::vector<std::string>{"gd", "od", "sp"}));
  // A link without a name shows its kind.
  EXPECT_EQ(settings->driveList().front().toMap().value("title").toString().toStdString(),
            app->l10n().text("SETTINGS.EXTERNAL_DRIVE.TYPES.GOOGLE_DRIVE", {}));
  EXPECT_FALSE(find("driveSwitch_sp")->property("checked").toBool());
  screenshot("connections-drives");

  // Switching on writes the stored value and the server's time.
  ASSERT_NO_FATAL_FAILURE(clickInTab("driveSwitch_sp", "connectionsTab"));
  ASSERT_TRUE(waitNotice("SETTINGS.EXTERNAL_DRIVE.MESSAGES.UPDATED"));
  const auto stored = app.local().database().get(foundation::driveLinksCollection(user).document("sp"));
  ASSERT_TRUE(stored.exists());
  EXPECT_TRUE(foundation::driveLinkActive(*stored.data));
  EXPECT_TRUE(stored.data->contains("bijgewerkt"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("driveSwitch_sp")->property("checked").toBool(); }, 5000));

  // Deleting asks first; cancelling keeps the link.
  ASSERT_NO_FATAL_FAILURE(clickInTab("driveDelete_od", "connectionsTab"));
  ASSERT_NE(waitFor("driveDeleteConfirmCancel"), nullptr);
  // The question names the drive: its own name, else its kind.
  ASSERT_NE(find("driveDeleteConfirmMessage"), nullptr);
  EXPECT_EQ(find("driveDeleteConfirmMessage")->property("text").toString().toStdString(),
            app->l10n().text("SETTINGS.EXTERNAL_DRIVE.DELETE.MESSAGE", {{"name", "Mijn OneDrive"}}));
  EXPECT_NE(app->l10n().text("SETTINGS.EXTERNAL_DRIVE.DELETE.MESSAGE", {{"name", "Mijn OneDrive"}}).find("Mijn OneDrive"),
            std::string::npos);
  screenshot("connections-drive-delete");
  click("driveDeleteConfirmCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("driveDeleteConfirmCancel") == nullptr; }, 5000));
  EXPECT_TRUE(app.local().database().get(foundation::driveLinksCollection(user).document("od")).exists());
  ASSERT_NO_FATAL_FAILURE(clickInTab("driveDelete_od", "connectionsTab"));
  click("driveDeleteConfirmAccept");
  ASSERT_TRUE(waitNotice("SETTINGS.EXTERNAL_DRIVE.MESSAGES.DELETED"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("drive_od") == nullptr; }, 5000));
  EXPECT_FALSE(app.local().database().get(foundation::driveLinksCollection(user).document("od")).exists());
  ASSERT_NO_FATAL_FAILURE(clickInTab("driveDelete_gd", "connectionsTab"));
  ASSERT_NE(waitFor("driveDeleteConfirmMessage"), nullptr);
  EXPECT_EQ(find("driveDeleteConfirmMessage")->property("text").toString().toStdString(),
            app->l10n().text("SETTINGS.EXTERNAL_DRIVE.DELETE.MESSAGE",
                             {{"name", app->l10n().text("SETTINGS.EXTERNAL_DRIVE.TYPES.GOOGLE_DRIVE", {})}}));
  click("driveDeleteConfirmCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("driveDeleteConfirmCancel") == nullptr; }, 5000));

  // A link deleted elsewhere in the meantime: the switch fails, tells so
  // and the list is read again.
  app.local().database().commit(backend::WriteBatch().remove(foundation::driveLinksCollection(user).document("gd")));
  ASSERT_NO_FATAL_FAILURE(clickInTab("driveSwitch_gd", "connectionsTab"));
  ASSERT_TRUE(waitNotice("SETTINGS.EXTERNAL_DRIVE.MESSAGES.SAVE_ERROR"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("drive_gd") == nullptr; }, 5000));
  EXPECT_FALSE(app.local().database().get(foundation::driveLinksCollection(user).document("gd")).exists());

  // New links are made in the web app.
  ASSERT_NO_FATAL_FAILURE(clickInTab("connectionsDriveAdd", "connectionsTab"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 5000));
  EXPECT_EQ(opened.back(), foundation::NativeBrand::current().webAppURL() + "/auth/settings");
}

TEST_F(LocalModeRoadTest, ToolExceptionsAreAddedSwitchedExplainedAndRemoved) {
  std::string user;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([&](const std::string& uid) { user = uid; }));
  ASSERT_NO_FATAL_FAILURE(openLocalTab("connections"));
  ASSERT_NE(waitFor("toolExceptionsEmpty"), nullptr);
  const auto storedTools = [&]() -> JSONValue {
    const auto snapshot = app.local().database().get(backend::DocumentPath::fromSegments({"accounts", user}));
    if (!snapshot.exists()) return JSONValue();
    const auto found = snapshot.data->find("providerToolSettings");
    return found == snapshot.data->end() ? JSONValue() : found->second.toJSON();
  };
  const std::string family = app->settingsHost().model()->toolProviderFamilies().empty()
                                 ? "Other"
                                 : app->settingsHost().model()->toolProviderFamilies().front();

  // The add picker offers the tools; adding one stores its first mode.
  QQuickItem* picker = waitFor("toolExceptionPicker");
  ASSERT_NE(picker, nullptr);
  const QVariantList offered = app->settingsHost().model()->addableToolRows(QString::fromStdString(family));
  ASSERT_FALSE(offered.isEmpty());
  const QString tool = offered.front().toMap().value("tool").toString();
  picker->setProperty("currentIndex", 1);
  QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("toolExceptionAdd")->isEnabled(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(clickInTab("toolExceptionAdd", "connectionsTab"));
  ASSERT_NE(waitFor("toolException_" + tool), nullptr);
  ASSERT_TRUE(waitNotice("SETTINGS.SNACKBAR_MESSAGES.TOOL_SETTINGS_CHANGED"));
  const auto firstMode = storedTools()[family].string(tool.toStdString());
  ASSERT_TRUE(firstMode.has_value());
  EXPECT_NE(*firstMode, "enabled");
  screenshot("connections-tool-exceptions");

  // Switching the row on stores it.
  ASSERT_NO_FATAL_FAILURE(clickInTab("toolMode_" + tool + "_enabled", "connectionsTab"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedTools()[family].string(tool.toStdString()) == "enabled"; }, 10000));

  // The information sheet explains the six modes and closes with Return.
  ASSERT_NO_FATAL_FAILURE(clickInTab("toolsInfoButton", "connectionsTab"));
  ASSERT_NE(waitFor("toolsInfoClose"), nullptr);
  for (const char* item : {"ENVIRONMENT", "PERSONAL", "WORKING", "AUTO", "ENABLED", "DISABLED"})
    EXPECT_NE(find(QString("toolsInfo_") + item), nullptr) << item;
  screenshot("connections-tools-info");
  QTest::keyClick(settingsWindow(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("toolsInfoClose") == nullptr; }, 5000));

  // Deleting asks nothing; reset drops every family's exceptions.
  ASSERT_NO_FATAL_FAILURE(clickInTab("toolExceptionDelete_" + tool, "connectionsTab"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("toolException_" + tool) == nullptr; }, 10000));
  EXPECT_FALSE(storedTools()[family].string(tool.toStdString()).has_value());
  ASSERT_NO_FATAL_FAILURE(clickInTab("toolExceptionsReset", "connectionsTab"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedTools().isNull(); }, 10000));
}

}  // namespace
}  // namespace corvane::connections
