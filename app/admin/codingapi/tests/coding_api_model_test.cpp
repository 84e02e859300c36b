// The coding API screen's model over scripted calls: a key created for one
// person and shown once, a failed revocation counted, the service switched
// without a record in the answer, an older load's answer dropped, and a
// report's answer leaving a running action's busy state alone.
#include "admin/codingapi/coding_api_model.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include <QTest>

#include "admin/codingapi/tests/coding_api_test_support.h"
#include "corvane/backend/backend_error.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin::codingapi {
namespace {

using fixtures::account;

using backend::DocumentData;
using backend::DocumentValue;

// Builds the model over scripted services that record each backend call. A test changes
// `management` or `answer` to steer the replies, then turns the event loop until the model is
// idle, since answers arrive from job threads.
class CodingApiModelTest : public ::testing::Test {
 protected:
  // Written by the job threads.
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  // While this is empty, the management call returns `management` and other calls return an empty
  // object. Once set, it answers all calls, so a script has to return `management` itself for
  // loads to keep working.
  std::function<JSONValue(const std::string&, const JSONValue&)> answer;
  JSONValue management = JSONValue::parse(R"({"integratie": {"enabled": true},
      "sleutels": [{"id": "k-piet", "actorId": "e1", "status": "active", "keyPrefix": "sk-12", "budgetCents": 500,
                    "spentCents": 125}]})");

  // Returns a copy made under the lock, so a test can walk through the calls while job threads add
  // new ones.
  std::vector<std::pair<std::string, JSONValue>> callsSoFar() {
    std::lock_guard lock(mutex);
    return calls;
  }
  std::size_t count(const std::string& name) {
    std::size_t n = 0;
    for (const auto& [called, payload] : callsSoFar()) n += called == name;
    return n;
  }

  // More employees of the school than Piet and Anna (read by the loads).
  std::vector<AdminManagedRecord> extraEmployees;

  // The default claims make a board administrator, who may switch the service; a test passes other
  // claims to take that right away.
  std::unique_ptr<CodingApiModel> make(JSONValue claims = JSONValue::object({{"badmin", true}})) {
    CodingApiModel::Services services;
    services.call = [this](const std::string& name, const JSONValue& payload, std::stop_token) {
      std::function<JSONValue(const std::string&, const JSONValue&)> script;
      JSONValue current;
      {
        // Records the call and copies the script in one locked step, then runs the script
        // unlocked. Scripts may therefore wait on a promise, or take this mutex themselves,
        // without a deadlock.
        std::lock_guard lock(mutex);
        calls.emplace_back(name, payload);
        script = answer;
        current = management;
      }
      if (script) return script(name, payload);
      if (name == "getDireverApiBeheer") return current;
      return JSONValue::object();
    };
    services.people = [this](std::stop_token) {
      UsersSource source;
      source.schoolID = "s1";
      source.schools = {{"s1", "De Linde"}};
      // Accounts are matched to people by e-mail address, so Piet gets a1 and Anna a2. An extra
      // employee has no account unless the address is one of these two.
      source.accounts = {account("a1", "piet@school.nl"), account("a2", "anna@school.nl")};
      source.employees = {{"e1", DocumentData{{"naam", DocumentValue("Piet")}, {"email", DocumentValue("piet@school.nl")}}},
                          {"e2", DocumentData{{"naam", DocumentValue("Anna")}, {"email", DocumentValue("anna@school.nl")}}}};
      // Read without the lock on a job thread, so a test fills extraEmployees before it loads the
      // model.
      for (const auto& extra : extraEmployees) source.employees.push_back(extra);
      return source;
    };
    services.claims = std::move(claims);
    services.language = "nl";
    services.functionsBase = "https://europe-west1-project.cloudfunctions.net";
    services.now = [] { return std::int64_t{1'700'000'000}; };
    services.productName = "Velmora";
    services.supportEmail = "support@velmora.example";
    services.supportPhone = "+31 20 0000 0000";
    return std::make_unique<CodingApiModel>(std::move(services));
  }

  // Turns the event loop until the model is idle and returns false after ten seconds, which the
  // caller's ASSERT reports as a failure.
  static bool settled(const CodingApiModel& model) {
    return QTest::qWaitFor([&] { return model.idle(); }, 10000);
  }

  UiThreadPoster poster;
};

TEST_F(CodingApiModelTest, AKeyMadeForOnePersonIsShownOnceAndTheScreenReloads) {
  auto model = make();
  model->load();
  ASSERT_TRUE(settled(*model));
  EXPECT_TRUE(model->enabled());
  EXPECT_EQ(model->endpoint(), "https://europe-west1-project.cloudfunctions.net/direverOpenAiCompatibleApi/v1");
  ASSERT_EQ(model->rows().size(), 2);
  // The service lists Piet first, so Anna in row 0 shows that the model sorts.
  EXPECT_EQ(model->rows()[0].toMap().value("name"), "Anna");  // by name
  EXPECT_EQ(model->rows()[1].toMap().value("keyText"), "sk-12");

  // Anna has no key: her row's double click opens the sheet for a new one.
  model->openRow("e2");
  ASSERT_TRUE(model->budgetOpen());
  EXPECT_EQ(model->budgetTitle(), "ADMIN.DIREVER.CREATE_KEY");
  // The decimal comma is accepted: "7,50" becomes 7.5 dollars and reaches the call below as 750
  // cents.
  model->setBudgetField("budget", "7,50");
  model->setBudgetField("budget", "zeven");  // not a number: kept
  EXPECT_EQ(model->budget().value("budget"), "7,50");
  {
    std::lock_guard lock(mutex);
    // Set after the first load, so only the save and its reload see this script. It also answers
    // the management call, without which the reload would find the service switched off.
    answer = [this](const std::string& name, const JSONValue&) {
      if (name == "createDireverApiKey") return JSONValue::object({{"apiKey", "sk-volledig-geheim"}});
      return management;
    };
  }
  model->saveBudget();
  // The sheet closes as soon as the save starts, before the call has answered.
  EXPECT_FALSE(model->budgetOpen());
  // The second management call is the reload after the save. Waiting for it as well as for idle
  // keeps the test from looking too early.
  ASSERT_TRUE(QTest::qWaitFor([&] { return count("getDireverApiBeheer") == 2 && model->idle(); }, 10000));
  const auto all = callsSoFar();
  // One user without an active key leads to the creation call; with an active key the save would
  // update that key's budget instead.
  const auto created = std::find_if(all.begin(), all.end(), [](const auto& c) { return c.first == "createDireverApiKey"; });
  ASSERT_NE(created, all.end());
  EXPECT_EQ(created->second.integer("budgetCents"), 750);
  EXPECT_EQ(created->second.string("actorId"), "e2");
  EXPECT_EQ(created->second.string("accountId"), "a2");
  ASSERT_TRUE(model->newKeyShown());
  EXPECT_TRUE(model->newKeyMessage().startsWith("Anna\nsk-volledig-geheim\n\n")) << model->newKeyMessage().toStdString();
  model->closeNewKey();
  EXPECT_FALSE(model->newKeyShown());
  // Closing has to remove the key from the message text itself, not merely hide the panel.
  EXPECT_FALSE(model->newKeyMessage().contains("sk-volledig-geheim"));
}

TEST_F(CodingApiModelTest, ARevocationThatFailsIsCountedAndTheRunGoesOn) {
  {
    std::lock_guard lock(mutex);
    // "paused" counts as active, because only "revoked" makes a key inactive. Both people can
    // therefore have their key revoked.
    management = JSONValue::parse(R"({"integratie": {"enabled": true}, "sleutels": [
        {"id": "k1", "actorId": "e1", "status": "active"}, {"id": "k2", "actorId": "e2", "status": "paused"}]})");
    // Only k2 fails. A run that stopped at its first failure could miss k1, depending on the
    // order; the count of two calls below rules that out.
    answer = [this](const std::string& name, const JSONValue& payload) {
      if (name == "revokeDireverApiKey" && payload.string("sleutelId") == "k2")
        throw backend::BackendError(backend::BackendErrorCode::permissionDenied, "nee");
      return name == "getDireverApiBeheer" ? management : JSONValue::object();
    };
  }
  auto model = make();
  model->load();
  ASSERT_TRUE(settled(*model));
  model->selectAll();
  EXPECT_EQ(model->actions().value("revokeLabel"), "ADMIN.DIREVER.BULK_REVOKE_KEYS");
  // Asking only opens the question; the calls start with the confirmation, which also closes it.
  model->askRevoke();
  ASSERT_TRUE(model->revokePending());
  model->confirmRevoke();
  EXPECT_FALSE(model->revokePending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return count("getDireverApiBeheer") == 2 && model->idle(); }, 10000));
  EXPECT_EQ(count("revokeDireverApiKey"), 2u);
  // The notice of the run survives the reload after it.
  EXPECT_EQ(model->notice(), "ADMIN.DIREVER.BULK_REVOKE_RESULT");
  // A single failed revocation is reported through the notice of the run and leaves the general
  // failure text empty.
  EXPECT_TRUE(model->failure().isEmpty());
}

// A report that answers while a revocation still runs leaves the screen
// busy: its actions stay off until the revocation has answered too.
TEST_F(CodingApiModelTest, AReportAnsweringDuringARevocationLeavesTheScreenBusy) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    std::lock_guard lock(mutex);
    answer = [this, released](const std::string& name, const JSONValue&) {
      // Holds back the revocation alone, so the report's call can answer while it is still
      // running.
      if (name == "revokeDireverApiKey") released.wait();
      return name == "getDireverApiBeheer" ? management : JSONValue::object();
    };
  }
  auto model = make();
  model->load();
  ASSERT_TRUE(settled(*model));
  model->selectAll();
  model->askRevoke();
  model->confirmRevoke();
  // Makes sure the revocation has begun before the report is asked for. Anna has no key, so
  // selecting everybody leads to one call.
  ASSERT_TRUE(QTest::qWaitFor([&] { return count("revokeDireverApiKey") == 1; }, 5000));
  model->setReportDays(30);
  int answered = 0;
  // Connected after setReportDays(), so a signal sent from within that call is not counted and the
  // one awaited here comes later.
  QObject::connect(model.get(), &CodingApiModel::reportChanged, [&] { ++answered; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 1; }, 5000));
  EXPECT_TRUE(model->busy()) << "the report's answer ended the running revocation's busy state";
  release.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return count("getDireverApiBeheer") == 2 && model->idle(); }, 10000));
}

TEST_F(CodingApiModelTest, SwitchingOnWithoutARecordInTheAnswerFollowsTheSwitch) {
  {
    std::lock_guard lock(mutex);
    // Without "integratie" in the answer the service counts as off, and the list stays empty
    // although the people service still returns Piet and Anna.
    management = JSONValue::object();  // off: no record
  }
  auto model = make();
  model->load();
  ASSERT_TRUE(settled(*model));
  EXPECT_FALSE(model->enabled());
  EXPECT_TRUE(model->rows().isEmpty());
  {
    std::lock_guard lock(mutex);
    answer = [](const std::string& name, const JSONValue&) {
      // The reload fails: the switch's own record stays.
      if (name == "getDireverApiBeheer") throw backend::BackendError(backend::BackendErrorCode::unavailable, "weg");
      return JSONValue::object();
    };
  }
  // The switch's own call answers with an empty object and the reload then fails, so neither
  // brings a record. The enabled state below can only come from the value that was asked for.
  model->setServiceEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return count("getDireverApiBeheer") == 2 && model->idle(); }, 10000));
  EXPECT_TRUE(model->enabled());
  EXPECT_FALSE(model->failure().isEmpty());  // the reload's failure replaces the notice
  const auto all = callsSoFar();
  const auto sw = std::find_if(all.begin(), all.end(), [](const auto& c) { return c.first == "setDireverApiEnabled"; });
  ASSERT_NE(sw, all.end());
  EXPECT_EQ(sw->second.flag("enabled"), true);
  EXPECT_EQ(sw->second.string("env"), "production");

  // An administrator who is not board-level cannot switch.
  auto plain = make(JSONValue::object({{"admin", true}}));
  // Only the "badmin" or "super" claim allows the switch. The request is refused at once, so the
  // model does not even become busy.
  plain->setServiceEnabled(false);
  EXPECT_FALSE(plain->busy());
}

TEST_F(CodingApiModelTest, AnOlderLoadsAnswerIsDropped) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    std::lock_guard lock(mutex);
    // The flag is shared through a pointer because the script is copied for each call; a flag
    // stored by value would start as true again in each copy.
    answer = [this, released, first = std::make_shared<bool>(true)](const std::string& name, const JSONValue&) {
      bool wait = false;
      {
        // Taking the fixture's mutex here works only because the scripted call released it before
        // running the script.
        std::lock_guard held(mutex);
        wait = *first;
        *first = false;
      }
      // The first load answers "off", late.
      if (wait) {
        released.wait();
        return JSONValue::object();
      }
      return name == "getDireverApiBeheer" ? management : JSONValue::object();
    };
  }
  auto model = make();
  model->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return count("getDireverApiBeheer") == 1; }, 5000));
  model->load();
  // The model becomes idle while the first load is still waiting, so an overtaken load does not
  // count as work in progress.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->enabled() && model->idle(); }, 10000));
  release.set_value();
  // A dropped answer gives no sign to wait for, so the test allows it some time to arrive. Had it
  // been used, the service would be off and the rows gone.
  QTest::qWait(200);
  EXPECT_TRUE(model->enabled()) << "the late answer of the first load replaced the newer one";
  EXPECT_EQ(model->rows().size(), 2);
}

// Kees has a key but no account: his key cell says so, and neither his
// double click nor the headings open anything for him; the table sorts by
// the clicked column.
TEST_F(CodingApiModelTest, APersonWithoutAnAccountShowsNoAccountAndADoubleClickOpensNothing) {
  // No account has this address, so Kees stays without one although the answer below holds a key
  // for him.
  extraEmployees = {{"e3", DocumentData{{"naam", DocumentValue("Kees")}, {"email", DocumentValue("kees@school.nl")}}}};
  management = JSONValue::parse(R"({"integratie": {"enabled": true, "provisioningStatus": "", "openAiProjectId": ""},
      "sleutels": [{"id": "k-piet", "actorId": "e1", "status": "active", "keyPrefix": "sk-12", "budgetCents": 500,
                    "spentCents": 450, "autoRenew": true},
                   {"id": "k-kees", "actorId": "e3", "status": "active", "keyPrefix": "sk-kk", "budgetCents": 500}]})");
  auto model = make();
  model->load();
  ASSERT_TRUE(settled(*model));
  ASSERT_EQ(model->rows().size(), 3);
  const QVariantMap kees = model->rows()[1].toMap();
  ASSERT_EQ(kees.value("id"), "e3");
  // The missing account takes precedence over the key: the cell does not show the prefix "sk-kk".
  EXPECT_EQ(kees.value("keyText"), "ADMIN.NO_ACCOUNT");
  EXPECT_TRUE(kees.value("keyMuted").toBool());
  EXPECT_EQ(kees.value("keyIcon"), "");
  model->openRow("e3");
  EXPECT_FALSE(model->budgetOpen());
  // The double click still selects the row, even though no sheet opens.
  EXPECT_EQ(model->selection(), QStringList{"e3"});
  // Piet: 450 of 500 spent (orange), renewed automatically.
  const QVariantMap piet = model->rows()[2].toMap();
  // 450 of 500 is 90 per cent: not under 80, so no accent, and below the whole budget, so no
  // danger.
  EXPECT_EQ(piet.value("tint"), "warning");
  EXPECT_TRUE(piet.value("autoRenew").toBool());
  EXPECT_TRUE(piet.value("budgetShown").toBool());
  EXPECT_FALSE(model->rows()[0].toMap().value("budgetShown").toBool());  // Anna has no key
  // Both selected, one without an account: the sheet opens for Piet alone.
  model->clickRow("e1", true);
  // Row e3 is already selected, so the double click acts on the whole selection. Kees is filtered
  // out for want of an account, and Piet's active key makes it a budget edit.
  model->openRow("e3");
  ASSERT_TRUE(model->budgetOpen());
  EXPECT_EQ(model->budgetTitle(), "ADMIN.DIREVER.EDIT_BUDGET");
  model->closeBudget();

  // The headings: the employees' third column is the school; a click on
  // the budget sorts by spending, a second one the other way round.
  const QVariantList headers = model->headers();
  ASSERT_EQ(headers.size(), 5);
  EXPECT_EQ(headers[2].toMap().value("label"), "ADMIN.SCHOOL");
  EXPECT_TRUE(headers[0].toMap().value("sorted").toBool());
  model->sortBy("budget");
  // Spent cents decide: Anna without a key and Kees without "spentCents" both count as 0, so Piet
  // with 450 comes last, and first once the direction turns.
  EXPECT_EQ(model->rows()[2].toMap().value("id"), "e1");
  model->sortBy("budget");
  EXPECT_EQ(model->rows()[0].toMap().value("id"), "e1");
  EXPECT_TRUE(model->headers()[4].toMap().value("descending").toBool());

  // The project as stored: empty texts stay empty.
  EXPECT_EQ(model->project().value("status"), "");
  EXPECT_EQ(model->project().value("projectId"), "");
}

TEST_F(CodingApiModelTest, TheProjectRowsFallBackAndTheEnableQuestionNamesTheEditionsContacts) {
  auto model = make();
  model->load();
  ASSERT_TRUE(settled(*model));
  // The default answer's "integratie" holds only "enabled", so the status falls back to a dash and
  // the project to the pending text.
  EXPECT_EQ(model->project().value("status"), QString::fromUtf8("\u2013"));
  EXPECT_EQ(model->project().value("projectId"), "ADMIN.DIREVER.OPENAI_PROJECT_PENDING");
  // The texts come back as their keys here, so this checks the three paragraphs, their order and
  // the blank lines between them, not the contact details filled in.
  EXPECT_EQ(model->enableMessage(),
            "ADMIN.DIREVER.ENABLE_CONFIRM_SUBSCRIPTION_COSTS\n\nADMIN.DIREVER.ENABLE_CONFIRM_API_MARKUP\n\n"
            "ADMIN.DIREVER.ENABLE_CONFIRM_CONTACT");
  const QVariantList benefits = model->benefits();
  ASSERT_EQ(benefits.size(), 3);
  EXPECT_EQ(benefits[2].toMap().value("description"), "ADMIN.DIREVER.BENEFIT_MANAGEMENT_SCHOOL");
  EXPECT_EQ(benefits[0].toMap().value("title"), "ADMIN.DIREVER.BENEFIT_COSTS_TITLE");
}

}  // namespace
}  // namespace corvane::app::admin::codingapi
