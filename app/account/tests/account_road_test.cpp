// The account screen in the whole application, offscreen, on the embedded
// backend: the local account signed in through the window, the account
// destination opened, its profile and login methods shown, the password
// changed on the screen (a wrong current one first), the migration of an
// earlier account found and started through the backend's handlers, and an
// employee's main location chosen and kept under the backend's rules.
// Screenshots go to <build>/screenshots.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "account/account_model.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"

namespace corvane::account {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

constexpr const char* kEmail = "anna@example.org";
// The change on the screen succeeds only when this password is given as the current one, so it has
// to be the one the road account was created with. Afterwards it must no longer sign in.
constexpr const char* kOldPassword = "geheim123";
// Thirteen characters with letters and digits, which passes the strength check. It stays within
// Latin-1 because type() sends each character as a Latin-1 key.
constexpr const char* kNewPassword = "nieuwGeheim42";

// Expected texts are looked up by key in the same catalogues the window draws from, so rewording a
// translation does not break these tests; showing the wrong message does.
std::string nl(std::string_view key) { return foundation::TranslationCatalogs::shared().text(key, "nl"); }

// Each test gets a fresh fixture, and so its own temporary folder, model server, application and
// local account. A test signs in first, then calls openAccount(), and from there works on two
// sides at once: it types and clicks on the items of the window, and reads the returned model to
// know when the work behind a click has ended.
class AccountRoadTest : public ::testing::Test {
 protected:
  // The application already holds the server's address from its member initializer; the routes are
  // added here, before a test does anything that could ask for them.
  AccountRoadTest() {
    app::testing::addLocalModelRoutes(models);
    // A chosen work folder: the window starts without its first-run sheet.
    app.chooseWorkFolder(temp.path() / "work");
  }

  // Signs in with a tenant that names a migration source and with backend functions that answer
  // from fixed data. The third test does not use this helper, because it shapes the account
  // itself.
  void signIn() {
    const auto shape = [this](const std::string&) {
      // The tenant's users come over from the demo tenant.
      app.local().database().commit(backend::WriteBatch().setMerge(
          DocumentPath("tenants/lokaal"), {{"gebruikerMigratieBron", DocumentValue("demo")}}));
      auto& functions = app.local().localFunctions();
      // An empty object holds no job, which the migration rules read as no migration running or
      // finished, so the section starts out offering the check.
      functions.registerHandler("getGebruikerMigratieStatus", [](const JSONValue&, const backend::CallContext&) {
        return JSONValue::object();
      });
      functions.registerHandler("checkBeschikbareGebruikerMigratieBronnen",
                                [](const JSONValue&, const backend::CallContext& call) {
                                  // The handler runs inside the backend, so this is where it shows
                                  // that the screen's call carries the signed-in user.
                                  EXPECT_TRUE(call.user.has_value());
                                  // One source gives one row, which the tests address with the
                                  // suffix _0: migrationSource_0 and migrationStart_0.
                                  return JSONValue::object(
                                      {{"bronnen", JSONValue::array({JSONValue::object({{"tenant", "demo"},
                                                                                        {"email", "anna@demo.example.org"},
                                                                                        {"aantalChats", 12},
                                                                                        {"aantalBestanden", 3},
                                                                                        {"aantalAssistenten", 1}})})}});
                                });
      // Keeps the whole payload in the fixture, so the test can compare exactly what the screen
      // sent. The returned status is what the model must report afterwards.
      functions.registerHandler("startGebruikerMigratie", [this](const JSONValue& data, const backend::CallContext&) {
        started = data;
        return JSONValue::object({{"status", "processing"}});
      });
    };
    // A fatal assertion only leaves the function it stands in. The macro ends this helper when the
    // sign-in fails, and the tests wrap signIn() in it once more so that they stop too.
    ASSERT_NO_FATAL_FAILURE((void)app.signIn(shape, {1280, 1000}));
  }

  // Opens the account destination the way the profile menu does and waits
  // for its load.
  AccountModel* openAccount() {
    // The fatal assertions of the test library need a function returning void, so a step that
    // fails here returns null and the caller has to check the pointer before using it.
    app.workspace->navigate("account");
    QQuickItem* host = app.waitShown("accountHost");
    if (host == nullptr) return nullptr;
    // The host hands its model out as a plain QObject; the cast gives null when the property is
    // empty or holds another type.
    auto* model = qobject_cast<AccountModel*>(host->property("model").value<QObject*>());
    if (model == nullptr) return nullptr;
    if (app.waitShown("accountScreen") == nullptr) return nullptr;
    // Both conditions are asked for: a model that is idle but has no login methods yet does not
    // count as loaded.
    if (!QTest::qWaitFor([&] { return !model->loading() && !model->providers().empty(); }, 20000)) return nullptr;
    app.harness->settle(200);
    return model;
  }

  // Gives an empty text for an item that is not shown as well as for one whose text is empty, so
  // comparing with "" does not prove that the item is there.
  QString textOf(const QString& name) {
    QQuickItem* item = app.shown(name);
    return item != nullptr ? item->property("text").toString() : QString();
  }

  // Types through real key events, so the field's own input handling runs. The field is emptied
  // first, because the keys would otherwise add to what an earlier step left, and it needs the
  // focus, because the events go to the window. The last check catches characters that were lost
  // or refused.
  void type(const QString& field, const QString& text) {
    QQuickItem* item = app.shown(field);
    ASSERT_NE(item, nullptr) << field.toStdString();
    item->setProperty("text", QString());
    item->forceActiveFocus();
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    ASSERT_EQ(item->property("text").toString(), text) << field.toStdString();
  }

  // Brings an item near the top of the scrolled area, so that it is in view for a click or a
  // picture. It does nothing when the item or the scroll area is not shown; the step after it then
  // has to report that.
  void scrollTo(const QString& name) {
    QQuickItem* item = app.shown(name);
    QQuickItem* scroll = app.shown("accountScroll");
    if (item == nullptr || scroll == nullptr) return;
    auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
    if (flickable == nullptr) return;
    // Measured against the content and not the window, so the result does not depend on how far
    // the screen is scrolled already. An item at 600 gives a scroll position of 584; one at 10
    // would give -6 and is held at 0.
    const QPointF at = item->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
    flickable->setProperty("contentY", std::max(0.0, at.y() - 16));
    app.harness->settle(200);
  }

  void screenshot(const QString& name) { (void)app.harness->screenshot(name); }

  // Declared first, so it is built before the application and destroyed after it, and covers start
  // and shutdown too.
  app::testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  // Has to stay below temp and models: members are built in declaration order, and this
  // initializer uses both.
  app::testing::RoadApp app{temp.path(), models.baseUrl()};
  JSONValue started;
};

// The steps build on each other: every attempt retypes only the fields that must differ, and
// relies on the screen having kept the others.
TEST_F(AccountRoadTest, TheAccountScreenShowsTheLocalAccountAndChangesItsPassword) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  AccountModel* model = openAccount();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(textOf("accountHeaderName"), "Anna de Vries");
  EXPECT_EQ(model->error(), "");
  EXPECT_TRUE(model->isEmailAccount());
  EXPECT_EQ(textOf("loginMethodStatus_password").toStdString(), nl("SHARED.ACCOUNT.LINKED"));
  EXPECT_EQ(textOf("loginMethodStatus_google.com").toStdString(), nl("SHARED.ACCOUNT.NOT_LINKED"));
  // A method that is not linked offers linking and no unlinking; the two buttons exclude each
  // other.
  ASSERT_NE(app.shown("loginMethodLink_google.com"), nullptr);
  EXPECT_EQ(app.shown("loginMethodUnlink_google.com"), nullptr);
  screenshot("account-profile");

  // A wrong current password: said plainly, and what was typed stays.
  ASSERT_NO_FATAL_FAILURE(scrollTo("accountPassword"));
  ASSERT_NO_FATAL_FAILURE(type("accountCurrentPassword", "verkeerd99"));
  ASSERT_NO_FATAL_FAILURE(type("accountNewPassword", kNewPassword));
  ASSERT_NO_FATAL_FAILURE(type("accountConfirmPassword", kNewPassword));
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("accountChangePassword")));
  // The error was empty before the click, so a text here belongs to this attempt. Waiting for busy
  // to end as well makes sure the attempt is over before the next one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && !model->error().isEmpty(); }, 20000));
  app.harness->settle(100);
  EXPECT_EQ(textOf("accountErrorText").toStdString(), nl("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT"));
  EXPECT_EQ(textOf("accountNewPassword"), kNewPassword);

  // A confirmation that differs is refused before anything is sent.
  ASSERT_NO_FATAL_FAILURE(type("accountCurrentPassword", kOldPassword));
  // Only the last two digits are swapped, and the current password is right by now, so the
  // difference between the two new ones is all that is left to refuse.
  ASSERT_NO_FATAL_FAILURE(type("accountConfirmPassword", "nieuwGeheim24"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("accountChangePassword")));
  // No wait for the model is needed here, only time to redraw, since this refusal involves no
  // answer from the backend.
  app.harness->settle(100);
  EXPECT_EQ(textOf("accountErrorText").toStdString(), nl("NATIVE.ACCOUNT.PASSWORD_MISMATCH"));

  // The right current password and the new one are still in their fields from the earlier
  // attempts, so correcting the confirmation is enough.
  ASSERT_NO_FATAL_FAILURE(type("accountConfirmPassword", kNewPassword));
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("accountChangePassword")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && !model->success().isEmpty(); }, 20000));
  app.harness->settle(150);
  EXPECT_EQ(textOf("accountSuccessText").toStdString(), nl("NATIVE.ACCOUNT.PASSWORD_CHANGED"));
  EXPECT_EQ(textOf("accountCurrentPassword"), "");
  EXPECT_EQ(textOf("accountNewPassword"), "");
  EXPECT_EQ(app.shown("accountErrorText"), nullptr);
  ASSERT_NO_FATAL_FAILURE(scrollTo("accountLoginMethods"));
  screenshot("account-login-methods");

  // Signed out from the screen, after its confirmation.
  ASSERT_NO_FATAL_FAILURE(scrollTo("accountSignOut"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("accountSignOut")));
  ASSERT_NE(app.waitShown("accountSignOutConfirm", 5000), nullptr);
  app.harness->settle(200);  // the dialog is placed
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("accountSignOutConfirm")));
  const bool out = QTest::qWaitFor([&] { return app->root().phase() == app::RootModel::Phase::signedOut; }, 20000);
  // On a timeout the message tells how far the sign-out came: the phase reached, whether the
  // dialog is still open and whether the backend still has a user.
  ASSERT_TRUE(out) << app->root().phaseName().toStdString() << " dialog " << (app.shown("accountSignOutConfirm") != nullptr) << " user " << app.local().auth().currentUser().has_value();

  // The old password no longer signs in; the new one does, through the window.
  EXPECT_THROW(app.local().auth().signInWithEmailAndPassword(kEmail, kOldPassword), backend::BackendError);
  // Goes through the window's session model and not straight to the backend, so that the phase of
  // the whole application follows.
  app->sessionHost()->sessionModel()->signIn(kEmail, kNewPassword, "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->root().phase() == app::RootModel::Phase::signedIn; }, 20000));
  ASSERT_TRUE(app.local().auth().currentUser().has_value());
}

TEST_F(AccountRoadTest, AnEarlierAccountIsFoundAndItsMigrationStarted) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  AccountModel* model = openAccount();
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->showsMigration());
  ASSERT_NO_FATAL_FAILURE(scrollTo("accountMigration"));
  // Before the check there is neither a row nor the text for no sources: not having asked yet is
  // kept apart from having found nothing.
  EXPECT_EQ(app.shown("migrationSource_0"), nullptr);
  EXPECT_EQ(app.shown("migrationNoSources"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("migrationCheckSources")));
  ASSERT_NE(app.waitShown("migrationStart_0"), nullptr);
  // The answer has added a row to the section, so it is brought into view again.
  ASSERT_NO_FATAL_FAILURE(scrollTo("accountMigration"));
  screenshot("account-migration");

  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("migrationStart_0")));
  ASSERT_NE(app.waitShown("migrationOptionsStart", 5000), nullptr);
  // Unchecking every option disables the start; one checked enables it.
  for (const char* option : {"profiel", "chats", "bestanden", "assistenten"})
    ASSERT_NO_FATAL_FAILURE(app.click(app.shown(QString("migrationOption_") + option)));
  app.harness->settle(50);
  // One click on each of the four options leaves none checked, which also shows that all four were
  // checked when the dialog opened.
  EXPECT_FALSE(app.shown("migrationOptionsStart")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("migrationOption_chats")));
  app.harness->settle(50);
  EXPECT_TRUE(app.shown("migrationOptionsStart")->isEnabled());
  screenshot("account-migration-options");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("migrationOptionsStart")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("migrationOptionsStart") == nullptr && !model->busy(); }, 20000));
  // Compared as a whole: every option is sent, the unchecked ones as false, and the source is the
  // tenant of the row that was clicked.
  EXPECT_EQ(started, JSONValue::object({{"sourceTenant", "demo"},
                                        {"keuzes", JSONValue::object({{"assistenten", false}, {"bestanden", false},
                                                                      {"chats", true}, {"profiel", false}})}}));
  EXPECT_EQ(model->migrationStatus(), "processing");
  ASSERT_NE(app.waitShown("migrationProcessing", 5000), nullptr);
  // The row keeps its button while the migration runs, but a second start is not possible.
  EXPECT_FALSE(app.shown("migrationStart_0")->isEnabled());
}

// An employee (no administrator) of two schools picks their other school
// as main location on the account screen: the embedded backend's rules let
// them move their own record's main location and nothing else of it.
TEST_F(AccountRoadTest, AnEmployeeChoosesTheirMainLocationAndChangesNothingElseOfTheirRecord) {
  const JSONValue employee = JSONValue::object({{"medewerker", true}});
  const std::string uid = app.signIn(
      [&](const std::string& roadUid) {
        auto& local = app.local();
        // The road account is an employee only: its token and its stored claims.
        local.auth().signInWithCustomToken(local.createCustomToken(roadUid, employee));
        // Written through the trusted database, as the preparation of the account is not something
        // the employee's own rights have to cover.
        local.trustedDatabase().commit(backend::WriteBatch().update(
            DocumentPath("localUsers/" + roadUid), {{backend::FieldPath("claims"), DocumentValue::fromJSON(employee)}}));
        // The custom token sign-in above left this account signed in; signing out lets the
        // window's own sign-in begin without a user.
        local.auth().signOut();
        // A second school of the employee, as the administration keeps it.
        auto& tenant = local.trustedDatabase("lokaal");
        // Schools are stored as references that carry the database name besides the path, so the
        // name is taken from the tenant's database itself.
        const auto school = [&](const char* id) {
          return DocumentValue(backend::DocumentReference{tenant.name(), std::string("scholen/") + id});
        };
        // The new school is set as a whole, but the employee's record is merged: its main location
        // and isDocent field must survive, since the test compares against them later.
        tenant.commit(
            backend::WriteBatch()
                .set(DocumentPath("scholen/zuid"),
                     {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                                     {"schema", DocumentValue("scholen")},
                                                                     {"status", DocumentValue("publish")},
                                                                     {"locale", DocumentValue("lokaal")}})},
                      {"naam", DocumentValue("Zuid")},
                      {"plaatsnaam", DocumentValue("Delft")}})
                .setMerge(DocumentPath("medewerkers/" + roadUid),
                          {{"alleVestigingen", DocumentValue(DocumentValue::Array{school("lokale-school"), school("zuid")})}}));
      },
      {1280, 1000});
  AccountModel* model = openAccount();
  ASSERT_NE(model, nullptr);
  // openAccount() does not wait for the schools, so they get their own wait: lokale-school and the
  // added zuid.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->schools().size() == 2; }, 20000));
  EXPECT_EQ(model->savedSchoolID(), "lokale-school");
  const auto before = app.local().trustedDatabase("lokaal").get(DocumentPath("medewerkers/" + uid));

  ASSERT_NO_FATAL_FAILURE(app.choose(app.waitShown("accountMainLocation"), "Zuid - Delft"));
  // Waits for the saved school and not merely the picked one, so the write has been accepted when
  // the record is read below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && model->savedSchoolID() == "zuid"; }, 20000))
      << model->error().toStdString();
  EXPECT_EQ(model->error(), "");
  EXPECT_EQ(model->success().toStdString(), nl("APP_MESSAGES.M_F16D47AEA4AE"));
  screenshot("account-main-location");

  auto& tenant = app.local().trustedDatabase("lokaal");
  const auto after = tenant.get(DocumentPath("medewerkers/" + uid));
  // A field that is absent comes back as a null pointer, so this has to be fatal before the next
  // line follows it.
  ASSERT_NE(after.get(backend::FieldPath("hoofdvestiging")), nullptr);
  EXPECT_EQ(after.get(backend::FieldPath("hoofdvestiging"))->referenceValue()->path, "scholen/zuid");
  EXPECT_EQ(*after.get(backend::FieldPath("isDocent")), *before.get(backend::FieldPath("isDocent")));
  EXPECT_EQ(*after.get(backend::FieldPath("alleVestigingen")), *before.get(backend::FieldPath("alleVestigingen")));
  // The rest of the record is not the employee's to change.
  try {
    // This database applies the rules to the signed-in employee, unlike the trusted one used for
    // reading. A commit that returns reaches the failure below it; one that throws must carry
    // permissionDenied and no other code.
    app.local().database("lokaal").commit(
        backend::WriteBatch().update(DocumentPath("medewerkers/" + uid), {{backend::FieldPath("isDocent"), DocumentValue(false)}}));
    ADD_FAILURE() << "not refused";
  } catch (const backend::BackendError& error) {
    EXPECT_EQ(error.code(), backend::BackendErrorCode::permissionDenied) << error.what();
  }
  // The refused write must leave nothing behind, so the full record is compared, not just the
  // field it tried to change.
  EXPECT_EQ(*tenant.get(DocumentPath("medewerkers/" + uid)).data, *after.data);
}

}  // namespace
}  // namespace corvane::account
