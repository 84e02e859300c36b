// The support page's model over the embedded backend: the incidents, the
// ticket's streamed statuses, and a ticket that was not confirmed keeping
// the form for another try.
#include "corvane/backend/local_backend.h"

#include "support/support_model.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QSignalSpy>
#include <QTest>

#include "corvane/backend/functions.h"
#include "corvane/foundation/function_gateway.h"
#include "workspace/tests/workspace_fixture.h"

namespace corvane::support {
namespace {

using core::JSONValue;
using workspace::Destination;

// Runs a SupportModel against handlers registered on the embedded backend. Whatever the model
// hands to its services (delayed steps, copied text) is recorded in the members below, so a test
// can inspect it and decide when a delayed step runs.
class SupportModelTest : public workspace::fixtures::WorkspaceFixture {
 protected:
  // Builds a model for the given claims, staff by default. The text service returns the key
  // itself, so expectations compare catalogue keys, not translations. The services point at the
  // fixture's gateway and workspace and their lambdas capture `this`, so the model must not
  // outlive the fixture; the tests keep it in a local variable.
  std::unique_ptr<SupportModel> makeSupport(const char* claims = R"({"medewerker":true})") {
    SupportModel::Services services;
    services.functions = &gateway;
    services.workspace = workspace.get();
    services.claims = JSONValue::parse(claims);
    services.user = TicketUser{"docent@school.nl", "Docent", "school-a"};
    services.supportEmail = "support@example.org";
    services.text = [](std::string_view key) { return std::string(key); };
    services.language = [] { return std::string("en"); };
    // Stores the step instead of starting a timer. Nothing delayed happens until a test calls the
    // stored function, which keeps the tests free of real waiting for the leave delay.
    services.schedule = [this](std::chrono::milliseconds delay, std::function<void()> then) {
      delays.push_back(delay);
      scheduled.push_back(std::move(then));
    };
    services.copy = [this](const QString& text) { copied.push_back(text.toStdString()); };
    return std::make_unique<SupportModel>(std::move(services));
  }

  // Serves "createTicket": streams `messages`, then answers `result` (or
  // fails when it is null).
  void serveTicket(std::vector<std::string> messages, JSONValue result) {
    // The handler runs after this method has returned, so it captures the messages and the result
    // by value. A later call with the same name puts a new script in place, which the resend test
    // relies on.
    functions().registerHandler(
        "createTicket", [this, messages, result](const JSONValue& data, const backend::CallContext& context) {
          ++ticketCalls;
          requests.push_back(data);
          for (const auto& message : messages) context.sendPartial(JSONValue(message));
          // Thrown after the messages were sent, so the failure arrives in the middle of a stream
          // that has already shown something.
          if (result.isNull()) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "down");
          return result;
        });
  }

  void serveIncidents(const char* answer) {
    // The answer is copied into a string of its own and parsed on each call, as the handler
    // outlives this method's argument. An empty text makes the call fail instead.
    functions().registerHandler("getSupportIncidents",
                                            [this, text = std::string(answer)](const JSONValue&, const backend::CallContext&) {
                                              ++incidentCalls;
                                              if (text.empty())
                                                throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "down");
                                              return JSONValue::parse(text);
                                            });
  }

  // The cast is to a reference, so a backend of another type throws std::bad_cast instead of
  // giving a null pointer.
  backend::LocalFunctions& functions() { return dynamic_cast<backend::LocalBackend&>(*local).localFunctions(); }

  // A form that passes canSubmit: the subject has 18 characters against a minimum of 5, the
  // description 38 against 10, and a category is set.
  static void fill(SupportModel& support) {
    support.setSubject("Inloggen lukt niet");
    support.setCategory("account");
    support.setDetails("Na het inloggen blijft het scherm wit.");
  }

  // Submits and waits for the end; the outcome.
  static bool submitAndWait(SupportModel& support) {
    // The spy is attached before submit(), so a signal sent early is still recorded.
    QSignalSpy done(&support, &SupportModel::submitted);
    EXPECT_TRUE(support.submit());
    // Checked right after submit() returns: the model has to be busy already, before the event
    // loop runs again.
    EXPECT_TRUE(support.submitting());
    EXPECT_TRUE(done.wait(workspace::fixtures::kWaitMs));
    EXPECT_FALSE(support.submitting());
    // The signal's first argument is the outcome. After a timeout the list is empty and this gives
    // false without indexing it; the wait expectation above has then already failed the test, so a
    // timeout cannot pass for an unconfirmed ticket.
    return !done.isEmpty() && done.first().first().toBool();
  }

  static std::vector<std::string> messagesOf(const SupportModel& support) {
    std::vector<std::string> out;
    for (const QString& message : support.statusMessages()) out.push_back(message.toStdString());
    return out;
  }

  // Built from the inherited backend, which has to exist before this member is initialised.
  foundation::FunctionGateway gateway{*local};
  std::unique_ptr<workspace::WorkspaceModel> workspace = makeModel();
  // Counted in the handlers and read from the test body, hence atomic.
  std::atomic<int> ticketCalls{0};
  std::atomic<int> incidentCalls{0};
  std::vector<JSONValue> requests;
  // `delays` and `scheduled` grow together, so the same index in both belongs to one request of
  // the model.
  std::vector<std::chrono::milliseconds> delays;
  std::vector<std::function<void()>> scheduled;
  std::vector<std::string> copied;
};

// Follows one ticket from a filled form to the page leaving, with the request body compared as a
// whole.
TEST_F(SupportModelTest, AConfirmedTicketShowsItsStatusesEmptiesTheFormAndLeaves) {
  serveTicket({"Ticket ontvangen", "Doorgestuurd naar support", "Doorgestuurd naar support"},
              JSONValue::parse(R"({"success":true})"));
  auto support = makeSupport();
  workspace->setDestination(Destination::of(Destination::Kind::support));
  fill(*support);
  EXPECT_TRUE(support->canSubmit());
  QSignalSpy messages(support.get(), &SupportModel::statusMessagesChanged);

  EXPECT_TRUE(submitAndWait(*support));
  // Each message as it came, the same text twice included.
  EXPECT_EQ(messagesOf(*support),
            (std::vector<std::string>{"Ticket ontvangen", "Doorgestuurd naar support", "Doorgestuurd naar support"}));
  // A lower bound, one change per message, so further change signals do not fail the test.
  EXPECT_GE(messages.count(), 3);
  EXPECT_EQ(support->subject(), "");
  EXPECT_EQ(support->category(), "");
  EXPECT_EQ(support->details(), "");
  ASSERT_EQ(requests.size(), 1u);
  // The expected keys stand in another order than ticketRequest sets them, so the comparison
  // relies on JSON equality that ignores key order.
  EXPECT_EQ(requests[0], JSONValue::parse(R"({"subject":"Inloggen lukt niet","category":"account",
      "description":"Na het inloggen blijft het scherm wit.","userEmail":"docent@school.nl","userName":"Docent",
      "tenantId":"school-a","environment":"production"})"));
  EXPECT_EQ(workspace->noticeText(), "APP_MESSAGES.M_9C2FB4A700C4");

  // The page goes after the notice's time, while the user stays on it.
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(delays[0], SupportModel::kLeaveDelay);
  // Still on the page before the stored step runs, so the move to the start page comes from that
  // step and not from the confirmation itself.
  EXPECT_EQ(workspace->destinationName(), "support");
  scheduled[0]();
  EXPECT_EQ(workspace->destinationName(), "start");
}

// The destination changes between the confirmation and the delayed step, so the step has to look
// at where the user is when it runs, not when it was scheduled. The empty message list also shows
// that a ticket without any status can be confirmed.
TEST_F(SupportModelTest, AUserWhoWentElsewhereIsNotMovedAfterTheTicket) {
  serveTicket({}, JSONValue::parse(R"({"success":true})"));
  auto support = makeSupport();
  workspace->setDestination(Destination::of(Destination::Kind::support));
  fill(*support);
  EXPECT_TRUE(submitAndWait(*support));
  workspace->setDestination(Destination::of(Destination::Kind::news));
  ASSERT_EQ(scheduled.size(), 1u);
  scheduled[0]();
  EXPECT_EQ(workspace->destinationName(), "news");
}

// Every way a ticket can end unconfirmed keeps what the user wrote and the
// messages so far, and the same form can be sent again.
TEST_F(SupportModelTest, AnUnconfirmedTicketKeepsTheFormAndCanBeSentAgain) {
  struct Case {
    const char* name;
    JSONValue result;  // null: the stream fails
  };
  // Three different roads to the same end: a result without "success", which decodeTicketSuccess
  // refuses by throwing, a plain false, and a failure after the first message. All have to give
  // the same notice and leave the form alone.
  for (const Case& c : {Case{"no result", JSONValue::parse(R"({"ticketNumber":"T-1"})")},
                        Case{"refused", JSONValue::parse(R"({"success":false})")},
                        Case{"the stream fails", JSONValue()}}) {
    SCOPED_TRACE(c.name);
    serveTicket({"Ticket ontvangen"}, c.result);
    auto support = makeSupport();
    workspace->setDestination(Destination::of(Destination::Kind::support));
    fill(*support);
    EXPECT_FALSE(submitAndWait(*support));
    EXPECT_EQ(support->subject(), "Inloggen lukt niet");
    EXPECT_EQ(support->category(), "account");
    EXPECT_EQ(support->details(), "Na het inloggen blijft het scherm wit.");
    EXPECT_EQ(messagesOf(*support), (std::vector<std::string>{"Ticket ontvangen"}));
    EXPECT_EQ(workspace->noticeText(), "APP_MESSAGES.M_E22CA1869804");
    // No delayed leave may be queued for a ticket that was not confirmed.
    EXPECT_TRUE(scheduled.empty());
    EXPECT_EQ(workspace->destinationName(), "support");

    // Sent again, now confirmed: the messages start over.
    serveTicket({"Opnieuw ontvangen"}, JSONValue::parse(R"({"success":true})"));
    EXPECT_TRUE(submitAndWait(*support));
    EXPECT_EQ(messagesOf(*support), (std::vector<std::string>{"Opnieuw ontvangen"}));
    EXPECT_EQ(support->subject(), "");
    // The confirmed resend has queued a leave step. Without clearing it, the next case would find
    // `scheduled` filled and fail its emptiness check.
    scheduled.clear();
    delays.clear();
  }
}

// The handler goes on to confirm the ticket, yet the outcome has to be false: the object
// {"step":2} has no text, so decodeTicketMessage throws for it, and a later success does not make
// up for that.
TEST_F(SupportModelTest, AMessageThatIsNoTextFailsTheTicket) {
  functions().registerHandler("createTicket", [](const JSONValue&, const backend::CallContext& context) {
    context.sendPartial(JSONValue("Ontvangen"));
    context.sendPartial(JSONValue::parse(R"({"step":2})"));
    return JSONValue::parse(R"({"success":true})");
  });
  auto support = makeSupport();
  fill(*support);
  EXPECT_FALSE(submitAndWait(*support));
  EXPECT_EQ(support->subject(), "Inloggen lukt niet");
}

// Both functions are served although most calls must not happen, so a call that slips through is
// counted. The counters run over the whole test, both models included.
TEST_F(SupportModelTest, NothingIsSentForLearnersIncompleteFormsOrASecondPress) {
  serveTicket({}, JSONValue::parse(R"({"success":true})"));
  serveIncidents(R"({"checkedAt":"2025-03-01T09:30:00Z","incidents":[]})");
  // "admin" alone would make staff, but isStaff tests "leerling" first.
  auto learner = makeSupport(R"({"leerling":true,"admin":true})");
  EXPECT_FALSE(learner->isStaff());
  EXPECT_TRUE(learner->isLearner());
  fill(*learner);
  EXPECT_FALSE(learner->submit());
  learner->loadIncidents();
  // Not loading right after the call means that no request was started for a learner.
  EXPECT_FALSE(learner->incidentsLoading());

  auto staff = makeSupport(R"({"super":true})");
  staff->setSubject("Inloggen lukt niet");
  staff->setDetails("Na het inloggen blijft het scherm wit.");
  EXPECT_FALSE(staff->canSubmit());  // no category
  // The subject itself is fine, so only the missing category holds the form back, and that shows
  // no subject error.
  EXPECT_TRUE(staff->subjectError().isEmpty());
  EXPECT_FALSE(staff->submit());
  staff->setCategory("bug");
  QSignalSpy done(staff.get(), &SupportModel::submitted);
  EXPECT_TRUE(staff->submit());
  // The first ticket is still on its way, so the second press is turned down.
  EXPECT_FALSE(staff->submit());
  ASSERT_TRUE(done.wait(workspace::fixtures::kWaitMs));
  // One call in total: the learner's attempt, the incomplete form and the second press added none.
  EXPECT_EQ(ticketCalls.load(), 1);
  EXPECT_EQ(incidentCalls.load(), 0);
}

// One model loads three answers in turn, so each load also shows what it does to the state left by
// the one before.
TEST_F(SupportModelTest, IncidentsSplitIntoOpenAndHistoryAndAFailureEmptiesThem) {
  serveIncidents(R"({"checkedAt":"2025-03-01T09:30:00.250Z","incidents":[
      {"number":7,"title":"Inloggen traag","summary":"We onderzoeken het.","status":"open","updatedAt":"2025-03-01T10:00:00Z","resolution":""},
      {"number":6,"title":"Oud","summary":"","status":"Open","updatedAt":"","resolution":""},
      {"number":5,"title":"Storing","summary":"","status":"resolved","updatedAt":"","closedAt":"2025-02-01T08:00:00Z","resolution":"Opgelost."}]})");
  auto support = makeSupport();
  QSignalSpy loaded(support.get(), &SupportModel::incidentsLoaded);
  support->loadIncidents();
  EXPECT_TRUE(support->incidentsLoading());
  support->loadIncidents();  // a second start while one runs does nothing
  ASSERT_TRUE(loaded.wait(workspace::fixtures::kWaitMs));
  EXPECT_EQ(incidentCalls.load(), 1);
  EXPECT_FALSE(support->incidentsError());
  ASSERT_EQ(support->openIncidents().size(), 1u);
  EXPECT_EQ(support->openIncidents()[0].number, 7);
  ASSERT_EQ(support->historyIncidents().size(), 2u);
  EXPECT_EQ(support->historyIncidents()[0].number, 6);  // only lower-case "open" is open
  ASSERT_TRUE(support->checkedAt().has_value());
  EXPECT_TRUE(support->checkedAtText().startsWith("SHARED.SUPPORT.CHECKED_AT "));

  const QVariantMap open = support->openIncidentRows().at(0).toMap();
  EXPECT_TRUE(open.value("statusLine").toString().startsWith(QString::fromUtf8("SHARED.SUPPORT.INCIDENT_OPEN \u00B7 SHARED.SUPPORT.UPDATED_AT ")));
  const QVariantList history = support->historyIncidentRows();
  // Incident 6 has an empty updatedAt and no closedAt, so no time parses and the line is the bare
  // state without a separator.
  EXPECT_EQ(history.at(0).toMap().value("statusLine").toString(), "SHARED.SUPPORT.INCIDENT_CLOSED");
  EXPECT_TRUE(history.at(1).toMap().value("statusLine").toString().startsWith(
      QString::fromUtf8("SHARED.SUPPORT.INCIDENT_RESOLVED \u00B7 ")));

  // One incident without its resolution fails the whole answer.
  serveIncidents(R"({"checkedAt":"2025-03-01T09:30:00Z","incidents":[
      {"number":8,"title":"a","summary":"","status":"open","updatedAt":""}]})");
  support->loadIncidents();
  // The same spy serves again: wait() returns on a signal that arrives after it was called, not on
  // the one recorded for the first load.
  ASSERT_TRUE(loaded.wait(workspace::fixtures::kWaitMs));
  EXPECT_TRUE(support->incidentsError());
  // The three incidents of the first load must be gone too, not kept as stale entries next to the
  // error.
  EXPECT_TRUE(support->incidents().empty());
  EXPECT_FALSE(support->checkedAt().has_value());

  // A check time that does not parse leaves the incidents.
  serveIncidents(R"({"checkedAt":"2025-03-01","incidents":[
      {"number":9,"title":"a","summary":"","status":"open","updatedAt":"","resolution":""}]})");
  support->loadIncidents();
  ASSERT_TRUE(loaded.wait(workspace::fixtures::kWaitMs));
  EXPECT_FALSE(support->incidentsError());
  EXPECT_EQ(support->incidents().size(), 1u);
  EXPECT_TRUE(support->checkedAtText().isEmpty());
}

TEST_F(SupportModelTest, CopyCancelAndANewChat) {
  auto support = makeSupport();
  workspace->setDestination(Destination::of(Destination::Kind::support));
  support->copyEmail();
  EXPECT_EQ(copied, (std::vector<std::string>{"support@example.org"}));
  EXPECT_EQ(workspace->noticeText(), "APP_MESSAGES.M_0A74D258B286");
  support->cancel();
  EXPECT_EQ(workspace->destinationName(), "start");
  // cancel() has moved to the start page, so the support page is set again to make the next move
  // visible.
  workspace->setDestination(Destination::of(Destination::Kind::support));
  support->openChat();
  // A second press must end in the same state as one: the start page, with the composer's focus
  // still pending.
  support->openChat();
  EXPECT_EQ(workspace->destinationName(), "start");
  ASSERT_TRUE(workspace->pendingCommand().has_value());
  EXPECT_EQ(workspace->pendingCommand()->kind, workspace::WorkspaceCommand::Kind::focusComposer);
}

TEST_F(SupportModelTest, ThePageLeavesWhenSupportIsNotAllowed) {
  answer(workspace::kClosedModeCallable, JSONValue::parse(R"({"geslotenModus":false,"supportAllowed":false})"));
  auto support = makeSupport();
  workspace->setDestination(Destination::of(Destination::Kind::support));
  support->checkAccess();
  // The first check has to wait, as the policy's answer comes back through the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->destinationName() == "start"; }, workspace::fixtures::kWaitMs));
  // Known already: the next visit leaves at once.
  workspace->setDestination(Destination::of(Destination::Kind::support));
  auto again = makeSupport();
  again->checkAccess();
  // Checked without waiting: the new model must leave inside checkAccess() itself, using an answer
  // it did not fetch.
  EXPECT_EQ(workspace->destinationName(), "start");
}

}  // namespace
}  // namespace corvane::support
