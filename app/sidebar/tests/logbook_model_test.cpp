// The logbook sheet's model: decoding a record, and the live query of the
// user's own records of the period on the embedded local backend.
#include "corvane/backend/local_backend.h"
#include "../../workspace/tests/workspace_fixture.h"

#include <QTest>

#include "corvane/backend/write_batch.h"
#include "sidebar/logbook_model.h"

namespace corvane::sidebar {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using backend::Timestamp;
using workspace::fixtures::kWaitMs;

TEST(LogbookEntryTest, DecodesEveryFieldAndTakesDefaultsForMissingOrMistypedOnes) {
  const Timestamp made = Timestamp::fromUnixMillis(1'700'000'000'000);
  struct Case {
    const char* name;
    DocumentData data;
    LogbookEntry expected;
  };
  // createdDate counts only inside `_fl_meta_`: the mistyped case has a valid timestamp at the top
  // level and still expects no time. An empty error means no failure, while the number 500 must
  // come out as the text "500".
  const std::vector<Case> cases = {
      {"complete",
       {{"bericht", DocumentValue("Samenvatting gemaakt")},
        {"functieNaam", DocumentValue("tekstExtractieEnSamenvattingUitDocument")},
        {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdDate", DocumentValue(made)}})},
        {"error", DocumentValue("Time-out")}},
       {"r", "Samenvatting gemaakt", "tekstExtractieEnSamenvattingUitDocument", made, "Time-out"}},
      {"empty error and no meta", {{"error", DocumentValue("")}}, {"r", "", "", std::nullopt, std::nullopt}},
      {"mistyped", {{"bericht", DocumentValue(std::int64_t{4})}, {"functieNaam", DocumentValue(true)},
                    {"_fl_meta_", DocumentValue("geen map")}, {"createdDate", DocumentValue(made)}},
       {"r", "", "", std::nullopt, std::nullopt}},
      {"created not a timestamp", {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdDate", DocumentValue("gisteren")}})}},
       {"r", "", "", std::nullopt, std::nullopt}},
      {"error number", {{"error", DocumentValue(std::int64_t{500})}}, {"r", "", "", std::nullopt, "500"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogbookEntry::fromDocument("r", c.data), c.expected) << c.name;
  }
  // A map as error counts as a failure, in its textual form.
  const auto mapped = LogbookEntry::fromDocument("r", {{"error", DocumentValue(DocumentValue::Map{{"code", DocumentValue("x")}})}});
  ASSERT_TRUE(mapped.error);
  EXPECT_NE(mapped.error->find("code"), std::string::npos);
  EXPECT_EQ(cases[0].expected.symbol(), "photo.on.rectangle");
  EXPECT_EQ(LogbookEntry{}.symbol(), "sparkles");
}

// `logbook` lives as long as the fixture, while the tests that need a workspace make it in their
// own body, so the workspace goes first.
class LogbookModelTest : public workspace::fixtures::WorkspaceFixture {
 protected:
  // A record in the tenant's database, made `age` before the clock's now.
  void record(const std::string& id, std::chrono::seconds age, const std::string& uid = "u1",
              const std::string& locale = "school-a", const std::string& env = "production",
              const std::string& schema = "logboeken", const std::string& database = "school-a") {
    // Ages count back from the fixture's clock, which no test here advances, so a record a minute
    // outside the period stays there however long the waits take.
    DocumentData meta{{"env", DocumentValue(env)},
                      {"locale", DocumentValue(locale)},
                      {"schema", DocumentValue(schema)},
                      {"createdBy", DocumentValue(uid)},
                      {"createdDate", DocumentValue(Timestamp::fromTimePoint(clock.now() - age))}};
    // The path stays under `logboeken` whatever `schema` says: the parameter changes the metadata
    // alone, so a record of another schema can be told apart only there.
    local->database(database).commit(backend::WriteBatch().set(
        backend::DocumentPath("logboeken/" + id),
        DocumentData{{"bericht", DocumentValue("Aanroep " + id)}, {"functieNaam", DocumentValue("chat")},
                     {"_fl_meta_", DocumentValue(meta)}}));
  }

  QStringList ids() const {
    QStringList list;
    for (const auto& entry : logbook.entries()) list << QString::fromStdString(entry.id);
    return list;
  }

  LogbookModel logbook;
};

TEST_F(LogbookModelTest, ListsOnlyTheUsersProductionRecordsOfThePeriodNewestFirst) {
  using namespace std::chrono_literals;
  // `inside` is 119 minutes old and listed; `bound` at exactly 120 and `outside` at 121 are left
  // out, so the period's start itself does not count. The five records after them are recent and
  // each breaks one condition, so a missing filter shows up as an extra id.
  record("recent", 10min);
  record("inside", 1h + 59min);
  record("outside", 2h + 1min);
  record("bound", 2h);
  record("other-user", 5min, "u2");
  record("other-tenant", 5min, "u1", "school-b");
  record("other-env", 5min, "u1", "school-a", "staging");
  record("other-schema", 5min, "u1", "school-a", "production", "chats");
  record("default-db", 5min, "u1", "school-a", "production", "logboeken", "(default)");
  auto model = makeModel();
  logbook.setWorkspace(model.get());
  logbook.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !logbook.entries().empty(); }, kWaitMs));
  EXPECT_EQ(ids(), (QStringList{"recent", "inside"}));

  // A new record arrives live.
  record("new", 1min);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ids().size() == 3; }, kWaitMs));
  EXPECT_EQ(ids().front(), "new");

  // Another period restarts the query once; the same one does not.
  logbook.setSelection("inside");
  // Compared with a count taken here, because the number of earlier starts is not what is tested;
  // choosing the two hours already set must add none.
  const int starts = logbook.starts();
  logbook.setHours(2);
  EXPECT_EQ(logbook.starts(), starts);
  logbook.setHours(4);
  EXPECT_EQ(logbook.starts(), starts + 1);
  // Four hours take in `bound` and `outside` too: with `new`, `recent` and `inside` that makes
  // five.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ids().size() == 5; }, kWaitMs));
  EXPECT_EQ(logbook.selection(), "inside") << "the selection stays";
  EXPECT_EQ(logbook.selected().value("id").toString(), "inside");
  logbook.setHours(1);
  // One hour leaves `new` and `recent`. The selected id is kept though its record is gone from the
  // result, so `selected()` is empty while `selection()` is not.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ids().size() == 2; }, kWaitMs));
  EXPECT_TRUE(logbook.selected().isEmpty()) << "the selected record is not in the result";
  EXPECT_EQ(logbook.selection(), "inside");

  logbook.stop();
  EXPECT_FALSE(logbook.listening());
  record("after-stop", 1min);
  // Nothing signals that a record was not delivered, so a fixed wait gives a stray one time to
  // arrive. Stopping keeps the last result, hence still two entries.
  QTest::qWait(200);
  EXPECT_EQ(ids().size(), 2);
}

TEST_F(LogbookModelTest, TheCentralTenantReadsTheDefaultDatabase) {
  using namespace std::chrono_literals;
  // The database is not named after the locale here, as it is for school-a.
  record("central", 5min, "u1", "default", "production", "logboeken", "(default)");
  auto model = makeModel(false, "u1", "default");
  logbook.setWorkspace(model.get());
  logbook.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !logbook.entries().empty(); }, kWaitMs));
  EXPECT_EQ(ids(), QStringList{"central"});
}

TEST_F(LogbookModelTest, AFailedDeliveryEmptiesTheListAndANewSheetStartsAtTwoHours) {
  logbook.apply(std::vector<LogbookEntry>{LogbookEntry{"a", "x", "f", std::nullopt, std::nullopt}});
  EXPECT_EQ(logbook.itemList().size(), 1);
  // An empty optional stands for a failed delivery, which must clear the entries of the one before
  // it.
  logbook.apply(std::nullopt);
  EXPECT_TRUE(logbook.itemList().isEmpty());
  LogbookModel fresh;
  EXPECT_EQ(fresh.hours(), 2);
  EXPECT_TRUE(fresh.selection().isEmpty());
  EXPECT_EQ(LogbookModel::hourChoices(), (QVariantList{1, 2, 4, 24, 72, 168}));
}

}  // namespace
}  // namespace corvane::sidebar
