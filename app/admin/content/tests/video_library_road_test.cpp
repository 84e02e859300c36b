// The video library in the running application, offscreen, on the embedded
// backend with the media authorisation scripted: a board administrator
// opens it from the administration overview's tile, sees the selected
// school's videos by order, filters them by category and search, creates a
// video with a German title, a thumbnail made from a photo, an attachment
// and a quiz whose question is built in the question editor (a second
// choice typed in and marked correct, a rating's answer typed on its
// scale; a failed video upload leaves the values as they were), previews
// the quiz as a learner with the answers checked, saves it (refused while
// its subject is withdrawn; stored first in the library), finds it listed,
// deletes another video after confirmation, and is asked before unsaved
// changes of a stored video are discarded.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "admin/content/quiz_author_model.h"
#include "admin/content/quiz_document.h"
#include "admin/content/video_editor_model.h"
#include "admin/model/admin_tables.h"
#include "admin/content/video_library_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/private_cache_folder.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/refused_writes.h"
#include "testing/road_app.h"
#include "testing/road_support.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

DocumentValue videoMeta(const char* status) {
  return DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                          {"schema", DocumentValue("videos")},
                                          {"status", DocumentValue(status)},
                                          {"locale", DocumentValue("lokaal")}});
}

class VideoLibraryRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  backend::DocumentDatabase& tenantDb() { return app.local().database("lokaal"); }
  backend::DocumentDatabase& centralDb() { return app.local().database(); }

  void signInAsBoard() {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}, {"videos", true}});
      fixtures::grantClaims(app.local(), uid, claims);
      const DocumentValue school(DocumentReference{tenantDb().name(), "scholen/lokale-school"});
      const DocumentValue otherSchool(DocumentReference{tenantDb().name(), "scholen/elders"});
      backend::WriteBatch batch;
      batch.set(DocumentPath("permissies/standaard"),
                {{"naam", DocumentValue("Standaard")},
                 {"tenant", DocumentValue::fromJSON(JSONValue::parse(
                                R"({"scholen": {"view": true}, "videos": {"view": true}})"))}});
      batch.set(DocumentPath("videos/breuken"), {{"_fl_meta_", videoMeta("publish")},
                                                 {"titel", DocumentValue("Breuken")},
                                                 {"beschrijving", DocumentValue("Rekenen met delen")},
                                                 {"categorie", DocumentValue("leren")},
                                                 {"visibility", DocumentValue("public")},
                                                 {"order", DocumentValue(1)},
                                                 {"school", school}});
      batch.set(DocumentPath("videos/procenten"), {{"_fl_meta_", videoMeta("draft")},
                                                   {"titel", DocumentValue("Procenten")},
                                                   {"categorie", DocumentValue("ontdekken")},
                                                   {"visibility", DocumentValue("public")},
                                                   {"order", DocumentValue(2)},
                                                   {"school", school}});
      batch.set(DocumentPath("videos/elders"), {{"_fl_meta_", videoMeta("publish")},
                                                {"titel", DocumentValue("Andere school")},
                                                {"order", DocumentValue(0)},
                                                {"school", otherSchool}});
      batch.set(DocumentPath("vakken/rekenen"), {{"_fl_meta_", DocumentValue(DocumentValue::Map{
                                                                    {"env", DocumentValue("production")},
                                                                    {"schema", DocumentValue("vakken")},
                                                                    {"status", DocumentValue("publish")},
                                                                    {"locale", DocumentValue("lokaal")}})},
                                                {"naam", DocumentValue("Rekenen")},
                                                {"schoolRef", school}});
      tenantDb().commit(batch);
      app.local().localFunctions().registerHandler(
          "authorizeContentMedia", [this](const JSONValue& data, const backend::CallContext&) {
            std::lock_guard lock(mutex);
            if (refuseMedia)
              throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "Geen toegang tot de media");
            authorisations.push_back(data);
            return JSONValue::object({{"success", true}});
          });
      app.local().auth().signOut();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  VideoLibraryModel* screen() const { return qobject_cast<VideoLibraryModel*>(admin->screenModel()); }

  std::vector<std::string> shownIDs() const { return screen()->shownIDs(); }

  bool waitLoaded() {
    return QTest::qWaitFor([&] { return !screen()->loading(); }, 10000);
  }

  // Waits for the editor's upload (or other operation) to end as the sheet
  // shows it: the progress gone and the form open to edits again; it
  // succeeded when no error shows under the bar.
  bool waitOperation(bool& succeeded) {
    const bool waited = QTest::qWaitFor(
        [&] {
          QQuickItem* form = app.shown("videoEditorForm");
          return form != nullptr && form->isEnabled() && app.shown("videoUploadProgress") == nullptr;
        },
        15000);
    succeeded = app.shown("videoEditorError") == nullptr;
    return waited;
  }

  // Waits for the item (also inside a popup), then scrolls it into view.
  QQuickItem* revealShown(const QString& name) {
    if (app.waitShown(name) == nullptr) return nullptr;
    return reveal(name);
  }

  // Scrolls the editor's form until the item is inside the window.
  QQuickItem* reveal(const QString& name) {
    QQuickItem* target = testing::findItemBelow(app.harness->window()->contentItem(),
                                                [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
    if (target == nullptr) return nullptr;
    for (QQuickItem* up = target->parentItem(); up != nullptr; up = up->parentItem()) {
      if (!up->inherits("QQuickFlickable")) continue;
      QQuickItem* content = up->property("contentItem").value<QQuickItem*>();
      if (content == nullptr) break;
      const QPointF at = target->mapToItem(content, QPointF(0, 0));
      up->setProperty("contentY", std::max(0.0, at.y() - 40));
      app.harness->settle(100);
      break;
    }
    return target;
  }

  // The thumbnail's folders, in the user's private temporary folder (and,
  // never, in the shared one).
  std::size_t imageFolders() const {
    return QDir(QString::fromStdString(foundation::privateTemporaryRoot().string()))
        .entryList({"native-video-image-*"}, QDir::Dirs)
        .size();
  }
  std::size_t sharedImageFolders() const {
    return QDir(QDir::tempPath()).entryList({"native-video-image-*"}, QDir::Dirs).size();
  }

  std::vector<JSONValue> recordedAuthorisations() {
    std::lock_guard lock(mutex);
    return authorisations;
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // What the scripted handler records, declared before the application.
  std::mutex mutex;
  std::vector<JSONValue> authorisations;
  bool refuseMedia = false;  // the media confirmation is refused
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

TEST_F(VideoLibraryRoadTest, ABoardAdministratorFiltersCreatesSavesAndDeletesVideos) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_videos", 10000)));
  ASSERT_NE(app.waitShown("videoLibraryScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(admin->model().schoolID(), "lokale-school");
  // The school's videos by order; the other school's is not listed.
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"breuken", "procenten"})) << screen()->failure().toStdString();
  ASSERT_NE(app.waitShown("videoRow_breuken"), nullptr);
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-video-library");

  // Category first, exactly; then the search in title or description.
  screen()->setCategory("leren");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"breuken"}));
  screen()->setCategory("");
  screen()->setQuery("  DELEN ");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"breuken"}));
  screen()->setQuery("ontdekken");  // the category is not searched
  EXPECT_TRUE(shownIDs().empty());
  ASSERT_NE(app.waitShown("videoEmpty"), nullptr);
  screen()->setQuery("");
  // The same as a user chooses and types them: the category from the list,
  // the search in the field above the list; the rows keep their order.
  ASSERT_NO_FATAL_FAILURE(app.choose(app.waitShown("videoCategory"), admin->text("ADMIN.VIDEOS.CATEGORIES.ONTDEKKEN")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownIDs() == std::vector<std::string>{"procenten"}; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.shown("videoRow_breuken") == nullptr; }, 5000));
  ASSERT_NO_FATAL_FAILURE(app.choose(app.waitShown("videoCategory"), admin->text("ADMIN.VIDEOS.ALL_CATEGORIES")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoSearch")));
  for (const char c : std::string(" breuk")) QTest::keyClick(app.harness->window(), c);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownIDs() == std::vector<std::string>{"breuken"}; }, 5000))
      << screen()->query().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.shown("videoRow_procenten") == nullptr; }, 5000));
  screen()->setQuery("");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("videoRow_procenten") != nullptr; }, 5000));
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"breuken", "procenten"}));
  // The list keeps the order of "order".
  screen()->sortBy(0);
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"breuken", "procenten"}));

  // A new video.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoCreate")));
  ASSERT_NE(app.waitShown("videoEditor"), nullptr);
  VideoEditorModel* editor = screen()->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isNew());
  EXPECT_FALSE(editor->canSave());  // no title yet
  QQuickItem* title = app.waitShown("videoTitle");
  ASSERT_NE(title, nullptr);
  title->forceActiveFocus();
  for (const QChar c : QStringLiteral("Kommagetallen")) QTest::keyClick(app.harness->window(), c.toLatin1());
  app.harness->settle(100);
  EXPECT_EQ(editor->rawValues().string("titel"), "Kommagetallen");
  EXPECT_TRUE(editor->canSave());
  // The school's subjects, after the empty choice.
  const auto hasSubject = [&] {
    const auto subjects = editor->subjects();
    return std::any_of(subjects.begin(), subjects.end(),
                       [](const QVariant& s) { return s.toMap().value("id").toString() == "rekenen"; });
  };
  ASSERT_TRUE(QTest::qWaitFor(hasSubject, 10000));
  EXPECT_EQ(editor->subjects()[0].toMap().value("id").toString(), "");
  editor->setText("vak", "rekenen");

  // A German title typed in the translation section, beside the Dutch one.
  editor->setTranslationLanguage("de");
  QQuickItem* translated = reveal("videoTranslatedTitle");
  ASSERT_NE(translated, nullptr);
  translated->forceActiveFocus();
  for (const QChar c : QStringLiteral("Dezimalzahlen")) QTest::keyClick(app.harness->window(), c.toLatin1());
  app.harness->settle(100);
  EXPECT_EQ(*editor->rawValues().member("translations"), JSONValue::parse(R"({"de": {"titel": "Dezimalzahlen"}})"));
  EXPECT_EQ(editor->rawValues().string("titel"), "Kommagetallen");

  // A thumbnail from a photo, made in a private folder removed afterwards.
  const auto photo = temp.path() / "foto.jpg";
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(QString::fromStdString(photo.string()), "JPG"));
  const std::size_t foldersBefore = imageFolders();
  const std::size_t sharedBefore = sharedImageFolders();
  bool succeeded = false;
  editor->importThumbnail(QString::fromStdString(photo.string()));
  ASSERT_TRUE(waitOperation(succeeded));
  EXPECT_TRUE(succeeded) << editor->error().toStdString();
  EXPECT_EQ(editor->thumbnailName(), "thumbnail.png");
  EXPECT_EQ(imageFolders(), foldersBefore);
  EXPECT_EQ(sharedImageFolders(), sharedBefore);
  const std::string thumbnailID = *editor->rawValues().member("afbeelding")->arrayValue()->front().stringValue();

  // An attachment.
  const auto sheet = temp.path() / "werkblad.pdf";
  std::ofstream(sheet) << "%PDF-1.4 werkblad";
  editor->uploadAttachment(QString::fromStdString(sheet.string()));
  ASSERT_TRUE(waitOperation(succeeded));
  EXPECT_TRUE(succeeded) << editor->error().toStdString();
  ASSERT_EQ(editor->attachments().size(), 1);

  // The uploads are offered again among the administrator's media records:
  // no thumbnail, then the uploaded one again; the uploaded attachment
  // switched off and on.
  const auto optionAt = [&](const QString& id) {
    const auto options = editor->thumbnailOptions();
    for (int i = 0; i < options.size(); ++i)
      if (options[i].toMap().value("id").toString() == id) return i;
    return -1;
  };
  const QString uploadedThumbnail = QString::fromStdString(thumbnailID);
  ASSERT_GT(optionAt(uploadedThumbnail), 0);
  EXPECT_EQ(editor->thumbnailChoice(), uploadedThumbnail);
  QQuickItem* thumbnailPicker = reveal("videoThumbnailPicker");
  ASSERT_NE(thumbnailPicker, nullptr);
  ASSERT_TRUE(QMetaObject::invokeMethod(thumbnailPicker, "activated", Q_ARG(int, 0)));
  EXPECT_TRUE(editor->rawValues().member("afbeelding")->arrayValue()->empty());
  ASSERT_TRUE(QMetaObject::invokeMethod(thumbnailPicker, "activated", Q_ARG(int, optionAt(uploadedThumbnail))));
  EXPECT_EQ(editor->thumbnailChoice(), uploadedThumbnail);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->fileRecords().isEmpty(); }, 5000));
  EXPECT_TRUE(editor->fileRecords()[0].toMap().value("on").toBool());
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("videoFileRecord_0")));
  EXPECT_TRUE(editor->attachments().isEmpty());
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("videoFileRecord_0")));
  ASSERT_EQ(editor->attachments().size(), 1);
  // The attachment's name for learners is typed beside it.
  QQuickItem* attachmentName = reveal("videoAttachmentName_0");
  ASSERT_NE(attachmentName, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(attachmentName));
  QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
  for (const QChar c : QStringLiteral("Werkblad breuken")) QTest::keyClick(app.harness->window(), c.toLatin1());
  app.harness->settle(100);
  EXPECT_EQ((*editor->rawValues().member("bestanden")->arrayValue())[0].string("displayName"), "Werkblad breuken");
  EXPECT_EQ(editor->videoChoices().size(), 4);
  ASSERT_NE(reveal("videoFilePicker_nl"), nullptr);
  app.harness->settle(100);
  (void)app.harness->screenshot("admin-video-media-records");

  // A video file that cannot be uploaded (empty): the error shows, the
  // values do not name it.
  const auto empty = temp.path() / "leeg.mp4";
  std::ofstream(empty).flush();
  editor->uploadVideoFile(QString::fromStdString(empty.string()), "nl");
  ASSERT_TRUE(waitOperation(succeeded));
  EXPECT_FALSE(succeeded);
  ASSERT_NE(app.waitShown("videoEditorError"), nullptr);
  EXPECT_TRUE(editor->videoFiles().isEmpty());
  EXPECT_TRUE(editor->rawValues().member("videoFiles")->objectValue()->empty());

  // The exercise: switched on, the empty quiz blocks the save until a page
  // with a question exists.
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("videoHasExercise")));
  app.harness->settle(100);
  EXPECT_EQ(editor->rawValues().flag("heeftVerwerking"), true);
  EXPECT_FALSE(editor->canSave());
  ASSERT_NE(app.waitShown("quizAddPage"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("quizAddPage")));
  app.harness->settle(100);
  ASSERT_NE(app.waitShown("quizPage_0"), nullptr);
  // A question from the page's add menu opens the question editor on it:
  // a second choice typed in, marked as the correct answer, required.
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("quizPageToggle_0")));
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("quizAddQuestion_0")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("quizAddQuestionType_0_radiogroup")));
  ASSERT_NE(app.waitShown("quizQuestionEditor"), nullptr);
  QuizAuthorModel& author = editor->quizAuthor();
  EXPECT_TRUE(author.questionOpen());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("quizAddChoice")));
  QQuickItem* choice = app.waitShown("quizChoice_1");
  ASSERT_NE(choice, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(choice));
  for (const QChar c : QStringLiteral("Tien")) QTest::keyClick(app.harness->window(), c.toLatin1());
  app.harness->settle(100);
  EXPECT_EQ(author.question().value("choices").toList().at(1).toMap().value("text"), "Tien");
  ASSERT_NO_FATAL_FAILURE(app.click(revealShown("quizQuestionRequired")));
  ASSERT_NO_FATAL_FAILURE(app.click(revealShown("quizAddCorrectAnswer")));
  ASSERT_NO_FATAL_FAILURE(app.click(revealShown("quizCorrectChoice_1")));
  app.harness->settle(150);
  {
    const JSONValue question = quiz::questionAt(editor->quizDocument(), 0, 0);
    const JSONValue tien = choiceValue((*question.member("choices")->arrayValue())[1]);
    EXPECT_EQ(*question.member("correctAnswer"), tien);
    EXPECT_EQ(question.flag("isRequired"), true);
  }
  (void)app.harness->screenshot("admin-quiz-question-editor");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("quizQuestionClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("quizQuestionEditor") == nullptr; }, 5000));
  EXPECT_TRUE(editor->quizComplete());
  EXPECT_TRUE(editor->canSave());
  ASSERT_NE(app.waitShown("quizQuestion_0_0"), nullptr);
  (void)reveal("quizQuestion_0_0");
  (void)app.harness->screenshot("admin-quiz-author");
  (void)app.harness->screenshot("admin-video-editor");

  // A rating question's correct answer is typed on its scale (1 to 5): a
  // number off the scale is refused with its message and stores nothing.
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("quizAddQuestion_0")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("quizAddQuestionType_0_rating")));
  ASSERT_NE(app.waitShown("quizQuestionEditor"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(revealShown("quizAddCorrectAnswer")));
  // The field is named in the user's language, not by its stored key.
  ASSERT_NE(revealShown("quizCorrectValueLabel"), nullptr);
  EXPECT_EQ(app.shown("quizCorrectValueLabel")->property("text").toString(),
            admin->text("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER"));
  const auto typeAnswer = [&](const QString& typed) {
    QQuickItem* field = revealShown("quizCorrectValue");
    ASSERT_NE(field, nullptr);
    ASSERT_NO_FATAL_FAILURE(app.click(field));
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : typed) QTest::keyClick(app.harness->window(), c.toLatin1());
    QTest::keyClick(app.harness->window(), Qt::Key_Return);
    app.harness->settle(100);
  };
  const auto ratingAnswer = [&] { return *quiz::questionAt(editor->quizDocument(), 0, 1).member("correctAnswer"); };
  ASSERT_NO_FATAL_FAILURE(typeAnswer("9"));
  ASSERT_NE(app.waitShown("quizCorrectValueError"), nullptr);
  EXPECT_EQ(author.question().value("answerError").toString(), admin->text("NATIVE.SURVEY_AUTHOR.RATING_OUT_OF_SCALE"));
  EXPECT_EQ(ratingAnswer(), JSONValue(1));
  EXPECT_EQ(app.shown("quizCorrectValue")->property("text").toString(), "9");
  (void)app.harness->screenshot("admin-quiz-rating-answer");
  ASSERT_NO_FATAL_FAILURE(typeAnswer("4"));
  EXPECT_EQ(ratingAnswer(), JSONValue(4));
  EXPECT_TRUE(app.shown("quizCorrectValueError") == nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("quizQuestionClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("quizQuestionEditor") == nullptr; }, 5000));

  // The preview runs the exercise as a learner answers it: the choice
  // question answered right, the rating left open; the check names the
  // right answer and nothing is sent.
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("quizPreview")));
  const QString choiceQuestion = QString::fromStdString(*quiz::questionAt(editor->quizDocument(), 0, 0).string("name"));
  QQuickItem* picker = app.waitShown("formDropdown_" + choiceQuestion, 10000);
  ASSERT_NE(picker, nullptr);
  QQuickItem* submit = app.waitShown("exerciseSubmit");
  ASSERT_NE(submit, nullptr);
  EXPECT_FALSE(submit->isEnabled());  // the choice question is required
  ASSERT_TRUE(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 2)));  // "Tien"
  ASSERT_TRUE(QTest::qWaitFor([&] { return submit->isEnabled(); }, 5000));
  app.harness->settle(150);
  (void)app.harness->screenshot("admin-quiz-preview");
  ASSERT_NO_FATAL_FAILURE(app.click(submit));
  ASSERT_NE(app.waitShown("exerciseVerdict", 10000), nullptr);
  EXPECT_EQ(app.shown("exerciseVerdictTitle")->property("text").toString(), admin->text("SHARED.QUIZ.FAILED"));
  EXPECT_TRUE(app.shown("exerciseScore")->property("text").toString().endsWith(": 50%"));
  {
    const QString feedback = app.shown("exerciseFeedback")->property("source").toString();
    EXPECT_TRUE(feedback.contains(QString::fromUtf8("- ✓ "))) << feedback.toStdString();
    EXPECT_TRUE(feedback.contains(QString::fromUtf8("- ✗ "))) << feedback.toStdString();
    EXPECT_TRUE(feedback.endsWith(": 4\n")) << feedback.toStdString();
  }
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-quiz-preview-checked");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeSheetClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("exerciseVerdict") == nullptr; }, 5000));
  EXPECT_TRUE(recordedAuthorisations().empty());
  EXPECT_TRUE(editor->canSave());

  // A save that the backend refuses (a record of that id appeared
  // meanwhile) shows the message and keeps the sheet with every edit.
  const std::string newID = editor->videoID().toStdString();
  tenantDb().commit(backend::WriteBatch().set(DocumentPath("videos/" + newID),
                                              {{"_fl_meta_", videoMeta("draft")}, {"titel", DocumentValue("Van een ander")}}));
  ASSERT_TRUE(editor->save());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !admin->modelError().isEmpty() && !editor->locked(); }, 10000));
  ASSERT_NE(app.waitShown("videoEditorModelError"), nullptr);
  EXPECT_EQ(screen()->editorModel(), editor);
  EXPECT_TRUE(editor->dirty());
  EXPECT_EQ(editor->rawValues().string("titel"), "Kommagetallen");
  EXPECT_EQ(*tenantDb().get(DocumentPath("videos/" + newID)).get(FieldPath("titel"))->stringValue(), "Van een ander");
  EXPECT_TRUE(recordedAuthorisations().empty());
  tenantDb().commit(backend::WriteBatch().remove(DocumentPath("videos/" + newID)));

  // The subject withdrawn from publication meanwhile: the save is refused
  // and nothing is written.
  const auto subjectStatus = [&](const char* status) {
    tenantDb().commit(backend::WriteBatch().update(DocumentPath("vakken/rekenen"),
                                                   {{FieldPath("_fl_meta_.status"), DocumentValue(status)}}));
  };
  subjectStatus("draft");
  admin->model().setError(std::nullopt);
  ASSERT_TRUE(editor->save());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !admin->modelError().isEmpty() && !editor->locked(); }, 10000));
  EXPECT_EQ(screen()->editorModel(), editor);
  EXPECT_FALSE(tenantDb().get(DocumentPath("videos/" + newID)).exists());
  subjectStatus("publish");
  // The order typed for a new video gives way to the top of the library.
  // The field takes a whole number only: "7x" keeps what it had.
  QQuickItem* order = reveal("videoOrder");
  ASSERT_NE(order, nullptr);
  order->forceActiveFocus();
  QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
  for (const char c : std::string("7x")) QTest::keyClick(app.harness->window(), c);
  app.harness->settle(50);
  EXPECT_EQ(editor->rawValues().member("order")->numberValue().value_or(0), 7);
  EXPECT_FALSE(order->property("wholeNumber").toBool());
  QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
  app.harness->settle(50);
  EXPECT_TRUE(order->property("wholeNumber").toBool());

  // Suitable as the employees' first-login video: its toggle in the form.
  QQuickItem* onboarding = reveal("videoFlag_geschiktAlsOnboardingVideoVoorMedewerkers");
  ASSERT_NE(onboarding, nullptr);
  // Named in the school edition's words, as the organisation editions name it in theirs.
  EXPECT_FALSE(onboarding->property("text").toString().isEmpty());
  EXPECT_EQ(onboarding->property("text").toString(), admin->text("ADMIN.VIDEOS.VIDEO_FORM.ONBOARDING_MEDEWERKERS"));
  EXPECT_FALSE(onboarding->property("checked").toBool());
  ASSERT_NO_FATAL_FAILURE(app.click(onboarding));
  EXPECT_EQ(editor->rawValues().flag("geschiktAlsOnboardingVideoVoorMedewerkers"), std::optional<bool>(true));
  ASSERT_NE(reveal("videoFlag_geschiktAlsOnboardingVideoVoorLeerlingen"), nullptr);

  // Save: the sheet closes and the list holds the new video.
  (void)reveal("videoTitle");
  bool loaded = false;
  const auto connection = QObject::connect(screen(), &VideoLibraryModel::loaded, [&] { loaded = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoEditorSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->editor() == nullptr && loaded; }, 15000))
      << admin->modelError().toStdString();
  QObject::disconnect(connection);
  EXPECT_EQ(shownIDs().size(), 3u);
  std::string createdID;
  for (const auto& record : screen()->records())
    if (record.id != "breuken" && record.id != "procenten") createdID = record.id;
  ASSERT_FALSE(createdID.empty());
  const auto stored = tenantDb().get(DocumentPath("videos/" + createdID));
  ASSERT_TRUE(stored.exists());
  EXPECT_EQ(*stored.get(FieldPath("titel"))->stringValue(), "Kommagetallen");
  EXPECT_EQ(*stored.get(FieldPath("geschiktAlsOnboardingVideoVoorMedewerkers")), DocumentValue(true));
  EXPECT_EQ(*stored.get(FieldPath("geschiktAlsOnboardingVideoVoorLeerlingen")), DocumentValue(false));
  EXPECT_EQ(stored.get(FieldPath("afbeelding"))->arrayValue()->front().referenceValue()->path, "bestanden/" + thumbnailID);
  EXPECT_EQ(stored.get(FieldPath("bestanden"))->arrayValue()->size(), 1u);
  EXPECT_EQ(*stored.get(FieldPath("bestanden"))->arrayValue()->front().mapValue()->at("displayName").stringValue(),
            "Werkblad breuken");
  EXPECT_EQ(stored.get(FieldPath("vak"))->referenceValue()->path, "vakken/rekenen");
  EXPECT_EQ(*stored.get(FieldPath("order")), DocumentValue(0));  // before "breuken" (1)
  EXPECT_EQ(*stored.get(FieldPath("school"))->referenceValue(), (DocumentReference{tenantDb().name(), "scholen/lokale-school"}));
  EXPECT_TRUE(stored.get(FieldPath("verwerking.pages"))->arrayValue()->size() == 1u);
  EXPECT_TRUE(centralDb().get(DocumentPath("bestanden/" + thumbnailID)).exists());
  const auto granted = recordedAuthorisations();
  ASSERT_EQ(granted.size(), 1u);
  EXPECT_EQ(granted[0].string("sourceId"), createdID);
  EXPECT_EQ(granted[0].member("fileIds")->arrayValue()->size(), 2u);
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-content-video-saved");

  // A refused confirmation of the new video's media access: the message
  // shows above the list, nothing is recorded and the list stays.
  {
    std::lock_guard lock(mutex);
    refuseMedia = true;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->busy(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("videoActions_" + createdID))));
  ASSERT_NO_FATAL_FAILURE(app.click(app.menuEntry(admin->text("NATIVE.CONTENT_MEDIA.CONFIRM_ACCESS"))));
  ASSERT_NE(app.waitShown("videoMediaConfirm"), nullptr);
  app.harness->settle(300);
  {
    bool refused = true;
    bool ended = false;
    const auto mediaEnded = QObject::connect(screen(), &VideoLibraryModel::finished, [&](bool done) {
      ended = true;
      refused = !done;
    });
    app.click(app.shown("videoMediaConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    QObject::disconnect(mediaEnded);
    EXPECT_TRUE(refused);
  }
  EXPECT_FALSE(admin->modelError().isEmpty());
  QQuickItem* bar = app.waitShown("adminMessageBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->property("error").toString().isEmpty());
  EXPECT_EQ(recordedAuthorisations().size(), 1u);
  EXPECT_EQ(shownIDs().size(), 3u);
  {
    std::lock_guard lock(mutex);
    refuseMedia = false;
  }

  // Deleting a video after confirmation; cancelling first deletes nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->busy(); }, 5000));
  screen()->askDelete({"procenten"});
  ASSERT_EQ(screen()->deletionTitle(), "Procenten");
  ASSERT_NE(app.waitShown("videoDeleteCancel"), nullptr);
  app.harness->settle(300);  // the dialog has laid out its buttons
  app.click(app.waitShown("videoDeleteCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->deletionTitle().isEmpty(); }, 5000));
  EXPECT_TRUE(tenantDb().get(DocumentPath("videos/procenten")).exists());
  screen()->askDelete({"procenten"});
  ASSERT_NE(app.waitShown("videoDeleteConfirm"), nullptr);
  app.harness->settle(300);
  bool finished = false;
  const auto ended = QObject::connect(screen(), &VideoLibraryModel::finished, [&](bool) { finished = true; });
  app.click(app.shown("videoDeleteConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
  QObject::disconnect(ended);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownIDs().size() == 2u; }, 10000));
  EXPECT_FALSE(tenantDb().get(DocumentPath("videos/procenten")).exists());
  EXPECT_EQ(admin->modelNotice(), admin->text("ADMIN.VIDEOS.VIDEO_DELETED"));

  // Closing a stored video without changes is at once; with changes it asks
  // first: keep editing leaves the sheet, close discards the changes.
  screen()->openVideo("breuken");
  ASSERT_NE(app.waitShown("videoEditor"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->editorModel() && !screen()->editorModel()->locked(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoEditorClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->editor() == nullptr; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->loading(); }, 10000));
  screen()->openVideo("breuken");
  ASSERT_NE(app.waitShown("videoEditor"), nullptr);
  VideoEditorModel* reopened = screen()->editorModel();
  ASSERT_NE(reopened, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reopened->locked(); }, 10000));
  reopened->setText("titel", "Breuken herzien");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoEditorClose")));
  ASSERT_NE(app.waitShown("videoCloseKeepEditing"), nullptr);
  app.harness->settle(300);
  (void)app.harness->screenshot("admin-video-unsaved-changes");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("videoCloseKeepEditing")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reopened->confirmClose(); }, 5000));
  EXPECT_EQ(screen()->editorModel(), reopened);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoEditorClose")));
  ASSERT_NE(app.waitShown("videoCloseDiscard"), nullptr);
  app.harness->settle(300);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("videoCloseDiscard")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->editor() == nullptr; }, 5000));
  EXPECT_EQ(*tenantDb().get(DocumentPath("videos/breuken")).get(FieldPath("titel"))->stringValue(), "Breuken");
}

// A new video whose knowledge item cannot be written is not saved either:
// the editor stays open with its edits and says so; the next save writes
// the video and its item together.
TEST_F(VideoLibraryRoadTest, AVideoWhoseKnowledgeItemIsRefusedIsNotSavedAndTheEditorSaysSo) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_videos", 10000)));
  ASSERT_NE(app.waitShown("videoLibraryScreen"), nullptr);
  ASSERT_TRUE(waitLoaded());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoCreate")));
  ASSERT_NE(app.waitShown("videoEditor"), nullptr);
  VideoEditorModel* editor = screen()->editorModel();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->locked(); }, 10000));
  QQuickItem* title = app.waitShown("videoTitle");
  ASSERT_NE(title, nullptr);
  title->forceActiveFocus();
  for (const QChar c : QStringLiteral("Kommagetallen")) QTest::keyClick(app.harness->window(), c.toLatin1());
  app.harness->settle(100);
  ASSERT_TRUE(editor->canSave());
  ASSERT_NO_FATAL_FAILURE(app.click(reveal("videoRelatedKnowledge")));
  ASSERT_TRUE(editor->relatedKnowledge());
  const std::string id = editor->videoID().toStdString();
  const DocumentPath video("videos/" + id);
  const DocumentPath item("documentatie/native-video-" + id);
  {
    testing::RefusedWrites refusing(temp.path(), "documentatie");
    (void)reveal("videoTitle");
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoEditorSave")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !admin->modelError().isEmpty() && !editor->locked(); }, 15000));
    ASSERT_NE(app.waitShown("videoEditorModelError"), nullptr);
    EXPECT_EQ(screen()->editorModel(), editor);
    EXPECT_TRUE(editor->dirty());
    EXPECT_EQ(editor->rawValues().string("titel"), "Kommagetallen");
    EXPECT_FALSE(tenantDb().get(video).exists());
    EXPECT_FALSE(tenantDb().get(item).exists());
  }
  bool loaded = false;
  const auto connection = QObject::connect(screen(), &VideoLibraryModel::loaded, [&] { loaded = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoEditorSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->editor() == nullptr && loaded; }, 15000))
      << admin->modelError().toStdString();
  QObject::disconnect(connection);
  EXPECT_TRUE(tenantDb().get(video).exists());
  ASSERT_TRUE(tenantDb().get(item).exists());
  EXPECT_EQ(tenantDb().get(item).get(FieldPath("videoReference"))->referenceValue()->path, video.string());
}

}  // namespace
}  // namespace corvane::app::admin
