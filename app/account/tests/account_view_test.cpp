// The account screen's views over the real model on the embedded backend,
// without the rest of the window: every section draws without a fault of
// our own views, the password section keeps what was typed after a refusal
// and empties itself after a change, and the migration rows follow the
// backend's answer. Screenshots go to <build>/screenshots.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "account/account_model.h"
#include "corvane/foundation/translation_catalogs.h"
#include "account/qml_registration.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"
#include "session/auth_client.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/screen_models.h"

namespace corvane::account {
namespace {

using backend::DocumentValue;
using core::JSONValue;

constexpr const char* kEmail = "anna@example.org";
// The account is created with this password, and the test later types it as the right current one.
constexpr const char* kPassword = "geheim123";

// The model is given the same language through its services, so the expected and the shown texts
// come from one catalogue.
std::string nl(std::string_view key) { return foundation::TranslationCatalogs::shared().text(key, "nl"); }

// The constructor prepares the backend, the account, its records and a maker for the screen's
// model, but opens nothing. The model exists only once show() has loaded the screen and the screen
// has asked for it; until then the pointer is null. The tests then work on the visible items and
// use the model to wait.
class AccountViewTest : public ::testing::Test {
 protected:
  AccountViewTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path();
    // The backend keeps its data in the fixture's own folder, so a password changed by one test
    // does not reach another.
    local = backend::LocalBackend::open(config);
    uid = local->auth().createUser(kEmail, kPassword).uid;
    // The same tenant as in the identity handed to ownerSignedInCheck below; the two have to be
    // changed together.
    signIns.set("native.authTenant", std::string("lokaal"));
    // Only the search for sources is answered here. No start of a migration is registered, so the
    // test opens the options and cancels them.
    local->localFunctions().registerHandler(
        "checkBeschikbareGebruikerMigratieBronnen", [](const JSONValue&, const backend::CallContext&) {
          return JSONValue::object({{"bronnen", JSONValue::array({JSONValue::object(
                                                    {{"tenant", "demo"}, {"email", "anna@demo.example.org"}, {"aantalChats", 12}})})}});
        });
    // An employee of two of the tenant's schools, the first one the main.
    const auto meta = [](const char* schema) {
      // Each record carries this block, with its schema equal to the collection it is stored in.
      return DocumentValue(DocumentValue::Map{{"locale", DocumentValue("lokaal")},
                                              {"env", DocumentValue("production")},
                                              {"schema", DocumentValue(schema)},
                                              {"status", DocumentValue("publish")}});
    };
    const backend::DocumentReference noord{"lokaal", "scholen/noord"};
    const backend::DocumentReference zuid{"lokaal", "scholen/zuid"};
    // The first school has a town and the second has none, so their titles become "Noord - Delft"
    // and "Zuid". The employee's main location refers to the first, which the picker must show as
    // its current choice.
    local->database("lokaal").commit(
        backend::WriteBatch()
            .set(backend::DocumentPath("scholen/noord"),
                 {{"naam", DocumentValue("Noord")}, {"plaatsnaam", DocumentValue("Delft")}, {"_fl_meta_", meta("scholen")}})
            .set(backend::DocumentPath("scholen/zuid"), {{"naam", DocumentValue("Zuid")}, {"_fl_meta_", meta("scholen")}})
            .set(backend::DocumentPath("medewerkers/anna"),
                 {{"email", DocumentValue(kEmail)},
                  {"hoofdvestiging", DocumentValue(noord)},
                  {"alleVestigingen", DocumentValue(DocumentValue::Array{DocumentValue(noord), DocumentValue(zuid)})},
                  {"_fl_meta_", meta("medewerkers")}}));
    // The maker captures the fixture and stays in a shared registry, so the function returned here
    // has to be called before the fixture is gone.
    unregister = app::ScreenModels::shared().add(QStringLiteral("account"), [this](QObject* parent) {
      app::session::SignedInContext c;
      c.uid = uid;
      c.email = kEmail;
      c.displayName = "Anna de Vries";
      c.tenant.tenant = "lokaal";
      c.tenant.tenantId = "lokaal";
      c.tenant.titel = "Lokale omgeving";
      c.realRoles = {"medewerker", "admin"};
      // The field the road test writes to the tenant's document is put straight into the session
      // here, as no sign-in takes place that would read it.
      c.session.tenant["gebruikerMigratieBron"] = DocumentValue("demo");
      AccountModel::Services services;
      services.auth = &local->auth();
      services.ownerSignedIn = app::session::ownerSignedInCheck(local->auth(), signIns, {uid, "lokaal"});
      services.database = [this](const std::string& name) -> backend::DocumentDatabase& { return local->database(name); };
      // The number in the signature is not passed on, so the backend call runs with its default
      // options; the stop token is, so the model can still end a call.
      services.call = [this](const std::string& name, const JSONValue& payload, double, std::stop_token stop) {
        return local->functions().call(name, payload, {}, stop);
      };
      services.language = [] { return std::string("nl"); };
      services.webOrigin = "https://web.example.org";
      // The parent given by the screen owns the model. The fixture keeps a plain pointer to it,
      // which is valid only while the screen lives.
      auto* made = new AccountModel(std::move(c), std::move(services), parent);
      model = made;
      return made;
    });
  }
  // The order matters: the window closes first, while the backend its model uses is still there,
  // then the maker is withdrawn. The faults are read last, so those raised while closing fail the
  // test as well.
  ~AccountViewTest() override {
    harness.reset();
    unregister();
    for (const QString& fault : app::testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  void show() {
    harness = std::make_unique<app::testing::ViewHarness>();
    // The types must be known to the engine before the screen that uses them is loaded.
    registerAccountQml(harness->engine());
    ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Account/AccountHost.qml"), {}, {1000, 1400}), nullptr)
        << harness->errors().join("\n").toStdString();
    // The null test comes first because the other two conditions follow the pointer, and the maker
    // may not have run yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model != nullptr && !model->loading() && !model->providers().empty(); }, 10000));
    harness->settle(200);
  }

  // Hidden items count as absent, so a null result is how the tests say that something is not
  // shown.
  QQuickItem* shown(const QString& name) const {
    return app::testing::findItemBelow(harness->window()->contentItem(),
                                       [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
  }
  QString textOf(const QString& name) const {
    QQuickItem* item = shown(name);
    return item != nullptr ? item->property("text").toString() : QString();
  }
  // Presses at the middle of the item in window coordinates: an item of 100 by 40 placed at (20,
  // 300) is hit at (70, 320). Nothing scrolls here, so the item has to lie within the 1000 by 1400
  // window.
  void click(const QString& name) {
    QQuickItem* item = shown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  }
  // Clears the field and focuses it before the keys are sent, then checks that every character
  // arrived.
  void type(const QString& field, const QString& text) {
    QQuickItem* item = shown(field);
    ASSERT_NE(item, nullptr) << field.toStdString();
    item->setProperty("text", QString());
    item->forceActiveFocus();
    for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
    ASSERT_EQ(item->property("text").toString(), text);
  }

  app::testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  // Where the window keeps the sign-in tenant.
  foundation::SettingsStore signIns{temp.path() / "sign-in-settings.json"};
  // Declared after temp, so the backend is closed before its folder's owner is destroyed.
  std::unique_ptr<backend::LocalBackend> local;
  std::string uid;
  AccountModel* model = nullptr;  // the screen owns it
  std::function<void()> unregister;  // takes the screen's maker back
  std::unique_ptr<app::testing::ViewHarness> harness;
};

// One pass through the screen, in which each password attempt starts from the fields the previous
// one left.
TEST_F(AccountViewTest, EverySectionDrawsAndThePasswordSectionKeepsWhatARefusalLeft) {
  ASSERT_NO_FATAL_FAILURE(show());
  EXPECT_EQ(textOf("accountHeaderName"), "Anna de Vries");
  EXPECT_NE(shown("accountLoginMethods"), nullptr);
  EXPECT_NE(shown("accountPassword"), nullptr);
  EXPECT_NE(shown("accountMigration"), nullptr);
  EXPECT_EQ(textOf("loginMethodStatus_password").toStdString(), nl("SHARED.ACCOUNT.LINKED"));
  EXPECT_NE(shown("loginMethodLink_microsoft.com"), nullptr);
  QQuickItem* picker = shown("accountMainLocation");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->property("currentText").toString(), "Noord - Delft");
  EXPECT_EQ(picker->property("count").toInt(), 2);
  (void)harness->screenshot("account-view-profile");

  // Two things are wrong at once, the current password and a new one of four letters. The weak one
  // is reported, because that check comes before anything is sent.
  ASSERT_NO_FATAL_FAILURE(type("accountCurrentPassword", "verkeerd99"));
  ASSERT_NO_FATAL_FAILURE(type("accountNewPassword", "kort"));
  ASSERT_NO_FATAL_FAILURE(type("accountConfirmPassword", "kort"));
  ASSERT_NO_FATAL_FAILURE(click("accountChangePassword"));
  harness->settle(100);
  EXPECT_EQ(textOf("accountErrorText").toStdString(), nl("NATIVE.ACCOUNT.PASSWORD_TOO_WEAK"));
  EXPECT_EQ(textOf("accountCurrentPassword"), "verkeerd99");

  // The current password is still the wrong one, so with a strong new password it is now the
  // backend that refuses.
  ASSERT_NO_FATAL_FAILURE(type("accountNewPassword", "nieuwGeheim42"));
  ASSERT_NO_FATAL_FAILURE(type("accountConfirmPassword", "nieuwGeheim42"));
  ASSERT_NO_FATAL_FAILURE(click("accountChangePassword"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && !model->error().isEmpty(); }, 10000));
  harness->settle(100);
  EXPECT_EQ(textOf("accountErrorText").toStdString(), nl("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT"));
  EXPECT_EQ(textOf("accountNewPassword"), "nieuwGeheim42");

  // Only the current password is typed again; the new one and its confirmation were kept after the
  // refusal.
  ASSERT_NO_FATAL_FAILURE(type("accountCurrentPassword", kPassword));
  ASSERT_NO_FATAL_FAILURE(click("accountChangePassword"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && !model->success().isEmpty(); }, 10000));
  harness->settle(100);
  EXPECT_EQ(textOf("accountSuccessText").toStdString(), nl("NATIVE.ACCOUNT.PASSWORD_CHANGED"));
  EXPECT_EQ(textOf("accountCurrentPassword"), "");
  EXPECT_EQ(textOf("accountConfirmPassword"), "");
  (void)harness->screenshot("account-view-password");

  ASSERT_NO_FATAL_FAILURE(click("migrationCheckSources"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("migrationStart_0") != nullptr; }, 10000));
  ASSERT_NO_FATAL_FAILURE(click("migrationStart_0"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("migrationOptionsStart") != nullptr; }, 5000));
  harness->settle(200);
  (void)harness->screenshot("account-view-migration");
  // Leaves through cancel, after which the dialog's button must be gone; the wait allows for the
  // time it takes to close.
  ASSERT_NO_FATAL_FAILURE(click("migrationOptionsCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("migrationOptionsStart") == nullptr; }, 5000));
}

}  // namespace
}  // namespace corvane::account
