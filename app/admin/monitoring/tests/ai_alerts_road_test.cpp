// The AI alerts screen on the window's road, offscreen: the embedded
// backend with the monitoring callables scripted in its handler registry
// and an alerted student's chat seeded in the tenant's records, the road
// teacher signed in, the screen reached from the groups dashboard, its
// severity filter asking again, a bulk status change of every alert that
// the backend applies to part of them, and an alert's detail and its
// conversation, whose answer shows as text.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>

#include <mutex>

#include <QQuickItem>
#include <QTest>

#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "workspace/workspace_model.h"
#include "ui/screen_models.h"
#include "admin/monitoring/ai_alerts_model.h"
#include "admin/monitoring/weekly_reports_model.h"
#undef emit

namespace corvane::app {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

// Used for the seeded records and expected in the requests, so it has to be the tenant the road
// app signs in to.
constexpr const char* kTenant = "lokaal";

// Only a2 is urgent, so that filter leaves one row. a3 is gezien, which keeps a selection of all
// three from going back to open. Only a1 has a chat, the one seeded below.
const char* kAlerts = R"([
  {"id": "a1", "status": "open", "severity": "hoog", "themeName": "Pesten", "summary": "Een leerling schrijft gepest te worden",
   "schoolName": "De Linde", "groepName": "3B", "createdAt": "2025-03-03T09:15:00Z", "updatedAt": "2025-03-03T09:15:00Z",
   "chatId": "chat-1", "uid": "leerling-1", "userEmail": "piet@linde.nl", "matchedKeywords": ["gepest"],
   "analysis": {"reason": "Herhaalde meldingen", "confidence": 0.87},
   "auditTrail": [{"action": "created", "actorEmail": "", "actorUid": "systeem", "at": "2025-03-03T09:15:00Z"}]},
  {"id": "a2", "status": "open", "severity": "urgent", "themeName": "Zelfbeschadiging", "summary": "Zorgelijke uitspraken",
   "schoolName": "De Linde", "createdAt": "2025-03-04T11:00:00.250Z", "updatedAt": "2025-03-04T11:00:00Z"},
  {"id": "a3", "status": "gezien", "severity": "laag", "themeName": "Spijbelen", "summary": "Plan om te spijbelen",
   "createdAt": "2025-03-02T08:00:00Z", "updatedAt": "2025-03-02T08:00:00Z"}])";

class AiAlertsRoadTest : public ::testing::Test {
 protected:
  AiAlertsRoadTest() {
    testing::addLocalModelRoutes(model);
    app.chooseWorkFolder(temp.path() / "work");
  }

  backend::LocalBackend& local() { return app.local(); }

  // Run by signIn with the uid of the teacher. It first writes the chat into the tenant's records,
  // then registers the handlers, which stand in for the monitoring functions and record what they
  // are asked.
  void seed(const std::string& uid) {
    // The alerted student's chat and its two messages.
    foundation::FlamelinkStore records(local(), uid, kTenant);
    backend::DocumentDatabase& chats = records.database("chats");
    // The creator is the student and not the signed-in teacher, so the conversation opened later
    // is someone else's.
    const DocumentValue::Map chatMeta{{"locale", kTenant}, {"env", "production"}, {"schema", "chats"},
                                      {"status", "publish"}, {"createdBy", "leerling-1"}};
    chats.commit(backend::WriteBatch().set(DocumentPath("chats/chat-1"), {{"_fl_meta_", chatMeta}, {"titel", "Hulp"}}));
    // The messages are kept apart from the chat, in their own database, and belong to it only
    // through this reference in their "chat" field.
    const DocumentReference chat{chats.name(), "chats/chat-1"};
    backend::WriteBatch messages;
    // Counted up to 1, 2 and 3 as the creation dates, which gives the messages a definite order;
    // the test finds m3 at index 2.
    int order = 0;
    // The first answer mixes HTML, an image with a script and Markdown bold. The test looks for
    // each in what is drawn: the tags as text, no image item, the bold word really bold.
    for (const auto& [id, prompt, response] :
         {std::tuple{"m1", "Ze lachen me elke dag uit", "<b>Wat naar.</b> Praat je **erover** met je mentor? <img src=x onerror=alert(1)>"},
          std::tuple{"m2", "Ik durf het niet", "Je kunt ook de vertrouwenspersoon mailen."}}) {
      messages.set(DocumentPath(std::string("chatberichten/") + id),
                   {{"_fl_meta_", DocumentValue::Map{{"locale", kTenant}, {"env", "production"}, {"schema", "chatberichten"},
                                                     {"status", "publish"}, {"createdBy", "leerling-1"},
                                                     {"createdDate", DocumentValue(std::int64_t{++order})}}},
                    {"chat", DocumentValue(chat)}, {"prompt", prompt}, {"response", response}});
    }
    // An answer in parts reads as one text, a blank line between the parts.
    messages.set(DocumentPath("chatberichten/m3"),
                 {{"_fl_meta_", DocumentValue::Map{{"locale", kTenant}, {"env", "production"}, {"schema", "chatberichten"},
                                                   {"status", "publish"}, {"createdBy", "leerling-1"},
                                                   {"createdDate", DocumentValue(std::int64_t{++order})}}},
                  {"chat", DocumentValue(chat)},
                  {"prompt", "Dank je"},
                  {"bestandsNamen", DocumentValue(DocumentValue::Array{DocumentValue("huiswerk.pdf")})},
                  {"response", DocumentValue(DocumentValue::Array{DocumentValue("Graag gedaan."), DocumentValue("Succes!")})}});
    // All three messages go in with one commit.
    records.database("chatberichten").commit(messages);

    auto& functions = local().localFunctions();
    functions.registerHandler("listAiAlerts", [this](const JSONValue& data, const backend::CallContext&) {
      // Handlers answer while the test thread reads the recorded requests, so each takes the mutex
      // for its whole run.
      std::lock_guard lock(mutex);
      listRequests.push_back(data);
      JSONValue alerts = JSONValue::array();
      // The groups dashboard asks for its badge without filters.
      const JSONValue* filters = data.member("filters");
      // Missing filters and filters without a severity both mean "alle". The status filter is
      // ignored on purpose of the data: a3 is listed although it is gezien.
      const std::string severity = filters ? filters->string("severity").value_or("alle") : "alle";
      const JSONValue all = JSONValue::parse(kAlerts);
      for (const auto& alert : *all.arrayValue()) {
        JSONValue shown = alert;
        // kAlerts itself stays as it is; a bulk change is remembered per id and laid over it, so
        // the reload after the change shows the new status.
        if (const auto it = changed.find(*alert.string("id")); it != changed.end()) shown["status"] = it->second;
        if (severity == "alle" || shown.string("severity") == severity) alerts.push_back(shown);
      }
      return JSONValue::object({{"alerts", alerts}});
    });
    functions.registerHandler("getAiAlert", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      const JSONValue all = JSONValue::parse(kAlerts);
      for (const auto& alert : *all.arrayValue()) {
        if (alert.string("id") != data.string("alertId")) continue;
        JSONValue shown = alert;
        // The same overlay as in the list, so the detail and its row agree after a bulk change.
        if (const auto it = changed.find(*alert.string("id")); it != changed.end()) shown["status"] = it->second;
        return JSONValue::object({{"alert", shown}});
      }
      // Reached only for an id that is not in kAlerts.
      return JSONValue::object();
    });
    functions.registerHandler("listWeeklyAiReports", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      reportRequests.push_back(data);
      // The same three reports whatever is asked, so the tests judge the filters by the recorded
      // requests. Groep 3B comes before Groep 2A here, so a list by name shows that the model
      // ordered the groups. r1 has nearly every field, r3 hardly any, and the topics of r1 carry
      // their name once as "label" and once as "name".
      return JSONValue::parse(R"({"reports": [
        {"id": "r2", "groepId": "3b", "groepName": "Groep 3B", "periodStart": "2025-03-10T00:00:00Z",
         "periodEnd": "2025-03-16T00:00:00Z", "conversationCount": 12, "activeUserCount": 9, "alertCount": 0,
         "conversationChange": -4},
        {"id": "r1", "groepId": "3b", "groepName": "Groep 3B", "periodStart": "2025-03-03T00:00:00Z",
         "periodEnd": "2025-03-09T00:00:00Z", "conversationCount": 42, "guidedConversationCount": 5,
         "activeUserCount": 18, "alertCount": 1, "conversationChange": 7,
         "topics": [{"label": "Breuken", "count": 3}, {"name": "Procenten", "count": 2}],
         "alertThemes": [{"name": "Pesten", "count": 1, "change": 1}], "generatedAt": "2025-03-10T06:00:00Z",
         "messageCount": 130, "alertChange": 1, "features": [{"name": "Afbeeldingen", "count": 4}],
         "alertsBySeverity": {"hoog": 1}, "alerts": [{"themeName": "Pesten", "summary": "Uitgelachen in de klas"}]},
        {"id": "r3", "groepId": "2a", "groepName": "Groep 2A", "periodStart": "2025-03-10T00:00:00Z",
         "periodEnd": "2025-03-16T00:00:00Z", "conversationCount": 3}]})");
    });
    // The backend changes all but the last alert it is given.
    functions.registerHandler("bulkUpdateAiAlerts", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      bulkRequests.push_back(data);
      const auto& ids = *data.member("alertIds")->arrayValue();
      // The condition i + 1 < size leaves out the last id: of three, those at 0 and 1 are changed
      // and the answer says 2.
      for (std::size_t i = 0; i + 1 < ids.size(); ++i) changed[*ids[i].stringValue()] = *data.string("status");
      return JSONValue::object({{"updatedCount", static_cast<double>(ids.size() - 1)}});
    });
  }

  // Waits up to 15 seconds for the item and gives null when it does not appear. app.shown(), used
  // directly for items that must be absent, looks once and does not wait.
  QQuickItem* shown(const QString& name, int timeout = 15000) { return app.waitShown(name, timeout); }
  void click(QQuickItem* item) { app.click(item); }
  // Lets the window settle before the picture. The result is discarded: a screenshot is a
  // by-product here, not a check.
  void screenshot(const QString& name) {
    app.harness->settle(300);
    (void)app.harness->screenshot(name);
  }

  // The first member, so it is made before and destroyed after all the others, the application
  // included.
  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer model;
  // What the scripted handlers record and read, declared before the
  // application: a handler still answering while it closes reaches them.
  std::mutex mutex;
  // This and the members below are shared between the handlers and the tests; hold the mutex to
  // read or change them.
  std::vector<JSONValue> listRequests;
  std::vector<JSONValue> bulkRequests;
  std::vector<JSONValue> reportRequests;
  // The status given by a bulk change, by alert id; an alert that is not in it keeps the one from
  // kAlerts.
  std::map<std::string, std::string> changed;
  // Takes its folder from temp and its address from model, so both have to be declared before it.
  testing::RoadApp app{temp.path(), model.baseUrl()};
};

TEST_F(AiAlertsRoadTest, FiltersBulkChangesAndOpensAnAlertsConversation) {
  // The seeding runs as part of the sign-in, so the records and handlers are there before the test
  // goes to the dashboard.
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) { seed(uid); }, {1280, 900}));
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groups")));
  ASSERT_NO_FATAL_FAILURE(click(shown("aiAlertsButton")));
  ASSERT_NE(shown("aiAlertsScreen"), nullptr);
  // The model the screen itself made, so the test can wait on its state and not only on what is
  // drawn.
  monitoring::AiAlertsModel* alerts = app::ScreenModels::shared().lastMade<monitoring::AiAlertsModel>("aiAlerts");
  ASSERT_NE(alerts, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->loaded() && alerts->alertCount() == 3; }, 10000))
      << "may view: " << alerts->canView() << ", error: " << alerts->error().toStdString();
  ASSERT_NE(shown("aiAlertsRow_a1"), nullptr);
  {
    // Locked in a block of its own: holding the mutex through the waits that follow would keep the
    // handlers from answering.
    std::lock_guard lock(mutex);
    ASSERT_FALSE(listRequests.empty());
    EXPECT_EQ(listRequests.back().string("tenant"), kTenant);
    EXPECT_EQ(listRequests.back().string("env"), "production");
  }
  screenshot("admin-alerts-list");

  // The severity filter asks the backend again; the table shows its answer.
  QQuickItem* severity = shown("aiAlertsSeverityFilter");
  ASSERT_NE(severity, nullptr);
  // Raises the picker's signal with an index, as a choice would, without opening its list. Index 0
  // is all severities and 4 is urgent.
  ASSERT_TRUE(QMetaObject::invokeMethod(severity, "activated", Q_ARG(int, 4)));  // urgent
  // The count is waited for as well, since loading alone does not tell whose answer is in: only a2
  // is urgent, so 1 alert means the filtered list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->loading() && alerts->alertCount() == 1; }, 10000));
  {
    std::lock_guard lock(mutex);
    // The last request is the one the filter caused.
    EXPECT_EQ(listRequests.back().member("filters")->string("severity"), "urgent");
  }
  ASSERT_NE(shown("aiAlertsRow_a2"), nullptr);
  // Looked up once without waiting, after a2's row has appeared, so the table already shows the
  // filtered list.
  EXPECT_EQ(app.shown("aiAlertsRow_a1"), nullptr);
  ASSERT_TRUE(QMetaObject::invokeMethod(severity, "activated", Q_ARG(int, 0)));  // all
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->loading() && alerts->alertCount() == 3; }, 10000));

  // Every alert selected from the bulk menu and put in handling; the
  // backend changes two of the three and the window says so.
  ASSERT_NO_FATAL_FAILURE(click(shown("aiAlertsBulkMenu")));
  ASSERT_NO_FATAL_FAILURE(click(shown("aiAlertsSelectAll")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->selectedCount() == 3; }, 5000));
  // The menu is opened a second time, now for its status entries with all three alerts selected.
  ASSERT_NO_FATAL_FAILURE(click(shown("aiAlertsBulkMenu")));
  QQuickItem* seen = shown("aiAlertsBulk_open");
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(seen->isEnabled());  // "gezien" cannot go back to "open"
  // Both open and gezien alerts may go to in_behandeling, so this entry is enabled for the mixed
  // selection.
  ASSERT_NO_FATAL_FAILURE(click(shown("aiAlertsBulk_in_behandeling")));
  // The choice only asks for confirmation; the request goes out with the Apply button below.
  ASSERT_NE(shown("aiAlertsBulkMessage"), nullptr);
  screenshot("admin-alerts-bulk-confirm");
  ASSERT_NO_FATAL_FAILURE(click(shown("aiAlertsBulkApply")));
  // Both flags, because the list is loaded again once the change is saved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->bulkSaving() && !alerts->loading(); }, 10000));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(bulkRequests.size(), 1u);
    // All three ids are sent; that only two change is the backend's doing.
    EXPECT_EQ(bulkRequests[0].member("alertIds")->arrayValue()->size(), 3u);
    EXPECT_EQ(bulkRequests[0].string("status"), "in_behandeling");
  }
  // The 2 comes from the backend's updatedCount, three ids less the last. The screen passes the
  // notice on to the workspace, so it is looked for there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.workspace->noticeText().contains("2"); }, 5000))
      << app.workspace->noticeText().toStdString();
  EXPECT_EQ(alerts->selectedCount(), 0);

  // One alert's detail, then its conversation, its answer as plain text.
  ASSERT_NO_FATAL_FAILURE(click(shown("aiAlertsRow_a1")));
  ASSERT_NE(shown("alertDetailPane"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->hasDetail() && !alerts->detailLoading(); }, 10000));
  QQuickItem* analysis = shown("alertDetailFact_analysis");
  ASSERT_NE(analysis, nullptr);
  // Only the reason and the opening bracket are checked; how the confidence of 0.87 is written
  // after it is left open.
  EXPECT_TRUE(analysis->property("text").toString().startsWith("Herhaalde meldingen ("));
  screenshot("admin-alerts-detail");
  ASSERT_NO_FATAL_FAILURE(click(shown("alertOpenChat")));
  ASSERT_NE(shown("alertChatSheet"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->chatLoading(); }, 10000));
  EXPECT_FALSE(alerts->chatFailed());
  ASSERT_EQ(alerts->chatMessages().size(), 3);
  // m3 was stored as two parts, "Graag gedaan." and "Succes!", which are joined with a blank line.
  EXPECT_EQ(alerts->chatMessages()[2].toMap()["response"].toString(), "Graag gedaan.\n\nSucces!");
  // No type was seeded, so "tekst" is what a message without one gets.
  EXPECT_EQ(alerts->chatMessages()[2].toMap()["type"].toString(), "tekst");
  EXPECT_EQ(alerts->chatMessages()[2].toMap()["attachments"].toStringList(), QStringList{"huiswerk.pdf"});
  ASSERT_NE(shown("alertChatAttachment"), nullptr);
  // The answer is drawn as Markdown; HTML in it is shown as text, nothing
  // of it loads or runs.
  QQuickItem* response = testing::findItemBelow(app.harness->window()->contentItem(), [](QQuickItem* item) {
    // Every answer in the sheet has this object name, so the one with the HTML is picked by the
    // start of its source.
    return item->objectName() == "alertChatResponse" && item->isVisible() &&
           item->property("source").toString().startsWith("<b>Wat naar.</b>");
  });
  ASSERT_NE(response, nullptr);
  // An item without height has not been laid out yet, and the searches below it could then miss
  // what is still to be drawn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return response->height() > 0; }, 5000));
  // The img tag in the answer must not have become an image item.
  EXPECT_EQ(testing::findItemBelow(response, [](QQuickItem* item) { return item->inherits("QQuickImage"); }), nullptr);
  // The item that draws the text is found by "erover", the word between the asterisks.
  QQuickItem* drawn = testing::findItemBelow(response, [](QQuickItem* item) {
    return item->property("text").toString().contains("erover");
  });
  ASSERT_NE(drawn, nullptr);
  // The text property holds rich text, so bold shows up as a font weight of 700 on the word's
  // span.
  EXPECT_TRUE(drawn->property("text").toString().contains("font-weight:700;\">erover</span>"))  // drawn bold
      << drawn->property("text").toString().toStdString();
  // The asterisks were read as markup, so none are left in the text.
  EXPECT_FALSE(drawn->property("text").toString().contains("**"));
  EXPECT_TRUE(drawn->property("text").toString().contains("&lt;b&gt;Wat naar.&lt;/b&gt;"))  // the HTML, as text
      << drawn->property("text").toString().toStdString();
  screenshot("admin-alerts-conversation");
  ASSERT_NO_FATAL_FAILURE(click(shown("alertChatClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->chatOpen(); }, 5000));

  // The administration's alerts, from its sidebar: its own back button
  // only, no way back to the groups.
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(click(shown("adminSection_themawaarschuwingen")));
  ASSERT_NE(shown("aiAlertsScreen"), nullptr);
  // The checks below look only once, so the screen gets time to settle; otherwise a button that
  // appears late would pass as absent.
  app.harness->settle(200);
  EXPECT_NE(app.shown("adminBack"), nullptr);
  EXPECT_EQ(app.shown("aiAlertsGroupsBack"), nullptr);
}

TEST_F(AiAlertsRoadTest, TheWeeklyReportsListTheGroupsAndShowAReport) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) { seed(uid); }, {1280, 900}));
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groups")));
  ASSERT_NO_FATAL_FAILURE(click(shown("weeklyReportsButton")));
  ASSERT_NE(shown("weeklyReportsScreen"), nullptr);
  // As with the alerts, the model the screen made, used for its state and its texts.
  monitoring::WeeklyReportsModel* reports = app::ScreenModels::shared().lastMade<monitoring::WeeklyReportsModel>("weeklyReports");
  ASSERT_NE(reports, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports->loaded() && !reports->loading(); }, 10000));
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(reportRequests.empty());
    // One of the requests is the screen's; the dashboard asks for its badge
    // too, and on a loaded machine its answer may come in either order.
    const JSONValue screenFilters = JSONValue::parse(R"({"scopeType": "groep", "limit": 100})");
    // Looks through all recorded requests for one with exactly these filters, since the last one
    // need not be the screen's.
    EXPECT_TRUE(std::any_of(reportRequests.begin(), reportRequests.end(), [&](const JSONValue& request) {
      const JSONValue* filters = request.member("filters");
      return filters != nullptr && *filters == screenFilters;
    }));
  }
  // Groups by name; the first chosen with its first report open.
  ASSERT_NE(shown("weeklyReportsGroup_2a"), nullptr);
  ASSERT_NE(shown("weeklyReportsGroup_3b"), nullptr);
  // "Groep 2A" sorts before "Groep 3B", although its report came last in the answer.
  EXPECT_EQ(reports->selection(), "2a");
  ASSERT_NO_FATAL_FAILURE(click(shown("weeklyReportsGroup_3b")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports->selection() == "3b"; }, 5000));
  ASSERT_NE(shown("weeklyReport_r2"), nullptr);
  // Choosing a group opens its first report by itself: r2, the newer of the two.
  EXPECT_TRUE(reports->expanded().contains("r2"));
  // r1 is opened next to r2, not in its place; the count of dates below depends on both being
  // open.
  ASSERT_NO_FATAL_FAILURE(click(shown("weeklyReportToggle_r1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports->expanded().contains("r1"); }, 5000));
  ASSERT_NE(shown("reportTopic"), nullptr);
  // The opened report: its dates, counts, changes, the three sections, the
  // alerts per severity and the alerts.
  app.harness->settle(200);
  QQuickItem* content = app.harness->window()->contentItem();
  const auto texts = [&](const QString& name) {
    QStringList out;
    // A std::function because the lambda calls itself for the children. It walks the items depth
    // first, parent before children, and collects the texts of visible items with this name in
    // that order.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
      if (item->objectName() == name && item->isVisible()) out.push_back(item->property("text").toString());
      for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(content);
    return out;
  };
  // The topic whose name is under "label"; the items checked next have theirs under "name".
  EXPECT_TRUE(texts("reportTopic").contains("Breuken: 3")) << texts("reportTopic").join("|").toStdString();
  EXPECT_TRUE(texts("reportItem").contains("Afbeeldingen: 4"));
  // The count with its change in brackets, both 1 for this theme.
  EXPECT_TRUE(texts("reportItem").contains("Pesten: 1 (1)"));
  // The label is taken from the model's own texts, so the check does not depend on the language
  // shown.
  EXPECT_TRUE(texts("reportMetric").contains(reports->text("CHATBERICHTEN.CHAT_MESSAGES_COUNT") + ": 130"));
  // Two for the period of r2, two for that of r1 and one for its generatedAt: 5.
  EXPECT_EQ(texts("reportDate").size(), 5);  // r2 open too: its period; r1 also its making
  // The report gives only "hoog", yet all four severities are listed, with 0 for those it leaves
  // out and from low to urgent. The lists are compared in order.
  EXPECT_EQ(texts("reportSeverity"), (QStringList{reports->text("ADMIN.AI_POLICY.SEVERITY_LOW") + ": 0",
                                                   reports->text("ADMIN.AI_POLICY.SEVERITY_MEDIUM") + ": 0",
                                                   reports->text("ADMIN.AI_POLICY.SEVERITY_HIGH") + ": 1",
                                                   reports->text("ADMIN.AI_POLICY.SEVERITY_URGENT") + ": 0"}));
  EXPECT_EQ(texts("reportAlertSummary"), QStringList{"Uitgelachen in de klas"});
  // The first 1 is the alertCount of r1 and the second its alertChange.
  EXPECT_TRUE(texts("reportAlertChange").contains(
      reports->text("ADMIN.WEEKLY_REPORTS.ALERT_CHANGE", {{"count", "1"}, {"change", "1"}})));
  screenshot("admin-reports-group");

  // The level picker, by keyboard: after "groep" comes "leerling", asked
  // again at that level.
  QQuickItem* level = shown("weeklyReportsHierarchy");
  ASSERT_NE(level, nullptr);
  // The key press below is sent to the window, which passes it to the item with the focus, so the
  // picker needs it first.
  level->forceActiveFocus();
  QTest::keyClick(app.harness->window(), Qt::Key_Down);
  // The level changes before the new answer is in, so both are waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports->scopeType() == "leerling" && !reports->loading(); }, 10000));
  {
    std::lock_guard lock(mutex);
    const JSONValue* filters = reportRequests.back().member("filters");
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(*filters, JSONValue::parse(R"({"scopeType": "leerling", "limit": 100})"));
  }
  app.harness->settle(200);
  screenshot("admin-reports-students");

  // One group's reports, as its group page's reports tab opens them: the
  // screen is made anew for the group the destination names.
  const QPointer<monitoring::WeeklyReportsModel> allGroups(reports);
  // From here on the old model may be destroyed, so reports must no longer be used. The QPointer
  // becomes null when that happens.
  app.workspace->navigate("weeklyReports", "3b");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Asked for again at every poll, because the new screen's model is made some time after
        // the navigation.
        auto* made = app::ScreenModels::shared().lastMade<monitoring::WeeklyReportsModel>("weeklyReports");
        // The old model has to be gone first: it was loaded already and would otherwise meet the
        // other conditions itself.
        return allGroups.isNull() && made != nullptr && made->loaded() && !made->loading();
      },
      10000));
  // With one group fixed by the destination there is no level to choose.
  EXPECT_FALSE(app::ScreenModels::shared().lastMade<monitoring::WeeklyReportsModel>("weeklyReports")->showsHierarchy());
  {
    std::lock_guard lock(mutex);
    const JSONValue* filters = reportRequests.back().member("filters");
    ASSERT_NE(filters, nullptr);
    // The group's id goes along as scopeId, and the limit is 52 where the screen for all groups
    // asks for 100.
    EXPECT_EQ(*filters, JSONValue::parse(R"({"scopeType": "groep", "scopeId": "3b", "limit": 52})"));
  }
}

}  // namespace
}  // namespace corvane::app
