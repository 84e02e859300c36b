// The assistants administration in the running application, offscreen, on
// the embedded backend with the assistant management and the AI edit
// scripted: a board administrator opens the tile, finds the school's
// assistants (a record without a valid id left out), searches them, opens
// one, edits its name, has the AI propose new instructions (a first request
// that fails keeps the typed request), applies the proposal, shares the
// assistant with an employee and saves; a refused save keeps the editor
// with everything typed, the next one closes it and the list shows the new
// name. A copy closes the editor with its notice, and Close asks first
// while a change is unsaved.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "admin/assistants/assistants_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/private_cache_folder.h"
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
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

// The handlers throw these texts and the tests compare them with the editor's error, which shows
// that the backend's own words reach the user unchanged.
constexpr const char* kRefused = "Iemand anders heeft deze assistent gewijzigd";
constexpr const char* kModelDown = "Het taalmodel is nu niet bereikbaar";
constexpr const char* kStoredAttachment = "f-1-rooster.pdf";

// Holds the application, the scripted backend and what both recorded. The handlers store each
// request before they answer it; the tests drive the screen by item names and then compare the
// stored requests. Helpers with fatal assertions return void and are called through
// ASSERT_NO_FATAL_FAILURE, because such an assertion leaves only the helper itself and the test
// would otherwise run on.
class AssistantsAdminRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  // Plays the assistant management. The request is stored before the action is looked at, so a
  // refused save is counted too. An action without a branch of its own, such as the copy, is
  // answered with a plain ok.
  JSONValue answer(const JSONValue& data) {
    std::lock_guard lock(mutex);
    requests.push_back(data);
    const std::string action = data.string("action").value_or("");
    // The name of a1 comes from savedName, so a list read after an accepted save shows the new
    // name. The id "a/b" is the invalid one that the screen must leave out.
    if (action == "management-list")
      return JSONValue::object({{"records", JSONValue::array({
          JSONValue::object({{"id", "a1"}, {"naam", savedName}, {"status", "publish"}}),
          JSONValue::object({{"id", "a/b"}, {"naam", "Kapot"}}),
          JSONValue::object({{"id", "a2"}, {"naam", "Taalmaatje"}, {"status", "draft"}})})}});
    if (action == "editor") {
      // The fragment brings its own trailing comma, so the record stays valid JSON with and
      // without it. The name is put in unescaped and must not contain quotes or backslashes.
      const std::string files = storedAttachment ? std::string(R"("bestandsNamen": [")") + storedName + "\"], " : "";
      return JSONValue::parse(R"({"record": {"id": "a1", "type": "assistent", "naam": "Rekenhulp", )" + files +
          R"("beschrijving": "Helpt bij sommen", "systeemPrompt": "Leg stap voor stap uit.", "model": "eigen-model",
          "ownership": "personal", "_fl_meta_": {"status": "publish"}},
          "ownerships": [{"ownership": "personal"}, {"ownership": "school"}],
          "revision": "r1", "update": true, "delete": true, "canShareBoard": true})");
    }
    // The refusal comes before savedName is set, so a refused save cannot change the name in the
    // list.
    if (action == "save" && refuseSaves)
      throw backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition, kRefused);
    // A save sends only changed fields, so the record may have no name; the old one is then kept.
    if (action == "save")
      if (const JSONValue* record = data.member("record"))
        if (auto name = record->string("naam")) savedName = *name;
    return JSONValue::object({{"ok", true}});
  }

  // Plays the AI edit. The request is stored first, so the size is 1 during the first call, which
  // fails, and each later call gets the proposal. Its "settings" matter too: the "brontekst" given
  // here returns in the record of the save.
  JSONValue propose(const JSONValue& data) {
    std::lock_guard lock(mutex);
    proposals.push_back(data);
    if (proposals.size() == 1)
      throw backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition, kModelDown);
    return JSONValue::parse(R"({"revision": "r1", "explanation": "Kortere zinnen.",
        "proposed": {"systeemPrompt": "Leg kort uit."}, "settings": {"brontekst": "volledig_vereist"},
        "sources": [{"name": "Rekenmethode", "hasText": true}]})");
  }

  // Fills the backend inside the sign-in callback, where the user's id is known: claims, records
  // and handlers are in place before the wait for the administration's workspace begins. The other
  // helpers need the admin pointer set at the end, so each test calls this one first.
  void signInAsBoard() {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      fixtures::grantClaims(app.local(), uid, JSONValue::object({{"medewerker", true}, {"badmin", true}}));
      backend::WriteBatch batch;
      // The role's rights show the assistants tile on the overview.
      batch.set(DocumentPath("permissies/standaard"),
                {{"naam", DocumentValue("Standaard")},
                 {"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"assistenten": {"view": true}})"))}});
      // The employee the assistant is shared with: the name parts make the row text "Ans de
      // Vries", and the id m7 returns in the item name and in the saved reference.
      batch.set(DocumentPath("medewerkers/m7"),
                {{"_fl_meta_", fixtures::recordMeta("medewerkers")}, {"voornaam", DocumentValue("Ans")},
                 {"achternaam", DocumentValue("de Vries")},
                 {"school", DocumentValue(DocumentReference{app.local().database("lokaal").name(), "scholen/lokale-school"})}});
      app.local().database("lokaal").commit(batch);
      auto& functions = app.local().localFunctions();
      functions.registerHandler("manageAssistant",
                                [this](const JSONValue& data, const backend::CallContext&) { return answer(data); });
      functions.registerHandler("editAssistantWithAi",
                                [this](const JSONValue& data, const backend::CallContext&) { return propose(data); });
      // A stored attachment comes as its data (the server's answer for a
      // small file).
      functions.registerHandler("getAssistantAttachmentDownloadUrl", [this](const JSONValue&, const backend::CallContext&) {
        // storedData is read when the download is asked for, without the mutex, so a test sets it
        // before signing in.
        return JSONValue::object({{"dataBase64", storedData}});
      });
      app.local().auth().signOut();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  // Scrolls the editor so that the item is in view.
  void reveal(QQuickItem* item) {
    // Walks up from the item to the nearest flickable ancestor and scrolls only that one. A null
    // item, or one outside any flickable, leaves everything where it is.
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
      if (!up->inherits("QQuickFlickable")) continue;
      auto* content = up->property("contentItem").value<QQuickItem*>();
      // The position is taken within the content, so it does not depend on how far the view is
      // scrolled. The item lands in the middle: for a view of 600, an item of 40 and y 900, room
      // is 560 and contentY becomes 900 - 280 = 620. Near the top the result would be negative and
      // becomes 0; an item taller than the view is aligned at its top.
      const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
      const qreal room = up->height() - item->height();
      up->setProperty("contentY", std::max<qreal>(0, y - std::max<qreal>(0, room / 2)));
      app.harness->settle(50);
      return;
    }
  }

  // Waits for the item, scrolls it into view and only then clicks, since a click on a spot outside
  // the view would not reach it.
  void clickShown(const QString& name) {
    QQuickItem* item = app.waitShown(name, 5000);
    ASSERT_NE(item, nullptr) << name.toStdString();
    reveal(item);
    ASSERT_NO_FATAL_FAILURE(app.click(item));
    app.harness->settle(50);
  }

  void typeInto(const QString& name, const QString& text) {
    // The click gives the field the focus that the key events need. Select all and Backspace then
    // clear it, so the text replaces what was there instead of joining it.
    ASSERT_NO_FATAL_FAILURE(clickShown(name));
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
    // The keys are sent as Latin-1, so the text must stay within that character set.
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(100);
  }

  // An item that does not appear gives a marker text instead of a null pointer. A comparison then
  // fails with the item's name in the message, also where an empty text is expected.
  QString shownText(const QString& name) {
    QQuickItem* item = app.waitShown(name, 5000);
    return item ? item->property("text").toString() : QString("<" + name + " not shown>");
  }

  // Returns copies in order of arrival, so the caller can read them without the lock while new
  // requests come in.
  std::vector<JSONValue> requestsOf(const char* action) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& request : requests)
      if (request.string("action") == std::optional<std::string>(action)) out.push_back(request);
    return out;
  }
  // Takes the lock itself, so it must not be called while the test holds it: a std::mutex cannot
  // be locked twice by one thread.
  std::size_t proposalCount() {
    std::lock_guard lock(mutex);
    return proposals.size();
  }

  // The screen comes back through the parameter because the fatal assertions require a void
  // function.
  void openAssistant(AssistantsAdminModel*& screen) {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
    QQuickItem* tile = app.waitShown("adminTile_assistenten", 10000);
    ASSERT_NE(tile, nullptr);
    ASSERT_NO_FATAL_FAILURE(app.click(tile));
    ASSERT_NE(app.waitShown("assistantsAdminScreen"), nullptr);
    screen = qobject_cast<AssistantsAdminModel*>(admin->screenModel());
    ASSERT_NE(screen, nullptr);
    // The backend lists three records and the screen must keep two. Waiting for the exact count
    // also covers the moment before loading has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && screen->records().size() == 2; }, 10000))
        << screen->listError().toStdString();
  }

  // Needs the row of a1 in view, so a search that hides it has to be cleared first. The editor
  // opens before its answer is in, hence the wait for both conditions.
  void openEditorOf(AssistantsAdminModel* screen) {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("assistantsAdminRow_a1")));
    ASSERT_NE(app.waitShown("assistantsAdminEditor"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editorOpen() && !screen->editorLoading(); }, 10000));
    ASSERT_TRUE(screen->editorError().isEmpty()) << screen->editorError().toStdString();
    app.harness->settle(100);
  }

  // Declared first, so it exists before the application is built and is destroyed after it.
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  // Read when the editor's answer is built, so a test sets it before the editor is opened.
  bool storedAttachment = false;
  std::string storedName = kStoredAttachment;
  std::string storedData = "JVBERi0xLjQgcm9vc3Rlcg==";  // "%PDF-1.4 rooster"
  std::vector<std::string> desktopOpened;  // what the app handed to the desktop
  corvane::testing::LoopbackServer modelServer;
  std::mutex mutex;
  std::vector<JSONValue> requests;
  std::vector<JSONValue> proposals;
  std::string savedName = "Rekenhulp";
  bool refuseSaves = false;  // read by the handler under `mutex`
  // The application is built from temp and modelServer, and its handlers and the hook use the
  // members above. Declared after them, it is also destroyed before them. The hook only records
  // the address and reports success, so no test starts a desktop program.
  testing::RoadApp app{temp.path(), modelServer.baseUrl(), [this](CorvaneApplication::Options& options) {
                         options.openURL = [this](const std::string& url) {
                           desktopOpened.push_back(url);
                           return true;
                         };
                       }};
  AdminWorkspace* admin = nullptr;
};

TEST_F(AssistantsAdminRoadTest, ABoardAdministratorEditsAnAssistantWithTheAiAndSavesIt) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  AssistantsAdminModel* screen = nullptr;
  ASSERT_NO_FATAL_FAILURE(openAssistant(screen));
  {
    const auto lists = requestsOf("management-list");
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists[0].string("tenant"), "lokaal");
    EXPECT_EQ(lists[0].string("env"), "production");
    EXPECT_EQ(lists[0].string("schoolId"), admin->model().schoolID());
  }
  ASSERT_NE(app.waitShown("assistantsAdminRow_a2"), nullptr);
  // The spaces and the small letter are deliberate: " reken " has to find "Rekenhulp", so the
  // search trims its text and ignores case.
  screen->setSearch(" reken ");
  app.harness->settle(100);
  // shown looks once, without waiting, which is what a check for absence needs; the pause before
  // it gives the list time to follow the search.
  EXPECT_EQ(app.shown("assistantsAdminRow_a2"), nullptr);
  ASSERT_NE(app.waitShown("assistantsAdminRow_a1"), nullptr);
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-assistants-list");

  ASSERT_NO_FATAL_FAILURE(openEditorOf(screen));
  EXPECT_EQ(screen->revision(), std::optional<std::string>("r1"));
  EXPECT_TRUE(screen->writable());
  EXPECT_FALSE(screen->canSaveEditor());  // nothing changed yet
  // The stored model the tenant no longer offers stays a choice.
  const QVariantList models = screen->settings().value("modelOptions").toList();
  // Row 0 is the inheriting choice and row 1 the stored model that is not on offer, so at least
  // two rows must be there before models[1] is read.
  ASSERT_GE(models.size(), 2);
  EXPECT_EQ(models[1].toMap().value("value").toString(), "eigen-model");
  ASSERT_NO_FATAL_FAILURE(typeInto("assistantsEditorField_naam", "Rekencoach"));
  ASSERT_TRUE(screen->canSaveEditor());
  (void)app.harness->screenshot("admin-assistants-editor");

  // The AI: the first request fails and keeps what was typed.
  ASSERT_NO_FATAL_FAILURE(typeInto("assistantsAiRequest", "Korter graag"));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsAiGenerate"));
  // The count rises as soon as the request reaches the handler, while the editor is still waiting
  // for its answer. Only together with the end of busy is the failure complete.
  ASSERT_TRUE(QTest::qWaitFor([&] { return proposalCount() == 1 && !screen->busy(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->error() == kModelDown; }, 5000)) << screen->error().toStdString();
  ASSERT_NE(app.waitShown("assistantsEditorError"), nullptr);
  EXPECT_EQ(shownText("assistantsAiRequest"), "Korter graag");
  EXPECT_EQ(shownText("assistantsEditorField_naam"), "Rekencoach");
  (void)app.harness->screenshot("admin-assistants-ai-error");

  // Sent again without typing: the failed request left its text in the field, and the second
  // request below must carry the same words.
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsAiGenerate"));
  ASSERT_NE(app.waitShown("assistantsAiProposal", 10000), nullptr);
  {
    // The lock is held for the whole block because sent refers into proposals, where a new request
    // could move the elements. No helper that locks may be called in here.
    std::lock_guard lock(mutex);
    ASSERT_EQ(proposals.size(), 2u);
    const JSONValue& sent = proposals[1];
    EXPECT_EQ(sent.string("prompt"), "Korter graag");
    EXPECT_EQ(sent.string("action"), "propose");
    EXPECT_EQ(sent.string("id"), "a1");
    EXPECT_EQ(sent.string("expectedRevision"), "r1");
    EXPECT_EQ(sent.string("tenant"), "lokaal");
    EXPECT_EQ(sent.string("env"), "production");
    // The AI gets the texts as they stand in the editor, so the unsaved name goes along. The
    // record has no "eerstePrompt", which is sent as an empty text.
    EXPECT_EQ(*sent.member("current"), JSONValue::parse(R"({"naam": "Rekencoach", "beschrijving": "Helpt bij sommen",
        "systeemPrompt": "Leg stap voor stap uit.", "eerstePrompt": ""})"));
    // The record holds neither setting, so these are the fallbacks; "persoonlijk" is the
    // visibility shown for an existing assistant without one.
    EXPECT_EQ(*sent.member("currentSettings"), JSONValue::parse(R"({"brontekst": "automatisch", "zichtbaarheid": "persoonlijk"})"));
    // The failed first request is no part of the conversation: the history is still empty and
    // there is no previous proposal.
    EXPECT_EQ(*sent.member("history"), JSONValue::array());
    EXPECT_EQ(sent.member("previous"), nullptr);
  }
  // Only a request that brought a proposal empties the field; after the failure it kept its text.
  EXPECT_EQ(shownText("assistantsAiRequest"), "");
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsAiField_systeemPrompt_toggle"));
  EXPECT_EQ(shownText("assistantsAiProposed_systeemPrompt"), "Leg kort uit.");
  (void)app.harness->screenshot("admin-assistants-ai-proposal");
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsAiApply"));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsAiApplyConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownText("assistantsEditorField_systeemPrompt") == "Leg kort uit."; }, 5000));
  // The proposal held only the instructions, so applying it must leave the typed name alone.
  EXPECT_EQ(shownText("assistantsEditorField_naam"), "Rekencoach");
  EXPECT_EQ(app.shown("assistantsAiProposal"), nullptr);

  // Shared with an employee of the school.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controls().value("recipientsLoading").toBool(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsAudience_medewerkers_toggle"));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsShare_medewerkers_m7"));
  EXPECT_EQ(shownText("assistantsShare_medewerkers_m7"), "Ans de Vries");

  // The backend refuses the first save: the editor stays with its text.
  {
    // The handler reads the flag under the same mutex. The lock ends with this block, before the
    // save is clicked, or the handler could not answer.
    std::lock_guard lock(mutex);
    refuseSaves = true;
  }
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsEditorSave"));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsSaveConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->error() == kRefused; }, 10000)) << screen->error().toStdString();
  EXPECT_TRUE(screen->editorOpen());
  ASSERT_NE(app.waitShown("assistantsEditorError"), nullptr);
  EXPECT_EQ(shownText("assistantsEditorField_naam"), "Rekencoach");
  EXPECT_EQ(shownText("assistantsEditorField_systeemPrompt"), "Leg kort uit.");
  (void)app.harness->screenshot("admin-assistants-save-refused");

  {
    std::lock_guard lock(mutex);
    refuseSaves = false;
  }
  // The refused changes are still unsaved, so saving has to be offered again without another edit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->canSaveEditor(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsEditorSave"));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsSaveConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->editorOpen(); }, 10000)) << screen->error().toStdString();
  const auto saves = requestsOf("save");
  // The refused save counts as well, because the handler stores a request before it throws.
  ASSERT_EQ(saves.size(), 2u);
  // Only what changed is in the record: the typed name, the applied instructions with their
  // "brontekst", and the share. The description and the model stayed as they were and are left
  // out. The status goes beside the record, and the revision is still the one the editor was
  // opened with.
  EXPECT_EQ(saves[1], JSONValue::parse((R"({"id": "a1", "record": {"naam": "Rekencoach", "systeemPrompt": "Leg kort uit.",
      "brontekst": "volledig_vereist", "gedeeldMetMedewerkers": [{"__ref": "medewerkers/m7"}]}, "status": "publish",
      "expectedRevision": "r1", "action": "save", "tenant": "lokaal", "env": "production", "schoolId": ")" +
                                        admin->model().schoolID() + "\"}").c_str()));
  // The list is read again and shows the new name, with the notice.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The bar may not be there yet, so the pointer is tested before its notice is read; the wait
    // simply tries again.
    QQuickItem* bar = app.shown("adminMessageBar");
    return bar != nullptr && bar->property("notice").toString() == admin->text("ADMIN.CHANGES_SAVED");
  }, 5000));
  screen->setSearch("");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The rows can be empty while the list is read again, so that is tested before the first
        // one is used.
        const QVariantList rows = screen->rows();
        return !rows.isEmpty() && rows[0].toMap().value("name").toString() == "Rekencoach";
      },
      10000));
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-assistants-saved");
}

TEST_F(AssistantsAdminRoadTest, ACopyClosesTheEditorAndCloseAsksWhileAChangeIsUnsaved) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  AssistantsAdminModel* screen = nullptr;
  ASSERT_NO_FATAL_FAILURE(openAssistant(screen));
  ASSERT_NO_FATAL_FAILURE(openEditorOf(screen));
  // Copying is offered here because nothing has been changed yet; further on, a typed description
  // takes the offer away.
  ASSERT_TRUE(screen->canCopy());
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsEditorCopy"));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsCopyPublic"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->editorOpen(); }, 10000)) << screen->error().toStdString();
  {
    // The copy is made by the backend from the id and the expected revision. The request names the
    // chosen visibility and an id for the copy; a missing id would count as length 0 and fail the
    // check.
    const auto copies = requestsOf("management-copy");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].string("id"), "a1");
    EXPECT_EQ(copies[0].string("expectedRevision"), "r1");
    EXPECT_EQ(copies[0].string("visibility"), "openbaar");
    EXPECT_EQ(copies[0].string("copyId").value_or("").size(), 36u);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->notice() == admin->text("ASSISTANTS.MESSAGES.ASSISTANT_COPIED"); }, 5000))
      << screen->notice().toStdString() << " / " << screen->error().toStdString();

  // Close with a change asks; cancelling keeps the text, confirming closes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(openEditorOf(screen));
  ASSERT_NO_FATAL_FAILURE(typeInto("assistantsEditorField_beschrijving", "Ook breuken"));
  EXPECT_FALSE(screen->canCopy());  // a change is unsaved
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsEditorClose"));
  // Cancelling must leave both the editor and the typed text as they were, which the two checks
  // below establish before Close is tried again.
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsCloseCancel"));
  EXPECT_TRUE(screen->editorOpen());
  EXPECT_EQ(shownText("assistantsEditorField_beschrijving"), "Ook breuken");
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsEditorClose"));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsCloseConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->editorOpen(); }, 5000));
  // Neither the copy nor the confirmed close may send the unsaved description to the backend.
  EXPECT_TRUE(requestsOf("save").empty());
}

TEST_F(AssistantsAdminRoadTest, AnAddedFileJoinsTheAssistantAndIsSavedWithIt) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  AssistantsAdminModel* screen = nullptr;
  ASSERT_NO_FATAL_FAILURE(openAssistant(screen));
  ASSERT_NO_FATAL_FAILURE(openEditorOf(screen));
  ASSERT_NE(app.waitShown("assistantsAddFiles"), nullptr);
  // The file picker hands its choice to the model; a folder is skipped.
  const auto file = temp.path() / "werkblad.pdf";
  {
    std::ofstream out(file);
    out << "%PDF-1.4 werkblad";
  }
  // The second entry is the temporary folder itself, which must not become an attachment.
  screen->uploadFiles({QUrl::fromLocalFile(QString::fromStdString(file.string())),
                       QUrl::fromLocalFile(QString::fromStdString(temp.path().string()))});
  // Waits until the upload has begun or is already done. Without this step the next wait could
  // take the empty list from before the start for a finished upload.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->attachments().isEmpty() || !screen->uploads().isEmpty(); }, 1000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QVariantList uploads = screen->uploads();
    // A finished upload leaves the list, while a failed one stays in it with its error and no
    // longer running. Both end the wait, and the assertion after it tells them apart.
    return uploads.isEmpty() || !uploads[0].toMap().value("running").toBool();
  }, 20000));
  ASSERT_TRUE(screen->uploads().isEmpty()) << screen->uploads()[0].toMap().value("error").toString().toStdString();
  const QVariantList attachments = screen->attachments();
  ASSERT_EQ(attachments.size(), 1);
  // The stored name is not known beforehand, so the rest of the test takes it from the attachment.
  // Only its extension is fixed; the screen shows the name the file was picked under.
  const QString stored = attachments[0].toMap().value("name").toString();
  EXPECT_TRUE(stored.endsWith(".pdf")) << stored.toStdString();
  EXPECT_EQ(shownText("assistantsAttachment_" + stored), QString("werkblad.pdf"));
  reveal(app.waitShown("assistantsAttachment_" + stored));
  (void)app.harness->screenshot("admin-assistants-files");
  // Uploaded in this sheet, it opens from the file that was picked: no
  // download is asked for.
  {
    // The spy is made before the click, as it records only signals sent after it exists.
    QSignalSpy opened(screen, &AssistantsAdminModel::previewReady);
    ASSERT_NO_FATAL_FAILURE(clickShown("assistantsAttachment_" + stored));
    // The signal may already have come while the click settled. Waiting alone would then wait for
    // a second one and fail.
    ASSERT_TRUE(opened.count() > 0 || opened.wait(5000));
    EXPECT_EQ(opened.at(0).at(0).toUrl(), QUrl::fromLocalFile(QString::fromStdString(file.string())));
    EXPECT_TRUE(screen->filesError().isEmpty()) << screen->filesError().toStdString();
  }
  ASSERT_TRUE(screen->canSaveEditor());
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsEditorSave"));
  ASSERT_NO_FATAL_FAILURE(clickShown("assistantsSaveConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->editorOpen(); }, 10000)) << screen->error().toStdString();
  const auto saves = requestsOf("save");
  ASSERT_EQ(saves.size(), 1u);
  // The list refers to the file by its stored name and the map gives that name its shown one.
  // Nothing else was changed, so the record holds just these two keys.
  const JSONValue expected = JSONValue::parse("{\"bestandsNamen\": [\"" + stored.toStdString() +
                                              "\"], \"attachmentDisplayNames\": {\"" + stored.toStdString() +
                                              "\": \"werkblad.pdf\"}}");
  EXPECT_EQ(*saves[0].member("record"), expected);
}

// A file stored with the assistant opens from a copy in a folder of its own
// in the user's private cache, 0700 with the file 0600, never in the shared
// /tmp where another user of the computer could read it.
TEST_F(AssistantsAdminRoadTest, AStoredFileOpensFromAPrivateCopy) {
  // Must be set before the editor opens, because its answer then lists the stored file.
  storedAttachment = true;
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  AssistantsAdminModel* screen = nullptr;
  ASSERT_NO_FATAL_FAILURE(openAssistant(screen));
  ASSERT_NO_FATAL_FAILURE(openEditorOf(screen));
  QSignalSpy opened(screen, &AssistantsAdminModel::previewReady);
  ASSERT_NO_FATAL_FAILURE(clickShown(QString("assistantsAttachment_") + kStoredAttachment));
  ASSERT_TRUE(opened.count() > 0 || opened.wait(10000)) << screen->filesError().toStdString();
  const std::filesystem::path copy = opened.at(0).at(0).toUrl().toLocalFile().toStdString();
  EXPECT_EQ(copy.filename(), kStoredAttachment);
  // Two levels up from the file lies the private root, so the copy has a folder of its own in
  // between.
  EXPECT_EQ(copy.parent_path().parent_path(), foundation::privateTemporaryRoot());
  // The mask keeps the nine access bits and drops others, such as a set-group bit the folder could
  // inherit, so the comparison is exact for the owner's rights.
  EXPECT_EQ(std::filesystem::status(copy.parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ifstream in(copy, std::ios::binary);
  // The handler sent the data as base64, so this also shows that it was decoded before it was
  // written.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 rooster");
  // Comparing the whole list proves that the desktop got the copy once and nothing else, in the
  // encoded form of its address.
  EXPECT_EQ(desktopOpened, std::vector<std::string>{QUrl::fromLocalFile(QString::fromStdString(copy.string()))
                                                        .toString(QUrl::FullyEncoded)
                                                        .toStdString()});
}

// A stored file whose type runs a program (a launcher the uploader named
// ".desktop") is downloaded but never handed to the desktop: the sheet says
// why.
TEST_F(AssistantsAdminRoadTest, AStoredLauncherIsNotOpened) {
  storedAttachment = true;
  // The name is set before signing in, since it goes into the editor's answer and from there into
  // the item name that is clicked below.
  storedName = "f-2-start.desktop";
  storedData = "W0Rlc2t0b3AgRW50cnldCkV4ZWM9c2g=";  // "[Desktop Entry]\nExec=sh"
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  AssistantsAdminModel* screen = nullptr;
  ASSERT_NO_FATAL_FAILURE(openAssistant(screen));
  ASSERT_NO_FATAL_FAILURE(openEditorOf(screen));
  QSignalSpy opened(screen, &AssistantsAdminModel::previewReady);
  ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromStdString("assistantsAttachment_" + storedName)));
  // A refused file gives no previewReady, so the test waits for the error. Only after it do the
  // checks that nothing was opened mean anything; made earlier, they would pass while the download
  // was still under way.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->filesError().isEmpty(); }, 10000));
  EXPECT_EQ(screen->filesError().toStdString(),
            admin->texts().text("NATIVE.FILES.OPEN_REFUSED_PROGRAM", {{"name", storedName}}));
  EXPECT_EQ(opened.count(), 0);
  EXPECT_TRUE(desktopOpened.empty());
  (void)app.harness->screenshot("admin-assistants-launcher-refused");
}

}  // namespace
}  // namespace corvane::app::admin
