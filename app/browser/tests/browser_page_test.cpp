// The panel's real web engine under the agent's operations: a page served
// on 127.0.0.1 by the test, typed into and clicked with real input events,
// read with its errors and a picture, a navigation the panel refuses, and a
// page process that dies while in use.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <map>
#include <stop_token>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "browser/browser_agent_port.h"
#include "browser/browser_panel_controller.h"
#include "browser/browser_web_view.h"
#include "browser/qml_registration.h"
#include "rendering/url_opener.h"
#include "corvane/foundation/app_info.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "testing/view_harness.h"
#include "ui/l10n_bridge.h"

namespace corvane::browser_ui {
namespace {

using namespace std::chrono_literals;
using corvane::testing::LoopbackServer;

// Every listener records only events the browser marks as trusted: input
// made by a script would not count.
const char* const kPage = R"HTML(<!doctype html>
<html><head><title>Signup test</title></head>
<body style="font: 16px sans-serif; margin: 24px">
<h1>Signup</h1>
<label for="name">Name</label> <input id="name" placeholder="Your name">
<button id="send" onclick="document.getElementById('out').textContent = 'Sent ' + document.getElementById('name').value">Send</button>
<p id="out"></p>
<p><a href="file:///etc/hostname">A file of this computer</a></p>
<script>
window.seen = [];
['pointerdown', 'mousedown', 'mouseup', 'click', 'keydown', 'keyup', 'input'].forEach(function (t) {
  window.addEventListener(t, function (e) { if (e.isTrusted) window.seen.push(t); }, true);
});
console.error('the signup page started');
</script>
</body></html>)HTML";

// A page whose parts fail: a missing script and picture, a request of its
// own answered 404 and one answered 410.
const char* const kParts = R"HTML(<!doctype html>
<html><head><title>Parts</title><script src="/lib/missing.js"></script></head>
<body><p id="state">waiting</p><img src="/img/missing.png">
<script>
fetch('/api/orders').then(function (r) {
  var x = new XMLHttpRequest();
  x.open('GET', '/api/archive');
  x.onloadend = function () { document.getElementById('state').textContent = 'asked ' + r.status + ' ' + x.status; };
  x.send();
});
</script></body></html>)HTML";

// A button that counts its clicks and reports each as a console error.
const char* const kCounter = R"HTML(<!doctype html>
<html><head><title>Counter</title></head><body>
<button id="add" onclick="window.count = (window.count || 0) + 1; document.getElementById('out').textContent = 'Clicked ' + window.count; console.error('click ' + window.count)">Add</button>
<p id="out">Not clicked</p>
</body></html>)HTML";

const core::HttpHeaders kHtml = {{"Content-Type", "text/html; charset=utf-8"}};

// Records the addresses the app would hand to the desktop.
class RecordingOpener final : public rendering::UrlOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url); }
  std::vector<QUrl> opened;
};

// Null stands for a missing key as well as for a value that is no object. The pointer leads into
// the given value, so that value must outlive it.
const core::JSONValue* member(const core::JSONValue& v, const char* key) { return v.isObject() ? v.member(key) : nullptr; }

// A missing key and a value that is not a string both read as empty, so a comparison with a
// non-empty text also proves that the key is there.
std::string text(const core::JSONValue& v, const char* key) {
  const auto* m = member(v, key);
  return m != nullptr && m->stringValue() != nullptr ? *m->stringValue() : std::string();
}

// A missing key reads as false. An EXPECT_FALSE on this therefore also passes when the answer
// leaves the key out.
bool isTrue(const core::JSONValue& v, const char* key) {
  const auto* m = member(v, key);
  return m != nullptr && m->boolValue() == true;
}

// Each test gets its own server, controller and window with the panel loaded. The helpers open(),
// use() and view() go through agent() and return the port's JSON answer; pageValue() asks the page
// directly, which lets a test compare what the agent was told with what really happened in the
// page.
class BrowserPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine's sandbox cannot run as root (CI).
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The routes exist before a page is opened, including the failing ones, whose 404 and 410 are
    // answers the tests look for.
    server.route("GET", "/page.html", LoopbackServer::respond(200, kPage, kHtml));
    server.route("GET", "/missing", LoopbackServer::respond(404, "<html><body>Gone</body></html>", kHtml));
    server.route("GET", "/parts.html", LoopbackServer::respond(200, kParts, kHtml));
    server.route("GET", "/counter.html", LoopbackServer::respond(200, kCounter, kHtml));
    server.route("GET", "/api/orders", LoopbackServer::respond(404, "{}", {{"Content-Type", "application/json"}}));
    server.route("GET", "/api/archive", LoopbackServer::respond(410, "{}", {{"Content-Type", "application/json"}}));
    app::L10nBridge::setInstance(&bridge);
    // The types have to be known to the engine before the panel's QML file, which uses them, is
    // loaded below.
    registerBrowserQml(harness.engine());
    controller = std::make_unique<BrowserPanelController>(&harness.engine());
    // A null result means that the QML did not load. The fatal assertion in SetUp keeps the test
    // body from running without a window, and the engine's errors are printed with it.
    ASSERT_NE(harness.load(QUrl(QStringLiteral("qrc:/Corvane/Browser/BrowserPanelView.qml")),
                           {{QStringLiteral("controller"), QVariant::fromValue(controller.get())}}, QSize(900, 640)),
              nullptr)
        << harness.errors().join("\n").toStdString();
  }
  // Runs before the fixture's members are destroyed, so the global pointer never refers to a
  // bridge that is gone.
  void TearDown() override { app::L10nBridge::setInstance(nullptr); }

  // Runs an agent operation on a worker thread, as the browser tools do,
  // while this (the GUI) thread goes on.
  core::JSONValue agent(const std::function<core::JSONValue(BrowserAgentPort&, std::stop_token)>& operation) {
    std::stop_source stop;
    auto port = controller->agentPort();
    // The view belongs to the GUI thread, so the operation waits on a worker while this thread
    // stays free to serve it. Capturing locals by reference works because the result is fetched
    // before this function returns.
    auto result = std::async(std::launch::async, [&] { return operation(*port, stop.get_token()); });
    // qWaitFor keeps processing events between its checks; a plain wait here would stop the page
    // and the view along with this thread. After 60 seconds the operation is asked to stop.
    if (!QTest::qWaitFor([&] { return result.wait_for(0s) == std::future_status::ready; }, 60000)) stop.request_stop();
    return result.get();
  }
  core::JSONValue open(const std::string& path) {
    const std::string url = server.url(path);
    return agent([&](BrowserAgentPort& p, std::stop_token s) { return p.openForAgent(url, "c1", s); });
  }
  // Takes the steps as a JSON array with one object per step, such as [{"click": {"text":
  // "Send"}}], and they are run in that order.
  core::JSONValue use(const char* steps) {
    const auto actions = core::JSONValue::parse(steps);
    return agent([&](BrowserAgentPort& p, std::stop_token s) { return p.usePage(actions, false, s); });
  }
  core::JSONValue view(bool screenshot) {
    return agent([&](BrowserAgentPort& p, std::stop_token s) { return p.viewPage(false, screenshot, std::nullopt, s); });
  }
  // Evaluates in the page's own world, where variables such as window.seen and window.count live;
  // a script in the agent's world would not find them. The answer comes through a callback, so
  // events are processed until it is there, for at most 10 seconds.
  QString pageValue(const QString& expression) {
    std::optional<QVariant> value;
    bool done = false;
    controller->webView()->evaluate(expression, [&](std::optional<QVariant> v) {
      value = std::move(v);
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return value ? value->toString() : QString();
  }

  corvane::testing::TempDir dir;
  // The order of these members matters: the localization object refers to the settings and
  // catalogs above it, and the bridge refers to the localization object. Members are destroyed in
  // reverse, so each goes before what it uses.
  foundation::SettingsStore settings{dir.path() / "language.json"};
  foundation::TranslationCatalogs catalogs{foundation::resourcesFolder(), "Velmora"};
  foundation::L10n l10n{settings, catalogs, [] { return foundation::SystemLanguages{}; }};
  app::L10nBridge bridge{l10n};
  LoopbackServer server;
  // Outlives the window and its engine, as in the application.
  std::unique_ptr<BrowserPanelController> controller;
  app::testing::ViewHarness harness;
};

// Follows one run from both sides: the step records and text the agent gets, and the events that
// the page itself noted.
TEST_F(BrowserPageTest, TheAgentTypesAndClicksWithRealInputEvents) {
  const auto opened = open("/page.html");
  ASSERT_EQ(text(opened, "title"), "Signup test") << opened.jsonString(false);
  // The field is found by selector and the button by its visible name. The click depends on the
  // typing, because the button's handler copies the field's value into the page.
  const auto run = use(R"([{"type": {"selector": "#name", "text": "Ada"}}, {"click": {"text": "Send"}}])");
  const auto* steps = member(run, "steps");
  ASSERT_TRUE(steps != nullptr && steps->isArray()) << run.jsonString(false);
  // Checked as a fatal assertion, since the first record is read by index further down.
  ASSERT_EQ(steps->arrayValue()->size(), 2u);
  for (const auto& step : *steps->arrayValue()) EXPECT_TRUE(isTrue(step, "ok")) << run.jsonString(false);
  // "Ada" has three characters, which is the number the record reports.
  EXPECT_EQ(text((*steps->arrayValue())[0], "detail"), "Typed 3 characters.");
  // This text appears only if the typed value was in the field by the time the click was handled.
  EXPECT_NE(text(run, "text").find("Sent Ada"), std::string::npos) << run.jsonString(false);
  const QString seen = pageValue(QStringLiteral("window.seen.join(',')"));
  for (const char* event : {"pointerdown", "mousedown", "mouseup", "click", "keydown", "keyup", "input"}) {
    // Splitting at the commas compares whole event names, so a name cannot pass merely as part of
    // another one.
    EXPECT_TRUE(seen.split(u',').contains(QString::fromLatin1(event))) << event << " in " << seen.toStdString();
  }
  // The page's own error came before the run, so it is an earlier one.
  EXPECT_NE(member(run, "earlierConsoleMessages")->jsonString(false).find("the signup page started"), std::string::npos);
  // Neither typing nor clicking logs anything on this page, so the list of what the run itself
  // caused is empty.
  EXPECT_EQ(member(run, "consoleMessages")->jsonString(false), "[]");
}

TEST_F(BrowserPageTest, TheAgentReadsThePageItsErrorsAndAPicture) {
  // Asked before a page has been opened, so the next check can tell whether the refused address
  // was loaded after all.
  const auto refused = agent([](BrowserAgentPort& p, std::stop_token s) { return p.openForAgent("https://example.org/", "c1", s); });
  EXPECT_EQ(text(refused, "refused"), "not-local");
  // Passes both when no view was made and when there is one without an address; what must not
  // happen is a view that has an address.
  EXPECT_FALSE(controller->hasView() && !controller->url().isEmpty());

  const auto opened = open("/page.html");
  EXPECT_TRUE(isTrue(opened, "local"));
  // The page logs this error while it loads, so finding it shows that capture was working before
  // the page's own script ran.
  EXPECT_NE(member(opened, "consoleMessages")->jsonString(false).find("the signup page started"), std::string::npos)
      << opened.jsonString(false);
  const auto page = view(true);
  EXPECT_NE(text(page, "text").find("Signup"), std::string::npos) << page.jsonString(false);
  // The picture travels as base64 text inside the JSON. Decoding it as JPEG gives a null image for
  // an empty or damaged text, which the next line catches.
  const QImage picture = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(text(page, "screenshot"))), "JPEG");
  ASSERT_FALSE(picture.isNull());
  // The window is 900 wide, so more than 400 pixels rules out a tiny or clipped picture without
  // depending on the exact layout or pixel ratio.
  EXPECT_GT(picture.width(), 400);
  harness.screenshot(QStringLiteral("browser-panel"));

  // A main document answered with 404 is shown and recorded.
  const auto missing = open("/missing");
  // Two parts are looked for in the same list: the type that marks the page's own document, and
  // the status it was answered with.
  const std::string errors = member(missing, "resourceErrors")->jsonString(false);
  EXPECT_NE(errors.find("\"mainFrame\""), std::string::npos) << errors;
  EXPECT_NE(errors.find("HTTP 404"), std::string::npos) << errors;
}

TEST_F(BrowserPageTest, ALinkToAFileOfThisComputerIsRefusedAndThePageStays) {
  open("/page.html");
  // The link leads to a file address, which a page may not navigate to. The click as such is
  // ordinary, so the test looks at what became of the page and not at the step's own record.
  const auto run = use(R"([{"click": {"text": "A file of this computer"}}])");
  EXPECT_FALSE(isTrue(run, "changed")) << run.jsonString(false);
  EXPECT_EQ(text(run, "url"), server.url("/page.html"));
  EXPECT_NE(text(run, "text").find("Signup"), std::string::npos);
  // The controller is asked as well, so the address shown to the user must have stayed along with
  // the one reported to the agent.
  EXPECT_EQ(controller->url().toStdString(), server.url("/page.html"));
}

// The user's own road: the empty panel says so and has nothing to go back
// to; an address typed without a scheme loads this computer's page over
// http, and the toolbar follows it.
TEST_F(BrowserPageTest, TheUserOpensAPageFromTheAddressField) {
  // Created first so that it collects warnings during the whole test; they are examined at the
  // end.
  app::testing::WarningCollector warnings;
  auto* empty = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("browserEmpty")));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isVisible());
  // With no page loaded there is nothing to go back to, go forward to or reload, so the three
  // buttons start disabled.
  for (const char* name : {"browserBack", "browserForward", "browserReload"}) {
    auto* button = qobject_cast<QQuickItem*>(harness.find(QString::fromLatin1(name)));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_FALSE(button->isEnabled()) << name;
  }
  auto* address = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("browserAddress")));
  ASSERT_NE(address, nullptr);
  address->forceActiveFocus();
  // Typed key by key into the focused field, as a user would, and without a scheme. The port is
  // the one this test's server listens on.
  for (const QChar c : QStringLiteral("127.0.0.1:%1/page.html").arg(server.port())) {
    QTest::keyClick(harness.window(), c.toLatin1());
  }
  QTest::keyClick(harness.window(), Qt::Key_Return);
  // The title can arrive while the page is still loading, so both conditions are awaited before
  // the toolbar is checked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->title() == u"Signup test" && !controller->loading(); }, 20000));
  EXPECT_EQ(controller->url().toStdString(), server.url("/page.html"));
  EXPECT_FALSE(empty->isVisible());
  EXPECT_TRUE(qobject_cast<QQuickItem*>(harness.find(QStringLiteral("browserReload")))->isEnabled());
  for (const QString& warning : warnings.warnings()) {
    // Only warnings that name the panel's own QML files fail the test; other messages of the
    // engine or platform are ignored.
    EXPECT_FALSE(warning.contains(u"qrc:/Corvane/")) << warning.toStdString();
  }
}

TEST_F(BrowserPageTest, AKilledPageProcessIsReportedAndThePanelRecovers) {
  open("/page.html");
  const qint64 renderer = controller->webView()->item()->property("renderProcessPid").toLongLong();
  // Must hold before the kill: a process id of 0 would send the signal to the test's own process
  // group.
  ASSERT_GT(renderer, 0);
  ::kill(static_cast<pid_t>(renderer), SIGKILL);
  // The death of the process is noticed later, through events, so the test waits for the report
  // before it uses the page again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->crashed().isEmpty(); }, 10000));
  // Using and viewing a dead page both have to answer with the crash note instead of waiting for a
  // script that can no longer reply.
  const auto run = use(R"([{"click": {"text": "Send"}}])");
  EXPECT_EQ(text(run, "crashed"), BrowserPanelController::kCrashNote) << run.jsonString(false);
  EXPECT_EQ(text(view(false), "crashed"), BrowserPanelController::kCrashNote);

  const auto again = open("/page.html");
  // The key has to be absent altogether after reopening, which is why the pointer is tested and
  // not its text.
  EXPECT_FALSE(member(again, "crashed")) << again.jsonString(false);
  EXPECT_NE(text(view(false), "text").find("Signup"), std::string::npos);
}

}  // namespace
}  // namespace corvane::browser_ui

namespace corvane::browser_ui {
namespace {

// Before the panel was ever shown the agent's page is made off screen: it
// loads and reads, and input says it did not reach the page.
TEST(BrowserPageOffScreenTest, APageOpensAndReadsBeforeThePanelIsShown) {
  // Repeated here because this test does not use the fixture and its SetUp. It has to be set
  // before the web engine starts.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  LoopbackServer server;
  server.route("GET", "/page.html", LoopbackServer::respond(200, kPage, kHtml));
  // There is an engine but no window and no panel view, so the page has nowhere to be shown.
  QQmlEngine engine;
  registerBrowserQml(engine);
  BrowserPanelController controller(&engine);
  // The same exchange between worker and GUI thread as in the fixture's agent(), here for the
  // local controller and with a limit of 40 seconds.
  const auto run = [&](const std::function<core::JSONValue(BrowserAgentPort&, std::stop_token)>& operation) {
    std::stop_source stop;
    auto port = controller.agentPort();
    auto result = std::async(std::launch::async, [&] { return operation(*port, stop.get_token()); });
    if (!QTest::qWaitFor([&] { return result.wait_for(0s) == std::future_status::ready; }, 40000)) stop.request_stop();
    return result.get();
  };
  const std::string url = server.url("/page.html");
  const auto opened = run([&](BrowserAgentPort& p, std::stop_token s) { return p.openForAgent(url, "c1", s); });
  EXPECT_EQ(text(opened, "title"), "Signup test") << opened.jsonString(false);
  EXPECT_FALSE(isTrue(opened, "visible"));
  const auto page = run([](BrowserAgentPort& p, std::stop_token s) { return p.viewPage(false, false, std::nullopt, s); });
  EXPECT_NE(text(page, "text").find("Signup"), std::string::npos) << page.jsonString(false);
  // A key press needs a view on screen: sendKey() gives false without a visible window, and the
  // answer has to say so instead of claiming success.
  const auto actions = core::JSONValue::parse(R"([{"press": {"key": "Enter"}}])");
  const auto used = run([&](BrowserAgentPort& p, std::stop_token s) { return p.usePage(actions, false, s); });
  EXPECT_NE(used.jsonString(false).find("did not reach the page"), std::string::npos) << used.jsonString(false);
}

// The records of a resource, by its address's path.
std::map<std::string, const core::JSONValue*> byPath(const core::JSONValue& result) {
  std::map<std::string, const core::JSONValue*> out;
  const auto* errors = member(result, "resourceErrors");
  if (errors == nullptr || !errors->isArray()) return out;
  for (const auto& record : *errors->arrayValue()) out[QUrl(QString::fromStdString(text(record, "url"))).path().toStdString()] = &record;
  return out;
}

TEST_F(BrowserPageTest, TheFailedPartsOfAPageAreCapturedWithTheirHTTPStatus) {
  const auto opened = open("/parts.html");
  ASSERT_TRUE(isTrue(opened, "open")) << opened.jsonString(false);
  // The page writes this text after its second request has ended, so both answers are in before
  // the records are read. It also shows that the page's own script still sees the real statuses.
  ASSERT_EQ(pageValue(QStringLiteral("document.getElementById('state').textContent")), QStringLiteral("asked 404 410"));
  // Kept in a variable because the records below point into it.
  const auto page = view(false);
  const auto records = byPath(page);
  struct Case {
    const char* path;
    const char* type;
    const char* result;
    bool affectsPage;
  };
  // A null result accepts any text that is not empty. The missing script is the one case expected
  // to affect the page; the image and the two requests are not.
  const Case cases[] = {
      {"/api/orders", "xhr", "HTTP 404", false},
      {"/api/archive", "xhr", "HTTP 410", false},
      {"/lib/missing.js", "script", nullptr, true},
      {"/img/missing.png", "image", nullptr, false},
  };
  for (const Case& c : cases) {
    const auto found = records.find(c.path);
    ASSERT_NE(found, records.end()) << c.path << " in " << page.jsonString(false);
    EXPECT_EQ(text(*found->second, "type"), c.type) << c.path;
    // A part the page loads itself fails without a status to read; a
    // request the page makes reports its status.
    if (c.result != nullptr) {
      EXPECT_EQ(text(*found->second, "result"), c.result) << c.path;
    } else {
      EXPECT_FALSE(text(*found->second, "result").empty()) << c.path;
    }
    EXPECT_EQ(isTrue(*found->second, "affectsPage"), c.affectsPage) << c.path;
  }
  // Counts distinct paths, not records: the four expected ones and no other.
  EXPECT_EQ(records.size(), 4u) << page.jsonString(false);
}

// Cancelled once its first click reached the page, a run leaves the later
// steps out but still reads the page as it is now, with what the run caused.
TEST_F(BrowserPageTest, ACancelledRunStillReadsThePageAndAnswers) {
  const auto opened = open("/counter.html");
  ASSERT_EQ(text(opened, "title"), "Counter") << opened.jsonString(false);
  // The long wait after the first click leaves time to cancel while the two later clicks are still
  // to come.
  const auto steps = core::JSONValue::parse(
      R"([{"click": {"text": "Add"}}, {"wait": {"ms": 5000}}, {"click": {"text": "Add"}}, {"click": {"text": "Add"}}])");
  // The test keeps its own stop source instead of using agent(), because it has to stop the run
  // halfway.
  std::stop_source stop;
  auto port = controller->agentPort();
  auto result = std::async(std::launch::async, [&] { return port->usePage(steps, false, stop.get_token()); });
  // The first click has reached the page: the caller gives up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->consoleMessages().records().isEmpty(); }, 30000));
  stop.request_stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.wait_for(0s) == std::future_status::ready; }, 30000));
  const auto run = result.get();
  const auto* records = member(run, "steps");
  ASSERT_TRUE(records != nullptr && records->isArray()) << run.jsonString(false);
  ASSERT_EQ(records->arrayValue()->size(), 4u);
  // The click reached the page (its record may say otherwise: the cancel
  // can end the wait for its input probe).
  for (std::size_t i : {2u, 3u}) {
    EXPECT_FALSE(isTrue((*records->arrayValue())[i], "ok"));
    EXPECT_EQ(text((*records->arrayValue())[i], "detail"), "Not run.");
  }
  // The answer is a full reading of the page and is not marked as cancelled.
  EXPECT_FALSE(isTrue(run, "cancelled"));
  EXPECT_EQ(text(run, "title"), "Counter");
  EXPECT_NE(text(run, "text").find("Clicked 1"), std::string::npos) << run.jsonString(false);
  EXPECT_NE(member(run, "consoleMessages")->jsonString(false).find("click 1"), std::string::npos) << run.jsonString(false);
  ASSERT_NE(member(run, "resourceErrors"), nullptr);
  // Asked of the page itself: a count of 1 shows that the later clicks were really left out and
  // not merely reported so.
  EXPECT_EQ(pageValue(QStringLiteral("String(window.count)")), QStringLiteral("1"));
}

TEST_F(BrowserPageTest, OpenInTheDefaultBrowserHandsThePagesOwnAddressToTheAppsOpener) {
  RecordingOpener opener;
  // The recorder takes the place of the app's opener, so the address is noted here and no desktop
  // browser starts.
  rendering::UrlOpener::install(&opener);
  QQuickItem* external = nullptr;
  (void)QTest::qWaitFor([&] { return (external = app::testing::findItemBelow(harness.window()->contentItem(), [](QQuickItem* i) {
                                        return i->objectName() == QStringLiteral("browserOpenExternal");
                                      })) != nullptr; }, 5000);
  ASSERT_NE(external, nullptr);
  // Nothing shown: the button waits and the controller opens nothing.
  EXPECT_FALSE(external->isEnabled());
  // Called directly as well, since a disabled button alone would not show that the controller
  // refuses when there is no page.
  controller->openExternal();
  EXPECT_TRUE(opener.opened.empty());

  const auto opened = open("/page.html");
  ASSERT_TRUE(isTrue(opened, "open"));
  harness.settle(100);
  ASSERT_TRUE(external->isEnabled());
  // The mouse click is given in window coordinates, so the button's centre is mapped from the item
  // to the scene first.
  const QPointF center = external->mapToScene(QPointF(external->width() / 2, external->height() / 2));
  QTest::mouseClick(harness.window(), Qt::LeftButton, {}, center.toPoint());
  // Taken out before the fatal assertion below, which could end the test early and leave the app
  // pointing at a local object that is gone.
  rendering::UrlOpener::install(nullptr);
  // Exactly one address: the click opened it once, and the earlier call without a page added
  // nothing.
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0].toString().toStdString(), server.url("/page.html"));
}

}  // namespace
}  // namespace corvane::browser_ui
