// Lessons on the window's road, offscreen, on the embedded backend with the
// lesson callables scripted: a teacher makes a lesson from the library's
// create entry, the editor composes its prompt and saves it; a teacher
// opens a stored lesson's worksheet from the library and edits and saves
// its assignments; a student sees a lesson shared with the home group in
// the sidebar and starts its chat.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "chatmodel/chat_messages_store.h"
#define emit
#include "chatscreen/chat_screen_host.h"
#include "lessons/lesson_editor_model.h"
#include "lessons/lesson_worksheet_model.h"
#include "lessons/lessons_hub.h"
#include "lessons/student_lessons_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;
using lessons::LessonsHub;

constexpr const char* kTenant = "lokaal";

DocumentValue meta(const std::string& createdBy) {
  return DocumentValue(DocumentData{{"locale", DocumentValue(kTenant)},
                                    {"env", DocumentValue("production")},
                                    {"schema", DocumentValue("lessen")},
                                    {"status", DocumentValue("publish")},
                                    {"createdBy", DocumentValue(createdBy)}});
}

// A test scripts its callables with serve(), signs in through the app, drives the windows by
// object name and reads the recorded payloads with sent(). Main-window items go through shown()
// and click(). The lesson windows open and close during a test, so waitIn(), clickIn() and
// typeIn() fetch the window again when they need it.
class LessonsRoadTest : public ::testing::Test {
 protected:
  LessonsRoadTest() {
    app.chooseWorkFolder(temp.path() / "work");
    testing::addLocalModelRoutes(model);
    local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"assistantsAllowed", true}});
    });
    local().localFunctions().registerHandler("manageAssistant", [](const JSONValue& data, const backend::CallContext&) {
      if (data.string("action") == "read-list") return JSONValue::object({{"records", JSONValue::array()}});
      return JSONValue::object();
    });
  }

  backend::LocalBackend& local() { return app.local(); }

  // Serves `name` with `answer`, remembering every payload.
  void serve(const std::string& name, std::function<JSONValue(const JSONValue&)> answer) {
    local().localFunctions().registerHandler(name, [this, name, answer](const JSONValue& data, const backend::CallContext&) {
      {
        // The lock covers the recording and is released before `answer` runs: an answer may block,
        // as the held AI request does, and sent() must stay usable meanwhile. Recording first also
        // means that a call whose answer throws is counted.
        std::lock_guard lock(mutex);
        calls[name].push_back(data);
      }
      return answer(data);
    });
  }
  // Returns a copy taken under the lock, since a handler may add to the list at the same time. A
  // name that was not called gives an empty list.
  std::vector<JSONValue> sent(const std::string& name) {
    std::lock_guard lock(mutex);
    return calls[name];
  }

  // --- The main window ---
  QQuickItem* shown(const QString& name, int timeout = 10000) {
    QQuickItem* found = nullptr;
    // Looks the item up on each poll, as a view may build it late. A width above zero rules out an
    // item that exists but has no layout yet. On timeout the result is null even if a hidden item
    // was found, and click() turns that into a failure.
    const bool ok = QTest::qWaitFor([&] {
      found = qobject_cast<QQuickItem*>(harness->find(name));
      return found != nullptr && found->isVisible() && found->width() > 0;
    }, timeout);
    return ok ? found : nullptr;
  }
  // A fatal failure leaves this function but not its caller, so tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop there. The pointer moves to the item before the press, so its
  // hover state comes first.
  void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseMove(harness->window(), center.toPoint());
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(80);
  }

  // --- A lesson window ---
  static QQuickItem* itemIn(QQuickWindow* window, const QString& name) {
    // The window getters give null before a window opens and after it closes; answering null here
    // lets a waiting caller go on polling.
    if (window == nullptr) return nullptr;
    const auto match = [&](QQuickItem* i) { return i->objectName() == name && i->isVisible() && i->width() > 0; };
    QQuickItem* found = testing::findItemBelow(window->contentItem(), match);
    if (found == nullptr && window->contentItem()->parentItem() != nullptr)  // the overlay of popups
      found = testing::findItemBelow(window->contentItem()->parentItem(), match);
    return found;
  }
  // Takes a getter and not a window: the window can appear or close while this waits, and a
  // pointer fetched once would go stale. Gives null after ten seconds.
  static QQuickItem* waitIn(QQuickWindow* (*window)(), const QString& name) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = itemIn(window(), name)) != nullptr; }, 10000);
    return found;
  }
  static QQuickWindow* editorWindow() { return LessonsHub::shared().editorWindow(); }
  static QQuickWindow* worksheetWindow() { return LessonsHub::shared().worksheetWindow(); }

  void clickIn(QQuickWindow* (*window)(), const QString& name) {
    // The order matters: wait for the item, check that it is enabled, since a click on a disabled
    // control would do nothing and show up as a puzzling failure later, scroll, and compute the
    // centre last, because scrolling moves the item.
    QQuickItem* target = waitIn(window, name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    ASSERT_TRUE(target->isEnabled()) << name.toStdString();
    // A row low in the form comes into sight first.
    ensureShown(target);
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, center.toPoint());
    QTest::qWait(80);
  }
  void typeIn(QQuickWindow* (*window)(), const QString& name, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(clickIn(window, name));
    // The click above gives the field focus; the keys then go in at the cursor, one per character,
    // and text already in the field stays. toLatin1() limits the input to Latin-1 characters.
    for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
    QTest::qWait(80);
  }
  // Scrolls the form so that `item` is inside the window.
  static void ensureShown(QQuickItem* item) {
    // Scrolls the nearest flickable around the item and leaves outer ones alone. An item without
    // such a parent stays where it is.
    for (QQuickItem* p = item->parentItem(); p != nullptr; p = p->parentItem()) {
      if (!p->inherits("QQuickFlickable")) continue;
      const QPointF inFlick = item->mapToItem(p, QPointF(0, 0));
      const qreal y = p->property("contentY").toReal();
      const qreal height = p->height();
      if (inFlick.y() < 0 || inFlick.y() + item->height() > height) {
        const qreal contentHeight = p->property("contentHeight").toReal();
        // Puts the item's top a third of the way down. In a view of 600 scrolled to 0, with the
        // item at 900 and content of 2000: 0 + 900 - 200 = 700, within 0 to 1400. The inner max
        // keeps the upper bound from going below 0 when the content is shorter than the view;
        // std::clamp needs its bounds in order.
        const qreal target = std::clamp(y + inFlick.y() - height / 3, 0.0, std::max(0.0, contentHeight - height));
        p->setProperty("contentY", target);
        QTest::qWait(60);
      }
      return;
    }
  }
  static void shoot(QQuickWindow* window, const QString& name) {
    QTest::qWait(250);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(testing::screenshotFolder());
    ASSERT_TRUE(image.save(testing::screenshotFolder() + "/" + name + ".png")) << name.toStdString();
  }

  void seedLesson(const std::string& id, const std::string& uid, const std::vector<std::string>& groups, bool worksheet) {
    // A group is given as a document path such as "groepen/klas-2b" and stored as a reference into
    // the tenant's database. An empty list gives a lesson shared with no group.
    DocumentValue::Array shared;
    for (const auto& g : groups) shared.emplace_back(DocumentReference{kTenant, g});
    // Writes straight to the tenant's database and not through the saveLesson callable, so seeding
    // adds nothing to `calls`. The stored prompt is shorter than what the composer makes of these
    // fields, which lets a test tell a loaded prompt from a composed one.
    local().database(kTenant).commit(backend::WriteBatch().set(
        DocumentPath::fromSegments({"lessen", id}),
        {{"_fl_meta_", meta(uid)},
         {"naam", DocumentValue("Klimaatzones")},
         {"beschrijving", DocumentValue("De klimaatzones van de aarde")},
         {"vakNaam", DocumentValue("Aardrijkskunde")},
         {"niveau", DocumentValue("vmbo 2")},
         {"leerdoel", DocumentValue("Ik kan drie klimaatzones noemen")},
         {"lesopbouw", DocumentValue("Uitleg en oefenen")},
         {"systeemPrompt", DocumentValue("Je begeleidt een les voor Aardrijkskunde.")},
         {"eerstePrompt", DocumentValue("Welkom bij de klimaatzones!")},
         {"gedeeldMetGroepen", DocumentValue(std::move(shared))},
         {"lesvorm", DocumentValue(DocumentData{{"digitaal", DocumentValue(true)}, {"werkblad", DocumentValue(worksheet)}})}}));
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  // Declared before `app`, as is `model`, because the application is built from the folder's path
  // and the server's address. Members are destroyed in reverse order, so the application goes
  // first and both outlast it.
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer model;
  // What the scripted handlers record and read, declared before the
  // application: a handler still answering while it closes reaches them.
  std::mutex mutex;
  std::map<std::string, std::vector<JSONValue>> calls;
  testing::RoadApp app{temp.path(), model.baseUrl()};
  // References to the application's own members, so they show what it holds now and not what it
  // held when the fixture was built.
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel*& workspace = app.workspace;
};

TEST_F(LessonsRoadTest, ATeacherMakesALessonFromTheLibraryAndTheEditorComposesAndSavesIt) {
  serve("saveLesson", [](const JSONValue&) { return JSONValue::object({{"ok", true}}); });
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_TRUE(LessonsHub::shared().available());

  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-lessons")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryNewButton")));
  QQuickItem* entry = shown("libraryCreate-lesson");
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->isEnabled());
  ASSERT_NO_FATAL_FAILURE(click(entry));
  // The window comes some time after the click, and it must be exposed before mouse events and
  // grabs can work on it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  editorWindow()->resize(760, 900);
  lessons::LessonEditorModel* editor = LessonsHub::shared().editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isNew());
  ASSERT_NE(waitIn(editorWindow, "lessonSave"), nullptr);
  EXPECT_FALSE(waitIn(editorWindow, "lessonSave")->isEnabled());
  // itemIn() looks once; waitIn() would spend its ten seconds on an item that should be absent.
  EXPECT_EQ(itemIn(editorWindow(), "lessonAiToggle"), nullptr);  // a new lesson has no AI edit
  shoot(editorWindow(), "lesson-editor-new");

  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "lessonName", "Klimaat"));
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "lessonSummary", "Klimaatzones van de aarde"));
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "lessonSubject", "Aardrijkskunde"));
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "lessonLevel", "vmbo 2"));
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "lessonGoal", "Ik kan drie zones noemen!"));
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "lessonStructure", "Uitleg en oefenen"));
  EXPECT_EQ(editor->form().value("name").toString(), "Klimaat");
  // The materials come from the user's file library.
  EXPECT_NE(waitIn(editorWindow, "lessonSelect-files"), nullptr);
  // The prompt follows the goal, shown under the advanced part.
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "lessonAdvanced"));
  // Looked up after the click above, because the field becomes visible when the advanced part is
  // open.
  QQuickItem* prompt = waitIn(editorWindow, "lessonSystemPrompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(prompt->property("text").toString().contains("Leerdoel: Ik kan drie zones noemen."))
      << prompt->property("text").toString().toStdString();
  EXPECT_TRUE(prompt->property("text").toString().contains("Je begeleidt een les voor Aardrijkskunde op niveau vmbo 2."));
  // Completeness also needs a model. The first one offered is taken when none is chosen, and a
  // fixed name is used when the list is empty, so the test does not depend on what the model list
  // holds.
  if (editor->form().value("model").toString().isEmpty() && !editor->modelOptions().isEmpty())
    editor->setField("model", editor->modelOptions().front().toMap().value("value"));
  if (editor->form().value("model").toString().isEmpty()) editor->setField("model", "road-model");
  ASSERT_TRUE(editor->complete()) << editor->form().value("model").toString().toStdString();
  // A short check to close the lesson, chosen in its list: its name shows
  // whole in the closed list.
  {
    // Read from the translations, so the comparison holds in whichever language the app runs.
    const QString check = QString::fromStdString(app->l10n().text("LESSONS.BUILDER.COMPLETION_CHECK"));
    ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "lessonCompletion"));
    QObject* list = waitIn(editorWindow, "lessonCompletion")->property("popup").value<QObject*>();
    ASSERT_NE(list, nullptr);
    // The click merely starts the opening; `opened` turns true when the popup's enter transition
    // has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("opened").toBool(); }, 5000));
    auto* rows = list->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(rows, nullptr);
    QQuickItem* choice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      // A row and the label inside it can carry the same text. Asking for a "highlighted" property
      // as well picks the row, which is the item to click.
      choice = testing::findItemBelow(rows, [&](QQuickItem* i) {
        return i->isVisible() && i->property("text").toString() == check && i->property("highlighted").isValid();
      });
      return choice != nullptr;
    }, 5000));
    // Pending layout is finished before the row's centre is computed; otherwise the click could
    // land on a neighbour.
    ASSERT_TRUE(QQuickTest::qWaitForPolish(editorWindow(), 5000));
    const QPointF center = choice->mapToScene(QPointF(choice->width() / 2, choice->height() / 2));
    QTest::mouseClick(editorWindow(), Qt::LeftButton, {}, center.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->form().value("completion").toString() == "korte-check"; }, 5000));
    QQuickItem* completion = waitIn(editorWindow, "lessonCompletion");
    ASSERT_NE(completion, nullptr);
    EXPECT_EQ(completion->property("displayText").toString(), check);
    auto* shownText = completion->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(shownText, nullptr);
    // The implicit width is what the name needs unshortened, the width is what it was given; half
    // a pixel allows for rounding.
    EXPECT_LE(shownText->implicitWidth(), shownText->width() + 0.5) << "the chosen name is cut short";
    ASSERT_NO_FATAL_FAILURE(ensureShown(completion));
    shoot(editorWindow(), "lesson-editor-completion-check");
  }
  shoot(editorWindow(), "lesson-editor-composed");

  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "lessonSave"));
  // A successful save closes the editor, after which the hub returns no window. By then the
  // callable has been answered, so its payload can be read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000));
  const auto saves = sent("saveLesson");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].string("status"), "publish");
  EXPECT_EQ(saves[0].string("tenant"), kTenant);
  const JSONValue* record = saves[0].member("record");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->string("naam"), "Klimaat");
  EXPECT_EQ(record->string("gemaaktDoor"), "Anna de Vries");
  EXPECT_NE(record->string("systeemPrompt").value_or("").find("Leerdoel: Ik kan drie zones noemen."), std::string::npos);
  // rfind() limited to position 0 is a starts-with test.
  EXPECT_EQ(record->string("eerstePrompt").value_or("").rfind("Welkom. We werken in deze les", 0), 0u);
}

TEST_F(LessonsRoadTest, ATeacherEditsAStoredLessonWithTheAiAndStopsALaterRequest) {
  // The handler blocks while the test goes on clicking, so it must run off the test's thread: the
  // counter is atomic and `released` is guarded by the mutex.
  std::atomic<int> requests{0};
  std::mutex holdMutex;
  std::condition_variable holdWake;
  bool released = false;
  serve("editLessonWithAi", [&](const JSONValue&) {
    if (++requests == 2) {  // the second request waits until the test lets it go
      std::unique_lock lock(holdMutex);
      // The predicate covers a release that comes before the wait starts. The 20 seconds bound the
      // wait, so a test that fails before releasing does not leave the handler hanging.
      holdWake.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
      return JSONValue::parse(R"({"proposed": {"naam": "Te laat"}})");
    }
    // Count and kind work together: 2 questions with "quiz" give the prompt sentence looked for
    // below.
    return JSONValue::parse(R"({"proposed": {"naam": "Klimaatzones en weer", "aantalVragen": 2, "toetsvorm": "quiz"},
        "revision": "r1", "explanation": "Ik heb er een quiz van twee vragen van gemaakt."})");
  });
  std::string uid;
  ASSERT_NO_FATAL_FAILURE(uid = app.signIn({}, {1280, 860}));
  seedLesson("klimaat-3", uid, {}, false);

  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-lessons")));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-klimaat-3", 15000)));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuEditLesson-klimaat-3")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  editorWindow()->resize(1040, 860);
  lessons::LessonEditorModel* editor = LessonsHub::shared().editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->isNew());
  // The stored prompt is shown as loaded. A composed one would begin "Je begeleidt een les voor
  // Aardrijkskunde op niveau vmbo 2."
  EXPECT_EQ(editor->form().value("systemPrompt").toString(), "Je begeleidt een les voor Aardrijkskunde.");

  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "lessonAiToggle"));
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "aiEditRequest", "Maak er een quiz van"));
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "aiEditSend"));
  // The two messages are the request and the answer, which has index 1 below. Waiting for both
  // conditions keeps the test from reading the form before the proposal is in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->aiBusy() && editor->aiMessages().size() == 2; }, 10000))
      << editor->aiError().toStdString();
  EXPECT_EQ(editor->form().value("name").toString(), "Klimaatzones en weer");
  // Kind and count are prompt fields, so taking over the proposal replaces the stored prompt with
  // a composed one.
  EXPECT_TRUE(editor->form().value("systemPrompt").toString().contains("een quiz van precies 2 vragen"));
  ASSERT_NE(waitIn(editorWindow, "aiEditMessage-1"), nullptr);
  shoot(editorWindow(), "lesson-editor-ai-edit");
  // The multi-line fields the proposal filled keep their whole frame: the
  // row above the field's bottom edge is its fill, the last row its edge.
  {
    const QImage image = editorWindow()->grabWindow();
    for (const char* name : {"lessonSummary", "lessonGoal"}) {
      // The field's name is on its text area alone.
      const auto named = editorWindow()->findChildren<QQuickItem*>(name);
      ASSERT_EQ(named.size(), 1) << name;
      QQuickItem* area = named.front();
      ASSERT_TRUE(area->inherits("QQuickTextArea")) << name;
      auto* frame = area->property("background").value<QQuickItem*>();
      ASSERT_NE(frame, nullptr) << name;
      // Item coordinates are logical, while the grabbed image is in device pixels. A frame whose
      // bottom lies at 200 with a ratio of 2 ends at row 400, so y - 1 is row 399, its last, and y
      // - 4 is row 396, inside the fill. Equal colours there mean that the edge is cut off.
      const qreal ratio = image.devicePixelRatio();
      const QPointF bottom = frame->mapToScene(QPointF(frame->width() / 2, frame->height()));
      const int x = qRound(bottom.x() * ratio);
      const int y = qRound(bottom.y() * ratio);
      ASSERT_GT(y, 4) << name;
      ASSERT_LT(y, image.height()) << name;
      EXPECT_NE(image.pixelColor(x, y - 1), image.pixelColor(x, y - 4))
          << name << ": no bottom edge at " << frame->height() << " px";
    }
  }

  // A second request is stopped: the form stays as it was.
  const QVariantMap before = editor->form();
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "aiEditRequest", "Nog iets"));
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "aiEditSend"));
  // The handler is still being held, so busy is a steady state here and not a race; Save is
  // disabled for as long.
  ASSERT_TRUE(editor->aiBusy());
  EXPECT_FALSE(waitIn(editorWindow, "lessonSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "aiEditStop"));
  // Stopping takes effect at once: the handler has not been released yet.
  EXPECT_FALSE(editor->aiBusy());
  {
    // The flag changes under the lock, so the handler cannot miss it between testing the predicate
    // and going to sleep.
    std::lock_guard lock(holdMutex);
    released = true;
  }
  holdWake.notify_all();
  // The answer "Te laat" can now arrive; the pause gives it time to change the form if a stopped
  // request were still applied.
  QTest::qWait(300);
  EXPECT_EQ(editor->form(), before);
  // The AI's accepted proposal is an unsaved edit: Cancel asks first.
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "lessonCancel"));
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "unsavedChangesDiscard"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 10000));
}

// Closing the lesson editor or the worksheet with typed edits asks first:
// Cancel keeps them, Save in the question saves and closes, Discard closes
// without a save.
TEST_F(LessonsRoadTest, ClosingALessonOrItsWorksheetWithUnsavedEditsAsksFirst) {
  // The first save is refused: the editor stays open with what was typed.
  std::atomic<int> attempts{0};
  serve("saveLesson", [&](const JSONValue&) {
    if (attempts++ == 0) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "offline");
    return JSONValue::object({{"ok", true}});
  });
  serve("leesLesWerkblad", [](const JSONValue&) {
    return JSONValue::parse(R"({"inhoud": {"titel": "Klimaatzones", "inleiding": "Op aarde zijn drie zones.",
        "uitleg": [{"kop": "Tropen", "tekst": "Warm en nat."}],
        "opdrachten": [{"onderdeel": "oefenen", "soort": "open", "opdracht": "Noem een zone.", "antwoordRegels": 2}]},
        "aangepast": false, "verouderd": false})");
  });
  // Would record a save made by mistake; the last check of the test relies on that list staying
  // empty.
  serve("bewaarLesWerkblad", [](const JSONValue& data) {
    return JSONValue::object({{"inhoud", *data.member("inhoud")}, {"aangepast", true}});
  });
  std::string uid;
  ASSERT_NO_FATAL_FAILURE(uid = app.signIn({}, {1280, 860}));
  seedLesson("klimaat-5", uid, {}, true);
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-lessons")));

  // The lesson editor: Escape, Cancel and the close button each ask.
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-klimaat-5", 15000)));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuEditLesson-klimaat-5")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() != nullptr && editorWindow()->isExposed(); }, 10000));
  editorWindow()->resize(760, 900);
  // Escape is sent to the window as a key press, which needs the window to be active.
  editorWindow()->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editorWindow()));
  QQuickWindow* const window = editorWindow();
  ASSERT_NO_FATAL_FAILURE(typeIn(editorWindow, "lessonName", " en weer"));
  // Three ways out that must lead to the same question. The loop answers it with Cancel, so the
  // next one starts from the same unsaved state and the same window.
  const std::vector<std::function<void()>> waysOut{
      [&] { QTest::keyClick(window, Qt::Key_Escape); },
      [&] { clickIn(editorWindow, "lessonCancel"); },
      [&] { window->close(); },  // the window's close button
  };
  for (std::size_t way = 0; way < waysOut.size(); ++way) {
    SCOPED_TRACE(way);
    waysOut[way]();
    ASSERT_NE(waitIn(editorWindow, "unsavedChangesMessage"), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "unsavedChangesCancel"));
    EXPECT_EQ(editorWindow(), window);
    EXPECT_TRUE(window->isVisible());
  }
  EXPECT_EQ(LessonsHub::shared().editor()->form().value("name").toString(), "Klimaatzones en weer");
  window->close();
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "unsavedChangesSave"));
  // `saving` is also false before the save begins, so the error text is waited for too.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return !LessonsHub::shared().editor()->saving() && !LessonsHub::shared().editor()->error().isEmpty();
  }, 15000));
  EXPECT_EQ(editorWindow(), window);
  EXPECT_EQ(LessonsHub::shared().editor()->form().value("name").toString(), "Klimaatzones en weer");
  // The refused save must not mark the typed name as saved; otherwise the window could be closed
  // without a question and the edit lost.
  EXPECT_TRUE(LessonsHub::shared().editor()->dirty());
  ASSERT_NE(waitIn(editorWindow, "lessonStatus"), nullptr);
  EXPECT_EQ(waitIn(editorWindow, "lessonStatus")->property("text").toString(), LessonsHub::shared().editor()->error());
  // Saved once the backend takes it: the window closes.
  ASSERT_NO_FATAL_FAILURE(clickIn(editorWindow, "lessonSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editorWindow() == nullptr; }, 15000));
  const auto saves = sent("saveLesson");
  ASSERT_EQ(saves.size(), 2u);
  ASSERT_NE(saves[1].member("record"), nullptr);
  EXPECT_EQ(saves[1].member("record")->string("naam"), "Klimaatzones en weer");

  // The worksheet: Close asks; Discard closes without a save.
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-klimaat-5", 15000)));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuWorksheetOpen-klimaat-5")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return worksheetWindow() != nullptr && worksheetWindow()->isExposed(); }, 10000));
  worksheetWindow()->resize(760, 900);
  lessons::LessonWorksheetModel* sheet = LessonsHub::shared().worksheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->loaded(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(clickIn(worksheetWindow, "worksheetAddAssignment"));
  ASSERT_TRUE(sheet->hasUnsavedChanges());
  ASSERT_NO_FATAL_FAILURE(clickIn(worksheetWindow, "worksheetClose"));
  ASSERT_NE(waitIn(worksheetWindow, "unsavedChangesMessage"), nullptr);
  EXPECT_NE(worksheetWindow(), nullptr);
  shoot(worksheetWindow(), "worksheet-unsaved-question");
  ASSERT_NO_FATAL_FAILURE(clickIn(worksheetWindow, "unsavedChangesDiscard"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return worksheetWindow() == nullptr; }, 10000));
  EXPECT_TRUE(sent("bewaarLesWerkblad").empty());
}

TEST_F(LessonsRoadTest, ATeacherOpensAWorksheetFromTheLibraryAndEditsAndSavesItsAssignments) {
  // "verouderd" is true here, which brings up the outdated notice checked below.
  serve("leesLesWerkblad", [](const JSONValue&) {
    return JSONValue::parse(R"({"inhoud": {"titel": "Klimaatzones", "inleiding": "Op aarde zijn drie zones.",
        "uitleg": [{"kop": "Tropen", "tekst": "Warm en nat."}],
        "opdrachten": [{"onderdeel": "oefenen", "soort": "open", "opdracht": "Noem een zone.", "antwoordRegels": 2}]},
        "aangepast": false, "verouderd": true})");
  });
  serve("bewaarLesWerkblad", [](const JSONValue& data) {
    return JSONValue::object({{"inhoud", *data.member("inhoud")}, {"aangepast", true}});
  });
  std::string uid;
  ASSERT_NO_FATAL_FAILURE(uid = app.signIn({}, {1280, 860}));
  seedLesson("klimaat-1", uid, {}, true);

  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-lessons")));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-klimaat-1", 15000)));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuWorksheetOpen-klimaat-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return worksheetWindow() != nullptr && worksheetWindow()->isExposed(); }, 10000));
  worksheetWindow()->resize(760, 900);
  lessons::LessonWorksheetModel* sheet = LessonsHub::shared().worksheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->loaded(); }, 10000));
  EXPECT_EQ(sent("leesLesWerkblad").at(0).string("id"), "klimaat-1");
  ASSERT_NE(waitIn(worksheetWindow, "worksheetOutdated"), nullptr);
  EXPECT_FALSE(waitIn(worksheetWindow, "worksheetSave")->isEnabled());

  // A closing assignment with a drawing, then a practice one between.
  ASSERT_NO_FATAL_FAILURE(clickIn(worksheetWindow, "worksheetAddClosing"));
  ASSERT_NE(waitIn(worksheetWindow, "worksheetClosingHeading"), nullptr);
  // Index 0 is the stored "oefenen" assignment, so the closing one has index 1 for now.
  ASSERT_NO_FATAL_FAILURE(typeIn(worksheetWindow, "worksheetTask-1", "Teken de evenaar."));
  sheet->setAssignmentField(1, "soort", "tekenen");
  // Practice assignments go in ahead of the closing part: the new one takes index 1 and the
  // drawing moves to 2, so "worksheetTask-1" now names another field than it did above.
  ASSERT_NO_FATAL_FAILURE(clickIn(worksheetWindow, "worksheetAddAssignment"));
  ASSERT_NO_FATAL_FAILURE(typeIn(worksheetWindow, "worksheetTask-1", "Welke zone is het warmst?"));
  ASSERT_EQ(sheet->assignments().size(), 3);
  EXPECT_FALSE(waitIn(worksheetWindow, "worksheetMoveUp-0")->isEnabled());
  EXPECT_FALSE(waitIn(worksheetWindow, "worksheetMoveDown-1")->isEnabled());  // the closing part lies below
  // Swaps indexes 0 and 1. The order is now the new question, "Noem een zone." and the drawing, as
  // the saved payload must show.
  ASSERT_NO_FATAL_FAILURE(clickIn(worksheetWindow, "worksheetMoveUp-1"));
  EXPECT_EQ(sheet->assignments().at(0).toMap().value("opdracht").toString(), "Welke zone is het warmst?");
  ASSERT_TRUE(waitIn(worksheetWindow, "worksheetSave")->isEnabled());
  shoot(worksheetWindow(), "worksheet-assignments");

  ASSERT_NO_FATAL_FAILURE(clickIn(worksheetWindow, "worksheetSave"));
  // Both are waited for: busy is false before the save starts as well, and the unsaved changes end
  // once it has succeeded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->busy() && !sheet->hasUnsavedChanges(); }, 10000));
  const auto saves = sent("bewaarLesWerkblad");
  ASSERT_EQ(saves.size(), 1u);
  const auto* list = saves[0].member("inhoud")->member("opdrachten")->arrayValue();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ(list->at(0).string("opdracht"), "Welke zone is het warmst?");
  EXPECT_EQ(list->at(2).string("soort"), "tekenen");
  EXPECT_EQ(list->at(2).string("onderdeel"), "afsluiting");
  EXPECT_FALSE(sheet->notice().isEmpty());
  shoot(worksheetWindow(), "worksheet-saved");
  ASSERT_NO_FATAL_FAILURE(clickIn(worksheetWindow, "worksheetClose"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return worksheetWindow() == nullptr; }, 10000));
}

// A student who also works at the school still has the lessons section.
TEST_F(LessonsRoadTest, AStudentWhoIsAlsoStaffSeesTheLessonsSection) {
  // The callback gets the account's uid and prepares its data. With both claims set, the staff
  // role must not hide the student's lessons section.
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) {
    const JSONValue claims = JSONValue::object({{"leerling", true}, {"medewerker", true}});
    // Merged, so other fields of the account's record survive; a plain set would replace them.
    local().trustedDatabase().commit(backend::WriteBatch().setMerge(DocumentPath("localUsers/" + uid),
                                                             {{"claims", DocumentValue::fromJSON(claims)}}));
    // Signs in once with a token that carries the claims and out again, so the callback leaves no
    // session behind.
    local().auth().signInWithCustomToken(local().createCustomToken(uid, claims));
    local().auth().signOut();
    // The student's record is keyed by the uid. Its "stamgroep" reference names the same document
    // as the group given to seedLesson() below, which is what links student and lesson.
    local().database(kTenant).commit(backend::WriteBatch().set(
        DocumentPath("leerlingen/" + uid),
        {{"_fl_meta_", DocumentValue(DocumentData{{"locale", DocumentValue(kTenant)}, {"env", DocumentValue("production")},
                                                  {"schema", DocumentValue("leerlingen")}, {"status", DocumentValue("publish")}})},
         {"voornaam", DocumentValue("Anna")},
         {"email", DocumentValue("anna@example.org")},
         {"school", DocumentValue(DocumentReference{kTenant, "scholen/lokale-school"})},
         {"stamgroep", DocumentValue(DocumentReference{kTenant, "groepen/klas-2b"})}}));
    seedLesson("klimaat-2", "teacher-1", {"groepen/klas-2b"}, false);
  }, {1280, 860}));
  ASSERT_NE(LessonsHub::shared().studentLessons(), nullptr);
  QQuickItem* section = shown("studentLessonsLoader", 15000);
  ASSERT_NE(section, nullptr);
  EXPECT_TRUE(section->property("active").toBool());
}

TEST_F(LessonsRoadTest, AStudentSeesALessonOfTheHomeGroupInTheSidebarAndStartsItsChat) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) {
    // The road account as a student of the home group "klas-2b".
    const JSONValue claims = JSONValue::object({{"leerling", true}});
    local().trustedDatabase().commit(backend::WriteBatch().setMerge(DocumentPath("localUsers/" + uid),
                                                             {{"claims", DocumentValue::fromJSON(claims)}}));
    local().auth().signInWithCustomToken(local().createCustomToken(uid, claims));
    local().auth().signOut();
    local().database(kTenant).commit(backend::WriteBatch().set(
        DocumentPath("leerlingen/" + uid),
        {{"_fl_meta_", DocumentValue(DocumentData{{"locale", DocumentValue(kTenant)}, {"env", DocumentValue("production")},
                                                  {"schema", DocumentValue("leerlingen")}, {"status", DocumentValue("publish")}})},
         {"voornaam", DocumentValue("Anna")},
         {"email", DocumentValue("anna@example.org")},
         {"school", DocumentValue(DocumentReference{kTenant, "scholen/lokale-school"})},
         {"stamgroep", DocumentValue(DocumentReference{kTenant, "groepen/klas-2b"})}}));
    seedLesson("klimaat-2", "teacher-1", {"groepen/klas-2b"}, false);
    seedLesson("andere-klas", "teacher-1", {"groepen/klas-3c"}, false);
  }, {1280, 860}));
  ASSERT_NE(LessonsHub::shared().studentLessons(), nullptr);

  QQuickItem* row = shown("studentLesson-klimaat-2", 15000);
  ASSERT_NE(row, nullptr);
  // Both lessons were seeded together and the first row is already shown, so the other one's
  // absence points to its group and not to a list still loading.
  EXPECT_EQ(harness->find("studentLesson-andere-klas"), nullptr);
  harness->settle(200);
  harness->screenshot("lesson-student-sidebar");

  ASSERT_NO_FATAL_FAILURE(click(row));
  // The chat opens some time after the click; on a timeout the error of the lessons model is
  // printed to explain why.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens()->openChat() != nullptr; }, 15000))
      << LessonsHub::shared().studentLessons()->error().toStdString();
  const std::string chatId = app->chatScreens()->openChat()->chatId();
  const auto& context = app->chatScreens()->services().run.context;
  // Reads the chat from the store under the user's own uid and tenant, so the check covers what
  // was saved and not what the screen shows.
  foundation::FlamelinkStore records(app->backend()->backend(), context.uid, context.tenant.tenant);
  const auto chat = records.database("chats").get(DocumentPath::fromSegments({"chats", chatId}));
  ASSERT_TRUE(chat.exists());
  const auto* prompt = chat.get(backend::FieldPath("systeemPrompt"));
  // Checked first because the next line reads through the pointer. The chat's own record must hold
  // the seeded lesson's prompt, word for word.
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(*prompt->stringValue(), "Je begeleidt een les voor Aardrijkskunde.");
  harness->settle(300);
  harness->screenshot("lesson-student-chat");
}

}  // namespace
}  // namespace corvane::app
