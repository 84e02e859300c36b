// The document template operations on both backends (the scope of the
// tenant and of a school, the guarded save with its file adoption, the
// upload with its storage object, media record and analysis, the download
// rule, the audience options) and the editor's model: its details saved,
// a refused edit kept, and the AI draft applied and saved by the backend;
// the screens' operations in the administration's operation frame (one at
// a time, a failure's message through the administration texts, the
// latest load's answer shown).

#include <gtest/gtest.h>

#include <mutex>

#include <QSignalSpy>
#include <QTest>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/templates/template_editor_model.h"
#include "admin/templates/template_operations.h"
#include "admin/templates/templates_list_model.h"
#include "admin_fixture.h"
#include "corvane/backend/object_storage.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Has no `visualType` and no `surveyJson`, so tests can see the editor fill in the defaults. The
// path lies in the tenant's own folder, which the download test relies on.
JSONValue entry(const std::string& id, const std::string& name) {
  return JSONValue::object({{"id", id},
                            {"name", name},
                            {"description", ""},
                            {"enabled", true},
                            {"storagePath", "tenantDocs/schoola/adminDocs/files/" + id + "/" + id + "-x.docx"},
                            {"fields", JSONValue::parse(R"([{"name": "naam", "title": "Naam", "type": "text"}])")}});
}

// Runs against each backend of the suite at the end. The backend's callables are replaced by fakes
// that record their input, so tests can check what was sent and how often.
class TemplatesModelTest : public AdminFixture {
 protected:
  // Seeds one tenant template, the right of "badmin" to update tenant records, a published school
  // without templates and a school that is still a draft. The number among the departments is
  // there to be skipped on loading.
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    put(defaultDb(), "tenants/ta",
        {{"tenant", DocumentValue(kTenant)},
         {"titel", DocumentValue("School A")},
         {"_fl_meta_", DocumentValue(cmsMeta("tenant"))},
         {"branding", DocumentValue(DocumentData{{"documentTemplates", DocumentValue::fromJSON(JSONValue::array({entry("t1", "Brief")}))}})}});
    put(defaultDb(), "permissies/badmin",
        {{"default", DocumentValue::fromJSON(JSONValue::parse(R"({"tenants": {"update": {"tenantRecords": true}}})"))}});
    put(tenantDb(), "scholen/s1",
        {{"naam", DocumentValue("Noord")},
         {"afdelingen", DocumentValue::fromJSON(JSONValue::parse(R"(["Onderbouw", 3, "Bovenbouw"])"))},
         {"_fl_meta_", DocumentValue(cmsMeta("scholen"))}});
    put(tenantDb(), "scholen/draft", {{"_fl_meta_", DocumentValue(cmsMeta("scholen", "draft"))}});
    // Answers with `adoptSucceeds`, so a test can make the backend decline and watch that nothing
    // is written.
    registerCallable("adoptDocumentTemplateFiles", [this](const JSONValue& data) {
      std::lock_guard lock(mutex);
      adopted.push_back(data);
      return JSONValue::object({{"success", adoptSucceeds}});
    });
    registerCallable("releaseDocumentTemplateFiles", [this](const JSONValue& data) {
      std::lock_guard lock(mutex);
      released.push_back(data);
      return JSONValue::object();
    });
    // Returns one date field; an uploaded entry holding one field therefore shows that the
    // analysis was used.
    registerCallable("analyseerWordTemplate", [](const JSONValue&) {
      return JSONValue::parse(R"({"fields": [{"name": "datum", "title": "Datum", "type": "date"}]})");
    });
  }

  // A model in the role that may edit the tenant's list but not a school's, as the scope test
  // shows.
  std::unique_ptr<NativeAdminModel> board() {
    auto model = makeModel({"badmin"});
    model->setSchools({{"s1", "Noord"}, {"s2", "Zuid"}});
    return model;
  }
  backend::ObjectStorage& storage() { return store_->backend().storage(); }
  // Gives a null value when the document, its branding or the list is missing. `!data` is tested
  // before the iterator, because without a document the iterator is a default one that may not be
  // compared.
  JSONValue storedList(backend::DocumentDatabase& db, const std::string& path) {
    const auto data = read(db, path);
    const auto it = data ? data->find("branding") : DocumentData::const_iterator{};
    if (!data || it == data->end()) return JSONValue();
    const auto* list = it->second.member("documentTemplates");
    return list ? list->toJSON() : JSONValue();
  }
  // False when nothing is thrown or the code differs. Any other exception passes through and fails
  // the test with its own message.
  static bool refusedAs(const std::function<void()>& operation, foundation::FileFailureCode code) {
    try {
      operation();
    } catch (const foundation::FileFailure& failure) {
      return failure.code() == code;
    }
    return false;
  }
  // Returns "none" for success and "other" for a foreign exception, so a failed comparison tells
  // which of the two happened.
  static std::string adminMessage(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const AdminFailure& failure) {
      return failure.message();
    } catch (...) {
      return "other";
    }
    return "none";
  }

  // Guards the two lists below, which the fakes can fill from job threads while the test reads
  // them.
  std::mutex mutex;
  std::vector<JSONValue> adopted;
  std::vector<JSONValue> released;
  bool adoptSucceeds = true;
};

TEST_P(TemplatesModelTest, ScopesFollowTheRolesAndTheSchoolRecord) {
  struct Case {
    std::vector<std::string> roles;
    std::string school;
    bool loads;
    bool canEdit;
  };
  // The tenant's list opens for "badmin" and not for "admin". School s1 can be edited by "admin"
  // and "super", while "badmin" may just look. The draft school, an id with a dot and one of 129
  // characters are refused for a role that does get s1.
  const std::vector<Case> cases{
      {{"badmin"}, "", true, true},       {{"admin"}, "", false, false},     {{"admin"}, "s1", true, true},
      {{"badmin"}, "s1", true, false},    {{"super"}, "s1", true, true},     {{"admin"}, "draft", false, false},
      {{"admin"}, "s1.x", false, false},  {{"admin"}, std::string(129, 'a'), false, false},
  };
  for (const auto& c : cases) {
    auto model = makeModel(c.roles);
    model->setSchools({{"s1", "Noord"}});
    SCOPED_TRACE(c.roles.front() + " / " + c.school);
    if (!c.loads) {
      // A refusal must be a `FileFailure` with this code; returning a scope that cannot be edited
      // would not do.
      EXPECT_TRUE(refusedAs([&] { documentTemplateScope(*model, c.school); }, foundation::FileFailureCode::unavailable));
      continue;
    }
    const auto scope = documentTemplateScope(*model, c.school);
    EXPECT_EQ(scope.canEdit, c.canEdit);
    EXPECT_EQ(scope.school, c.school);
    if (c.school.empty()) {
      ASSERT_EQ(scope.templates.arrayValue()->size(), 1u);
      EXPECT_EQ(scope.templates.arrayValue()->front().string("name"), "Brief");
    } else {
      EXPECT_TRUE(scope.templates.arrayValue()->empty());
      // The seeded list was "Onderbouw", 3, "Bovenbouw": the number is dropped and the order kept.
      EXPECT_EQ(scope.departments, (std::vector<std::string>{"Onderbouw", "Bovenbouw"}));
    }
  }
}

TEST_P(TemplatesModelTest, ASaveAdoptsTheFilesAndRefusesAListChangedElsewhere) {
  auto model = board();
  const auto scope = documentTemplateScope(*model, "");
  // A copy is changed, so `scope` still holds the list as loaded. The save needs both: the new
  // list and the old one to compare with the store.
  JSONValue list = scope.templates;
  list.push_back(entry("t2", "Factuur"));
  saveDocumentTemplates(*model, list, scope);
  EXPECT_EQ(storedList(defaultDb(), "tenants/ta"), list);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(adopted.size(), 1u);
    // Adoption gets the ids of the whole new list, t1 included, not just the added one.
    EXPECT_EQ(*adopted.front().member("fileIds"), JSONValue::array({"t1", "t2"}));
    EXPECT_EQ(adopted.front().string("env"), "production");
    EXPECT_EQ(released.size(), 1u);
  }
  // The same (now stale) scope may not write again: nothing changes.
  EXPECT_EQ(adminMessage([&] { saveDocumentTemplates(*model, scope.templates, scope); }),
            "Dit is intussen elders gewijzigd. Laad opnieuw en probeer het nog eens.");
  // Still the list of the first save: the refused one wrote nothing.
  EXPECT_EQ(storedList(defaultDb(), "tenants/ta"), list);

  // An adoption the backend does not confirm writes nothing.
  adoptSucceeds = false;
  // A new scope is needed here, or the save would be refused as stale before the adoption's answer
  // mattered.
  const auto fresh = documentTemplateScope(*model, "");
  EXPECT_EQ(adminMessage([&] { saveDocumentTemplates(*model, JSONValue::array({entry("t3", "C")}), fresh); }),
            "Opslaan is niet gelukt. Controleer de naam, de omschrijving, het formulier en de doelgroep.");
  EXPECT_EQ(storedList(defaultDb(), "tenants/ta"), list);

  // 101 entries are refused before any call.
  JSONValue many = JSONValue::array();
  // One more than the 100 entries a list may hold.
  for (int i = 0; i < 101; ++i) many.push_back(entry("m" + std::to_string(i), "M"));
  // Counted beforehand, because the earlier saves already called the adoption; an equal count
  // afterwards shows that this refusal comes first.
  const std::size_t calls = adopted.size();
  EXPECT_TRUE(refusedAs([&] { saveDocumentTemplates(*model, many, fresh); }, foundation::FileFailureCode::unavailable));
  EXPECT_EQ(adopted.size(), calls);
}

TEST_P(TemplatesModelTest, AnUploadStoresTheFileItsRecordAndTheAnalysedEntry) {
  auto model = makeModel({"admin"});
  model->setSchools({{"s1", "Noord"}});
  const auto scope = documentTemplateScope(*model, "s1");
  // Filler bytes are enough, as the analysis is a fake that does not look at them.
  const core::Bytes bytes(1024, 7);
  // The colon and the question mark are replaced by underscores, giving "Plan_ week_.DOCX". The
  // extension is accepted in capitals and stays so in the file name.
  const std::string id = uploadDocumentTemplate(*model, storage(), bytes, "Plan: week?.DOCX", scope);
  const JSONValue list = storedList(tenantDb(), "scholen/s1");
  ASSERT_EQ(list.arrayValue()->size(), 1u);
  const JSONValue& stored = list.arrayValue()->front();
  EXPECT_EQ(stored.string("id"), id);
  EXPECT_EQ(stored.string("name"), "Plan_ week_");
  EXPECT_EQ(stored.string("fileName"), "Plan_ week_.DOCX");
  // The id appears twice in the full path: as the folder and as the prefix of the file.
  const std::string folder = "tenantDocs/schoola/adminDocs/files/" + id + "/";
  EXPECT_EQ(stored.string("storagePath"), folder + id + "-Plan_ week_.DOCX");
  EXPECT_EQ(stored.member("fields")->arrayValue()->size(), 1u);
  EXPECT_EQ(storage().getBytes(folder + id + "-Plan_ week_.DOCX", kMaxTemplateFileBytes), bytes);
  // The media record sits in the default database under the same id, while the list itself is
  // stored in the tenant's database.
  const auto media = read(defaultDb(), "bestanden/" + id);
  ASSERT_TRUE(media.has_value());
  // The record names the folder with its closing slash, not the file.
  EXPECT_EQ(media->at("storagePath").toJSON(), JSONValue(folder));
  EXPECT_EQ(media->at("visibility").toJSON(), JSONValue("admin"));
  EXPECT_TRUE(read(defaultDb(), "folders/" + std::string(kTenant)).has_value());

  // The refusals: not a .docx, empty, too large.
  const auto again = documentTemplateScope(*model, "s1");
  // Wrong extension, no bytes, and one byte above the limit. All three give the same message, so
  // the user reads one rule whatever was wrong.
  for (const auto& [name, size] : std::vector<std::pair<std::string, std::size_t>>{
           {"plan.pdf", 10}, {"plan.docx", 0}, {"plan.docx", static_cast<std::size_t>(kMaxTemplateFileBytes) + 1}}) {
    EXPECT_EQ(adminMessage([&] { uploadDocumentTemplate(*model, storage(), core::Bytes(size, 1), name, again); }),
              std::string("Het sjabloon kon niet worden opgeslagen. Kies een .docx-bestand van hoogstens 8 MB."))
        << name << " " << size;
  }
}

TEST_P(TemplatesModelTest, DownloadsComeOnlyFromTheTenantsOwnFolders) {
  auto model = board();
  // Stored at the very path that `entry("t1", ...)` carries, so the first download finds it.
  storage().putBytes("tenantDocs/schoola/adminDocs/files/t1/t1-x.docx", core::byteView("PK-docx"));
  const auto file = downloadDocumentTemplate(*model, storage(), entry("t1", "Brief"));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(file.extension(), ".docx");
  // The downloaded copy may not be readable for other users of the machine.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_read, std::filesystem::perms::none);
  // The file stays on disk after the call, so the test removes it.
  std::filesystem::remove(file);
  // Another tenant's folder, a path that starts in the own folder but climbs out with "..", and
  // one outside the tenant folders. The second shows that comparing the start of the path is not
  // enough.
  for (const std::string path : {"tenantDocs/other/adminDocs/files/t1/x.docx",
                                 "tenantDocs/schoola/adminDocs/files/../../other/x.docx", "elders/x.docx"}) {
    JSONValue foreign = entry("t1", "Brief");
    foreign["storagePath"] = path;
    EXPECT_TRUE(refusedAs([&] { downloadDocumentTemplate(*model, storage(), foreign); },
                          foundation::FileFailureCode::unavailable))
        << path;
  }
}

TEST_P(TemplatesModelTest, TheAudienceListsTheActivePeopleOfTheSchool) {
  // Adds a person linked to s1 through either a list of schools or a single reference. An absent
  // `active` or `expiry` leaves the field out, which differs from storing false or a past time.
  const auto person = [&](const std::string& path, const std::string& name, const char* schoolField,
                          std::optional<bool> active, std::optional<backend::Timestamp> expiry) {
    DocumentData data{{"naam", DocumentValue(name)},
                      {"email", DocumentValue(name + "@school.nl")},
                      {"_fl_meta_", DocumentValue(cmsMeta(path.substr(0, path.find('/'))))}};
    // Compared as text: two `const char*` values would compare their addresses.
    if (std::string_view(schoolField) == "alleVestigingen")
      data["alleVestigingen"] = DocumentValue(DocumentValue::Array{ref(kTenant, "scholen/s1")});
    else
      data["school"] = ref(kTenant, "scholen/s1");
    if (active) data["isActive"] = DocumentValue(*active);
    if (expiry) data["vervaltOp"] = DocumentValue(*expiry);
    put(tenantDb(), path, std::move(data));
  };
  const auto now = backend::Timestamp::fromTimePoint(std::chrono::system_clock::now());
  // Zoe has neither flag nor expiry and counts as active. Uit is switched off. Anna expires in an
  // hour and is listed, Verlopen expired a second ago and is not.
  person("medewerkers/m1", "Zoe", "alleVestigingen", std::nullopt, std::nullopt);
  person("medewerkers/m2", "Uit", "alleVestigingen", false, std::nullopt);
  person("leerlingen/l1", "Anna", "school", true, backend::Timestamp{now.seconds + 3600, 0});
  person("leerlingen/l2", "Verlopen", "school", std::nullopt, backend::Timestamp{now.seconds - 1, 0});
  auto model = makeModel({"admin"});
  const JSONValue options = documentTemplateAudience(*model, "s1", {"Onderbouw"});
  // Bob is not added in this test but comes with the fixture's data. The order Anna, Bob, Zoe
  // follows the names, not the collections.
  const JSONValue expected = JSONValue::parse(
      R"j([{"path": "leerlingen/l1", "name": "Anna (Anna@school.nl)"}, {"path": "leerlingen/l-bob", "name": "Bob (bob@school.nl)"}, {"path": "medewerkers/m1", "name": "Zoe (Zoe@school.nl)"}])j");
  EXPECT_EQ(options.member("people")->jsonString(), expected.jsonString());
  EXPECT_EQ(*options.member("departments"), JSONValue::array({"Onderbouw"}));
  // Without a school there are no people to choose from.
  EXPECT_TRUE(documentTemplateAudience(*model, "", {})["people"].arrayValue()->empty());
}

TEST_P(TemplatesModelTest, TheEditorSavesItsDetailsAndKeepsARefusedEdit) {
  auto model = board();
  AdminTexts texts("nl");
  // The constructor starts the load, so the test must wait for the scope before it reads any
  // detail. The model and texts are passed as pointers and are declared first to outlive the
  // editor.
  TemplateEditorModel editor({model.get(), &storage(), &texts}, "", std::string("t1"));
  QSignalSpy finished(&editor, &TemplateEditorModel::finished);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.hasScope(); }, 10000));
  EXPECT_EQ(editor.description(), "");
  EXPECT_EQ(editor.visualType(), "overig");
  EXPECT_FALSE(editor.hasChanges());  // the defaults filled in count as loaded

  // Changes are judged against the loaded value, not by whether a setter was called: "Brief" typed
  // back counts as unchanged.
  editor.setName("Brief ");
  editor.setName("Brief");
  EXPECT_FALSE(editor.hasChanges());
  // 121 characters is one too many. `canSave()` still allows the attempt, and `save()` itself
  // refuses it; the error is there at once, without waiting for a job.
  editor.setName(QString(121, 'x'));
  ASSERT_TRUE(editor.canSave());
  editor.save();
  EXPECT_EQ(editor.error().toStdString(), texts.text("BRANDING.SAVE_ERROR"));
  EXPECT_EQ(editor.name(), QString(121, 'x'));  // kept for another try

  editor.setName("  Nieuwe brief ");
  editor.setVisualType("brief");
  // The load has its own `finished`, so the wait looks for growth beyond this count instead of a
  // fixed number.
  const int before = finished.count();
  editor.save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > before && !editor.busy(); }, 10000));
  const JSONValue stored = storedList(defaultDb(), "tenants/ta").arrayValue()->front();
  // The spaces around the name were trimmed, and the title of the form follows the new name.
  EXPECT_EQ(stored.string("name"), "Nieuwe brief");
  EXPECT_EQ(stored.string("visualType"), "brief");
  EXPECT_EQ(stored.member("surveyJson")->string("title"), "Nieuwe brief");
  // After the save the stored version is the one to compare with, so the same name no longer
  // counts as a change.
  EXPECT_FALSE(editor.hasChanges());
  EXPECT_TRUE(editor.error().isEmpty());
}

TEST_P(TemplatesModelTest, ClosingAsksOnlyWhileTheTemplateDiffersFromTheLoadedOne) {
  auto model = board();
  AdminTexts texts("nl");
  TemplateEditorModel editor({model.get(), &storage(), &texts}, "", std::string("t1"));
  QSignalSpy closed(&editor, &TemplateEditorModel::closed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.hasScope(); }, 10000));
  // Taken after the load, to type exactly this value back later.
  const QString loaded = editor.name();

  // Changed: the question first; staying keeps the edit.
  editor.setName("Andere brief");
  editor.close();
  EXPECT_TRUE(editor.leaveAsked());
  // While the question is open the owner hears nothing, so it keeps the editor.
  EXPECT_EQ(closed.count(), 0);
  editor.cancelLeave();
  EXPECT_FALSE(editor.leaveAsked());
  EXPECT_EQ(editor.name(), "Andere brief");

  // Typed back to what was loaded: no change, so it closes at once.
  editor.setName(loaded);
  editor.close();
  EXPECT_FALSE(editor.leaveAsked());
  EXPECT_EQ(closed.count(), 1);

  // Leaving after the question drops the edit without a save.
  editor.setVisualType("brief");
  editor.close();
  ASSERT_TRUE(editor.leaveAsked());
  editor.leave();
  EXPECT_FALSE(editor.leaveAsked());
  // `closed` is only a signal here: no owner drops the editor, so one object can be closed twice
  // and the count reaches two.
  EXPECT_EQ(closed.count(), 2);
  EXPECT_EQ(storedList(defaultDb(), "tenants/ta").arrayValue()->front().string("name"), "Brief");  // nothing written
}

TEST_P(TemplatesModelTest, AnAiDraftIsAppliedAfterTheProposalAndSavedByTheBackend) {
  std::vector<JSONValue> calls;
  // The lambda holds `calls` by reference, so the list is declared before the editor that triggers
  // the calls.
  registerCallable("authorDocumentTemplateWithAi", [&](const JSONValue& data) {
    {
      // Locked in its own block, so that the answer is built without the lock.
      std::lock_guard lock(mutex);
      calls.push_back(data);
    }
    // The proposal brings revision r1, which the save must send back. Any other action gets an
    // empty object.
    if (data.string("action") == "propose")
      return JSONValue::parse(R"({"revision": "r1", "draft": {"name": "Uitnodiging", "paragraphs": [{"text": "Beste ouders"}]}})");
    return JSONValue::object();
  });
  auto model = board();
  AdminTexts texts("nl");
  // No id: the editor starts on a new template instead of a stored one.
  TemplateEditorModel editor({model.get(), &storage(), &texts}, "", std::nullopt);
  QSignalSpy closed(&editor, &TemplateEditorModel::closed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.hasScope(); }, 10000));
  // Both ends of the rule are tried through the editor: a request of blanks, then one character
  // above the 10000 allowed.
  editor.setRequest("  \n ");
  EXPECT_FALSE(editor.canGenerate());
  editor.setRequest(QString(10001, 'a'));
  EXPECT_FALSE(editor.canGenerate());
  editor.setRequest("Een uitnodiging voor de ouderavond");
  ASSERT_TRUE(editor.canGenerate());
  editor.generate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.hasProposal(); }, 10000));
  EXPECT_EQ(editor.proposalParagraphs(), QStringList{"Beste ouders"});
  // A proposal that is not yet applied already counts as a change.
  EXPECT_TRUE(editor.hasChanges());

  editor.askApply();
  EXPECT_TRUE(editor.applyAsked());
  // Applying takes over the draft on the screen and sends nothing; the backend is called again
  // only by `saveDraft()`. That is why two calls are expected below.
  editor.apply();
  EXPECT_TRUE(editor.savingAi());
  EXPECT_EQ(editor.draft().string("name"), "Uitnodiging");
  editor.saveDraft();
  // A saved draft closes the editor by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 10000));
  std::lock_guard lock(mutex);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].member("revision"), nullptr);  // a proposal sends none
  EXPECT_EQ(calls[0].string("prompt"), "Een uitnodiging voor de ouderavond");
  EXPECT_EQ(calls[1].string("action"), "save");
  EXPECT_EQ(calls[1].string("revision"), "r1");
  EXPECT_EQ(calls[1].member("draft")->string("name"), "Uitnodiging");
  EXPECT_EQ(calls[1].string("tenant"), kTenant);
  // The administration's flag must be free again once the save has ended.
  EXPECT_FALSE(model->busy());
}

TEST_P(TemplatesModelTest, WhileAnotherOperationRunsTheScreensStartNothing) {
  auto model = board();
  AdminTexts texts("nl");
  TemplatesListModel list({model.get(), &storage(), &texts}, "");
  // Both screens must have finished loading, or `busy()` could be true because of a load and not
  // because of the claimed flag.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasScope() && !list.busy(); }, 10000));
  TemplateEditorModel editor({model.get(), &storage(), &texts}, "", std::string("t1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.hasScope() && !editor.busy(); }, 10000));
  editor.setName("Nieuwe brief");
  ASSERT_TRUE(editor.canSave());

  // Another screen's operation holds the administration's busy flag: the
  // save and the deletion are refused plainly, nothing is written and the
  // edit stays.
  ASSERT_TRUE(model->claimBusy());
  editor.save();
  // The question is needed first, because `confirmDelete()` does nothing without an id. The list's
  // own `working_` is false, so it is the operation frame that refuses.
  list.askDelete(0);
  list.confirmDelete();
  EXPECT_TRUE(editor.error().isEmpty());
  EXPECT_TRUE(list.error().isEmpty());
  EXPECT_EQ(editor.name(), "Nieuwe brief");
  // Gives a job that was started by mistake the time to reach the backend before the check.
  QTest::qWait(50);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(adopted.empty());
  }
  EXPECT_EQ(storedList(defaultDb(), "tenants/ta").arrayValue()->size(), 1u);
  model->setBusy(false);

  // Its own second call while the first runs is refused as well: one save.
  QSignalSpy finished(&editor, &TemplateEditorModel::finished);
  // The first save claims the flag at once, before its job has ended, so the second save and the
  // preview find it taken.
  editor.save();
  EXPECT_TRUE(editor.busy());
  editor.save();
  editor.previewTemplate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0 && !editor.busy(); }, 10000));
  EXPECT_TRUE(editor.error().isEmpty()) << editor.error().toStdString();
  EXPECT_EQ(storedList(defaultDb(), "tenants/ta").arrayValue()->front().string("name"), "Nieuwe brief");
  std::lock_guard lock(mutex);
  // Each save asks for one adoption, so one recorded call means that one save ran.
  EXPECT_EQ(adopted.size(), 1u);
  EXPECT_FALSE(model->busy());
}

TEST_P(TemplatesModelTest, AFailedSaveShowsTheAdministrationsMessageAndKeepsTheEdit) {
  auto model = board();
  AdminTexts texts("nl");
  TemplateEditorModel editor({model.get(), &storage(), &texts}, "", std::string("t1"));
  // The scope must be loaded before the store changes below, so that the editor holds the old
  // list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.hasScope() && !editor.busy(); }, 10000));
  editor.setName("Nieuwe brief");
  // The list changes elsewhere after the editor loaded it.
  put(defaultDb(), "tenants/ta",
      {{"tenant", DocumentValue(kTenant)},
       {"titel", DocumentValue("School A")},
       {"_fl_meta_", DocumentValue(cmsMeta("tenant"))},
       {"branding", DocumentValue(DocumentData{{"documentTemplates",
                                                DocumentValue::fromJSON(JSONValue::array({entry("t1", "Elders")}))}})}});
  // Made after the load, so its count starts at zero and the first `finished` is that of the save.
  QSignalSpy finished(&editor, &TemplateEditorModel::finished);
  editor.save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0 && !editor.busy(); }, 10000));
  // Read from the texts and not written out, so the test follows a change of wording.
  const std::string changed = model->adminText("NATIVE.CHANGED_ELSEWHERE");
  EXPECT_EQ(editor.error().toStdString(), changed);
  // The administration's message bar says the same.
  EXPECT_EQ(model->error(), std::optional<std::string>(changed));
  EXPECT_EQ(editor.name(), "Nieuwe brief");
  EXPECT_TRUE(editor.hasChanges());
  // The change made elsewhere survives; the editor's name was not written over it.
  EXPECT_EQ(storedList(defaultDb(), "tenants/ta").arrayValue()->front().string("name"), "Elders");
  EXPECT_FALSE(model->busy());
}

TEST_P(TemplatesModelTest, TheListShowsItsLatestLoad) {
  auto model = board();
  AdminTexts texts("nl");
  // The list loads as it is made; a load started meanwhile overtakes it.
  TemplatesListModel list({model.get(), &storage(), &texts}, "");
  put(defaultDb(), "tenants/ta",
      {{"tenant", DocumentValue(kTenant)},
       {"titel", DocumentValue("School A")},
       {"_fl_meta_", DocumentValue(cmsMeta("tenant"))},
       {"branding", DocumentValue(DocumentData{{"documentTemplates", DocumentValue::fromJSON(JSONValue::array(
                                                                          {entry("t1", "Brief"), entry("t2", "Factuur")}))}})}});
  list.load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.rows().size() == 2 && !list.busy(); }, 10000));
  // Leaves time for a late answer of the first load. If that were not dropped, it could bring the
  // list back to one row.
  QTest::qWait(50);
  EXPECT_EQ(list.rows().size(), 2);
  EXPECT_TRUE(list.error().isEmpty());
}

TEST_P(TemplatesModelTest, AnEditorClosedWhileItSavesLeavesTheAdministrationFree) {
  auto model = board();
  AdminTexts texts("nl");
  // Held by pointer, so the test can destroy the editor in the middle of its save.
  auto editor = std::make_unique<TemplateEditorModel>(TemplateEditorModel::Services{model.get(), &storage(), &texts}, "",
                                                      std::string("t1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasScope() && !editor->busy(); }, 10000));
  editor->setName("Nieuwe brief");
  editor->save();
  // Makes sure the save is still running; otherwise the rest would prove nothing.
  ASSERT_TRUE(editor->busy());
  // Gone before its answer: the answer is dropped and busy is given back.
  editor.reset();
  // Runs the event loop, so an answer that was already queued is handled before the flag is
  // checked. Whether the save reached the store is left open and not checked.
  QTest::qWait(50);
  EXPECT_FALSE(model->busy());
  // A new list on the same model must load without an error, which shows that the administration
  // still works afterwards.
  TemplatesListModel list({model.get(), &storage(), &texts}, "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasScope() && !list.busy(); }, 10000));
  EXPECT_TRUE(list.error().isEmpty()) << list.error().toStdString();
}

// Runs every test of the fixture on the local store and on the Firebase one; `backendName` puts
// the backend in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, TemplatesModelTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
