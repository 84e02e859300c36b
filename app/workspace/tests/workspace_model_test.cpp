/*
 * Runs a real WorkspaceModel on the fixture's local backend, stores and recording runner, and
 * checks what it shows, what it keeps and what it passes on. Models built within one test share
 * the same preferences, so a second model reveals what the first one stored. Answers from
 * callables and cloud records arrive later, through the Qt event loop, so tests wait for a
 * condition before they check results. Timed retries depend on the manual clock and move only when
 * a test advances it.
 */
#include <QSignalSpy>
#include <QTest>

#include "corvane/testing/loopback_http_server.h"
#include "workspace/workspace_user.h"
#include "workspace_fixture.h"

namespace corvane::workspace {
namespace {

using namespace std::chrono_literals;
using fixtures::kWaitMs;

class WorkspaceModelTest : public fixtures::WorkspaceFixture {};

TEST_F(WorkspaceModelTest, AFreshModelStartsOnTheStartScreen) {
  auto model = makeModel();
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::start));
  EXPECT_EQ(model->place(), ChatPlace::defaultFolder());
  EXPECT_FALSE(model->pendingCommand());
  EXPECT_FALSE(model->notice());
  EXPECT_TRUE(model->localModels().empty());
  EXPECT_FALSE(model->ollamaConnected());
  EXPECT_FALSE(model->offlineMode());
  EXPECT_FALSE(model->offlineModeAllowed());
  // The default folder has this label as long as no work folder has been chosen.
  EXPECT_EQ(model->placeLabel(model->place()), "No folder");
  // A project that cannot be found is shown as a single ellipsis character.
  EXPECT_EQ(model->placeLabel(ChatPlace::project("gone")), "\u2026");
  // Backslashes count as separators and a trailing one is ignored, so the label is Docs and not an
  // empty string.
  EXPECT_EQ(model->placeLabel(ChatPlace::folder("a\\b\\Docs\\")), "Docs");

  chatmodel::ChatMessage last;
  last.id = "m1";
  model->setLastMessage("c1", &last);
  ASSERT_NE(model->lastMessage("c1"), nullptr);
  EXPECT_EQ(model->lastMessage("c1")->id, "m1");
  // A null pointer removes the chat's entry.
  model->setLastMessage("c1", nullptr);
  EXPECT_EQ(model->lastMessage("c1"), nullptr);
}

TEST_F(WorkspaceModelTest, FilesHandedToANewChatWaitOnTheStartPageWithTheComposerFocused) {
  auto model = makeModel();
  // Starting from an open chat makes the move to the start screen visible.
  model->openChat("c1");
  QSignalSpy pending(model.get(), &WorkspaceModel::pendingChatFilesChanged);
  // Builds a file whose name is its id plus .txt, so a gives a.txt.
  const auto file = [](const std::string& id) {
    foundation::CloudFileStore::Uploaded uploaded;
    uploaded.id = id;
    return foundation::PendingChatFile{uploaded, id + ".txt"};
  };

  model->startChatWith({file("a"), file("b"), file("c")});
  ASSERT_EQ(model->pendingChatFiles().size(), 3u);
  EXPECT_EQ(model->pendingChatFiles()[0].file.id, "a");
  EXPECT_EQ(model->pendingChatFiles()[2].name, "c.txt");
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::start));
  const WorkspaceCommand focus{WorkspaceCommand::Kind::focusComposer, InspectorPanel::changes};
  EXPECT_EQ(model->pendingCommand(), focus);
  // Three files handed over together are announced once.
  EXPECT_EQ(pending.count(), 1);

  // A second hand-over replaces the list; the focus command already
  // pending is left as it is.
  QSignalSpy commands(model.get(), &WorkspaceModel::pendingCommandChanged);
  model->startChatWith({file("d")});
  ASSERT_EQ(model->pendingChatFiles().size(), 1u);
  EXPECT_EQ(model->pendingChatFiles()[0].file.id, "d");
  EXPECT_EQ(commands.count(), 0);

  // Emptying an empty list tells no one.
  model->setPendingChatFiles({});
  // Read after the first emptying, which did change the list because it still held d. The second
  // call is the one that must stay silent.
  const int before = pending.count();
  model->setPendingChatFiles({});
  EXPECT_EQ(pending.count(), before);
}

TEST_F(WorkspaceModelTest, TheUserComesFromTheSignedInContext) {
  app::session::SignedInContext context;
  context.uid = "u7";
  context.tenant.tenant = "school-b";
  context.session.schoolID = "s1";
  context.realRoles = {"leerling"};
  const WorkspaceUser u = workspaceUserFrom(context, foundation::DesktopBrand::school, "velmora-prod");
  EXPECT_EQ(u.uid, "u7");
  EXPECT_EQ(u.tenant, "school-b");
  EXPECT_EQ(u.schoolId, std::optional<std::string>("s1"));
  // Compared with the context's own result and not a fixed list, so the test follows whatever
  // roles and teacher status the context derives from the real roles.
  EXPECT_EQ(u.roles, context.roles());
  EXPECT_EQ(u.isDocent, context.isDocent());
  EXPECT_EQ(u.backendProjectId, "velmora-prod");
}

TEST_F(WorkspaceModelTest, OfflineModeIsKeptPerUserAndTenantAndEveryAssignmentRestartsTheList) {
  cloudChat("c1", {{"titel", "Wolk"}});
  {
    auto model = makeModel();
    // The listener delivers the stored chat through the event loop. Without this wait the list
    // could be empty for that reason, and the check after the switch would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 1; }, kWaitMs));
    model->setOfflineMode(true);
    EXPECT_TRUE(model->chats()->cloudChats().empty());
  }
  // The first model is gone by now, so the value can only come from the preferences.
  auto again = makeModel();
  EXPECT_TRUE(again->offlineMode());
  EXPECT_TRUE(again->chats()->cloudChats().empty());
  EXPECT_FALSE(again->chats()->listening());
  // One model differs in tenant and the next in uid, which shows that both are part of what the
  // setting is kept under.
  EXPECT_FALSE(makeModel(false, "u1", "school-b")->offlineMode());
  EXPECT_FALSE(makeModel(false, "u2", "school-a")->offlineMode());

  // The same value again: stored and restarted, nobody told.
  QSignalSpy spy(again.get(), &WorkspaceModel::offlineModeChanged);
  // Moves the limit away from its usual 60, so finding 60 again after the assignment proves that
  // the list was restarted.
  again->chats()->start(false, 200);
  again->setOfflineMode(true);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(again->chats()->limit(), 60);
  EXPECT_FALSE(again->chats()->listening());
}

TEST_F(WorkspaceModelTest, InspectorStatePersistsPerUserTenantAndChat) {
  auto model = makeModel();
  EXPECT_EQ(model->inspectorState("c1"), InspectorState{});
  model->setInspectorState({InspectorPanel::files, true}, "c1");
  // The first model is still alive here, so the state must have been written at once and not when
  // the window closes.
  EXPECT_EQ(makeModel()->inspectorState("c1"), (InspectorState{InspectorPanel::files, true}));
  EXPECT_EQ(makeModel(false, "u1", "school-b")->inspectorState("c1"), InspectorState{});
  EXPECT_EQ(makeModel()->inspectorState("c2"), InspectorState{});

  // The browser's show request opens the inspector of the run's chat on it
  // while that chat is shown, without storing it; on the start screen or
  // with another chat shown it changes nothing.
  model->requestBrowserPanel("c2");
  EXPECT_EQ(model->inspectorState("c2"), InspectorState{});
  model->setDestination(Destination::chat("c2"));
  // The shown chat is c2, so a request for c3 must touch neither of them.
  model->requestBrowserPanel("c3");
  EXPECT_EQ(model->inspectorState("c2"), InspectorState{});
  EXPECT_EQ(model->inspectorState("c3"), InspectorState{});
  model->requestBrowserPanel("c2");
  EXPECT_EQ(model->inspectorState("c2"), (InspectorState{InspectorPanel::browser, true}));
  // A fresh model sees the default state: the request changed this window and not the preferences.
  EXPECT_EQ(makeModel()->inspectorState("c2"), InspectorState{});
}

// The files tab's shown file per chat: in memory only, told only when an
// entry really changes, and removed by an empty path.
TEST_F(WorkspaceModelTest, TheShownFileIsKeptPerChatForTheWindowOnly) {
  auto model = makeModel();
  QSignalSpy changed(model.get(), &WorkspaceModel::shownFileChanged);
  EXPECT_EQ(model->shownFile("c1"), "");
  model->setShownFile("c1", "/src/a.js");
  model->setShownFile("c1", "/src/a.js");
  model->setShownFile("c2", "notes.md");
  // Three assignments but two changes, because the second one repeats the path that c1 already
  // has.
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(model->shownFile("c1"), "/src/a.js");
  EXPECT_EQ(model->shownFile("c2"), "notes.md");
  model->setShownFile("c1", "");
  // There is no entry for c3 to remove, so the count rises by one for c1 alone, from 2 to 3.
  model->setShownFile("c3", "");
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(model->shownFile("c1"), "");
  EXPECT_EQ(model->shownFile("c2"), "notes.md");
  // A new window starts without any.
  EXPECT_EQ(makeModel()->shownFile("c2"), "");
}

TEST_F(WorkspaceModelTest, ClosedModeIsCheckedAtEveryAssignmentOfAGatedSection) {
  // Permissions left out of the answer count as denied; assistants below relies on that.
  answer(kClosedModeCallable, core::JSONValue::parse(R"({"fileUploadAllowed":true})"));
  auto model = makeModel();
  QSignalSpy moved(model.get(), &WorkspaceModel::destinationChanged);
  model->setDestination(Destination::of(Destination::Kind::files));
  // The count rises inside the handler, before the answer is back in the model, so the wait also
  // asks for the check to have ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls(kClosedModeCallable) == 1 && !model->closedMode()->checking(); }, kWaitMs));
  // Assigning the section shown again asks again but tells nobody; an
  // ungated section asks nothing.
  model->setDestination(Destination::of(Destination::Kind::files));
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls(kClosedModeCallable) == 2 && !model->closedMode()->checking(); }, kWaitMs));
  EXPECT_EQ(moved.count(), 1);
  model->setDestination(Destination::of(Destination::Kind::knowledge));
  // There is no event to wait for when nothing should happen, so a fixed pause gives an unwanted
  // call time to show up.
  QTest::qWait(100);
  EXPECT_EQ(calls(kClosedModeCallable), 2);
  EXPECT_EQ(moved.count(), 2);

  // A denied section sends the user back to the start screen.
  model->setDestination(Destination::of(Destination::Kind::assistants));
  // This assignment asks a third time, and the answer without assistants sends the model back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->destination() == Destination::of(Destination::Kind::start); }, kWaitMs));
  EXPECT_EQ(calls(kClosedModeCallable), 3);
  EXPECT_TRUE(model->closedMode()->fileUpload());
  EXPECT_FALSE(model->closedMode()->assistants());
}

TEST_F(WorkspaceModelTest, AGatedSectionWaitsWhileClosedModeChecksOrForbidsIt) {
  answer(kClosedModeCallable, core::JSONValue::parse(R"({"fileUploadAllowed":true})"));
  auto model = makeModel();
  EXPECT_FALSE(model->waitsForClosedMode());  // the start screen is not gated
  QSignalSpy gate(model.get(), &WorkspaceModel::closedModeGateChanged);
  model->setDestination(Destination::of(Destination::Kind::files));
  // Checked before the event loop runs again, so no answer can have come in yet.
  EXPECT_TRUE(model->waitsForClosedMode());  // nothing allowed before the answer
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->closedMode()->checking() && calls(kClosedModeCallable) == 1; }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->waitsForClosedMode(); }, kWaitMs));
  // At least one signal for starting to wait and one for ending it; further ones in between are
  // allowed.
  EXPECT_GE(gate.count(), 2);
  // A forbidden section waits until the workspace leaves it.
  model->setDestination(Destination::of(Destination::Kind::transcription));
  // The earlier answer already lacks transcription, so the section waits from the start, also
  // while the new check is under way.
  EXPECT_TRUE(model->waitsForClosedMode());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->destination() == Destination::of(Destination::Kind::start); }, kWaitMs));
  EXPECT_FALSE(model->waitsForClosedMode());
  model->setDestination(Destination::of(Destination::Kind::knowledge));
  EXPECT_FALSE(model->waitsForClosedMode());
}

TEST_F(WorkspaceModelTest, UnreachableBackendIsRetriedEveryMinuteUntilEachCheckAnsweredOnce) {
  auto model = makeModel(true);
  // Nothing is scripted yet, so both callables fail as unavailable. One sleeper on the clock means
  // that the round is over and the loop waits for its retry; the clock must not be advanced before
  // that, or the retry would not be due.
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls(kOfflinePolicyCallable) == 1 && clock.sleepers() == 1; }, kWaitMs));
  EXPECT_EQ(calls(kClosedModeCallable), 1);
  // Nothing gated is offered until closed mode answers: knowledge and groups.
  EXPECT_EQ(model->visibleNavigation().size(), 2u);

  answer(kClosedModeCallable, allAllowed());
  // In the second round closed mode answers and the policy still fails, so the loop goes to sleep
  // once more.
  clock.advance(60s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls(kOfflinePolicyCallable) == 2 && clock.sleepers() == 1; }, kWaitMs));
  EXPECT_EQ(calls(kClosedModeCallable), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->closedMode()->transcription(); }, kWaitMs));
  EXPECT_EQ(model->visibleNavigation().size(), 5u);

  answer(kOfflinePolicyCallable, core::JSONValue::parse(R"({"success":true,"data":{"offlineModeAllowed":true}})"));
  clock.advance(60s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->offlineModeAllowed(); }, kWaitMs));
  EXPECT_EQ(calls(kClosedModeCallable), 2);  // answered once: not asked again
  // Two failures and one answer make three calls, while closed mode needed a single retry and
  // stays at two.
  EXPECT_EQ(calls(kOfflinePolicyCallable), 3);
  // The grant is kept for the next window.
  EXPECT_TRUE(makeModel()->offlineModeAllowed());
}

TEST_F(WorkspaceModelTest, AccessChecksLeftForLaterWaitForTheirStartAndRunOnce) {
  auto s = services(true);
  // Background checks are on, yet the access checks are held back until startAccessChecks is
  // called.
  s.accessChecksLater = true;
  auto model = std::make_unique<WorkspaceModel>(user(), std::move(s));
  // The command policy is still read at once; closed mode allows nothing
  // while nobody has asked.
  QTest::qWait(50);
  EXPECT_EQ(calls(kClosedModeCallable), 0);
  EXPECT_EQ(calls(kOfflinePolicyCallable), 0);
  EXPECT_EQ(model->visibleNavigation().size(), 2u);

  answer(kClosedModeCallable, allAllowed());
  model->startAccessChecks();
  model->startAccessChecks();  // one loop, not two
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->closedMode()->transcription(); }, kWaitMs));
  // The policy has no script, so its check fails and the loop stays asleep for a retry. A second
  // loop would show up as another call and another sleeper.
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls(kOfflinePolicyCallable) == 1 && clock.sleepers() == 1; }, kWaitMs));
  EXPECT_EQ(calls(kClosedModeCallable), 1);
  EXPECT_EQ(model->visibleNavigation().size(), 5u);
}

TEST_F(WorkspaceModelTest, ADeniedOfflinePolicySwitchesOfflineModeOff) {
  auto first = makeModel();
  // Stores offline mode as on, so that the model made further down starts with it.
  first->setOfflineMode(true);
  answer(kClosedModeCallable, allAllowed());
  // The permission is the text yes and not a boolean, and that does not count as a grant.
  answer(kOfflinePolicyCallable, core::JSONValue::parse(R"({"success":true,"data":{"offlineModeAllowed":"yes"}})"));
  auto model = makeModel(true);
  // The stored choice holds until the policy has answered.
  EXPECT_TRUE(model->offlineMode());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->offlineMode(); }, kWaitMs));
  EXPECT_FALSE(model->offlineModeAllowed());
  // A new model starts online, so the switch was stored too and did not just change the open
  // window.
  EXPECT_FALSE(makeModel()->offlineMode());
}

TEST_F(WorkspaceModelTest, SupportIsOfferedOnlyOnceTheCheckAllowsIt) {
  answer(kClosedModeCallable, allAllowed());
  // Background checks are off here, so the answer can only come from the watch started below.
  auto model = makeModel();
  EXPECT_FALSE(model->supportAllowed());
  model->watchSupportAccess();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->supportAllowed() == true; }, kWaitMs));
  // Support is added as the last entry of the navigation.
  EXPECT_EQ(model->roleNavigationEntries().back().destination, Destination::of(Destination::Kind::support));
}

TEST_F(WorkspaceModelTest, SubmittingObeysTheChatsToolSettingsAndFolder) {
  cloudChat("c1", {{"titel", "Met tools"},
                   {"workingDirectory", "/elsewhere"},
                   {"toolSettings", foundation::RecordFields{{"webSearch", true}, {"shell", false}}}});
  auto model = makeModel();
  // The chat's settings and folder come from its record, so the record has to be loaded before the
  // submit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 1; }, kWaitMs));
  std::optional<bool> accepted;
  model->submit("Ga door", "c1", {"stap 1"}, [&](bool ok) { accepted = ok; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return accepted.has_value(); }, kWaitMs));
  EXPECT_TRUE(*accepted);
  ASSERT_EQ(runner.submissions.size(), 1u);
  const auto& sent = runner.submissions[0];
  // The keys come out sorted, with shell before webSearch, although the record was written the
  // other way round.
  EXPECT_EQ(sent.toolSettings.jsonString(), R"({"shell":false,"webSearch":true})");
  EXPECT_EQ(sent.folder, std::optional<std::string>("/elsewhere"));
  // The chat names no model, so the user's single cloud model is used.
  EXPECT_EQ(sent.model.identifier, "gpt-test");
  EXPECT_EQ(sent.seedTodos, std::vector<std::string>{"stap 1"});

  // A running chat is refused before anything is read.
  runner.running.insert("c1");
  accepted.reset();
  model->submit("Nog een", "c1", {}, [&](bool ok) { accepted = ok; });
  // Checked without running the event loop: a refusal reaches the callback before submit returns.
  EXPECT_EQ(accepted, std::optional<bool>(false));
}

// Steps that run only when the test moves them on.
class SteppedScheduler final : public Scheduler {
 public:
  // The delay is ignored; a step waits until runAll is called.
  void after(std::chrono::milliseconds, std::function<void()> step) override { steps.push_back(std::move(step)); }
  void runAll() {
    // The list is moved out before it is run, so a step that schedules another one adds it to the
    // fresh list and does not disturb the loop. The new step waits for the next runAll.
    auto due = std::move(steps);
    steps.clear();
    for (auto& step : due) step();
  }
  std::vector<std::function<void()>> steps;
};

TEST_F(WorkspaceModelTest, TheWindowsFollowUpsGoOutAfterASuccessfulRunAndWaitAfterAFailedOne) {
  cloudChat("c1", {{"titel", "Vervolg"}});
  SteppedScheduler scheduler;
  auto settings = services();
  // The model keeps a plain pointer, so the scheduler is declared before the model and outlives
  // it.
  settings.scheduler = &scheduler;
  std::vector<std::pair<std::string, bool>> ended;
  settings.runEnded = [&](const std::string& chatId, bool succeeded, bool) { ended.emplace_back(chatId, succeeded); };
  WorkspaceModel model(user(), std::move(settings));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.chats()->cloudChats().size() == 1; }, kWaitMs));
  FollowUpQueue& queue = model.followUps();
  EXPECT_TRUE(queue.items().empty());
  EXPECT_FALSE(queue.hasSend());
  // Sends through submit, so a queued prompt gets the same checks and chat settings as a typed
  // one, and the queue hears through done whether it was accepted.
  queue.setSend([&model](const std::string& chatId, const std::string& text, std::function<void(bool)> done) {
    model.submit(text, chatId, {}, std::move(done));
  });
  ASSERT_TRUE(queue.add("Nu de conclusie", "c1"));
  ASSERT_TRUE(queue.add("Dan de bronnen", "c1"));

  // A failed run pauses the chat's queue and sends nothing.
  model.runDidEnd("c1", false);
  EXPECT_TRUE(queue.isPaused("c1"));
  // Runs whatever may have been scheduled, so the empty list below shows that nothing was sent and
  // not that a step was still due.
  scheduler.runAll();
  EXPECT_TRUE(runner.submissions.empty());

  // A successful one sends the first prompt as a typed one of that chat.
  model.runDidEnd("c1", true);
  EXPECT_FALSE(queue.isPaused("c1"));
  scheduler.runAll();
  // The step only begins the submit, which reads the chat first, so the submission arrives a
  // little later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return runner.submissions.size() == 1; }, kWaitMs));
  EXPECT_EQ(runner.submissions[0].text, "Nu de conclusie");
  EXPECT_EQ(runner.submissions[0].chatId, "c1");
  // One successful end sends one prompt; the second waits for the next end.
  ASSERT_EQ(queue.itemsOf("c1").size(), 1u);
  EXPECT_EQ(queue.itemsOf("c1")[0].text, "Dan de bronnen");
  // The window's own hook still hears of every end.
  EXPECT_EQ(ended, (std::vector<std::pair<std::string, bool>>{{"c1", false}, {"c1", true}}));
}

TEST_F(WorkspaceModelTest, APlanIsCarriedOutThroughSubmitWithTheChatsToolSettings) {
  cloudChat("c1", {{"titel", "Plan"}, {"toolSettings", foundation::RecordFields{{"shell", false}}}});
  auto model = makeModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 1; }, kWaitMs));
  agent::AgentPlan plan;
  plan.goal = "Essay";
  plan.steps = {"Bronnen zoeken", "Schrijven"};
  model->executePlan(plan, "c1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return runner.submissions.size() == 1; }, kWaitMs));
  // The chat leaves plan mode as part of carrying out the plan.
  EXPECT_EQ(runner.leftPlanMode, std::vector<std::string>{"c1"});
  const auto& sent = runner.submissions[0];
  // The opening words come from the English texts that the fixture chooses, and the plan follows
  // after an empty line.
  EXPECT_TRUE(sent.text.starts_with("Carry out this plan step by step.\n\n"));
  // The steps also go along as the run's first to-do items, unchanged and in order.
  EXPECT_EQ(sent.seedTodos, plan.steps);
  EXPECT_EQ(sent.toolSettings.jsonString(), R"({"shell":false})");
}

TEST_F(WorkspaceModelTest, GoalsNotifyOnceStopOnPauseAndClearWithANotice) {
  std::vector<std::string> reached;
  auto s = services();
  s.goalReached = [&](const std::optional<std::string>&, const std::string& chatId) { reached.push_back(chatId); };
  WorkspaceModel model(user(), s);
  agent::DesktopGoal goal;
  goal.chatId = "c1";
  goal.text = "Af";
  model.updateGoal(goal);
  goal.status = agent::DesktopGoal::Status::achieved;
  model.updateGoal(goal);
  model.updateGoal(goal);
  // The goal was updated three times, but it turned achieved just once, and the repeated status is
  // not reported again.
  EXPECT_EQ(reached, std::vector<std::string>{"c1"});

  runner.running.insert("c2");
  model.setGoalStatus(agent::DesktopGoal::Status::paused, "c2");
  // No run is active in c3, so pausing its goal must not ask the runner to stop anything.
  model.setGoalStatus(agent::DesktopGoal::Status::paused, "c3");
  EXPECT_EQ(runner.stops, (std::vector<std::pair<std::string, std::string>>{{"c2", "goal_paused"}}));
  model.clearGoal("c1");
  EXPECT_FALSE(model.goal("c1"));
  // The notice goes to the runner here.
  EXPECT_EQ(runner.notices, std::vector<std::string>{"The goal was removed."});
}

TEST_F(WorkspaceModelTest, LocalModelsComeFromTheLocalServerAndTheirAbsenceIsSaid) {
  // No server: an empty list and a note saying so.
  agent::OllamaClient nobody("http://127.0.0.1:9");
  // Gives the model a runtime whose client points at a port where the test expects nothing to
  // listen.
  BasicRuntimeAccess unreachable(*store, nullptr, &nobody);
  auto s = services();
  s.runtime = &unreachable;
  WorkspaceModel none(user(), s);
  QSignalSpy changed(&none, &WorkspaceModel::localModelsChanged);
  none.refreshLocalModels();
  // The list is empty before and after, so there is no change in it to wait for; the pause gives
  // the failed request time to end.
  QTest::qWait(300);
  EXPECT_TRUE(none.localModels().empty());
  EXPECT_EQ(none.localModelsNote().toStdString(), "No local model server answered, so there are no local models to choose.");

  corvane::testing::LoopbackServer server;
  const core::HttpHeaders json = {{"Content-Type", "application/json"}};
  server.route("GET", "/api/version", corvane::testing::LoopbackServer::respond(200, R"({"version":"0.6.2"})", json));
  server.route("GET", "/api/tags", corvane::testing::LoopbackServer::respond(200, R"({"models":[{"name":"llama3"},{"name":"qwen3-vl:4b-instruct"}]})", json));
  // The same details are returned for both models, since the route does not look at which one was
  // asked for.
  server.route("POST", "/api/show", corvane::testing::LoopbackServer::respond(200, R"({"capabilities":["tools"],"model_info":{"llama.context_length":4096}})", json));
  agent::OllamaClient client(server.baseUrl());
  BasicRuntimeAccess withServer(*store, nullptr, &client);
  // The same services are used again, with just the runtime replaced.
  s.runtime = &withServer;
  WorkspaceModel model(user(), s);
  model.refreshLocalModels();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.localModels().size() == 2; }, kWaitMs));
  EXPECT_TRUE(model.ollamaConnected());
  // The id is the provider's prefix followed by the name that the server gave.
  EXPECT_EQ(model.localModels()[0].id(), "ollama:llama3");
  EXPECT_EQ(model.localModels()[0].provider, "Ollama");
  EXPECT_TRUE(model.localModelsNote().isEmpty());
  model.setOfflineMode(true);
  // Nothing was chosen for c9. Offline, the cloud model is passed over, and of the two local ones
  // the second in the list is picked.
  EXPECT_EQ(model.model(std::string("c9"))->identifier, "qwen3-vl:4b-instruct");
}

TEST_F(WorkspaceModelTest, ChoosingAWorkFolderRefusesTheHomeFolderAndSystemFolders) {
  auto model = makeModel();
  const char* home = std::getenv("HOME");
  // Has to stop the test, because building a string from a null pointer below is undefined.
  ASSERT_NE(home, nullptr);
  // The picks are used in order: the home folder goes to the new chat, the system folder to the
  // choice of a work folder.
  folderPicks = {std::string(home), std::string("/etc")};
  model->newChatInChosenFolder();
  ASSERT_TRUE(model->notice());
  EXPECT_NE(model->notice()->find("thuismap"), std::string::npos);
  model->chooseWorkFolder();
  EXPECT_EQ(model->notice(), std::optional<std::string>("This folder cannot be used as the work folder."));
  // Neither refused folder may be left behind among the roots that the store allows.
  EXPECT_TRUE(store->allowedRoots().empty());

  std::filesystem::create_directories(dir.path() / "Essay");
  // Both earlier picks were used up, so the list is filled again with a folder that exists.
  folderPicks = {(dir.path() / "Essay").string()};
  model->chooseWorkFolder();
  EXPECT_EQ(model->notice(), std::optional<std::string>("New chats now work in Essay."));
  EXPECT_EQ(model->placeLabel(model->place()), "Essay");
}

}  // namespace
}  // namespace corvane::workspace
