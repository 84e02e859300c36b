// The logbook and AI usage screen models over the embedded backend with the
// platform's callables scripted, for a central platform administrator: the
// system logbook asks once after a burst of typing, sends the days in use,
// asks nothing for an until day before the from day, appends a next page,
// drops an older load's answer and keeps an error until a load succeeds;
// the price editor asks before it saves or closes with changes, and a
// refused save keeps what was typed.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <QTest>

#include "admin/shell/admin_workspace.h"
#include "admin/usage/logbook_screen_model.h"
#include "admin/usage/usage_figures.h"
#include "admin/usage/usage_screen_model.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

class UsageScreenModelsTest : public ::testing::Test {
 protected:
  UsageScreenModelsTest() {
    local = fixtures::openSeededBackend(dir.path() / "backend");
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
    script();
    workspace = std::make_unique<AdminWorkspace>(
        fixtures::centralAdministratorSetup(*local, *gateway, JSONValue::object({{"super", true}})));
  }

  void script() {
    auto& functions = local->localFunctions();
    functions.registerHandler("listAdminLogbook", [this](const JSONValue& data, const backend::CallContext&) {
      std::unique_lock lock(mutex);
      calls.emplace_back("listAdminLogbook", data);
      const std::string search = data.string("search").value_or("");
      if (search == "traag") opened.wait(lock, [&] { return gateOpen; });
      if (failNext) {
        failNext = false;
        throw backend::BackendError(backend::BackendErrorCode::internal, "logbook down");
      }
      if (data.member("cursor") && data.member("cursor")->isObject())
        return JSONValue::parse(R"({"entries": [{"id": "e2", "functieNaam": "dubbel"},
            {"id": "e3", "functieNaam": "getUsageComparison", "datum": "2026-03-03T08:00:00Z"}], "hasMore": false})");
      return JSONValue::parse(R"({"entries": [
          {"id": "e1", "functieNaam": "saveSchoolBudget", "bericht": ")" + search + R"(", "datum": "2026-03-03T09:15:00Z",
           "error": "Versie verouderd", "email": "anna@example.org", "tenant": "lokaal"},
          {"id": "e2", "functieNaam": "listUsagePrices", "datum": "2026-03-03T09:00:00Z"}],
          "cursor": {"after": "e2"}, "hasMore": true})");
    });
    functions.registerHandler("listUsagePrices", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.emplace_back("listUsagePrices", data);
      return JSONValue::parse(R"({"prices": [{"provider": "mistral", "model": "large", "effective_from": "2026-01-01",
          "pricing": {"unit": "tokens", "currency": "eur", "per": 1000000, "input": "2", "output": "6"}}]})");
    });
    functions.registerHandler("saveUsagePrice", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.emplace_back("saveUsagePrice", data);
      return JSONValue::object({{"saved", saveAnswer}});
    });
  }

  std::vector<JSONValue> sent(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& [called, data] : calls)
      if (called == name) out.push_back(data);
    return out;
  }

  void setSaveAnswer(bool saved) {
    std::lock_guard lock(mutex);
    saveAnswer = saved;
  }

  template <class Model>
  bool waitFinished(Model* model, const std::function<void()>& action, int timeout = 10000) {
    bool ended = false;
    const auto connection = QObject::connect(model, &Model::finished, [&](bool) { ended = true; });
    action();
    const bool waited = QTest::qWaitFor([&] { return ended; }, timeout);
    QObject::disconnect(connection);
    return waited;
  }

  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  // What the scripted handlers read and write, before the workspace.
  std::mutex mutex;
  std::condition_variable opened;
  bool gateOpen = true;
  bool failNext = false;
  bool saveAnswer = true;
  std::vector<std::pair<std::string, JSONValue>> calls;
  std::unique_ptr<AdminWorkspace> workspace;
};

TEST_F(UsageScreenModelsTest, TheSystemLogbookAsksOnceAfterTypingAndAppendsANextPage) {
  LogbookScreenModel logbook(*workspace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !logbook.loading(); }, 10000));
  EXPECT_TRUE(logbook.canUseSystem());
  EXPECT_TRUE(sent("listAdminLogbook").empty());  // the own logbook is read from the database

  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.setSystem(true); }));
  ASSERT_EQ(sent("listAdminLogbook").size(), 1u);
  EXPECT_EQ(sent("listAdminLogbook")[0],
            JSONValue::object({{"search", ""}, {"type", "all"}, {"tenant", "default"}, {"cursor", JSONValue()}}));
  ASSERT_EQ(logbook.records().size(), 2u);
  EXPECT_EQ(logbook.rows()[0].toMap()["name"].toString(), "saveSchoolBudget");
  EXPECT_TRUE(logbook.hasMore());

  // A burst of typing asks once, with the last text; the backend searches.
  ASSERT_TRUE(waitFinished(&logbook, [&] {
    logbook.setSearch("b");
    logbook.setSearch("bu");
    logbook.setSearch("budget");
  }));
  ASSERT_EQ(sent("listAdminLogbook").size(), 2u);
  EXPECT_EQ(sent("listAdminLogbook")[1].string("search"), "budget");
  EXPECT_EQ(logbook.rows().size(), 2);  // not filtered again on the device

  // The next page carries the cursor and adds only the new entry.
  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.loadMore(); }));
  EXPECT_EQ(sent("listAdminLogbook").back().member("cursor")->string("after"), "e2");
  ASSERT_EQ(logbook.records().size(), 3u);
  EXPECT_EQ(logbook.records()[1].data.string("scopeName"), "listUsagePrices");
  EXPECT_EQ(logbook.records()[2].id, "e3");
  EXPECT_FALSE(logbook.hasMore());

  // An entry's detail.
  logbook.showDetail("e1");
  EXPECT_EQ(logbook.detail()["error"].toString(), "Versie verouderd");
  EXPECT_EQ(logbook.detail()["tenant"].toString(), "lokaal");
  EXPECT_FALSE(logbook.detail()["date"].toString().isEmpty());

  // Reset: every outcome, no search, no days.
  logbook.setType("failure");
  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.resetFilters(); }));
  EXPECT_EQ(sent("listAdminLogbook").back(),
            JSONValue::object({{"search", ""}, {"type", "all"}, {"tenant", "default"}, {"cursor", JSONValue()}}));
}

TEST_F(UsageScreenModelsTest, DaysInUseAreSentAndAnUntilDayBeforeTheFromDayAsksNothing) {
  LogbookScreenModel logbook(*workspace);
  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.setSystem(true); }));
  const std::size_t before = sent("listAdminLogbook").size();
  ASSERT_TRUE(waitFinished(&logbook, [&] {
    logbook.setFromDay("2026-03-02");
    logbook.setUseFrom(true);
    logbook.setUntilDay("2026-03-03");
    logbook.setUseUntil(true);
  }));
  ASSERT_EQ(sent("listAdminLogbook").size(), before + 1);
  const JSONValue payload = sent("listAdminLogbook").back();
  const QString from = QDate(2026, 3, 2).startOfDay().toUTC().toString(Qt::ISODate);
  const QString until = QDate(2026, 3, 4).startOfDay().toUTC().toString(Qt::ISODate);
  EXPECT_EQ(payload.string("from"), from.toStdString());
  EXPECT_EQ(payload.string("until"), until.toStdString());
  EXPECT_TRUE(logbook.datesValid());

  // A day that is no day changes nothing.
  logbook.setUntilDay("2026-02-30");
  EXPECT_EQ(logbook.untilDay(), "2026-03-03");

  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.setUntilDay("2026-03-01"); }));
  EXPECT_FALSE(logbook.datesValid());
  EXPECT_EQ(sent("listAdminLogbook").size(), before + 1);
  EXPECT_TRUE(logbook.records().empty());
  EXPECT_FALSE(logbook.hasMore());
  EXPECT_FALSE(logbook.loading());
}

TEST_F(UsageScreenModelsTest, AnOlderLoadIsDroppedAndAnErrorStaysUntilALoadSucceeds) {
  LogbookScreenModel logbook(*workspace);
  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.setSystem(true); }));
  {
    std::lock_guard lock(mutex);
    gateOpen = false;
  }
  logbook.setSearch("traag");
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent("listAdminLogbook").back().string("search") == "traag"; }, 5000));
  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.setSearch("snel"); }));
  EXPECT_EQ(logbook.records()[0].data.string("bericht"), "snel");
  EXPECT_FALSE(logbook.loading());
  {
    std::lock_guard lock(mutex);
    gateOpen = true;
  }
  opened.notify_all();
  QTest::qWait(400);
  EXPECT_EQ(logbook.records()[0].data.string("bericht"), "snel");
  EXPECT_FALSE(logbook.loading());

  // A failed load: the message stays through the next load and goes with
  // its success.
  {
    std::lock_guard lock(mutex);
    failNext = true;
  }
  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.load(); }));
  EXPECT_FALSE(logbook.error().isEmpty());
  EXPECT_TRUE(logbook.records().empty());
  bool errorDuringLoad = false;
  const auto watch = QObject::connect(&logbook, &LogbookScreenModel::stateChanged, [&] {
    if (logbook.loading()) errorDuringLoad = !logbook.error().isEmpty();
  });
  ASSERT_TRUE(waitFinished(&logbook, [&] { logbook.load(); }));
  QObject::disconnect(watch);
  EXPECT_TRUE(errorDuringLoad);
  EXPECT_TRUE(logbook.error().isEmpty());
  EXPECT_EQ(logbook.records().size(), 2u);
}

// The AI use's notice and its figures without a school name the school's
// level a school in the school edition and a location in the others.
TEST_F(UsageScreenModelsTest, TheNoticeNamesSchoolsOnlyInTheSchoolEdition) {
  const struct {
    foundation::DesktopBrand edition;
    bool school;
  } cases[] = {{foundation::DesktopBrand::school, true},
               {foundation::DesktopBrand::corporate, false},
               {foundation::DesktopBrand::public_, false}};
  for (const auto& c : cases) {
    auto setup = fixtures::centralAdministratorSetup(*local, *gateway, JSONValue::object({{"super", true}}));
    setup.edition = c.edition;
    AdminWorkspace edition(std::move(setup));
    UsageScreenModel usage(edition);
    const std::string notice = usage.notice().toStdString();
    const std::string unassigned = edition.texts().text(unassignedSchoolKey(foundation::rawValue(c.edition)));
    ASSERT_FALSE(notice.empty());
    EXPECT_EQ(notice.find("school") != std::string::npos, c.school) << notice;
    EXPECT_EQ(unassigned.find("school") != std::string::npos, c.school) << unassigned;
  }
}

TEST_F(UsageScreenModelsTest, ThePriceEditorAsksBeforeSavingOrLeavingAndKeepsARefusedPrice) {
  UsageScreenModel usage(*workspace);
  // The tenants first (their answer starts a load of its own).
  ASSERT_TRUE(QTest::qWaitFor([&] { return !usage.tenants().isEmpty(); }, 10000));
  ASSERT_TRUE(waitFinished(&usage, [&] { usage.setPrices(true); }));
  ASSERT_EQ(usage.rows().size(), 1);

  // Unedited: closes at once.
  usage.editPrice(0);
  ASSERT_TRUE(usage.editing());
  EXPECT_FALSE(usage.priceCanSave());
  EXPECT_EQ(usage.priceFields().size(), 12);
  ASSERT_TRUE(waitFinished(&usage, [&] { usage.requestCloseEditor(); }));
  EXPECT_FALSE(usage.editing());

  // Edited: closing asks; staying keeps the edit.
  usage.editPrice(0);
  usage.setPriceField("input", "2,5");
  EXPECT_EQ(usage.priceValues()["input"].toString(), "2.5");
  usage.requestCloseEditor();
  EXPECT_TRUE(usage.askingLeave());
  EXPECT_TRUE(usage.editing());
  usage.cancelLeave();
  EXPECT_FALSE(usage.askingLeave());

  // The long-context threshold shows the long prices, labelled with it.
  usage.setPriceField("longContextAbove", "200000");
  ASSERT_EQ(usage.priceFields().size(), 16);
  EXPECT_TRUE(usage.priceFields()[12].toMap()["label"].toString().startsWith("> 200000 \u00b7 "));
  EXPECT_FALSE(usage.priceCanSave());  // long input and output are then required
  usage.setPriceField("longContextAbove", "");
  usage.setPriceField("unit", "megapixels");
  EXPECT_FALSE(usage.priceShowsPer());
  EXPECT_EQ(usage.priceFields().size(), 2);
  usage.setPriceField("unit", "tokens");
  ASSERT_TRUE(usage.priceCanSave());

  // Saving asks first; a refused save keeps the editor and what was typed.
  usage.askSavePrice();
  EXPECT_TRUE(usage.askingSave());
  usage.cancelSavePrice();
  EXPECT_TRUE(sent("saveUsagePrice").empty());
  setSaveAnswer(false);
  usage.askSavePrice();
  ASSERT_TRUE(waitFinished(&usage, [&] { usage.savePrice(); }));
  EXPECT_FALSE(usage.askingSave());
  ASSERT_EQ(sent("saveUsagePrice").size(), 1u);
  EXPECT_TRUE(usage.editing());
  EXPECT_TRUE(usage.priceDirty());
  EXPECT_EQ(usage.priceValues()["input"].toString(), "2.5");

  // A saved price closes the editor and the prices load again.
  setSaveAnswer(true);
  const std::size_t listed = sent("listUsagePrices").size();
  usage.askSavePrice();
  ASSERT_TRUE(waitFinished(&usage, [&] { usage.savePrice(); }));
  EXPECT_FALSE(usage.editing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent("listUsagePrices").size() == listed + 1; }, 5000));
  EXPECT_EQ(sent("saveUsagePrice").back().member("pricing")->string("input"), "2.5");
}

}  // namespace
}  // namespace corvane::app::admin
