// The school-system screen's model over scripted callables: the eduV form
// from a state without a stored link, the partner's environment, the
// discovery and its choice with the id type, the confirmed save naming no
// expected link; the Somtoday runs paged by 50 and a run's changes paged
// by cursor, a failed page keeping what was shown; nothing runs without a
// confirmation, and leaving with edits asks first; a link action holds the
// administration's busy flag, and a reading left behind is dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include <QTest>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/tenants/school_integration_model.h"
#include "admin_fixture.h"
#include "corvane/backend/functions.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

class SchoolIntegrationModelTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    model = makeModel({"super"});
    model->setSchools({{"s1", "Noord"}});
  }
  AdminManagedRecord school() { return {"s1", *read(tenantDb(), "scholen/s1")}; }
  std::vector<JSONValue> requests(const std::string& name) {
    std::vector<JSONValue> out;
    for (const auto& [called, payload] : services_->requests())
      if (called == name) out.push_back(payload);
    return out;
  }
  static void settle(SchoolIntegrationModel& screen) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.busy(); }, 10000));
  }

  UiThreadPoster poster;
  AdminTexts texts{"nl"};
  std::unique_ptr<NativeAdminModel> model;
};

TEST_P(SchoolIntegrationModelTest, AnEduVLinkIsFoundChosenAndSavedAfterTheQuestion) {
  registerCallable("getEduVState", [](const JSONValue&) {
    return JSONValue::parse(R"({"partners": [{"id": "p1", "name": "Een", "environment": "production"},
                                              {"id": "p2", "name": "Twee"}],
                                "runs": [{"id": "run1", "status": "completed"}, {"status": "lost"}]})");
  });
  registerCallable("discoverEduVSchools", [](const JSONValue&) {
    return JSONValue::parse(R"({"schools": [{"name": "Lyceum", "organizationalUnits": [
        {"name": "Havo", "identifiers": {"branchcode": "B1"}}]}]})");
  });
  registerCallable("saveEduVConfig", [](const JSONValue&) { return JSONValue::object(); });
  SchoolIntegrationModel screen(*model, texts, school(), true);
  screen.load();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_EQ(screen.error(), "");
  EXPECT_EQ(screen.configValue().string("partner"), std::optional<std::string>("p1"));
  EXPECT_EQ(screen.configValue().string("environment"), std::optional<std::string>("production"));
  EXPECT_EQ(screen.runs().size(), 1);
  EXPECT_FALSE(screen.canSave());  // nothing edited yet

  // Another partner without an environment: "test".
  screen.setText("partner", "p2");
  EXPECT_EQ(screen.configValue().string("environment"), std::optional<std::string>("test"));
  screen.discover();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  ASSERT_EQ(screen.choices().size(), 1);
  EXPECT_EQ(requests("discoverEduVSchools").back().string("partner"), std::optional<std::string>("p2"));
  screen.choose("B1");
  EXPECT_EQ(screen.configValue().string("orgId"), std::optional<std::string>("B1"));
  EXPECT_EQ(screen.configValue().string("orgIdType"), std::optional<std::string>("V_ID"));
  EXPECT_FALSE(screen.canSync());  // unsaved edits
  ASSERT_TRUE(screen.canSave());

  // Nothing is sent before the question is answered.
  screen.requestSave();
  EXPECT_TRUE(screen.confirmation());
  EXPECT_EQ(screen.pending(), "EDUV.SAVE");
  EXPECT_TRUE(requests("saveEduVConfig").empty());
  screen.confirmPending();
  ASSERT_TRUE(QTest::qWaitFor([&] { return requests("getEduVState").size() == 2u && !screen.busy(); }, 10000));
  const auto saves = requests("saveEduVConfig");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_TRUE(saves[0].member("expectedConfig")->isNull());
  EXPECT_EQ(saves[0].member("config")->string("orgId"), std::optional<std::string>("B1"));
  EXPECT_FALSE(screen.dirty());
  EXPECT_EQ(screen.pending(), "EDUV.SAVE");  // kept for the next question
}

TEST_P(SchoolIntegrationModelTest, ALinkActionHoldsTheAdministrationsBusyFlagAndAReadingLeftBehindIsDropped) {
  std::mutex gate;
  std::shared_future<void> hold;  // when set, the next reading waits for it
  std::atomic<bool> busyDuringSync{false};
  registerCallable("getEduVState", [&](const JSONValue&) {
    std::shared_future<void> wait;
    {
      std::lock_guard lock(gate);
      wait = std::exchange(hold, {});
    }
    if (wait.valid()) {
      wait.wait();
      return JSONValue::parse(R"({"partners": [], "runs": [{"id": "late", "status": "completed"}]})");
    }
    return JSONValue::parse(R"({"partners": [{"id": "p1", "name": "Een", "environment": "production"}],
        "connection": {"config": {"partner": "p1", "orgId": "B1", "orgIdType": "V_ID", "enabled": true}},
        "runs": [{"id": "run1", "status": "completed"}]})");
  });
  registerCallable("manualEduVSync", [&](const JSONValue&) {
    busyDuringSync = model->busy();
    return JSONValue::object();
  });
  SchoolIntegrationModel screen(*model, texts, school(), true);
  screen.load();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  ASSERT_TRUE(screen.canSync());

  // The synchronisation runs with the administration's busy flag held, and
  // gives it back.
  screen.requestSync();
  screen.confirmPending();
  ASSERT_TRUE(QTest::qWaitFor([&] { return requests("getEduVState").size() == 2u && !screen.busy(); }, 10000));
  EXPECT_EQ(requests("manualEduVSync").size(), 1u);
  EXPECT_TRUE(busyDuringSync);
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(screen.error(), "");

  // Left, with edits, while a reading runs: its late answer is dropped.
  std::promise<void> release;
  {
    std::lock_guard lock(gate);
    hold = release.get_future().share();
  }
  bool closed = false;
  QObject::connect(&screen, &SchoolIntegrationModel::closeRequested, [&] { closed = true; });
  screen.setFlag("enabled", false);
  screen.close();
  ASSERT_TRUE(screen.leaveAsked());
  screen.refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return requests("getEduVState").size() == 3u; }, 10000));
  EXPECT_TRUE(screen.busy());
  screen.confirmLeave();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(screen.busy());
  release.set_value();
  QTest::qWait(200);  // the late answer reaches the GUI thread
  ASSERT_EQ(screen.runs().size(), 1);
  EXPECT_EQ(screen.runs()[0].toMap().value("id").toString(), "run1");
}

TEST_P(SchoolIntegrationModelTest, SomtodayRunsAndTheirChangesArePaged) {
  for (int i = 0; i < 52; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "r%02d", i);
    put(tenantDb(), std::string("scholen/s1/somtodaySyncLogs/") + id,
        {{"startTime", DocumentValue(backend::Timestamp{1700000000 + i, 0})}, {"status", DocumentValue("completed")}});
  }
  int pages = 0;
  registerCallable("getSomtodaySyncChanges", [&](const JSONValue& data) {
    if (++pages == 3) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "weg");
    const bool next = data.member("cursor") != nullptr;
    JSONValue answer = JSONValue::object(
        {{"changes", JSONValue::array({JSONValue::object({{"displayName", next ? "Bob" : "Ann"}, {"action", "update"}})})}});
    answer["nextCursor"] = next ? "c2" : "c1";
    return answer;
  });
  SchoolIntegrationModel screen(*model, texts, school(), false);
  screen.load();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_EQ(screen.runs().size(), 50);
  EXPECT_TRUE(screen.moreRuns());
  screen.loadMoreRuns();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_EQ(screen.runs().size(), 52);
  EXPECT_FALSE(screen.moreRuns());

  screen.selectRun("r51");
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  ASSERT_EQ(screen.changes().size(), 1);
  EXPECT_TRUE(screen.moreChanges());
  EXPECT_EQ(requests("getSomtodaySyncChanges")[0].string("syncLogId"), std::optional<std::string>("r51"));
  EXPECT_EQ(requests("getSomtodaySyncChanges")[0].member("cursor"), nullptr);
  screen.loadMoreChanges();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  ASSERT_EQ(screen.changes().size(), 2);
  EXPECT_EQ(screen.changes()[1].toMap().value("name").toString(), "Bob");
  EXPECT_EQ(requests("getSomtodaySyncChanges")[1].string("cursor"), std::optional<std::string>("c1"));
  // The third page fails: the two shown stay, with the message.
  screen.loadMoreChanges();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_EQ(screen.changes().size(), 2);
  EXPECT_TRUE(screen.moreChanges());
  EXPECT_FALSE(screen.error().isEmpty());
}

TEST_P(SchoolIntegrationModelTest, NothingRunsUnaskedAndLeavingWithEditsAsks) {
  SchoolIntegrationModel screen(*model, texts, school(), false);
  screen.confirmPending();  // no question pending
  EXPECT_FALSE(screen.busy());
  screen.load();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_FALSE(screen.canSync());  // switched off
  EXPECT_FALSE(screen.canDiscover());  // no organisation yet
  bool closed = false;
  QObject::connect(&screen, &SchoolIntegrationModel::closeRequested, [&] { closed = true; });
  screen.setText("organizationUuid", " ");
  EXPECT_TRUE(screen.canDiscover());  // the backend judges what is typed
  screen.close();
  EXPECT_TRUE(screen.leaveAsked());
  EXPECT_FALSE(closed);
  screen.stay();
  EXPECT_FALSE(screen.leaveAsked());
  screen.close();
  screen.confirmLeave();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(services_->requests().empty());
}

TEST_P(SchoolIntegrationModelTest, ARefreshKeepsTheEditsAndARefusedSaveKeepsTheForm) {
  const char* organization = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const char* location = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
  SchoolIntegrationModel screen(*model, texts, school(), false);
  // The Somtoday save before anything was loaded does nothing.
  screen.setFlag("enabled", true);
  screen.requestSave();
  screen.confirmPending();
  EXPECT_FALSE(screen.busy());
  screen.load();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_EQ(screen.configValue().jsonString(),
            R"({"enabled":false,"environment":"acceptatie","organizationUuid":"","vestigingUuid":""})");
  screen.setFlag("enabled", true);
  screen.setText("organizationUuid", organization);
  screen.setText("vestigingUuid", location);
  ASSERT_TRUE(screen.canSave());

  // Meanwhile a run is logged and another administrator switches the
  // link on: the refresh shows the run and keeps what was typed.
  put(tenantDb(), "scholen/s1/somtodaySyncLogs/r1",
      {{"startTime", DocumentValue(backend::Timestamp{1700000000, 0})}, {"status", DocumentValue("completed")}});
  auto changed = *read(tenantDb(), "scholen/s1");
  changed["somtodayConfig"] = DocumentValue(DocumentData{{"enabled", DocumentValue(true)}});
  put(tenantDb(), "scholen/s1", changed);
  screen.refresh();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_EQ(screen.runs().size(), 1);
  EXPECT_TRUE(screen.dirty());
  EXPECT_EQ(screen.configValue().string("vestigingUuid"), std::optional<std::string>(location));

  // The save is refused over that change: the form and its edits stay,
  // the message is the administration's, the record is unchanged.
  screen.requestSave();
  screen.confirmPending();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_TRUE(screen.dirty());
  EXPECT_EQ(screen.configValue().string("organizationUuid"), std::optional<std::string>(organization));
  EXPECT_TRUE(screen.error().isEmpty());
  EXPECT_TRUE(model->error().has_value());
  EXPECT_EQ(read(tenantDb(), "scholen/s1")->at("somtodayConfig").member("vestigingUuid"), nullptr);

  // Loaded anew, the form starts from the stored link and saves.
  screen.load(true);
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  EXPECT_FALSE(screen.dirty());
  screen.setText("organizationUuid", organization);
  screen.setText("vestigingUuid", location);
  screen.requestSave();
  screen.confirmPending();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.busy() && !screen.dirty(); }, 10000));
  EXPECT_EQ(*read(tenantDb(), "scholen/s1")->at("somtodayConfig").member("vestigingUuid"), DocumentValue(location));
  EXPECT_EQ(model->notice(), std::optional<std::string>(texts.text("SOMTODAY.SETTINGS_SAVED")));
}

TEST_P(SchoolIntegrationModelTest, WhileASynchronisationRunsTheScreenReadsItAgain) {
  auto marked = *read(tenantDb(), "scholen/s1");
  marked["somtodayConfig"] = DocumentValue(DocumentData{{"syncInProgressBy", DocumentValue("worker")}});
  put(tenantDb(), "scholen/s1", marked);
  SchoolIntegrationModel screen(*model, texts, school(), false);
  screen.load();
  ASSERT_NO_FATAL_FAILURE(settle(screen));
  ASSERT_TRUE(screen.syncRunning());
  EXPECT_FALSE(screen.canSync());
  screen.setText("organizationUuid", "typed");
  // The run ends in the backend: the next reading shows it, the typing stays.
  marked.erase("somtodayConfig");
  put(tenantDb(), "scholen/s1", marked);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.syncRunning(); }, 9000));
  EXPECT_EQ(screen.configValue().string("organizationUuid"), std::optional<std::string>("typed"));
  EXPECT_TRUE(screen.dirty());
}

INSTANTIATE_TEST_SUITE_P(Backends, SchoolIntegrationModelTest,
                         ::testing::Values(foundation::testing::localStoreBackend()), backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
