#include "session/desktop_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "corvane/foundation/backend_callable.h"
#include "session_fixture.h"

namespace corvane::app::session {
namespace {

using namespace std::chrono_literals;
using testing::SessionFixture;

// An authentication client that signs in whoever it is told to, with the
// claims and token age a test sets, and can fail with a given cloud code.
class FakeAuth final : public AuthClient {
 public:
  std::optional<AuthUser> user;
  std::optional<long> failure;
  core::JSONValue claims = core::JSONValue::object({{"medewerker", true}});
  std::chrono::system_clock::time_point issuedAt;
  std::vector<bool> tokenRequests;

  std::optional<AuthUser> currentUser() const override { return user; }
  std::optional<std::string> tenantId() const override { return tenant_; }
  void setTenantId(std::optional<std::string> tenant) override { tenant_ = std::move(tenant); }
  AuthUser signInWithCustomToken(const std::string&) override { return signedIn(); }
  AuthUser signInWithEmail(const std::string& email, const std::string&) override {
    lastEmail = email;
    ++emailSignIns;
    if (duringSignIn) std::exchange(duringSignIn, {})();
    return signedIn();
  }
  void sendPasswordReset(const std::string& email) override { lastEmail = email; }
  AuthTokenResult idToken(bool forceRefresh) override {
    tokenRequests.push_back(forceRefresh);
    return {claims, issuedAt};
  }
  void signOut() override { user.reset(); }
  std::string lastEmail;
  std::string uid;
  std::atomic<int> emailSignIns{0};
  // Runs once inside the next e-mail sign-in, before it answers.
  std::function<void()> duringSignIn;

 private:
  AuthUser signedIn() {
    if (failure) throw AuthError(*failure, "refused");
    user = AuthUser{uid, std::string("anna@example.org"), std::string("Anna"), std::nullopt, tenant_, false};
    return *user;
  }
  std::optional<std::string> tenant_;
};

class DesktopSessionAuthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auth_.uid = fixture_.createUser();
    auto& backend = fixture_.backend();
    accounts_ = std::make_unique<AccountService>(AccountService::Services{
        [&backend](const std::string& name) -> backend::DocumentDatabase& { return backend.database(name); }, {}, nullptr});
    session_ = std::make_unique<DesktopSession>(services([](std::string_view key, const foundation::TextParams& params) {
      std::string out(key);
      for (const auto& [name, value] : params) out += "|" + name + "=" + value;
      return out;
    }));
    session_->loadTenants();
  }

  DesktopSession::Services services(
      std::function<std::string(std::string_view, const foundation::TextParams&)> text) {
    DesktopSession::Services services;
    services.auth = &auth_;
    services.accounts = accounts_.get();
    services.browser = &fixture_.session().browser();
    services.settings = &fixture_.settings();
    services.http = &http_;
    // The local environment list as the app reads it: in the process (the
    // sign-in page listens only while a browser sign-in is under way).
    services.localTenantList = [this] { return fixture_.localSignIn().publicTenants().jsonString(); };
    services.text = std::move(text);
    services.messageEnvironment = [] {
      LoginMessageEnvironment environment;
      environment.storedLanguage = "nl";
      return environment;
    };
    services.brand = foundation::NativeBrand::Case::school;
    services.clock = &fixture_.clock();
    services.log = [this](const std::string& line) { log_.push_back(line); };
    return services;
  }

  SessionFixture fixture_;
  FakeAuth auth_;
  core::HttpClient http_;
  std::unique_ptr<AccountService> accounts_;
  std::unique_ptr<DesktopSession> session_;
  std::vector<std::string> log_;
};

TEST_F(DesktopSessionAuthTest, SecondFactorPointsToTheBrowser) {
  auth_.failure = 17078;
  session_->signIn("anna@example.org", "geheim123", SessionFixture::localTenant());
  EXPECT_EQ(session_->errorMessage(), "NATIVE.LOGIN.SECOND_FACTOR_BROWSER|button=LOGIN.DESKTOP.LOGIN_WITH_BROWSER");
  EXPECT_EQ(session_->phase(), DesktopSession::Phase::signedOut);
}

TEST_F(DesktopSessionAuthTest, TokensOlderThanTenMinutesAreRefreshed) {
  auth_.issuedAt = fixture_.clock().now() - 600s;
  session_->signIn(" anna@example.org ", "geheim123", SessionFixture::localTenant());
  ASSERT_EQ(session_->phase(), DesktopSession::Phase::signedIn) << session_->errorMessage().value_or("");
  EXPECT_EQ(auth_.tokenRequests, (std::vector<bool>{false}));
  EXPECT_EQ(auth_.lastEmail, "anna@example.org");
  EXPECT_EQ(auth_.tenantId(), "lokaal");
  auth_.tokenRequests.clear();
  auth_.issuedAt = fixture_.clock().now() - 601s;
  session_->refreshContext();
  EXPECT_EQ(auth_.tokenRequests, (std::vector<bool>{false, true}));
}

TEST_F(DesktopSessionAuthTest, ClaimsWithoutRolesEndInAccountCheck) {
  auth_.claims = core::JSONValue::object({{"admin", "true"}});
  session_->signIn("anna@example.org", "geheim123", SessionFixture::localTenant());
  EXPECT_EQ(session_->phase(), DesktopSession::Phase::accountCheck);
  ASSERT_TRUE(session_->context());
  EXPECT_TRUE(session_->context()->identity.requiresAccountCheck);
  EXPECT_FALSE(session_->context()->identity.accountLoaded) << "a user without roles has no account read";
}

// A second sign-in over a live session would build a new context and drop
// the workspace in use; it is ignored with a log line that names no secret.
TEST_F(DesktopSessionAuthTest, ASignInWhileASessionIsLiveKeepsThatSession) {
  session_->signIn("anna@example.org", "geheim123", SessionFixture::localTenant());
  ASSERT_EQ(session_->phase(), DesktopSession::Phase::signedIn) << session_->errorMessage().value_or("");
  const auto live = session_->context();
  ASSERT_TRUE(live);
  auth_.lastEmail.clear();
  auth_.tokenRequests.clear();
  log_.clear();
  session_->signIn("other@example.org", "anders456", SessionFixture::localTenant());
  session_->signInWithBrowser(SessionFixture::localTenant());
  EXPECT_EQ(session_->phase(), DesktopSession::Phase::signedIn);
  ASSERT_TRUE(session_->context());
  EXPECT_EQ(session_->context()->uid, live->uid);
  EXPECT_FALSE(session_->errorMessage());
  EXPECT_EQ(auth_.lastEmail, "") << "no second sign-in reached the authentication";
  EXPECT_TRUE(auth_.tokenRequests.empty()) << "no context was built again";
  ASSERT_EQ(log_.size(), 2u);
  for (const auto& line : log_) {
    EXPECT_NE(line.find("sign out first"), std::string::npos) << line;
    EXPECT_EQ(line.find("other@example.org"), std::string::npos) << line;
    EXPECT_EQ(line.find("anders456"), std::string::npos) << line;
  }
  session_->signOut();
  session_->signIn("anna@example.org", "geheim123", SessionFixture::localTenant());
  EXPECT_EQ(session_->phase(), DesktopSession::Phase::signedIn) << "after signing out a sign-in works again";
}

// A restore asked while a session is live (a window shown again, a late
// launch step) would read the stored user anew and build, replace or drop
// the context under the workspace in use: it is ignored with a log line,
// whatever the stored sign-in now says.
TEST_F(DesktopSessionAuthTest, ARestoreWhileASessionIsLiveKeepsThatSession) {
  struct Case {
    const char* name;
    bool storedUserGone;  // else: the stored sign-in is another account's
  };
  for (const Case c : {Case{"stored sign-in gone", true}, Case{"another account stored", false}}) {
    SCOPED_TRACE(c.name);
    session_->signIn("anna@example.org", "geheim123", SessionFixture::localTenant());
    ASSERT_EQ(session_->phase(), DesktopSession::Phase::signedIn) << session_->errorMessage().value_or("");
    const auto live = session_->context();
    ASSERT_TRUE(live);
    if (c.storedUserGone) auth_.user.reset();
    else auth_.user->uid = fixture_.createUser("bram@example.org", "anders456");
    auth_.tokenRequests.clear();
    log_.clear();
    session_->restore();
    EXPECT_EQ(session_->phase(), DesktopSession::Phase::signedIn);
    ASSERT_TRUE(session_->context());
    EXPECT_EQ(session_->context()->uid, live->uid);
    EXPECT_EQ(session_->context()->session.schoolID, live->session.schoolID);
    EXPECT_FALSE(session_->errorMessage());
    EXPECT_TRUE(auth_.tokenRequests.empty()) << "no context was built again";
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_.front(), "Ignored a session restore while a session is live; sign out first");
    session_->signOut();
  }
}

// Two sign-ins at once (a double click, the form beside the browser, a
// restore beside a sign-in) would both build a context and the later one
// replace the former half-way: while one runs, another is ignored with a
// log line that names no secret, and the first ends as it would alone.
TEST_F(DesktopSessionAuthTest, ASecondSignInWhileOneRunsIsIgnored) {
  struct Case {
    const char* name;
    std::function<void(DesktopSession&)> second;
    const char* logged;
  };
  const Case cases[] = {
      {"password", [](DesktopSession& s) { s.signIn("other@example.org", "anders456", SessionFixture::localTenant()); },
       "Ignored a password sign-in while another sign-in is under way"},
      {"restore", [](DesktopSession& s) { s.restore(); },
       "Ignored a session restore while another sign-in is under way"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DesktopSession::Phase> phases;
    std::mutex phasesMutex;
    session_->setObserver([&] {
      std::lock_guard lock(phasesMutex);
      const auto phase = session_->phase();
      if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    });
    auth_.emailSignIns = 0;
    log_.clear();
    // The first sign-in waits inside the authentication until the second
    // one has been asked for and has returned.
    std::promise<void> secondAsked;
    std::promise<void> firstInside;
    auth_.duringSignIn = [&] {
      firstInside.set_value();
      secondAsked.get_future().wait();
    };
    auto inside = firstInside.get_future();
    std::thread first([&] { session_->signIn("anna@example.org", "geheim123", SessionFixture::localTenant()); });
    inside.wait();
    c.second(*session_);
    secondAsked.set_value();
    first.join();
    session_->setObserver({});
    EXPECT_EQ(auth_.emailSignIns.load(), 1) << "only the first sign-in reached the authentication";
    EXPECT_EQ(auth_.lastEmail, "anna@example.org");
    EXPECT_EQ(session_->phase(), DesktopSession::Phase::signedIn) << session_->errorMessage().value_or("");
    ASSERT_TRUE(session_->context());
    EXPECT_EQ(session_->context()->uid, auth_.uid);
    EXPECT_FALSE(session_->errorMessage());
    EXPECT_EQ(phases, (std::vector<DesktopSession::Phase>{DesktopSession::Phase::signingIn, DesktopSession::Phase::signedIn}))
        << "the second one did not move the phase";
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_.front(), c.logged);
    session_->signOut();
  }
  session_->signIn("anna@example.org", "geheim123", SessionFixture::localTenant());
  EXPECT_EQ(session_->phase(), DesktopSession::Phase::signedIn) << "once the first has ended a sign-in runs again";
}

}  // namespace
}  // namespace corvane::app::session

#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::session {
namespace {

TEST_F(DesktopSessionAuthTest, AnInvalidWebAddressIsShownInTheInterfaceLanguage) {
  foundation::TranslationCatalogs catalogs(CORVANE_TEST_RESOURCES_DIR, "Corvane");
  struct Case {
    const char* language;  // none: no catalogue at all
    const char* shown;
  };
  const Case cases[] = {{"en", "Invalid web address for signing in through the browser."},
                        {"nl", "Ongeldig webadres voor inloggen via de browser."},
                        {nullptr, "Ongeldig webadres voor inloggen via de browser."}};
  for (const Case& c : cases) {
    std::function<std::string(std::string_view, const foundation::TextParams&)> text =
        [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
    if (c.language != nullptr) {
      text = [&catalogs, language = std::string(c.language)](std::string_view key, const foundation::TextParams& params) {
        return catalogs.text(key, language, params);
      };
    }
    auto settings = services(std::move(text));
    settings.webOrigin = "javascript:alert(1)";
    DesktopSession session(std::move(settings));
    session.signInWithBrowser(SessionFixture::localTenant());
    EXPECT_EQ(session.phase(), DesktopSession::Phase::signedOut) << c.shown;
    EXPECT_EQ(session.errorMessage(), std::string(c.shown));
  }
}

}  // namespace
}  // namespace corvane::app::session
