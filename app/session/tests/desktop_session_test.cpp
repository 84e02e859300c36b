/*
 * Drives a DesktopSession from launch to signed in or signed out, through a restored user, an
 * e-mail and password, or a browser round trip, and checks the phase, context, error message,
 * settings and session records it leaves behind. Most tests prepare a user in the fixture's
 * backend, call restore() to leave the launching phase, sign in, and then read the result. The
 * fixture shares one backend, settings store, log and clock between the test and the session, so a
 * test can damage data or move time between two steps. The environment list tests use plain TEST
 * and set up their own list source, since they need one that fails or changes.
 */
#include "session/desktop_session.h"

#include <future>

#include <gtest/gtest.h>

#include "corvane/backend/write_batch.h"
#include "corvane/core/http_client.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "raw_http.h"
#include "session/browser_login_protocol.h"
#include "session_fixture.h"

namespace corvane::app::session {
namespace {

using backend::DocumentPath;
using Phase = DesktopSession::Phase;
using testing::SessionFixture;

// The members are public because the damage functions in the failure table are plain lambdas
// outside the class and still reach remove() and fixture_. GoogleTest constructs a new object for
// every test, so no user or setting carries over from one test to the next.
class DesktopSessionTest : public ::testing::Test {
 public:
  // Flushes the session store before counting, so a record that is still queued is not missed. The
  // query runs on the default database, under the account's own document.
  std::size_t sessionRecords(const std::string& uid) {
    fixture_.assembly().sessions().flushWrites();
    return fixture_.backend()
        .database()
        .query(backend::Query(backend::CollectionPath("accounts/" + uid + "/sessies")))
        .size();
  }
  // The database has to be named because the data is split: the failure cases remove environments
  // and accounts from "(default)" and the profile from "lokaal".
  void remove(const std::string& database, const std::string& path) {
    backend::WriteBatch batch;
    batch.remove(DocumentPath(path));
    fixture_.backend().database(database).commit(batch);
  }

  SessionFixture fixture_;
};

TEST_F(DesktopSessionTest, LaunchWithoutUserIsSignedOutWithTheLocalEnvironment) {
  auto& session = fixture_.session();
  // restore() is what ends the launching phase; constructing the session alone does not.
  EXPECT_EQ(session.phase(), Phase::launching);
  session.restore();
  EXPECT_EQ(session.phase(), Phase::signedOut);
  EXPECT_FALSE(session.context());
  ASSERT_EQ(session.visibleTenants().size(), 1u);
  // No account yet: the environment does not offer the e-mail form, which
  // could only refuse (the first account is made on the browser's page).
  LoginTenant expected = SessionFixture::localTenant();
  // Only this field differs from the fixture's tenant. As equality compares all fields, the check
  // below also proves that the rest of the record came through unchanged.
  expected.emailWachtwoord = false;
  EXPECT_EQ(session.visibleTenants().front(), expected);
  EXPECT_FALSE(session.tenantsFailed());
  // The list is cached although nobody has signed in, so a later launch can fall back to it.
  EXPECT_TRUE(fixture_.settings().get(DesktopSession::kTenantsCacheKey).has_value());
}

// Covers two launches over the same stored state: the first signs in by hand, the second has to
// reach the same user through restore() alone.
TEST_F(DesktopSessionTest, EmailSignInReachesSignedInAndTheNextLaunchRestoresIt) {
  const auto uid = fixture_.createUser();
  auto& session = fixture_.session();
  session.restore();
  // The spaces and the newline around the address must be trimmed before the sign-in, otherwise it
  // would not match the created user.
  session.signIn("  anna@example.org\n", "geheim123", SessionFixture::localTenant());
  ASSERT_EQ(session.phase(), Phase::signedIn) << session.errorMessage().value_or("");
  const auto context = session.context();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->uid, uid);
  EXPECT_EQ(context->realRoles, (std::vector<std::string>{"medewerker", "admin", "badmin"}));
  EXPECT_EQ(context->displayName, "Anna de Vries");
  EXPECT_EQ(context->session.schoolID, "lokale-school");
  EXPECT_EQ(context->session.memberGroupIDs, (std::vector<std::string>{"medewerkers"}));
  EXPECT_EQ(context->session.subjects.size(), 3u);
  EXPECT_TRUE(context->identity.accountLoaded);
  EXPECT_EQ(sessionRecords(uid), 1u);
  // The tenant key is stored, not its title, and it is what the login screen can select again
  // later.
  EXPECT_EQ(fixture_.settings().string(DesktopSession::kLastTenantKey), "lokaal");

  // Plays the restart of the app. The session is fetched from the fixture again afterwards, and
  // the first reference is not used any more.
  fixture_.reopen();
  auto& again = fixture_.session();
  again.restore();
  ASSERT_EQ(again.phase(), Phase::signedIn) << again.errorMessage().value_or("");
  EXPECT_EQ(again.context()->uid, uid);
  // A restored launch writes a record of its own instead of reusing the earlier one, so the count
  // goes from 1 to 2.
  EXPECT_EQ(sessionRecords(uid), 2u);
  // Signing out has to drop the context together with the phase, so that no data of the user stays
  // readable.
  again.signOut();
  EXPECT_EQ(again.phase(), Phase::signedOut);
  EXPECT_FALSE(again.context());
}

TEST_F(DesktopSessionTest, WrongPasswordShowsTheCloudMessage) {
  fixture_.createUser();
  auto& session = fixture_.session();
  session.restore();
  session.signIn("anna@example.org", "verkeerd1", SessionFixture::localTenant());
  EXPECT_EQ(session.phase(), Phase::signedOut);
  EXPECT_EQ(session.errorMessage(), "Het e-mailadres of wachtwoord is onjuist.");
  ASSERT_FALSE(fixture_.log.empty());
  // rfind with start position 0 can only match at the very beginning, so a result of 0 means the
  // log line starts with this prefix. The rest of the line is left open.
  EXPECT_EQ(fixture_.log.back().rfind("Sign-in failed: ", 0), 0u);
  // The reset trims the address as the sign-in does. A malformed address returns false and
  // replaces the earlier error message with one about the address.
  EXPECT_TRUE(session.sendPasswordReset("  anna@example.org ", SessionFixture::localTenant()));
  EXPECT_FALSE(session.sendPasswordReset("geen-adres", SessionFixture::localTenant()));
  EXPECT_EQ(session.errorMessage(), "Voer een geldig e-mailadres in.");
}

// The account is created with one mix of capitals and used with another. Both the authentication
// and the profile lookup have to ignore the difference, or the session would not get past loading
// the account.
TEST_F(DesktopSessionTest, ProfileWithCapitalsIsFound) {
  const auto uid = fixture_.localSignIn().createAccount("Bob", "Bob.Jansen@Example.org", "geheim123");
  // Leaves no current user behind, so restore() ends signed out and the sign-in below does the
  // work.
  fixture_.backend().auth().signOut();
  auto& session = fixture_.session();
  session.restore();
  session.signIn("BOB.jansen@example.ORG", "geheim123", SessionFixture::localTenant());
  ASSERT_EQ(session.phase(), Phase::signedIn) << session.errorMessage().value_or("");
  EXPECT_EQ(session.context()->uid, uid);
}

// One way in which loading the account can end early. damage runs on a complete user, so whatever
// it breaks is the only cause of the outcome. A null message means that the case ends in a phase
// without an error, and the message, context and auth client are then not checked.
struct FailureCase {
  const char* name;
  std::function<void(DesktopSessionTest&, const std::string& uid)> damage;
  Phase phase;
  const char* message;
};

class BuildContextMatrixTest : public DesktopSessionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BuildContextMatrixTest, EndsAsTheCaseSays) {
  const auto uid = fixture_.createUser();
  // The damage comes after the user exists and before restore(), so the sign-in meets the broken
  // data on its first read.
  GetParam().damage(*this, uid);
  auto& session = fixture_.session();
  session.restore();
  session.signIn("anna@example.org", "geheim123", SessionFixture::localTenant());
  EXPECT_EQ(session.phase(), GetParam().phase);
  // With a message the session must have undone the sign-in completely: the password was right, so
  // the auth client did have a user, and leaving it there would let the next launch restore a half
  // loaded account.
  if (GetParam().message != nullptr) {
    EXPECT_EQ(session.errorMessage(), GetParam().message);
    EXPECT_FALSE(session.context());
    EXPECT_FALSE(fixture_.backend().auth().currentUser()) << "the auth client is signed out first";
  }
  // Holds for all four cases, accountCheck included: a session record is written only once the
  // account has loaded in full.
  EXPECT_EQ(sessionRecords(uid), 0u);
}

// The first three cases each remove one document the sign-in depends on: the environment, the
// account, then the profile in the environment's own database. The case name becomes part of the
// test name, so it must be unique and may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildContextMatrixTest,
    ::testing::Values(
        FailureCase{"tenantMissing", [](DesktopSessionTest& test, const std::string&) { test.remove("(default)", "tenants/lokaal"); },
                    Phase::signedOut, "Je omgeving is niet beschikbaar. Neem contact op met je beheerder."},
        FailureCase{"accountMissing",
                    [](DesktopSessionTest& test, const std::string& uid) { test.remove("(default)", "accounts/" + uid); },
                    Phase::signedOut, "Er is geen account gevonden. Neem contact op met je beheerder."},
        FailureCase{"profileMissing",
                    [](DesktopSessionTest& test, const std::string& uid) { test.remove("lokaal", "medewerkers/" + uid); },
                    Phase::signedOut,
                    "Je schoolgegevens konden niet worden geladen. Neem contact op met je beheerder."},
        FailureCase{"accountCheck",
                    [](DesktopSessionTest& test, const std::string& uid) {
                      // The same user without role claims.
                      auto& backend = test.fixture_.backend();
                      // Signing in with a token that carries an empty claims object replaces the
                      // roles the user was created with. The password still works afterwards, so
                      // the sign-in succeeds and then finds no role.
                      backend.auth().signInWithCustomToken(backend.createCustomToken(uid, core::JSONValue::object()));
                      // Without this the damaged user would still be current, and restore() would
                      // pick it up before the e-mail sign-in is tried.
                      backend.auth().signOut();
                    },
                    Phase::accountCheck, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DesktopSessionTest, UnknownAuthenticationTenantIsTenantMissing) {
  fixture_.createUser();
  auto& session = fixture_.session();
  session.restore();
  auto other = SessionFixture::localTenant();
  // Only the authentication tenant changes while the tenant key still names an existing
  // environment. The refusal therefore comes from tenantId, and it reads the same as a missing
  // environment document.
  other.tenantId = "elders";
  session.signIn("anna@example.org", "geheim123", other);
  EXPECT_EQ(session.errorMessage(), "Je omgeving is niet beschikbaar. Neem contact op met je beheerder.");
}

// The opener callback plays the browser: it reads the page, posts the form and follows the
// redirect to the session's own port. signInWithBrowser() then redeems the code it received and
// loads the account like any other sign-in.
TEST_F(DesktopSessionTest, BrowserRoadThroughTheLocalSignInPage) {
  // First start: the page creates the account, then hands the code back.
  core::HttpClient http;
  std::string callbackReply;
  // The whole browser visit happens inside this callback, and the callback reply is collected
  // before it returns. The session must therefore already be listening on the port when it opens
  // the URL.
  fixture_.onOpen = [&](const std::string& url) {
    // Everything after the question mark, which is the form queryItem() is given here. value()
    // throws on a missing item, so an incomplete URL ends the test at once.
    const auto query = url.substr(url.find('?') + 1);
    const auto port = browser_login::queryItem(query, "port").value();
    const auto state = browser_login::queryItem(query, "state").value();
    const auto challenge = browser_login::queryItem(query, "challenge").value();
    const auto secret = browser_login::queryItem(query, "secret").value();
    EXPECT_EQ(browser_login::queryItem(query, "tenant"), "lokaal");
    core::HttpRequest page;
    page.url = url;
    EXPECT_EQ(http.send(page).status, 200);
    // The form as the browser sends it: from the page's origin, with the
    // values the page holds.
    core::HttpRequest post;
    post.method = "POST";
    // The form goes to the page's own address without the query; the same values travel in the
    // body instead.
    post.url = url.substr(0, url.find('?'));
    // Cutting the URL before the page's path leaves scheme, host and port, which is what a browser
    // sends as Origin.
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                    {"Origin", url.substr(0, url.find("/desktop-koppelen"))}};
    post.body = "port=" + port + "&state=" + state + "&challenge=" + challenge + "&secret=" + secret +
                "&tenant=lokaal&name=Anna&email=anna%40example.org&password=geheim123";
    const auto redirect = http.send(post);
    // The client hands back the redirect itself instead of following it, so the code can be
    // delivered by hand below.
    const auto location = redirect.header("Location").value_or("");
    // Keeps only the path and query, for example "/callback?state=...", because the raw request
    // names its target without scheme and host.
    const auto target = location.substr(location.find("/callback"));
    callbackReply = testing::rawExchange(std::stoi(port), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return true;
  };
  auto& session = fixture_.session();
  session.restore();
  session.signInWithBrowser(SessionFixture::localTenant());
  ASSERT_EQ(session.phase(), Phase::signedIn) << session.errorMessage().value_or("");
  // The listener reports success to the browser as well, so the page does not keep waiting after
  // the app has signed in.
  EXPECT_NE(callbackReply.find("status=done"), std::string::npos) << callbackReply;
  EXPECT_EQ(session.context()->realRoles, (std::vector<std::string>{"medewerker", "admin", "badmin"}));
  EXPECT_EQ(sessionRecords(session.context()->uid), 1u);
}

// A cancelled wait and an expired one both end signed out, but only the expired one leaves a
// message, as the user chose the first.
TEST_F(DesktopSessionTest, CancelledAndTimedOutBrowserWaits) {
  auto& session = fixture_.session();
  session.restore();
  // A promise can be fulfilled only once, which is why the second wait gets its own promise and
  // its own opener.
  std::promise<void> opened;
  fixture_.onOpen = [&](const std::string&) {
    opened.set_value();
    return true;
  };
  // signInWithBrowser() blocks until the wait ends, so it runs on another thread while this one
  // cancels it or moves the clock.
  auto wait = std::async(std::launch::async, [&] { session.signInWithBrowser(std::nullopt); });
  // Waits until the URL has been opened. From that moment the phase must read waitingForBrowser,
  // so the check below does not race with the other thread.
  opened.get_future().get();
  EXPECT_EQ(session.phase(), Phase::waitingForBrowser);
  session.cancelBrowserSignIn();
  wait.get();
  EXPECT_EQ(session.phase(), Phase::signedOut);
  EXPECT_FALSE(session.errorMessage());

  std::promise<void> again;
  fixture_.onOpen = [&](const std::string&) {
    again.set_value();
    return true;
  };
  wait = std::async(std::launch::async, [&] { session.signInWithBrowser(std::nullopt); });
  again.get_future().get();
  // The sign-in thread has to be asleep on the clock before time moves. If the clock advanced
  // first, the thread could start its full wait from the later time and never wake up.
  fixture_.clock().waitForSleepers(1);
  fixture_.clock().advance(std::chrono::seconds(300));
  wait.get();
  EXPECT_EQ(session.phase(), Phase::signedOut);
  // This is a text key, not a sentence as with the password errors.
  EXPECT_EQ(session.errorMessage(), "LOGIN.DESKTOP.ERRORS.EXPIRED");
}

// The state is the real one from the URL, so the callback is accepted and the failure arises only
// when the code is redeemed. It shows the same key as a wait that ran out.
TEST_F(DesktopSessionTest, RedeemFailureShowsTheExpiredMessage) {
  fixture_.onOpen = [&](const std::string& url) {
    const auto query = url.substr(url.find('?') + 1);
    const auto port = browser_login::queryItem(query, "port").value();
    const auto state = browser_login::queryItem(query, "state").value();
    // A well-formed code the backend never issued.
    testing::rawExchange(std::stoi(port), "GET /callback?state=" + state + "&code=" + std::string(43, 'x') +
                                              " HTTP/1.1\r\n\r\n");
    return true;
  };
  auto& session = fixture_.session();
  session.restore();
  session.signInWithBrowser(SessionFixture::localTenant());
  EXPECT_EQ(session.phase(), Phase::signedOut);
  EXPECT_EQ(session.errorMessage(), "LOGIN.DESKTOP.ERRORS.EXPIRED");
}

// Choosing the view that is already active switches it off. The first call narrows roles() from
// three roles to one, the second sets the view back to none.
TEST_F(DesktopSessionTest, RoleViewTogglesBackToNone) {
  fixture_.createUser();
  auto& session = fixture_.session();
  session.restore();
  session.signIn("anna@example.org", "geheim123", SessionFixture::localTenant());
  ASSERT_EQ(session.phase(), Phase::signedIn);
  session.setViewAs(SignedInContext::RoleView::medewerker);
  EXPECT_EQ(session.context()->viewAs, SignedInContext::RoleView::medewerker);
  EXPECT_EQ(session.context()->roles(), (std::vector<std::string>{"medewerker"}));
  session.setViewAs(SignedInContext::RoleView::medewerker);
  EXPECT_EQ(session.context()->viewAs, SignedInContext::RoleView::none);
  session.selectSchool("lokale-school");  // the current school: nothing changes
  EXPECT_EQ(session.phase(), Phase::signedIn);
}

TEST(DesktopSessionListTest, FailedListFallsBackToTheCacheOrReportsFailure) {
  corvane::testing::LoopbackServer server;
  // The server answers every list request with an error, so whatever the session shows comes from
  // the cache or from memory.
  server.route("GET", "/list", corvane::testing::LoopbackServer::respond(500, "{}"));
  SessionFixture fixture;
  // The address has to be set before reopen(), which builds the session that uses it.
  fixture.tenantListURL = server.url("/list");
  fixture.reopen();
  auto& session = fixture.session();
  session.loadTenants();
  EXPECT_TRUE(session.tenantsFailed()) << "no cache and no list";
  EXPECT_TRUE(session.tenants().empty());
  // The cache is a bare array, unlike the fetched list with its "tenants" key. The middle entry
  // lacks its keys and is dropped, so two of the three remain.
  fixture.settings().set(std::string(DesktopSession::kTenantsCacheKey),
                         core::JSONValue::parse(R"([{"tenant":"a","tenantId":"a","titel":"A"},{"titel":"broken"},
                                                    {"tenant":"b","tenantId":"b","titel":"B"}])"));
  session.loadTenants();
  EXPECT_FALSE(session.tenantsFailed());
  ASSERT_EQ(session.tenants().size(), 2u) << "the damaged cached entry is skipped";
  // With the cache gone too, the list already in memory is the last resort. Failure is reported
  // only when that is missing as well, as in the first load above.
  fixture.settings().remove(DesktopSession::kTenantsCacheKey);
  session.loadTenants();
  EXPECT_FALSE(session.tenantsFailed()) << "the previous list stays";
  EXPECT_EQ(session.tenants().size(), 2u);
}

// The embedded backend's list is read in process, with the same rules as a
// fetched one: damaged entries are skipped, an unreadable list falls back to
// the cached one.
TEST(DesktopSessionListTest, TheEmbeddedBackendsListIsReadInProcess) {
  corvane::testing::TempDir dir;
  foundation::SettingsStore settings(dir.path() / "settings.json");
  std::string body;
  std::vector<std::string> log;
  DesktopSession::Services services;
  services.settings = &settings;
  services.tenantListURL = "http://127.0.0.1:9/unreachable";  // never asked
  // The lambda reads body by reference, so each assignment below changes what the next
  // loadTenants() sees. body, log and settings are declared before the session and so outlive it.
  services.localTenantList = [&body] { return body; };
  services.log = [&log](const std::string& line) { log.push_back(line); };
  DesktopSession session(std::move(services));

  body = R"({"tenants":[{"tenant":"lokaal","tenantId":"lokaal","titel":"Lokaal"},{"titel":"broken"}]})";
  session.loadTenants();
  EXPECT_FALSE(session.tenantsFailed());
  ASSERT_EQ(session.tenants().size(), 1u);
  EXPECT_EQ(session.tenants()[0].tenant, "lokaal");
  // Skipped records are counted and logged in one line per load, not one line each.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Skipped 1 malformed environment record(s)");
  EXPECT_TRUE(settings.get(std::string(DesktopSession::kTenantsCacheKey))) << "the list is cached as a fetched one";

  // Covers text that does not parse as JSON as well as valid JSON whose "tenants" is a number.
  // Each must leave the one cached environment in place.
  for (const char* unreadable : {"", "{", R"({"tenants":7})"}) {
    body = unreadable;
    session.loadTenants();
    EXPECT_FALSE(session.tenantsFailed()) << unreadable;
    ASSERT_EQ(session.tenants().size(), 1u) << "the cached list: " << unreadable;
  }
  settings.remove(DesktopSession::kTenantsCacheKey);
  session.loadTenants();
  EXPECT_FALSE(session.tenantsFailed()) << "the previous list stays";
}

TEST_F(DesktopSessionTest, AdministrationEnvironmentIsNeverRemembered) {
  fixture_.createUser();
  auto& session = fixture_.session();
  session.restore();
  auto admin = SessionFixture::localTenant();
  // The key "default" marks the administration environment, while tenantId still points to an
  // existing authentication tenant, so the attempt fails on the password alone.
  admin.tenant = "default";
  admin.tenantId = "lokaal";
  session.signIn("anna@example.org", "verkeerd1", admin);
  EXPECT_FALSE(fixture_.settings().string(DesktopSession::kLastTenantKey));
  // The same wrong password with an ordinary environment does store the key: the choice is
  // remembered even when the sign-in fails, so the missing value above is due to the environment.
  session.signIn("anna@example.org", "verkeerd1", SessionFixture::localTenant());
  EXPECT_EQ(fixture_.settings().string(DesktopSession::kLastTenantKey), "lokaal");
}

}  // namespace
}  // namespace corvane::app::session
