// The knowledge base in the whole application, offscreen, on the embedded
// backend with seeded content: the screen reached from the navigation shows
// its sections, a note is written and kept, an entry is pinned, the
// Markdown, web, video (a stored file, and the video host's embed offline
// with its placeholder) and image viewers open, and the course sheet ticks
// a node into the account record. Screenshots go to <build>/screenshots.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "corvane/backend/document_database.h"
#include "corvane/backend/local_backend.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "knowledge/course_model.h"
#include "knowledge/knowledge_hub.h"
#include "knowledge/tests/knowledge_seed.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "workspace/workspace_model.h"

namespace corvane::knowledge {
namespace {

using backend::DocumentPath;
using core::JSONValue;

class KnowledgeRoadTest : public ::testing::Test {
 protected:
  KnowledgeRoadTest() {
    app::testing::addLocalModelRoutes(models);
    app.chooseWorkFolder(temp.path() / "work");
  }

  void signIn() {
    const auto shape = [this](const std::string& id) {
      uid = id;
      content.seed(app.local());
      app.local().localFunctions().registerHandler(
          "manageAssistant", [](const JSONValue&, const backend::CallContext&) {
            return JSONValue::object({{"records", JSONValue::array()}});
          });
    };
    ASSERT_NO_FATAL_FAILURE((void)app.signIn(shape, {1280, 900}));
  }

  KnowledgeModel* openKnowledge() {
    QQuickItem* entry = app.waitShown("nav-knowledge");
    if (entry == nullptr) return nullptr;
    app.click(entry);
    if (app.waitShown("knowledgeScreen") == nullptr) return nullptr;
    KnowledgeModel* model = KnowledgeHub::shared().model();
    if (model == nullptr) return nullptr;
    if (!QTest::qWaitFor([&] { return model->loaded() && !model->loading(); }, 20000)) return nullptr;
    app.harness->settle(200);
    return model;
  }

  void doubleClick(const QString& name) {
    QQuickItem* item = app.waitShown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, centre.toPoint());
    app.harness->settle(100);
  }

  void choose(const QString& view) {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeView-" + view)));
    app.harness->settle(150);
  }

  void closeSheet() {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeSheetClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("knowledgeSheetClose") == nullptr; }, 5000));
  }

  void type(const QString& field, const QString& text) {
    QQuickItem* item = app.waitShown(field);
    ASSERT_NE(item, nullptr) << field.toStdString();
    item->forceActiveFocus();
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    ASSERT_EQ(item->property("text").toString(), text) << field.toStdString();
  }

  QString textOf(const QString& name) {
    QQuickItem* item = app.waitShown(name);
    return item != nullptr ? item->property("text").toString() : QString();
  }

  backend::DocumentData account() {
    const auto snapshot = app.local().database().get(DocumentPath("accounts/" + uid), backend::Source::server);
    return snapshot.exists() ? *snapshot.data : backend::DocumentData{};
  }

  void screenshot(const QString& name) { (void)app.harness->screenshot(name); }

  app::testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  testing::SeededKnowledge content;
  std::string uid;
  app::testing::RoadApp app{temp.path(), models.baseUrl()};
};

TEST_F(KnowledgeRoadTest, TheKnowledgeBaseShowsItsSectionsKeepsANoteAndOpensEveryViewer) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  KnowledgeModel* model = openKnowledge();
  ASSERT_NE(model, nullptr);
  for (const char* section : {"platform", "personal", "school", "board"})
    EXPECT_NE(app.waitShown(QStringLiteral("knowledgeSection-") + section, 5000), nullptr) << section;
  EXPECT_NE(app.shown("knowledgeView-bestuur-links"), nullptr);

  // A pin shows on the overview.
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:v1"), nullptr);
  screenshot("knowledge-videos");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgePin-platform:v1")));
  ASSERT_NO_FATAL_FAILURE(choose("overzicht"));
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:v1"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return account().contains("kennisbankFavorieten"); }, 10000));
  screenshot("knowledge-overview");

  // A note written in the editor is saved, listed and read back after a
  // fresh load.
  ASSERT_NO_FATAL_FAILURE(choose("notities"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newNoteButton")));
  ASSERT_NE(app.waitShown("noteTitleField"), nullptr);
  EXPECT_FALSE(app.waitShown("noteSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(type("noteTitleField", "Oudergesprek"));
  ASSERT_NO_FATAL_FAILURE(type("noteContentField", "Afspraken over het rapport"));
  ASSERT_NO_FATAL_FAILURE(type("noteTagsField", "ouders"));
  app.harness->settle(100);
  screenshot("knowledge-note-editor");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("noteSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("noteTitleField") == nullptr; }, 10000));
  ASSERT_NE(app.waitShown("knowledgeNote-note1"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeRefresh")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 20000));
  app.harness->settle(200);
  ASSERT_NE(app.waitShown("knowledgeNote-note1"), nullptr);
  EXPECT_EQ(model->noteList().at(0).title, "Oudergesprek");
  screenshot("knowledge-notes");

  // A published central knowledge file in the Markdown viewer.
  ASSERT_NO_FATAL_FAILURE(choose("bestuur-documenten"));
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-kennis:f1"));
  ASSERT_NE(app.waitShown("markdownSheetText"), nullptr);
  ASSERT_NE(app.waitShown("markdownSheetText"), nullptr);
  EXPECT_EQ(textOf("knowledgeSheetTitle"), "Privacyreglement");
  screenshot("knowledge-markdown");
  ASSERT_NO_FATAL_FAILURE(closeSheet());

  // A stored video file plays in the media player.
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-platform:v2"));
  ASSERT_NE(app.waitShown("videoArea"), nullptr);
  ASSERT_NE(app.waitShown("knowledgeVideoPlayer", 20000), nullptr);
  ASSERT_NE(app.waitShown("videoDescription"), nullptr);
  screenshot("knowledge-video");
  ASSERT_NO_FATAL_FAILURE(closeSheet());

  // The video host's embed offline: its placeholder, and no page is loaded.
  app.workspace->setOfflineMode(true);
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-platform:v1"));
  ASSERT_NE(app.waitShown("videoOfflinePlaceholder"), nullptr);
  EXPECT_EQ(app.shown("knowledgeWebView"), nullptr);
  screenshot("knowledge-video-offline");
  ASSERT_NO_FATAL_FAILURE(closeSheet());
  app.workspace->setOfflineMode(false);


  // The entry's picture in the image viewer.
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeImage-platform:v1")));
  QQuickItem* picture = app.waitShown("imageSheetPicture");
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return picture->property("status").toInt() == 1; }, 10000));  // Image.Ready
  screenshot("knowledge-image");
  ASSERT_NO_FATAL_FAILURE(closeSheet());

  // The course sheet ticks its first node into the account record.
  ASSERT_NO_FATAL_FAILURE(choose("cursussen"));
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-platform:c1"));
  ASSERT_NE(app.waitShown("courseProgress"), nullptr);
  QQuickItem* first = app.waitShown("courseNode-n0");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->isEnabled(); }, 10000));
  EXPECT_FALSE(app.waitShown("courseNode-n1")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(first));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto progress = account().find("elearningProgress");
        return progress != account().end() && progress->second.member("c1-n0") != nullptr;
      },
      10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("courseNode-n1") != nullptr && app.shown("courseNode-n1")->isEnabled(); }, 10000));
  app.harness->settle(200);
  screenshot("course-sheet");
  ASSERT_NO_FATAL_FAILURE(closeSheet());


  // A sidebar page opens the web viewer; offline it says so and loads no
  // page (the web engine's drawing needs a GPU context the offscreen
  // software window lacks, so the page itself is not loaded here).
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  app.workspace->setOfflineMode(true);
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-platform:s1"));
  ASSERT_NE(app.waitShown("webSheetOpenExternally"), nullptr);
  ASSERT_NE(app.waitShown("webSheetOffline"), nullptr);
  EXPECT_EQ(app.shown("knowledgeWebView"), nullptr);
  screenshot("knowledge-web");
  ASSERT_NO_FATAL_FAILURE(closeSheet());
  app.workspace->setOfflineMode(false);
}

}  // namespace
}  // namespace corvane::knowledge
