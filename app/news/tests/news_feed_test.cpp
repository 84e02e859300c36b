// The feed's pages on the embedded backend: the published records of one
// category in "order", six at a time, each page after the last record of
// the one before.
#include "news/news_feed.h"

#include <gtest/gtest.h>

#include <set>

#include "corvane/backend/local_backend.h"
#include "corvane/testing/temp_dir.h"
#include "news/tests/news_records.h"

namespace corvane::news {
namespace {

using testing::NewsRecord;
using testing::writeNewsRecord;

class NewsFeedTest : public ::testing::Test {
 protected:
  NewsFeedTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path();
    local = backend::LocalBackend::open(config);
  }

  backend::DocumentDatabase& database() { return local->database(); }

  void seed(int count, std::int64_t orderStep = 10, const std::string& prefix = "n") {
    for (int i = 1; i <= count; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "%s%02d", prefix.c_str(), i);
      writeNewsRecord(database(), NewsRecord{id, i * orderStep});
    }
  }

  static std::vector<std::string> ids(const NewsPage& page) {
    std::vector<std::string> out;
    for (const auto& item : page.items) out.push_back(item.sourceID);
    return out;
  }

  // Reads every page until a short one, as the list does.
  std::vector<std::string> readAll(NewsCategory category = NewsCategory::news, int* pages = nullptr) {
    std::vector<std::string> all;
    std::optional<backend::DocumentSnapshot> cursor;
    int read = 0;
    for (;;) {
      NewsPage page = readNewsPage(database(), category, cursor, "nl");
      ++read;
      for (auto& id : ids(page)) all.push_back(id);
      if (page.last) cursor = page.last;
      if (page.exhausted || read > 20) break;
    }
    if (pages != nullptr) *pages = read;
    return all;
  }

  corvane::testing::TempDir temp;
  std::unique_ptr<backend::LocalBackend> local;
};

TEST_F(NewsFeedTest, PagesOfSixInOrderUntilAShortPage) {
  struct Case {
    int records;
    int pages;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{6, 2}, Case{7, 2}, Case{20, 4}}) {
    SCOPED_TRACE(c.records);
    corvane::testing::TempDir folder;
    backend::BackendConfig config;
    config.dataFolder = folder.path();
    local = backend::LocalBackend::open(config);
    seed(c.records);
    int pages = 0;
    const auto all = readAll(NewsCategory::news, &pages);
    EXPECT_EQ(pages, c.pages);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(c.records));
    for (int i = 0; i < c.records; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "n%02d", i + 1);
      EXPECT_EQ(all[static_cast<std::size_t>(i)], id);
    }
    local.reset();  // before its folder goes
  }
}

TEST_F(NewsFeedTest, AFullPageLeavesTheFeedOpenAndAnEmptyOneKeepsNoCursor) {
  seed(6);
  const NewsPage first = readNewsPage(database(), NewsCategory::news, std::nullopt, "nl");
  EXPECT_EQ(first.items.size(), 6u);
  EXPECT_FALSE(first.exhausted);
  ASSERT_TRUE(first.last.has_value());
  EXPECT_EQ(first.last->id(), "n06");
  const NewsPage second = readNewsPage(database(), NewsCategory::news, first.last, "nl");
  EXPECT_TRUE(second.items.empty());
  EXPECT_TRUE(second.exhausted);
  EXPECT_FALSE(second.last.has_value());
}

// Records written while the user reads the first page neither come back on
// the second nor push one out of it: the next page starts after the last
// record shown, not at a count.
TEST_F(NewsFeedTest, RecordsAddedBetweenPagesAreNeitherRepeatedNorSkipped) {
  seed(12);  // orders 10 .. 120
  const NewsPage first = readNewsPage(database(), NewsCategory::news, std::nullopt, "nl");
  ASSERT_EQ(ids(first), (std::vector<std::string>{"n01", "n02", "n03", "n04", "n05", "n06"}));

  // Before the cursor (would shift an offset page by one, repeating n06),
  // on the cursor's own order (after it by path), and after it.
  writeNewsRecord(database(), NewsRecord{"a-early", 5});
  writeNewsRecord(database(), NewsRecord{"n06b", 60});
  writeNewsRecord(database(), NewsRecord{"between", 75});

  const auto firstIds = ids(first);
  std::set<std::string> seen(firstIds.begin(), firstIds.end());
  std::optional<backend::DocumentSnapshot> cursor = first.last;
  std::vector<std::string> rest;
  for (int guard = 0; guard < 10; ++guard) {
    const NewsPage page = readNewsPage(database(), NewsCategory::news, cursor, "nl");
    for (const auto& id : ids(page)) {
      EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
      rest.push_back(id);
    }
    if (page.last) cursor = page.last;
    if (page.exhausted) break;
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"n06b", "n07", "between", "n08", "n09", "n10", "n11", "n12"}));
  // Every record from the cursor on was shown; only the one written before
  // it waits for the next refresh.
  EXPECT_EQ(seen.count("a-early"), 0u);
  EXPECT_EQ(seen.size(), 14u);
}

TEST_F(NewsFeedTest, RecordsWithTheSameOrderPageByTheirPath) {
  for (const char* id : {"e", "c", "a", "f", "b", "d", "h", "g"}) writeNewsRecord(database(), NewsRecord{id, 7});
  EXPECT_EQ(readAll(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST_F(NewsFeedTest, OnlyPublishedRecordsOfTheCategoryAreRead) {
  writeNewsRecord(database(), NewsRecord{"shown", 1});
  NewsRecord draft{"draft", 2};
  draft.status = "draft";
  NewsRecord staging{"staging", 3};
  staging.env = "staging";
  NewsRecord tenant{"tenant", 4};
  tenant.locale = "school-a";
  NewsRecord video{"video", 5};
  video.schema = "videos";
  NewsRecord update{"update", 6};
  update.category = "Update";
  for (const auto& record : {draft, staging, tenant, video, update}) writeNewsRecord(database(), record);

  EXPECT_EQ(readAll(NewsCategory::news), (std::vector<std::string>{"shown"}));
  EXPECT_EQ(readAll(NewsCategory::updates), (std::vector<std::string>{"update"}));
}

TEST_F(NewsFeedTest, ItemsAreNewsOfTheDefaultDatabaseInTheGivenLanguage) {
  seed(1);
  const NewsPage page = readNewsPage(database(), NewsCategory::news, std::nullopt, "en");
  ASSERT_EQ(page.items.size(), 1u);
  const auto& item = page.items.front();
  EXPECT_EQ(item.sourceID, "n01");
  EXPECT_EQ(item.database, "default");
  EXPECT_EQ(item.kind, knowledge::NativeContentItem::Kind::news);
  EXPECT_EQ(item.language, "en");
  EXPECT_EQ(item.id(), "default:news:n01");
  EXPECT_EQ(item.localizedValue("titel"), "Bericht n01");
}

TEST(NewsCategoryTest, RawValuesAndLabels) {
  EXPECT_EQ(rawValue(NewsCategory::news), "Nieuws");
  EXPECT_EQ(rawValue(NewsCategory::updates), "Update");
  EXPECT_EQ(newsCategoryFromRaw("Update"), NewsCategory::updates);
  EXPECT_EQ(newsCategoryFromRaw("update"), std::nullopt);
  EXPECT_EQ(labelKey(NewsCategory::news), "NIEUWS.FILTER_NEWS");
  EXPECT_EQ(labelKey(NewsCategory::updates), "NIEUWS.FILTER_UPDATES");
}

}  // namespace
}  // namespace corvane::news
