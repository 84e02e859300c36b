// The news editor in the administration area, offscreen on the embedded
// backend with "translateContent" scripted: a central platform
// administrator opens the news tile, writes a new item, uploads a picture
// as its image (stored under the news folder, previewed), has it
// translated, saves it (listed first, with its image and translations),
// then edits the listed item and sees its stored image; a new item with
// unsaved text asks before it is dropped and writes nothing.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include "admin/news/news_editor_model.h"
#include "admin/news/news_screen_model.h"
#include "admin/news/qml_registration.h"
#include "admin/shell/admin_directory.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/qml_registration.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/temp_dir.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// The metadata block put on seeded records; the status defaults to publish.
DocumentValue meta(const std::string& schema, const std::string& status = "publish") {
  return DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                          {"locale", DocumentValue("default")},
                                          {"schema", DocumentValue(schema)},
                                          {"status", DocumentValue(status)}});
}

// Encodes a real PNG, since the editor has to process and preview it. The buffer writes straight
// into the byte array and must be open for writing before the image is saved into it.
QByteArray picture(QColor color, QSize size = {320, 200}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Runs the real administration view against an embedded backend in a temporary folder. Tests work
// through clicks and keys where they can and then check the editor model and the stored documents.
class NewsEditorRoadTest : public ::testing::Test {
 protected:
  // Everything a central administrator needs is stored before the workspace is built, because the
  // workspace and gateway work on this backend from then on.
  NewsEditorRoadTest() {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "backend";
    local = backend::LocalBackend::open(config);
    registerLocalAdminHandlers(*local);
    foundation::LocalSignIn(*local).seed();
    const QByteArray stored = picture(QColor(30, 110, 200));
    // The stored object's path has to equal the record's storagePath followed by its file name, or
    // the preview of the listed item would find nothing.
    local->storage().putBytes("openbaar/native-news/IMG-A.png", core::byteView(stored.toStdString()),
                              backend::UploadOptions{"image/png", {}});
    backend::WriteBatch central;
    central.set(DocumentPath("tenants/default"), {{"_fl_meta_", meta("tenant")}, {"tenant", DocumentValue("default")},
                                                  {"titel", DocumentValue("Centraal")}});
    central.set(DocumentPath("bestanden/IMG-A"), {{"isOpenbaar", DocumentValue(true)},
                                                  {"type", DocumentValue("images")},
                                                  {"storagePath", DocumentValue("openbaar/native-news/")},
                                                  {"file", DocumentValue("IMG-A.png")},
                                                  {"originalFileName", DocumentValue("Schoolplein.png")},
                                                  {"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("default")}})}});
    // The one listed item. Its order 3 gives a later new item order 2, and its image list points
    // at the record stored above.
    central.set(DocumentPath("nieuws/a"),
                {{"titel", DocumentValue("Nieuwe lessen")},
                 {"korteBeschrijving", DocumentValue("Er zijn nieuwe lessen.")},
                 {"beschrijving", DocumentValue("Bekijk de **nieuwe** lessen.")},
                 {"categorie", DocumentValue("Update")},
                 {"order", DocumentValue(std::int64_t{3})},
                 {"datum", DocumentValue("5 mrt 2026")},
                 {"emails", DocumentValue("geen")},
                 {"linkType", DocumentValue("none")},
                 {"beeld", DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{local->database().name(), "bestanden/IMG-A"})})},
                 {"_fl_meta_", meta("nieuws")}});
    local->database().commit(central);
    // Stands in for the translation function: it notes each request and always gives the same
    // answer. The lock is needed because the call need not arrive on the thread of the test.
    local->localFunctions().registerHandler("translateContent", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      translateRequests.push_back(data);
      // English has two texts and German one. The subtitle is left out on purpose for the test,
      // which types that translation by hand.
      return JSONValue::parse(R"({"success": true, "translations": {
          "en": {"titel": "Open day", "korteBeschrijving": "Come and look"},
          "de": {"titel": "Tag der offenen Tür"}}})");
    });
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
    workspace = std::make_unique<AdminWorkspace>(
        fixtures::centralAdministratorSetup(*local, *gateway, JSONValue::object({{"super", true}, {"content", true}})));
  }
  // The view goes first, as its items still use the workspace; then the shared hub lets go of its
  // pointer, and only then is the workspace destroyed. Faults collected from the view during the
  // test fail it at the end.
  ~NewsEditorRoadTest() override {
    harness.reset();
    AdminHub::shared().setWorkspace(nullptr);
    workspace.reset();
    for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  // Brings the test to a loaded news list. The hub gets the workspace before the view is loaded,
  // and both QML registrations must precede the load as well. It uses fatal assertions, so callers
  // wrap it to stop when it fails.
  void openNews() {
    AdminHub::shared().setWorkspace(workspace.get());
    harness = std::make_unique<testing::ViewHarness>();
    registerAdminQml(harness->engine());
    registerNewsAdminQml(harness->engine());
    ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Admin/AdminView.qml"), {}, {1100, 900}), nullptr)
        << harness->errors().join("\n").toStdString();
    harness->settle(300);
    ASSERT_NO_FATAL_FAILURE(click("adminTile_nieuws"));
    ASSERT_NE(shown("newsScreen"), nullptr);
    // The screen model exists only after the tile was clicked; the workspace owns the way to it
    // and the test just keeps the pointer.
    screen = qobject_cast<NewsScreenModel*>(workspace->screenModel());
    ASSERT_NE(screen, nullptr);
    // The list is loaded asynchronously, so neither the error nor the records mean anything before
    // this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
    ASSERT_TRUE(screen->error().isEmpty()) << screen->error().toStdString();
  }

  // Polls until an item with this name is visible and returns null when the time runs out. Hidden
  // items of the same name are passed over. A timeout of 0 looks just once.
  QQuickItem* shown(const QString& name, int timeout = 5000) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          found = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* item) {
            return item->objectName() == name && item->isVisible();
          });
          return found != nullptr;
        },
        timeout);
    return found;
  }
  // A field of the editor below its visible part is scrolled to first.
  void reveal(QQuickItem* item) {
    // A function and not a stored point, because the position depends on how far the editor is
    // scrolled.
    const auto centerOf = [&] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    // Looks once without waiting: outside the editor there is no such scroll area, and waiting for
    // it would delay each click there.
    QQuickItem* scroll = shown("newsEditorScroll", 0);
    if (scroll == nullptr || !scroll->isAncestorOf(item)) return;
    const QRectF viewport = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
    // The centre is what gets clicked, so an item that is partly cut off but has its centre in
    // view stays where it is.
    if (viewport.contains(centerOf())) return;
    // The scroll view's content item is the flickable that moves; the content item of that one
    // holds the fields and gives the coordinates to scroll to.
    if (auto* flick = scroll->property("contentItem").value<QQuickItem*>()) {
      auto* content = flick->property("contentItem").value<QQuickItem*>();
      // Leaves 40 pixels above the item and never scrolls before the start: an item at 300 gives
      // 260, one at 25 gives 0.
      flick->setProperty("contentY", std::max(0.0, item->mapToItem(content, QPointF(0, 0)).y() - 40));
      harness->settle(100);
    }
  }
  // Waits for the item to be visible and enabled, then sends a real mouse click, so a button that
  // is covered or disabled is noticed. Fatal assertions only leave this function, hence the
  // wrapper at each call.
  void click(const QString& name) {
    QQuickItem* item = shown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isEnabled(); }, 5000)) << name.toStdString();
    reveal(item);
    // Worked out after reveal, since scrolling moves the item.
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(100);
  }
  // Clicking gives the field the focus, and End puts the cursor behind the text on that line, so
  // typing adds to what is there and does not replace it.
  void type(const QString& name, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(click(name));
    QTest::keyClick(harness->window(), Qt::Key_End);
    // Keys are sent as Latin-1 characters, so the text must stay within that set.
    for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
    harness->settle(50);
  }
  // Waits until the screen has an editor and that editor has loaded its data. Callers check for
  // null before using it.
  NewsEditorModel* openedEditor() {
    NewsEditorModel* editor = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          editor = qobject_cast<NewsEditorModel*>(screen->editor());
          return editor != nullptr && !editor->loading();
        },
        10000);
    harness->settle(100);
    return editor;
  }
  // Runs an action and waits for the editor to report its end. False means either a reported
  // failure or no report in time, so a test that expects a failure also checks the error text.
  bool waitFinished(NewsEditorModel* editor, const std::function<void()>& action) {
    bool ended = false;
    bool ok = false;
    // Connected before the action starts, as the signal could already come while the action runs.
    const auto connection = QObject::connect(editor, &NewsEditorModel::finished, [&](bool done) {
      ended = true;
      ok = done;
    });
    action();
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    // The connection writes to local variables, so it has to be cut before they go out of scope.
    QObject::disconnect(connection);
    harness->settle(150);
    return waited && ok;
  }
  // A finished save or cancel removes the editor first and may reload the list after it, so both
  // are waited for, in that order.
  bool waitClosedAndListed(std::size_t count) {
    const bool closed = QTest::qWaitFor([&] { return screen->editor() == nullptr; }, 10000);
    const bool listed = QTest::qWaitFor([&] { return !screen->loading() && screen->records().size() == count; }, 10000);
    harness->settle(150);
    return closed && listed;
  }
  // Reads straight from the database, past the screen, to check what was really written.
  std::optional<DocumentData> stored(const std::string& path) {
    const auto document = local->database().get(DocumentPath(path));
    return document.data ? std::optional<DocumentData>(*document.data) : std::nullopt;
  }

  // Members are destroyed from the bottom up, so the order here counts: the folder outlives the
  // backend that keeps its data in it, and the backend outlives the gateway and the workspace.
  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  // What the scripted handler writes, before the workspace.
  std::mutex mutex;
  std::vector<JSONValue> translateRequests;
  std::unique_ptr<AdminWorkspace> workspace;
  std::unique_ptr<testing::ViewHarness> harness;
  // Borrowed from the workspace and set by openNews; null before that.
  NewsScreenModel* screen = nullptr;
};

// One long road, because each step needs the result of the one before: the image makes saving
// possible, the save gives the list its second item.
TEST_F(NewsEditorRoadTest, ANewItemIsWrittenWithAnUploadedImageAndItsTranslationsAndTheListedOneEdited) {
  ASSERT_NO_FATAL_FAILURE(openNews());
  ASSERT_EQ(screen->records().size(), 1u);

  ASSERT_NO_FATAL_FAILURE(click("newsNew"));
  NewsEditorModel* editor = openedEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(shown("newsEditor"), nullptr);
  EXPECT_EQ(editor->heading(), workspace->text("ADMIN.NIEUWS.NEW_NEWS"));
  // The staff's audience is named in the edition's words.
  ASSERT_NE(shown("newsEmployees"), nullptr);
  EXPECT_EQ(shown("newsEmployees")->property("text").toString(), workspace->editionText("ADMIN.NIEUWS.DIALOG.EMPLOYEE"));
  EXPECT_FALSE(shown("newsEmployees")->property("text").toString().isEmpty());
  // A new item counts as changed from the start, while saving stays closed until the required
  // fields and the image are there.
  EXPECT_TRUE(editor->dirty());
  EXPECT_FALSE(editor->canSave());
  // The stored image is offered.
  ASSERT_EQ(editor->images().size(), 2);
  // The stored picture comes second in the choices and is named after its original file name.
  EXPECT_EQ(editor->images()[1].toMap()["label"].toString(), "Schoolplein.png");

  ASSERT_NO_FATAL_FAILURE(type("newsField_titel", "Open dag"));
  ASSERT_NO_FATAL_FAILURE(type("newsArea_korteBeschrijving", "Kom kijken op zaterdag."));
  ASSERT_NO_FATAL_FAILURE(type("newsArea_beschrijving", "De school is **open**."));
  // The text was typed into the view, so these two checks show that the fields pass their content
  // on to the model.
  EXPECT_EQ(editor->values()["titel"].toString(), "Open dag");
  EXPECT_EQ(editor->values()["beschrijving"].toString(), "De school is **open**.");
  EXPECT_FALSE(editor->canSave());  // no image yet

  // An SVG named like a PNG that draws a picture of this computer in is
  // refused: nothing is uploaded, the item keeps no image, and the editor
  // says the file could not be processed.
  {
    // A real, readable picture, so the refusal below cannot be explained by the linked file being
    // absent or broken.
    const auto secret = dir.path() / "geheim.png";
    QFile hidden(QString::fromStdString(secret.string()));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.write(picture(QColor(255, 0, 255), {64, 64}));
    hidden.close();
    const auto disguised = dir.path() / "logo.png";
    QFile out(QString::fromStdString(disguised.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Valid SVG with only the file name ending in .png, so a check of the name alone would let it
    // through.
    out.write(("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" "
               "height=\"64\"><image xlink:href=\"" + secret.string() + "\" width=\"64\" height=\"64\"/></svg>")
                  .c_str());
    out.close();
    // A timeout would give false as well; the exact error text checked next shows that the editor
    // really refused the file.
    EXPECT_FALSE(waitFinished(editor, [&] {
      editor->uploadImage(QUrl::fromLocalFile(QString::fromStdString(disguised.string())).toString());
    }));
    EXPECT_EQ(editor->error().toStdString(), workspace->text("FILE.PROCESSING_FAILED").toStdString());
    EXPECT_TRUE(editor->values()["beeld"].toString().isEmpty());
    EXPECT_EQ(editor->images().size(), 2);
  }

  // A picture from this computer becomes the item's image.
  const auto file = dir.path() / "open-dag.png";
  {
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file is closed at the end of this block, so its content is on disk before the upload
    // reads it.
    out.write(picture(QColor(220, 120, 30), {900, 600}));
  }
  ASSERT_TRUE(waitFinished(editor, [&] {
    editor->uploadImage(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString());
  })) << editor->error().toStdString();
  // The uploaded picture is chosen for the item at once: the value is the id of its new file
  // record.
  const std::string image = editor->values()["beeld"].toString().toStdString();
  ASSERT_EQ(image.size(), 36u);
  // The new picture is placed before the one that was already offered.
  EXPECT_EQ(editor->images()[1].toMap()["value"].toString().toStdString(), image);
  // The name comes from the item's title, "Open dag", and not from the chosen file, open-dag.png.
  EXPECT_EQ(editor->images()[1].toMap()["label"].toString(), "Open dag.png");
  EXPECT_GT(local->storage().metadata("openbaar/native-news/" + image + ".png").size, 0);
  // The preview is loaded separately and can arrive after the upload has reported its end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->previewSource().isEmpty(); }, 10000))
      << editor->previewError().toStdString();
  EXPECT_TRUE(editor->canSave());

  // Translated by the backend; one text changed by hand afterwards.
  ASSERT_NO_FATAL_FAILURE(click("newsTranslate"));
  // German texts can only have come from the scripted answer, so their presence means the
  // translation has arrived.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->translations().count("de") == 1; }, 10000)) << editor->error().toStdString();
  {
    std::lock_guard lock(mutex);
    // One click, one request.
    ASSERT_EQ(translateRequests.size(), 1u);
    EXPECT_EQ(translateRequests[0].string("collection"), "nieuws");
    // The item has its id before it is first saved, so the request can already name it.
    EXPECT_EQ(translateRequests[0].string("docId"), editor->id());
    EXPECT_EQ(translateRequests[0].member("documentData")->string("titel"), "Open dag");
  }
  harness->settle(150);
  EXPECT_EQ(shown("newsTranslation_titel")->property("text").toString(), "Open day");
  // The answer held no English subtitle; this one must be stored next to the translated texts.
  ASSERT_NO_FATAL_FAILURE(type("newsTranslation_subtitel", "Saturday"));
  (void)harness->screenshot("admin-news-editor");

  ASSERT_NO_FATAL_FAILURE(click("newsEditorSave"));
  ASSERT_TRUE(waitClosedAndListed(2)) << workspace->modelError().toStdString();
  // The id is taken from the head of the list, which also shows that the new item is placed first.
  const std::string id = screen->records().front().id;
  EXPECT_EQ(screen->records().front().data.at("titel"), DocumentValue("Open dag"));
  const auto saved = stored("nieuws/" + id);
  ASSERT_TRUE(saved.has_value());
  // The listed item has order 3, so the new one gets 3 - 1 = 2.
  EXPECT_EQ(saved->at("order"), DocumentValue(std::int64_t{2}));
  EXPECT_EQ(saved->at("emails"), DocumentValue("geen"));
  EXPECT_EQ(saved->at("beeld"), DocumentValue(DocumentValue::Array{DocumentValue(
                                    DocumentReference{local->database().name(), "bestanden/" + image})}));
  const auto& translations = *saved->at("translations").mapValue();
  EXPECT_EQ(translations.at("en").member("titel")->stringValue() != nullptr, true);
  EXPECT_EQ(*translations.at("en").member("titel")->stringValue(), "Open day");
  EXPECT_EQ(*translations.at("en").member("subtitel")->stringValue(), "Saturday");
  EXPECT_EQ(*translations.at("de").member("titel")->stringValue(), "Tag der offenen Tür");
  EXPECT_EQ(*saved->at("_fl_meta_").member("status")->stringValue(), "publish");
  // Choosing the uploaded picture for a saved item ends its expiry.
  EXPECT_TRUE(stored("bestanden/" + image)->at("vervaltOp").isNull());
  (void)harness->screenshot("admin-news-saved");

  // The listed item opens with its stored image and saves a new title.
  ASSERT_NO_FATAL_FAILURE(click("newsEdit_a"));
  // The first editor was closed by the save, so the old pointer is replaced before it is used
  // again.
  editor = openedEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->heading(), workspace->text("ADMIN.NIEUWS.EDIT_NEWS"));
  // Unlike a new item, an opened one starts without changes.
  EXPECT_FALSE(editor->dirty());
  EXPECT_EQ(editor->values()["beeld"].toString(), "IMG-A");
  EXPECT_EQ(editor->values()["categorie"].toString(), "Update");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->previewSource().isEmpty(); }, 10000))
      << editor->previewError().toStdString();
  // Typed behind the existing title, which becomes "Nieuwe lessen (vernieuwd)".
  ASSERT_NO_FATAL_FAILURE(type("newsField_titel", " (vernieuwd)"));
  ASSERT_NE(shown("newsPreviewImage"), nullptr);
  reveal(shown("newsPreviewImage"));
  (void)harness->screenshot("admin-news-edit");
  ASSERT_NO_FATAL_FAILURE(click("newsEditorSave"));
  ASSERT_TRUE(waitClosedAndListed(2)) << workspace->modelError().toStdString();
  EXPECT_EQ(stored("nieuws/a")->at("titel"), DocumentValue("Nieuwe lessen (vernieuwd)"));
  EXPECT_EQ(*stored("nieuws/a")->at("_fl_meta_").member("lastModifiedBy")->stringValue(), "platform");
  // An edit keeps the item's place; only a new item gets a new order number.
  EXPECT_EQ(stored("nieuws/a")->at("order"), DocumentValue(std::int64_t{3}));
}

// Goes through three ways of leaving the editor: without changes, after a refused save while
// staying, and after confirming that the text may be dropped.
TEST_F(NewsEditorRoadTest, UnsavedTextIsAskedAboutAndAFailedSaveKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(openNews());
  // An existing item without changes closes at once.
  ASSERT_NO_FATAL_FAILURE(click("newsEdit_a"));
  NewsEditorModel* editor = openedEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NO_FATAL_FAILURE(click("newsEditorCancel"));
  // No question is answered here, so the editor must have closed by itself.
  ASSERT_TRUE(waitClosedAndListed(1));

  // Changed meanwhile elsewhere: the save is refused, the typed text stays.
  ASSERT_NO_FATAL_FAILURE(click("newsEdit_a"));
  editor = openedEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NO_FATAL_FAILURE(type("newsField_titel", "!"));
  // Written straight to the database, as another administrator's save would be. It touches the
  // category and not the title, so a change in any other field is enough to refuse the save.
  local->database().commit(
      backend::WriteBatch().update(DocumentPath("nieuws/a"), {{FieldPath("categorie"), DocumentValue("Nieuws")}}));
  ASSERT_NO_FATAL_FAILURE(click("newsEditorSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->modelError().isEmpty(); }, 10000));
  // The refusal of a changed record, in the message bar.
  EXPECT_FALSE(workspace->modelError().isEmpty());
  // The same editor object is still open; it was not replaced by a fresh one that would have lost
  // the text.
  EXPECT_EQ(screen->editor(), editor);
  EXPECT_EQ(editor->values()["titel"].toString(), "Nieuwe lessen!");
  EXPECT_TRUE(editor->dirty());
  // The refused save wrote nothing, not even the field the other change had left alone.
  EXPECT_EQ(stored("nieuws/a")->at("titel"), DocumentValue("Nieuwe lessen"));

  // Leaving asks first; keeping on editing keeps the editor.
  ASSERT_NO_FATAL_FAILURE(click("newsEditorCancel"));
  ASSERT_NE(shown("newsDiscardCancel"), nullptr);
  (void)harness->screenshot("admin-news-discard");
  // This button closes the question, not the editor.
  ASSERT_NO_FATAL_FAILURE(click("newsDiscardCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->discardAsked(); }, 5000));
  EXPECT_EQ(screen->editor(), editor);
  // After staying, leaving has to ask again; this time it is confirmed.
  ASSERT_NO_FATAL_FAILURE(click("newsEditorCancel"));
  ASSERT_NO_FATAL_FAILURE(click("newsDiscardConfirm"));
  ASSERT_TRUE(waitClosedAndListed(1));
  EXPECT_EQ(stored("nieuws/a")->at("titel"), DocumentValue("Nieuwe lessen"));
}

// From the administration's news tile, Create with AI has the backend
// prepare the news writing assistant; the message bar names it.
TEST_F(NewsEditorRoadTest, CreateWithAiNamesThePreparedAssistantInTheMessageBar) {
  // Filled by the handler below, which refers to it, and read under the same lock.
  JSONValue asked;
  // Registered before the button is clicked, so the request finds the scripted answer.
  local->localFunctions().registerHandler("manageAssistant", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex);
    asked = data;
    return JSONValue::parse(R"({"id": "nieuws-assistent", "naam": "Nieuwsschrijver"})");
  });
  ASSERT_NO_FATAL_FAILURE(openNews());
  ASSERT_NO_FATAL_FAILURE(click("newsCreateWithAi"));
  // The notice appears only after the backend has answered, so it gets more time than an ordinary
  // item.
  QQuickItem* notice = shown("adminNotice", 10000);
  ASSERT_NE(notice, nullptr) << workspace->modelError().toStdString() << screen->error().toStdString();
  // The name comes from the scripted answer, so the bar must have used the reply and not a fixed
  // text.
  EXPECT_TRUE(notice->property("text").toString().contains("Nieuwsschrijver"));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked.string("presetId"), "nieuws-maken");
    EXPECT_EQ(asked.string("action"), "preset");
  }
  EXPECT_FALSE(screen->busy());
  // Preparing the assistant adds no news item by itself.
  EXPECT_EQ(screen->records().size(), 1u);
  harness->settle(150);
  (void)harness->screenshot("admin-news-ai-prepared");
}

}  // namespace
}  // namespace corvane::app::admin
