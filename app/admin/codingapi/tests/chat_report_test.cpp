// The monthly chat report: the answer read key by key (counts cut to whole
// numbers, anything else 0), the month key in UTC, the table's sort, and the
// screen's model over a scripted call (no call for the central tenant, a
// failure shown once, the old month's late answer dropped).
#include "admin/codingapi/chat_report_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <stdexcept>

#include <QTest>

namespace corvane::app::admin::codingapi {
namespace {

using core::JSONValue;
using std::chrono::sys_days;
using namespace std::chrono_literals;

// Only a JSON number counts: the quoted "12", null, true, a missing member and a record that is no
// object give 0 without an exception.
TEST(ChatReportRecords, CountsAreWholeNumbersAndAnythingElseIsZero) {
  const JSONValue report = JSONValue::parse(
      R"({"messages": 1234.9, "images": "12", "activeAccounts": null, "negative": -3.7, "flag": true})");
  EXPECT_EQ(chatReportCount(report, "messages"), 1234);
  EXPECT_EQ(chatReportCount(report, "images"), 0);
  EXPECT_EQ(chatReportCount(report, "activeAccounts"), 0);
  EXPECT_EQ(chatReportCount(report, "missing"), 0);
  // The fraction is cut toward zero, not rounded down: -3.7 gives -3, where a floor would give -4.
  EXPECT_EQ(chatReportCount(report, "negative"), -3);
  EXPECT_EQ(chatReportCount(report, "flag"), 0);
  EXPECT_EQ(chatReportCount(JSONValue::parse("[1]"), "messages"), 0);
}

TEST(ChatReportRecords, RowsFollowTheAnswerAndSkipWhatIsNoObject) {
  const JSONValue report = JSONValue::parse(
      R"({"models": [{"identifier": "gpt-5", "messages": 7, "images": 2}, 3, {"messages": "9", "images": 1.5},
                     {"identifier": 12, "messages": 1}]})");
  // Of the four entries only the bare number 3 disappears. An object is kept even when its members
  // are unusable: a missing identifier or the number 12 becomes an empty id, the text "9" counts
  // as 0, and 1.5 images are cut to 1.
  const std::vector<ChatReportRow> expected{{"gpt-5", 7, 2}, {"", 0, 1}, {"", 1, 0}};
  EXPECT_EQ(chatReportRows(report), expected);
  // A "models" member that is an object instead of a list gives no rows, just as a missing one
  // does.
  EXPECT_TRUE(chatReportRows(JSONValue::parse(R"({"models": {"a": 1}})")).empty());
  EXPECT_TRUE(chatReportRows(JSONValue::parse(R"({"messages": 4})")).empty());
}

TEST(ChatReportRecords, TheMonthKeyIsTakenInUtc) {
  struct Case {
    sys_days day;
    std::chrono::seconds time;
    bool previous;
    const char* key;
  };
  using std::chrono::year;
  // The cases cover the places where month arithmetic slips. Thirty days before 31 March is still
  // March, yet the key must be 2026-02; January steps back into December of the year before; and
  // 31 December must give November, which has no 31st day.
  const Case cases[] = {
      // Already 1 April in Amsterdam, still March in UTC.
      {sys_days{year{2026} / 3 / 31}, 22h + 30min, false, "2026-03"},
      {sys_days{year{2026} / 3 / 31}, 22h + 30min, true, "2026-02"},
      {sys_days{year{2026} / 1 / 15}, 0s, true, "2025-12"},
      {sys_days{year{2026} / 12 / 1}, 0s, false, "2026-12"},
      {sys_days{year{2026} / 12 / 31}, 23h + 59min, true, "2026-11"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chatReportMonthKey(c.previous, c.day + c.time), c.key) << c.key;
}

TEST(ChatReportRecords, HeadingClicksSortStablyAndTurnTheDirection) {
  // The comparison is passed in, so a plain byte order is enough here; the model test below covers
  // the order the screen uses.
  const auto names = [](const std::string& a, const std::string& b) { return a.compare(b); };
  std::vector<ChatReportRow> rows{{"b", 5, 1}, {"a", 9, 1}, {"c", 5, 3}};
  ChatReportSort sort;
  sortChatReportRows(rows, sort, names);
  EXPECT_EQ(rows[0].id, "a");
  EXPECT_EQ(rows[1].id, "b");  // equal counts keep the answer's order
  EXPECT_EQ(rows[2].id, "c");
  // The starting sort is on another column, so this click begins with the smallest. With 1, 1 and
  // 3 images, c goes last; the second click on the same column brings it to the front.
  sort = sortAfterClick(sort, ChatReportColumn::images);
  EXPECT_EQ(sort, (ChatReportSort{ChatReportColumn::images, false}));
  sortChatReportRows(rows, sort, names);
  EXPECT_EQ(rows.back().id, "c");
  sort = sortAfterClick(sort, ChatReportColumn::images);
  EXPECT_TRUE(sort.descending);
  sortChatReportRows(rows, sort, names);
  EXPECT_EQ(rows.front().id, "c");
}

// Builds the model over scripted services. The scripts capture the fixture, so a model must not
// outlive it; each test keeps its model in a local variable.
class ChatReportModelTest : public ::testing::Test {
 protected:
  // Written by the job threads.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> calls;  // month, school
  // The two names differ in case and in the length of their numbers: as plain text without regard
  // to case, "model-10" would come before "Model-9".
  std::function<JSONValue(const std::string& month, const std::string& school)> answer = [](const auto&, const auto&) {
    return JSONValue::parse(R"({"messages": 3, "images": 1, "activeAccounts": 2,
        "models": [{"identifier": "model-10", "messages": 1}, {"identifier": "Model-9", "messages": 2}]})");
  };

  std::unique_ptr<ChatReportModel> make(bool central = false) {
    ChatReportModel::Services services;
    // The stop token is ignored, so a call the model has given up still runs to its end and
    // answers. The late answer test depends on that.
    services.call = [this](const std::string& month, const std::string& school, std::stop_token) {
      std::function<JSONValue(const std::string&, const std::string&)> reply;
      {
        // Only the bookkeeping happens under the lock. The reply is copied and run after it,
        // because a reply that waits would otherwise hold the mutex and block both the next call
        // and callCount().
        std::lock_guard lock(mutex);
        calls.emplace_back(month, school);
        reply = answer;
      }
      return reply(month, school);
    };
    services.schools = [] { return std::vector<AdminSchool>{{"s1", "De Linde"}}; };
    services.central = central;
    // A fixed moment in January makes the current month 2026-01 and the previous one 2025-12, so
    // the step over the year is tested too.
    services.now = [] { return sys_days{std::chrono::year{2026} / 1 / 20} + 10h; };
    return std::make_unique<ChatReportModel>(std::move(services));
  }
  std::size_t callCount() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
};

TEST_F(ChatReportModelTest, TheCentralTenantAsksNothing) {
  auto model = make(true);
  model->load();
  model->reload();
  // Turns the event loop for a moment, so that a call started by mistake has time to be recorded.
  QTest::qWait(50);
  EXPECT_EQ(callCount(), 0u);
  EXPECT_EQ(model->state(), "selectTenant");
  EXPECT_EQ(model->schools().size(), 2);  // the filter row still shows
}

TEST_F(ChatReportModelTest, AReportShowsItsTotalsAndModelsAndSortsByName) {
  auto model = make();
  model->load();
  EXPECT_EQ(model->state(), "loading");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->state() == "report" && !model->loading(); }, 5000));
  // With no school chosen, the call gets an empty school.
  EXPECT_EQ(calls.at(0), (std::pair<std::string, std::string>{"2026-01", ""}));
  EXPECT_EQ(model->totals().size(), 3);
  ASSERT_EQ(model->sortedRows().size(), 2u);
  EXPECT_EQ(model->sortedRows()[0].id, "Model-9");  // most messages first
  model->sortBy("model");
  // Case-insensitive, digit runs by their value: 9 before 10.
  EXPECT_EQ(model->sortedRows()[0].id, "Model-9");
  EXPECT_EQ(model->sortedRows()[1].id, "model-10");
  model->sortBy("model");
  EXPECT_EQ(model->sortedRows()[0].id, "model-10");

  // The previous month of January is December of the year before; the
  // school goes with the call.
  model->setPrevious(true);
  model->setSchool("s1");
  // The first load and one load for each setter make three calls. The last two may be recorded in
  // either order, so the test searches the list for December with s1 instead of reading its last
  // entry.
  ASSERT_TRUE(QTest::qWaitFor([&] { return callCount() == 3 && !model->loading(); }, 5000));
  std::lock_guard lock(mutex);
  // The two loads run side by side: the school's is the one that counts.
  EXPECT_NE(std::find(calls.begin(), calls.end(), std::pair<std::string, std::string>{"2025-12", "s1"}), calls.end());
}

TEST_F(ChatReportModelTest, AFailureShowsTheErrorRowAndARetryClearsIt) {
  {
    std::lock_guard lock(mutex);
    answer = [](const auto&, const auto&) -> JSONValue { throw std::runtime_error("permission-denied"); };
  }
  auto model = make();
  model->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->state() == "error"; }, 5000));
  EXPECT_FALSE(model->hasReport());
  {
    std::lock_guard lock(mutex);
    answer = [](const auto&, const auto&) { return JSONValue::parse(R"({"messages": 1})"); };
  }
  model->reload();
  // Checked before the event loop turns again: reload() itself clears the failure, not the answer
  // that follows.
  EXPECT_FALSE(model->failed());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->state() == "report"; }, 5000));
  // An answer without "models" is still a report, only one without rows.
  EXPECT_TRUE(model->sortedRows().empty());
}

TEST_F(ChatReportModelTest, TheOldMonthsLateAnswerIsDroppedAndItsFailureShowsNothing) {
  std::promise<void> release;
  // The future is shared because the script is a std::function, which needs a copyable lambda and
  // is copied for each call.
  std::shared_future<void> released = release.get_future().share();
  {
    std::lock_guard lock(mutex);
    answer = [released](const std::string& month, const std::string&) -> JSONValue {
      // The current month answers late, with a failure.
      if (month == "2026-01") {
        released.wait();
        throw std::runtime_error("late");
      }
      return JSONValue::parse(R"({"messages": 42})");
    };
  }
  auto model = make();
  model->load();
  // Switches month only once the January call has been recorded, so that there is an older load to
  // overtake.
  ASSERT_TRUE(QTest::qWaitFor([&] { return callCount() == 1; }, 5000));
  model->setPrevious(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasReport(); }, 5000));
  // The dropped load still runs: the report stays on screen meanwhile.
  EXPECT_TRUE(model->loading());
  // Lets the January call throw. Once loading has ended its failure has been handled, and the
  // state must still be the December report.
  release.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 5000));
  EXPECT_EQ(model->state(), "report");
  EXPECT_EQ(chatReportCount(JSONValue::parse(R"({"messages": 42})"), "messages"),
            model->totals().at(0).toMap().value("value").toString().toLongLong());
}

}  // namespace
}  // namespace corvane::app::admin::codingapi
