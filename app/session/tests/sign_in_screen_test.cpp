// The backend headers come first: they use names Qt defines as macros.
#include "session_fixture.h"

#include <atomic>
#include <optional>

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include "corvane/foundation/l10n.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/loopback_http_server.h"
#include "session/login_view_model.h"
#include "session/session_model.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::session {
namespace {

using Phase = DesktopSession::Phase;

// Only lokaal and dalton carry emailWachtwoord, so stjoris can stand for an environment without
// the e-mail link. The last entry lacks the tenant fields and must not spoil the rest of the list.
constexpr const char* kTenants = R"({"tenants":[
  {"tenant":"lokaal","tenantId":"lokaal","titel":"Lokale omgeving","emailWachtwoord":true},
  {"tenant":"stjoris","tenantId":"stjoris","titel":"Sint-Joriscollege Eindhoven"},
  {"tenant":"dalton","tenantId":"dalton","titel":"Daltonschool De Regenboog","emailWachtwoord":true},
  {"tenant":"lyceum","tenantId":"lyceum","titel":"Stedelijk Lyceum Zuid"},
  {"tenant":"default","tenantId":"default","titel":"Centraal"},
  {"broken":true}]})";

// The sign-in screen on the embedded backend, with a fixture environment
// list, the real catalogues and the view harness.
class SignInScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.route("GET", "/listPublicLoginTenants", corvane::testing::LoopbackServer::respond(200, kTenants));
    fixture_.tenantListURL = server_.url("/listPublicLoginTenants?env=production");
    // The fixture's constructor has already opened it without a list address. open() copies
    // tenantListURL into its options, so the address takes effect only after reopening.
    fixture_.reopen();
    // Reopening replaced the settings store and the session. The language is therefore set now,
    // and the objects below, which take references to both, are made after it; a later reopen()
    // would leave those references dangling.
    fixture_.settings().set("native.language", core::JSONValue("nl"));
    catalogs_ = std::make_unique<foundation::TranslationCatalogs>(CORVANE_TEST_RESOURCES_DIR, "Velmora");
    l10n_ = std::make_unique<foundation::L10n>(fixture_.settings(), *catalogs_);
    model_ = std::make_unique<SessionModel>(fixture_.session());
    login_ = std::make_unique<LoginViewModel>(*model_, *l10n_, fixture_.settings(), foundation::NativeBrand::Case::school);
    // The engine must know the app's QML types before load() reads the screen.
    registerQmlModules(harness_.engine());
  }
  // QML and Qt warnings, without the font notes of machines that lack
  // shaping for some of the language names in the language menu.
  QStringList qmlWarnings() const {
    QStringList out;
    for (const auto& warning : warnings_.warnings())
      if (!warning.contains(QStringLiteral("OpenType support missing"))) out.push_back(warning);
    return out;
  }

  // Runs the worker's queue and delivers the posted refreshes.
  void drain() {
    // The order matters: the worker finishes first, its results then wait as events for this
    // thread, and only after those are delivered can the view settle on the new state.
    model_->waitForIdle();
    QCoreApplication::processEvents();
    harness_.settle();
  }

  QObject* load() {
    QObject* root = harness_.load(QUrl("qrc:/Corvane/Session/SignInScreen.qml"),
                                  {{"login", QVariant::fromValue(login_.get())}});
    // A failed load is recorded with the engine's errors and returns null; callers that go on to
    // use the screen must stop on that themselves.
    EXPECT_NE(root, nullptr) << harness_.errors().join("\n").toStdString();
    return root;
  }
  bool shown(const char* name) {
    auto* item = qobject_cast<QQuickItem*>(harness_.find(name));
    // isVisible() also takes the parents into account, so an item in a hidden form is not shown. A
    // missing item gives false as well, which suits parts of the screen that are created on
    // demand.
    return item != nullptr && item->isVisible();
  }
  QString textOf(const char* name) {
    QObject* object = harness_.find(name);
    // A missing object reads as empty text, so a comparison with a real label fails instead of
    // crashing.
    return object == nullptr ? QString() : object->property("text").toString();
  }
  // The screen of the local environment, its user made, and the centre of
  // its browser button (in the window); none when the button is not shown.
  std::optional<QPoint> browserButtonOfTheLocalScreen() {
    // Made before restore(), because createUser() ends by signing the backend out.
    fixture_.createUser();
    model_->restore();
    drain();
    login_->selectTenant("lokaal");
    if (load() == nullptr) return std::nullopt;
    // The centre is measured after the layout has settled; a position taken earlier could point
    // beside the button by the time a test clicks.
    harness_.settle();
    auto* button = qobject_cast<QQuickItem*>(harness_.find("browserButton"));
    if (button == nullptr || !button->isVisible()) return std::nullopt;
    return button->mapToScene(button->boundingRect().center()).toPoint();
  }

  // Members are destroyed from the bottom up: the harness with its QML goes first, then the view
  // models it binds to, then the texts and the fixture they refer to. Keep this order when adding
  // a member.
  UiThreadPoster poster_;
  corvane::testing::LoopbackServer server_;
  testing::SessionFixture fixture_;
  std::unique_ptr<foundation::TranslationCatalogs> catalogs_;
  std::unique_ptr<foundation::L10n> l10n_;
  std::unique_ptr<SessionModel> model_;
  std::unique_ptr<LoginViewModel> login_;
  app::testing::WarningCollector warnings_;
  app::testing::ViewHarness harness_;
};

TEST_F(SignInScreenTest, EnvironmentPickerListsTheVisibleEnvironments) {
  model_->restore();
  // The list is fetched on the worker; without the drain the picker would have nothing to show
  // yet.
  drain();
  ASSERT_NE(load(), nullptr);
  EXPECT_EQ(login_->heading(), "Kies je omgeving");
  EXPECT_EQ(login_->matches().size(), 4) << "the central tenant is not listed, the broken record skipped";
  EXPECT_TRUE(shown("adminEnvironmentButton"));
  EXPECT_TRUE(shown("browserButton"));
  EXPECT_EQ(textOf("browserButton"), "Inloggen via de browser");
  harness_.screenshot("sign-in-environment-picker");
  // Words match in any order and without regard to case: "Sint-Joriscollege Eindhoven" contains
  // both "college" and "joris", while "Stedelijk Lyceum Zuid" contains neither.
  login_->setSearch("college JORIS");
  harness_.settle();
  ASSERT_EQ(login_->matches().size(), 1);
  harness_.screenshot("sign-in-environment-search");
  login_->selectFirstMatch();
  harness_.settle();
  EXPECT_EQ(login_->heading(), "Log in met je schoolaccount");
  EXPECT_EQ(textOf("selectedName"), "Sint-Joriscollege Eindhoven");
  EXPECT_FALSE(shown("emailLink")) << "this environment offers no e-mail sign-in";
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(SignInScreenTest, EmailFormShowsTheSessionError) {
  fixture_.createUser();
  model_->restore();
  drain();
  ASSERT_NE(load(), nullptr);
  login_->selectTenant("lokaal");
  harness_.settle();
  EXPECT_TRUE(shown("emailLink"));
  login_->showPasswordForm();
  login_->setEmail("anna@example.org");
  // Five characters are below the minimum. Submitting anyway shows that the method checks for
  // itself and does not rely on a disabled button.
  login_->setPassword("12345");
  EXPECT_FALSE(login_->canSubmit());
  login_->submitPasswordSignIn();
  EXPECT_EQ(login_->password(), "12345") << "too short: nothing happens";
  // Long enough to be sent but not the user's password, so this time the refusal comes from the
  // backend.
  login_->setPassword("verkeerd1");
  login_->submitPasswordSignIn();
  // Checked before the drain: an accepted submit clears the field at once, without waiting for the
  // answer.
  EXPECT_TRUE(login_->password().isEmpty());
  drain();
  EXPECT_EQ(fixture_.session().phase(), Phase::signedOut);
  EXPECT_TRUE(shown("emailPasswordForm"));
  EXPECT_TRUE(shown("errorLabel"));
  EXPECT_TRUE(textOf("errorLabel").contains("Het e-mailadres of wachtwoord is onjuist."));
  EXPECT_EQ(login_->email(), "anna@example.org");
  harness_.screenshot("sign-in-email-form-error");

  // Back to the environment picker: the wrong password's message goes with
  // the form; choosing the environment again shows the form without it.
  login_->clearEnvironment();
  drain();
  EXPECT_FALSE(shown("errorLabel"));
  EXPECT_TRUE(model_->errorMessage().isEmpty());
  login_->selectTenant("lokaal");
  login_->showPasswordForm();
  login_->setEmail("anna@example.org");
  harness_.settle();
  EXPECT_FALSE(shown("errorLabel"));

  // Uses the address typed above; the form's e-mail is shared by the reset and the sign-in.
  login_->requestPasswordReset();
  drain();
  EXPECT_TRUE(login_->resetSent());
  EXPECT_TRUE(shown("resetSent"));
  login_->setEmail("geen adres");
  login_->requestPasswordReset();
  drain();
  EXPECT_FALSE(login_->resetSent()) << "a failed request hides the notice";
  EXPECT_TRUE(textOf("errorLabel").contains("Voer een geldig e-mailadres in."));
  // The sign-in below needs the real address again after the invalid one.
  login_->setEmail("anna@example.org");

  login_->setPassword("geheim123");
  login_->submitPasswordSignIn();
  drain();
  EXPECT_EQ(fixture_.session().phase(), Phase::signedIn);
  // Being signed in also gives the model a context identity.
  EXPECT_FALSE(model_->contextIdentity().isEmpty());
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

// The user moves between the fields with the mouse, and back again after
// Return moved the keyboard on: what is typed lands in the field clicked,
// every key of it, not in the field the form last chose.
TEST_F(SignInScreenTest, TypingStaysInTheFieldTheUserClicked) {
  // No user is created here: the test types into the form but never submits it.
  model_->restore();
  drain();
  ASSERT_NE(load(), nullptr);
  login_->selectTenant("lokaal");
  login_->showPasswordForm();
  harness_.settle();
  auto* email = qobject_cast<QQuickItem*>(harness_.find("emailField"));
  auto* password = qobject_cast<QQuickItem*>(harness_.find("passwordField"));
  ASSERT_NE(email, nullptr);
  ASSERT_NE(password, nullptr);
  const auto clickInto = [&](QQuickItem* field) {
    // Mouse events take window coordinates, so the field's centre is mapped out of its own.
    // Settling afterwards lets the focus change finish before the first key.
    const QPointF centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
    QTest::mouseClick(harness_.window(), Qt::LeftButton, {}, centre.toPoint());
    harness_.settle(20);
  };
  const auto type = [&](const char* text) {
    // The pause after each key gives the form the chance to move the focus between two letters; if
    // it did, the rest would land in the other field and the comparisons below would fail.
    for (const char* c = text; *c; ++c) {
      QTest::keyClick(harness_.window(), *c);
      harness_.settle(5);
    }
  };
  clickInto(email);
  type("anna@example.org");
  clickInto(password);
  type("geheim123");
  EXPECT_EQ(login_->email(), "anna@example.org");
  EXPECT_EQ(login_->password(), "geheim123");
  // Return in the e-mail field moves on to the password; clicked back, the
  // e-mail field keeps the keyboard.
  clickInto(email);
  QTest::keyClick(harness_.window(), Qt::Key_Return);
  harness_.settle(20);
  EXPECT_TRUE(password->hasActiveFocus());
  clickInto(email);
  QTest::keyClick(harness_.window(), Qt::Key_End);
  type("x");
  EXPECT_EQ(login_->email(), "anna@example.orgx");
  EXPECT_EQ(login_->password(), "geheim123");
  EXPECT_TRUE(email->hasActiveFocus());
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(SignInScreenTest, BrowserWaitViewAndCancel) {
  model_->restore();
  drain();
  // Stands for an earlier run that ended on this environment. The stored value is just the id; the
  // title checked below comes from the list fetched above.
  fixture_.settings().set(std::string(DesktopSession::kLastTenantKey), core::JSONValue("dalton"));
  login_->restoreLastTenant();
  ASSERT_NE(load(), nullptr);
  EXPECT_EQ(textOf("selectedName"), "Daltonschool De Regenboog");
  // Attached before the sign-in starts, so that both the change into the wait and the one out of
  // it are counted.
  QSignalSpy phase(model_.get(), &SessionModel::phaseChanged);
  login_->startBrowserSignIn();
  // Polls instead of using drain(), which waits for an idle worker while this sign-in is still
  // waiting for the browser.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model_->phase() == "waitingForBrowser"; }, 5000));
  harness_.settle();
  EXPECT_TRUE(shown("browserWaitView"));
  EXPECT_FALSE(shown("signInChoices"));
  EXPECT_EQ(textOf("continueInBrowser"), "Ga verder in je browser om in te loggen.");
  // No onOpen is set, so the fixture records the address and reports that the page was opened.
  EXPECT_NE(fixture_.openedURL().find("/desktop-koppelen?port="), std::string::npos);
  harness_.screenshot("sign-in-browser-wait");
  login_->cancelBrowserSignIn();
  drain();
  EXPECT_EQ(model_->phase(), "signedOut");
  EXPECT_TRUE(model_->errorMessage().isEmpty());
  EXPECT_TRUE(shown("signInChoices"));
  EXPECT_EQ(textOf("selectedName"), "Daltonschool De Regenboog") << "the selection survives the wait";
  // At least the change to waitingForBrowser and the one back to signedOut; a passing phase in
  // between may add to the count.
  EXPECT_GE(phase.count(), 2);
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

// A double click on the browser button, or the form's sign-in beside the
// browser wait, asks for a second sign-in while the first runs: it is
// refused (the screen shows it waits from the first click), and cancelling
// the wait leaves the screen signed out, no second browser wait after it.
TEST_F(SignInScreenTest, ASecondSignInWhileOneRunsIsRefused) {
  // Atomic because the fixture calls onOpen from another thread than the one that reads the count.
  std::atomic<int> opened{0};
  fixture_.onOpen = [&opened](const std::string&) {
    ++opened;
    return true;
  };
  const std::optional<QPoint> button = browserButtonOfTheLocalScreen();
  ASSERT_TRUE(button.has_value());
  const QPoint centre = *button;
  QTest::mouseClick(harness_.window(), Qt::LeftButton, {}, centre);
  // Nothing is drained or settled since the click, so the screen has to switch within the click
  // handler itself.
  EXPECT_FALSE(shown("signInChoices")) << "the screen waits from the click on";
  QTest::mouseClick(harness_.window(), Qt::LeftButton, {}, centre);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model_->phase() == "waitingForBrowser"; }, 5000));
  // The refusal is the immediate return value, with no error message and no change to the running
  // sign-in.
  EXPECT_FALSE(model_->signIn("anna@example.org", "geheim123", "lokaal")) << "the form beside the browser wait";
  EXPECT_FALSE(model_->signInWithBrowser("lokaal"));
  login_->cancelBrowserSignIn();
  drain();
  EXPECT_EQ(model_->phase(), "signedOut");
  EXPECT_FALSE(model_->signingIn());
  EXPECT_TRUE(shown("signInChoices"));
  // Read after the drain, when a second sign-in left in the queue would have opened its page too.
  EXPECT_EQ(opened.load(), 1) << "one browser page for the double click";
  EXPECT_EQ(fixture_.session().phase(), Phase::signedOut);

  // Once the first has ended a sign-in runs; the form's double submit
  // signs in once, and keeps the typed password when refused.
  login_->showPasswordForm();
  login_->setEmail("anna@example.org");
  login_->setPassword("geheim123");
  login_->submitPasswordSignIn();
  EXPECT_TRUE(login_->password().isEmpty());
  // Typed again because the accepted submit cleared it. Without a drain in between, the end of the
  // first sign-in has not been delivered yet, so the second submit meets a running one.
  login_->setPassword("geheim123");
  login_->submitPasswordSignIn();
  EXPECT_EQ(login_->password(), "geheim123") << "a refused submit leaves the form as it is";
  drain();
  EXPECT_EQ(fixture_.session().phase(), Phase::signedIn) << model_->errorMessage().toStdString();
  EXPECT_TRUE(model_->errorMessage().isEmpty());
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

// The wait's cancel button comes where the sign-in button was: the second
// click of a double click on that button, landing on it, leaves the sign-in
// waiting; a click after the double-click time cancels it.
TEST_F(SignInScreenTest, TheSecondClickOfADoubleClickDoesNotCancelTheWait) {
  fixture_.onOpen = [](const std::string&) { return true; };
  const std::optional<QPoint> button = browserButtonOfTheLocalScreen();
  ASSERT_TRUE(button.has_value());
  QTest::mouseClick(harness_.window(), Qt::LeftButton, {}, *button);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model_->phase() == "waitingForBrowser"; }, 5000));
  // The cancel button appears with the wait view, so its position is taken only after the layout
  // has followed the phase.
  harness_.settle();
  auto* cancel = qobject_cast<QQuickItem*>(harness_.find("cancelBrowser"));
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(shown("cancelBrowser"));
  const QPoint onCancel = cancel->mapToScene(cancel->boundingRect().center()).toPoint();
  QTest::mouseClick(harness_.window(), Qt::LeftButton, {}, onCancel);
  // Gives a wrongly accepted cancel time to show in the phase before that is checked.
  harness_.settle(20);
  EXPECT_EQ(model_->phase(), "waitingForBrowser") << "a double click's second click cancelled the sign-in";
  // Read from the platform rather than fixed: with an interval of 400 ms this waits 450 ms, and
  // the next click counts as a separate one.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  QTest::mouseClick(harness_.window(), Qt::LeftButton, {}, onCancel);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model_->phase() == "signedOut"; }, 5000));
  // A wait of its own, as the view can follow the phase a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown("signInChoices"); }, 5000));
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(SignInScreenTest, AdminEnvironmentOpensTheFormAndLanguageSwitches) {
  model_->restore();
  drain();
  ASSERT_NE(load(), nullptr);
  // Goes straight to the password form, without the choice of sign-in methods that a listed
  // environment gets.
  login_->selectAdminEnvironment();
  harness_.settle();
  EXPECT_TRUE(shown("emailPasswordForm"));
  EXPECT_EQ(textOf("selectedName"), "Beheeromgeving");
  EXPECT_EQ(login_->focusField(), "email");
  // Switched with the screen loaded: the heading and the selected name must both be translated
  // anew, while the selection itself stays.
  login_->setLanguage("en");
  harness_.settle();
  EXPECT_EQ(login_->heading(), "Sign in with your school account");
  EXPECT_EQ(textOf("selectedName"), "Administration environment");
  login_->clearEnvironment();
  EXPECT_FALSE(login_->showsPasswordForm());
  // focusField names where the form wants the keyboard: the e-mail while the form is open, the
  // search once the picker is back.
  EXPECT_EQ(login_->focusField(), "search");
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(SignInScreenTest, TheLanguageMenuIsMadeWhenItOpensAndSwitchesTheLanguage) {
  model_->restore();
  drain();
  ASSERT_NE(load(), nullptr);
  EXPECT_EQ(harness_.find("languageMenu"), nullptr) << "the menu was made before it was asked for";
  auto* button = qobject_cast<QQuickItem*>(harness_.find("languageMenuButton"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(harness_.window(), Qt::LeftButton, {}, button->mapToScene(button->boundingRect().center()).toPoint());
  harness_.settle();
  QObject* menu = harness_.find("languageMenu");
  ASSERT_NE(menu, nullptr);
  // A Qt Quick popup reports opened only when its enter transition is done, but visible from the
  // start, so either will do.
  EXPECT_TRUE(menu->property("opened").toBool() || menu->property("visible").toBool());
  // Counts the menu's items against the model; a separator or an extra entry in the menu would
  // break this.
  EXPECT_EQ(menu->property("count").toInt(), static_cast<int>(login_->languages().size()));
  // The languages with texts of their own, no more: Spanish would show Dutch.
  EXPECT_EQ(login_->languages().size(), 4);
  EXPECT_EQ(harness_.find("language-es"), nullptr);
  QObject* dutch = harness_.find("language-nl");
  QObject* english = harness_.find("language-en");
  ASSERT_NE(dutch, nullptr);
  ASSERT_NE(english, nullptr);
  // Dutch is the language SetUp stored.
  EXPECT_TRUE(dutch->property("checked").toBool());
  EXPECT_FALSE(english->property("checked").toBool());
  harness_.screenshot("sign-in-language-menu");
  // Emits the item's signal directly, so the choice does not depend on where the menu placed the
  // item.
  QMetaObject::invokeMethod(english, "triggered");
  harness_.settle();
  EXPECT_EQ(login_->language(), "en");
  EXPECT_EQ(textOf("languageMenuButton"), "Change language (EN)");
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(SignInScreenTest, ModelsNotifyOnlyRealChanges) {
  // The spies come before restore(), or the first phase change and the arrival of the list would
  // be missed.
  QSignalSpy phase(model_.get(), &SessionModel::phaseChanged);
  QSignalSpy tenants(model_.get(), &SessionModel::tenantsChanged);
  QSignalSpy state(login_.get(), &LoginViewModel::stateChanged);
  model_->restore();
  drain();
  EXPECT_EQ(phase.count(), 1) << "launching -> signedOut";
  EXPECT_EQ(tenants.count(), 1);
  // Fetches the list again from the same route; the reply has the same content, so no signal may
  // follow.
  model_->loadTenants();
  drain();
  EXPECT_EQ(tenants.count(), 1) << "the same list again changes nothing";
  EXPECT_EQ(phase.count(), 1);
  // Counted from here, because restoring and loading have changed the state already. The three
  // calls below set what already holds: an empty search, an empty address and no open form.
  const auto before = state.count();
  login_->setSearch("");
  login_->setEmail("");
  login_->backToSignInChoice();
  EXPECT_EQ(state.count(), before);
  login_->setSearch("dal");
  // The text and the matches both change, yet they are announced together by a single signal.
  EXPECT_EQ(state.count(), before + 1);
}

}  // namespace
}  // namespace corvane::app::session
