// The agreement in the running application, offscreen, on the embedded
// backend with scripted bookkeeping callables: a platform administrator
// opens the environments screen, edits a tenant, opens its agreement, fills
// in the form, chooses the start date, signs on the pad, previews the PDF,
// signs and saves it (the stored PDF is read back and its first page
// rendered to PNG), and opens the stored agreement again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include "admin/agreements/agreement_model.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "admin/tenants/tenants_screen_model.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/base64.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin::agreements {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

class AgreementRoadTest : public ::testing::Test {
 protected:
  AgreementRoadTest() {
    testing::addLocalModelRoutes(modelServer);
    app.chooseWorkFolder(temp.path() / "work");
  }

  backend::LocalBackend& local() { return app.local(); }

  // The bookkeeping service of the tenant's customer "k1": its general
  // documents, kept here.
  void scriptBookkeeping() {
    auto& functions = local().localFunctions();
    functions.registerHandler("getGeneralDocuments", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.push_back("getGeneralDocuments:" + data.string("klantId").value_or("") + ":" +
                      std::to_string(data.integer("per_page").value_or(0)));
      return JSONValue::object({{"success", true}, {"data", documents}});
    });
    functions.registerHandler("uploadDocumentToMoneybird", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.push_back("uploadDocumentToMoneybird:" + data.string("klantId").value_or(""));
      upload = data;
      documents.mutableArray()->push_back(JSONValue::object(
          {{"id", "doc-1"},
           {"reference", data.string("reference").value_or("")},
           {"attachments", JSONValue::array({JSONValue::object(
                               {{"id", "att-1"}, {"filename", data.string("filename").value_or("")}})})}}));
      return JSONValue::object({{"success", true}});
    });
    functions.registerHandler("downloadDocument", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.push_back("downloadDocument:" + data.string("documentId").value_or("") + ":" +
                      data.string("attachmentId").value_or(""));
      // The PDF comes along even when refused: only "success" makes it a document.
      return JSONValue::object({{"success", !refuseDownload}, {"data", upload.string("pdfBase64").value_or("")}});
    });
  }

  void signInAsPlatformAdministrator() {
    app.signIn(
        [&](const std::string& uid) {
          fixtures::grantClaims(local(), uid, JSONValue::object({{"medewerker", true}, {"super", true}}));
          // The tenant's subscription names its customer.
          backend::WriteBatch batch;
          batch.set(DocumentPath("abonnementen/a1"),
                    {{"_fl_meta_", fixtures::recordMeta("abonnementen")},
                     {"klant", DocumentValue::fromJSON(JSONValue::parse(R"([{"collection": "klanten", "docId": "k1"}])"))}});
          batch.set(DocumentPath("klanten/k1"), {{"companyName", DocumentValue("Stichting De Linde")}});
          local().database().commit(batch);
          local().auth().signOut();
        },
        {1280, 1900});
    ASSERT_NE(shown("nav-admin"), nullptr);
    click("nav-admin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    workspace = AdminHub::shared().adminWorkspace();
  }

  QQuickItem* shown(const QString& name, int timeout = 15000) { return app.waitShown(name, timeout); }
  // Also the items of popups, which live in the window's overlay.
  QQuickItem* anywhere(const QString& name) const {
    QQuickItem* top = app.harness->window()->contentItem();
    while (top->parentItem() != nullptr) top = top->parentItem();
    return testing::findItemBelow(top, [&](QQuickItem* found) { return found->objectName() == name && found->isVisible(); });
  }
  void click(const QString& name) {
    QQuickItem* target = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (target = anywhere(name)) != nullptr; }, 15000)) << name.toStdString();
    app.click(target);
    app.harness->settle(150);
  }
  void typeInto(const QString& name, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(click(name));
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(100);
  }
  // A stroke across the pad, from its left to its right.
  void drawSignature() {
    QQuickItem* pad = shown("agreementSignaturePad");
    ASSERT_NE(pad, nullptr);
    QQuickWindow* window = app.harness->window();
    const auto at = [&](double x, double y) { return pad->mapToScene(QPointF(pad->width() * x, pad->height() * y)).toPoint(); };
    QTest::mousePress(window, Qt::LeftButton, {}, at(0.1, 0.6));
    for (int i = 1; i <= 12; ++i) QTest::mouseMove(window, at(0.1 + 0.06 * i, i % 2 == 0 ? 0.3 : 0.7), 5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(0.85, 0.5));
    app.harness->settle(100);
  }
  bool called(const std::string& call) {
    std::lock_guard lock(mutex);
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  std::string run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // Written by the scripted functions on the backend's threads, and by the
  // application's address opener.
  std::mutex mutex;
  std::vector<std::string> calls;
  JSONValue documents = JSONValue::array();
  JSONValue upload = JSONValue::object();
  bool refuseDownload = false;
  std::vector<std::string> opened;
  testing::RoadApp app{temp.path(), modelServer.baseUrl(), [this](CorvaneApplication::Options& options) {
                         options.openURL = [this](const std::string& url) {
                           std::lock_guard lock(mutex);
                           opened.push_back(url);
                           return true;
                         };
                       }};
  AdminWorkspace* workspace = nullptr;
  AgreementModel* agreement = nullptr;

  // The environments screen with the editor of the local tenant open.
  void openTenantEditor() {
    workspace->select("omgeving");
    ASSERT_NE(shown("adminTenants"), nullptr);
    auto* tenants = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
    ASSERT_NE(tenants, nullptr);
    ASSERT_NE(shown("adminTenant_lokaal"), nullptr);
    app.harness->settle(200);
    click("adminTenantEdit_lokaal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tenants->editing() && !tenants->editorLoading(); }, 10000));
  }
  // The editor of the local tenant and its agreement page above it, loaded.
  void openAgreement() {
    ASSERT_NO_FATAL_FAILURE(openTenantEditor());
    click("tenantAgreement");
    QQuickItem* page = shown("agreementScreen");
    ASSERT_NE(page, nullptr);
    agreement = qobject_cast<AgreementModel*>(page->property("model").value<QObject*>());
    ASSERT_NE(agreement, nullptr) << "no agreement model for the tenant";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !agreement->busy(); }, 10000));
  }
};

TEST_F(AgreementRoadTest, AnAgreementIsFilledInSignedAndStoredAsPdf) {
  scriptBookkeeping();
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  ASSERT_NO_FATAL_FAILURE(openAgreement());
  AgreementModel* model = agreement;
  EXPECT_EQ(model->error(), "");
  EXPECT_TRUE(called("getGeneralDocuments:k1:100"));
  ASSERT_EQ(model->rows().size(), 9);
  EXPECT_FALSE(shown("agreementSignSave")->isEnabled());
  app.harness->settle(100);
  app.harness->screenshot("admin-agreement-empty");

  // The answers; the text above follows the organisation's name at once.
  ASSERT_NO_FATAL_FAILURE(typeInto("agreementField_1", "De Linde"));
  ASSERT_NO_FATAL_FAILURE(typeInto("agreementField_2", "Utrecht"));
  ASSERT_NO_FATAL_FAILURE(typeInto("agreementField_3", "Anna de Vries"));
  ASSERT_NO_FATAL_FAILURE(typeInto("agreementField_4", "Bestuurder"));
  EXPECT_EQ(model->answers().at("organisatie"), "De Linde");
  EXPECT_NE(shown("agreementHtml_0")->property("text").toString().indexOf("De Linde"), -1);

  // The start date in its sheet: the first of this month.
  click("agreementDate_7");
  ASSERT_TRUE(QTest::qWaitFor([&] { return anywhere("agreementDateSheet") != nullptr; }, 5000));
  const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
  app.harness->settle(150);
  app.harness->screenshot("admin-agreement-date-sheet");
  click(QStringLiteral("agreementDay_%1_%2_1").arg(first.year()).arg(first.month()));
  click("agreementDateSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->choosingDate(); }, 5000));
  EXPECT_EQ(model->answers().at("ingangsdatum"), first.toString("yyyy-MM-dd").toStdString());
  EXPECT_NE(shown("agreementDate_7")->property("text").toString().indexOf(first.toString("yyyy-MM-dd")), -1);
  EXPECT_FALSE(shown("agreementSignSave")->isEnabled());  // not signed yet

  // Signed on the pad.
  ASSERT_NO_FATAL_FAILURE(drawSignature());
  ASSERT_TRUE(model->hasSignature());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("agreementSignSave")->isEnabled(); }, 5000));
  app.harness->screenshot("admin-agreement-signed");

  // The preview opens a temporary PDF with the desktop's viewer.
  click("agreementPreview");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 10000));
  ASSERT_EQ(model->error(), "");
  std::string previewURL;
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(opened.size(), 1u);
    previewURL = opened[0];
  }
  const QString previewFile = QUrl(QString::fromStdString(previewURL)).toLocalFile();
  EXPECT_TRUE(QFile::exists(previewFile)) << previewURL;

  // Signed and saved with the tenant's customer.
  click("agreementSignSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && model->saved(); }, 15000)) << model->error().toStdString();
  EXPECT_TRUE(called("uploadDocumentToMoneybird:k1"));
  ASSERT_NE(shown("agreementSaved"), nullptr);
  ASSERT_NE(shown("agreementAttachment_0_0"), nullptr);
  EXPECT_FALSE(shown("agreementSignSave")->isEnabled());
  JSONValue sent;
  {
    std::lock_guard lock(mutex);
    sent = upload;
  }
  EXPECT_EQ(sent.string("filename"), std::optional<std::string>("verwerkersovereenkomst.pdf"));
  EXPECT_EQ(sent.string("reference").value_or("").rfind("Verwerkersovereenkomst - ", 0), 0u);
  const auto pdf = core::base64Decode(sent.string("pdfBase64").value_or(""));
  ASSERT_TRUE(pdf && pdf->size() > 5);
  ASSERT_EQ(std::string(pdf->begin(), pdf->begin() + 5), "%PDF-");
  app.harness->settle(100);
  app.harness->screenshot("admin-agreement-saved");

  // The stored PDF read back: A4, the answers in it, the signature drawn;
  // its first page rendered beside the screenshots.
  const auto file = temp.path() / "stored.pdf";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pdf->data()), static_cast<std::streamsize>(pdf->size()));
  const QString path = QString::fromStdString(file.string());
  EXPECT_NE(run("pdfinfo", {path}).find("595 x 842 pts (A4)"), std::string::npos);
  const std::string text = run("pdftotext", {"-layout", path, "-"});
  for (const char* part : {"Verwerkersovereenkomst", "De Linde", "Naam van de ondertekenaar: Anna de Vries",
                           "Functie van de ondertekenaar: Bestuurder", "Handtekening namens de verwerkingsverantwoordelijke"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_NE(text.find("Ingangsdatum: " + first.toString("yyyy-MM-dd").toStdString()), std::string::npos) << text;
  EXPECT_NE(run("pdfimages", {"-list", path}).find("image"), std::string::npos);
  const QString pagePng = QDir(testing::screenshotFolder()).filePath("admin-agreement-pdf-page");
  run("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", path, pagePng});
  EXPECT_TRUE(QFile::exists(pagePng + ".png"));

  // A download the service does not confirm opens nothing and says so.
  {
    std::lock_guard lock(mutex);
    refuseDownload = true;
  }
  click("agreementAttachment_0_0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 10000));
  EXPECT_NE(model->error(), "");
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(opened.size(), 1u);
    refuseDownload = false;
  }

  // The stored agreement opens again from its attachment.
  click("agreementAttachment_0_0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 10000));
  EXPECT_EQ(model->error(), "");
  EXPECT_TRUE(called("downloadDocument:doc-1:att-1"));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(opened.size(), 2u);
  }

  // Back to the editor: the page and its temporary files go.
  const QStringList files = model->localFiles();
  ASSERT_EQ(files.size(), 2);
  QPointer<QObject> gone(model);
  click("agreementBack");
  ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));
  for (const QString& local : files) EXPECT_FALSE(QFile::exists(local)) << local.toStdString();
  EXPECT_NE(shown("tenantEditor"), nullptr);
}

// Without the bookkeeping service the page says so; nothing typed is lost,
// and once the service answers the retry lists the stored agreements and
// the agreement is stored.
TEST_F(AgreementRoadTest, WithoutTheBookkeepingServiceTheErrorShowsAndNothingTypedIsLost) {
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  ASSERT_NO_FATAL_FAILURE(openAgreement());
  AgreementModel* model = agreement;
  QQuickItem* error = shown("agreementError");
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->property("text").toString().isEmpty());
  EXPECT_FALSE(error->property("text").toString().contains("NATIVE_AGREEMENT"));
  ASSERT_NE(shown("agreementRetry"), nullptr);
  ASSERT_EQ(model->rows().size(), 9);  // the form is there all the same

  // The file picker of a PDF made elsewhere opens, and closes unanswered.
  click("agreementImport");
  QQuickItem* picker = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    picker = anywhere("agreementImportPicker");
    return picker != nullptr && picker->property("item").value<QObject*>() != nullptr;
  }, 10000)) << (picker == nullptr ? -1 : picker->property("status").toInt());
  QObject* dialog = picker->property("item").value<QObject*>();
  EXPECT_TRUE(dialog->property("visible").toBool());
  QMetaObject::invokeMethod(dialog, "reject");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->property("active").toBool(); }, 5000));
  EXPECT_FALSE(model->busy());

  ASSERT_NO_FATAL_FAILURE(typeInto("agreementField_1", "De Linde"));
  ASSERT_NO_FATAL_FAILURE(typeInto("agreementField_2", "Utrecht"));
  ASSERT_NO_FATAL_FAILURE(typeInto("agreementField_3", "Anna de Vries"));
  ASSERT_NO_FATAL_FAILURE(typeInto("agreementField_4", "Bestuurder"));
  click("agreementDate_7");
  ASSERT_TRUE(QTest::qWaitFor([&] { return anywhere("agreementDateSave") != nullptr; }, 5000));
  click("agreementDateSave");
  ASSERT_NO_FATAL_FAILURE(drawSignature());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("agreementSignSave")->isEnabled(); }, 5000));

  // Signing and saving fails the same way; the answers and the signature stay.
  click("agreementSignSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 10000));
  EXPECT_FALSE(model->saved());
  EXPECT_NE(model->error(), "");
  EXPECT_EQ(shown("agreementField_1")->property("text").toString(), "De Linde");
  EXPECT_TRUE(model->hasSignature());
  EXPECT_TRUE(shown("agreementSignSave")->isEnabled());
  app.harness->settle(100);
  app.harness->screenshot("admin-agreement-error");

  // The service is back: the retry clears the error, the save goes through.
  scriptBookkeeping();
  click("agreementRetry");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && model->error().isEmpty(); }, 10000));
  EXPECT_TRUE(called("getGeneralDocuments:k1:100"));
  click("agreementSignSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && model->saved(); }, 15000)) << model->error().toStdString();
  EXPECT_TRUE(called("uploadDocumentToMoneybird:k1"));
  ASSERT_NE(shown("agreementAttachment_0_0"), nullptr);
}

// The agreement page opened while another administration operation holds
// the frame: the stored agreements are read once that operation ends, and
// the page shows them (busy meanwhile, never an empty list for good).
TEST_F(AgreementRoadTest, ThePageOpenedWhileTheFrameIsHeldShowsTheStoredAgreementsOnceItIsFree) {
  scriptBookkeeping();
  documents.mutableArray()->push_back(JSONValue::object(
      {{"id", "doc-0"},
       {"reference", "Verwerkersovereenkomst - eerder"},
       {"attachments", JSONValue::array({JSONValue::object({{"id", "att-0"}, {"filename", "eerder.pdf"}})})}}));
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  ASSERT_NO_FATAL_FAILURE(openTenantEditor());

  NativeAdminModel& admin = workspace->model();
  ASSERT_TRUE(admin.claimBusy());  // as another operation of the administration
  click("tenantAgreement");
  QQuickItem* page = shown("agreementScreen");
  ASSERT_NE(page, nullptr);
  auto* model = qobject_cast<AgreementModel*>(page->property("model").value<QObject*>());
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->busy());
  ASSERT_NE(shown("agreementBusy", 2000), nullptr);
  app.harness->settle(200);
  EXPECT_FALSE(called("getGeneralDocuments:k1:100"));
  EXPECT_EQ(app.shown("agreementDocument_doc-0"), nullptr);

  admin.setBusy(false);
  ASSERT_NE(shown("agreementDocument_doc-0", 10000), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 10000));
  EXPECT_EQ(model->error(), "");
  EXPECT_NE(shown("agreementAttachment_0_0"), nullptr);
  std::lock_guard lock(mutex);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "getGeneralDocuments:k1:100"), 1);
}

}  // namespace
}  // namespace corvane::app::admin::agreements
