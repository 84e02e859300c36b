// The chat screen's observable models: they notify only on real changes and
// read time from the injected clock.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "chatscreen/chat_page_model.h"
#include "chatscreen/follow_up_panel_model.h"
#include "chatscreen/goal_row_model.h"
#include "chatscreen/run_progress_model.h"
#include "chatscreen/start_view_model.h"
#include "chatscreen/tests/chatscreen_test_support.h"
#include "manual_scheduler.h"
#include "workspace/qt_scheduler.h"
#include "workspace/workspace_services.h"

namespace corvane::chatscreen {
namespace {

using namespace std::chrono_literals;

using fixtures::english;

// Drives the chat screen's models directly from C++, with no QML loaded, and checks what their
// getters return and how often their signals fire. Inputs are under the test's control: time moves
// only when a manual clock or scheduler is advanced, apart from one test that uses the real Qt
// event loop, and texts come from the English lookup. The follow-up tests put the panel over a
// real FollowUpQueue, so an action on the panel is judged by the queue's resulting rows. Signal
// spies are created just before the steps they count, since a spy records nothing that happened
// earlier.
TEST(RunProgressModelTest, ElapsedSecondsAndLongWaitFromTheClock) {
  core::ManualClock clock;
  RunProgressModel model(clock, english(), clock.now());
  QSignalSpy changed(&model, &RunProgressModel::changed);
  EXPECT_EQ(model.elapsedText(), "0 s");
  clock.advance(400ms);
  model.refresh();
  EXPECT_EQ(changed.count(), 0);  // still 0 s: nobody is told
  // Together with the first step this makes 400 + 8600 = 9000 ms since the start, hence "9 s". No
  // output has been reported in that time, so the wait already counts as long.
  clock.advance(8600ms);
  model.refresh();
  EXPECT_EQ(model.elapsedText(), "9 s");
  EXPECT_TRUE(model.longWait());
  EXPECT_EQ(model.stopText(), QString::fromStdString(english()("PENDING_MESSAGE.STOP_GENERATION")));
  EXPECT_FALSE(model.stopText().isEmpty());
  // There is no refresh() after this call: setting the time of the last output is enough by itself
  // to change longWait().
  model.setLastChunkAt(clock.now());  // output ends the long wait at once
  EXPECT_FALSE(model.longWait());
  QSignalSpy stops(&model, &RunProgressModel::stopRequested);
  model.stop();
  EXPECT_EQ(stops.count(), 1);
}

TEST(GoalRowModelTest, ShowsTheCountAndNotifiesOnChange) {
  GoalRowModel model;
  QSignalSpy changed(&model, &GoalRowModel::changed);
  EXPECT_FALSE(model.hasGoal());
  GoalRowModel::Goal goal{"Finish the essay", {{"Outline", true}, {"Draft", false}, {"Sources", false}}, GoalStatus::active};
  model.setGoal(goal);
  // An equal goal set a second time must stay silent, so the count below is 1 and not 2.
  model.setGoal(goal);
  EXPECT_EQ(changed.count(), 1);
  // One of the three criteria is marked done, which gives "1/3".
  EXPECT_EQ(model.progressText(), "1/3");
  EXPECT_EQ(model.symbol(), "flag");
  EXPECT_EQ(model.criteria().size(), 3);
}

TEST(FollowUpPanelModelTest, ActsOnTheChatsQueue) {
  testing::ManualScheduler scheduler;
  core::SequenceUuidSource ids;
  FollowUpQueue queue(scheduler, {}, ids);
  FollowUpPanelModel panel(queue, "c", english());
  // Passes the queue's change callback on to the panel. The lambda holds the panel by reference,
  // so it must not be called once the panel is gone.
  queue.onItemsChanged = [&] { panel.queueItemsChanged(); };
  QSignalSpy changed(&panel, &FollowUpPanelModel::itemsChanged);
  queue.add("first", "c");
  queue.add("second", "c");
  queue.add("other chat", "d");
  EXPECT_EQ(panel.count(), 2);
  EXPECT_EQ(panel.title(), "Queued prompts (2)");
  // The id is read before the move because a row index stops pointing at the same prompt once the
  // order changes, while the id stays with it.
  const QString second = panel.items()[1].toMap()["id"].toString();
  panel.moveUp(second);
  EXPECT_EQ(panel.items()[0].toMap()["text"].toString(), "second");
  panel.remove(second);
  EXPECT_EQ(panel.count(), 1);
  // Three adds, one move and one removal make five. The add for chat "d" is among them, although
  // it leaves the panel's own count at 2.
  EXPECT_EQ(changed.count(), 5);
}

// The header: never paused while the chat runs, even when its queue is held.
TEST(FollowUpPanelModelTest, HeaderFollowsTheRunAndThePause) {
  // One row of the truth table for running and queue pause, with the header symbol and the text
  // key expected for it.
  struct Case {
    bool running;
    bool queuePaused;
    const char* symbol;
    const char* statusKey;
  };
  // All four combinations are listed. Running wins over the pause: {true, true} expects the same
  // header as {true, false}, and only {false, true} shows the pause symbol.
  const std::vector<Case> cases{
      {true, true, "clock.arrow.circlepath", "FOLLOW_UP_QUEUE.HINT"},
      {true, false, "clock.arrow.circlepath", "FOLLOW_UP_QUEUE.HINT"},
      {false, true, "pause.circle", "FOLLOW_UP_QUEUE.PAUSED"},
      {false, false, "clock.arrow.circlepath", "FOLLOW_UP_QUEUE.IDLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.statusKey) + (c.running ? " running" : " idle"));
    testing::ManualScheduler scheduler;
    core::SequenceUuidSource ids;
    FollowUpQueue queue(scheduler, {}, ids);
    FollowUpPanelModel panel(queue, "c", english());
    queue.add("first", "c");
    // The argument names the chats that are held; in the other cases the queue keeps its initial,
    // unpaused state.
    if (c.queuePaused) queue.setPaused({"c"});
    panel.setRunning(c.running);
    EXPECT_EQ(panel.paused(), !c.running && c.queuePaused);
    EXPECT_EQ(panel.headerSymbol(), c.symbol);
    // Both sides go through the same lookup, so rewording a text does not break the test. The
    // check for a non-empty text that follows is needed because two empty strings would also
    // compare equal.
    EXPECT_EQ(panel.statusText().toStdString(), english()(c.statusKey));
    EXPECT_FALSE(panel.statusText().isEmpty());
    EXPECT_EQ(panel.showsSendNow(), !c.running);
  }
}

TEST(FollowUpPanelModelTest, TheRunEndingRedrawsTheHeader) {
  testing::ManualScheduler scheduler;
  core::SequenceUuidSource ids;
  FollowUpQueue queue(scheduler, {}, ids);
  FollowUpPanelModel panel(queue, "c", english());
  queue.add("first", "c");
  queue.setPaused({"c"});
  panel.setRunning(true);
  // Created after setRunning(true), so only the change caused by the run ending is counted. The
  // queue was held all along; paused() turns true at that moment because the run no longer masks
  // it.
  QSignalSpy header(&panel, &FollowUpPanelModel::pausedChanged);
  panel.setRunning(false);
  EXPECT_EQ(header.count(), 1);
  EXPECT_EQ(panel.headerSymbol(), "pause.circle");
}

TEST(FollowUpPanelModelTest, MoveButtonsOnlyForTwoPromptsOrMore) {
  testing::ManualScheduler scheduler;
  core::SequenceUuidSource ids;
  FollowUpQueue queue(scheduler, {}, ids);
  FollowUpPanelModel panel(queue, "c", english());
  queue.add("first", "c");
  // The queue now holds two prompts but chat "c" only one, which shows that the buttons depend on
  // the panel's own chat and not on the whole queue.
  queue.add("other chat", "d");
  EXPECT_FALSE(panel.showsMoveButtons());
  queue.add("second", "c");
  EXPECT_TRUE(panel.showsMoveButtons());
}

// The edit field: Return stores the draft (trimmed; blank removes the
// prompt), Escape stores nothing, send now sends the stored text.
TEST(FollowUpPanelModelTest, EditingStoresOnReturnAndDropsOnEscape) {
  testing::ManualScheduler scheduler;
  core::SequenceUuidSource ids;
  FollowUpQueue queue(scheduler, {}, ids);
  std::vector<std::string> sent;
  // Stands in for the real sending: it records the text and reports success before it returns, so
  // the queue gets its answer within the same call.
  queue.setSend([&](const std::string&, const std::string& text, std::function<void(bool)> done) {
    sent.push_back(text);
    done(true);
  });
  FollowUpPanelModel panel(queue, "c", english());
  queue.add("first", "c");
  queue.add("second", "c");
  const QString first = panel.items()[0].toMap()["id"].toString();
  const QString second = panel.items()[1].toMap()["id"].toString();

  panel.beginEdit(first);
  EXPECT_EQ(panel.editing(), first);
  EXPECT_EQ(panel.draft(), "first");
  // The spaces at both ends go when the draft is stored, while the one inside the text stays.
  panel.setDraft("  first, shorter  ");
  panel.submitEdit();
  EXPECT_TRUE(panel.editing().isEmpty());
  EXPECT_EQ(panel.items()[0].toMap()["text"].toString(), "first, shorter");

  // Escape keeps the stored text; editing again reloads it.
  panel.beginEdit(first);
  panel.setDraft("never stored");
  panel.cancelEdit();
  EXPECT_EQ(panel.items()[0].toMap()["text"].toString(), "first, shorter");
  panel.beginEdit(first);
  EXPECT_EQ(panel.draft(), "first, shorter");

  // Another row takes the field and drops the unsaved draft.
  panel.setDraft("unsaved");
  // beginEdit() on another row does not submit the open one; it replaces both the edited id and
  // the draft.
  panel.beginEdit(second);
  EXPECT_EQ(panel.editing(), second);
  EXPECT_EQ(panel.draft(), "second");

  // Send now on the row being edited sends what is stored.
  panel.setDraft("not this");
  // The draft reads "not this" while the stored text is still "second". The recorded text below
  // shows that the draft plays no part in sending.
  panel.sendNow(second);
  // Lets the scheduler run the work that is due at once, without moving time on. The result is
  // read only after this step.
  scheduler.advance(0ms);
  EXPECT_EQ(sent, (std::vector<std::string>{"second"}));

  // Only spaces: the prompt goes.
  panel.beginEdit(first);
  panel.setDraft("   ");
  panel.submitEdit();
  // Nothing is left: "second" went out through send now, and "first" was removed by its blank
  // draft.
  EXPECT_EQ(panel.count(), 0);
  // An unknown row opens no field.
  panel.beginEdit("gone");
  EXPECT_TRUE(panel.editing().isEmpty());
}

// Uses the real scheduler in place of the manual one, to show that a delivery reaches the send
// function through Qt's event loop.
TEST(QtSchedulerTest, DeliversAFollowUpOnTheEventLoop) {
  workspace::QtScheduler scheduler;
  FollowUpQueue queue(scheduler);
  std::vector<std::string> sent;
  queue.setSend([&](const std::string&, const std::string& text, std::function<void(bool)> done) {
    sent.push_back(text);
    done(true);
  });
  queue.add("next", "c");
  // The prompt has been waiting since add(); the end of the chat's run is what sets its delivery
  // going.
  queue.runEnded("c", true, false);
  EXPECT_TRUE(sent.empty());  // never synchronously
  // qWaitFor() processes events while it waits, which gives the scheduled delivery its chance to
  // run. It returns as soon as the condition holds, or false after 5000 ms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sent.empty(); }, 5000));
  EXPECT_EQ(sent, (std::vector<std::string>{"next"}));
}

TEST(StartViewModelTest, PlacesAndOfflineState) {
  StartViewModel model(english());
  // The work folder is passed both as the default root and among the other folders, yet it gets a
  // single row. The list is therefore work at index 0, checked as the default place, and site at
  // index 1.
  model.setPlaces({{"p1", "Thesis"}}, "/home/ann/work", {"/home/ann/site", "/home/ann/work"},
                  workspace::ChatPlace::defaultFolder(), "work");
  ASSERT_EQ(model.folders().size(), 2);
  EXPECT_EQ(model.folders()[0].toMap()["label"].toString(), "work  (default)");
  EXPECT_TRUE(model.folders()[0].toMap()["checked"].toBool());
  QSignalSpy chosen(&model, &StartViewModel::placeChosen);
  // Only the first of these three calls changes the place. The second picks the folder already
  // chosen, and index 7 lies beyond the two rows, so one signal is expected.
  model.chooseFolder(1);
  model.chooseFolder(1);
  model.chooseFolder(7);
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_EQ(model.place(), workspace::ChatPlace::folder("/home/ann/site"));
  model.chooseProject("p1");
  EXPECT_EQ(model.placeSymbol(), "shippingbox");

  model.setOffline(true, false, 0);
  EXPECT_TRUE(model.offlineShowsRetry());
  QSignalSpy refresh(&model, &StartViewModel::refreshRequested);
  // The first call asks for a refresh and turns checking() on, which blocks the second one until
  // checkFinished().
  model.retry();
  model.retry();  // disabled while checking
  EXPECT_EQ(refresh.count(), 1);
  EXPECT_TRUE(model.checking());
  // The server is now reported as running with two models, so there is nothing left to retry and
  // the button goes.
  model.setOffline(true, true, 2);
  model.checkFinished();
  EXPECT_FALSE(model.checking());
  EXPECT_FALSE(model.offlineShowsRetry());
}

TEST(ChatPageModelTest, InspectorWidthIsThePreferenceClampedToThePage) {
  // Stands in for the saved preference, which the page reads and writes through the two lambdas
  // below. Empty means that no width was ever saved.
  std::optional<double> stored;
  GoalRowModel goal;
  ChatPageModel page("chat-1", english(), &goal, nullptr,
                     {[&] { return stored; }, [&](double w) { stored = w; }});
  EXPECT_EQ(page.inspectorWidth(), 520);  // the default at 1200 points
  page.setAvailableWidth(600);
  EXPECT_EQ(page.inspectorWidth(), 320);
  EXPECT_FALSE(stored);  // clamping writes nothing
  page.setAvailableWidth(1200);
  page.beginInspectorDrag();
  // Dragging by a negative distance widens the inspector. Each distance counts from the width at
  // beginInspectorDrag(): 520 + 100 = 620, whereas adding up the steps would give 670.
  page.dragInspector(-50);
  page.dragInspector(-100);  // measured from the same start
  page.endInspectorDrag();
  EXPECT_EQ(stored, 620);
  stored = 700;
  // A reset writes the default of 520 over the saved 700; it does not empty the preference.
  page.resetInspectorWidth();
  EXPECT_EQ(stored, 520);
}

// Builds page entries with only an id, which identifies a row, and a status, which can change
// while the row stays.
QVariantList pageEntries(std::initializer_list<std::pair<const char*, const char*>> messages) {
  QVariantList list;
  for (const auto& [id, status] : messages) list.push_back(QVariantMap{{"id", id}, {"status", status}});
  return list;
}

// The message list changes row by row: older exchanges join at the top, a
// new one at the end, a changed status updates its row in place.
TEST(ChatPageModelTest, MessageListInsertsUpdatesAndRemovesOnlyWhatChanged) {
  ChatPageModel page("chat-1", english(), nullptr, nullptr, {});
  QAbstractListModel& list = *page.messageList();
  QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
  // Reads the ids through the list model's own data(), the way a view does, so the order checked
  // is the one on screen.
  auto ids = [&] {
    QStringList shown;
    for (int row = 0; row < list.rowCount(); ++row)
      shown << list.data(list.index(row), Qt::UserRole).toMap()["id"].toString();
    return shown.join(",");
  };

  // Two rows arrive as one range, so there is one signal and not two.
  page.setMessages(pageEntries({{"m3", "afgerond"}, {"m4", "bezig"}}));
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(ids(), "m3,m4");

  page.setMessages(pageEntries({{"m1", "afgerond"}, {"m2", "afgerond"}, {"m3", "afgerond"}, {"m4", "bezig"}}));
  ASSERT_EQ(inserted.size(), 2);
  // Arguments 1 and 2 of rowsInserted are the first and last new row: m1 and m2 take rows 0 and 1.
  EXPECT_EQ(inserted.last().at(1).toInt(), 0);  // at the top
  EXPECT_EQ(inserted.last().at(2).toInt(), 1);
  EXPECT_TRUE(changed.isEmpty());
  EXPECT_EQ(ids(), "m1,m2,m3,m4");

  // Two changes in one call: m4 gets a new status at row 3, and m5 is added at row 4.
  page.setMessages(pageEntries({{"m1", "afgerond"}, {"m2", "afgerond"}, {"m3", "afgerond"}, {"m4", "afgerond"},
                                {"m5", "bezig"}}));
  ASSERT_EQ(inserted.size(), 3);
  EXPECT_EQ(inserted.last().at(1).toInt(), 4);  // at the end
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 3);  // m4 finished in place
  EXPECT_EQ(list.data(list.index(3), Qt::UserRole).toMap()["status"].toString(), "afgerond");

  // A restore takes the latest ones away.
  page.setMessages(pageEntries({{"m1", "afgerond"}, {"m2", "afgerond"}}));
  ASSERT_EQ(removed.size(), 1);
  // m3, m4 and m5 leave as the single range 2 to 4.
  EXPECT_EQ(removed.last().at(1).toInt(), 2);
  EXPECT_EQ(removed.last().at(2).toInt(), 4);
  EXPECT_EQ(ids(), "m1,m2");
  // Covers every setMessages() call above. A model reset would make a view discard its rows and
  // build them again.
  EXPECT_TRUE(reset.isEmpty());
  EXPECT_EQ(page.messages(), pageEntries({{"m1", "afgerond"}, {"m2", "afgerond"}}));
}

TEST(ChatPageModelTest, OlderExchangesAreAskedForOnlyWhileThereAreSome) {
  ChatPageModel page("chat-1", english(), nullptr, nullptr, {});
  QSignalSpy asked(&page, &ChatPageModel::olderRequested);
  QSignalSpy notified(&page, &ChatPageModel::hasOlderChanged);
  // Nothing older has been announced yet, so the request is dropped without a signal.
  page.showOlder();
  EXPECT_TRUE(asked.isEmpty());
  page.setHasOlder(true);
  page.setHasOlder(true);
  EXPECT_EQ(notified.size(), 1);
  page.showOlder();
  EXPECT_EQ(asked.size(), 1);
}

TEST(ChatPageModelTest, TitleAndOfflineBadge) {
  // Nothing here sets an offline state except the chat id, so the "Offline" subtitle comes from
  // that id alone.
  ChatPageModel page("offline-1", english(), nullptr, nullptr, {});
  EXPECT_EQ(page.title(), "New chat");
  EXPECT_EQ(page.subtitle(), "Offline");
  // The title deliberately looks like a text key. It must come back unchanged and not be
  // translated to "New chat".
  page.setDocumentTitle("CHAT.NEW_CHAT");  // a stored title is shown verbatim
  EXPECT_EQ(page.title(), "CHAT.NEW_CHAT");
}

}  // namespace
}  // namespace corvane::chatscreen
