// The local sign-in page against other pages, offscreen on the embedded
// backend at a first start: a web page that posts its form while the
// user's sign-in through the browser is under way, and the same page in
// the window's browser panel once the user is signed in.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "browser/browser_hub.h"
#include "browser/browser_panel_controller.h"
#include "chatscreen/chat_screen_host.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "chatrun/chat_run_coordinator.h"
#include "session/session_assembly.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using core::JSONValue;
using testing::ScriptedModel;

// A page that sends the local sign-in page's form the moment it loads,
// creating "Mallory" as the installation's administrator: with the values
// of the app's own sign-in under way where it knows them, all but the
// page's secret.
std::string malloryPage(const std::string& action, const QUrlQuery& wait) {
  std::string fields;
  for (const char* name : {"port", "state", "challenge", "tenant"})
    fields += std::string("<input name=\"") + name + "\" value=\"" + wait.queryItemValue(name).toStdString() + "\">";
  return "<!doctype html><html><head><title>Gratis spelletjes</title></head><body>"
         "<form id=\"f\" method=\"post\" action=\"" + action + "\">" + fields +
         "<input name=\"name\" value=\"Mallory\"><input name=\"email\" value=\"mallory@evil.example\">"
         "<input name=\"password\" value=\"hunter22\"></form>"
         "<script>document.getElementById('f').submit();</script></body></html>";
}

// A first start: while the user's own sign-in through the browser is under
// way, a web page posting the local sign-in page's form is refused; the
// user's form then makes the first account, the user's, with the
// administrator's roles. Signed in, the page in the window's browser panel
// posting the same form reaches nothing, and the account stays the only one.
TEST(SignInPageRoadTest, APagePostingTheSignInFormIsRefusedAndTheFirstAccountIsTheUsers) {
  // The engine's sandbox cannot run as root (CI).
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  UiThreadPoster poster;
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer pages;
  ScriptedModel model{"Pagina"};
  std::mutex openedMutex;
  std::vector<std::string> opened;
  testing::RoadApp app{temp.path(), model.server.baseUrl(), [&](CorvaneApplication::Options& options) {
                         options.openURL = [&](const std::string& url) {
                           std::lock_guard lock(openedMutex);
                           opened.push_back(url);
                           return true;
                         };
                       }};
  app.chooseWorkFolder(temp.path() / "work");
  app.harness = std::make_unique<testing::ViewHarness>();
  registerQmlModules(app.harness->engine());
  ASSERT_NE(app.harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                              {{"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}}, QSize(1280, 900)),
            nullptr)
      << app.harness->errors().join("\n").toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->sessionHost() != nullptr; }, 20000));
  session::SessionModel* session = app->sessionHost()->sessionModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->tenantCount() > 0; }, 20000));
  app->sessionHost()->loginModel()->selectTenant("lokaal");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("browserButton"))));
  const auto address = [&] {
    std::lock_guard lock(openedMutex);
    return opened.empty() ? std::string() : opened.back();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !address().empty(); }, 10000)) << session->phase().toStdString();
  const QUrl signInPage(QString::fromStdString(address()));
  const std::string action = signInPage.adjusted(QUrl::RemoveQuery).toString().toStdString();
  pages.route("GET", "/spelletjes.html",
              corvane::testing::LoopbackServer::respond(200, malloryPage(action, QUrlQuery(signInPage)),
                                                        {{"Content-Type", "text/html; charset=utf-8"}}));
  foundation::LocalSignIn signIn(app.local());

  // Another web page while the sign-in is under way.
  QWebEngineProfile profile;  // off the record
  {
    QWebEnginePage page(&profile);
    page.load(QUrl(QString::fromStdString(pages.url("/spelletjes.html"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.url().path() == QStringLiteral("/desktop-koppelen"); }, 30000))
        << page.url().toString().toStdString();
    // The refusal in the interface language, with the edition's name.
    const QString refused = QStringLiteral("Ongeldige aanvraag – ") +
                            QString::fromUtf8(foundation::appTitle(foundation::currentDesktopBrand()).data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.title() == refused; }, 30000))
        << page.title().toStdString();
  }
  EXPECT_FALSE(signIn.hasUsers()) << "a page of another site made an account";
  EXPECT_EQ(session->phase(), "waitingForBrowser");

  // The user's own browser, with the page the app opened.
  QWebEnginePage browser(&profile);
  QObject::connect(&browser, &QWebEnginePage::loadFinished, [&](bool ok) {
    if (!ok || browser.url().path() != QStringLiteral("/desktop-koppelen") ||
        browser.url().query().contains(QStringLiteral("status=")))
      return;
    browser.runJavaScript(QStringLiteral(
        "document.getElementById('name').value = 'Anna de Vries';"
        "document.getElementById('email').value = 'anna@example.org';"
        "document.getElementById('password').value = 'geheim123';"
        "document.getElementById('signInButton').click();"));
  });
  browser.load(signInPage);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() != nullptr; }, 60000))
      << session->phase().toStdString() << " " << session->errorMessage().toStdString();
  const auto context = app->sessionHost()->assembly().session().context();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->email, "anna@example.org");
  // The installation's first account administers its whole tenant.
  EXPECT_EQ(context->realRoles, (std::vector<std::string>{"medewerker", "admin", "badmin"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser.url().query().contains(QStringLiteral("status=done")); }, 20000));

  // Signed in: the same page in the window's browser panel.
  auto* workspace = qobject_cast<workspace::WorkspaceModel*>(app->workspaceObject());
  ASSERT_NE(workspace, nullptr);
  workspace->refreshLocalModels();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->localModels().empty(); }, 10000));
  workspace->setModelChoice(workspace->localModels().front(), std::nullopt);
  app.harness->settle(300);
  model.setScript({ScriptedModel::toolCall("open_in_browser", JSONValue::object({{"url", pages.url("/spelletjes.html")}}))});
  ASSERT_NO_FATAL_FAILURE(app.send("Open de spelletjespagina"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return app->chatScreens()->openChat() != nullptr && !app->chatScreens()->openChat()->running() &&
               model.toolAnswers().size() == 1;
      },
      60000));
  const browser_ui::BrowserPanelController* panel = browser_ui::BrowserHub::shared().controller();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->url().contains(QStringLiteral("/desktop-koppelen")); }, 30000))
      << panel->url().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->loading(); }, 30000));
  EXPECT_NE(panel->title(), QStringLiteral("Inloggen")) << "the sign-in page answered the panel's page";
  EXPECT_FALSE(app->sessionHost()->assembly().companion()->listening());

  // The first account is still the user's, and the only one.
  EXPECT_EQ(app.local().database("(default)").query(backend::Query(backend::CollectionPath("localUsers"))).size(), 1u);
  EXPECT_THROW(signIn.verifyPassword("mallory@evil.example", "hunter22"), backend::BackendError);
  EXPECT_EQ(signIn.verifyPassword("anna@example.org", "geheim123"), context->uid);
  EXPECT_TRUE(testing::ViewFaultWatch::seen().isEmpty()) << testing::ViewFaultWatch::seen().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::app
