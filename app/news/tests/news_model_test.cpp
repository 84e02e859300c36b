// The news screen's model over the embedded backend: pages of six as the
// list reaches its last card, the category switch, failures that keep what
// is shown, and the card's link into the window.
#include "news/news_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <QSignalSpy>
#include <QTest>

#include "workspace/tests/workspace_fixture.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/local_backend.h"
#include "news/tests/news_records.h"
#include "rendering/url_opener.h"
#include "ui/web_links.h"

namespace corvane::news {
namespace {

using testing::NewsRecord;
using testing::writeNewsRecord;

// The real database, whose queries can be made to fail or to wait.
class GatedDatabase final : public backend::DocumentDatabase {
 public:
  // Keeps a reference only, so the wrapped database has to outlive this one.
  explicit GatedDatabase(backend::DocumentDatabase& inner) : inner_(inner) {}

  const std::string& name() const noexcept override { return inner_.name(); }
  backend::DocumentSnapshot get(const backend::DocumentPath& path, backend::Source source,
                                std::stop_token stop) override {
    return inner_.get(path, source, stop);
  }
  // Counts the call, then waits while the gate is held, then fails if told to, and only after that
  // asks the real database. The order matters: a held query is already in queries(), and a fail()
  // set while it waits takes effect on release.
  backend::QuerySnapshot query(const backend::Query& query, backend::Source source, std::stop_token stop) override {
    {
      std::unique_lock lock(mutex_);
      ++queries_;
      // A stop request ends this wait even while the gate is held, so a cancelled query does not
      // hang here until hold(false). It then goes on with its stopped token.
      opened_.wait(lock, stop, [&] { return !held_; });
      if (failing_) throw backend::BackendError(backend::BackendErrorCode::unavailable, "offline");
    }
    // Runs outside the lock, so hold(), fail() and queries() on the test's thread never wait for a
    // read in progress.
    return inner_.query(query, source, stop);
  }
  std::int64_t count(const backend::Query& query, std::stop_token stop) override { return inner_.count(query, stop); }
  backend::CommitResult commit(const backend::WriteBatch& batch, std::stop_token stop) override {
    return inner_.commit(batch, stop);
  }
  backend::CommitResult runTransaction(const std::function<void(backend::Transaction&)>& body,
                                       backend::TransactionOptions options, std::stop_token stop) override {
    return inner_.runTransaction(body, options, stop);
  }
  backend::ListenerRegistration listenDocument(const backend::DocumentPath& path, backend::DocumentListener onSnapshot,
                                               backend::ListenErrorHandler onError) override {
    return inner_.listenDocument(path, std::move(onSnapshot), std::move(onError));
  }
  backend::ListenerRegistration listenQuery(const backend::Query& query, backend::QueryListener onSnapshot,
                                            backend::ListenErrorHandler onError) override {
    return inner_.listenQuery(query, std::move(onSnapshot), std::move(onError));
  }

  void fail(bool on) {
    std::lock_guard lock(mutex_);
    failing_ = on;
  }
  // Closing the gate affects the queries that reach it from then on; opening it wakes every
  // waiting one, since a category switch can leave two of them there.
  void hold(bool on) {
    {
      std::lock_guard lock(mutex_);
      held_ = on;
    }
    opened_.notify_all();
  }
  int queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
  }

 private:
  backend::DocumentDatabase& inner_;
  mutable std::mutex mutex_;
  // The _any variant, because std::condition_variable has no wait that takes a stop token.
  std::condition_variable_any opened_;
  bool failing_ = false;
  bool held_ = false;
  int queries_ = 0;
};

class RecordingOpener final : public rendering::UrlOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url.toString().toStdString()); }
  std::vector<std::string> opened;
};

// Puts the gated database between the model and the fixture's real one. Records are seeded through
// local->database(), model reads go through `database`, so the query counter and the gate see the
// model's reads alone.
class NewsModelTest : public workspace::fixtures::WorkspaceFixture {
 protected:
  NewsModelTest() : database(local->database()) {
    app::WebLinks::setOpener([this](const QUrl& url) { browser.push_back(url.toString().toStdString()); });
  }
  // WebLinks is shared by the whole process and its opener captures this fixture. A question left
  // pending, or the opener itself, would otherwise carry over into the next test, the latter with
  // a dangling pointer.
  ~NewsModelTest() override {
    app::WebLinks::shared().dropPending();
    app::WebLinks::setOpener(nullptr);
  }

  // Text lookups give back their key and every failure reads "Geen verbinding", so expectations
  // need no translation table. The language is read from the fixture at each call, which lets a
  // test change it between pages.
  std::unique_ptr<NewsModel> makeNews() {
    NewsModel::Services services;
    services.database = &database;
    services.workspace = workspace.get();
    services.opener = &opener;
    services.companionOrigin = "https://app.example.org";
    services.text = [](std::string_view key) { return std::string(key); };
    services.language = [this] { return language; };
    services.errorMessage = [](std::exception_ptr) { return std::string("Geen verbinding"); };
    return std::make_unique<NewsModel>(std::move(services));
  }

  // Orders run from 1 to count and the number in the id has two digits, so sorting by id gives the
  // same sequence as sorting by order: n02 comes before n10.
  void seed(int count, const std::string& category = "Nieuws", const std::string& prefix = "n") {
    for (int i = 1; i <= count; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "%s%02d", prefix.c_str(), i);
      writeNewsRecord(local->database(), NewsRecord{id, i, category});
    }
  }

  // Waits until the model has no page outstanding.
  static void settle(NewsModel& news) {
    // A fatal assertion leaves only this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !news.loading(); }, workspace::fixtures::kWaitMs));
  }

  static std::vector<std::string> ids(const NewsModel& news) {
    std::vector<std::string> out;
    for (const auto& item : news.records()) out.push_back(item.sourceID);
    return out;
  }

  GatedDatabase database;
  RecordingOpener opener;               // companion paths of the web application
  std::vector<std::string> browser;     // what the link question handed on
  std::string language = "nl";
  std::unique_ptr<workspace::WorkspaceModel> workspace = makeModel();
};

TEST_F(NewsModelTest, TheLastCardAsksForTheNextPageUntilTheFeedEnds) {
  seed(20);
  auto news = makeNews();
  news->reload();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  EXPECT_EQ(news->count(), 6);
  EXPECT_FALSE(news->exhausted());
  EXPECT_EQ(news->cards()->rowCount(), 6);

  // A card that is not the last asks for nothing.
  news->cardShown(2);
  EXPECT_FALSE(news->loading());
  // Twenty records make pages of 6, 6, 6 and 2; the short fourth page is what marks the feed as
  // ended.
  for (int expected : {12, 18, 20}) {
    news->cardShown(news->count() - 1);
    // The load has begun by the time cardShown returns, so settle() cannot pass before the request
    // was made.
    EXPECT_TRUE(news->loading());
    ASSERT_NO_FATAL_FAILURE(settle(*news));
    EXPECT_EQ(news->count(), expected);
  }
  EXPECT_TRUE(news->exhausted());
  EXPECT_EQ(ids(*news).front(), "n01");
  EXPECT_EQ(ids(*news).back(), "n20");
  // An ended feed reads nothing more.
  const int queries = database.queries();
  news->cardShown(news->count() - 1);
  news->loadMore();
  EXPECT_FALSE(news->loading());
  EXPECT_EQ(database.queries(), queries);
  // Pictures alternate sides, the first on the left.
  EXPECT_TRUE(news->items().at(0).toMap().value("imageLeading").toBool());
  // Even positions in the list lead with the picture and odd ones do not; position 18, the first
  // card of the fourth page, is even again.
  EXPECT_FALSE(news->items().at(1).toMap().value("imageLeading").toBool());
  EXPECT_TRUE(news->items().at(18).toMap().value("imageLeading").toBool());
}

// The user reads the first page while new records are published: the next
// page goes on after the last card shown, so no card repeats and none of the
// records after it is skipped.
TEST_F(NewsModelTest, RecordsPublishedWhileTheUserReadsAreNeitherRepeatedNorSkipped) {
  seed(12);  // orders 1 .. 12
  auto news = makeNews();
  news->reload();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  ASSERT_EQ(news->count(), 6);
  writeNewsRecord(local->database(), NewsRecord{"eerder", 0});  // before the first card
  writeNewsRecord(local->database(), NewsRecord{"n06a", 6});    // the last card's order, after it by id
  writeNewsRecord(local->database(), NewsRecord{"tussen", 9});
  // Eight records follow the cursor at n06, so two rounds are enough: six up to n10, then n11 and
  // n12. The guard keeps a feed that never ends from looping forever.
  for (int guard = 0; guard < 5 && !news->exhausted(); ++guard) {
    news->cardShown(news->count() - 1);
    ASSERT_NO_FATAL_FAILURE(settle(*news));
  }
  // Equal orders fall back to the id: n06a follows n06 at order 6, and tussen follows n09 at order
  // 9. "eerder" has order 0, before the cursor, and is absent here.
  EXPECT_EQ(ids(*news), (std::vector<std::string>{"n01", "n02", "n03", "n04", "n05", "n06", "n06a", "n07", "n08",
                                                   "n09", "tussen", "n10", "n11", "n12"}));
  // The refresh shows the earlier one too.
  news->reload();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  EXPECT_EQ(ids(*news).front(), "eerder");
}

TEST_F(NewsModelTest, ASecondRequestWhileAPageIsReadSendsNothing) {
  seed(20);
  auto news = makeNews();
  // Held before reload(), so the first page is certain to be outstanding when the next two calls
  // come.
  database.hold(true);
  news->reload();
  news->loadMore();
  news->cardShown(0);
  database.hold(false);
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  EXPECT_EQ(news->count(), 6);
  // The counter goes up before the wait at the gate, so a second request would show here even if
  // its answer had been dropped.
  EXPECT_EQ(database.queries(), 1);
}

TEST_F(NewsModelTest, AnEmptyCategoryEndsAtOnceWithoutAnError) {
  seed(3, "Nieuws");
  auto news = makeNews();
  QSignalSpy categories(news.get(), &NewsModel::categoryChanged);
  news->reload();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  // The switch loads by itself; no reload() is needed after it.
  news->setCategory("Update");
  EXPECT_EQ(categories.count(), 1);
  EXPECT_EQ(news->count(), 0);  // emptied at once
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  EXPECT_EQ(news->count(), 0);
  EXPECT_TRUE(news->exhausted());
  EXPECT_TRUE(news->error().isEmpty());
  // The current category again reads nothing.
  const int queries = database.queries();
  news->setCategory("Update");
  // A value that names no category is ignored: the current one stays, without a signal or a read.
  news->setCategory("onbekend");
  EXPECT_EQ(database.queries(), queries);
  EXPECT_EQ(categories.count(), 1);
}

TEST_F(NewsModelTest, AFailedPageKeepsTheCardsAndStopsUntilTheRefresh) {
  seed(9);
  auto news = makeNews();
  news->reload();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  database.fail(true);
  // Card 5 is the last of the first page, so this asks for the remaining three records and runs
  // into the failure.
  news->cardShown(5);
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  EXPECT_EQ(news->count(), 6);
  EXPECT_EQ(news->error(), "Geen verbinding");
  // A failure closes the feed just as its end does. Without that, each showing of the last card
  // would send another failing request.
  EXPECT_TRUE(news->exhausted());
  news->cardShown(5);
  EXPECT_FALSE(news->loading());

  database.fail(false);
  news->reload();
  // reload() empties the list before the answer arrives, unlike a failed page, which leaves the
  // cards in place.
  EXPECT_EQ(news->count(), 0);
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  EXPECT_EQ(news->count(), 6);
  EXPECT_TRUE(news->error().isEmpty());
  // Nine records fill the first page again, so the feed is open for the second.
  EXPECT_FALSE(news->exhausted());
}

// Switching category while a page of the other one is still being read:
// that page is dropped and the new category's first page is shown.
TEST_F(NewsModelTest, APageOfTheCategoryBeforeIsDroppedWhenItArrivesLate) {
  seed(6, "Nieuws", "n");
  seed(2, "Update", "u");
  auto news = makeNews();
  // With the gate closed, the news page is still unanswered when the category changes, and both
  // queries are released together.
  database.hold(true);
  news->reload();
  news->setCategory("Update");
  database.hold(false);
  // Waiting for loading() alone could pass before both queries have reached the gate; the count of
  // two makes sure the older one ran as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !news->loading() && database.queries() == 2; }, 5000));
  QTest::qWait(50);  // let the dropped page's answer arrive too
  EXPECT_EQ(ids(*news), (std::vector<std::string>{"u01", "u02"}));
  EXPECT_TRUE(news->exhausted());
}

TEST_F(NewsModelTest, ItemsKeepTheLanguageTheirPageArrivedIn) {
  // Seven records put positions 0 to 5 on the first page and only position 6 on the second, which
  // is read after the language changed.
  seed(7);
  auto news = makeNews();
  news->reload();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  language = "en";
  news->loadMore();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  ASSERT_EQ(news->count(), 7);
  EXPECT_EQ(news->records()[5].language, "nl");
  EXPECT_EQ(news->records()[6].language, "en");
}

TEST_F(NewsModelTest, TheLinkButtonFollowsTheRecordsLink) {
  using backend::DocumentValue;
  // Starts from a complete published record and lays the given fields over it. The order is the
  // length of the id, from 1 for "g" to 7 for "sidebar" and "missing"; the six records fit one
  // page.
  const auto write = [&](const std::string& id, backend::DocumentData fields) {
    backend::DocumentData data = testing::newsRecordData(NewsRecord{id, static_cast<std::int64_t>(id.size())});
    for (auto& [key, value] : fields) data[key] = std::move(value);
    backend::WriteBatch batch;
    batch.set(backend::DocumentPath::fromSegments({"nieuws", id}), std::move(data));
    local->database().commit(batch);
  };
  write("g", {{"linkType", "external"}, {"link", "/auth/groepen"}});
  write("hh", {{"link", "/auth/home?x=1"}});
  write("web", {{"link", "https://example.org/a"}});
  write("play", {{"linkType", "video"}, {"videoReference", DocumentValue(backend::DocumentReference{"(default)", "videos/v7"})}});
  write("sidebar", {{"linkType", "sidebar"}, {"link", "https://example.org/s"}});
  write("missing", {{"link", "/auth/iets?q=1"}});
  auto news = makeNews();
  news->reload();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  ASSERT_EQ(news->count(), 6);

  // "/auth/groepen" is a place inside the window, so it moves the workspace there although the
  // link type says external.
  news->openLink("g");
  EXPECT_EQ(workspace->destinationName(), "groups");
  // The query part does not keep "/auth/home" from being recognised; the start screen also
  // receives a command to focus its composer.
  news->openLink("hh");
  EXPECT_EQ(workspace->destinationName(), "start");
  ASSERT_TRUE(workspace->pendingCommand().has_value());
  EXPECT_EQ(workspace->pendingCommand()->kind, workspace::WorkspaceCommand::Kind::focusComposer);
  // The record's own web address opens only once the question has shown
  // it: Cancel opens nothing, Open hands it on.
  app::WebLinks& links = app::WebLinks::shared();
  news->openLink("web");
  EXPECT_EQ(links.pendingAddress(), "https://example.org/a");
  links.dropPending();
  EXPECT_TRUE(browser.empty());
  news->openLink("web");
  links.confirmPending();
  EXPECT_EQ(browser, std::vector<std::string>{"https://example.org/a"});
  // A path of the app's own web application opens at once.
  news->openLink("missing");
  // This path has no destination in the window, so it is joined to the companion's origin, and its
  // query "?q=1" is left off.
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://app.example.org/auth/iets"});
  EXPECT_TRUE(links.pendingAddress().isEmpty());

  news->openLink("play");
  EXPECT_EQ(news->sheet().value("kind").toString(), "video");
  // The target is the last segment of the reference: "videos/v7" gives "v7".
  EXPECT_EQ(news->sheet().value("target").toString(), "v7");
  EXPECT_EQ(news->sheet().value("title").toString(), "Bericht play");
  news->closeSheet();
  EXPECT_TRUE(news->sheet().isEmpty());
  news->openLink("sidebar");
  EXPECT_EQ(news->sheet().value("kind").toString(), "web");
  news->openSheetInBrowser();
  EXPECT_EQ(links.pendingAddress(), "https://example.org/s");
  // The sheet's button only raises the question; the one entry is still the address confirmed
  // earlier.
  EXPECT_EQ(browser.size(), 1U);
  links.confirmPending();
  EXPECT_EQ(browser.back(), "https://example.org/s");
  EXPECT_EQ(opener.opened.size(), 1U);
}

// A "sidebar" record whose link has a scheme the desktop hands to a file
// share, an editor or a script: neither the button nor the sheet's browser
// button gives the desktop anything but an address of the web companion.
TEST_F(NewsModelTest, ASidebarLinkOfAnotherSchemeNeverReachesTheDesktop) {
  const std::vector<std::string> hostile{"file:///etc/passwd", "smb://server/share", "vscode://file/home/u/.bashrc",
                                         "javascript:alert(1)"};
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    backend::DocumentData data = testing::newsRecordData(NewsRecord{"s" + std::to_string(i), static_cast<std::int64_t>(i)});
    data["linkType"] = backend::DocumentValue("sidebar");
    data["link"] = backend::DocumentValue(hostile[i]);
    backend::WriteBatch batch;
    batch.set(backend::DocumentPath::fromSegments({"nieuws", "s" + std::to_string(i)}), std::move(data));
    local->database().commit(batch);
  }
  auto news = makeNews();
  news->reload();
  ASSERT_NO_FATAL_FAILURE(settle(*news));
  ASSERT_EQ(news->count(), static_cast<int>(hostile.size()));
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    SCOPED_TRACE(hostile[i]);
    news->openLink(QString::fromStdString("s" + std::to_string(i)));
    // Called whether or not openLink opened a sheet, so both ways out are tried for each address;
    // closing afterwards gives the next one a fresh start.
    news->openSheetInBrowser();
    news->closeSheet();
  }
  for (const std::string& opened : opener.opened) {
    // The slash after the host is part of the check, since a longer host name that merely begins
    // the same way would pass without it.
    EXPECT_TRUE(opened.starts_with("https://app.example.org/")) << opened;
  }
  EXPECT_TRUE(app::WebLinks::shared().pendingAddress().isEmpty());
  EXPECT_TRUE(browser.empty());
}

TEST_F(NewsModelTest, CardsTakeTheirPictureOnceItsAddressIsKnown) {
  using backend::DocumentValue;
  for (const char* id : {"a", "b", "c"}) {
    // The character code serves as the order, 97 for "a" up to 99 for "c", which fixes the
    // positions 0, 1 and 2 used below.
    backend::DocumentData data = testing::newsRecordData(NewsRecord{id, id[0]});
    // Record "c" gets no picture field, so the lookup must not be called for it.
    if (id[0] != 'c')
      data["beeld"] = DocumentValue(DocumentValue::Array{
          DocumentValue(backend::DocumentReference{"(default)", std::string("fl_files/media-") + id})});
    backend::WriteBatch batch;
    batch.set(backend::DocumentPath::fromSegments({"nieuws", id}), std::move(data));
    local->database().commit(batch);
  }
  // Guards `asked`, as the lookup may run on another thread than the test. Both are declared
  // before the model, so they outlive it and its callbacks.
  std::mutex mutex;
  std::vector<std::string> asked;
  NewsModel::Services services;
  services.database = &database;
  services.text = [](std::string_view key) { return std::string(key); };
  services.pictureAddress = [&](const std::string& mediaID, const knowledge::NativeContentItem& item, std::stop_token) {
    {
      std::lock_guard lock(mutex);
      asked.push_back(item.sourceID + "=" + mediaID);
    }
    // A lookup that throws costs only its own card the picture; the address stays empty and the
    // others are unaffected.
    if (mediaID == "media-b") throw std::runtime_error("no such file");
    return std::string("/tmp/pictures/") + mediaID + ".png";
  };
  NewsModel news(std::move(services));
  news.reload();
  ASSERT_NO_FATAL_FAILURE(settle(news));
  ASSERT_EQ(news.count(), 3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !news.items().at(0).toMap().value("imageURL").toString().isEmpty(); }, 5000));
  QTest::qWait(50);  // the failed one has had its turn too
  EXPECT_EQ(news.items().at(0).toMap().value("imageURL").toString(), "file:///tmp/pictures/media-a.png");
  // The list model must hand out the same updated entry as items(), as the view reads its cards
  // from there.
  EXPECT_EQ(news.cards()->data(news.cards()->index(0), Qt::UserRole).toMap().value("imageURL").toString(),
            "file:///tmp/pictures/media-a.png");
  EXPECT_EQ(news.items().at(1).toMap().value("imageURL").toString(), "");
  EXPECT_EQ(news.items().at(2).toMap().value("imageURL").toString(), "");
  std::lock_guard lock(mutex);
  // Lookups may come in any sequence, so the list is sorted before comparing.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"a=media-a", "b=media-b"}));
}

}  // namespace
}  // namespace corvane::news
