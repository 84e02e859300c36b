// The lesson editor, worksheet and student lessons models over the
// embedded backend with its callables scripted: a lesson saved new and
// stored, a failed save keeping the draft, the AI edit applied, refused as
// a conflict and stopped; the worksheet edited, saved and downloaded to a
// chosen file; the student's live list.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "corvane/backend/document_database.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/testing/temp_dir.h"
#include "lessons/lesson_editor_model.h"
#include "lessons/lesson_worksheet_model.h"
#include "lessons/student_lessons_model.h"

namespace corvane::lessons {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Gives each test an embedded backend in a temporary folder and a gateway to its callables. A test
// scripts the callables with serve, drives a model, and then looks at the recorded payloads
// through sent.
class LessonModelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir.path();
    local = backend::LocalBackend::open(config);
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
  }
  // Frees a handler that still waits, so a test that failed halfway does not leave it blocked
  // while the backend is taken down.
  void TearDown() override { release(); }

  // Serves `name` with `answer`, remembering every payload.
  void serve(const std::string& name, std::function<JSONValue(const JSONValue&)> answer) {
    local->localFunctions().registerHandler(name, [this, name, answer](const JSONValue& data, const backend::CallContext&) {
      {
        // The lock covers the recording and not the answer, so a handler that blocks does not keep
        // sent from reading.
        std::lock_guard lock(mutex);
        calls[name].push_back(data);
      }
      return answer(data);
    });
  }
  std::vector<JSONValue> sent(const std::string& name) {
    std::lock_guard lock(mutex);
    // A name that was never called gives an empty list, which is how a test proves that no request
    // went out.
    return calls[name];
  }
  // A handler that answers only once released.
  void holdUntilReleased() {
    // Sets held first, so that waitHeld can tell the request has arrived, then sleeps with the
    // mutex given up. released is never set back within a test, so a later call passes straight
    // through.
    std::unique_lock lock(holdMutex);
    held = true;
    holdWake.notify_all();
    holdWake.wait(lock, [&] { return released; });
  }
  void release() {
    std::lock_guard lock(holdMutex);
    released = true;
    holdWake.notify_all();
  }
  bool waitHeld() {
    // Polls with the event loop running instead of sleeping on the condition, so events queued for
    // the model are still handled.
    return QTest::qWaitFor([&] {
      std::lock_guard lock(holdMutex);
      return held;
    }, 5000);
  }

  // These values come back in the saved record: displayName as gemaaktDoor, s1 in "scholen/s1" and
  // emp7 in "medewerkers/emp7". There are no groups, so a student's model made from it as it
  // stands has nothing to listen to.
  app::session::SignedInContext context() const {
    app::session::SignedInContext c;
    c.uid = "u1";
    c.displayName = "Juf Ans";
    c.tenant.tenant = "school-a";
    c.session.schoolID = "s1";
    c.session.profile = DocumentData{{"id", DocumentValue("emp7")}};
    return c;
  }

  // Without an item the model holds a new lesson, which takes the first of the two listed models.
  // The saved callback collects its texts in notices so that a test can count them.
  std::unique_ptr<LessonEditorModel> editor(std::optional<assistants::AssistantItem> item = std::nullopt) {
    LessonEditorModel::Services services;
    services.context = context();
    services.functions = gateway.get();
    services.models = {{"gpt-a", "Model A"}, {"gpt-b", "Model B"}};
    services.saved = [this](const QString& text) { notices.push_back(text); };
    auto m = std::make_unique<LessonEditorModel>(std::move(services), std::move(item));
    m->open();
    return m;
  }

  // Sets the fields that a new lesson still lacks to be complete. The goal ends in an exclamation
  // mark, which the composed prompt turns into a full stop.
  static void fill(LessonEditorModel& m) {
    m.setField("name", "Klimaat");
    m.setField("summary", "Klimaatzones van de aarde");
    m.setField("subject", "Aardrijkskunde");
    m.setField("level", "vmbo 2");
    m.setField("goal", "Ik kan drie klimaatzones noemen!");
    m.setField("structure", "Uitleg en dan oefenen");
  }

  // Differs from a new lesson where the tests look: its own prompts, the second model and the
  // status "review". _fl_meta_ and vervaltOp are there because a save has to leave them out.
  static assistants::AssistantItem storedLesson() {
    return {assistants::ItemKind::lesson, "L1",
            DocumentData{{"naam", DocumentValue("Breuken")},
                         {"beschrijving", DocumentValue("Rekenen met breuken")},
                         {"vakNaam", DocumentValue("Rekenen")},
                         {"niveau", DocumentValue("groep 7")},
                         {"leerdoel", DocumentValue("Ik kan breuken optellen")},
                         {"lesopbouw", DocumentValue("Stap voor stap")},
                         {"model", DocumentValue("gpt-b")},
                         {"systeemPrompt", DocumentValue("Eigen instructie")},
                         {"eerstePrompt", DocumentValue("Hoi!")},
                         {"_fl_meta_", DocumentValue(DocumentData{{"status", DocumentValue("review")}})},
                         {"vervaltOp", DocumentValue("2027")},
                         {"gedeeldMetGroepen", DocumentValue(DocumentValue::Array{})},
                         {"lesvorm", DocumentValue(DocumentData{{"werkblad", DocumentValue(true)}})}}};
  }

  static bool finishedSaving(LessonEditorModel& m) {
    // True once no save is running, whether it worked or failed, so callers check the outcome
    // themselves.
    return QTest::qWaitFor([&] { return !m.saving(); }, 10000);
  }

  // Members are destroyed in reverse order: the gateway goes before the backend it refers to, and
  // the folder goes after both.
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  // Guards calls; held and released belong to holdMutex.
  std::mutex mutex;
  std::map<std::string, std::vector<JSONValue>> calls;
  std::vector<QString> notices;
  std::mutex holdMutex;
  std::condition_variable holdWake;
  bool held = false;
  bool released = false;
};

TEST_F(LessonModelsTest, NewLessonComposesItsPromptAndSavesWithItsCreationKeys) {
  serve("saveLesson", [](const JSONValue&) { return JSONValue::object({{"ok", true}}); });
  auto m = editor();
  EXPECT_TRUE(m->isNew());
  EXPECT_EQ(m->form().value("model").toString(), "gpt-a");  // the first model
  EXPECT_TRUE(m->form().value("firstPrompt").toString().startsWith("Welkom. Ik begeleid je"));
  // The model and first prompt are filled in already, but the fields that fill sets are still
  // empty.
  EXPECT_FALSE(m->complete());
  fill(*m);
  EXPECT_TRUE(m->complete());
  EXPECT_TRUE(m->form().value("systemPrompt").toString().contains("Leerdoel: Ik kan drie klimaatzones noemen."));
  // The spy has to exist before the save starts, or it could miss the signal.
  QSignalSpy finished(m.get(), &LessonEditorModel::finished);
  m->save();
  ASSERT_TRUE(finished.wait(10000));
  const auto saves = sent("saveLesson");
  ASSERT_EQ(saves.size(), 1u);
  const JSONValue& payload = saves[0];
  // A new lesson is published at once, while a stored one keeps its status, as the next test
  // checks.
  EXPECT_EQ(payload.string("status"), "publish");
  EXPECT_EQ(payload.string("tenant"), "school-a");
  EXPECT_EQ(payload.string("env"), "production");
  const JSONValue* record = payload.member("record");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->string("naam"), "Klimaat");
  // gemaaktDoor goes along with a new lesson and is left out for a stored one. References travel
  // as objects with the path under "__ref".
  EXPECT_EQ(record->string("gemaaktDoor"), "Juf Ans");
  EXPECT_EQ(record->string("id"), m->recordId().toStdString());
  EXPECT_EQ(record->member("school")->string("__ref"), "scholen/s1");
  EXPECT_EQ(record->member("gedeeldMetMedewerkers")->arrayValue()->at(0).string("__ref"), "medewerkers/emp7");
  // One save reports once to the saved callback, which the installed services use to reload the
  // library.
  ASSERT_EQ(notices.size(), 1u);
}

TEST_F(LessonModelsTest, StoredLessonKeepsItsPromptsUntilAFieldChangesAndItsStatusOnSave) {
  serve("saveLesson", [](const JSONValue&) { return JSONValue::object({{"ok", true}}); });
  auto m = editor(storedLesson());
  EXPECT_EQ(m->form().value("systemPrompt").toString(), "Eigen instructie");
  EXPECT_EQ(m->form().value("model").toString(), "gpt-b");
  EXPECT_TRUE(m->storedWorksheet());
  m->setField("summary", "Ander");  // does not feed the prompt
  EXPECT_EQ(m->form().value("systemPrompt").toString(), "Eigen instructie");
  // The goal does feed the prompt, so the lesson's own instruction gives way to a composed one.
  m->setField("goal", "Ik kan breuken vermenigvuldigen");
  EXPECT_TRUE(m->form().value("systemPrompt").toString().contains("Leerdoel: Ik kan breuken vermenigvuldigen."));
  m->save();
  ASSERT_TRUE(finishedSaving(*m));
  const auto saves = sent("saveLesson");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].string("status"), "review");
  const JSONValue* record = saves[0].member("record");
  // The status travels beside the record, and the metadata it came from stays out. The group list
  // is sent even though it is empty.
  EXPECT_EQ(record->member("_fl_meta_"), nullptr);
  EXPECT_EQ(record->member("vervaltOp"), nullptr);
  EXPECT_EQ(record->member("gemaaktDoor"), nullptr);
  EXPECT_NE(record->member("gedeeldMetGroepen"), nullptr);
}

TEST_F(LessonModelsTest, FailedSaveShowsTheErrorAndKeepsTheDraft) {
  // Atomic because the test changes it while the handler, which may run on another thread, reads
  // it.
  std::atomic<bool> fail{true};
  serve("saveLesson", [&](const JSONValue&) {
    // An answer that carries an error key counts as a failed save, although the call itself
    // succeeded.
    if (fail) return JSONValue::object({{"error", "ERRORS.GENERIC"}});
    return JSONValue::object({{"ok", true}});
  });
  auto m = editor();
  fill(*m);
  const QVariantMap before = m->form();
  QSignalSpy finished(m.get(), &LessonEditorModel::finished);
  m->save();
  ASSERT_TRUE(finishedSaving(*m));
  EXPECT_FALSE(m->error().isEmpty());
  EXPECT_EQ(m->form(), before);
  // The hub closes the editor window on finished, so sending it after a failure would throw the
  // draft away.
  EXPECT_TRUE(finished.isEmpty());
  fail = false;
  m->save();
  EXPECT_TRUE(m->error().isEmpty());  // cleared as the next save starts
  ASSERT_TRUE(finished.wait(10000));
}

TEST_F(LessonModelsTest, AiEditAppliesTheProposalAndSendsItBackWithItsRevision) {
  std::atomic<int> round{0};
  serve("editLessonWithAi", [&](const JSONValue&) {
    // The second call fails with the code of a conflict; the first and third get the same
    // proposal.
    if (++round == 2) throw backend::FunctionsError(backend::FunctionsErrorCode::aborted, "changed");
    return JSONValue::parse(R"({"proposed": {"naam": "Breuken plus", "lesduurMinuten": 300, "aantalVragen": 3,
        "toetsvorm": "quiz"}, "revision": "r1", "settings": {"lesvorm": "beide"}, "explanation": "Langer gemaakt."})");
  });
  auto m = editor(storedLesson());
  // A request of blanks is refused, and the next one is sent without the spaces and line break
  // around it.
  EXPECT_FALSE(m->sendAiEdit("   "));
  ASSERT_TRUE(m->sendAiEdit("  Maak er een quiz van\n"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_EQ(m->form().value("name").toString(), "Breuken plus");
  // The proposal asks for 300 minutes and the form keeps 240, its upper limit.
  EXPECT_EQ(m->form().value("minutes").toInt(), 240);
  EXPECT_TRUE(m->form().value("worksheet").toBool());
  // The proposal feeds the prompt: composed anew.
  EXPECT_TRUE(m->form().value("systemPrompt").toString().contains("een quiz van precies 3 vragen"));
  ASSERT_EQ(m->aiMessages().size(), 2);
  EXPECT_EQ(m->aiMessages()[1].toMap().value("text").toString(), "Langer gemaakt.");
  const auto first = sent("editLessonWithAi")[0];
  EXPECT_EQ(first.string("prompt"), "Maak er een quiz van");
  // The request is not part of its own history, and with no proposal applied yet there is no
  // previous either.
  EXPECT_TRUE(first.member("history")->arrayValue()->empty());
  EXPECT_EQ(first.member("previous"), nullptr);
  EXPECT_EQ(first.member("currentSettings")->string("lesvorm"), "beide");  // the stored lesson has a worksheet

  // The second request carries the applied proposal; the backend refuses it
  // as a conflict, so the third goes without.
  ASSERT_TRUE(m->sendAiEdit("Nog korter"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_FALSE(m->aiError().isEmpty());
  const auto second = sent("editLessonWithAi")[1];
  EXPECT_EQ(second.string("revision"), "r1");
  EXPECT_EQ(second.member("previous")->string("naam"), "Breuken plus");
  // The first request and its answer. The new request is again left out.
  EXPECT_EQ(second.member("history")->arrayValue()->size(), 2u);
  // The refused edit leaves the proposal that was applied earlier in the form.
  EXPECT_EQ(m->form().value("name").toString(), "Breuken plus");
  ASSERT_TRUE(m->sendAiEdit("Opnieuw"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_EQ(sent("editLessonWithAi")[2].member("previous"), nullptr);
  EXPECT_TRUE(m->aiError().isEmpty());
}

TEST_F(LessonModelsTest, StoppedAiEditLeavesTheFormAsItWas) {
  serve("editLessonWithAi", [&](const JSONValue&) {
    holdUntilReleased();
    // The late answer does bring a new name, so the comparison of the forms would notice if it
    // were applied.
    return JSONValue::parse(R"({"proposed": {"naam": "Te laat"}})");
  });
  auto m = editor(storedLesson());
  const QVariantMap before = m->form();
  ASSERT_TRUE(m->sendAiEdit("Verander de naam"));
  EXPECT_TRUE(m->aiBusy());
  m->save();  // refused while the AI edit runs
  EXPECT_FALSE(m->saving());
  // The request has to be with the handler before the stop, or no late answer would come to be
  // ignored.
  ASSERT_TRUE(waitHeld());
  m->stopAiEdit();
  EXPECT_FALSE(m->aiBusy());
  release();
  // A fixed wait, because the test expects that nothing happens and so has no signal to wait for.
  QTest::qWait(300);
  EXPECT_EQ(m->form(), before);
  EXPECT_EQ(m->aiMessages().size(), 1);  // the request, no answer
  EXPECT_TRUE(m->aiError().isEmpty());
}

TEST_F(LessonModelsTest, NewLessonOffersNoAiEdit) {
  // Registered although it must not be called: a request sent by mistake would then show up in the
  // recorded calls.
  serve("editLessonWithAi", [](const JSONValue&) { return JSONValue::object(); });
  auto m = editor();
  EXPECT_FALSE(m->sendAiEdit("Iets"));
  EXPECT_TRUE(sent("editLessonWithAi").empty());
}

// --- The worksheet ------------------------------------------------------

JSONValue worksheetRecord(const char* title) {
  // What the backend answers when a worksheet is read: one assignment, not edited by hand
  // (aangepast) but outdated (verouderd). versie stands for a key that the model does not know and
  // has to give back unchanged.
  return JSONValue::object(
      {{"inhoud", JSONValue::object({{"titel", title},
                                     {"versie", 3},
                                     {"opdrachten", JSONValue::array({JSONValue::object({{"opdracht", "Noem een zone"}})})}})},
       {"aangepast", false},
       {"verouderd", true}});
}

class WorksheetModelTest : public LessonModelsTest {
 protected:
  // Returns the model after its first load has ended, well or badly. It uses EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::unique_ptr<LessonWorksheetModel> worksheet() {
    LessonWorksheetModel::Services services{context(), gateway.get()};
    auto m = std::make_unique<LessonWorksheetModel>(std::move(services), storedLesson());
    m->load(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m->loading(); }, 10000));
    return m;
  }
};

TEST_F(WorksheetModelTest, EditsAssignmentsAndSavesTheContent) {
  serve("leesLesWerkblad", [](const JSONValue&) { return worksheetRecord("Klimaat"); });
  // Answers with the content it was sent and marks it as edited, which the last checks of this
  // test rely on.
  serve("bewaarLesWerkblad", [](const JSONValue& data) {
    return JSONValue::object({{"inhoud", *data.member("inhoud")}, {"aangepast", true}});
  });
  auto m = worksheet();
  ASSERT_TRUE(m->loaded());
  EXPECT_TRUE(m->outdated());
  EXPECT_FALSE(m->hasUnsavedChanges());
  EXPECT_EQ(sent("leesLesWerkblad")[0].member("opnieuw")->boolValue(), false);
  // The closing assignment lands at row 1, after the loaded one. The practice assignment added
  // later goes in front of the closing part, so it becomes row 1 in turn and the drawing moves to
  // row 2.
  m->addAssignment("afsluiting");
  m->setAssignmentField(1, "opdracht", "Teken de evenaar");
  m->setAssignmentField(1, "soort", "tekenen");
  m->addAssignment("oefenen");
  m->setAssignmentField(1, "opdracht", "Welke zone is het warmst?");
  const QVariantList rows = m->assignments();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[2].toMap().value("closingHeading").toBool());
  // Row 1 is the last of its part and cannot move down, although the closing row still follows it.
  EXPECT_FALSE(rows[1].toMap().value("canMoveDown").toBool());
  // Text beyond the limit is cut: 200 characters go in and 120 stay.
  m->setField("titel", QString(200, 'T'));
  EXPECT_EQ(m->content().value("titel").toString().size(), 120);
  // The title is back to what was loaded, so the unsaved changes checked next come from the
  // assignments.
  m->setField("titel", "Klimaat");
  EXPECT_TRUE(m->hasUnsavedChanges());
  EXPECT_TRUE(m->remakeNeedsConfirmation());
  m->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->busy(); }, 10000));
  const auto saves = sent("bewaarLesWerkblad");
  ASSERT_EQ(saves.size(), 1u);
  const JSONValue* content = saves[0].member("inhoud");
  EXPECT_EQ(content->member("versie")->intValue(), 3);  // unknown keys survive
  const auto* list = content->member("opdrachten")->arrayValue();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ(list->at(2).string("soort"), "tekenen");
  EXPECT_EQ(list->at(2).string("onderdeel"), "afsluiting");
  EXPECT_FALSE(m->hasUnsavedChanges());
  EXPECT_TRUE(m->remakeNeedsConfirmation());  // the backend says it was edited
  EXPECT_FALSE(m->notice().isEmpty());
}

TEST_F(WorksheetModelTest, FailedSaveKeepsTheEdits) {
  serve("leesLesWerkblad", [](const JSONValue&) { return worksheetRecord("Klimaat"); });
  serve("bewaarLesWerkblad", [](const JSONValue&) -> JSONValue {
    // A call that throws has to end like a refused save: an error to show, with the edits kept and
    // still counted as unsaved.
    throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "down");
  });
  auto m = worksheet();
  m->setField("titel", "Nieuw");
  m->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->busy(); }, 10000));
  EXPECT_FALSE(m->error().isEmpty());
  EXPECT_EQ(m->content().value("titel").toString(), "Nieuw");
  EXPECT_TRUE(m->hasUnsavedChanges());
}

TEST_F(WorksheetModelTest, DownloadSavesFirstThenWritesThePdfToTheChosenFile) {
  serve("leesLesWerkblad", [](const JSONValue&) { return worksheetRecord("Klimaat"); });
  serve("bewaarLesWerkblad", [](const JSONValue& data) { return JSONValue::object({{"inhoud", *data.member("inhoud")}}); });
  // Not a full document; the test merely compares these bytes with the written file.
  const QByteArray pdf("%PDF-1.4 werkblad");
  serve("maakLesWerkblad", [&](const JSONValue&) {
    // The content sits inside a "data" object here, and the model has to find it there. The file
    // name tries to climb out of its folder.
    return JSONValue::object({{"data", JSONValue::object({{"pdfBase64", pdf.toBase64().toStdString()},
                                                          {"fileName", "../Klimaat antwoorden.pdf"}})}});
  });
  auto m = worksheet();
  // This unsaved edit is what the download has to store before it asks for the PDF.
  m->setField("titel", "Klimaat 2");
  QSignalSpy ready(m.get(), &LessonWorksheetModel::pdfReady);
  // true asks for the version with answers, which reaches the backend as the variant "antwoorden".
  m->downloadPdf(true);
  ASSERT_TRUE(ready.wait(10000));
  EXPECT_EQ(sent("bewaarLesWerkblad").size(), 1u);
  const auto asked = sent("maakLesWerkblad");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].string("variant"), "antwoorden");
  EXPECT_EQ(ready[0][0].toString(), "Klimaat antwoorden.pdf");  // no way out of the folder
  const QString target = QString::fromStdString((dir.path() / "gekozen.pdf").string());
  // pdfReady just proposes a name; the file is written by this call, at the place that was picked.
  ASSERT_TRUE(m->savePdf(QUrl::fromLocalFile(target)));
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), pdf);
  EXPECT_EQ(m->notice(), "gekozen.pdf");
}

TEST_F(WorksheetModelTest, PdfWithoutContentIsAnErrorAndNothingIsProposed) {
  serve("leesLesWerkblad", [](const JSONValue&) { return worksheetRecord("Klimaat"); });
  // None of these characters belongs to the base64 alphabet, so decoding leaves no bytes.
  serve("maakLesWerkblad", [](const JSONValue&) { return JSONValue::object({{"pdfBase64", "***"}}); });
  auto m = worksheet();
  QSignalSpy ready(m.get(), &LessonWorksheetModel::pdfReady);
  m->downloadPdf(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->busy(); }, 10000));
  EXPECT_FALSE(m->error().isEmpty());
  EXPECT_TRUE(ready.isEmpty());
  // With no PDF received there is nothing to write, so the call is refused even for a usable path.
  EXPECT_FALSE(m->savePdf(QUrl::fromLocalFile(QString::fromStdString((dir.path() / "x.pdf").string()))));
}

TEST_F(WorksheetModelTest, AiProposalReplacesTheContentAsAnUnsavedChange) {
  serve("leesLesWerkblad", [](const JSONValue&) { return worksheetRecord("Klimaat"); });
  serve("bewerkLesWerkbladMetAi", [](const JSONValue&) {
    return JSONValue::parse(R"({"proposed": {"titel": "Klimaat kort", "opdrachten": [{"opdracht": "Eén vraag"}]}})");
  });
  auto m = worksheet();
  ASSERT_TRUE(m->sendAiEdit("Korter"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->aiBusy(); }, 10000));
  EXPECT_EQ(m->content().value("titel").toString(), "Klimaat kort");
  EXPECT_TRUE(m->hasUnsavedChanges());
  // The request carried the content as it stood before the proposal replaced it.
  EXPECT_EQ(sent("bewerkLesWerkbladMetAi")[0].member("current")->string("titel"), "Klimaat");
}

TEST_F(WorksheetModelTest, LoadErrorNamedByAKeyShowsThatKeysText) {
  serve("leesLesWerkblad", [](const JSONValue&) -> JSONValue {
    // The message is itself the key of a text, so the user has to see that text and not the key.
    throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "LESSONS.WORKSHEET.SAVE_ERROR");
  });
  LessonWorksheetModel::Services services{context(), gateway.get()};
  LessonWorksheetModel m(std::move(services), storedLesson());
  m.load(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m.loading(); }, 10000));
  EXPECT_FALSE(m.loaded());
  EXPECT_EQ(m.loadError().toStdString(), foundation::L10n::localized("LESSONS.WORKSHEET.SAVE_ERROR"));
}

// --- The student's lessons ---------------------------------------------

TEST(StudentLessonsSection, StudentsOfTheSchoolEditionOnly) {
  using foundation::NativeBrand;
  // The second row shows that another role beside "leerling" does not hide the section, the last
  // two that the role is not enough outside the school edition.
  const struct {
    std::vector<std::string> roles;
    NativeBrand edition;
    bool shown;
  } cases[] = {
      {{"leerling"}, NativeBrand::Case::school, true},
      {{"leerling", "medewerker"}, NativeBrand::Case::school, true},
      {{"medewerker"}, NativeBrand::Case::school, false},
      {{}, NativeBrand::Case::school, false},
      {{"leerling"}, NativeBrand::Case::corporate, false},
      {{"leerling"}, NativeBrand::Case::public_, false},
  };
  for (const auto& c : cases) {
    // The cases share one line of code, so the number of roles and the edition are printed to tell
    // which one failed.
    EXPECT_EQ(showsStudentLessons(c.roles, c.edition), c.shown)
        << c.roles.size() << " " << static_cast<int>(c.edition.brandCase());
  }
}

TEST(StudentLessonSources, HomeGroupFromAReferenceThenMemberAndLessonGroupsOnce) {
  app::session::SchoolSession s;
  // "groep" is plain text and not a reference, so it is passed over for "stamgroep" and "g9" does
  // not show up in the result.
  s.profile = DocumentData{{"groep", DocumentValue("g9")},
                           {"stamgroep", DocumentValue(backend::DocumentReference{"t", "groepen/home"})}};
  s.memberGroupIDs = {"home", "m1"};
  s.lessonGroupIDs = {"l1"};
  // "groepen/home" comes from the profile and again from the member groups; the first one stays,
  // ahead of the others.
  EXPECT_EQ(studentLessonSources(s), (std::vector<std::string>{"groepen/home", "groepen/m1", "lesgroepen/l1"}));
}

class StudentLessonsTest : public LessonModelsTest {
 protected:
  // Stores a lesson directly in the tenant's database. Its _fl_meta_ values are those the
  // listener's query asks for; with one of them different the lesson would not be found.
  void write(const std::string& id, const std::string& name, std::vector<std::string> groups, bool digital = true) {
    DocumentValue::Array refs;
    for (const auto& g : groups) refs.emplace_back(backend::DocumentReference{"school-a", g});
    DocumentData doc{{"naam", DocumentValue(name)},
                     {"gedeeldMetGroepen", DocumentValue(std::move(refs))},
                     {"lesvorm", DocumentValue(DocumentData{{"digitaal", DocumentValue(digital)}, {"werkblad", DocumentValue(true)}})},
                     {"_fl_meta_", DocumentValue(DocumentData{{"env", DocumentValue("production")},
                                                             {"status", DocumentValue("publish")},
                                                             {"locale", DocumentValue("school-a")},
                                                             {"schema", DocumentValue("lessen")}})}};
    local->database("school-a").commit(backend::WriteBatch().set(backend::DocumentPath::fromSegments({"lessen", id}), doc));
  }
  // Names in the order of the model's list, so a comparison checks the sorting as well.
  static std::vector<std::string> names(const StudentLessonsModel& m) {
    std::vector<std::string> out;
    for (const auto& item : m.items()) out.push_back(assistants::displayName(item));
    return out;
  }
};

TEST_F(StudentLessonsTest, ListsTheDigitalLessonsOfTheGroupsOnceSortedAndLive) {
  // Of these four, "b" is shared with two of the student's groups but may appear once, "c" has no
  // digital form and "d" belongs to a group the student is not in. Two lessons remain.
  write("a", "les 10", {"groepen/home"});
  write("b", "les 9", {"groepen/home", "lesgroepen/l1"});
  write("c", "Alleen werkblad", {"groepen/home"}, false);
  write("d", "Andere klas", {"groepen/other"});
  app::session::SignedInContext student = context();
  student.session.profile = DocumentData{{"stamgroep", DocumentValue(backend::DocumentReference{"school-a", "groepen/home"})}};
  student.session.lessonGroupIDs = {"l1"};
  StudentLessonsModel m(student, {local.get(), nullptr, nullptr});
  m.startListening();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m.loading(); }, 10000));
  // Numbers in names are ordered by value; compared as plain text, "les 10" would come first.
  EXPECT_EQ(names(m), (std::vector<std::string>{"les 9", "les 10"}));
  // Nothing is called on the model after this write: the open listener of the lesson group has to
  // bring the lesson in.
  write("e", "Aardrijkskunde", {"lesgroepen/l1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.items().size() == 3; }, 10000));
  EXPECT_EQ(names(m).front(), "Aardrijkskunde");
  EXPECT_FALSE(m.failed());
}

TEST_F(StudentLessonsTest, NoGroupsMeansNoQueryAndNoLoading) {
  StudentLessonsModel m(context(), {local.get(), nullptr, nullptr});
  m.startListening();
  // No waiting is needed, since startListening ends the loading itself when there are no groups.
  EXPECT_FALSE(m.loading());
  EXPECT_TRUE(m.lessons().isEmpty());
}

TEST_F(StudentLessonsTest, AFailedSourceEndsLoadingAndKeepsTheOthers) {
  app::session::SignedInContext student = context();
  student.session.memberGroupIDs = {"g1", "g2"};
  // Made without services, because the deliveries are handed to receive directly. The two groups
  // still set how many sources it waits for.
  StudentLessonsModel m(student, {});
  // The record has no lesvorm and still counts as digital, or the last check would find an empty
  // list.
  m.receive("groepen/g1", {{assistants::ItemKind::lesson, "x", {{"naam", DocumentValue("X")}}}}, false);
  EXPECT_TRUE(m.loading());
  m.receive("groepen/g2", {}, true);
  EXPECT_TRUE(m.failed());
  EXPECT_FALSE(m.loading());
  EXPECT_EQ(m.items().size(), 1u);
}

}  // namespace
}  // namespace corvane::lessons
