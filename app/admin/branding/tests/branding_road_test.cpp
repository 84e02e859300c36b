// The house-style editor in the running application, offscreen, on the
// embedded backend: a board administrator who may update the tenant's
// record opens it from the administration overview's tile, sees the
// contrast of both preview cards, types a light text colour equal to the
// background and sees the contrast warning, cannot save a short colour
// code, saves after confirming (only the changed keys are written), has a
// save refused when someone else changed that colour meanwhile (nothing
// written, the edits kept), and finds a school's page read-only.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "admin/branding/branding_screen_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/core/base64.h"
#include "corvane/foundation/l10n.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

class BrandingRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  backend::DocumentDatabase& centralDb() { return app.local().database(); }

  void signInAsBoard() {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
      fixtures::grantClaims(app.local(), uid, claims);
      backend::WriteBatch central;
      central.set(DocumentPath("permissies/badmin"),
                  {{"default", DocumentValue::fromJSON(JSONValue::parse(
                                   R"({"tenants": {"update": {"tenantRecords": true}}})"))}});
      central.update(DocumentPath("tenants/lokaal"),
                     {{FieldPath("branding"), DocumentValue::fromJSON(JSONValue::parse(
                                                  R"({"title": "Lokaal", "primaryColor": "#1976d2",
                                                      "logoLightBackground": "https://lokaal.example/logo.png",
                                                      "documentTemplates": [{"id": "brief"}]})"))}});
      // The central role record as the installation keeps it.
      app.local().trustedDatabase().commit(central);
      backend::WriteBatch tenant;
      tenant.set(DocumentPath("permissies/standaard"),
                 {{"naam", DocumentValue("Standaard")},
                  {"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"scholen": {"view": true}})"))}});
      app.local().database("lokaal").commit(tenant);
      app.local().localFunctions().registerHandler(
          "detecteerHuisstijlVanWebsite", [this](const JSONValue& data, const backend::CallContext&) {
            {
              std::lock_guard lock(mutex);
              detections.push_back(data);
            }
            return JSONValue::parse(R"({"title": "Lokale Scholengroep", "tertiaryColor": "#123456",
                                        "warnings": ["Geen logo voor donkere achtergrond"],
                                        "logoUrls": ["https://lokaal.example/logo.png"]})");
          });
      app.local().localFunctions().registerHandler(
          "downloadBrandingLogo", [this](const JSONValue& data, const backend::CallContext&) {
            {
              std::lock_guard lock(mutex);
              downloads.push_back(data);
            }
            return JSONValue::object({{"base64", logoPng()}, {"contentType", "image/png"}});
          });
      app.local().localFunctions().registerHandler(
          "uploadBrandingLogo", [this](const JSONValue& data, const backend::CallContext&) {
            {
              std::lock_guard lock(mutex);
              uploads.push_back(data);
            }
            return JSONValue::object({{"url", "https://lokaal.example/uploaded.png"}});
          });
      app.local().localFunctions().registerHandler(
          "prepareBrandingLogo", [this](const JSONValue& data, const backend::CallContext&) {
            {
              std::lock_guard lock(mutex);
              preparations.push_back(data);
            }
            return JSONValue::parse(R"({"candidates": [
                {"id": "o", "url": "https://lokaal.example/logo.png", "origin": "existing", "treatment": "original",
                 "warnings": ["review"], "transparent": false},
                {"id": "t", "url": "https://lokaal.example/logo-transparent.png", "origin": "automatic",
                 "treatment": "transparent", "warnings": [], "transparent": true}]})");
          });
      app.local().auth().signOut();
    }, {1280, 2600});  // tall enough for the fields, both cards and the buttons
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  BrandingScreenModel* screen() const { return qobject_cast<BrandingScreenModel*>(admin->screenModel()); }
  QString text(const char* key) const { return admin->text(key); }

  JSONValue storedBranding() {
    const auto document = centralDb().get(DocumentPath("tenants/lokaal"));
    const auto* value = document.get(FieldPath("branding"));
    return value ? value->toJSON() : JSONValue();
  }

  // A board administrator on the branding screen with a primary colour
  // typed and not saved.
  void typeAColourAsBoard() {
    ASSERT_NO_FATAL_FAILURE(signInAsBoard());
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_branding", 10000)));
    ASSERT_NE(app.waitShown("brandingScreen"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen() != nullptr && screen()->hasTarget() && !screen()->busy(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(typeInto("brandingField_primaryColor", "#0A3D62"));
    ASSERT_TRUE(screen()->dirty());
  }

  void typeInto(const QString& name, const QString& value) {
    QQuickItem* field = app.waitShown(name, 5000);
    ASSERT_NE(field, nullptr) << name.toStdString();
    ASSERT_NO_FATAL_FAILURE(app.click(field));
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
    for (const QChar c : value) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(100);
  }

  QString shownText(const char* name) {
    QQuickItem* item = app.waitShown(name, 5000);
    return item ? item->property("text").toString() : QString();
  }

  // Save, confirm, and wait for the save's end (and the reload after a
  // success).
  bool saveConfirmed() {
    QQuickItem* save = app.waitShown("brandingSave", 5000);
    if (save == nullptr || !save->isEnabled()) return false;
    app.click(save);
    if (app.waitShown("brandingConfirmYes", 5000) == nullptr) return false;
    bool ended = false;
    bool succeeded = false;
    const auto connection = QObject::connect(screen(), &BrandingScreenModel::saved, [&](bool ok) {
      ended = true;
      succeeded = ok;
    });
    app.click(app.shown("brandingConfirmYes"));
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    if (succeeded) (void)QTest::qWaitFor([&] { return !screen()->busy() && !screen()->dirty(); }, 10000);
    app.harness->settle(150);
    return waited && succeeded;
  }

  // A small two-colour logo, as the backend sends it.
  static std::string logoPng() {
    QImage image(120, 40, QImage::Format_ARGB32);
    image.fill(QColor("#0a3d62"));
    for (int x = 60; x < 120; ++x)
      for (int y = 0; y < 40; ++y) image.setPixelColor(x, y, QColor(0, 0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return core::base64Encode(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  }

  // Picks `file` in the logo chooser that an upload button opened. (The
  // chooser's accept() would take its own empty list; the signal passes the
  // file set here, as a user's pick does.)
  void pickLogo(const std::filesystem::path& file) {
    QObject* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      QQuickItem* loader = testing::findItemBelow(app.harness->window()->contentItem(), [](QQuickItem* i) {
        return i->objectName() == "brandingLogoPickerLoader";
      });
      picker = loader ? loader->property("item").value<QObject*>() : nullptr;
      return picker != nullptr && picker->property("visible").toBool();
    }, 5000));
    picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(file.string())));
    QMetaObject::invokeMethod(picker, "accepted");
    QMetaObject::invokeMethod(picker, "close");
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // What the scripted handler records, declared before the application.
  std::mutex mutex;
  std::vector<JSONValue> detections;
  std::vector<JSONValue> downloads;
  std::vector<JSONValue> preparations;
  std::vector<JSONValue> uploads;
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

TEST_F(BrandingRoadTest, ABoardAdministratorChecksTheContrastAndSavesTheChangedColours) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_branding", 10000)));
  ASSERT_NE(app.waitShown("brandingScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->hasTarget() && !screen()->busy(); }, 10000))
      << screen()->error().toStdString();
  EXPECT_TRUE(screen()->canEdit());
  EXPECT_EQ(app.shown("brandingReadOnly"), nullptr);
  ASSERT_NE(app.waitShown("brandingAllowSchools"), nullptr);

  // The defaults read well in both themes.
  const QString ok = text("BRANDING.CONTRAST_OK");
  EXPECT_EQ(shownText("brandingContrastLight"), ok + QString::fromUtf8(" · 15,08:1"));
  EXPECT_EQ(shownText("brandingContrastDark"), ok + QString::fromUtf8(" · 14,34:1"));
  EXPECT_FALSE(app.shown("brandingSave")->isEnabled());

  // Text as light as the background: the warning, with the swatch.
  ASSERT_NO_FATAL_FAILURE(typeInto("brandingField_textColorLightTheme", "#e3f2fd"));
  EXPECT_EQ(shownText("brandingContrastLight"), text("BRANDING.CONTRAST_LOW") + QString::fromUtf8(" · 1,00:1"));
  EXPECT_NE(app.shown("brandingSwatch_textColorLightTheme"), nullptr);
  EXPECT_TRUE(app.shown("brandingSave")->isEnabled());
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-branding-contrast");

  // A short colour code: no swatch and no save until it is a full one.
  ASSERT_NO_FATAL_FAILURE(typeInto("brandingField_primaryColor", "#abc"));
  EXPECT_EQ(app.shown("brandingSwatch_primaryColor"), nullptr);
  EXPECT_FALSE(app.shown("brandingSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("brandingField_primaryColor", "#0A3D62"));
  EXPECT_NE(app.shown("brandingSwatch_primaryColor"), nullptr);

  // Cancelling the confirmation writes nothing.
  app.click(app.waitShown("brandingSave"));
  ASSERT_NE(app.waitShown("brandingConfirmCancel"), nullptr);
  app.click(app.shown("brandingConfirmCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->confirmation().isEmpty(); }, 5000));
  EXPECT_EQ(storedBranding().string("primaryColor"), "#1976d2");

  ASSERT_TRUE(saveConfirmed()) << admin->modelError().toStdString();
  JSONValue branding = storedBranding();
  EXPECT_EQ(branding.string("textColorLightTheme"), "#e3f2fd");
  EXPECT_EQ(branding.string("primaryColor"), "#0A3D62");  // as typed
  EXPECT_EQ(branding.string("title"), "Lokaal");
  EXPECT_NE(branding.member("documentTemplates"), nullptr);
  EXPECT_EQ(admin->modelNotice(), text("BRANDING.SAVED"));
  EXPECT_FALSE(screen()->dirty());
  EXPECT_EQ(app.shown("brandingClose"), nullptr);

  // Someone else changes the light text colour meanwhile: this editor's
  // save of that colour is refused and its edit stays.
  centralDb().commit(backend::WriteBatch().update(DocumentPath("tenants/lokaal"),
                                                  {{FieldPath("branding.textColorLightTheme"), DocumentValue("#000000")}}));
  ASSERT_NO_FATAL_FAILURE(typeInto("brandingField_textColorLightTheme", "#1b1b1b"));
  EXPECT_NE(app.shown("brandingClose"), nullptr);
  EXPECT_FALSE(saveConfirmed());
  EXPECT_FALSE(admin->modelError().isEmpty());
  EXPECT_EQ(storedBranding().string("textColorLightTheme"), "#000000");
  EXPECT_TRUE(screen()->dirty());
  EXPECT_EQ(screen()->values().string("textColorLightTheme"), "#1b1b1b");

  // The detection needs a website; it fills what it found and offers the
  // logo, with the backend's warning shown as written.
  EXPECT_FALSE(app.shown("brandingDetect")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("brandingField_websiteUrl", "https://lokaal.example"));
  ASSERT_TRUE(app.shown("brandingDetect")->isEnabled());
  app.click(app.shown("brandingDetect"));
  ASSERT_NE(app.waitShown("brandingWarning_0"), nullptr);
  EXPECT_EQ(shownText("brandingWarning_0"), "Geen logo voor donkere achtergrond");
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].string("url"), "https://lokaal.example");
    EXPECT_EQ(detections[0].string("tenant"), "lokaal");
    EXPECT_EQ(detections[0].member("schoolId"), nullptr);
  }
  EXPECT_EQ(screen()->values().string("title"), "Lokale Scholengroep");
  EXPECT_EQ(screen()->values().string("textColorLightTheme"), "#1b1b1b");  // the edit stays
  EXPECT_EQ(app.shown("brandingField_title")->property("text").toString(), "Lokale Scholengroep");
  EXPECT_TRUE(screen()->dirtyKeys().contains("logoCandidates"));

  // Leaving with the unsaved edit asks first; staying keeps it.
  app.click(app.waitShown("brandingClose"));
  ASSERT_NE(app.waitShown("brandingLeaveCancel"), nullptr);
  app.click(app.shown("brandingLeaveCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->leaveAsked(); }, 5000));
  EXPECT_TRUE(screen()->dirty());
  app.click(app.waitShown("brandingClose"));
  ASSERT_NE(app.waitShown("brandingLeaveClose"), nullptr);
  app.click(app.shown("brandingLeaveClose"));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);

  // A school's page: the board administrator reads it but may not change
  // it, and the tenant's colours show through.
  admin->select("scholen");
  ASSERT_NE(app.waitShown("adminBranding_lokale-school"), nullptr);
  app.click(app.shown("adminBranding_lokale-school"));
  ASSERT_NE(app.waitShown("brandingScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen() && screen()->hasTarget() && !screen()->busy(); }, 10000));
  EXPECT_TRUE(screen()->isSchool());
  EXPECT_NE(app.waitShown("brandingReadOnly"), nullptr);
  EXPECT_EQ(app.shown("brandingAllowSchools"), nullptr);
  EXPECT_EQ(app.shown("brandingSave"), nullptr);
  EXPECT_FALSE(app.shown("brandingField_title")->isEnabled());
  EXPECT_EQ(shownText("brandingContrastLight"), text("BRANDING.CONTRAST_OK") + QString::fromUtf8(" · 18,39:1"));
}

TEST_F(BrandingRoadTest, ALogoProposalIsPreparedUsedOnTheDarkSlotDownloadedAndKeptWhenGoingBack) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_branding", 10000)));
  ASSERT_NE(app.waitShown("brandingScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen() && screen()->hasTarget() && !screen()->busy(); }, 10000));

  // The stored logo is the first proposal, with its preview and mark.
  ASSERT_NE(app.waitShown("brandingLogo_0"), nullptr);
  ASSERT_NE(app.waitShown("brandingLogoImage_0", 10000), nullptr);
  EXPECT_NE(app.shown("brandingLogoSelectedLight_0"), nullptr);
  EXPECT_EQ(app.shown("brandingLogoSelectedDark_0"), nullptr);

  // Prepared: the variant joins the list; the original takes the warning.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("brandingLogoPrepare_0")));
  ASSERT_NE(app.waitShown("brandingLogo_1", 10000), nullptr) << screen()->error().toStdString();
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(preparations.size(), 1u);
    EXPECT_EQ(preparations[0].string("origin"), "existing");
    EXPECT_EQ(preparations[0].string("url"), "https://lokaal.example/logo.png");
  }
  EXPECT_EQ(app.shown("brandingLogoPrepare_1"), nullptr);  // a variant is not prepared again
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("brandingLogoUse_dark_1")));
  ASSERT_NE(app.waitShown("brandingLogoSelectedDark_1", 5000), nullptr);
  EXPECT_EQ(screen()->values().string("logoDarkBackground"), "https://lokaal.example/logo-transparent.png");
  EXPECT_EQ(screen()->values().flag("logoDarkBackgroundTransparent"), true);
  EXPECT_TRUE(screen()->dirtyKeys().contains("logoCandidates"));
  ASSERT_NE(app.waitShown("brandingLogoImage_1", 10000), nullptr);
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-branding-logos");

  // Downloaded into a private file, which goes when it is closed.
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("brandingLogoDownload_1")));
  ASSERT_NE(app.waitShown("brandingDownload", 10000), nullptr) << screen()->error().toStdString();
  const std::filesystem::path file = screen()->downloadUrl().toLocalFile().toStdString();
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(file.extension(), ".png");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("brandingDownloadClose")));
  EXPECT_FALSE(std::filesystem::exists(file));

  // The administration's back button asks before the edits go.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminBack")));
  ASSERT_NE(app.waitShown("brandingLeaveCancel", 5000), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("brandingLeaveCancel")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->leaveAsked(); }, 5000));
  EXPECT_NE(app.shown("brandingScreen"), nullptr);
  EXPECT_TRUE(screen()->dirty());

  // Saved, the proposals and the dark logo are stored.
  ASSERT_TRUE(saveConfirmed()) << admin->modelError().toStdString();
  const JSONValue stored = storedBranding();
  EXPECT_EQ(stored.string("logoDarkBackground"), "https://lokaal.example/logo-transparent.png");
  EXPECT_EQ(stored.member("logoCandidates")->arrayValue()->size(), 2u);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminBack")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
}

TEST_F(BrandingRoadTest, AnUploadedLogoFillsTheChosenSlotAndIsPrepared) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_branding", 10000)));
  ASSERT_NE(app.waitShown("brandingScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen() && screen()->hasTarget() && !screen()->busy(); }, 10000));

  // An empty file is refused before anything is sent.
  const std::filesystem::path empty = temp.path() / "leeg.png";
  std::ofstream(empty, std::ios::binary).flush();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("brandingUploadLight")));
  ASSERT_NO_FATAL_FAILURE(pickLogo(empty));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->error().isEmpty(); }, 5000));
  EXPECT_FALSE(screen()->dirty());

  // A logo for dark backgrounds: uploaded, used there, then prepared.
  const std::filesystem::path file = temp.path() / "logo-donker.png";
  const std::string png = core::toString(*core::base64Decode(logoPng()));
  std::ofstream(file, std::ios::binary) << png;
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("brandingUploadDark")));
  ASSERT_NO_FATAL_FAILURE(pickLogo(file));
  ASSERT_NE(app.waitShown("brandingLogoSelectedDark_1", 10000), nullptr) << screen()->error().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return !preparations.empty();
  }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->busy(); }, 10000));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].string("variant"), "dark");
    EXPECT_EQ(uploads[0].string("base64"), logoPng());
    EXPECT_EQ(preparations.back().string("origin"), "upload");
    EXPECT_EQ(preparations.back().string("url"), "https://lokaal.example/uploaded.png");
  }
  EXPECT_EQ(screen()->values().string("logoDarkBackground"), "https://lokaal.example/uploaded.png");
  EXPECT_EQ(screen()->values().string("logoLightBackground"), "https://lokaal.example/logo.png");
  EXPECT_NE(app.waitShown("brandingLogo_2", 5000), nullptr);  // the prepared variant joined

  // The dark logo's transparency is a switch of its own.
  EXPECT_FALSE(screen()->darkLogoTransparent());
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("brandingLogoTransparent")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->darkLogoTransparent(); }, 5000));
  EXPECT_TRUE(screen()->dirtyKeys().contains("logoDarkBackgroundTransparent"));
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-branding-upload");
}

}  // namespace
}  // namespace corvane::app::admin

namespace corvane::app::admin {
namespace {

// Typed colours wait while the user looks at another screen of the window
// and come back with the administration; quitting and signing out, which
// would leave them behind, ask first: Cancel keeps them, Discard goes on.
TEST_F(BrandingRoadTest, TypedColoursWaitThroughAnotherScreenAndQuitAndSignOutAskFirst) {
  ASSERT_NO_FATAL_FAILURE(typeAColourAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
  ASSERT_NE(app.waitShown("assistantLibraryList"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("brandingScreen"), nullptr);
  EXPECT_EQ(shownText("brandingField_primaryColor"), "#0A3D62");
  EXPECT_TRUE(screen()->dirty());
  // Another section of the administration would drop them: asked first.
  int asked = 0;
  for (const char* section : {"adminSection_overview", "adminSection_nieuws"}) {
    SCOPED_TRACE(section);
    QQuickItem* row = app.waitShown(section, 2000);
    if (row == nullptr) continue;  // not offered to this administrator
    ++asked;
    app.click(row);
    ASSERT_NE(app.waitShown("unsavedChangesMessage", 5000), nullptr);
    app.click(app.shown("unsavedChangesCancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
    ASSERT_NE(app.waitShown("brandingScreen"), nullptr);
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(screen()->dirty());
  }
  EXPECT_GE(asked, 1);

  QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
  const auto signOut = [&] {
    app.click(app.waitShown("profileMenuButton"));
    app.click(app.waitShown("profileSignOut"));
  };
  const auto quit = [&] {
    ASSERT_TRUE(app.harness->activate());
    QTest::keyClick(app.harness->window(), Qt::Key_Q, Qt::ControlModifier);
    app.harness->settle(100);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> waysOut{{"sign out", signOut}, {"quit", quit}};
  for (const auto& [what, leave] : waysOut) {
    SCOPED_TRACE(what);
    leave();
    ASSERT_NE(app.waitShown("unsavedChangesMessage", 5000), nullptr);
    EXPECT_EQ(app.shown("unsavedChangesSave"), nullptr) << "no Save offered for edits of another screen";
    if (std::string_view(what) == "quit") (void)app.harness->screenshot("unsaved-question-quit");
    app.click(app.shown("unsavedChangesCancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
    EXPECT_EQ(aboutToQuit.count(), 0);
    ASSERT_NE(app->chatScreens(), nullptr) << "still signed in";
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(screen()->dirty());
    EXPECT_EQ(shownText("brandingField_primaryColor"), "#0A3D62");
  }
  // Discard signs out.
  signOut();
  ASSERT_NE(app.waitShown("unsavedChangesMessage", 5000), nullptr);
  app.click(app.shown("unsavedChangesDiscard"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() == nullptr; }, 10000));
  EXPECT_EQ(aboutToQuit.count(), 0);
}

// Another interface language rebuilds the main window's screens: with typed
// colours unsaved, the profile menu's language asks first, as quitting and
// signing out do. Staying keeps the colours and the language; switching
// anyway switches.
TEST_F(BrandingRoadTest, TypedColoursAskBeforeTheProfileMenuSwitchesTheLanguage) {
  ASSERT_NO_FATAL_FAILURE(typeAColourAsBoard());
  const std::string before(app->l10n().language());
  ASSERT_NE(before, "de");
  const auto chooseGerman = [&] {
    ASSERT_NO_FATAL_FAILURE(app.openLanguageList());
    QQuickItem* german = app.waitShown("language-de", 5000);
    ASSERT_NE(german, nullptr);
    // Only the language in use is marked, also after the user stayed.
    EXPECT_FALSE(german->property("checked").toBool());
    ASSERT_NO_FATAL_FAILURE(app.click(german));
  };
  ASSERT_NO_FATAL_FAILURE(chooseGerman());
  ASSERT_NE(app.waitShown("unsavedChangesMessage", 5000), nullptr);
  EXPECT_EQ(app.shown("unsavedChangesSave"), nullptr) << "no Save offered for edits of another screen";
  (void)app.harness->screenshot("unsaved-question-language");
  app.click(app.shown("unsavedChangesCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
  app.harness->settle(300);
  EXPECT_EQ(app->l10n().language(), before);
  ASSERT_NE(screen(), nullptr);
  EXPECT_TRUE(screen()->dirty());
  EXPECT_EQ(shownText("brandingField_primaryColor"), "#0A3D62");

  ASSERT_NO_FATAL_FAILURE(chooseGerman());
  ASSERT_NE(app.waitShown("unsavedChangesMessage", 5000), nullptr);
  app.click(app.shown("unsavedChangesDiscard"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->l10n().language() == "de"; }, 5000));
}

}  // namespace
}  // namespace corvane::app::admin
