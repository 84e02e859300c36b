// The window's road for the change review, offscreen on the embedded
// backend: the scripted local model has the agent rewrite a file of the work
// folder; the chat's changes tab in the inspector shows the change, a line
// comment goes into the feedback box, and reverting the file restores it on
// disk; the undo brings the agent's text back.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_page_model.h"
#include "chatscreen/chat_screen_host.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "rendering/export_controller.h"
#include "rendering/url_opener.h"
#include "review/changes_model.h"
#include "review/tracked_changes_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "workspace/workspace_model.h"

namespace corvane::app {
namespace {

using core::JSONValue;
using testing::ScriptedModel;

JSONValue writeFile(const std::string& path, const std::string& content) {
  return ScriptedModel::toolCall("write_file", JSONValue::object({{"file_path", path}, {"content", content}}));
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class RecordingOpener final : public rendering::UrlOpener {
 public:
  void open(const QUrl& url) override { opened.append(url); }
  QList<QUrl> opened;
};

class ReviewRoadTest : public ::testing::Test {
 protected:
  ReviewRoadTest() {
    app.chooseWorkFolder(work);
    std::ofstream(work / "notes.txt", std::ios::binary) << "boodschappen\nmelk\nbrood\n";
  }

  QQuickItem* waitShown(const QString& name) { return app.waitShown(name); }
  QQuickItem* below(QQuickItem* top, const QString& name) {
    return testing::findItemBelow(top, [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
  }
  bool runOver() { return app->chatScreens()->openChat() != nullptr && !app->chatScreens()->openChat()->running(); }
  review::ChangesModel* shownReview() {
    QQuickItem* panel = app.shown(QStringLiteral("changeReviewPanel"));
    return panel ? qobject_cast<review::ChangesModel*>(panel->property("model").value<QObject*>()) : nullptr;
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  ScriptedModel model{"Notities"};
  // What the scripted export and the save dialog reach outlives the app.
  std::mutex exportMutex;
  std::vector<JSONValue> exportCalls;
  std::filesystem::path chosen;
  RecordingOpener opener;
  testing::RoadApp app{temp.path(), model.server.baseUrl()};
};

TEST_F(ReviewRoadTest, TheChangesTabShowsTheAgentsEditAndRevertingRestoresTheFile) {
  model.setScript({writeFile("/notes.txt", "boodschappen\nhavermelk\nbrood\nkaas\n")});
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  ASSERT_NO_FATAL_FAILURE(app.send(QStringLiteral("Werk mijn boodschappenlijst bij")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(work / "notes.txt").find("havermelk") != std::string::npos; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 20000));

  // The changes tab of the chat's inspector shows the file and its hunk.
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("inspectorTab_changes"))));
  QQuickItem* panel = waitShown(QStringLiteral("changeReviewPanel"));
  ASSERT_NE(panel, nullptr);
  QQuickItem* fileRow = waitShown(QStringLiteral("reviewFile"));
  ASSERT_NE(fileRow, nullptr);
  EXPECT_EQ(below(fileRow, QStringLiteral("reviewFileName"))->property("text").toString(), QStringLiteral("notes.txt"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return below(panel, QStringLiteral("reviewHunkHeader")) != nullptr; }, 10000));
  EXPECT_EQ(below(panel, QStringLiteral("reviewHunkHeader"))->property("text").toString(), QStringLiteral("@@ -1,3 +1,4 @@"));
  review::ChangesModel* review = shownReview();
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(review->detail());
  EXPECT_EQ(review->detail()->change.path, "/notes.txt");

  // A comment on a line lands in the feedback box.
  app.harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(below(panel, QStringLiteral("reviewLineButton"))));
  QQuickItem* input = waitShown(QStringLiteral("reviewCommentInput"));
  ASSERT_NE(input, nullptr);
  input->setProperty("text", QStringLiteral("Liever volle melk"));
  app.harness->settle(50);
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("reviewAddComment"))));
  ASSERT_NE(waitShown(QStringLiteral("reviewFeedback")), nullptr);
  ASSERT_EQ(review->comments().size(), 1u);
  EXPECT_EQ(review->comments().front().text, "Liever volle melk");
  app.harness->settle(100);
  app.harness->screenshot(QStringLiteral("review-road-changes-tab"));

  // Reverting the file restores the user's text on disk.
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("reviewRevertFile"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(work / "notes.txt") == "boodschappen\nmelk\nbrood\n"; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !review->busy(); }, 10000));
  QQuickItem* message = waitShown(QStringLiteral("reviewMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(message->property("text").toString().isEmpty());
  EXPECT_FALSE(message->property("text").toString().startsWith(QStringLiteral("DESKTOP_CHANGE_REVIEW.")));

  // The undo brings the agent's text back.
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("reviewUndo"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(work / "notes.txt").find("havermelk") != std::string::npos; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !review->busy() && !review->lastBatch(); }, 10000));
}

// The tracked-changes editor in place of the messages: a quick edit is the
// chat's next version and leaves the chat's title as it was; the answer
// edited by hand is saved into its message and comes back from the record.
TEST_F(ReviewRoadTest, AQuickEditKeepsTheChatsTitleAndAnAnswerEditedByHandIsSaved) {
  model.setAnswer("Een dagje Utrecht: de Dom beklimmen en langs de grachten varen.");
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  ASSERT_NO_FATAL_FAILURE(app.send(QStringLiteral("Plan een dagje uit in Utrecht")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 30000));
  chatscreen::OpenChat* chat = app->chatScreens()->openChat();
  const std::string chatId = chat->chatId();
  workspace::ChatListStore& chats = *app.workspace->chats();
  // The chat is named after its prompt (a local model answers a cloud chat).
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto listed = chats.chat(chatId);
    return listed && listed->titel.find("Utrecht") != std::string::npos;
  }, 20000));
  const std::string title = chats.chat(chatId)->titel;

  chat->page().setTrackedChanges(true);
  ASSERT_NE(waitShown(QStringLiteral("trackedChangesView")), nullptr);
  auto* tracked = qobject_cast<review::TrackedChangesModel*>(chat->trackedChangesObject());
  ASSERT_NE(tracked, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tracked->count() == 1 && tracked->completed(); }, 10000));

  model.setAnswer("Utrecht: de Dom en de grachten.");
  tracked->quickEdit(QStringLiteral("length"), QStringLiteral("veel korter"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tracked->count() == 2 && tracked->completed() && !tracked->busy(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 30000));
  // The run's end wrote the chat's search text with the edit's prompt; the
  // title stayed.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto listed = chats.chat(chatId);
    return listed && listed->zoekTekst.find("bewerk") != std::string::npos;
  }, 20000));
  EXPECT_EQ(chats.chat(chatId)->titel, title);
  EXPECT_NE(waitShown(QStringLiteral("trackedChangesMarked")), nullptr);
  // The finished answer offers its copy and export.
  EXPECT_TRUE(tracked->completed()) << tracked->inProgress() << tracked->busy();
  EXPECT_NE(waitShown(QStringLiteral("trackedCopy")), nullptr);
  EXPECT_NE(waitShown(QStringLiteral("trackedExport")), nullptr);
  app.harness->settle(600);
  // They stand in the row beside the others, not over them.
  EXPECT_LT(waitShown(QStringLiteral("trackedCopy"))->mapToScene(QPointF(0, 0)).x(),
            waitShown(QStringLiteral("trackedEdit"))->mapToScene(QPointF(0, 0)).x());
  app.harness->screenshot(QStringLiteral("review-road-tracked-changes-marked"));

  // Edit by hand and save: the message's record holds the new answer.
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("trackedEdit"))));
  QQuickItem* editor = waitShown(QStringLiteral("trackedEditor"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Utrecht: de Dom en de grachten."));
  editor->setProperty("text", QStringLiteral("Utrecht: de Dom, de grachten en een taart bij de Oudegracht."));
  app.harness->settle(50);
  app.harness->screenshot(QStringLiteral("review-road-tracked-changes-editing"));
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("trackedSave"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tracked->saving() && !tracked->editing(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return tracked->response() == QStringLiteral("Utrecht: de Dom, de grachten en een taart bij de Oudegracht."); },
      10000));
  EXPECT_EQ(tracked->count(), 2);
  EXPECT_FALSE(app.workspace->noticeText().isEmpty());
  EXPECT_NE(waitShown(QStringLiteral("trackedAnswer")), nullptr);
}

// The tracked-changes editor's other actions in the window: a long prompt
// is read in full in its popover, the answer is copied to the clipboard and
// exported as a Word document through the export sheet to the chosen place.
TEST_F(ReviewRoadTest, TheTrackedAnswerIsCopiedExportedAndItsFullPromptRead) {
  const QString prompt = QStringLiteral(
      "Schrijf een korte uitnodiging voor de ouderavond van groep acht op donderdag, met de tijden, "
      "het lokaal en wat de ouders mee moeten nemen.");
  ASSERT_GT(prompt.size(), 100);
  const std::string answer = "Beste ouders, welkom op donderdag om 19.00 uur in lokaal 12.";
  model.setAnswer(answer);
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  backend::LocalBackend* local = &app.local();
  // The scripted export stores a document and its file record, and answers
  // with the record's id.
  local->localFunctions().registerHandler(
      "exporteerResponse", [this, local](const JSONValue& data, const backend::CallContext&) {
        const std::string content = "document word";
        local->storage().putBytes("exports/tracked/antwoord.docx", core::byteView(content));
        using backend::DocumentValue;
        backend::WriteBatch batch;
        batch.set(backend::DocumentPath::fromSegments({"bestanden", "file-tracked"}),
                  {{"file", DocumentValue(std::string("antwoord.docx"))},
                   {"storagePath", DocumentValue(std::string("exports/tracked"))}});
        local->database().commit(batch);
        std::lock_guard lock(exportMutex);
        exportCalls.push_back(data);
        return JSONValue::object({{"fileId", JSONValue("file-tracked")}});
      });
  ASSERT_NE(app->chatScreens()->exporter(), nullptr);
  app->chatScreens()->exporter()->setOpener(opener);
  chosen = temp.path() / "uitnodiging.docx";
  app->chatScreens()->setSaveDialog(
      [this](const QString&) -> std::optional<QUrl> { return QUrl::fromLocalFile(QString::fromStdString(chosen.string())); });

  ASSERT_NO_FATAL_FAILURE(app.send(prompt));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 30000));
  chatscreen::OpenChat* chat = app->chatScreens()->openChat();
  chat->page().setTrackedChanges(true);
  ASSERT_NE(waitShown(QStringLiteral("trackedChangesView")), nullptr);
  auto* tracked = qobject_cast<review::TrackedChangesModel*>(chat->trackedChangesObject());
  ASSERT_NE(tracked, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tracked->count() == 1 && tracked->completed() && !tracked->busy(); }, 10000));
  app.harness->settle(300);

  // The full prompt in its popover.
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("trackedFullPrompt"))));
  QQuickItem* full = waitShown(QStringLiteral("trackedFullPromptText"));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->property("text").toString(), prompt);
  app.harness->settle(200);
  app.harness->screenshot(QStringLiteral("review-road-tracked-full-prompt"));
  QTest::keyClick(app.harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown(QStringLiteral("trackedFullPromptText")) == nullptr; }, 5000));
  app.harness->settle(100);

  // Copy: the answer is on the clipboard.
  QGuiApplication::clipboard()->clear();
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("trackedCopy"))));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QGuiApplication::clipboard()->text().contains(QStringLiteral("lokaal 12")); }, 5000))
      << QGuiApplication::clipboard()->text().toStdString();

  // Export as a Word document: the sheet, then the document at the chosen place.
  ASSERT_NO_FATAL_FAILURE(app.click(waitShown(QStringLiteral("trackedExport"))));
  QQuickItem* word = waitShown(QStringLiteral("trackedExport_word"));
  ASSERT_NE(word, nullptr);
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(word));
  QQuickItem* sheet = waitShown(QStringLiteral("trackedExportSheet"));
  ASSERT_NE(sheet, nullptr);
  app.harness->settle(200);
  app.harness->screenshot(QStringLiteral("review-road-tracked-export-sheet"));
  ASSERT_NO_FATAL_FAILURE(app.click(below(sheet, QStringLiteral("exportButton"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.opened.isEmpty(); }, 20000)) << app.workspace->noticeText().toStdString();
  EXPECT_EQ(opener.opened.back(), QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
  QFile saved(QString::fromStdString(chosen.string()));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), "document word");
  std::lock_guard lock(exportMutex);
  ASSERT_EQ(exportCalls.size(), 1u);
  EXPECT_EQ(*exportCalls.back().member("exportNaar")->stringValue(), "word");
  EXPECT_EQ(*exportCalls.back().member("response")->stringValue(), answer);
}

}  // namespace
}  // namespace corvane::app
