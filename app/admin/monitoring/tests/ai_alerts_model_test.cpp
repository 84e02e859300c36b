// The AI alerts model over scripted monitoring functions: the filters ask
// again, the newest list wins, a bulk change reports how many alerts the
// backend changed and keeps the selection when it fails, and an update the
// rules refuse is never sent.
#include "admin/monitoring/ai_alerts_model.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "corvane/backend/functions.h"

namespace corvane::app::monitoring {
namespace {

using core::JSONValue;

// The scripted backend: one handler per function, every request kept.
struct Server {
  using Handler = std::function<JSONValue(const JSONValue&)>;
  // Guards calls and open: the model's calls come in on other threads while the test thread reads
  // what was sent.
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::string, Handler> handlers;
  std::vector<std::pair<std::string, JSONValue>> calls;
  // To be set before the first load; later list calls are not held.
  bool holdFirstList = false;
  bool open = false;

  // The request is recorded before the call can wait or throw, so a test sees that it went out
  // even while its answer is held or refused. The handler is copied under the lock and run after
  // it, so a slow handler blocks neither sent() nor another call.
  JSONValue call(const std::string& name, const JSONValue& request) {
    Handler handler;
    {
      std::unique_lock lock(mutex);
      calls.emplace_back(name, request);
      // Counted after the request was added: the first list call finds 1 and may be held, the
      // second finds 2 and passes.
      const bool first = name == "listAiAlerts" &&
                         std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "listAiAlerts"; }) == 1;
      // The wait gives the mutex back, so later calls and sent() go on meanwhile. The condition on
      // open also covers a release() that came before the wait began.
      if (first && holdFirstList) released.wait(lock, [&] { return open; });
      // An unknown name yields an empty handler, which the check below turns into a notFound
      // error.
      handler = handlers[name];
    }
    if (!handler) throw backend::FunctionsError(backend::FunctionsErrorCode::notFound, "no such function");
    return handler(request);
  }
  // Returns copies, so a test can look at the requests without holding the lock while more come
  // in.
  std::vector<std::pair<std::string, JSONValue>> sent(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<std::pair<std::string, JSONValue>> out;
    for (const auto& c : calls)
      if (c.first == name) out.push_back(c);
    return out;
  }
  void release() {
    {
      // Set under the mutex: otherwise a waiting call could check open, miss the notification and
      // sleep on.
      std::lock_guard lock(mutex);
      open = true;
    }
    released.notify_all();
  }
};

// Oldest first, so a list showing a2 on top proves that the model sorted it. The two differ in
// what the rules look at: a1 is open and has a chat, a2 is afgehandeld and has none.
const char* kTwoAlerts = R"({"alerts": [
  {"id": "a1", "status": "open", "severity": "hoog", "themeName": "Pesten", "summary": "Iemand wordt gepest",
   "createdAt": "2025-03-01T10:00:00Z", "updatedAt": "2025-03-01T10:00:00Z", "chatId": "c1", "uid": "u1"},
  {"id": "a2", "status": "afgehandeld", "severity": "urgent", "themeName": "Zelfbeschadiging", "summary": "Zorg",
   "createdAt": "2025-03-02T10:00:00.5Z", "updatedAt": "2025-03-02T10:00:00Z"}]})";

class AiAlertsModelTest : public ::testing::Test {
 protected:
  // The answers a test gets unless it replaces them. The list handler ignores the filters, so a2
  // is listed although the model asks for open alerts only.
  AiAlertsModelTest() {
    server->handlers["listAiAlerts"] = [](const JSONValue&) { return JSONValue::parse(kTwoAlerts); };
    server->handlers["getAiAlert"] = [](const JSONValue& request) {
      const JSONValue all = JSONValue::parse(kTwoAlerts);
      // The pointers from member() and arrayValue() point into the parsed value, so it needs a
      // name that outlives the loop.
      for (const auto& alert : *all.member("alerts")->arrayValue())
        if (alert.string("id") == request.string("alertId")) return JSONValue::object({{"alert", alert}});
      // An unknown id is answered with an object without "alert", not with an error.
      return JSONValue::object();
    };
  }

  // With `busy`: the alerts of an administration, whose busy flag that is.
  std::unique_ptr<AiAlertsModel> make(std::shared_ptr<std::atomic<bool>> busy = nullptr) {
    MonitoringServices services;
    // The closure shares ownership of the server, so a call still running when the test replaces
    // the server or ends has one to answer it. The stop token is ignored: a held call stays held
    // until it is released.
    services.call = [server = server](const std::string& name, const JSONValue& request, std::stop_token) {
      return server->call(name, request);
    };
    if (busy) {
      // exchange gives the old value, so the claim succeeds only when the flag was false. A failed
      // claim writes true over true and leaves the flag with its holder.
      services.claimFrame = [busy] { return !busy->exchange(true); };
      services.releaseFrame = [busy] { busy->store(false); };
    }
    MonitoringViewer viewer{"admin1", "lokaal", {"admin"}, false, foundation::DesktopBrand::school};
    return std::make_unique<AiAlertsModel>(viewer, std::move(services));
  }

  // False when the list is not in before the wait times out. qWaitFor processes events while it
  // polls, so an answer handed to this thread can arrive.
  bool loadAndWait(AiAlertsModel& model) {
    model.load();
    return QTest::qWaitFor([&] { return model.loaded() && !model.loading(); });
  }

  // Shared with the closures in each model's services; the busy flag tests put a new one here per
  // round to start with no recorded requests.
  std::shared_ptr<Server> server = std::make_shared<Server>();
};

TEST_F(AiAlertsModelTest, ListsNewestFirstAndFiltersAskAgain) {
  auto model = make();
  ASSERT_TRUE(loadAndWait(*model));
  const auto rows = model->rows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap()["id"].toString(), "a2");
  // The whole request is compared, so a field too many fails as well as one missing.
  EXPECT_EQ(server->sent("listAiAlerts").back().second,
            JSONValue::parse(R"({"filters": {"status": "open", "severity": "alle", "limit": 200}, "tenant": "lokaal", "env": "production"})"));

  model->setSeverity("alle");  // unchanged: no request
  EXPECT_EQ(server->sent("listAiAlerts").size(), 1u);
  model->setSeverity("urgent");
  // A request is recorded before it is answered, so the count alone would end the wait while the
  // list is still loading.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->sent("listAiAlerts").size() == 2 && !model->loading(); }));
  EXPECT_EQ(*server->sent("listAiAlerts").back().second.member("filters"),
            JSONValue::parse(R"({"status": "open", "severity": "urgent", "limit": 200})"));

  model->sortBy("severity");
  EXPECT_EQ(model->rows()[0].toMap()["id"].toString(), "a1");  // hoog before urgent, ascending
  // Sorting by the same column again turns the order round.
  model->sortBy("severity");
  EXPECT_EQ(model->rows()[0].toMap()["id"].toString(), "a2");
}

// The search narrows the rows on screen only: no request, and marks it
// hides stay and count.
TEST_F(AiAlertsModelTest, TheSearchNarrowsTheRowsWithoutAsking) {
  auto model = make();
  ASSERT_TRUE(loadAndWait(*model));
  struct Case {
    const char* search;
    std::vector<QString> ids;
  };
  // Blanks alone count as no search. "pesten" finds a1's theme, "GEPEST" its summary and "zorg"
  // the summary of a2, all regardless of case. "u1" is the uid of a1, which is not searched, so it
  // finds nothing.
  const Case cases[] = {
      {"", {"a2", "a1"}},        {"  \t", {"a2", "a1"}}, {"pesten", {"a1"}}, {"GEPEST", {"a1"}},
      {"zorg", {"a2"}},          {"u1", {}},              {"niets", {}},
  };
  for (const auto& c : cases) {
    model->setSearch(c.search);
    std::vector<QString> ids;
    for (const auto& row : model->rows()) ids.push_back(row.toMap()["id"].toString());
    EXPECT_EQ(ids, c.ids) << c.search;
    EXPECT_EQ(model->visibleCount(), static_cast<int>(c.ids.size())) << c.search;
  }
  // Still the one request of the load, after seven searches.
  EXPECT_EQ(server->sent("listAiAlerts").size(), 1u);

  model->setSearch("");
  model->setSelection({"a2"});
  model->setSearch("pesten");
  model->selectAll();
  EXPECT_EQ(model->selectedCount(), 2);  // a1 added, the hidden a2 kept
  // Counts the alerts loaded, not the rows left by the search: 2 while only a1 shows.
  EXPECT_EQ(model->alertCount(), 2);
}

TEST_F(AiAlertsModelTest, TheNewestListWins) {
  server->holdFirstList = true;
  // The answer depends on the status asked for, so the lists can be told apart: two alerts for
  // "open", the single "late" for anything else.
  server->handlers["listAiAlerts"] = [](const JSONValue& request) {
    if (request.member("filters")->string("status") == "open") return JSONValue::parse(kTwoAlerts);
    return JSONValue::parse(R"({"alerts": [{"id": "late", "updatedAt": "2025-03-01T10:00:00Z"}]})");
  };
  auto model = make();
  model->load();  // held
  // The held request has to be recorded before the filter changes; otherwise the second request
  // could come in first and be the one that is held.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->sent("listAiAlerts").size() == 1; }));
  model->setStatus("gezien");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->alertCount() == 1; }));
  // The first request is still waiting at this point: loading follows the newest request, not
  // every one under way.
  EXPECT_FALSE(model->loading());
  server->release();
  // Nothing signals that an old answer was dropped, so the test gives it time to arrive. Had the
  // model taken it, the count would be 2 again.
  QTest::qWait(100);
  ASSERT_EQ(model->alertCount(), 1);
  EXPECT_EQ(model->alerts().front().id, "late");
}

TEST_F(AiAlertsModelTest, BulkStatusReportsTheChangedCountAndReloads) {
  // Answers 1 for the two alerts sent, so the notice has to take its number from the answer and
  // not from the selection.
  server->handlers["bulkUpdateAiAlerts"] = [](const JSONValue&) { return JSONValue::parse(R"({"updatedCount": 1})"); };
  auto model = make();
  ASSERT_TRUE(loadAndWait(*model));
  model->selectAll();
  // "open" and "afgehandeld" selected: only the moves both may take.
  EXPECT_TRUE(model->bulkStatusEnabled("in_behandeling"));
  EXPECT_TRUE(model->bulkStatusEnabled("afgehandeld"));
  EXPECT_FALSE(model->bulkStatusEnabled("gezien"));
  EXPECT_FALSE(model->bulkStatusEnabled("open"));
  // A status that not every selected alert may take is refused at the request already, so nothing
  // is left to confirm.
  model->requestBulk("gezien");
  EXPECT_TRUE(model->pendingBulk().isEmpty());
  model->requestBulk("in_behandeling");
  EXPECT_EQ(model->pendingBulk(), "in_behandeling");
  model->confirmBulk();
  // The second list request is the reload that follows a successful change.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->bulkSaving() && server->sent("listAiAlerts").size() == 2; }));
  const auto sent = server->sent("bulkUpdateAiAlerts");
  ASSERT_EQ(sent.size(), 1u);
  // The ids go out as a1, a2, although the rows on screen run a2, a1.
  EXPECT_EQ(*sent[0].second.member("alertIds"), JSONValue::parse(R"(["a1", "a2"])"));
  EXPECT_EQ(sent[0].second.string("status"), "in_behandeling");
  EXPECT_EQ(sent[0].second.string("tenant"), "lokaal");
  // Part of the alerts changed: the notice says how many.
  EXPECT_TRUE(model->notice().contains("1")) << model->notice().toStdString();
  EXPECT_EQ(model->selectedCount(), 0);
}

TEST_F(AiAlertsModelTest, AFailedBulkChangeKeepsTheSelectionAndSaysSo) {
  server->handlers["bulkUpdateAiAlerts"] = [](const JSONValue&) -> JSONValue {
    throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "ADMIN.AI_ALERTS.ERROR");
  };
  auto model = make();
  ASSERT_TRUE(loadAndWait(*model));
  model->setSelection({"a1"});
  // a1 is open and may go to gezien, so the change does reach the backend and fails only on its
  // answer.
  model->requestBulk("gezien");
  model->confirmBulk();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->error().isEmpty() && !model->bulkSaving(); }));
  EXPECT_NE(model->error(), "ADMIN.AI_ALERTS.ERROR");  // the text, not the key
  EXPECT_EQ(model->selection(), QStringList{"a1"});
  EXPECT_EQ(server->sent("listAiAlerts").size(), 1u);  // no reload
}

// A bulk change of an administration's alerts waits for no other
// operation: while the administration is busy nothing is sent and no
// message changes; otherwise the flag is held for the change and given
// back whether it succeeds or fails.
TEST_F(AiAlertsModelTest, ABulkChangeHoldsTheAdministrationsBusyFlag) {
  struct Case {
    bool refused;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    // A new server per round, with the handlers carried over, so the count of sent changes starts
    // at zero for the refused case too.
    const auto handlers = server->handlers;
    server = std::make_shared<Server>();
    server->handlers = handlers;
    auto busySeen = std::make_shared<std::atomic<bool>>(false);
    auto busy = std::make_shared<std::atomic<bool>>(false);
    server->handlers["bulkUpdateAiAlerts"] = [busy, busySeen, refused = c.refused](const JSONValue&) -> JSONValue {
      // Looked at inside the handler, the one moment the change is surely under way.
      busySeen->store(busy->load());
      if (refused) throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "refused");
      return JSONValue::parse(R"({"updatedCount": 1})");
    };
    auto model = make(busy);
    ASSERT_TRUE(loadAndWait(*model));
    model->setSelection({"a1"});

    busy->store(true);  // another administration operation runs
    model->requestBulk("gezien");
    model->confirmBulk();
    EXPECT_FALSE(model->bulkSaving());
    // Time for a request sent by mistake to be recorded before the check that there is none.
    QTest::qWait(50);
    EXPECT_TRUE(server->sent("bulkUpdateAiAlerts").empty());
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_TRUE(model->notice().isEmpty());
    EXPECT_TRUE(busy->load());  // still the other operation's

    busy->store(false);
    // The selection outlived the attempt that was held off, so the change can be asked for again
    // without marking a1 anew.
    model->requestBulk("gezien");
    model->confirmBulk();
    // Relies on confirmBulk() setting bulkSaving before it returns; otherwise this wait would end
    // before the request was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->bulkSaving(); }));
    ASSERT_EQ(server->sent("bulkUpdateAiAlerts").size(), 1u);
    EXPECT_TRUE(busySeen->load());
    EXPECT_FALSE(busy->load());
    // Only the refused round leaves an error.
    EXPECT_EQ(model->error().isEmpty(), !c.refused);
  }
}

TEST_F(AiAlertsModelTest, AnAlertsChangeHoldsTheAdministrationsBusyFlag) {
  for (const bool refused : {false, true}) {
    const auto handlers = server->handlers;
    server = std::make_shared<Server>();
    server->handlers = handlers;
    auto busySeen = std::make_shared<std::atomic<bool>>(false);
    auto busy = std::make_shared<std::atomic<bool>>(false);
    server->handlers["updateAiAlert"] = [busy, busySeen, refused](const JSONValue&) -> JSONValue {
      busySeen->store(busy->load());
      if (refused) throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "refused");
      return JSONValue::object(
          {{"alert", JSONValue::parse(R"({"id": "a1", "status": "in_behandeling", "updatedAt": "2025-03-01T11:00:00Z"})")}});
    };
    auto model = make(busy);
    ASSERT_TRUE(loadAndWait(*model));
    model->setSelection({"a1"});
    // update() works on the alert shown, so the detail has to be in first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasDetail() && !model->detailLoading(); }));

    busy->store(true);  // another administration operation runs
    // With the flag taken, update() returns false straight away and does not start saving.
    EXPECT_FALSE(model->update(JSONValue::parse(R"({"status": "in_behandeling"})")));
    EXPECT_FALSE(model->saving());
    QTest::qWait(50);
    EXPECT_TRUE(server->sent("updateAiAlert").empty());
    EXPECT_TRUE(busy->load());  // still the other operation's

    busy->store(false);
    ASSERT_TRUE(model->update(JSONValue::parse(R"({"status": "in_behandeling"})")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->saving(); }));
    ASSERT_EQ(server->sent("updateAiAlert").size(), 1u);
    EXPECT_TRUE(busySeen->load());
    EXPECT_FALSE(busy->load());
    // An accepted change leaves no error, a refused one does, and the flag is back in both cases.
    EXPECT_EQ(model->error().isEmpty(), !refused);
  }
}

// A change whose screen goes before its answer is in still gives the
// administration's busy flag back: the change's own thread does.
TEST_F(AiAlertsModelTest, AChangeOfAScreenThatWentGivesTheBusyFlagBack) {
  // The answer is held until the screen has gone, so the change is surely
  // on its way when the busy flag is looked at.
  auto answer = std::make_shared<std::atomic<bool>>(false);
  server->handlers["updateAiAlert"] = [answer](const JSONValue&) -> JSONValue {
    // Gives up after 1000 waits of 5 ms, about 5 seconds, so a failing test ends instead of
    // hanging.
    for (int i = 0; i < 1000 && !answer->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return JSONValue::object(
        {{"alert", JSONValue::parse(R"({"id": "a1", "status": "in_behandeling", "updatedAt": "2025-03-01T11:00:00Z"})")}});
  };
  auto busy = std::make_shared<std::atomic<bool>>(false);
  auto model = make(busy);
  ASSERT_TRUE(loadAndWait(*model));
  model->setSelection({"a1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasDetail() && !model->detailLoading(); }));
  ASSERT_TRUE(model->update(JSONValue::parse(R"({"status": "in_behandeling"})")));
  // The flag is claimed before update() returns, not once the request is on its way.
  EXPECT_TRUE(busy->load());
  // Another thread lets the answer through, so it comes even if destroying the model below has to
  // wait for the change.
  std::thread answering([answer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    answer->store(true);
  });
  model.reset();
  answering.join();
  // The model is gone, so the flag itself is all that can be polled for the end of the change.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !busy->load(); }, 10000));
}

TEST_F(AiAlertsModelTest, UpdatesTheRulesRefuseAreNotSent) {
  server->handlers["updateAiAlert"] = [](const JSONValue& request) {
    JSONValue alert = JSONValue::parse(R"({"id": "a1", "status": "gezien", "updatedAt": "2025-03-01T11:00:00Z"})");
    // The note is echoed and the status becomes gezien, so the test can tell the backend's answer
    // from what was sent.
    alert["note"] = request.member("note") ? *request.member("note") : JSONValue();
    return JSONValue::object({{"alert", alert}});
  };
  auto model = make();
  EXPECT_FALSE(model->update(JSONValue::parse(R"({"status": "gezien"})")));  // nothing shown
  ASSERT_TRUE(loadAndWait(*model));
  model->setSelection({"a2"});
  // Checked without a wait: the detail is there as soon as one alert is selected, before
  // getAiAlert has to answer.
  ASSERT_TRUE(model->hasDetail());
  EXPECT_FALSE(model->detailStatusEnabled("gezien"));  // afgehandeld may only reopen
  EXPECT_TRUE(model->detailStatusEnabled("in_behandeling"));
  EXPECT_FALSE(model->update(JSONValue::parse(R"({"status": "gezien"})")));
  EXPECT_FALSE(model->error().isEmpty());
  model->clearError();

  model->setSelection({"a1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->detailLoading(); }));
  model->setNote(QString(1001, 'x'));
  EXPECT_FALSE(model->noteSavable());
  // The limit of 1000 holds in update() too, not only in noteSavable(), which a caller could pass
  // by.
  EXPECT_FALSE(model->update(JSONValue::object({{"note", std::string(1001, 'x')}})));
  // a1 may go to gezien, so it is the alertId in the change that gets this one refused.
  EXPECT_FALSE(model->update(JSONValue::parse(R"({"status": "gezien", "alertId": "a2"})")));
  EXPECT_TRUE(server->sent("updateAiAlert").empty());

  // Counted in UTF-16 code units: a character outside the basic plane is 2.
  model->setNote(QString(999, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(model->noteLength(), 1001);
  EXPECT_FALSE(model->noteSavable());
  // 998 and the 2 units of the emoji make exactly 1000, the longest note that can be saved.
  model->setNote(QString(998, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(model->noteLength(), 1000);
  EXPECT_TRUE(model->noteSavable());
  // Blanks alone are no note, though they are kept around a real one.
  model->setNote(" \n ");
  EXPECT_FALSE(model->noteSavable());

  // Sent as typed, blanks around included.
  model->setNote("  Met mentor besproken \n");
  EXPECT_TRUE(model->noteSavable());
  model->saveNote();
  // The typed note is cleared only after the save has succeeded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->saving() && model->note().isEmpty(); }));
  const auto sent = server->sent("updateAiAlert");
  ASSERT_EQ(sent.size(), 1u);
  // The model adds the alert's id, the tenant and the environment itself, and as expectedUpdatedAt
  // the updatedAt of a1 as it was loaded.
  EXPECT_EQ(sent[0].second, JSONValue::parse(R"({"note": "  Met mentor besproken \n", "alertId": "a1",
                                      "expectedUpdatedAt": "2025-03-01T10:00:00Z", "tenant": "lokaal", "env": "production"})"));
  // No status was sent: the detail takes over the alert in the answer.
  EXPECT_EQ(model->detail()["status"].toString(), "gezien");
}

TEST_F(AiAlertsModelTest, TheConversationIsLoadedOnlyForAnAlertWithAChat) {
  std::vector<JSONValue> asked;
  MonitoringServices services;
  services.call = [server = server](const std::string& name, const JSONValue& request, std::stop_token) {
    return server->call(name, request);
  };
  services.conversation = [&asked](const JSONValue& alert, std::stop_token) {
    asked.push_back(alert);
    return std::vector<AlertMessage>{{"m1", "Hoi", "<b>Hallo</b>", "done", "tekst", {}}};
  };
  // Built here and not through make(), which sets no conversation function.
  AiAlertsModel model({"admin1", "lokaal", {"admin"}, false, foundation::DesktopBrand::school}, std::move(services));
  ASSERT_TRUE(loadAndWait(model));
  model.openChat("a2");  // no chat id
  EXPECT_FALSE(model.chatOpen());
  model.openChat("a1");
  EXPECT_TRUE(model.chatOpen());
  // The subtitle is the alert's theme.
  EXPECT_EQ(model.chatSubtitle(), "Pesten");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.chatLoading(); }));
  ASSERT_EQ(model.chatMessages().size(), 1);
  // The model passes the HTML on unchanged; showing it as text is left to the view.
  EXPECT_EQ(model.chatMessages()[0].toMap()["response"].toString(), "<b>Hallo</b>");
  model.closeChat();
  EXPECT_FALSE(model.chatOpen());
}

}  // namespace
}  // namespace corvane::app::monitoring
