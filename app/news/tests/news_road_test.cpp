// The news feed in the whole application, offscreen, on the embedded
// backend: twenty published news records and two updates seeded in the
// content store, the feed opened from the sidebar's help menu, paged six at
// a time as the list reaches its end, a card's link opening the browser
// through the application's URL opener once the link question has shown
// its address and another its web sheet, and the
// category picker switching to the updates. Screenshots go to
// <build>/screenshots.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>

#include <QQuickItem>
#include <QTest>

#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "news/news_model.h"
#include "news/tests/news_records.h"
#include "rendering/url_opener.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"

namespace corvane::news {
namespace {

using backend::DocumentValue;

class RecordingOpener final : public rendering::UrlOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url.toString().toStdString()); }
  std::vector<std::string> opened;
};

class NewsRoadTest : public ::testing::Test {
 protected:
  NewsRoadTest() {
    app::testing::addLocalModelRoutes(models);
    app.chooseWorkFolder(temp.path() / "work");
    rendering::UrlOpener::install(&opener);
  }
  ~NewsRoadTest() override { rendering::UrlOpener::install(nullptr); }

  // Twenty news records (orders 10 .. 200, the first with a web link, the
  // second with a web page to show inside the app) and two updates.
  void seed() {
    backend::DocumentDatabase& database = app.local().database();
    for (int i = 1; i <= 20; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "bericht-%02d", i);
      backend::DocumentData data = testing::newsRecordData(testing::NewsRecord{id, i * 10});
      if (i == 1) {
        data["link"] = DocumentValue("https://example.org/nieuws/versie-3");
        data["titelButton"] = DocumentValue("Naar de release notes");
        data["tags"] = DocumentValue(DocumentValue::Array{"versie", "app"});
      }
      if (i == 2) {
        data["linkType"] = DocumentValue("sidebar");
        data["link"] = DocumentValue("https://example.org/handleiding");
      }
      backend::WriteBatch batch;
      batch.set(backend::DocumentPath::fromSegments({"nieuws", id}), std::move(data));
      database.commit(batch);
    }
    for (int i = 1; i <= 2; ++i) {
      testing::writeNewsRecord(database, testing::NewsRecord{"update-" + std::to_string(i), i, "Update"});
    }
  }

  NewsModel* openNews() {
    app.click(app.waitShown("helpMenuButton"));
    QQuickItem* entry = app.waitShown("help-news", 5000);
    if (entry == nullptr) return nullptr;
    app.click(entry);
    QQuickItem* host = app.waitShown("newsHost");
    if (host == nullptr) return nullptr;
    return qobject_cast<NewsModel*>(host->property("model").value<QObject*>());
  }

  QQuickItem* list() { return app.shown("newsList"); }

  // Scrolls the list to its end, where the last card asks for more.
  void scrollToEnd() {
    QQuickItem* view = list();
    ASSERT_NE(view, nullptr);
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    app.harness->settle(100);
  }

  std::vector<std::string> shownIds(NewsModel& model) {
    std::vector<std::string> ids;
    for (const auto& item : model.records()) ids.push_back(item.sourceID);
    return ids;
  }

  app::testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  RecordingOpener opener;
  app::testing::RoadApp app{temp.path(), models.baseUrl()};
};

TEST_F(NewsRoadTest, TheFeedPagesSixAtATimeAndItsCardsFollowTheirLinks) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string&) { seed(); }, {1280, 900}));
  NewsModel* model = openNews();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(app.waitShown("newsScreen"), nullptr);

  // The first page: six cards, more to come.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading() && model->count() > 0; }, 20000)) << model->error().toStdString();
  app.harness->settle(300);
  EXPECT_EQ(model->count(), 6);
  EXPECT_FALSE(model->exhausted());
  EXPECT_EQ(list()->property("count").toInt(), 6);
  ASSERT_NE(app.shown("nieuws-bericht-01"), nullptr);
  EXPECT_EQ(app.shown("nieuws-bericht-01")->findChild<QQuickItem*>("newsCardTitle")->property("text").toString(),
            "Bericht bericht-01");
  app.harness->screenshot("news-feed");

  // Each scroll to the end brings the next six, then the last two.
  for (const int expected : {12, 18, 20}) {
    SCOPED_TRACE(expected);
    ASSERT_NO_FATAL_FAILURE(scrollToEnd());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading() && model->count() == expected; }, 20000))
        << model->count();
    EXPECT_EQ(list()->property("count").toInt(), expected);
  }
  app.harness->settle(200);
  EXPECT_TRUE(model->exhausted());
  EXPECT_TRUE(model->error().isEmpty());
  // In order, none twice.
  const auto ids = shownIds(*model);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 20u);
  EXPECT_EQ(ids.front(), "bericht-01");
  EXPECT_EQ(ids.back(), "bericht-20");
  ASSERT_NO_FATAL_FAILURE(scrollToEnd());
  EXPECT_EQ(model->count(), 20);
  EXPECT_FALSE(model->loading());
  app.harness->screenshot("news-feed-end");

  // The first card's link is the record's address behind the button's
  // title: the question shows it in full first; Cancel opens nothing, Open
  // hands it to the browser through the one URL opener.
  QMetaObject::invokeMethod(list(), "positionViewAtBeginning");
  app.harness->settle(200);
  const auto questionShown = [&] {
    QQuickItem* open = app.shown("linkQuestionOpen");
    return open != nullptr && open->isVisible();
  };
  const auto answer = [&](const char* button) {
    ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
    app.harness->settle(200);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(button)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questionShown(); }, 5000));
    app.harness->settle(100);
  };
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsLink-bericht-01")));
  ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
  app.harness->settle(200);
  EXPECT_EQ(app.shown("linkQuestionAddress")->property("text").toString(), "https://example.org/nieuws/versie-3");
  app.harness->screenshot("news-link-question");
  ASSERT_NO_FATAL_FAILURE(answer("linkQuestionCancel"));
  EXPECT_TRUE(opener.opened.empty());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsLink-bericht-01")));
  ASSERT_NO_FATAL_FAILURE(answer("linkQuestionOpen"));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.org/nieuws/versie-3"}));

  // The second one's web page shows in its sheet, which hands it on too.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsLink-bericht-02")));
  ASSERT_NE(app.waitShown("newsSheetTitle", 5000), nullptr);
  app.harness->settle(200);
  EXPECT_EQ(app.shown("newsSheetTitle")->property("text").toString(), "Bericht bericht-02");
  app.harness->screenshot("news-web-sheet");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsSheetBrowser")));
  ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
  EXPECT_EQ(app.shown("linkQuestionAddress")->property("text").toString(), "https://example.org/handleiding");
  EXPECT_EQ(opener.opened.size(), 1U);
  ASSERT_NO_FATAL_FAILURE(answer("linkQuestionOpen"));
  EXPECT_EQ(opener.opened.back(), "https://example.org/handleiding");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsSheetClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("newsSheetTitle") == nullptr; }, 5000));
  EXPECT_TRUE(model->sheet().isEmpty());

  // The updates: the list starts over with the other category.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsCategory-Update")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading() && model->count() == 2; }, 20000)) << model->count();
  EXPECT_TRUE(model->exhausted());
  EXPECT_EQ(shownIds(*model), (std::vector<std::string>{"update-1", "update-2"}));
  app.harness->settle(300);
  app.harness->screenshot("news-updates");
}

// A news item is an administrator's text: pictures or HTML written into
// its subtitle, closing line, tags, button or body show as their text (the
// body's picture as a link), and nothing is fetched from the addresses they
// name, before or after the item's sheet opens.
TEST_F(NewsRoadTest, AnItemsTextFetchesNoPictureFromOutside) {
  auto fetched = std::make_shared<std::atomic<int>>(0);
  models.route("GET", "/pixel.png", [fetched](const corvane::testing::LoopbackRequest&,
                                              corvane::testing::LoopbackResponseWriter& out) {
    ++*fetched;
    out.sendResponse(404);
  });
  const std::string pixel = "<img src=\"" + models.url("/pixel.png") + "\">";
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([&](const std::string&) {
    backend::DocumentData data = testing::newsRecordData(testing::NewsRecord{"bericht-01", 10});
    data["titel"] = DocumentValue(pixel + " Titel");
    data["subtitel"] = DocumentValue(pixel + " Ondertitel");
    data["afsluiting"] = DocumentValue(pixel + " Groet");
    data["beschrijving"] = DocumentValue("Tekst ![pixel](" + models.url("/pixel.png") + ")\n\n" + pixel);
    data["tags"] = DocumentValue(DocumentValue::Array{pixel});
    data["linkType"] = DocumentValue("sidebar");
    data["link"] = DocumentValue("https://example.org/handleiding");
    data["titelButton"] = DocumentValue(pixel);
    backend::WriteBatch batch;
    batch.set(backend::DocumentPath::fromSegments({"nieuws", "bericht-01"}), std::move(data));
    app.local().database().commit(batch);
  }, {1280, 900}));
  NewsModel* model = openNews();
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading() && model->count() == 1; }, 20000));
  QQuickItem* card = app.waitShown("nieuws-bericht-01");
  ASSERT_NE(card, nullptr);
  app.harness->settle(500);
  app.harness->screenshot("news-hostile-text");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsLink-bericht-01")));
  ASSERT_NE(app.waitShown("newsSheetTitle", 5000), nullptr);
  app.harness->settle(500);
  EXPECT_EQ(app.shown("newsSheetTitle")->property("text").toString(), QString::fromStdString(pixel + " Titel"));
  EXPECT_EQ(fetched->load(), 0);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("newsSheetClose")));
}

}  // namespace
}  // namespace corvane::news
