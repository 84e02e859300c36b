// The window's road for the browser tools, offscreen on the embedded
// backend: the scripted local model opens a page that the test serves on
// 127.0.0.1, reads it and tries to use it; each tool reaches the window's
// browser panel and answers the model with what the page holds.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <QTimer>

#include "browser/browser_hub.h"
#include "browser/browser_panel_controller.h"
#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_screen_host.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "rendering/url_opener.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "composer/composer_model.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using core::JSONValue;

const char* const kPage = R"HTML(<!doctype html>
<html><head><title>Road page</title></head>
<body><h1>Bakery orders</h1><input id="name" placeholder="Your name"><button>Order</button><p id="log"></p>
<script>
// Only input the browser itself delivers (trusted events) is written down.
const log = document.getElementById("log");
document.getElementById("name").addEventListener("input", (e) => { if (e.isTrusted) log.textContent = "typed " + e.target.value; });
document.querySelector("button").addEventListener("click", (e) => { if (e.isTrusted) log.textContent += " ordered"; });
</script></body></html>)HTML";
using testing::ScriptedModel;

// Records the addresses the app would hand to the desktop.
class RecordingOpener final : public rendering::UrlOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url); }
  std::vector<QUrl> opened;
};

// Whether the web engine's library is in this process.
bool webEngineLoaded() { return testing::libraryLoaded("libQt6WebEngineCore"); }

class BrowserRoadTest : public ::testing::Test {
 protected:
  BrowserRoadTest() {
    // The engine's sandbox cannot run as root (CI).
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    pages.route("GET", "/orders.html",
                corvane::testing::LoopbackServer::respond(200, kPage, {{"Content-Type", "text/html; charset=utf-8"}}));
    // A page whose server does not answer until the browser gives up.
    pages.route("GET", "/stalled.html",
                [](const corvane::testing::LoopbackRequest&, corvane::testing::LoopbackResponseWriter& out) {
                  if (!out.waitForStop(std::chrono::seconds(120))) out.closeConnection();
                });
    app.chooseWorkFolder(work);
  }

  bool runOver() { return app->chatScreens()->openChat() != nullptr && !app->chatScreens()->openChat()->running(); }

  UiThreadPoster poster;
  // First in, last out: it sees everything the window does.
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  corvane::testing::LoopbackServer pages;
  ScriptedModel model{"Pagina"};
  testing::RoadApp app{temp.path(), model.server.baseUrl()};
};

TEST_F(BrowserRoadTest, TheAgentsBrowserToolsReachTheWindowsPanel) {
  const std::string url = pages.url("/orders.html");
  model.setScript({
      ScriptedModel::toolCall("open_in_browser", JSONValue::object({{"url", url}})),
      ScriptedModel::toolCall("view_browser_page", JSONValue::object({{"includeScreenshot", false}})),
      ScriptedModel::toolCall(
          "use_browser_page",
          JSONValue::parse(R"({"actions":[{"type":{"selector":"#name","text":"Ada"}},{"click":{"text":"Order"}}]})")),
  });
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  ASSERT_NE(browser_ui::BrowserHub::shared().controller(), nullptr);
  // The signed-in window is up without the web engine: it loads with the
  // first page.
  EXPECT_FALSE(webEngineLoaded());
  ASSERT_NO_FATAL_FAILURE(app.send("Open de bestelpagina"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver() && model.toolAnswers().size() == 3; }, 60000))
      << model.requests().size() << " requests, tool answers: "
      << (model.toolAnswers().empty() ? std::string() : model.toolAnswers().back());

  // The tools were offered, and each answer came from the page itself.
  ASSERT_FALSE(model.requests().empty());
  const std::string offered = model.requests().front().jsonString();
  for (const char* tool : {"open_in_browser", "view_browser_page", "use_browser_page"}) {
    EXPECT_NE(offered.find(tool), std::string::npos) << tool;
  }
  const auto answers = model.toolAnswers();
  EXPECT_NE(answers[0].find("loaded without errors"), std::string::npos) << answers[0];
  EXPECT_NE(answers[1].find("Bakery orders"), std::string::npos) << answers[1];
  // Typing and clicking reached the page as real input, in the window's
  // inspector, where opening the page showed the browser tab.
  EXPECT_NE(answers[2].find("typed Ada ordered"), std::string::npos) << answers[2];
  app.harness->settle(200);
  app.harness->screenshot("browser-road-inspector");
  const browser_ui::BrowserPanelController* browser = browser_ui::BrowserHub::shared().controller();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->url().toStdString(), url);
  EXPECT_EQ(browser->title(), QStringLiteral("Road page"));
  EXPECT_TRUE(webEngineLoaded());

  // The toolbar's open-in-the-default-browser button hands the page's
  // address to the app's opener.
  RecordingOpener opener;
  rendering::UrlOpener::install(&opener);
  QQuickItem* external = app.waitShown(QStringLiteral("browserOpenExternal"), 10000);
  ASSERT_NE(external, nullptr);
  EXPECT_TRUE(external->isEnabled());
  app.click(external);
  rendering::UrlOpener::install(nullptr);
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0].toString().toStdString(), url);
  EXPECT_TRUE(testing::ViewFaultWatch::seen().isEmpty()) << testing::ViewFaultWatch::seen().join("\n").toStdString();
}

// A page the agent opens for a chat the window no longer shows leaves the
// shown chat's inspector as the user had it: the request carries its run's
// own chat, and only that chat, when shown, turns to the browser.
TEST_F(BrowserRoadTest, APageOpenedForAChatNotShownLeavesTheShownChatsInspector) {
  const std::string url = pages.url("/orders.html");
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  chatrun::ChatRunCoordinator& coordinator = app->chatScreens()->coordinator();
  // A first chat, answered without tools.
  ASSERT_NO_FATAL_FAILURE(app.send("Hallo"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 30000));
  const std::string shown = app->chatScreens()->openChat()->chatId();
  app.harness->settle(200);

  // A second chat whose run opens the page once the user has gone back to
  // the first one.
  model.setScript({ScriptedModel::toolCall("open_in_browser", JSONValue::object({{"url", url}}))});
  model.holdFirstTurn();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("newChatButton"), 10000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens()->openChat() == nullptr; }, 10000));
  ASSERT_NO_FATAL_FAILURE(app.send("Open de bestelpagina"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return model.holding() && app->chatScreens()->openChat() != nullptr &&
                   app->chatScreens()->openChat()->chatId() != shown; },
      30000));
  const std::string running = app->chatScreens()->openChat()->chatId();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("chat-" + shown), 10000)));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return app->chatScreens()->openChat() != nullptr && app->chatScreens()->openChat()->chatId() == shown; },
      10000));
  const workspace::InspectorState before = app.workspace->inspectorState(shown);
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator.isRunning(running) && model.toolAnswers().size() == 1; }, 60000))
      << model.requests().size() << " requests";
  app.harness->settle(200);

  // The page was opened and checked for the run all the same.
  EXPECT_NE(model.toolAnswers().front().find("loaded without errors"), std::string::npos) << model.toolAnswers().front();
  // The shown chat kept its inspector; the run's chat was not shown, so
  // nothing turned there either.
  EXPECT_EQ(app.workspace->inspectorState(shown), before);
  EXPECT_NE(app.workspace->inspectorState(shown).panel, workspace::InspectorPanel::browser);
  EXPECT_NE(app.workspace->inspectorState(running).panel, workspace::InspectorPanel::browser);
  app.harness->screenshot("browser-road-other-chat");
  EXPECT_TRUE(testing::ViewFaultWatch::seen().isEmpty()) << testing::ViewFaultWatch::seen().join("\n").toStdString();
}

// A page request the panel makes runs under a time-out of a minute: when
// the server has not answered by then, the load stops and the page says
// the request timed out, in the panel and to the agent. (The minute is
// made to pass at once.)
TEST_F(BrowserRoadTest, APageWhoseServerDoesNotAnswerTimesOutAfterAMinute) {
  const std::string url = pages.url("/stalled.html");
  model.setScript({ScriptedModel::toolCall("open_in_browser", JSONValue::object({{"url", url}}))});
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  ASSERT_NO_FATAL_FAILURE(app.send("Open de pagina"));
  browser_ui::BrowserPanelController* browser = browser_ui::BrowserHub::shared().controller();
  ASSERT_NE(browser, nullptr);
  auto* timer = browser->findChild<QTimer*>(QString::fromLatin1(browser_ui::BrowserPanelController::kRequestTimerName));
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser->loading() && timer->isActive(); }, 30000));
  EXPECT_EQ(timer->interval(), 60'000);
  EXPECT_TRUE(browser->loadErrorText().isEmpty());
  timer->start(0);  // the minute has passed

  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver() && model.toolAnswers().size() == 1; }, 60000))
      << model.requests().size() << " requests";
  const std::string answer = model.toolAnswers().front();
  EXPECT_NE(answer.find(browser_ui::BrowserPanelController::kTimedOutText), std::string::npos) << answer;
  EXPECT_EQ(browser->loadErrorRecord().value("code").toInt(), browser_ui::BrowserPanelController::kTimedOutCode);
  EXPECT_EQ(browser->loadErrorRecord().value("url").toString().toStdString(), url);
  EXPECT_FALSE(browser->loading());
  QQuickItem* shown = app.waitShown(QStringLiteral("browserLoadError"), 10000);
  ASSERT_NE(shown, nullptr);
  app.harness->settle(200);
  app.harness->screenshot("browser-road-request-timed-out");
  EXPECT_TRUE(testing::ViewFaultWatch::seen().isEmpty()) << testing::ViewFaultWatch::seen().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::app
