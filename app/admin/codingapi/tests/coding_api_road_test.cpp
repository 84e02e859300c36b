// The coding API screen in the running application, offscreen, on the
// embedded backend with scripted coding API callables: a board
// administrator opens "direver" in the administration, switches the service
// on after its confirmation, gives an employee a key through the budget
// sheet, sees the new key once and copies it, and revokes another's key.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "admin/codingapi/chat_report_model.h"
#include "admin/codingapi/coding_api_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/interface_locale.h"

namespace corvane::app::admin::codingapi {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;

// Runs the whole application against a backend inside the same process. SetUp builds the
// application, and each test then calls seedAndSignIn, which fills the databases, registers the
// scripted callables and opens the window. A test that wants another starting state sets "enabled"
// or "scripted" before that call. Afterwards the test clicks through the window and checks both
// the screen's model and the recorded calls.
class CodingApiRoadTest : public ::testing::Test {
 protected:
  // The order matters: the home folder is redirected and the model server's address written to the
  // settings file before the application is constructed with that file.
  void SetUp() override {
    testing::addLocalModelRoutes(modelServer);
    testing::useTestHome(temp.path());
    const auto settingsFile = temp.path() / "config" / "settings.json";
    foundation::SettingsStore(settingsFile).set("ollama.url", JSONValue(modelServer.baseUrl()));
    CorvaneApplication::Options options;
    options.settingsFile = settingsFile;
    // Keeps the run away from the services of the machine it runs on.
    options.useSystemServices = false;
    app = std::make_unique<CorvaneApplication>(options);
    // The folder is created first, so that the path chosen as the default work folder exists.
    std::filesystem::create_directories(temp.path() / "work");
    app->runtime().chooseDefaultWorkFolder((temp.path() / "work").string());
  }

  // The view goes first because its QML holds a plain pointer to the application. The view faults
  // are read after both are gone, so a fault raised while closing fails the test too.
  void TearDown() override {
    harness.reset();
    app.reset();
    for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  // The cast is to a reference, so a backend of another kind ends in std::bad_cast and not in a
  // null pointer.
  backend::LocalBackend& local() { return dynamic_cast<backend::LocalBackend&>(app->backend()->backend()); }

  // The coding API's backend: the tenant's record and keys, kept here.
  void scriptBackend() {
    // The handlers share one pattern: take the lock, record the call in "calls", then answer. The
    // test thread reads the same members, so every access from a handler has to be under the
    // mutex.
    auto& functions = local().localFunctions();
    // Answers from the current state, not with a fixed text. A reload after switching on, creating
    // or revoking therefore shows what those handlers changed.
    functions.registerHandler("getDireverApiBeheer", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.push_back("getDireverApiBeheer:" + data.string("tenantId").value_or(""));
      return JSONValue::object({{"integratie", JSONValue::object({{"enabled", enabled}})}, {"sleutels", keys}});
    });
    functions.registerHandler("setDireverApiEnabled", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.push_back("setDireverApiEnabled");
      // A call without the flag leaves the service off.
      enabled = data.flag("enabled").value_or(false);
      return JSONValue::object({{"integratie", JSONValue::object({{"enabled", enabled}})}});
    });
    // Recorded as name, actor and budget. An absent budget is logged as -1, which cannot be
    // mistaken for a budget of 0 that was really sent.
    functions.registerHandler("createDireverApiKey", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.push_back("createDireverApiKey:" + data.string("actorId").value_or("") + ":" +
                      std::to_string(data.integer("budgetCents").value_or(-1)));
      // The stored record gets the prefix and not the full key, so a later load cannot bring the
      // full key back to the screen.
      keys.push_back(JSONValue::object({{"id", "k-new"},
                                        {"actorId", data.string("actorId").value_or("")},
                                        {"status", "active"},
                                        {"keyPrefix", "sk-abc"},
                                        {"budgetCents", data.integer("budgetCents").value_or(0)},
                                        {"spentCents", 0}}));
      // The one place where this full key is handed out.
      return JSONValue::object({{"apiKey", "sk-abc-heel-geheim-123"}});
    });
    // The answer is the same whoever is asked for, and no key is added to the stored ones. What is
    // checked is the recorded list of actors, in which "?" stands for an entry without an id.
    functions.registerHandler("bulkCreateDireverApiKeys", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      std::string actors;
      if (const auto* list = data.member("keys"); list != nullptr && list->isArray())
        for (const auto& entry : *list->arrayValue()) actors += entry.string("actorId").value_or("?") + ",";
      calls.push_back("bulkCreateDireverApiKeys:" + actors);
      return JSONValue::parse(R"({"results": [
          {"actorName": "Karin Jansen", "actorEmail": "karin@linde.nl", "status": "created", "apiKey": "sk-karin-geheim"},
          {"actorName": "Els Visser", "actorEmail": "els@linde.nl", "status": "skipped", "reason": "heeft al een sleutel"}]})");
    });
    // Logs school and group, with empty texts for absent ones. The second user is named by "naam"
    // and not "actorName" and has no school, so the screen has to read both spellings.
    functions.registerHandler("getDireverRapportage", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.push_back("getDireverRapportage:" + data.string("schoolId").value_or("") + ":" + data.string("groepId").value_or(""));
      return JSONValue::parse(R"({"total": {"requests": 1234, "weightedTokens": 56000, "costCents": 1999},
          "users": [{"actorName": "Karin Jansen", "schoolName": "Lokale school", "requests": 1200, "weightedTokens": 50000,
                     "costCents": 1800}, {"naam": "Joost Bakker", "requests": 34, "weightedTokens": 6000, "costCents": 199}]})");
    });
    // Each id is followed by a comma, so a single school is recorded as "lokale-school,"; an entry
    // that is not a text shows up as "?,".
    functions.registerHandler("setDireverAllowedSchools", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      std::string ids;
      if (const auto* list = data.member("allowedSchoolIds"); list != nullptr && list->isArray())
        for (const auto& id : *list->arrayValue()) ids += id.stringValue() != nullptr ? *id.stringValue() + "," : "?,";
      calls.push_back("setDireverAllowedSchools:" + ids);
      // The save holds the administration's busy flag.
      if (admin != nullptr) busyWhileSaving = admin->model().busy();
      // Reading the flag also clears it, so exactly one save fails and the retry succeeds. The
      // call has been recorded by then, which lets a test see that the failing save did arrive.
      if (std::exchange(schoolsSaveFails, false))
        throw backend::BackendError(backend::BackendErrorCode::unavailable, "the access list is locked");
      // The provisioning status comes with this answer alone; the handler for loading does not
      // send it.
      return JSONValue::object({{"integratie", JSONValue::object({{"enabled", true}, {"provisioningStatus", "ready"}})}});
    });
    // The payload is written out whole, so a test also notices a member that should not have been
    // sent. For one month in all schools it reads "month=...;tenant=lokaal;".
    functions.registerHandler("getSchoolChatReport", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      // The payload's members in key order, "key=value;".
      std::vector<std::string> members;
      for (const auto& [key, value] : *data.objectValue())
        members.push_back(key + "=" + (value.isString() ? *value.stringValue() : value.jsonString()) + ";");
      // Sorted, so that the recorded text does not depend on the order in which the members were
      // put in.
      std::sort(members.begin(), members.end());
      std::string call = "getSchoolChatReport:";
      for (const auto& member : members) call += member;
      calls.push_back(call);
      // Unlike the flag for the schools this one stays set until the test clears it, so repeated
      // loads keep failing.
      if (chatReportFails) throw backend::BackendError(backend::BackendErrorCode::unavailable, "down");
      // The fraction in the number of messages is deliberate: the screen is expected to show 1234.
      // The two names starting with "claude" differ in case and in the length of their number, for
      // the sorting test.
      return JSONValue::parse(R"({"messages": 1234.9, "images": 56, "activeAccounts": 78,
          "models": [{"identifier": "gpt-4o", "messages": 1000, "images": 50},
                     {"identifier": "claude-9", "messages": 234, "images": 6},
                     {"identifier": "Claude-10", "messages": 0, "images": 0}]})");
    });
    functions.registerHandler("revokeDireverApiKey", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      calls.push_back("revokeDireverApiKey:" + data.string("sleutelId").value_or(""));
      // The key is changed in place and stays in the list, so the next load returns a revoked
      // record and not an absent one.
      for (auto& key : *keys.mutableArray())
        if (key.string("id") == data.string("sleutelId")) key["status"] = "revoked";
      return JSONValue::object();
    });
  }

  // Everything the first load needs is written before the window exists. The assertions in here
  // end just this function, which is why each test wraps the call in ASSERT_NO_FATAL_FAILURE.
  void seedAndSignIn() {
    foundation::LocalSignIn seed(local());
    seed.seed();
    const std::string uid = seed.createAccount("Anna de Vries", "anna@example.org", "geheim123");
    // The "badmin" claim makes her a board administrator. It is granted before she signs in, so
    // her session starts with it.
    const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
    fixtures::grantClaims(local(), uid, claims);
    // The accounts live in the central database, the employees in the one of the tenant. What
    // links them is the email address: without these three accounts nobody below could be given a
    // key.
    backend::WriteBatch central;
    for (const auto& [id, email] : {std::pair{"acc-karin", "karin@linde.nl"}, {"acc-joost", "joost@linde.nl"},
                                    {"acc-els", "els@linde.nl"}})
      central.set(DocumentPath(std::string("accounts/") + id),
                  {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("lokaal")}})},
                   {"email", DocumentValue(email)}});
    local().database().commit(central);

    // From here on the tenant's own database, with the view rights and the three employees.
    auto& db = local().database("lokaal");
    // The seeded account's own school is the one selected.
    const DocumentValue linde(DocumentReference{db.name(), "scholen/lokale-school"});
    backend::WriteBatch batch;
    batch.set(DocumentPath("permissies/standaard"),
              {{"naam", DocumentValue("Standaard")},
               {"tenant", DocumentValue::fromJSON(JSONValue::parse(
                              R"({"scholen": {"view": true}, "medewerkers": {"view": true}, "leerlingen": {"view": true}})"))}});
    // All three employees point at the same school, the one the administration will have selected,
    // since the users table lists the people of a single school.
    batch.set(DocumentPath("medewerkers/karin"), {{"_fl_meta_", fixtures::recordMeta("medewerkers")},
                                                  {"naam", DocumentValue("Karin Jansen")},
                                                  {"email", DocumentValue("karin@linde.nl")},
                                                  {"school", linde}});
    batch.set(DocumentPath("medewerkers/joost"), {{"_fl_meta_", fixtures::recordMeta("medewerkers")},
                                                  {"naam", DocumentValue("Joost Bakker")},
                                                  {"email", DocumentValue("joost@linde.nl")},
                                                  {"school", linde}});
    batch.set(DocumentPath("medewerkers/els"), {{"_fl_meta_", fixtures::recordMeta("medewerkers")},
                                                {"naam", DocumentValue("Els Visser")},
                                                {"email", DocumentValue("els@linde.nl")},
                                                {"school", linde}});
    db.commit(batch);
    {
      std::lock_guard lock(mutex);
      // Spending 850 of 1000 cents is 85 per cent, which lies between the 80 where the warning
      // starts and the 100 where it turns to danger.
      keys.push_back(JSONValue::object({{"id", "k-joost"}, {"actorId", "joost"}, {"status", "active"},
                                        {"keyPrefix", "sk-joo"}, {"budgetCents", 1000}, {"spentCents", 850},
                                        {"budgetAlertLevel", 85}}));
    }
    // Without this step the backend does not know the callables at all, which is the situation of
    // an edition without the service.
    if (scripted) scriptBackend();
    // The test has to go through the sign-in itself, so it starts without a session.
    local().auth().signOut();

    harness = std::make_unique<testing::ViewHarness>();
    // The modules must be known to the engine before the main file that imports them is loaded.
    registerQmlModules(harness->engine());
    ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                            {{"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}}, {1280, 900}),
              nullptr)
        << harness->errors().join("\n").toStdString();
    // Signing in waits until the launch is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->root().phase() != RootModel::Phase::launching; }, 10000));
    app->sessionHost()->sessionModel()->signIn("anna@example.org", "geheim123", "lokaal");
    // The workspace appears some time after signing in, so the test polls for it, with a longer
    // limit than for the other steps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 20000));
    admin = AdminHub::shared().adminWorkspace();
    // The school is selected later than the workspace appears, and without one the users table
    // would stay empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return admin->model().schoolID() == "lokale-school"; }, 10000)) << admin->model().schoolID();
    harness->settle(200);
  }

  QQuickItem* item(const QString& name) const {
    return testing::findItemBelow(harness->window()->contentItem(),
                                  [&](QQuickItem* found) { return found->objectName() == name && found->isVisible(); });
  }
  // Also the items of open dialogs, which live in the window's overlay.
  QQuickItem* anywhere(const QString& name) const {
    // Climbs from the content item to the root of the scene, because the overlay is not below the
    // content item.
    QQuickItem* top = harness->window()->contentItem();
    while (top->parentItem() != nullptr) top = top->parentItem();
    // Invisible items are passed over, so a null result can also mean that the item exists but is
    // hidden. The tests use this to check that a dialog or a menu entry is not shown.
    return testing::findItemBelow(top, [&](QQuickItem* found) { return found->objectName() == name && found->isVisible(); });
  }
  // Keeps the event loop running while it polls and returns false on a timeout; it is up to the
  // caller to assert the result.
  bool waitFor(const QString& name, int milliseconds = 10000) {
    return QTest::qWaitFor([&] { return anywhere(name) != nullptr; }, milliseconds);
  }
  // Sends a real mouse click to the middle of the item, so whatever lies on top of it gets the
  // click. The assertion ends just this function, so callers first wait for an item that may still
  // be on its way.
  void click(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
    QQuickItem* target = anywhere(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, modifiers, center.toPoint());
  }
  // The ids of the users table's rows, top to bottom.
  static std::vector<std::string> rowIds(const CodingApiModel& model) {
    std::vector<std::string> ids;
    for (const auto& row : model.rows()) ids.push_back(row.toMap().value("id").toString().toStdString());
    return ids;
  }
  std::vector<std::string> callsSoFar() {
    // Hands out a copy taken under the lock, so the caller can search it while handlers go on
    // recording.
    std::lock_guard lock(mutex);
    return calls;
  }
  // Compares the entire recorded text, arguments included. A true result says that the handler has
  // begun, not that the screen has taken in the answer, so the tests also wait for idle().
  bool called(const std::string& call) {
    const auto all = callsSoFar();
    return std::find(all.begin(), all.end(), call) != all.end();
  }

  // Declared before the application, so that the folder and the model server outlive it.
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // Written by the scripted functions on the backend's threads.
  std::mutex mutex;
  std::vector<std::string> calls;
  // The state of the service as the handlers see it. A test can set it before signing in to start
  // with the service on.
  bool enabled = false;
  bool chatReportFails = false;
  bool schoolsSaveFails = false;  // the next save of the allowed schools fails
  // Set by the save handler from the administration's state at that moment; by the time the test
  // looks the flag has been released again.
  bool busyWhileSaving = false;
  bool scripted = true;  // false: the plain embedded backend, without the service
  // Starts as an empty array, not as null: it is sent as it is, and the handlers append to it and
  // go through it.
  JSONValue keys = JSONValue::array();
  std::unique_ptr<CorvaneApplication> app;
  std::unique_ptr<testing::ViewHarness> harness;
  // Not owned. Null until seedAndSignIn has found the workspace, hence the check in the handler
  // that saves the schools.
  AdminWorkspace* admin = nullptr;
};

// The full path through the screen, each part building on the state the previous one left behind:
// switching on, a key for Karin, revoking Joost's, the reports and last the access of the school.
TEST_F(CodingApiRoadTest, AnAdministratorSwitchesTheServiceOnGivesAKeyAndRevokesOne) {
  ASSERT_NO_FATAL_FAILURE(seedAndSignIn());
  // Beheer in the sidebar, then the coding API tile.
  ASSERT_TRUE(waitFor("nav-admin"));
  click("nav-admin");
  ASSERT_TRUE(waitFor("adminTile_direver")) << "no coding API tile for a board administrator";
  click("adminTile_direver");
  ASSERT_TRUE(waitFor("codingApiScreen"));
  // The workspace hands out its current model as a general object; the cast gives null when
  // another screen is open.
  auto* model = qobject_cast<CodingApiModel*>(admin->screenModel());
  ASSERT_NE(model, nullptr);
  // The first load has to be finished, or the checks below would see a screen that is still empty.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->idle(); }, 10000));
  EXPECT_TRUE(called("getDireverApiBeheer:lokaal"));
  // Off: what the service offers, and the switch.
  ASSERT_TRUE(waitFor("codingApiBenefits"));
  harness->settle(100);
  harness->screenshot("admin-coding-api-off");
  // The switch's label tells the state it shows.
  EXPECT_EQ(anywhere("codingApiSwitch")->property("text").toString(), model->text("ADMIN.DIREVER.SERVICE_DISABLED"));

  click("codingApiSwitch");
  ASSERT_TRUE(waitFor("codingApiEnableConfirm"));
  click("codingApiEnableConfirm");
  // Switching on is followed by loading the users, so the flag alone is not enough: the rows have
  // to be there as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->enabled() && model->idle() && model->rows().size() >= 2; }, 10000))
      << "failure '" << model->failure().toStdString() << "' enabled " << model->enabled() << " idle " << model->idle()
      << " rows " << model->rows().size() << " switched " << called("setDireverApiEnabled");
  harness->settle(100);
  EXPECT_EQ(anywhere("codingApiSwitch")->property("text").toString(), model->text("ADMIN.DIREVER.ENABLE_SERVICE"));
  EXPECT_TRUE(called("setDireverApiEnabled"));
  ASSERT_TRUE(waitFor("codingApiUser_karin"));
  // Just the path is compared, as the part before it depends on where the backend runs.
  EXPECT_NE(anywhere("codingApiEndpoint")->property("text").toString().indexOf("/direverOpenAiCompatibleApi/v1"), -1);
  EXPECT_EQ(anywhere("codingApiKey_joost")->property("text").toString(), "sk-joo");
  harness->settle(100);
  harness->screenshot("admin-coding-api-users");

  // Karin gets a key of 12.50 dollars.
  click("codingApiUser_karin");
  ASSERT_TRUE(waitFor("codingApiCreate"));
  click("codingApiCreate");
  ASSERT_TRUE(waitFor("codingApiBudgetAmount"));
  QQuickItem* amount = anywhere("codingApiBudgetAmount");
  ASSERT_NE(amount, nullptr);
  amount->forceActiveFocus();
  // Setting the text from code does not count as editing, so the signal that makes the sheet take
  // over the value is raised by hand. The amount has a decimal comma: "12,50" is 12.5 dollars and
  // arrives in the call as 1250 cents.
  amount->setProperty("text", QStringLiteral("12,50"));
  QMetaObject::invokeMethod(amount, "editingFinished");
  harness->settle(50);
  harness->screenshot("admin-coding-api-budget");
  click("codingApiBudgetSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->newKeyShown(); }, 10000)) << model->failure().toStdString();
  // The last part is the budget in cents, so this checks the reading of the comma and the
  // conversion together.
  EXPECT_TRUE(called("createDireverApiKey:karin:1250"));
  ASSERT_TRUE(waitFor("codingApiNewKeyMessage"));
  EXPECT_NE(anywhere("codingApiNewKeyMessage")->property("text").toString().indexOf("sk-abc-heel-geheim-123"), -1);
  harness->settle(100);
  harness->screenshot("admin-coding-api-new-key");
  // Copying also closes the message, which the next line waits for.
  click("codingApiCopyKey");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->newKeyShown(); }, 5000));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "sk-abc-heel-geheim-123");
  // Shown once: the table has only the prefix.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->idle(); }, 10000));
  // Looks the item up again in every round, because the table may rebuild its rows after the
  // reload and an old pointer could then be invalid.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* key = anywhere("codingApiKey_karin");
    return key != nullptr && key->property("text").toString() == "sk-abc";
  }, 10000));

  // Joost's key is revoked after the question.
  click("codingApiUser_joost");
  ASSERT_TRUE(waitFor("codingApiRevoke"));
  click("codingApiRevoke");
  ASSERT_TRUE(waitFor("codingApiRevokeConfirm"));
  click("codingApiRevokeConfirm");
  // Both conditions are needed: the call is recorded at the start of the handler, while idle()
  // tells that the screen has finished with the answer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return called("revokeDireverApiKey:k-joost") && model->idle(); }, 10000));
  ASSERT_TRUE(waitFor("codingApiMessageText"));
  // The record of the revoked key is still there with its prefix, but it reports an empty prefix,
  // so the column shows the text for no key.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* key = anywhere("codingApiKey_joost");
    return key != nullptr && key->property("text").toString() == model->text("ADMIN.DIREVER.NO_KEY");
  }, 10000));
  harness->settle(100);
  harness->screenshot("admin-coding-api-revoked");

  // The reports of the last 30 days, as the backend sent them.
  click("codingApiTab_rapportage");
  // Opening the tab loads the report for the selected school and, with "all", every group.
  ASSERT_TRUE(QTest::qWaitFor([&] { return called("getDireverRapportage:lokale-school:all") && model->idle(); }, 10000));
  click("codingApiPeriod_30");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->reportDays() == 30 && model->idle(); }, 10000));
  ASSERT_TRUE(waitFor("codingApiReportRow_1"));
  // Looks for the currency sign alone, as the notation of the amount depends on the language.
  EXPECT_NE(anywhere("codingApiReportTotal")->property("text").toString().indexOf("$"), -1);
  // His row in the answer has "naam" and no "actorName", so this shows that the second spelling is
  // used.
  EXPECT_EQ(model->reportRows().at(1).toMap().value("name"), "Joost Bakker");
  harness->settle(100);
  harness->screenshot("admin-coding-api-reports");

  // The management tab: the school is given access, saved on its own.
  // The first save fails: its message in the screen's bar, the choice
  // kept, the administration free again.
  click("codingApiTab_beheer");
  ASSERT_TRUE(waitFor("codingApiSchool_lokale-school"));
  click("codingApiSchool_lokale-school");
  {
    // The flag is read by a handler on another thread, so it is set under the lock and before the
    // click that leads to the call.
    std::lock_guard lock(mutex);
    schoolsSaveFails = true;
  }
  click("codingApiSaveSchools");
  ASSERT_TRUE(QTest::qWaitFor([&] { return called("setDireverAllowedSchools:lokale-school,") && model->idle(); }, 10000));
  // The message can arrive a little after the call, so it is waited for separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->failure().isEmpty(); }, 5000));
  ASSERT_TRUE(waitFor("codingApiMessageText"));
  EXPECT_EQ(anywhere("codingApiMessageText")->property("text").toString(), model->failure());
  // The school was switched on by the click and stays on although the save failed, so trying again
  // does not need a second choice.
  EXPECT_TRUE(model->schoolAccess().at(0).toMap().value("on").toBool());
  {
    std::lock_guard lock(mutex);
    // The handler saw the administration busy during the save; the check after this block makes
    // sure that a failure releases it again.
    EXPECT_TRUE(busyWhileSaving);
  }
  EXPECT_FALSE(admin->model().busy());
  {
    std::lock_guard lock(mutex);
    // The second save records the same text as the first. Without emptying the list the wait below
    // would be satisfied by the old entry.
    calls.clear();
  }
  click("codingApiSaveSchools");
  ASSERT_TRUE(QTest::qWaitFor([&] { return called("setDireverAllowedSchools:lokale-school,") && model->idle(); }, 10000));
  // The text comes from the answer to the save itself, as the loading handler sends no
  // provisioning status.
  ASSERT_TRUE(QTest::qWaitFor([&] { return anywhere("codingApiProvisioning")->property("text").toString() == "ready"; }, 5000));
  harness->settle(100);
  harness->screenshot("admin-coding-api-management");

  // Leaving the route drops the screen's model.
  QPointer<QObject> gone(model);
  admin->showOverview();
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));
}

// The switch asks first with the costs and the edition's contacts (a
// cancel sends nothing); the endpoint is copied; the table sorts by its
// headings and shows the budget bar; keys for two people at once end in the
// results sheet, whose rows are copied together.
// The embedded backend alone has no coding API: the screen says so, and
// the switch offers no question whose answer cannot be carried out.
TEST_F(CodingApiRoadTest, WithoutTheCloudBackendTheSwitchIsNotOfferedAndTheReasonIsShown) {
  // Has to come before signing in, since seedAndSignIn decides there whether to register the
  // callables.
  scripted = false;
  ASSERT_NO_FATAL_FAILURE(seedAndSignIn());
  ASSERT_TRUE(waitFor("nav-admin"));
  click("nav-admin");
  ASSERT_TRUE(waitFor("adminTile_direver"));
  click("adminTile_direver");
  ASSERT_TRUE(waitFor("codingApiScreen"));
  auto* model = qobject_cast<CodingApiModel*>(admin->screenModel());
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->idle(); }, 10000));
  // The load ends in a state of its own: not reachable, with a message, and idle again.
  EXPECT_FALSE(model->reachable());
  EXPECT_FALSE(model->failure().isEmpty());
  ASSERT_TRUE(waitFor("codingApiSwitch"));
  harness->settle(100);
  QQuickItem* serviceSwitch = anywhere("codingApiSwitch");
  EXPECT_FALSE(serviceSwitch->isEnabled());
  EXPECT_EQ(serviceSwitch->property("text").toString(), model->text("ADMIN.DIREVER.SERVICE_DISABLED"));
  // The click is sent although the switch is disabled: the point is that it has no effect.
  click("codingApiSwitch");
  // There is nothing to wait for when nothing should happen, so a fixed pause gives a dialog the
  // time to appear if it wrongly would.
  harness->settle(200);
  EXPECT_EQ(anywhere("codingApiEnableConfirm"), nullptr);
  EXPECT_FALSE(model->enabled());
}

// Covers the question with its cancel, the copy of the endpoint, sorting by the headings, and keys
// for two selected people. The scripted bulk answer does not change the stored keys, so just the
// results sheet is checked after it.
TEST_F(CodingApiRoadTest, AnAdministratorGivesKeysToTwoPeopleAtOnceAndCopiesTheResults) {
  ASSERT_NO_FATAL_FAILURE(seedAndSignIn());
  ASSERT_TRUE(waitFor("nav-admin"));
  click("nav-admin");
  ASSERT_TRUE(waitFor("adminTile_direver"));
  click("adminTile_direver");
  ASSERT_TRUE(waitFor("codingApiScreen"));
  auto* model = qobject_cast<CodingApiModel*>(admin->screenModel());
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->idle(); }, 10000));
  ASSERT_TRUE(waitFor("codingApiBenefit_BENEFIT_MANAGEMENT"));
  EXPECT_NE(anywhere("codingApiEnableHint"), nullptr);

  // The question before switching on, with the edition's contacts; a cancel
  // leaves the switch off and sends nothing.
  click("codingApiSwitch");
  ASSERT_TRUE(waitFor("codingApiEnableMessage"));
  const QString message = anywhere("codingApiEnableMessage")->property("text").toString();
  // The contacts are taken from the running edition and not written out here, so the test holds
  // for every brand.
  const auto brand = foundation::NativeBrand::current();
  EXPECT_TRUE(message.contains(QString::fromStdString(brand.supportEmail()))) << message.toStdString();
  // Data and length are passed together, so the text does not have to end with a zero.
  EXPECT_TRUE(message.contains(QString::fromUtf8(brand.supportPhone().data(), qsizetype(brand.supportPhone().size()))));
  EXPECT_TRUE(message.contains(QString::fromUtf8(brand.appTitle().data(), qsizetype(brand.appTitle().size()))));
  EXPECT_TRUE(message.contains(model->text("ADMIN.DIREVER.ENABLE_CONFIRM_API_MARKUP")));
  harness->settle(100);
  harness->screenshot("admin-coding-api-enable-question");
  click("codingApiEnableCancel");
  // Closing the dialog takes a moment. The checks that follow are about the state after the
  // cancel, so they wait until it is gone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return anywhere("codingApiEnableMessage") == nullptr; }, 5000));
  EXPECT_FALSE(anywhere("codingApiSwitch")->property("checked").toBool());
  // The list of calls is complete enough for this check because switching on is the one action
  // that would record this name.
  EXPECT_FALSE(called("setDireverApiEnabled"));
  click("codingApiSwitch");
  ASSERT_TRUE(waitFor("codingApiEnableConfirm"));
  click("codingApiEnableConfirm");
  // Three rows, since Els is needed further on besides Karin and Joost.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->enabled() && model->idle() && model->rows().size() >= 3; }, 10000))
      << "enabled " << model->enabled() << " rows " << model->rows().size() << " switched " << called("setDireverApiEnabled");
  ASSERT_TRUE(waitFor("codingApiUser_els"));

  // The endpoint's copy button.
  click("codingApiCopyEndpoint");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), model->endpoint());

  // Joost's budget: 8.50 of 10 dollars, in a bar.
  ASSERT_TRUE(waitFor("codingApiBudgetBar_joost"));
  // Keeps the order before any heading is clicked; the last click on the name heading has to bring
  // exactly this order back.
  const std::vector<std::string> byName = rowIds(*model);
  const auto joost = std::find(byName.begin(), byName.end(), "joost");
  ASSERT_NE(joost, byName.end());
  // 850 of 1000 cents is 85 per cent, which falls in the warning range.
  EXPECT_EQ(model->rows()[int(joost - byName.begin())].toMap().value("tint").toString(), "warning");
  // Els, Joost and Karin in the names' order (the signed-in administrator among them).
  EXPECT_LT(std::find(byName.begin(), byName.end(), "els"), joost);
  EXPECT_LT(joost, std::find(byName.begin(), byName.end(), "karin"));
  // A click on the budget heading sorts by spending, a second one the other way.
  click("codingApiHeader_budget");
  // Joost is the one with any spending, so ascending he is last and after the second click first.
  // The others are tied at zero, so their order is not checked here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowIds(*model).back() == "joost"; }, 5000));
  click("codingApiHeader_budget");
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowIds(*model).front() == "joost"; }, 5000));
  click("codingApiHeader_name");
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowIds(*model) == byName; }, 5000));
  harness->settle(100);
  harness->screenshot("admin-coding-api-table");

  // Karin and Els together: keys in bulk through the budget sheet.
  click("codingApiUser_karin");
  // The control key adds Els to the selection; a plain click would put her in Karin's place.
  click("codingApiUser_els", Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->selection().size() == 2; }, 5000));
  ASSERT_TRUE(waitFor("codingApiCreate"));
  click("codingApiCreate");
  ASSERT_TRUE(waitFor("codingApiBudgetSave"));
  // Saved with the proposed values: the sheet needs no input before it can be used.
  click("codingApiBudgetSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->bulkShown(); }, 10000)) << model->failure().toStdString();
  // The order of the two depends on how the selection is kept, which is not what this test is
  // about, so both are accepted.
  EXPECT_TRUE(called("bulkCreateDireverApiKeys:els,karin,") || called("bulkCreateDireverApiKeys:karin,els,"));
  ASSERT_TRUE(waitFor("codingApiBulkDescription"));
  // The answer has one row created and one skipped, which gives the counts 1, 1 and 0.
  EXPECT_EQ(anywhere("codingApiBulkDescription")->property("text").toString(),
            model->text("ADMIN.DIREVER.BULK_RESULT_DESCRIPTION", {{"created", "1"}, {"skipped", "1"}, {"errors", "0"}}));
  ASSERT_TRUE(waitFor("codingApiBulkLine_1"));
  // A line shows the status and the detail with a dot between them: the new key for the first row,
  // the reason for the second.
  EXPECT_EQ(anywhere("codingApiBulkLine_0")->property("text").toString(),
            model->text("ADMIN.DIREVER.BULK_STATUS_CREATED") + QString::fromUtf8(" \u00b7 sk-karin-geheim"));
  EXPECT_EQ(anywhere("codingApiBulkLine_1")->property("text").toString(),
            model->text("ADMIN.DIREVER.BULK_STATUS_SKIPPED") + QString::fromUtf8(" \u00b7 heeft al een sleutel"));
  harness->settle(100);
  harness->screenshot("admin-coding-api-bulk-results");
  click("codingApiBulkCopy");
  // The reason that the sheet shows for Els is not part of the copy: her line ends after the tab
  // where a key would be.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "Karin Jansen\tkarin@linde.nl\tsk-karin-geheim\nEls Visser\tels@linde.nl\t");
  EXPECT_TRUE(model->bulkShown());  // copying does not close the sheet
  click("codingApiBulkClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->bulkShown(); }, 5000));

  // The provider project not yet set up: a dash and the pending text.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->idle(); }, 10000));
  click("codingApiTab_beheer");
  ASSERT_TRUE(waitFor("codingApiProject"));
  // The loaded record holds just whether the service is on, and this test saves no schools, so no
  // status has come in.
  EXPECT_EQ(anywhere("codingApiProvisioning")->property("text").toString(), QString::fromUtf8("\u2013"));
  EXPECT_EQ(anywhere("codingApiProject")->property("text").toString(), model->text("ADMIN.DIREVER.OPENAI_PROJECT_PENDING"));
}

// The users table's context menu offers the key actions for the rows it is
// opened on: the row alone when it is not selected, the whole selection
// when it is; its entries lead into the budget sheet and the revoke
// question as the buttons above the table do.
TEST_F(CodingApiRoadTest, TheTablesContextMenuActsOnTheRowsItIsOpenedOn) {
  // Set before signing in, so the first load already finds the service on and the switch with its
  // question can be left out.
  enabled = true;  // the service is on
  ASSERT_NO_FATAL_FAILURE(seedAndSignIn());
  ASSERT_TRUE(waitFor("nav-admin"));
  click("nav-admin");
  ASSERT_TRUE(waitFor("adminTile_direver"));
  click("adminTile_direver");
  ASSERT_TRUE(waitFor("codingApiScreen"));
  auto* model = qobject_cast<CodingApiModel*>(admin->screenModel());
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->enabled() && model->idle() && model->rows().size() >= 2; }, 10000))
      << model->failure().toStdString();
  ASSERT_TRUE(waitFor("codingApiUser_karin"));
  // click() sends left clicks, so the right button has its own helper. The pause gives the menu
  // time to open. An assertion in a lambda ends just the lambda, hence the ASSERT_NO_FATAL_FAILURE
  // around its calls.
  const auto rightClick = [&](const QString& name) {
    QQuickItem* target = anywhere(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(harness->window(), Qt::RightButton, {}, center.toPoint());
    harness->settle(150);
  };
  // Escape closes the menu without choosing an entry, so the next right click is not swallowed by
  // an open one.
  const auto closeMenu = [&] {
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    harness->settle(150);
  };

  // Karin, not selected and without a key: only a key for her.
  ASSERT_NO_FATAL_FAILURE(rightClick("codingApiUser_karin"));
  ASSERT_TRUE(waitFor("codingApiMenuCreate"));
  // The dots announce that a sheet follows; the entry for revoking, checked below, has none.
  EXPECT_EQ(anywhere("codingApiMenuCreate")->property("text").toString(), model->text("ADMIN.DIREVER.CREATE_KEY") + "\u2026");
  EXPECT_EQ(anywhere("codingApiMenuRevoke"), nullptr);
  EXPECT_EQ(anywhere("codingApiMenuEditBudget"), nullptr);
  // The menu passes its row on by itself, so the selection stays empty and the buttons above the
  // table are not affected.
  EXPECT_TRUE(model->selection().isEmpty()) << "the menu selects nothing";
  harness->screenshot("admin-coding-api-row-menu");
  click("codingApiMenuCreate");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->budgetOpen(); }, 5000));
  EXPECT_EQ(model->budgetTitle(), model->text("ADMIN.DIREVER.CREATE_KEY"));
  // Closed through the model, because what matters here is how the sheet opens and not its
  // buttons.
  model->closeBudget();
  harness->settle(150);

  // Joost, with an active key: his budget or his key's end.
  ASSERT_NO_FATAL_FAILURE(rightClick("codingApiUser_joost"));
  ASSERT_TRUE(waitFor("codingApiMenuEditBudget"));
  ASSERT_TRUE(waitFor("codingApiMenuRevoke"));
  EXPECT_EQ(anywhere("codingApiMenuRevoke")->property("text").toString(), model->text("ADMIN.DIREVER.REVOKE_KEY"));
  EXPECT_EQ(anywhere("codingApiMenuCreate"), nullptr);
  ASSERT_NO_FATAL_FAILURE(closeMenu());

  // Both selected, opened on one of them: both at once.
  click("codingApiUser_karin");
  click("codingApiUser_joost", Qt::ControlModifier);
  harness->settle(100);
  ASSERT_EQ(model->selection().size(), 2);
  // Opened on a selected row, so the menu works for both people. Karin has no key and makes
  // creating possible, Joost has an active one and makes revoking possible.
  ASSERT_NO_FATAL_FAILURE(rightClick("codingApiUser_joost"));
  ASSERT_TRUE(waitFor("codingApiMenuCreate"));
  ASSERT_TRUE(waitFor("codingApiMenuRevoke"));
  EXPECT_EQ(anywhere("codingApiMenuEditBudget"), nullptr) << "two people";
  click("codingApiMenuRevoke");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->revokePending(); }, 5000));
  // Two people are selected, but the question names just Joost, the one whose key would be
  // revoked.
  EXPECT_EQ(model->revokeMessage(), model->text("ADMIN.DIREVER.REVOKE_CONFIRM_MESSAGE", {{"name", "Joost Bakker"}}))
      << "only Joost has a key to revoke";
  ASSERT_TRUE(waitFor("codingApiRevokeConfirm"));
  click("codingApiRevokeConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return called("revokeDireverApiKey:k-joost") && model->idle(); }, 10000))
      << model->failure().toStdString();
}

TEST_F(CodingApiRoadTest, AnAdministratorReadsTheMonthlyChatReport) {
  ASSERT_NO_FATAL_FAILURE(seedAndSignIn());
  ASSERT_TRUE(waitFor("nav-admin"));
  click("nav-admin");
  ASSERT_TRUE(waitFor("adminTile_chatberichten"));
  click("adminTile_chatberichten");
  ASSERT_TRUE(waitFor("chatReportScreen"));
  auto* model = qobject_cast<ChatReportModel*>(admin->screenModel());
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(waitFor("chatReportCard_messages"));
  // All schools: only the tenant and the month go with the call.
  const std::string month = model->monthKey();
  // The exact text shows that no school is sent while all of them are meant. When it fails, the
  // recorded calls are printed.
  EXPECT_TRUE(called("getSchoolChatReport:month=" + month + ";tenant=lokaal;")) << ::testing::PrintToString(callsSoFar());
  // The answer has 1234.9: the fraction is dropped, not rounded to 1235, and the number is written
  // in the notation of the interface.
  EXPECT_EQ(model->totals().at(0).toMap().value("value").toString(), interfaceLocale().toString(1234));
  harness->settle(100);
  harness->screenshot("admin-chat-report");

  // The model column by name: digit runs by value, case aside.
  click("chatReportHeading_model");
  // Comparing character by character would put the capital C first, and "10" before "9". Here 9
  // comes before 10 because the digits are compared as numbers.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->sortedRows().front().id == "claude-9"; }, 2000));
  EXPECT_EQ(model->sortedRows().at(1).id, "Claude-10");

  // The previous month, then one school.
  click("chatReportPreviousMonth");
  // The month is read again in every round, so the wait follows the model once it has moved to the
  // previous month.
  ASSERT_TRUE(QTest::qWaitFor([&] { return called("getSchoolChatReport:month=" + model->monthKey() + ";tenant=lokaal;"); }, 5000));
  EXPECT_NE(model->monthKey(), month);
  model->setSchool("lokale-school");
  // The school is added to the month already chosen. In the sorted text its member stands between
  // month and tenant.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return called("getSchoolChatReport:month=" + model->monthKey() + ";schoolId=lokale-school;tenant=lokaal;"); },
      5000));

  // A failing refresh shows the error row; retry brings the report back.
  {
    // Set under the lock before the refresh, and it stays set, so a repeated load would fail as
    // well.
    std::lock_guard lock(mutex);
    chatReportFails = true;
  }
  click("chatReportRefresh");
  ASSERT_TRUE(waitFor("chatReportError"));
  harness->screenshot("admin-chat-report-error");
  {
    std::lock_guard lock(mutex);
    // Cleared before the retry is clicked, or that load would end in the same error.
    chatReportFails = false;
  }
  click("chatReportRetry");
  // The cards return with the new answer, so the error row does not outlast a successful load.
  ASSERT_TRUE(waitFor("chatReportCard_images"));
}

}  // namespace
}  // namespace corvane::app::admin::codingapi
