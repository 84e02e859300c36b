// The document templates in the running application, offscreen, on the
// embedded backend with the backend's template callables scripted: a
// board administrator opens the tenant's templates from the overview's
// tile, uploads a Word file through the file chooser (stored, analysed and
// opened in the editor), renames it and saves, sees the document's pages
// and its form, deletes the older template after the question, writes a
// new one with AI (proposal, confirmation, draft, save by the backend), and
// finds a school's templates read-only from the school's row.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <fstream>
#include <mutex>

#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "admin/templates/template_editor_model.h"
#include "admin/templates/templates_list_model.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/base64.h"
#include "corvane/foundation/l10n.h"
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

constexpr const char* kStoredPath = "tenantDocs/lokaal/adminDocs/files/brief/brief-Brief.docx";

std::string wordFile() {
  QFile file(QStringLiteral(CORVANE_SOURCE_DIR "/tools/documents/tests/data/verslag.docx"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class TemplatesRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  backend::DocumentDatabase& centralDb() { return app.local().database(); }

  void script(const char* name, std::function<JSONValue(const JSONValue&)> answer) {
    app.local().localFunctions().registerHandler(name, [this, name, answer](const JSONValue& data, const backend::CallContext&) {
      {
        std::lock_guard lock(mutex);
        calls.emplace_back(name, data);
      }
      return answer(data);
    });
  }

  // `scripted`: the backend's template callables answer as scripted here;
  // otherwise the embedded backend's own handlers serve them.
  void signInAsBoard(bool scripted = true) {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      fixtures::grantClaims(app.local(), uid, JSONValue::object({{"medewerker", true}, {"badmin", true}}));
      backend::WriteBatch central;
      central.set(DocumentPath("permissies/badmin"),
                  {{"default", DocumentValue::fromJSON(JSONValue::parse(R"({"tenants": {"update": {"tenantRecords": true}}})"))}});
      JSONValue stored = JSONValue::parse(R"({"id": "brief", "name": "Brief aan ouders", "description": "Voor alle ouders",
                                              "enabled": false, "visualType": "brief", "fields": [], "surveyJson": {}})");
      stored["storagePath"] = kStoredPath;
      central.update(DocumentPath("tenants/lokaal"),
                     {{FieldPath("branding"), DocumentValue::fromJSON(JSONValue::object(
                                                  {{"documentTemplates", JSONValue::array({stored})}}))}});
      // The central role record as the installation keeps it.
      app.local().trustedDatabase().commit(central);
      const std::string word = wordFile();
      app.local().storage().putBytes(kStoredPath, core::byteView(word));
      if (!scripted) {
        app.local().auth().signOut();
        return;
      }
      script("adoptDocumentTemplateFiles", [](const JSONValue&) { return JSONValue::object({{"success", true}}); });
      script("releaseDocumentTemplateFiles", [](const JSONValue&) { return JSONValue::object(); });
      script("analyseerWordTemplate", [](const JSONValue&) {
        return JSONValue::parse(R"({"fields": [{"name": "ouder", "title": "Naam van de ouder", "type": "text"},
                                               {"name": "datum", "title": "Datum", "type": "date"}]})");
      });
      script("authorDocumentTemplateWithAi", [this](const JSONValue& data) {
        if (data.string("action") == "propose")
          return JSONValue::parse(R"({"revision": "r7", "draft": {"name": "Uitnodiging ouderavond",
                                      "description": "Voor de ouderavond", "paragraphs": [{"text": "Beste ouders,"}]}})");
        // A sample too long to preview first, then the document itself.
        if (data.string("action") == "preview")
          return JSONValue::object(
              {{"sampleBase64", ++samplesAsked == 1 ? std::string(12'582'913, 'A')
                                                    : core::base64Encode(std::string_view(wordFile()))}});
        return JSONValue::object();
      });
      app.local().auth().signOut();
    }, {1280, 1400});
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  TemplatesListModel* screen() const { return qobject_cast<TemplatesListModel*>(admin->screenModel()); }
  // Not inlined: the null a closed editor gives stays out of the callers' paths.
  [[gnu::noinline]] TemplateEditorModel* editor() const {
    TemplatesListModel* list = screen();
    return list ? list->editorModel() : nullptr;
  }
  QString text(const char* key) const { return admin->text(key); }

  JSONValue storedTemplates() {
    const auto document = centralDb().get(DocumentPath("tenants/lokaal"));
    const auto* value = document.get(FieldPath("branding.documentTemplates"));
    return value ? value->toJSON() : JSONValue();
  }
  std::atomic<int> samplesAsked = 0;
  std::vector<JSONValue> callsOf(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& [called, data] : calls)
      if (called == name) out.push_back(data);
    return out;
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

  bool idle(TemplateEditorModel* model) {
    return QTest::qWaitFor([&] { return model && !model->busy(); }, 15000);
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // What the scripted handlers record, declared before the application.
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

TEST_F(TemplatesRoadTest, ABoardAdministratorUploadsEditsPreviewsDeletesAndWritesTemplatesWithAi) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_templates", 10000)));
  ASSERT_NE(app.waitShown("templatesScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  ASSERT_NE(app.waitShown("templatesRow_0", 10000), nullptr) << screen()->error().toStdString();
  EXPECT_NE(app.shown("templatesUpload"), nullptr);
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-templates-list");

  // The upload: the chooser, the stored file and the editor on it.
  const std::filesystem::path chosen = temp.path() / "Uitnodiging.docx";
  {
    std::ofstream out(chosen, std::ios::binary);
    out << wordFile();
  }
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templatesUpload")));
  QObject* picker = nullptr;
  // The chooser is no item of the window: it is the item of its loader.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* loader = testing::findItemBelow(app.harness->window()->contentItem(), [](QQuickItem* i) {
      return i->objectName() == "templatesFilePickerLoader";
    });
    picker = loader ? loader->property("item").value<QObject*>() : nullptr;
    return picker != nullptr;
  }, 5000));
  picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
  // accept() would take the (empty) choice of the dialog's own list; the
  // signal passes the file set here, as a user's pick does.
  QMetaObject::invokeMethod(picker, "accepted");
  QMetaObject::invokeMethod(picker, "close");
  ASSERT_NE(app.waitShown("templateEditor", 15000), nullptr) << screen()->error().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->hasScope() && !editor()->busy(); }, 15000));
  JSONValue list = storedTemplates();
  ASSERT_EQ(list.arrayValue()->size(), 2u);
  const JSONValue uploaded = list.arrayValue()->back();
  EXPECT_EQ(uploaded.string("name"), "Uitnodiging");
  EXPECT_EQ(editor()->name(), "Uitnodiging");
  EXPECT_EQ(callsOf("analyseerWordTemplate").size(), 1u);
  ASSERT_EQ(callsOf("adoptDocumentTemplateFiles").size(), 1u);

  // Renamed and described, then saved; the save needs a change.
  EXPECT_FALSE(app.shown("templateSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("templateName", "Uitnodiging ouderavond"));
  EXPECT_TRUE(app.shown("templateSave")->isEnabled());
  app.harness->settle(150);
  (void)app.harness->screenshot("admin-templates-editor");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedTemplates().arrayValue()->back().string("name") == "Uitnodiging ouderavond"; }, 15000))
      << editor()->error().toStdString();
  ASSERT_TRUE(idle(editor()));
  EXPECT_FALSE(editor()->hasChanges());

  // The stored document as pages.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("templatePreview")));
  ASSERT_NE(app.waitShown("templatePdf", 30000), nullptr) << editor()->error().toStdString();
  app.harness->settle(800);
  (void)app.harness->screenshot("admin-templates-preview");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templatePagesClose")));

  // The form as a user fills it in, before anything else is saved.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("templateFormPreview")));
  ASSERT_NE(app.waitShown("templateFormView", 10000), nullptr);
  ASSERT_NE(app.waitShown("formFields", 10000), nullptr);
  app.harness->settle(300);
  (void)app.harness->screenshot("admin-templates-form");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateFormPreviewClose")));

  // An unsaved edit asks before the editor closes.
  ASSERT_NO_FATAL_FAILURE(typeInto("templateName", "Nog een naam"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("templateClose")));
  ASSERT_NE(app.waitShown("templateLeaveClose", 5000), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateLeaveClose")));
  ASSERT_NE(app.waitShown("templatesRow_1", 10000), nullptr);
  EXPECT_EQ(storedTemplates().arrayValue()->back().string("name"), "Uitnodiging ouderavond");

  // The older template goes after the question.
  // (after the question's closing fade, whose overlay takes clicks)
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("templateLeaveClose") == nullptr; }, 5000));
  app.harness->settle(400);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("templatesDelete_0")));
  ASSERT_NE(app.waitShown("templatesDeleteYes", 5000), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templatesDeleteYes")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedTemplates().arrayValue()->size() == 1; }, 15000));
  EXPECT_EQ(storedTemplates().arrayValue()->front().string("id"), uploaded.string("id"));

  // A new template with AI: proposal, confirmation, draft, saved by the backend.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->busy(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("templatesCreateWithAi")));
  ASSERT_NE(app.waitShown("templateAiRequest", 10000), nullptr);
  EXPECT_EQ(app.shown("templateName"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto("templateAiRequest", "Een uitnodiging voor de ouderavond"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("templateAiGenerate")));
  ASSERT_NE(app.waitShown("templateAiApply", 15000), nullptr) << editor()->error().toStdString();
  EXPECT_EQ(app.shown("templateProposalName")->property("text").toString(), "Uitnodiging ouderavond");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateAiApply")));
  ASSERT_NE(app.waitShown("templateApplyYes", 5000), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateApplyYes")));
  ASSERT_NE(app.waitShown("templateDraftSave", 5000), nullptr);
  ASSERT_NE(app.waitShown("configText_name"), nullptr);
  app.harness->settle(150);
  (void)app.harness->screenshot("admin-templates-ai-draft");
  // The draft's sample as pages: one too long is refused before it is
  // decoded, and leaves no copy; the next one shows from a private copy.
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateDraftPreview")));
  ASSERT_NE(app.waitShown("templateError", 15000), nullptr);
  EXPECT_EQ(app.shown("templateError")->property("text").toString().toStdString(),
            foundation::L10n::localized("FILE.UNAVAILABLE"));
  const auto isSample = [](const std::filesystem::path& file) { return file.filename() == "sample.docx"; };
  EXPECT_TRUE(std::none_of(editor()->previewFiles().begin(), editor()->previewFiles().end(), isSample));
  ASSERT_TRUE(idle(editor()));
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateDraftPreview")));
  ASSERT_NE(app.waitShown("templatePdf", 30000), nullptr) << editor()->error().toStdString();
  const auto& shownFiles = editor()->previewFiles();
  const auto found = std::find_if(shownFiles.begin(), shownFiles.end(), isSample);
  ASSERT_NE(found, shownFiles.end());
  const std::filesystem::path sample = *found;
  EXPECT_EQ(sample.parent_path().parent_path().filename(), "native-preview");
  EXPECT_TRUE(std::filesystem::is_regular_file(sample));
  app.harness->settle(400);
  (void)app.harness->screenshot("admin-templates-ai-draft-sample");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templatePagesClose")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateDraftSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->editorModel() == nullptr; }, 15000));
  // The editor's copy went with it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(sample.parent_path()); }, 5000));
  const auto authoring = callsOf("authorDocumentTemplateWithAi");
  ASSERT_EQ(authoring.size(), 4u);
  EXPECT_EQ(authoring[3].string("action"), "save");
  EXPECT_EQ(authoring[3].string("revision"), "r7");
  EXPECT_EQ(authoring[3].member("draft")->string("name"), "Uitnodiging ouderavond");
  EXPECT_EQ(authoring[3].string("tenant"), "lokaal");

  // A school's templates from its row: a board administrator only reads them.
  admin->select("scholen");
  ASSERT_NE(app.waitShown("adminTemplates_lokale-school"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("adminTemplates_lokale-school")));
  ASSERT_NE(app.waitShown("templatesScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen() && screen()->hasScope() && !screen()->busy(); }, 10000))
      << (screen() ? screen()->error().toStdString() : std::string());
  EXPECT_TRUE(screen()->isSchool());
  EXPECT_FALSE(screen()->canEdit());
  EXPECT_EQ(app.shown("templatesUpload"), nullptr);
  EXPECT_NE(app.waitShown("templatesEmpty"), nullptr);
}

// On the embedded backend's own template handlers: a template written with
// the local model is saved as a Word file into the tenant's list, and an
// uploaded Word file is adopted and analysed into its placeholders.
TEST_F(TemplatesRoadTest, TheEmbeddedBackendWritesATemplateWithTheLocalModelAndAnalysesAnUpload) {
  const std::string draft = R"({"name": "Uitnodiging ouderavond", "description": "Voor de ouderavond",
                                "paragraphs": [{"text": "Beste {ouder}, welkom op de ouderavond."}],
                                "fields": [{"name": "ouder", "title": "Naam van de ouder", "type": "text"}]})";
  modelServer.route("POST", "/api/chat", corvane::testing::LoopbackServer::ndjson({testing::modelAnswerLine(draft)}));
  ASSERT_NO_FATAL_FAILURE(signInAsBoard(false));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_templates", 10000)));
  ASSERT_NE(app.waitShown("templatesRow_0", 10000), nullptr) << screen()->error().toStdString();

  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->busy(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("templatesCreateWithAi")));
  ASSERT_NE(app.waitShown("templateAiRequest", 10000), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto("templateAiRequest", "Een uitnodiging voor de ouderavond"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("templateAiGenerate")));
  ASSERT_NE(app.waitShown("templateAiApply", 15000), nullptr) << editor()->error().toStdString();
  EXPECT_EQ(app.shown("templateProposalName")->property("text").toString(), "Uitnodiging ouderavond");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateAiApply")));
  ASSERT_NE(app.waitShown("templateApplyYes", 5000), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateApplyYes")));
  ASSERT_NE(app.waitShown("templateDraftSave", 5000), nullptr);
  app.harness->settle(150);
  (void)app.harness->screenshot("admin-templates-local-ai-draft");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templateDraftSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->editorModel() == nullptr; }, 15000))
      << (editor() ? editor()->error().toStdString() : std::string());
  // Saved by the embedded backend: the entry and its Word file.
  JSONValue list = storedTemplates();
  ASSERT_EQ(list.arrayValue()->size(), 2u);
  const JSONValue written = list.arrayValue()->back();
  EXPECT_EQ(written.string("name"), "Uitnodiging ouderavond");
  EXPECT_EQ(written.member("fields")->element(0)->string("name"), "ouder");
  const auto stored = app.local().storage().getBytes(written.string("storagePath").value_or(""), 8 << 20);
  EXPECT_EQ(std::string(stored.begin(), stored.begin() + 2), "PK");
  ASSERT_NE(app.waitShown("templatesRow_1", 10000), nullptr);
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-templates-local-ai-saved");

  // An upload: stored, adopted and analysed by the embedded backend.
  const std::filesystem::path chosen = temp.path() / "Verslag.docx";
  {
    std::ofstream out(chosen, std::ios::binary);
    out << wordFile();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->busy(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("templatesUpload")));
  QObject* picker = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* loader = testing::findItemBelow(app.harness->window()->contentItem(), [](QQuickItem* i) {
      return i->objectName() == "templatesFilePickerLoader";
    });
    picker = loader ? loader->property("item").value<QObject*>() : nullptr;
    return picker != nullptr;
  }, 5000));
  picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
  QMetaObject::invokeMethod(picker, "accepted");
  QMetaObject::invokeMethod(picker, "close");
  ASSERT_NE(app.waitShown("templateEditor", 15000), nullptr) << screen()->error().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->hasScope() && !editor()->busy(); }, 15000));
  list = storedTemplates();
  ASSERT_EQ(list.arrayValue()->size(), 3u);
  EXPECT_EQ(list.arrayValue()->back().string("name"), "Verslag");
  EXPECT_TRUE(list.arrayValue()->back().member("fields")->isArray());
  EXPECT_TRUE(editor()->error().isEmpty()) << editor()->error().toStdString();
}

}  // namespace
}  // namespace corvane::app::admin
