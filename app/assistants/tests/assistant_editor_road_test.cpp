// The assistant editor and the detail window on the window's road,
// offscreen: the embedded backend with "manageAssistant" and
// "editAssistantWithAi" scripted in its handler registry. A new assistant
// is made through every step from the library's create menu (its files
// chosen in the file library sheet) and saved; the library lists it, its
// detail window shows it with the user's chat, and editing it again shows
// the AI's proposal undone and a revision conflict that keeps the draft.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/refused_writes.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "assistants/assistant_editor_hub.h"
#include "assistants/assistant_editor_model.h"
#include "assistants/assistants_model.h"
#include "assistants/library_items.h"
#include "chatscreen/chat_screen_host.h"
#include "corvane/backend/document_path.h"

namespace corvane::app {
namespace {

using assistants::AssistantEditorHub;
using core::JSONValue;

QString text(std::string_view key) { return QString::fromStdString(foundation::L10n::localized(key)); }

class AssistantEditorRoadTest : public ::testing::Test {
 protected:
  AssistantEditorRoadTest() {
    app.chooseWorkFolder(work);
    testing::addLocalModelRoutes(model);
  }
  // A held answer is let go before the application closes.
  ~AssistantEditorRoadTest() override { letGo(); }

  backend::LocalBackend& local() { return app.local(); }

  void serve() {
    local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"assistantsAllowed", true}});
    });
    local().localFunctions().registerHandler(
        "manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
          std::unique_lock lock(mutex);
          calls.push_back(data);
          const std::string action = data.string("action").value_or("");
          heldGone.wait(lock, [&] { return held != action; });
          if (action == "creation-capabilities") return JSONValue::object({{"canCreate", true}, {"canCreateWithAi", false}});
          if (action == "read-list") return JSONValue::object({{"records", JSONValue(records)}});
          if (action == "editor")
            return JSONValue::object({{"ownerships", JSONValue::array({JSONValue::object({{"ownership", "personal"}}),
                                                                       JSONValue::object({{"ownership", "school"}})})},
                                      {"revision", revision}});
          if (action == "save") {
            if (conflict) throw backend::FunctionsError(backend::FunctionsErrorCode::aborted, "revision");
            JSONValue record = *data.member("record");
            auto& fields = *record.mutableObject();
            fields.erase("expectNew");
            fields["_fl_meta_"] = JSONValue::object({{"createdBy", uid}, {"status", "publish"},
                                                     {"createdDate", "2026-12-29T06:00:00.000Z"}});
            // The fields sent replace the stored ones; the others stay.
            for (auto& stored : records) {
              if (stored.string("id") != record.string("id")) continue;
              for (const auto& [key, value] : fields) (*stored.mutableObject())[key] = value;
              return JSONValue::object({});
            }
            records.push_back(record);
            return JSONValue::object({});
          }
          return JSONValue::object({});
        });
    local().localFunctions().registerHandler(
        "editAssistantWithAi", [this](const JSONValue& data, const backend::CallContext&) {
          std::lock_guard lock(mutex);
          calls.push_back(data);
          return JSONValue::object(
              {{"proposed", JSONValue::object({{"systeemPrompt", "Leg het uit zoals aan een kind van tien."}})},
               {"revision", "rev-2"},
               {"explanation", "De instructies zijn eenvoudiger."}});
        });
  }

  // Two library files of the user, newest first.
  void seedFiles() {
    foundation::CloudFileStore store(app->backend()->backend(), app->backend()->gateway(), {uid, {tenant()}});
    store.registerFile({"3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f", "3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f.pdf",
                        "Tafels van 7.pdf", "f/", "application/pdf", false, false});
    store.registerFile({"4a2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f", "4a2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f.pdf",
                        "Breuken.pdf", "f/", "application/pdf", false, false});
  }

  static assistants::AssistantsModel* library() {
    return qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model());
  }

  static std::string tenant() { return AssistantEditorHub::shared().services()->context.tenant.tenant; }

  QQuickWindow* editorWindow() const { return AssistantEditorHub::shared().editorWindow(); }
  QQuickWindow* detailWindow() const { return AssistantEditorHub::shared().detailWindow(); }
  assistants::AssistantEditorModel* editor() const {
    return qobject_cast<assistants::AssistantEditorModel*>(AssistantEditorHub::shared().editorObject());
  }

  static QQuickItem* itemIn(QQuickWindow* window, const QString& name) {
    if (window == nullptr) return nullptr;
    const auto matches = [&](QQuickItem* i) { return i->objectName() == name && i->isVisible() && i->width() > 0; };
    QQuickItem* found = testing::findItemBelow(window->contentItem(), matches);
    if (found == nullptr && window->contentItem()->parentItem() != nullptr)  // the overlay of popups
      found = testing::findItemBelow(window->contentItem()->parentItem(), matches);
    return found;
  }
  static QQuickItem* waitIn(QQuickWindow* window, const QString& name) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = itemIn(window, name)) != nullptr; }, 10000);
    return found;
  }
  static void clickIn(QQuickWindow* window, const QString& name) {
    QQuickItem* target = waitIn(window, name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    ASSERT_TRUE(target->isEnabled()) << name.toStdString();
    ASSERT_TRUE(testing::waitPopupOpened(target)) << name.toStdString() << ": its popup did not open";
    (void)QQuickTest::qWaitForPolish(window, 5000);
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, center.toPoint());
    QTest::qWait(120);
  }
  // Chooses a combo box's entry with the keyboard, as a user who tabbed
  // to it would: Down until `reached` holds.
  static void chooseIn(QQuickWindow* window, const QString& combo, const std::function<bool()>& reached) {
    QQuickItem* box = waitIn(window, combo);
    ASSERT_NE(box, nullptr) << combo.toStdString();
    box->forceActiveFocus();
    QTest::qWait(50);
    for (int step = 0; step < 40 && !reached(); ++step) {
      QTest::keyClick(window, Qt::Key_Down);
      QTest::qWait(20);
    }
    ASSERT_TRUE(reached()) << combo.toStdString();
  }
  static void typeIn(QQuickWindow* window, const QString& name, const QString& typed) {
    ASSERT_NO_FATAL_FAILURE(clickIn(window, name));
    for (const QChar c : typed) QTest::keyClick(window, c.toLatin1());
    QTest::qWait(80);
  }
  // Scrolls the editor's form so that the step is at its top.
  void scrollTo(const QString& step) {
    QQuickItem* form = waitIn(editorWindow(), "assistantEditorForm");
    QQuickItem* target = waitIn(editorWindow(), "assistantEditorStep-" + step);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(target, nullptr) << step.toStdString();
    auto* flickable = form->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    const qreal y = target->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
    const qreal most = std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height());
    flickable->setProperty("contentY", std::min(std::max(0.0, y - 8), most));
    QTest::qWait(120);
  }
  // Serves the scripted calls, signs the road account in through the
  // window (its uid in `uid`) and opens the assistants library.
  void openLibrary() {
    serve();
    uid = app.signIn({}, {1280, 860});
    ASSERT_FALSE(uid.empty());
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
    ASSERT_NE(app.waitShown("assistantLibraryList"), nullptr);
  }
  // The library's create menu opens the editor of a new assistant (the
  // menu may be rebuilt under the click while the library's first answers
  // arrive: then it is opened again).
  void openNewAssistantEditor() {
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      if (entry = app.shown("libraryCreate-editor"); entry != nullptr && entry->isEnabled()) return true;
      if (app.shown("libraryCreateMenu") == nullptr) app.click(app.shown("libraryNewButton"));
      QTest::qWait(150);
      return false;
    }, 15000));
    ASSERT_NO_FATAL_FAILURE(app.click(entry));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  }
  // Types what Save needs: a name, a summary and the instructions.
  void fillIn(QQuickWindow* window, const QString& name, const QString& summary, const QString& prompt) {
    ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorName", name));
    ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorSummary", summary));
    ASSERT_NO_FATAL_FAILURE(scrollTo("instructions"));
    ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorPrompt", prompt));
  }
  static void shoot(QQuickWindow* window, const QString& name) {
    QTest::qWait(200);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(testing::screenshotFolder());
    ASSERT_TRUE(image.save(testing::screenshotFolder() + "/" + name + ".png")) << name.toStdString();
  }

  // The answers to "manageAssistant" calls of that action wait until letGo().
  void hold(const std::string& action) {
    std::lock_guard lock(mutex);
    held = action;
  }
  void letGo() {
    {
      std::lock_guard lock(mutex);
      held.clear();
    }
    heldGone.notify_all();
  }

  std::vector<JSONValue> sent(std::string_view action) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& call : calls)
      if (call.string("action") == action) out.push_back(call);
    return out;
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  corvane::testing::LoopbackServer model;
  // What the scripted handlers record and read, declared before the
  // application: a handler still answering while it closes reaches them.
  std::mutex mutex;
  std::vector<JSONValue> calls;
  JSONValue::Array records;
  std::string uid;
  std::string revision = "rev-1";
  bool conflict = false;
  std::string held;
  std::condition_variable heldGone;
  testing::RoadApp app{temp.path(), model.baseUrl()};
};

TEST_F(AssistantEditorRoadTest, ANewAssistantIsMadeThroughEveryStepSavedAndShownWithItsChats) {
  testing::WarningCollector warnings;
  serve();
  uid = app.signIn({}, {1280, 860});
  ASSERT_FALSE(uid.empty());
  seedFiles();

  // The library's create menu opens the editor of a new assistant.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
  ASSERT_NE(app.waitShown("assistantLibraryList"), nullptr);
  ASSERT_NO_FATAL_FAILURE(openNewAssistantEditor());
  QQuickWindow* window = editorWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr && !editor()->loading(); }, 10000));
  EXPECT_EQ(editor()->title(), text("SHARED.NAVIGATION.NIEUWE_ASSISTENT"));
  EXPECT_EQ(sent("editor").size(), 1u);
  // Nothing filled in yet: Save waits and the footer says why.
  EXPECT_FALSE(waitIn(window, "assistantEditorSave")->isEnabled());
  EXPECT_EQ(waitIn(window, "assistantEditorStatus")->property("text").toString(), text("DIALOGS.CHATBOT_FORM.MISSING_FIELDS"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-empty"));

  // Purpose and instructions.
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorName", "Rekenhulp"));
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorSummary", "Helpt met sommen"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-purpose"));
  ASSERT_NO_FATAL_FAILURE(scrollTo("instructions"));
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorPrompt", "Leg elke som stap voor stap uit."));
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorFirstPrompt", "Welke som?"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-instructions"));
  EXPECT_EQ(editor()->draft().name, "Rekenhulp");
  EXPECT_EQ(editor()->draft().systemPrompt, "Leg elke som stap voor stap uit.");

  // Files from the library sheet.
  ASSERT_NO_FATAL_FAILURE(scrollTo("options"));
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorChoose-files"));
  ASSERT_NE(waitIn(window, "fileLibraryRow-4a2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f"), nullptr);
  ASSERT_NE(waitIn(window, "fileLibraryRow-3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f"), nullptr);
  EXPECT_FALSE(waitIn(window, "fileLibrarySave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "fileLibraryRow-3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-file-library"));
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "fileLibrarySave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->draft().files.size() == 1; }, 5000));
  EXPECT_EQ(editor()->draft().files.front(), "3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f.pdf");
  // A file dropped anywhere on the block, here on its title, is uploaded
  // and added.
  ASSERT_NO_FATAL_FAILURE(scrollTo("options"));
  {
    const std::filesystem::path dropped = temp.path() / "Werkblad breuken.pdf";
    {
      std::ofstream out(dropped, std::ios::binary);
      out << "%PDF-1.4 werkblad";
    }
    QQuickItem* block = waitIn(window, "assistantEditorAttachments-files");
    ASSERT_NE(block, nullptr);
    const QPoint onTitle = block->mapToScene(QPointF(20, 8)).toPoint();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped.string()))});
    QDragEnterEvent enter(onTitle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(onTitle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(QPointF(onTitle), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->draft().files.size() == 2 || !editor()->error().isEmpty(); },
                                10000));
    EXPECT_EQ(editor()->error().toStdString(), "");
    ASSERT_EQ(editor()->draft().files.size(), 2u);
    EXPECT_TRUE(editor()->draft().files.back().ends_with(".pdf")) << editor()->draft().files.back();
  }
  ASSERT_NO_FATAL_FAILURE(scrollTo("options"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-options"));

  // Model, permissions, owner and tools.
  ASSERT_NO_FATAL_FAILURE(scrollTo("model"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-model"));
  ASSERT_NO_FATAL_FAILURE(scrollTo("permissions"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-permissions"));
  ASSERT_NO_FATAL_FAILURE(scrollTo("ownership"));
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorVisibility-persoonlijk"));
  EXPECT_EQ(editor()->draft().visibility, "persoonlijk");
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-ownership"));
  ASSERT_NO_FATAL_FAILURE(scrollTo("tools"));
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorTool-get_weather"));
  EXPECT_EQ(editor()->draft().tools.at("get_weather"), "auto");
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-tools"));

  // Saved: the window closes, the library says so and lists it.
  ASSERT_TRUE(editor()->canSave()) << editor()->error().toStdString();
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000));
  const auto saves = sent("save");
  ASSERT_EQ(saves.size(), 1u);
  const JSONValue& record = *saves[0].member("record");
  const std::string id = record.string("id").value_or("");
  EXPECT_EQ(record.string("naam"), "Rekenhulp");
  EXPECT_EQ(record.string("zichtbaarheid"), "persoonlijk");
  EXPECT_EQ(record.flag("expectNew"), true);
  EXPECT_EQ(record.member("toolSettings")->string("get_weather"), "auto");
  EXPECT_EQ(record.member("bestandsNamen")->arrayValue()->size(), 2u);
  EXPECT_EQ(saves[0].member("expectedRevision"), nullptr);
  QQuickItem* row = app.waitShown(QString::fromStdString("assistantRow-" + id));
  ASSERT_NE(row, nullptr);

  // One chat of the user with it.
  {
    foundation::FlamelinkStore store(app->backend()->backend(), uid, tenant());
    store.create("chats", "chat-1", {{"assistentId", backend::DocumentValue(id)},
                                     {"titel", backend::DocumentValue("Sommen oefenen")}});
  }

  // The item menu opens its details.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("assistantMenuButton-" + id))));
  ASSERT_NE(app.waitShown(QString::fromStdString("assistantMenuDetails-" + id)), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("assistantMenuDetails-" + id))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return detailWindow() != nullptr && detailWindow()->isExposed(); }, 10000));
  QQuickWindow* details = detailWindow();
  EXPECT_EQ(waitIn(details, "assistantDetailTitle")->property("text").toString(), "Rekenhulp");
  ASSERT_NE(waitIn(details, "assistantDetailChat-chat-1"), nullptr);
  // The chat's date relative to now, in Dutch words.
  const QString chatDate = waitIn(details, "assistantDetailChatDate-chat-1")->property("text").toString();
  EXPECT_TRUE(chatDate == "nu" || chatDate.endsWith(" geleden")) << chatDate.toStdString();
  const QString code = waitIn(details, "assistantDetailCode")->property("text").toString();
  EXPECT_EQ(code.size(), 6);
  ASSERT_NE(waitIn(details, "assistantDetailFiles"), nullptr);
  ASSERT_NO_FATAL_FAILURE(shoot(details, "assistant-detail-assistant"));

  // Edit from the details: the AI's proposal lands in the form and is undone.
  revision = "rev-7";
  ASSERT_NO_FATAL_FAILURE(clickIn(details, "assistantDetailEdit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  window = editorWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr && !editor()->loading(); }, 10000));
  EXPECT_EQ(editor()->revision(), "rev-7");
  ASSERT_NO_FATAL_FAILURE(scrollTo("aiEdit"));
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorAiRequest", "Maak het eenvoudiger"));
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorAiGenerate"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->aiPending(); }, 10000));
  EXPECT_EQ(editor()->draft().systemPrompt, "Leg het uit zoals aan een kind van tien.");
  ASSERT_NO_FATAL_FAILURE(scrollTo("aiEdit"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-ai-edit"));
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorAiDiscard"));
  EXPECT_EQ(editor()->draft().systemPrompt, "Leg elke som stap voor stap uit.");

  // A revision conflict keeps the editor open with the draft.
  conflict = true;
  ASSERT_NO_FATAL_FAILURE(scrollTo("purpose"));
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorName"));
  QTest::keyClick(window, Qt::Key_End);
  for (const char c : std::string(" 2")) QTest::keyClick(window, c);
  QTest::qWait(80);
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->saving() && !editor()->error().isEmpty(); }, 10000));
  EXPECT_EQ(editor()->error(), text("ASSISTANTS.AI_EDIT.CONFLICT"));
  EXPECT_EQ(editor()->draft().name, "Rekenhulp 2");
  EXPECT_NE(editorWindow(), nullptr);
  EXPECT_EQ(sent("save").back().string("expectedRevision"), "rev-2");
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-conflict"));
  AssistantEditorHub::shared().closeEditor();
  AssistantEditorHub::shared().closeDetail();
  QTest::qWait(100);
  for (const QString& w : warnings.warnings()) {
    EXPECT_FALSE(w.contains("TypeError") || w.contains("ReferenceError") || w.contains("is not a function") ||
                 w.contains("Unable to assign"))
        << w.toStdString();
  }
}

// On a fresh installation the embedded backend keeps the library itself,
// with nothing scripted but the local model: the library says nothing of a
// cloud, an assistant made in the editor is stored there, listed, and
// started, and its chat runs with its instructions. Edited again, the
// editor opens it with its stored revision, the local model proposes new
// instructions (undone here), and the change is saved over it.
TEST_F(AssistantEditorRoadTest, OnTheEmbeddedBackendAnAssistantIsMadeListedAndRunWithItsInstructions) {
  testing::WarningCollector warnings;
  // The local model answers the chat, and the AI edit (asked for JSON)
  // with its proposal.
  model.route("POST", "/api/chat", [](const corvane::testing::LoopbackRequest& request,
                                      corvane::testing::LoopbackResponseWriter& out) {
    const bool proposal = JSONValue::parse(request.body).string("format") == std::optional<std::string>("json");
    out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
    out.writeChunk(testing::modelAnswerLine(
        proposal ? R"({"systeemPrompt": "Leg het uit zoals aan een kind van tien.", "uitleg": "Eenvoudiger gemaakt."})"
                 : "Drie plus vier is zeven."));
    out.writeChunk(testing::kModelDoneLine);
    out.finishChunked();
  });
  uid = app.signIn({}, {1280, 860});
  ASSERT_FALSE(uid.empty());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
  ASSERT_NE(app.waitShown("assistantLibraryList"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return library() != nullptr && library()->loaded(); }, 10000));
  EXPECT_TRUE(library()->cloudNotice().isEmpty()) << library()->cloudNotice().toStdString();
  EXPECT_EQ(app.shown("assistantLibraryCloudNotice"), nullptr);

  ASSERT_NO_FATAL_FAILURE(openNewAssistantEditor());
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr && !editor()->loading(); }, 10000));
  EXPECT_TRUE(editor()->error().isEmpty()) << editor()->error().toStdString();
  ASSERT_NO_FATAL_FAILURE(fillIn(editorWindow(), "Rekenhulp", "Helpt met sommen", "Leg elke som stap voor stap uit."));
  ASSERT_TRUE(editor()->canSave()) << editor()->error().toStdString();
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow(), "assistantEditorSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000)) << editor()->error().toStdString();

  // Stored by the embedded backend, as the user's own.
  std::string id;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const QVariant& row : library()->items())
      if (row.toMap()["name"].toString() == "Rekenhulp") id = row.toMap()["id"].toString().toStdString();
    return !id.empty();
  }, 10000));
  {
    foundation::FlamelinkStore store(app->backend()->backend(), uid, tenant());
    const auto stored =
        store.database("assistenten").get(backend::DocumentPath::fromSegments({"assistenten", id}));
    ASSERT_TRUE(stored.exists());
    EXPECT_EQ(*stored.get(backend::FieldPath("systeemPrompt"))->stringValue(), "Leg elke som stap voor stap uit.");
    EXPECT_EQ(*stored.get(backend::FieldPath("_fl_meta_.createdBy"))->stringValue(), uid);
  }
  ASSERT_NE(app.waitShown(QString::fromStdString("assistantRow-" + id)), nullptr);
  EXPECT_TRUE(library()->error().isEmpty()) << library()->error().toStdString();

  // Started, its chat runs with its instructions.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("assistantStart-" + id))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens()->openChat() != nullptr; }, 10000));
  ASSERT_NE(app.waitShown("chatComposer"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.send("Hoeveel is drie plus vier?", "chatComposer"));
  bool instructed = false;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& request : model.requests()) {
      if (request.path != "/api/chat") continue;
      instructed = instructed || request.body.find("Leg elke som stap voor stap uit.") != std::string::npos;
    }
    return instructed;
  }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app->chatScreens()->openChat()->running(); }, 30000));

  // Edited again: the editor has the stored record and its revision, and
  // the change is saved over it.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("assistantMenuButton-" + id))));
  QQuickItem* edit = app.waitShown(QString::fromStdString("assistantMenuEdit-" + id));
  ASSERT_NE(edit, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(edit));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr && !editor()->loading(); }, 10000));
  EXPECT_EQ(editor()->draft().name, "Rekenhulp");
  EXPECT_FALSE(editor()->revision().isEmpty());
  // The local model proposes new instructions; undone, the draft is as it was.
  ASSERT_NO_FATAL_FAILURE(scrollTo("aiEdit"));
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow(), "assistantEditorAiRequest", "Maak het eenvoudiger"));
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow(), "assistantEditorAiGenerate"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->aiPending() || !editor()->error().isEmpty(); }, 30000));
  EXPECT_TRUE(editor()->error().isEmpty()) << editor()->error().toStdString();
  EXPECT_EQ(editor()->draft().systemPrompt, "Leg het uit zoals aan een kind van tien.");
  EXPECT_EQ(editor()->aiExplanation(), "Eenvoudiger gemaakt.");
  ASSERT_NO_FATAL_FAILURE(scrollTo("aiEdit"));
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow(), "assistantEditorAiDiscard"));
  EXPECT_EQ(editor()->draft().systemPrompt, "Leg elke som stap voor stap uit.");
  ASSERT_NO_FATAL_FAILURE(scrollTo("purpose"));
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow(), "assistantEditorName"));
  QTest::keyClick(editorWindow(), Qt::Key_End);
  for (const char c : std::string(" 2")) QTest::keyClick(editorWindow(), c);
  QTest::qWait(80);
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow(), "assistantEditorSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000)) << editor()->error().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const QVariant& row : library()->items())
      if (row.toMap()["id"].toString().toStdString() == id) return row.toMap()["name"].toString() == "Rekenhulp 2";
    return false;
  }, 10000));
  for (const QString& w : warnings.warnings()) EXPECT_FALSE(w.contains("qrc:/")) << w.toStdString();
}

// Typed edits are never closed away unasked: Escape, Cancel and the close
// button ask first; Cancel keeps the window with the edits, Discard closes
// it without a save, Save in the question saves and closes.
TEST_F(AssistantEditorRoadTest, ClosingTheEditorWithUnsavedEditsAsksSaveDiscardOrCancel) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(openLibrary());
  const auto openNew = [&] {
    QQuickItem* entry = nullptr;
    const bool ok = QTest::qWaitFor([&] {
      if (entry = app.shown("libraryCreate-editor"); entry != nullptr && entry->isEnabled()) return true;
      if (app.shown("libraryCreateMenu") == nullptr) app.click(app.shown("libraryNewButton"));
      QTest::qWait(150);
      return false;
    }, 15000);
    if (ok) app.click(entry);
    if (!ok || !QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000))
      return false;
    editorWindow()->requestActivate();  // where the user's keys go
    return QTest::qWaitForWindowActive(editorWindow()) &&
           QTest::qWaitFor([&] { return editor() != nullptr && !editor()->loading(); }, 10000);
  };

  // Nothing typed: Escape closes at once.
  ASSERT_TRUE(openNew());
  QQuickWindow* window = editorWindow();
  EXPECT_FALSE(editor()->dirty());
  QTest::keyClick(window, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 5000));

  ASSERT_TRUE(openNew());
  window = editorWindow();
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorName", "Rekenhulp"));
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorSummary", "Helpt met sommen"));
  // Each way out asks; Cancel keeps the window and what was typed.
  const std::vector<std::function<void()>> waysOut{
      [&] { QTest::keyClick(window, Qt::Key_Escape); },
      [&] { clickIn(window, "assistantEditorCancel"); },
      [&] { window->close(); },  // the window's close button
  };
  for (std::size_t way = 0; way < waysOut.size(); ++way) {
    SCOPED_TRACE(way);
    waysOut[way]();
    ASSERT_NE(waitIn(window, "unsavedChangesMessage"), nullptr);
    EXPECT_EQ(editorWindow(), window);
    EXPECT_TRUE(window->isVisible());
    if (way == 0) {
      ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-unsaved-question"));
    }
    ASSERT_NO_FATAL_FAILURE(clickIn(window, "unsavedChangesCancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return itemIn(window, "unsavedChangesMessage") == nullptr; }, 5000));
    EXPECT_EQ(editorWindow(), window);
    EXPECT_EQ(editor()->draft().name, "Rekenhulp");
  }
  // Discard closes without a save.
  QTest::keyClick(window, Qt::Key_Escape);
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "unsavedChangesDiscard"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 5000));
  EXPECT_TRUE(sent("save").empty());

  // Save in the question saves the typed assistant and closes.
  ASSERT_TRUE(openNew());
  window = editorWindow();
  ASSERT_NO_FATAL_FAILURE(fillIn(window, "Taalhulp", "Helpt met spelling", "Verbeter de spelling."));
  window->close();
  ASSERT_NE(waitIn(window, "unsavedChangesMessage"), nullptr);
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "unsavedChangesSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000));
  const auto saves = sent("save");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].member("record")->string("naam"), "Taalhulp");
  for (const QString& w : warnings.warnings()) {
    EXPECT_FALSE(w.contains("TypeError") || w.contains("ReferenceError") || w.contains("is not a function") ||
                 w.contains("Unable to assign"))
        << w.toStdString();
  }
}

TEST_F(AssistantEditorRoadTest, ARoleAndAVoiceAssistantAreMadeAndTheDetailWindowsMenuSharesIt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(openLibrary());
  const auto chooseCreate = [&](const QString& name) {
    QQuickItem* entry = nullptr;
    const bool ok = QTest::qWaitFor([&] {
      if (entry = app.shown(name); entry != nullptr && entry->isEnabled()) return true;
      if (app.shown("libraryCreateMenu") == nullptr) app.click(app.shown("libraryNewButton"));
      QTest::qWait(150);
      return false;
    }, 15000);
    if (ok) app.click(entry);
    return ok && QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000);
  };

  // A personal assistant: the role editor, kept in the user's account record.
  ASSERT_TRUE(chooseCreate("libraryCreate-role"));
  QQuickWindow* window = editorWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr && !editor()->loading(); }, 10000));
  EXPECT_TRUE(editor()->isRole());
  EXPECT_EQ(itemIn(window, "assistantEditorVoice"), nullptr);
  EXPECT_EQ(itemIn(window, "assistantEditorStep-ownership"), nullptr);
  ASSERT_NO_FATAL_FAILURE(fillIn(window, "Mentor", "Plant mijn week", "Help me plannen."));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-role"));
  ASSERT_TRUE(editor()->canSave()) << editor()->error().toStdString();
  {
    // A store that refuses the write: no success is told, the editor stays
    // open with its draft and the error, and the library keeps no role.
    testing::RefusedWrites refused(temp.path(), "accounts");
    ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->saving() && !editor()->error().isEmpty(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(editorWindow(), window);
    EXPECT_EQ(editor()->draft().name, "Mentor");
    EXPECT_EQ(editor()->draft().systemPrompt, "Help me plannen.");
    QQuickItem* status = itemIn(window, "assistantEditorStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->property("text").toString(), "⚠ " + editor()->error());
    EXPECT_NE(status->property("text").toString(), text("DASHBOARD.LINKS.ROLE_UPDATED_SUCCESS"));
    QQuickItem* notice = app.shown("assistantLibraryNoticeText");
    if (notice != nullptr) {
      EXPECT_NE(notice->property("text").toString(), text("DASHBOARD.LINKS.ROLE_UPDATED_SUCCESS"));
    }
    ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-role-refused"));
    // The library tells the same friendly text in its alert.
    EXPECT_EQ(library()->error(), editor()->error());
    ASSERT_NE(app.waitShown("assistantLibraryError"), nullptr);
  }
  // The same save once the store takes it again; the library's reload
  // after it takes the old error and its alert away.
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return library()->error().isEmpty(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("assistantLibraryError") == nullptr; }, 3000));
  EXPECT_TRUE(sent("save").empty());
  std::string roleId;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    foundation::FlamelinkStore store(app->backend()->backend(), uid, tenant());
    const auto snapshot = store.database("accounts").get(backend::DocumentPath::fromSegments({"accounts", uid}));
    if (!snapshot.exists()) return false;
    const auto roles = assistants::rolesOf(*snapshot.data);
    if (roles.size() != 1 || assistants::displayName(roles[0]) != "Mentor") return false;
    roleId = roles[0].recordID;
    return true;
  }, 10000));
  ASSERT_NE(app.waitShown(QString::fromStdString("assistantRow-" + roleId)), nullptr);

  // A voice assistant: the opening question gives way to the voice settings.
  ASSERT_TRUE(chooseCreate("libraryCreate-editor"));
  window = editorWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr && !editor()->loading(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorName", "Spreekmaatje"));
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorSummary", "Oefent gesprekken"));
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorVoice"));
  ASSERT_TRUE(editor()->draft().voice);
  ASSERT_NO_FATAL_FAILURE(scrollTo("instructions"));
  EXPECT_EQ(itemIn(window, "assistantEditorFirstPrompt"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeIn(window, "assistantEditorPrompt", "Praat met me in het Engels."));
  ASSERT_NO_FATAL_FAILURE(chooseIn(window, "assistantEditorVoiceModelBox", [&] { return editor()->draft().voiceModel == "gemini-live"; }));
  EXPECT_EQ(editor()->draft().voiceModel, "gemini-live");
  ASSERT_NE(waitIn(window, "assistantEditorGeminiVoice"), nullptr);
  EXPECT_EQ(itemIn(window, "assistantEditorVoiceName"), nullptr);
  ASSERT_NO_FATAL_FAILURE(chooseIn(window, "assistantEditorGeminiVoiceBox", [&] { return editor()->draft().geminiVoice == "Kore"; }));
  ASSERT_NO_FATAL_FAILURE(chooseIn(window, "assistantEditorGeminiLanguageBox", [&] { return editor()->draft().geminiLanguage == "en-GB"; }));
  EXPECT_EQ(editor()->draft().geminiVoice, "Kore");
  EXPECT_EQ(editor()->draft().geminiLanguage, "en-GB");
  ASSERT_NO_FATAL_FAILURE(scrollTo("instructions"));
  ASSERT_NO_FATAL_FAILURE(shoot(window, "assistant-editor-voice"));
  ASSERT_TRUE(editor()->canSave()) << editor()->error().toStdString();
  ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000));
  JSONValue saved;
  {
    const auto saves = sent("save");
    ASSERT_EQ(saves.size(), 1u);
    saved = *saves[0].member("record");
  }
  const std::string id = saved.string("id").value_or("");
  EXPECT_EQ(saved.flag("isSpraakChatBot"), true);
  EXPECT_EQ(saved.string("voiceModel"), "gemini-live");
  EXPECT_EQ(saved.string("model"), "gemini-live");
  EXPECT_EQ(saved.string("geminiVoice"), "Kore");
  EXPECT_EQ(saved.string("eerstePrompt"), "");

  // The detail window's manage menu offers the library's commands; its
  // share sheet saves the sharing of the item.
  ASSERT_NE(app.waitShown(QString::fromStdString("assistantRow-" + id)), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("assistantMenuButton-" + id))));
  ASSERT_NE(app.waitShown(QString::fromStdString("assistantMenuDetails-" + id)), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("assistantMenuDetails-" + id))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return detailWindow() != nullptr && detailWindow()->isExposed(); }, 10000));
  QQuickWindow* details = detailWindow();
  ASSERT_NO_FATAL_FAILURE(clickIn(details, "assistantDetailManage"));
  ASSERT_NE(waitIn(details, QString::fromStdString("assistantDetailMenuShare-" + id)), nullptr);
  ASSERT_NE(waitIn(details, QString::fromStdString("assistantDetailMenuDelete-" + id)), nullptr);
  // A voice assistant is not turned into a workflow.
  EXPECT_EQ(itemIn(details, QString::fromStdString("assistantDetailMenuConvert-" + id)), nullptr);
  ASSERT_NO_FATAL_FAILURE(shoot(details, "assistant-editor-detail-menu"));
  ASSERT_NO_FATAL_FAILURE(clickIn(details, QString::fromStdString("assistantDetailMenuShare-" + id)));
  QQuickItem* shareSave = waitIn(details, "libraryShareSave");
  ASSERT_NE(shareSave, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shareSave->isEnabled(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(typeIn(details, "libraryShareMessage", "Probeer eens"));
  ASSERT_NO_FATAL_FAILURE(shoot(details, "assistant-editor-share-sheet"));
  ASSERT_NO_FATAL_FAILURE(clickIn(details, "libraryShareSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent("save").size() == 2; }, 10000));
  {
    const JSONValue share = sent("save").back();
    const JSONValue* record = share.member("record");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->string("id"), id);
    EXPECT_EQ(record->member("naam"), nullptr);
    ASSERT_NE(record->member("gedeeldMetMedewerkers"), nullptr);
    ASSERT_NE(record->member("gedeeldMetNamen"), nullptr);
    EXPECT_EQ(share.string("status"), "publish");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return itemIn(details, "libraryShareSave") == nullptr; }, 10000));

  // Deleted from its manage menu after asking: the details go with it.
  ASSERT_NO_FATAL_FAILURE(clickIn(details, "assistantDetailManage"));
  ASSERT_NE(waitIn(details, QString::fromStdString("assistantDetailMenuDelete-" + id)), nullptr);
  ASSERT_NO_FATAL_FAILURE(clickIn(details, QString::fromStdString("assistantDetailMenuDelete-" + id)));
  ASSERT_NO_FATAL_FAILURE(clickIn(details, "libraryDeleteDialogConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return detailWindow() == nullptr; }, 10000));
  ASSERT_EQ(sent("delete").size(), 1u);
  EXPECT_EQ(sent("delete")[0].string("id"), id);

  // On the assistants tab Ctrl+Shift+N opens the editor of a new assistant.
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editor() != nullptr; }, 10000));
  EXPECT_FALSE(editor()->isRole());
  EXPECT_EQ(editor()->title(), text("SHARED.NAVIGATION.NIEUWE_ASSISTENT"));
  AssistantEditorHub::shared().closeEditor();
  QTest::qWait(100);
  for (const QString& w : warnings.warnings()) {
    EXPECT_FALSE(w.contains("TypeError") || w.contains("ReferenceError") || w.contains("is not a function") ||
                 w.contains("Unable to assign"))
        << w.toStdString();
  }
}

// An editor closed while its load or its save still runs keeps its model
// until its window is gone, whichever of the two deferred deletions the
// event loop runs first, so no binding of the closing window reads a model
// that is gone. The save still ends with what was typed, and the editor
// opens again at once.
TEST_F(AssistantEditorRoadTest, AnEditorClosedWhileItsLoadOrSaveRunsGoesBeforeItsModel) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(openLibrary());
  // On the assistants tab Ctrl+Shift+N opens the editor of a new assistant.
  const auto openNew = [&] {
    app.press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    return QTest::qWaitFor(
        [&] { return editorWindow() != nullptr && editorWindow()->isExposed() && editor() != nullptr; }, 10000);
  };

  for (const std::string action : {"editor", "save"}) {
    SCOPED_TRACE(action);
    const std::size_t before = sent(action).size();
    if (action == "editor") hold(action);
    ASSERT_TRUE(openNew());
    QPointer<QQuickWindow> window = editorWindow();
    QPointer<assistants::AssistantEditorModel> editing = editor();
    if (action == "save") {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !editing->loading(); }, 10000));
      ASSERT_NO_FATAL_FAILURE(fillIn(window, "Taalhulp", "Helpt met spelling", "Verbeter de spelling."));
      ASSERT_TRUE(editing->canSave()) << editing->error().toStdString();
      hold(action);
      ASSERT_NO_FATAL_FAILURE(clickIn(window, "assistantEditorSave"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent(action).size() == before + 1; }, 10000));
    ASSERT_TRUE(editing->busy());
    bool modelWentFirst = false;
    QObject::connect(editing.data(), &QObject::destroyed, [&] { modelWentFirst = !window.isNull(); });

    // Closed from outside its window (as signing out does), and the held
    // answer handled before the window's deferred deletion has run: plain
    // event rounds, as QTest::qWaitFor would also run that deletion.
    AssistantEditorHub::shared().closeEditor();
    EXPECT_EQ(editorWindow(), nullptr);
    EXPECT_EQ(editor(), nullptr);
    letGo();
    for (int round = 0; round < 2000 && !editing.isNull() && editing->busy(); ++round) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(modelWentFirst) << "the model went while its window was still there";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() && editing.isNull(); }, 5000));
  }
  // The save ended with what was typed, and the library lists it.
  const auto saves = sent("save");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].member("record")->string("naam"), "Taalhulp");
  EXPECT_EQ(saves[0].member("record")->string("systeemPrompt"), "Verbeter de spelling.");
  const std::string id = saves[0].member("record")->string("id").value_or("");
  ASSERT_NE(app.waitShown(QString::fromStdString("assistantRow-" + id)), nullptr);

  // The editor opens again at once, empty and loaded.
  ASSERT_TRUE(openNew());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->loading(); }, 10000));
  EXPECT_EQ(editor()->draft().name, "");
  ASSERT_NE(waitIn(editorWindow(), "assistantEditorName"), nullptr);
  AssistantEditorHub::shared().closeEditor();
  QTest::qWait(100);
  for (const QString& w : warnings.warnings()) EXPECT_FALSE(w.contains("qrc:/Corvane/Assistants/")) << w.toStdString();
}

}  // namespace
}  // namespace corvane::app
