// The knowledge base in the whole application, offscreen, on the embedded
// backend with seeded content: the screen reached from the navigation shows
// its sections, a note is written and kept, an entry is pinned, the
// Markdown, web, video (a stored file with its exercise answered and judged,
// and the video host's embed offline with its placeholder) and image viewers
// open, the course sheet ticks a node into the account record, and a sidebar
// page loads online from 127.0.0.1. Screenshots go to <build>/screenshots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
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

// Whether the web engine's library is in this process.
bool webEngineLoaded() { return app::testing::libraryLoaded("libQt6WebEngineCore"); }

class KnowledgeRoadTest : public ::testing::Test {
 protected:
  explicit KnowledgeRoadTest(std::string language = {}) : startLanguage(std::move(language)) {
    app::testing::addLocalModelRoutes(models);
    app.chooseWorkFolder(temp.path() / "work");
  }

  void signIn() {
    const auto shape = [this](const std::string& id) {
      uid = id;
      content.seed(app.local());
      // The stored video carries a quiz of one question; the verdict is
      // scripted.
      app.local().database().commit(backend::WriteBatch().setMerge(
          DocumentPath("videos/v2"),
          {{"heeftVerwerking", true},
           {"verwerking", backend::DocumentValue::fromJSON(JSONValue::parse(
                              R"({"pages":[{"elements":[{"type":"checkbox","name":"q1","title":"Wat bereid je eerst voor?",)"
                              R"("choices":["Het doel","De toets"],"isRequired":true,"correctAnswer":["Het doel"]}]}]})"))}}));
      app.local().localFunctions().registerHandler(
          "getBeoordelingFeedback", [this](const JSONValue& data, const backend::CallContext&) {
            std::lock_guard lock(verdictMutex);
            submissions.push_back(*data.member("submission"));
            return JSONValue::parse(R"({"passed":true,"score":100,"feedback":"Goed: begin bij **het doel**."})");
          });
      auto& functions = app.local().localFunctions();
      const auto record = [this](const std::string& name) {
        std::lock_guard lock(verdictMutex);
        centralCalls.push_back(name);
      };
      functions.registerHandler("listCentralKnowledge", [this, record](const JSONValue&, const backend::CallContext&) {
        record("listCentralKnowledge");
        std::lock_guard lock(verdictMutex);
        JSONValue files = JSONValue::array();
        for (const auto& [fileID, title] : central)
          files.push_back(JSONValue::object({{"id", fileID}, {"name", fileID + ".md"}, {"markdownEditable", true},
                                             {"status", "afgerond"}, {"centralKnowledge", JSONValue::object({{"title", title}})}}));
        return JSONValue::object({{"access", JSONValue::object({{"canManageTenantScope", true}})}, {"files", files}});
      });
      functions.registerHandler("reorderCentralKnowledge", [this, record](const JSONValue& data, const backend::CallContext&) {
        record("reorderCentralKnowledge");
        std::lock_guard lock(verdictMutex);
        std::vector<std::pair<std::string, std::string>> order;
        for (const auto& item : *data.member("items")->arrayValue())
          for (const auto& entry : central)
            if (entry.first == item.string("fileId")) order.push_back(entry);
        central = order;
        return JSONValue::object();
      });
      functions.registerHandler("createCentralKnowledgeMarkdown", [this, record](const JSONValue& data, const backend::CallContext&) {
        record("createCentralKnowledgeMarkdown:" + data.string("markdown").value_or("") + ":" +
               data.string("fileName").value_or("") + ":" +
               (data.member("knowledge")->member("schoolIds") ? data.member("knowledge")->member("schoolIds")->jsonString() : ""));
        std::lock_guard lock(verdictMutex);
        central.emplace_back("k" + std::to_string(central.size() + 1), data.member("knowledge")->string("title").value_or(""));
        return JSONValue::object();
      });
      // Failures a test asks for.
      if (failDocuments)
        app.local().localFunctions().registerHandler(
            "listPublishedCentralKnowledge", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
              throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "documents down");
            });
      if (failNoteLoads > 0)
        app.local().localFunctions().registerHandler(
            "listPersonalKnowledgeItems", [this](const JSONValue&, const backend::CallContext&) {
              std::lock_guard lock(content.mutex);
              if (failNoteLoads > 0) {
                --failNoteLoads;
                throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "notes down");
              }
              JSONValue items = JSONValue::array();
              for (const JSONValue& note : content.notes) items.push_back(note);
              return JSONValue::object({{"items", items}});
            });
      if (failDelete)
        app.local().localFunctions().registerHandler(
            "deletePersonalKnowledgeItem", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
              throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "delete down");
            });
      // The tenant's school, as the administration lists it.
      app.local().database("lokaal").commit(backend::WriteBatch().set(
          DocumentPath("scholen/lokale-school"),
          {{"_fl_meta_", testing::meta("scholen", "lokaal")}, {"naam", "Lokale school"}}));
      // More news, so that an opened item has to be scrolled to.
      backend::WriteBatch news;
      for (int n = 3; n <= 6; ++n)
        news.set(DocumentPath("nieuws/n" + std::to_string(n)),
                 {{"_fl_meta_", testing::meta("nieuws")}, {"titel", n == 3 ? "Studiedag" : "Bericht " + std::to_string(n)},
                  {"korteBeschrijving", "Een langer bericht over de school."},
                  {"beschrijving", "Eerste alinea.\n\nTweede alinea.\n\nDerde alinea.\n\nVierde alinea."},
                  {"categorie", "Nieuws"}, {"medewerker", true}, {"order", n}});
      app.local().database().commit(news);
      if (!sidebarPage.empty())
        app.local().database().commit(
            backend::WriteBatch().setMerge(DocumentPath("documentatie/s1"), {{"link", sidebarPage}}));
      if (!welcomeVideo.empty())
        app.local().database().commit(backend::WriteBatch().setMerge(DocumentPath("documentatie/v1"), welcomeVideo));
      app.local().localFunctions().registerHandler(
          "manageAssistant", [](const JSONValue&, const backend::CallContext&) {
            return JSONValue::object({{"records", JSONValue::array()}});
          });
    };
    ASSERT_NO_FATAL_FAILURE((void)app.signIn(shape, windowSize));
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
  KnowledgeModel* model() const { return KnowledgeHub::shared().model(); }

  app::testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  // What the scripted verdict was sent, declared before the application.
  std::mutex verdictMutex;
  std::vector<JSONValue> submissions;
  // The tenant's central knowledge as the scripted callables keep it.
  std::vector<std::pair<std::string, std::string>> central{{"k1", "Privacybeleid"}, {"k2", "ICT-regels"}};
  std::vector<std::string> centralCalls;
  // The web page the sidebar entry links to, when a test serves one.
  corvane::testing::LoopbackServer pages;
  std::string sidebarPage;
  // Fields written over the seeded welcome video, when a test sets them.
  backend::DocumentData welcomeVideo;
  testing::SeededKnowledge content;
  bool failDocuments = false;
  int failNoteLoads = 0;  // under content.mutex
  bool failDelete = false;
  std::string uid;
  QSize windowSize{1280, 900};
  std::string startLanguage;  // the interface language chosen before, when given
  std::vector<std::string> browserOpened;  // what the system browser was asked to open
  app::testing::RoadApp app{temp.path(), models.baseUrl(), [this](app::CorvaneApplication::Options& options) {
                              if (!startLanguage.empty())
                                foundation::SettingsStore(*options.settingsFile)
                                    .set("native.language", JSONValue(startLanguage));
                              options.openURL = [this](const std::string& url) {
                                browserOpened.push_back(url);
                                return true;
                              };
                            }};
};

// The knowledge base in each interface language.
class KnowledgeLanguageRoadTest : public KnowledgeRoadTest, public ::testing::WithParamInterface<const char*> {
 protected:
  KnowledgeLanguageRoadTest() : KnowledgeRoadTest(GetParam()) {}
};

TEST_F(KnowledgeRoadTest, TheKnowledgeBaseShowsItsSectionsKeepsANoteAndOpensEveryViewer) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  KnowledgeModel* model = openKnowledge();
  ASSERT_NE(model, nullptr);
  for (const char* section : {"platform", "personal", "school", "board"})
    EXPECT_NE(app.waitShown(QStringLiteral("knowledgeSection-") + section, 5000), nullptr) << section;
  EXPECT_NE(app.shown("knowledgeView-bestuur-links"), nullptr);

  // With no view remembered the screen opens on the new videos: the latest
  // one large with its picture and play symbol, the others as cards.
  EXPECT_EQ(app.waitShown("knowledgeScreen")->property("view").toString(), "nieuw");
  ASSERT_NE(app.waitShown("latestVideoThumbnail"), nullptr);
  EXPECT_EQ(textOf("latestVideoTitle"), "Welkom bij de kennisbank");
  EXPECT_EQ(app.waitShown("latestVideoThumbnail")->width(), 420);
  EXPECT_EQ(app.waitShown("latestVideoThumbnail")->height(), 236);
  ASSERT_NE(app.waitShown("latestVideoPlay"), nullptr);
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:v2"), nullptr);
  EXPECT_EQ(app.shown("newVideosEmpty"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.waitShown("knowledgePicture-platform:v1")->property("ready").toBool(); }, 10000));
  screenshot("knowledge-new");

  // The videos as cards with their picture, date and tags; a category
  // narrows them, "all" shows them again.
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:v1"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.waitShown("knowledgePicture-platform:v1")->property("ready").toBool(); }, 10000));
  EXPECT_FALSE(app.waitShown("knowledgePicture-platform:v2")->property("ready").toBool());
  EXPECT_EQ(app.waitShown("knowledgeOpen-platform:v1")->property("helpText").toString(),
            model->t("ADMIN.DOCUMENTATIE_CARD.VIEW_VIDEO"));
  EXPECT_EQ(app.waitShown("knowledgeOpen-platform:s1")->property("helpText").toString(),
            model->t("ADMIN.DOCUMENTATIE_CARD.OPEN_IN_SIDEBAR"));
  app.harness->settle(150);
  screenshot("knowledge-videos");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoCategory-Lessen")));
  app.harness->settle(150);
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:v2"), nullptr);
  EXPECT_EQ(app.shown("knowledgeEntry-platform:v1"), nullptr);
  EXPECT_EQ(app.shown("knowledgeEntry-platform:s1"), nullptr);
  screenshot("knowledge-videos-category");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoCategory-all")));
  app.harness->settle(150);
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:v1"), nullptr);
  // The courses: no category filter, the course symbol without a picture.
  ASSERT_NO_FATAL_FAILURE(choose("cursussen"));
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:c1"), nullptr);
  EXPECT_EQ(app.shown("videoCategory"), nullptr);
  screenshot("knowledge-courses");
  // The views are on the Tab round, and so are the cards' open buttons;
  // Space shows the focused view.
  {
    // Looked up at each step: a list may make its rows anew meanwhile.
    const auto focused = [&](const char* name) {
      QQuickItem* item = app.shown(name);
      return item != nullptr && item->hasActiveFocus();
    };
    ASSERT_NE(app.waitShown("knowledgeView-videos"), nullptr);
    ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Tab));
    for (int i = 0; i < 60 && !focused("knowledgeView-videos"); ++i) QTest::keyClick(app.harness->window(), Qt::Key_Tab);
    ASSERT_TRUE(focused("knowledgeView-videos")) << "Tab never reached the videos";
    QTest::keyClick(app.harness->window(), Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return app.waitShown("knowledgeScreen")->property("view").toString() == QLatin1String("videos"); }, 2000));
    ASSERT_NO_FATAL_FAILURE(choose("cursussen"));
    ASSERT_NE(app.waitShown("knowledgeOpen-platform:c1"), nullptr);
    for (int i = 0; i < 60 && !focused("knowledgeOpen-platform:c1"); ++i)
      QTest::keyClick(app.harness->window(), Qt::Key_Tab);
    EXPECT_TRUE(focused("knowledgeOpen-platform:c1")) << "Tab never reached the course";
  }

  // The news as cards; "Update" keeps the update only. Opening a news item
  // from the search results clears the search and the category and brings
  // its card to the top.
  ASSERT_NO_FATAL_FAILURE(choose("nieuws"));
  ASSERT_NE(app.waitShown("nieuws-n1"), nullptr);
  ASSERT_NE(app.waitShown("nieuws-n2"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsCategory-Update")));
  app.harness->settle(150);
  EXPECT_EQ(app.shown("nieuws-n2"), nullptr);
  ASSERT_NE(app.waitShown("nieuws-n1"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QQuickItem* image = app.shown("newsPictureImage");
        return image != nullptr && image->property("status").toInt() == 1;
      },
      10000));
  screenshot("knowledge-news");
  ASSERT_NO_FATAL_FAILURE(type("knowledgeSearch", "Studiedag"));
  app.harness->settle(150);
  EXPECT_EQ(textOf("knowledgeSearchTitle"), model->t("KENNISBANK.SEARCH_RESULTS", {{"term", QStringLiteral("Studiedag")}}));
  ASSERT_NE(app.waitShown("knowledgeEntry-nieuws:n3"), nullptr);
  screenshot("knowledge-search");
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-nieuws:n3"));
  ASSERT_NE(app.waitShown("nieuws-n3"), nullptr);
  EXPECT_TRUE(textOf("knowledgeSearch").isEmpty());
  ASSERT_NE(app.waitShown("nieuws-n2"), nullptr);
  {
    QQuickItem* page = app.waitShown("knowledgePage");
    QQuickItem* card = app.waitShown("nieuws-n3");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const qreal top = card->mapToItem(page, QPointF(0, 0)).y();
          return top >= 0 && top < 60;
        },
        5000))
        << card->mapToItem(page, QPointF(0, 0)).y();
  }
  EXPECT_TRUE(app.waitShown("knowledgeScreen")->property("scrollTarget").toString().isEmpty());
  screenshot("knowledge-news-opened");

  // A pin shows on the overview.
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:v1"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgePin-platform:v1")));
  ASSERT_NO_FATAL_FAILURE(choose("overzicht"));
  ASSERT_NE(app.waitShown("knowledgeEntry-platform:v1"), nullptr);
  // The pinned row names its section before its description.
  EXPECT_EQ(app.waitShown("knowledgeEntry-platform:v1")->property("metaLine").toString(),
            QStringLiteral("Velmora \u00b7 Een rondleiding"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return account().contains("kennisbankFavorieten"); }, 10000));
  screenshot("knowledge-overview");

  // A note written in the editor is saved, listed and read back after a
  // fresh load; the overview, with no notes yet, says so and leads to them.
  EXPECT_EQ(app.waitShown("knowledgeAllNotes")->property("text").toString(), model->t("KENNISBANK.ALL_NOTES"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeAllNotes")));
  ASSERT_NE(app.waitShown("newNoteButton"), nullptr);
  EXPECT_EQ(textOf("noteCount"), model->t("DOCUMENTATIE.PERSONAL.RESULT_COUNT", {{"count", QStringLiteral("0")}}));
  ASSERT_NE(app.waitShown("knowledgeEmptyRow"), nullptr);
  // Shift-Ctrl-N in the notes view starts a new note.
  QTest::keyClick(app.harness->window(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_NE(app.waitShown("noteTitleField", 5000), nullptr);
  EXPECT_FALSE(app.waitShown("noteSave")->isEnabled());
  // A pasted title over 200 characters keeps its first 200.
  {
    QQuickItem* const title = app.waitShown("noteTitleField");
    title->forceActiveFocus();
    QGuiApplication::clipboard()->setText(QString(250, QLatin1Char('t')));
    QTest::keyClick(app.harness->window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(title->property("text").toString(), QString(200, QLatin1Char('t')));
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
    ASSERT_TRUE(title->property("text").toString().isEmpty());
  }
  EXPECT_EQ(app.shown("noteContentInvalid"), nullptr);
  ASSERT_NO_FATAL_FAILURE(type("noteTitleField", "Oudergesprek"));
  ASSERT_NO_FATAL_FAILURE(type("noteContentField", "Afspraken over het rapport"));
  // Tags become chips at a comma; the one still typed is taken at Save.
  ASSERT_NO_FATAL_FAILURE(type("noteTagsField", "rapport"));
  QTest::keyClick(app.harness->window(), ',');
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("noteTagChip-rapport") != nullptr; }, 5000));
  EXPECT_TRUE(textOf("noteTagsField").isEmpty());
  ASSERT_NO_FATAL_FAILURE(type("noteTagsField", "ouders"));
  app.harness->settle(100);
  screenshot("knowledge-note-editor");
  // Escape, Cancel and the sheet's close button ask before dropping the
  // typed note; Cancel in the question keeps it.
  for (const char* way : {"escape", "noteCancel", "knowledgeSheetClose"}) {
    SCOPED_TRACE(way);
    if (std::string_view(way) == "escape")
      QTest::keyClick(app.harness->window(), Qt::Key_Escape);
    else
      ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(way)));
    ASSERT_NE(app.waitShown("unsavedChangesMessage", 5000), nullptr);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("unsavedChangesCancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
    EXPECT_EQ(textOf("noteTitleField"), "Oudergesprek");
    EXPECT_EQ(textOf("noteTagsField"), "ouders");
  }
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("noteSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("noteTitleField") == nullptr; }, 10000));
  ASSERT_NE(app.waitShown("knowledgeNote-note1"), nullptr);
  // Ctrl-R reads everything again.
  QSignalSpy reloaded(model, &KnowledgeModel::loadFinished);
  QTest::keyClick(app.harness->window(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(reloaded.wait(20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 20000));
  app.harness->settle(200);
  ASSERT_NE(app.waitShown("knowledgeNote-note1"), nullptr);
  EXPECT_EQ(model->noteList().at(0).title, "Oudergesprek");
  EXPECT_EQ(model->noteList().at(0).tags, (std::vector<std::string>{"rapport", "ouders"}));
  EXPECT_EQ(textOf("noteCount"), model->t("DOCUMENTATIE.PERSONAL.RESULT_COUNT_ONE"));
  // The row shows the tags as chips, not in its line of text; a chip lists
  // the notes with its tag.
  EXPECT_FALSE(textOf("knowledgeNoteMeta").contains(QStringLiteral("rapport"))) << textOf("knowledgeNoteMeta").toStdString();
  ASSERT_NE(app.waitShown("noteTag-rapport"), nullptr);
  ASSERT_NE(app.waitShown("noteTag-ouders"), nullptr);
  screenshot("knowledge-notes");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("noteTag-ouders")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QQuickItem* filter = app.shown("noteTagFilter");
        return filter != nullptr && filter->property("currentText").toString().startsWith(QStringLiteral("ouders"));
      },
      5000));
  ASSERT_NE(app.waitShown("knowledgeNote-note1"), nullptr);

  // Its delete asks first, naming the note: Cancel keeps it.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("deleteNote-note1")));
  ASSERT_NE(app.waitShown("noteDeleteQuestion"), nullptr);
  EXPECT_EQ(textOf("noteDeleteTitle"), model->t("DOCUMENTATIE.PERSONAL.DELETE_TITLE"));
  EXPECT_EQ(textOf("noteDeleteMessage"),
            model->t("DOCUMENTATIE.PERSONAL.DELETE_MESSAGE", {{"title", QStringLiteral("Oudergesprek")}}));
  EXPECT_TRUE(textOf("noteDeleteMessage").contains("Oudergesprek"));
  screenshot("knowledge-note-delete");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("noteDeleteCancel")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("noteDeleteQuestion") == nullptr; }, 5000));
  app.harness->settle(300);
  ASSERT_NE(app.shown("knowledgeNote-note1"), nullptr);
  EXPECT_EQ(model->noteList().size(), 1u);
  // Delete removes it.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("deleteNote-note1")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("noteDeleteConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->noteList().empty() && app.shown("knowledgeNote-note1") == nullptr; },
                              10000));

  // A published central knowledge file in the Markdown viewer: the row
  // chosen, Return opens it.
  ASSERT_NO_FATAL_FAILURE(choose("bestuur-documenten"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeEntry-kennis:f1")));
  ASSERT_TRUE(app.waitShown("knowledgeEntry-kennis:f1")->property("selected").toBool());
  QTest::keyClick(app.harness->window(), Qt::Key_Return);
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

  // Its exercise: the question from the form engine, answered, submitted
  // and judged.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("videoExerciseButton")));
  QQuickItem* submit = app.waitShown("exerciseSubmit");
  ASSERT_NE(submit, nullptr);
  EXPECT_FALSE(submit->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("formChoice_q1_0")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return submit->isEnabled(); }, 5000));
  screenshot("knowledge-video-exercise");
  ASSERT_NO_FATAL_FAILURE(app.click(submit));
  ASSERT_NE(app.waitShown("exerciseVerdict", 10000), nullptr);
  EXPECT_EQ(textOf("exerciseVerdictTitle"), model->t("SHARED.QUIZ.PASSED"));
  EXPECT_TRUE(textOf("exerciseScore").endsWith("100%"));
  {
    std::lock_guard lock(verdictMutex);
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_NE(submissions.front().jsonString().find("Het doel"), std::string::npos) << submissions.front().jsonString();
  }
  app.harness->settle(200);
  screenshot("knowledge-video-exercise-verdict");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("exerciseRetry")));
  ASSERT_NE(app.waitShown("exerciseSubmit"), nullptr);
  // Escape closes the exercise, over the video's sheet, which stays.
  QTest::keyClick(app.harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("exerciseSubmit") == nullptr; }, 5000));
  ASSERT_NE(app.shown("videoExerciseButton"), nullptr);
  ASSERT_NO_FATAL_FAILURE(closeSheet());

  // The video host's embed offline: its placeholder, and no page is loaded.
  app.workspace->setOfflineMode(true);
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-platform:v1"));
  ASSERT_NE(app.waitShown("videoOfflinePlaceholder"), nullptr);
  EXPECT_EQ(app.shown("knowledgeWebView"), nullptr);
  screenshot("knowledge-video-offline");
  ASSERT_NO_FATAL_FAILURE(closeSheet());
  app.workspace->setOfflineMode(false);


  // The pinned entry's picture in the image viewer.
  ASSERT_NO_FATAL_FAILURE(choose("overzicht"));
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
        // One read: an iterator into one answer, compared with that answer's end.
        const backend::DocumentData stored = account();
        const auto progress = stored.find("elearningProgress");
        return progress != stored.end() && progress->second.member("c1-n0") != nullptr;
      },
      10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("courseNode-n1") != nullptr && app.shown("courseNode-n1")->isEnabled(); }, 10000));
  app.harness->settle(200);
  EXPECT_EQ(textOf("courseProgress"), "1 / 2");
  EXPECT_EQ(app.shown("courseCertificate"), nullptr);
  screenshot("course-sheet");
  // A node's video, looked up in the course, plays in the video sheet.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("courseVideo-n1")));
  ASSERT_NE(app.waitShown("videoArea"), nullptr);
  app.harness->settle(200);
  screenshot("course-video");
  // Escape closes the video over the course, which stays.
  QTest::keyClick(app.harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("videoArea") == nullptr; }, 5000));
  ASSERT_NE(app.shown("courseProgress"), nullptr);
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

// Failures as the screen shows them: a board source that cannot be read
// names its failure above its empty list; notes that cannot be read say so
// with a retry that reads them; a note that cannot be deleted stays, and
// the failure shows in an alert until it is closed.
// A board link's address comes with its record and shows only as its
// title: opening it asks first with the whole address; Cancel opens
// nothing, Open hands it to the browser.
TEST_F(KnowledgeRoadTest, ABoardLinkOpensInTheBrowserOnlyAfterTheLinkQuestion) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NE(openKnowledge(), nullptr);
  ASSERT_NO_FATAL_FAILURE(choose("bestuur-links"));
  const QString entry = QStringLiteral("knowledgeEntry-bestuur-link:l1");
  ASSERT_NE(app.waitShown(entry), nullptr);
  const auto questionShown = [&] {
    QQuickItem* open = app.shown("linkQuestionOpen");
    return open != nullptr && open->isVisible();
  };
  ASSERT_NO_FATAL_FAILURE(doubleClick(entry));
  ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
  app.harness->settle(200);
  EXPECT_EQ(textOf("linkQuestionAddress"), "https://bestuur.example.org/reglement");
  screenshot("knowledge-board-link-question");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("linkQuestionCancel")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !questionShown(); }, 5000));
  app.harness->settle(100);
  EXPECT_TRUE(browserOpened.empty());
  ASSERT_NO_FATAL_FAILURE(doubleClick(entry));
  ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
  app.harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("linkQuestionOpen")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browserOpened.empty(); }, 5000));
  EXPECT_EQ(browserOpened, std::vector<std::string>{"https://bestuur.example.org/reglement"});
}

TEST_F(KnowledgeRoadTest, FailuresShowWhereTheyHappenedAndCanBeRetriedOrClosed) {
  failDocuments = true;
  failNoteLoads = 1;
  failDelete = true;
  content.notes = {JSONValue::object({{"id", "n9"}, {"title", "Bewaren"}, {"content", "Blijft staan"}, {"tags", JSONValue::array()},
                                      {"source", "manual"}, {"updatedAt", "2026-12-30T08:00:00Z"}})};
  ASSERT_NO_FATAL_FAILURE(signIn());
  KnowledgeModel* model = openKnowledge();
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->sourceErrors().contains("documents"));

  ASSERT_NO_FATAL_FAILURE(choose("bestuur-documenten"));
  ASSERT_NE(app.waitShown("knowledgeSourceError"), nullptr);
  ASSERT_NE(app.waitShown("knowledgeEmptyRow"), nullptr);
  screenshot("knowledge-source-error");

  ASSERT_NO_FATAL_FAILURE(choose("notities"));
  ASSERT_NE(app.waitShown("notesErrorRow"), nullptr);
  EXPECT_EQ(textOf("notesErrorText"), model->t("DOCUMENTATIE.PERSONAL.LOAD_ERROR"));
  EXPECT_EQ(app.shown("knowledgeEmptyRow"), nullptr);
  screenshot("knowledge-notes-error");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("notesRetry")));
  ASSERT_NE(app.waitShown("knowledgeNote-n9", 10000), nullptr);
  EXPECT_EQ(app.shown("notesErrorRow"), nullptr);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("deleteNote-n9")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("noteDeleteConfirm")));
  ASSERT_NE(app.waitShown("knowledgeErrorAlert", 10000), nullptr);
  EXPECT_FALSE(textOf("knowledgeError").isEmpty());
  app.harness->settle(100);
  screenshot("knowledge-error-alert");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeErrorClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("knowledgeErrorAlert") == nullptr; }, 5000));
  EXPECT_TRUE(model->error().isEmpty());
  ASSERT_NE(app.shown("knowledgeNote-n9"), nullptr);
}

// At a narrow window the notes view fits its area: the new-note button, the
// choices and each row's edit and delete buttons lie inside the screen. A
// click on a note's row shows the note.
// At a 950 px window the search's prompt shows whole in every language:
// no ellipsis hides what the field searches.
TEST_P(KnowledgeLanguageRoadTest, TheSearchPromptShowsWholeAtANarrowWindow) {
  windowSize = QSize(950, 700);
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_EQ(app->l10n().language(), GetParam());
  ASSERT_NE(openKnowledge(), nullptr);
  QQuickItem* const search = app.waitShown("knowledgeSearch");
  ASSERT_NE(search, nullptr);
  const QString prompt = search->property("placeholderText").toString();
  EXPECT_EQ(prompt.toStdString(), app->l10n().text("KENNISBANK.SEARCH"));
  // The field's own prompt text, as drawn.
  QQuickItem* const drawn = app::testing::findItemBelow(search, [&](QQuickItem* item) {
    return item != search && item->inherits("QQuickText") && item->property("text").toString() == prompt;
  });
  ASSERT_NE(drawn, nullptr);
  EXPECT_TRUE(drawn->isVisible());
  EXPECT_FALSE(drawn->property("truncated").toBool()) << prompt.toStdString() << " is cut in a field of " << search->width();
  app.expectInside("knowledgeSearch", app.waitShown("knowledgeScreen"));
  screenshot(QStringLiteral("knowledge-search-950-%1").arg(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Languages, KnowledgeLanguageRoadTest, ::testing::Values("nl", "en", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& language) { return std::string(language.param); });

TEST_F(KnowledgeRoadTest, TheNotesFitANarrowWindowAndAClickOnANoteShowsIt) {
  windowSize = QSize(950, 600);
  content.notes = {JSONValue::object({{"id", "n1"}, {"title", "Oudergesprek Jan"}, {"content", "Afspraak: elke week contact."},
                                      {"tags", JSONValue::array({JSONValue("ouders"), JSONValue("klas 3a")})},
                                      {"source", "manual"}, {"updatedAt", "2026-12-30T08:00:00Z"}})};
  ASSERT_NO_FATAL_FAILURE(signIn());
  KnowledgeModel* model = openKnowledge();
  ASSERT_NE(model, nullptr);
  ASSERT_NO_FATAL_FAILURE(choose("notities"));
  ASSERT_NE(app.waitShown("knowledgeNote-n1", 10000), nullptr);
  QQuickItem* const screen = app.waitShown("knowledgeScreen");
  for (const char* name : {"knowledgeViewTitle", "newNoteButton", "noteTagFilter", "noteSort", "noteCount",
                           "knowledgeNote-n1", "editNote-n1", "deleteNote-n1"})
    app.expectInside(name, screen);
  // The choices wrap onto lines of their own: the list starts below them.
  const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
  EXPECT_LE(box(app.waitShown("noteCount")).bottom(), box(app.waitShown("knowledgeList")).top());
  EXPECT_LE(box(app.waitShown("noteSort")).bottom(), box(app.waitShown("knowledgeList")).top());
  screenshot("knowledge-notes-narrow");

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeNoteTitle")));
  ASSERT_NE(app.waitShown("markdownSheetText"), nullptr);
  EXPECT_EQ(textOf("knowledgeSheetTitle"), "Oudergesprek Jan");
  ASSERT_NO_FATAL_FAILURE(closeSheet());
  EXPECT_EQ(app.shown("noteTitleField"), nullptr) << "a click shows the note, it does not edit it";
}

// Knowledge items and notes are texts from outside (a colleague's or the
// administration's, an imported note): a picture or HTML written into their
// titles, descriptions or tags shows as its text, and nothing is fetched
// from the address it names.
TEST_F(KnowledgeRoadTest, AnItemsOrNotesTextFetchesNoPictureFromOutside) {
  auto fetched = std::make_shared<std::atomic<int>>(0);
  models.route("GET", "/pixel.png", [fetched](const corvane::testing::LoopbackRequest&,
                                              corvane::testing::LoopbackResponseWriter& out) {
    ++*fetched;
    out.sendResponse(404);
  });
  const std::string pixel = "<img src=\"" + models.url("/pixel.png") + "\">";
  content.notes = {JSONValue::object({{"id", "n1"}, {"title", pixel + " Notitie"}, {"content", "Tekst"},
                                      {"tags", JSONValue::array({JSONValue(pixel)})},
                                      {"source", "import"}, {"updatedAt", "2026-12-30T08:00:00Z"}})};
  welcomeVideo = {{"titel", backend::DocumentValue(pixel + " Welkom")},
                  {"beschrijving", backend::DocumentValue(pixel + " Rondleiding")},
                  {"tags", backend::DocumentValue(backend::DocumentValue::Array{backend::DocumentValue(pixel)})}};
  ASSERT_NO_FATAL_FAILURE(signIn());
  KnowledgeModel* model = openKnowledge();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(textOf("latestVideoTitle"), QString::fromStdString(pixel + " Welkom"));
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  app.harness->settle(300);
  screenshot("knowledge-hostile-text");
  ASSERT_NO_FATAL_FAILURE(choose("notities"));
  ASSERT_NE(app.waitShown("knowledgeNote-n1", 10000), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("knowledgeNoteTitle")));
  ASSERT_NE(app.waitShown("markdownSheetText"), nullptr);
  EXPECT_EQ(textOf("knowledgeSheetTitle"), QString::fromStdString(pixel + " Notitie"));
  app.harness->settle(300);
  ASSERT_NO_FATAL_FAILURE(closeSheet());
  EXPECT_EQ(fetched->load(), 0);
}

// A sidebar page online: the web viewer loads the page the test serves on
// 127.0.0.1 in its off-the-record profile. The window was up without the
// web engine, which loads with this first page.
TEST_F(KnowledgeRoadTest, ASidebarPageLoadsOnlineInTheWebViewer) {
  // The engine's sandbox cannot run as root (CI).
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  pages.route("GET", "/handleiding.html",
              corvane::testing::LoopbackServer::respond(
                  200, "<!doctype html><html><head><title>Handleiding voor docenten</title></head>"
                       "<body><h1>Handleiding</h1><p>Zo begin je met de assistent.</p></body></html>",
                  {{"Content-Type", "text/html; charset=utf-8"}}));
  sidebarPage = pages.url("/handleiding.html");
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NE(openKnowledge(), nullptr);
  EXPECT_FALSE(webEngineLoaded());
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-platform:s1"));
  QQuickItem* web = app.waitShown("knowledgeWebView", 30000);
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return web->property("title").toString() == QStringLiteral("Handleiding voor docenten"); }, 30000))
      << web->property("title").toString().toStdString();
  EXPECT_EQ(web->property("url").toUrl().toString().toStdString(), sidebarPage);
  EXPECT_FALSE(web->property("failed").toBool());
  EXPECT_TRUE(webEngineLoaded());
  ASSERT_TRUE(QTest::qWaitFor([&] { return web->property("loadProgress").toInt() == 100; }, 10000));
  app.harness->settle(300);
  screenshot("knowledge-web-online");
  ASSERT_NO_FATAL_FAILURE(closeSheet());
}

// A sidebar page that opens windows onto the application's own resources
// and onto a data page: the viewer keeps the browser panel's rules, so it
// only ever follows the last one, a web page, and shows neither of the
// others.
TEST_F(KnowledgeRoadTest, ASidebarPageCannotOpenResourceOrDataPagesInTheViewer) {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  const std::string next = pages.url("/verder.html");
  pages.route("GET", "/opent.html",
              corvane::testing::LoopbackServer::respond(
                  // The windows open a moment after the page shows, so the
                  // test watches the viewer from the page on.
                  200, "<!doctype html><html><head><title>Opent vensters</title></head><body><script>"
                       "setTimeout(function () {"
                       "window.open('qrc:/Corvane/Knowledge/KnowledgeWebView.qml');"
                       "window.open('data:text/html,<title>Datapagina</title>');"
                       "window.open('" + next + "');"
                       "}, 500);"
                       "</script></body></html>",
                  {{"Content-Type", "text/html; charset=utf-8"}}));
  pages.route("GET", "/verder.html",
              corvane::testing::LoopbackServer::respond(
                  200, "<!doctype html><html><head><title>Verder</title></head><body>Verder</body></html>",
                  {{"Content-Type", "text/html; charset=utf-8"}}));
  sidebarPage = pages.url("/opent.html");
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NE(openKnowledge(), nullptr);
  ASSERT_NO_FATAL_FAILURE(choose("videos"));
  ASSERT_NO_FATAL_FAILURE(doubleClick("knowledgeEntry-platform:s1"));
  QQuickItem* web = app.waitShown("knowledgeWebView", 30000);
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return web->property("url").toUrl().toString().toStdString() == sidebarPage; }, 30000));
  // Every page the viewer turns to changes its address once.
  QSignalSpy turned(web, SIGNAL(urlChanged()));
  std::vector<std::string> shown;
  // The last window the page opens is a web page: once it shows, the others
  // were decided before it.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        shown.push_back(web->property("url").toUrl().toString().toStdString());
        return web->property("title").toString() == QStringLiteral("Verder");
      },
      30000))
      << web->property("title").toString().toStdString();
  EXPECT_EQ(web->property("url").toUrl().toString().toStdString(), next);
  EXPECT_EQ(turned.count(), 1);
  for (const std::string& url : shown) {
    EXPECT_FALSE(url.starts_with("qrc:")) << url;
    EXPECT_FALSE(url.starts_with("data:")) << url;
  }
  ASSERT_NO_FATAL_FAILURE(closeSheet());
}

// The administrators' list of the tenant's central knowledge, reached from
// the administration's overview: its documents from the backend, one moved
// down, and a new Markdown document written in the editor (with its file
// name, shared with the tenant's school) and saved.
TEST_F(KnowledgeRoadTest, TheCentralKnowledgeListMovesAndAddsDocuments) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  QQuickItem* tile = app.waitShown("adminTile_documentatie", 10000);
  ASSERT_NE(tile, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(tile));
  ASSERT_NE(app.waitShown("centralKnowledgeView"), nullptr);
  ASSERT_NE(app.waitShown("centralDocument-k1"), nullptr);
  ASSERT_NE(app.waitShown("centralDocument-k2"), nullptr);
  EXPECT_FALSE(app.waitShown("centralMoveUp-k1")->isEnabled());
  EXPECT_FALSE(app.waitShown("centralMoveDown-k2")->isEnabled());
  QObject* knowledge = app.waitShown("centralKnowledgeView")->property("knowledge").value<QObject*>();
  ASSERT_NE(knowledge, nullptr);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("centralMoveDown-k1")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        std::lock_guard lock(verdictMutex);
        return !central.empty() && central.front().first == "k2" && !knowledge->property("busy").toBool();
      },
      10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app.waitShown("centralMoveUp-k2")->isEnabled(); }, 5000));

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("centralKnowledgeAdd")));
  EXPECT_EQ(textOf("centralEditorHeading"), model()->t("ADMIN.CENTRAL_KNOWLEDGE.EDIT_TITLE"));
  EXPECT_EQ(textOf("centralEditor-fileName"), "knowledge.md");
  ASSERT_NO_FATAL_FAILURE(type("centralEditor-title", "Toetsbeleid"));
  ASSERT_NO_FATAL_FAILURE(type("centralEditorMarkdown", "Toetsen"));
  // A file name with a folder in it cannot be saved.
  {
    QQuickItem* name = app.waitShown("centralEditor-fileName");
    name->forceActiveFocus();
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("map/toets.md")) QTest::keyClick(app.harness->window(), c.toLatin1());
    EXPECT_FALSE(app.waitShown("centralEditorSave")->isEnabled());
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("toets.md")) QTest::keyClick(app.harness->window(), c.toLatin1());
    ASSERT_EQ(name->property("text").toString(), "toets.md");
  }
  // Shared with the school alone: its switch, and Save waits for one on.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("centralEditorScope-schools")));
  QQuickItem* school = app.waitShown("centralEditorSchool-lokale-school");
  ASSERT_NE(school, nullptr);
  EXPECT_FALSE(app.waitShown("centralEditorSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(school));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.waitShown("centralEditorSave")->isEnabled(); }, 5000));
  app.harness->settle(150);
  screenshot("knowledge-central-editor");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("centralEditorSave")));
  ASSERT_NE(app.waitShown("centralDocument-k3", 10000), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("centralEditorSave") == nullptr; }, 5000));
  {
    std::lock_guard lock(verdictMutex);
    EXPECT_NE(std::find(centralCalls.begin(), centralCalls.end(),
                        "createCentralKnowledgeMarkdown:Toetsen:toets.md:[\"lokale-school\"]"),
              centralCalls.end())
        << (centralCalls.empty() ? std::string() : centralCalls.back());
    ASSERT_EQ(central.size(), 3u);
    EXPECT_EQ(central.back().second, "Toetsbeleid");
  }
  app.harness->settle(200);
  screenshot("knowledge-central");
}

// At a narrow window the new videos, the category choices and the news fit
// the screen: the newest video's picture shrinks with its text below it,
// the category buttons wrap, and a news card puts its picture above a
// title that keeps whole words on its lines.
TEST_F(KnowledgeRoadTest, TheNewVideosTheCategoriesAndTheNewsFitANarrowWindow) {
  windowSize = QSize(950, 700);
  ASSERT_NO_FATAL_FAILURE(signIn());
  KnowledgeModel* model = openKnowledge();
  ASSERT_NE(model, nullptr);
  QQuickItem* const screen = app.waitShown("knowledgeScreen");
  const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
  const auto shownNamed = [&](const QString& prefix) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (item->objectName().startsWith(prefix)) found << item;
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(app.harness->window()->contentItem());
    return found;
  };
  app.expectInside("latestVideoThumbnail", screen);
  app.expectInside("latestVideoTitle", screen);
  EXPECT_GE(box(app.shown("latestVideoTitle")).top(), box(app.shown("latestVideoThumbnail")).bottom());
  screenshot("knowledge-new-narrow");

  for (const char* view : {"videos", "nieuws"}) {
    SCOPED_TRACE(view);
    ASSERT_NO_FATAL_FAILURE(choose(view));
    const QString prefix = std::string_view(view) == "videos" ? QStringLiteral("videoCategory-") : QStringLiteral("newsCategory-");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNamed(prefix).size() >= 3; }, 10000));
    (void)QQuickTest::qWaitForPolish(app.harness->window(), 5000);
    for (QQuickItem* button : shownNamed(prefix)) app.expectInside(button->objectName(), screen);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownNamed(QStringLiteral("newsCardTitle")).isEmpty(); }, 10000));
  (void)QQuickTest::qWaitForPolish(app.harness->window(), 5000);
  for (QQuickItem* title : shownNamed(QStringLiteral("newsCardTitle")))
    EXPECT_GE(title->width(), 200) << title->property("text").toString().toStdString();
  screenshot("knowledge-news-narrow");
}

}  // namespace
}  // namespace corvane::knowledge
