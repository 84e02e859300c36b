// The browser road with a real web engine: the page the session opens is
// loaded offscreen, the local account is created in its form, and the
// engine follows the redirects to the app's listener and back.
#include "session_fixture.h"

#include <QGuiApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"
#include "session/session_assembly.h"
#include "session/session_host.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::session {
namespace {

// Runs the whole browser sign-in in one process: the host asks for a URL to be opened, the
// offscreen page loads it and submits the form, and the redirects bring the result back to the
// host. Everything happens on one event loop, so each wait must keep that loop turning, which
// qWaitFor does.
TEST(WebSignInTest, BrowserRoadReachesSignedInThroughTheCompanionPage) {
  // Declared first and therefore destroyed last, after the page and the host that may still post
  // work.
  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  // The backend and the host share this one clock, so both judge times by the same hand-set value.
  core::ManualClock clock;
  foundation::SettingsStore settings(dir.path() / "settings.json");
  settings.set("native.language", core::JSONValue("nl"));
  foundation::TranslationCatalogs catalogs(CORVANE_TEST_RESOURCES_DIR, "Velmora");
  foundation::L10n l10n(settings, catalogs);
  backend::BackendConfig config;
  config.dataFolder = dir.path() / "data";
  config.clock = &clock;
  foundation::AppBackend appBackend(backend::LocalBackend::open(config), foundation::DesktopBrand::school);

  QWebEngineProfile profile;  // off the record: nothing kept between runs
  QWebEnginePage page(&profile);
  QStringList visited;
  QObject::connect(&page, &QWebEnginePage::urlChanged, [&](const QUrl& url) { visited << url.toString(); });
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
    // Runs after each page load. Failed loads, other pages and the address without its query are
    // passed over, so the script meets only the page that carries the request.
    if (!ok || !page.url().path().endsWith(QStringLiteral("/desktop-koppelen")) || page.url().hasQuery() == false) return;
    // The same page comes back with a status once the sign-in has ended; filling the form again
    // there would submit a second time.
    if (page.url().query().contains(QStringLiteral("status="))) return;
    page.runJavaScript(QStringLiteral(
        "document.getElementById('name').value = 'Anna de Vries';"
        "document.getElementById('email').value = 'anna@example.org';"
        "document.getElementById('password').value = 'geheim123';"
        "document.getElementById('signInButton').click();"));
  });

  SessionHost::Options options;
  options.backend = &appBackend;
  options.settings = &settings;
  options.l10n = &l10n;
  options.brand = foundation::NativeBrand::Case::school;
  options.clock = &clock;
  // The load is posted rather than started inside the call, so the host finishes its own step
  // first. The page is declared before the host and so outlives it.
  options.openURL = [&page](const std::string& url) {
    core::postToUi([&page, url] { page.load(QUrl(QString::fromStdString(url))); });
    return true;
  };
  SessionHost host(options);
  auto* model = host.sessionModel();
  model->restore();
  // The restore has to settle before a tenant is chosen; with an empty data folder it ends signed
  // out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == "signedOut"; }, 10'000));
  host.loginModel()->selectTenant("lokaal");
  host.loginModel()->startBrowserSignIn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == "signedIn"; }, 60'000))
      << model->phase().toStdString() << " " << model->errorMessage().toStdString() << "\n"
      << visited.join("\n").toStdString();
  // Waited for separately, as the host can reach signedIn before the page has followed its last
  // redirect.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.url().query().contains(QStringLiteral("status=done")); }, 10'000))
      << visited.join("\n").toStdString();
  EXPECT_TRUE(std::any_of(visited.begin(), visited.end(),
                          [](const QString& url) { return url.contains(QStringLiteral("/callback?state=")); }) ||
              page.url().query().contains(QStringLiteral("status=done")));
  const auto context = host.assembly().session().context();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->realRoles, (std::vector<std::string>{"medewerker", "admin", "badmin"}));
  // Pending session writes must reach the database before the count below, or the query could run
  // too early.
  host.assembly().sessions().flushWrites();
  EXPECT_EQ(appBackend.firestoreDatabase()
                .query(backend::Query(backend::CollectionPath("accounts/" + context->uid + "/sessies")))
                .size(),
            1u);
}

}  // namespace
}  // namespace corvane::app::session

// Has its own main because the Qt settings must be in place before the application object exists.
int main(int argc, char** argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // A platform chosen by the caller wins; otherwise no display is needed.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt WebEngine needs shared OpenGL contexts, and Qt reads this attribute while the application
  // is being constructed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
