// The central knowledge editor's working copy: text and comma-list fields,
// the scope emptying schools and departments, the audience and school
// toggles, what may be saved, and what Save sends (no empty source address,
// the unknown keys kept, a chosen bundle imported instead of the text).
#include <gtest/gtest.h>

#include <mutex>

#include <QFile>
#include <QTest>

#include "corvane/backend/auth.h"
#include "corvane/backend/local_backend.h"
#include "corvane/testing/temp_dir.h"
#include "corvane/foundation/settings_store.h"
#include "session/auth_client.h"
#include "knowledge/central_knowledge_editor.h"
#include "knowledge/model/knowledge_catalogue.h"

namespace corvane::knowledge {
namespace {

using core::JSONValue;

// Each test drives a CentralKnowledgeEditor on a real CentralKnowledgeModel, with a recording
// lambda in place of the backend's callables. The constructor opens a local backend in a temporary
// folder and signs in an administrator, then hands both to the model. A test that needs rights
// calls loadRights first, because the editor asks the model what this user may choose. It then
// edits the working copy and checks either item() or, once a save has finished, the payload that
// last() finds.
class CentralKnowledgeEditorTest : public ::testing::Test {
 protected:
  CentralKnowledgeEditorTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path() / "backend";
    local = backend::LocalBackend::open(config);
    const std::string uid = local->auth().createUser("anna@example.org", "geheim123").uid;
    (void)local->auth().signInWithCustomToken(local->createCustomToken(uid, JSONValue::object({{"admin", true}})));
    CentralKnowledgeModel::Services services;
    services.backend = local.get();
    services.ownerSignedIn = app::session::ownerSignedInCheck(local->auth(), signIns, {uid, "default"});
    services.tenant = "lokaal";
    // The list call answers with what the test put in access; every other name gets a markdown
    // text, which serves both as the answer to a text request and as a successful save or import.
    services.call = [this](const std::string& name, const JSONValue& payload, std::optional<double>, std::stop_token) {
      std::lock_guard lock(mutex);
      calls.emplace_back(name, payload);
      if (name == "listCentralKnowledge") return access;
      return JSONValue::object({{"markdown", "# Opgeslagen"}});
    };
    model = std::make_unique<CentralKnowledgeModel>(services);
  }

  // Sets access without the lock, so it must run while no call is under way. A failed ASSERT only
  // leaves this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void loadRights(const char* answer) {
    access = JSONValue::parse(answer);
    model->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->adminLoading(); }, 10000));
  }

  // Searches from the back, so the latest call of that name wins, and returns a copy that can be
  // read without the lock. A name that was never called gives a default value.
  JSONValue last(const std::string& name) {
    std::lock_guard lock(mutex);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->first == name) return it->second;
    return JSONValue();
  }

  // Declared before everything that keeps files in it, so the folder is destroyed after them.
  corvane::testing::TempDir temp;
  // Where the window keeps the sign-in tenant ("default": none kept).
  foundation::SettingsStore signIns{temp.path() / "settings.json"};
  std::unique_ptr<backend::LocalBackend> local;
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  JSONValue access = JSONValue::object();
  // Declared last and so destroyed first, while the backend, mutex, calls and access that its
  // callable uses still exist.
  std::unique_ptr<CentralKnowledgeModel> model;
};

TEST_F(CentralKnowledgeEditorTest, FieldsWriteTheWorkingCopyAndTheTenantScopeEmptiesSchoolsAndDepartments) {
  ASSERT_NO_FATAL_FAILURE(loadRights(R"({"access":{"canManageTenantScope":true,"schoolIds":["s1"]},"files":[]})"));
  ManagedKnowledgeDocument stored;
  stored.id = "k1";
  stored.fileName = "regels.md";
  stored.knowledge = JSONValue::parse(
      R"({"title":"Regels","tags":["ICT", 3],"scope":"schools","schoolIds":["s1","s2"],"departments":["Bovenbouw"],"eigen":"blijft"})");
  CentralKnowledgeEditor editor(*model, stored, true);
  EXPECT_FALSE(editor.isNew());
  EXPECT_EQ(editor.text("title"), "Regels");
  // One entry that is no text, here the 3, makes the whole field read as empty instead of showing
  // just "ICT".
  EXPECT_EQ(editor.list("tags"), "");  // not a list of texts
  EXPECT_EQ(editor.list("departments"), "Bovenbouw");
  EXPECT_EQ(editor.status(), "");
  // The stored document has no audience key, so this reads the default.
  EXPECT_TRUE(editor.audience("medewerkers"));
  // Entries are trimmed, empty ones dropped and repeats removed regardless of case, with the first
  // spelling kept: five pieces become "Wiskunde" and "Taal".
  editor.setList("tags", " Wiskunde, wiskunde ,Taal,, ");
  EXPECT_EQ(editor.item().knowledge.member("tags")->jsonString(), R"(["Wiskunde","Taal"])");
  editor.setFileName("ander.md");  // a stored document keeps its file name
  EXPECT_EQ(editor.fileName(), "regels.md");
  // Switching a school off and on again moves it to the end. s2 stays although the rights name
  // only s1.
  editor.setSchool("s1", false);
  editor.setSchool("s1", true);
  EXPECT_EQ(editor.item().knowledge.member("schoolIds")->jsonString(), R"(["s2","s1"])");
  editor.setTenantScope(true);
  EXPECT_EQ(editor.item().knowledge.member("schoolIds")->jsonString(), "[]");
  EXPECT_EQ(editor.item().knowledge.member("departments")->jsonString(), "[]");
  editor.setStatus("published");
  // An unknown status is ignored, so the earlier choice stands.
  editor.setStatus("weg");
  EXPECT_EQ(editor.status(), "published");
  // Changing one audience writes both keys, so the default for "medewerkers" becomes an explicit
  // true.
  editor.setAudience("leerlingen", false);
  EXPECT_EQ(editor.item().knowledge.member("audience")->jsonString(), R"({"leerlingen":false,"medewerkers":true})");
}

TEST_F(CentralKnowledgeEditorTest, SavingNeedsATitleAnAudienceSchoolsAndText) {
  ASSERT_NO_FATAL_FAILURE(loadRights(R"({"access":{"canManageTenantScope":false,"schoolIds":["s1"]},"files":[]})"));
  // The draft starts with school s1 and not the whole tenant, so only the title and the text are
  // still lacking.
  CentralKnowledgeEditor editor(*model, ManagedKnowledgeDocument::newDraft(false, {"s1"}), false);
  EXPECT_FALSE(editor.canSave());  // no title
  editor.setText("title", "  Toetsbeleid  ");
  EXPECT_FALSE(editor.canSave());  // no text
  editor.setMarkdown("  \n ");
  EXPECT_FALSE(editor.canSave());
  editor.setMarkdown("# Toetsen");
  EXPECT_TRUE(editor.canSave());
  // The limit lies between these two lengths: 201 characters are refused, 200 accepted.
  editor.setText("title", QString(201, 'x'));
  EXPECT_FALSE(editor.canSave());
  editor.setText("title", QString(200, 'x'));
  EXPECT_TRUE(editor.canSave());
  // Students alone are no audience outside the school edition.
  editor.setAudience("medewerkers", false);
  EXPECT_FALSE(editor.canSave());
  editor.setAudience("medewerkers", true);
  // This administrator may not choose the whole tenant, nor a school of
  // someone else.
  editor.setTenantScope(true);
  EXPECT_FALSE(editor.tenantScope());
  editor.setSchool("s9", true);
  EXPECT_FALSE(editor.school("s9"));
  // Without the tenant scope at least one school must remain, so removing the only one blocks
  // saving.
  editor.setSchool("s1", false);
  EXPECT_FALSE(editor.canSave());
  editor.setSchool("s1", true);
  EXPECT_TRUE(editor.canSave());
  // A new document's file name is a plain file name.
  for (const char* bad : {"", "../geheim.md", "map/regels.md", "a:b.md", " regels.md"}) {
    editor.setFileName(bad);
    EXPECT_FALSE(editor.canSave()) << bad;
  }
  editor.setFileName("toetsbeleid.md");
  EXPECT_TRUE(editor.canSave());
}

TEST_F(CentralKnowledgeEditorTest, SaveDropsAnEmptySourceAddressKeepsOtherKeysAndABundleIsImportedInstead) {
  ASSERT_NO_FATAL_FAILURE(loadRights(R"({"access":{"canManageTenantScope":true},"files":[]})"));
  // With the tenant scope a draft needs no school, so the empty list does not stand in the way of
  // saving.
  ManagedKnowledgeDocument draft = ManagedKnowledgeDocument::newDraft(true, {});
  draft.knowledge["eigen"] = JSONValue("blijft");
  {
    CentralKnowledgeEditor editor(*model, draft, true);
    editor.setText("title", "Nieuw");
    editor.setText("sourceUrl", "");
    editor.setMarkdown("Tekst");
    bool accepted = false;
    QObject::connect(&editor, &CentralKnowledgeEditor::saved, [&](bool ok) { accepted = ok; });
    // A true result only means that the save has started; the outcome arrives later through the
    // saved signal.
    ASSERT_TRUE(editor.save());
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted; }, 10000));
    const JSONValue sent = last("createCentralKnowledgeMarkdown");
    EXPECT_EQ(sent.member("knowledge")->member("sourceUrl"), nullptr);
    EXPECT_EQ(sent.member("knowledge")->string("eigen"), "blijft");
    EXPECT_EQ(sent.string("markdown"), "Tekst");
  }
  CentralKnowledgeEditor editor(*model, draft, true);
  editor.setText("title", "Bundel");
  const auto path = temp.path() / "bundel.zip";
  QFile out(QString::fromStdString(path.string()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("PK");
  // Closing writes out the buffered bytes before the editor reads the file.
  out.close();
  const auto big = temp.path() / "groot.zip";
  QFile large(QString::fromStdString(big.string()));
  ASSERT_TRUE(large.open(QIODevice::WriteOnly));
  // One byte over the limit is the smallest file that must be refused.
  large.write(QByteArray(static_cast<qsizetype>(kMaxKnowledgeBundleBytes + 1), 'z'));
  large.close();
  editor.chooseBundle(QUrl::fromLocalFile(QString::fromStdString(big.string())));
  EXPECT_FALSE(editor.bundleChosen());
  EXPECT_EQ(model->adminError(), "FILE.UNAVAILABLE");
  editor.chooseBundle(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  EXPECT_TRUE(editor.bundleChosen());
  EXPECT_TRUE(editor.canSave());  // a bundle stands in for the text
  ASSERT_TRUE(editor.save());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 10000));
  const JSONValue imported = last("importCentralKnowledgeBundle");
  // The two bytes of "PK", 0x50 and 0x4B, split into the six-bit values 20, 4 and 44, which are U,
  // E and s, plus one padding sign.
  EXPECT_EQ(imported.string("bundleBase64"), "UEs=");
  EXPECT_EQ(imported.member("knowledge")->string("title"), "Bundel");
}

// No rights are loaded here: fetching the text needs only the id and a document marked as
// editable.
TEST_F(CentralKnowledgeEditorTest, AStoredEditableDocumentLoadsItsText) {
  ManagedKnowledgeDocument stored;
  stored.id = "k1";
  stored.markdownEditable = true;
  stored.knowledge = JSONValue::parse(R"({"title":"Regels"})");
  CentralKnowledgeEditor editor(*model, stored, true);
  editor.loadMarkdown();
  // Loading is already set when loadMarkdown returns, so the wait below cannot pass before the
  // request has begun.
  EXPECT_TRUE(editor.loading());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.loading(); }, 10000));
  EXPECT_EQ(editor.markdown(), "# Opgeslagen");
  EXPECT_EQ(last("getCentralKnowledgeMarkdown").string("fileId"), "k1");
}

}  // namespace
}  // namespace corvane::knowledge
