/*
 * Drives ChangesModel against a journal and real files in a work folder, then checks the model's
 * state, the text on disk and what reached the trash and submit services. The fixture journals one
 * agent turn with three changed files; a test starts operations on the model and runs the event
 * loop until they report their end. The expected messages are catalogue keys with their
 * parameters, because the lookup is a fake. The later tests cover the service that reloads an open
 * review, a comment added during sending, failures, and operations that overlap.
 */
#include "review/changes_model.h"

#include <gtest/gtest.h>

#include <thread>

#include <QSignalSpy>
#include <QTest>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/testing/gate.h"
#include "journal_test_support.h"
#include "review/review_hub.h"
#include "review/tests/review_test_support.h"

namespace corvane::review {
namespace {

using files::NetFileChange;

using fixtures::fakeText;

// Twenty numbered lines; the agent's version has lines 2 and 18 replaced,
// far enough apart to make two hunks.
std::string numbered(bool edited = false) {
  // Both versions have twenty lines, so old and new numbers stay equal along the file: the
  // replaced line is 2 on either side.
  std::string out;
  for (int i = 1; i <= 20; ++i) {
    if (edited && i == 2) out += "EERSTE\n";
    else if (edited && i == 18) out += "LAATSTE\n";
    else out += "regel " + std::to_string(i) + "\n";
  }
  return out;
}

// Holds the journal, the recorded calls and the switches that the model's services use. The
// services point into this object, so a model built from them must not outlive it.
class ChangesModelTest : public ::testing::Test {
 protected:
  ChangesModelTest() {
    // Three files the agent changed in one turn: a long file edited in two
    // places (two hunks), a new file and a removed one.
    fixture.write(at("mod.txt"), numbered());
    // The files that existed before the turn are written first. new.txt has no earlier text, so
    // its change is a creation, and reverting it means trashing the file.
    fixture.write(at("del.txt"), "weg\n");
    // Members are built before this body runs, so the model already exists when the changes are
    // journalled. It shows none of them until a reload.
    fixture.change("m1", "/mod.txt", numbered(true));
    fixture.change("m1", "/new.txt", "nieuw\n");
    fixture.change("m1", "/del.txt", std::nullopt, agent::FileChangeOperation::trash);
  }

  ChangesModel::Services services() {
    ChangesModel::Services s;
    s.store = &fixture.store();
    s.active = &active;
    // Notes the name and really removes the file, so tests can check both the call and the disk.
    s.trash = [this](const std::filesystem::path& path) {
      trashed.push_back(path.filename().string());
      std::filesystem::remove(path);
    };
    s.account = fixture.chat().account;
    // A refused prompt is recorded as well, so the list counts attempts and not successes. With
    // holdAnswer set, the test itself gives the answer later through heldAnswer.
    s.submit = [this](const std::string& prompt, const std::string& chat, std::function<void(bool)> done) {
      submitted.push_back({prompt, chat});
      if (holdAnswer) {
        heldAnswer = std::move(done);
      } else {
        done(accept);
      }
    };
    s.texts = fakeText;
    return s;
  }
  std::filesystem::path at(const std::string& name) { return fixture.work() / name; }

  // Runs one operation of the model and waits until it has ended.
  template <typename Op>
  void run(Op op) {
    // The assertion below leaves just this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test too. An operation that never calls its callback
    // fails here after the time limit.
    bool done = false;
    op([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
  }
  std::vector<std::string> paths(const ChangesModel& review) {
    std::vector<std::string> out;
    for (const auto& f : review.visibleFiles()) out.push_back(f.path);
    return out;
  }
  NetFileChange file(const ChangesModel& review, const std::string& path) {
    // Searches the whole result and not the visible files, so a filter does not matter. It returns
    // a copy, which stays usable after a reload replaces the result.
    if (review.result()) {
      for (const auto& f : review.result()->files) {
        if (f.path == path) return f;
      }
    }
    ADD_FAILURE() << "not listed: " << path;
    return {};
  }

  files::testing::JournalFixture fixture;
  agent::ActiveRuns active;
  std::vector<std::string> trashed;
  std::vector<std::pair<std::string, std::string>> submitted;
  bool accept = true;
  bool holdAnswer = false;
  std::function<void(bool)> heldAnswer;
  // Declared last, so that the members its services refer to are built before it and destroyed
  // after it.
  ChangesModel model{"chat-1", services()};
};

TEST_F(ChangesModelTest, ANewModelReviewsTheLastTurnWithNothingSelected) {
  EXPECT_EQ(model.scope(), ChangesModel::Scope{});
  EXPECT_FALSE(model.result());
  EXPECT_FALSE(model.selectedPath());
  EXPECT_TRUE(model.filter().isEmpty());
  EXPECT_TRUE(model.comments().empty());
  EXPECT_FALSE(model.loading());
}

TEST_F(ChangesModelTest, ReloadListsTheThreeFilesAndLoadsTheFirstOnesDetail) {
  QSignalSpy loading(&model, &ChangesModel::loadingChanged);
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  // One signal for the start and one for the end.
  EXPECT_EQ(loading.count(), 2);
  EXPECT_FALSE(model.loading());
  ASSERT_TRUE(model.result());
  EXPECT_EQ(model.result()->messageId, "m1");
  // Ordered by path, not in the journalled order of mod, new, del. With nothing selected
  // beforehand, the reload picks the first of them.
  EXPECT_EQ(paths(model), (std::vector<std::string>{"/del.txt", "/mod.txt", "/new.txt"}));
  EXPECT_EQ(model.selectedPath(), "/del.txt");
  ASSERT_TRUE(model.detail());
  EXPECT_EQ(model.detail()->change.path, "/del.txt");
  EXPECT_EQ(model.added(), 3);    // two edited lines and the new file's line
  EXPECT_EQ(model.removed(), 3);  // two edited lines and the removed file's line

  // The selection stays while its file is listed, also when filtered out.
  model.selectFile(QStringLiteral("/mod.txt"));
  // The filter now hides the selected file. The reload must judge the selection by the listed
  // files, not by the visible ones, or it would jump to /new.txt.
  model.setFilter(QStringLiteral("NEW"));
  EXPECT_EQ(paths(model), (std::vector<std::string>{"/new.txt"}));
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  EXPECT_EQ(model.selectedPath(), "/mod.txt");
  ASSERT_TRUE(model.detail());
  EXPECT_EQ(model.hunks().size(), 2u);
}

TEST_F(ChangesModelTest, HunkRevertRestoresOnePlaceAndUndoBringsItBack) {
  // Selected before the first reload, so that the reload loads this file's detail and not that of
  // the first file in the list.
  model.selectFile(QStringLiteral("/mod.txt"));
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  const std::string agentText = fixture.read(at("mod.txt"));
  const auto hunks = model.hunks();
  ASSERT_EQ(hunks.size(), 2u);

  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.revertHunk(0, hunks[0], done); }));
  EXPECT_FALSE(model.busy());
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.HUNK_REVERTED");
  ASSERT_TRUE(model.lastBatch());
  // rfind with position 0 can match at the start alone, which makes this a prefix check.
  EXPECT_EQ(model.lastBatch()->rfind("revert:", 0), 0u);
  const std::string partly = fixture.read(at("mod.txt"));
  EXPECT_NE(partly.find("regel 2\n"), std::string::npos);
  EXPECT_NE(partly.find("LAATSTE"), std::string::npos);
  // The review now shows only the remaining hunk, the file partly reverted.
  EXPECT_EQ(model.hunks().size(), 1u);
  EXPECT_EQ(file(model, "/mod.txt").reverted, NetFileChange::Reverted::partial);

  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.undo(done); }));
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.UNDONE");
  EXPECT_FALSE(model.lastBatch());
  EXPECT_EQ(fixture.read(at("mod.txt")), agentText);
  // A second undo has no batch: nothing happens.
  bool ran = false;
  // Called directly and not through run(), because without a batch the callback is not called and
  // run() would wait until its limit.
  model.undo([&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_FALSE(model.busy());
}

TEST_F(ChangesModelTest, WholeFileRevertsTrashCreatedFilesAndRecreateRemovedOnes) {
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  std::vector<NetFileChange> chosen{file(model, "/new.txt"), file(model, "/del.txt")};
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.revert(chosen, true, done); }));
  // The recreated del.txt counts under REVERTED, the created new.txt under TRASHED; see the parts
  // in revertSummary.
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.REVERTED{count=1} DESKTOP_CHANGE_REVIEW.TRASHED{count=1}");
  EXPECT_EQ(trashed, (std::vector<std::string>{"new.txt"}));
  EXPECT_EQ(fixture.read(at("del.txt")), "weg\n");
  EXPECT_EQ(file(model, "/del.txt").reverted, NetFileChange::Reverted::full);
  // The trashed file is still listed, but there is nothing left to revert.
  EXPECT_FALSE(file(model, "/new.txt").revertible);
}

TEST_F(ChangesModelTest, RevertAllLeavesAConflictingFileAndRevertsTheOthers) {
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  // Someone edited the new file after the agent: it conflicts.
  fixture.write(at("new.txt"), "door de gebruiker\n");
  bool ended = false;
  // revertAll takes no callback, so its end is read from the signal. The signal at the start finds
  // the model busy and leaves the flag false.
  QObject::connect(&model, &ChangesModel::busyChanged, [&] { ended = !model.busy(); });
  model.revertAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  // The two are the edited mod.txt and the recreated del.txt. The conflicting file is neither
  // overwritten nor trashed, as the checks below show.
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.REVERTED{count=2} DESKTOP_CHANGE_REVIEW.CONFLICTS{count=1}");
  ASSERT_TRUE(model.lastBatch());
  EXPECT_EQ(fixture.read(at("mod.txt")), numbered());
  EXPECT_EQ(fixture.read(at("new.txt")), "door de gebruiker\n");
  EXPECT_TRUE(trashed.empty());
}

TEST_F(ChangesModelTest, RevertingNothingIsAFailureAndAHunkWithoutDetailDoesNothing) {
  // An empty list gives the failure text and not the NOTHING_REVERTED that revertSummary has for
  // no files. It also leaves no batch to undo.
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.revert({}, true, done); }));
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.FAILED");
  EXPECT_FALSE(model.lastBatch());

  // This model has never been reloaded, so it has no detail to take a hunk from. The callback
  // stays uncalled, which again rules out run().
  ChangesModel fresh("chat-1", services());
  bool ran = false;
  fresh.revertHunk(0, files::DiffHunk{}, [&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_FALSE(fresh.busy());
  EXPECT_FALSE(fresh.message());
}

TEST_F(ChangesModelTest, ScopesListTurnsNewestFirstWithRevertBatchesCounted) {
  // The first turn lies well before the second.
  fixture.store().db().execute("UPDATE file_changes SET created_at = created_at - 60000 WHERE message_id = 'm1'");
  // The second turn touches new.txt again, so the last turn has one file while the chat as a whole
  // still has three.
  fixture.change("m2", "/new.txt", "tweede\n");
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  EXPECT_EQ(model.result()->messageId, "m2");
  EXPECT_EQ(paths(model), (std::vector<std::string>{"/new.txt"}));
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.revert({file(model, "/new.txt")}, true, done); }));

  // The newest turn is now the revert batch; the last agent turn is still m2.
  EXPECT_EQ(model.result()->messageId, "m2");
  const QVariantList options = model.scopeOptions();
  // The turns start at index 2: the revert batch, then m2, then m1. The batch shows no number, and
  // m2 keeps number 2.
  ASSERT_EQ(options.size(), 5);
  EXPECT_EQ(options[2].toMap()["title"].toString(), QStringLiteral("DESKTOP_CHANGE_REVIEW.REVERT_TURN{files=1}"));
  EXPECT_EQ(options[3].toMap()["title"].toString(), QStringLiteral("DESKTOP_CHANGE_REVIEW.TURN{files=1}{number=2}"));
  EXPECT_EQ(options[4].toMap()["title"].toString(), QStringLiteral("DESKTOP_CHANGE_REVIEW.TURN{files=3}{number=1}"));

  model.setScope(ChangesModel::Scope{ChangesModel::Scope::Kind::chat, {}});
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  // new.txt was changed in both turns and by the revert, yet the chat's scope lists it once.
  EXPECT_EQ(paths(model).size(), 3u);
}

TEST_F(ChangesModelTest, CommentsBecomeTheFeedbackPromptOfTheChat) {
  model.selectFile(QStringLiteral("/mod.txt"));
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  // Rows of the first hunk: context 1, removed 2, added 2, context 3...
  const auto rows = diffRows(model.hunks()[0].oldStart, model.hunks()[0].newStart, model.hunks()[0].lines);
  ASSERT_EQ(rows[1].kind, QStringLiteral("-"));
  ASSERT_EQ(rows[2].kind, QStringLiteral("+"));
  // The arguments are the hunk's index, the row's index within it, both from 0, and the text.
  model.addComment(0, 1, QStringLiteral("  waarom weg? "));
  model.addComment(0, 2, QStringLiteral("Liever kleine letters"));
  // There is no hunk 7, so this adds nothing and the count below stays at two.
  model.addComment(7, 0, QStringLiteral("bestaat niet"));
  ASSERT_EQ(model.comments().size(), 2u);
  EXPECT_EQ(model.comments()[0], (LineComment{"/mod.txt", "DESKTOP_CHANGE_REVIEW.LINE{line=2}", {"regel 2"}, "  waarom weg? "}));
  EXPECT_EQ(model.comments()[1].quote, std::vector<std::string>{"EERSTE"});
  EXPECT_EQ(model.feedbackTitle(), QStringLiteral("DESKTOP_CHANGE_REVIEW.FEEDBACK_TITLE (2)"));

  accept = false;
  model.sendFeedback();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.message().has_value(); }, 5000));
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.FEEDBACK_BUSY");
  // A refused prompt must leave the comments in place, so that they can be sent again.
  EXPECT_EQ(model.comments().size(), 2u);

  accept = true;
  model.sendFeedback();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.comments().empty(); }, 5000));
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.FEEDBACK_SENT");
  // The refused attempt is entry 0, so the accepted prompt is entry 1.
  ASSERT_EQ(submitted.size(), 2u);
  EXPECT_EQ(submitted[1].second, "chat-1");
  EXPECT_EQ(submitted[1].first,
            "DESKTOP_CHANGE_REVIEW.FEEDBACK_HEADER\n\n1. /mod.txt (DESKTOP_CHANGE_REVIEW.LINE{line=2}):\n> regel 2\n"
            "  waarom weg? \n\n2. /mod.txt (DESKTOP_CHANGE_REVIEW.LINE{line=2}):\n> EERSTE\nLiever kleine letters");

  // Removing by an index that is gone removes nothing.
  model.setComments({{"/a", "l", {}, "een"}, {"/b", "l", {}, "twee"}, {"/c", "l", {}, "drie"}});
  // "drie" moves up from index 2 to index 1; index 5 then lies past the end.
  model.removeComment(1);
  model.removeComment(5);
  ASSERT_EQ(model.comments().size(), 2u);
  EXPECT_EQ(model.comments()[1].text, "drie");
}

TEST_F(ChangesModelTest, KeysMoveTheSelectionWithinTheVisibleFiles) {
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  // The reload selected /del.txt, the first file, so one step down reaches /mod.txt.
  EXPECT_TRUE(model.moveSelection(QStringLiteral("j")));
  EXPECT_EQ(model.selectedPath(), "/mod.txt");
  EXPECT_TRUE(model.moveSelection(QStringLiteral("j")));
  // Already on the last file: the key still counts as handled, but the selection stays and does
  // not wrap round.
  EXPECT_TRUE(model.moveSelection(QStringLiteral("j")));
  EXPECT_EQ(model.selectedPath(), "/new.txt");
  EXPECT_TRUE(model.moveSelection(QStringLiteral("k")));
  EXPECT_EQ(model.selectedPath(), "/mod.txt");
  model.setFilter(QStringLiteral("new"));
  EXPECT_FALSE(model.moveSelection(QStringLiteral("j")));  // the selection is hidden
  model.selectFile(QString());
  model.setFilter(QString());
  EXPECT_FALSE(model.moveSelection(QStringLiteral("k")));  // nothing selected
}

}  // namespace
}  // namespace corvane::review

namespace corvane::review {
namespace {

TEST_F(ChangesModelTest, AReviewReloadsWhenTheRunOfItsOwnChatEnds) {
  ChangeReviewService service(services());
  // The caller owns the opened model. It loads by itself, so the test waits for that first load
  // before it goes on.
  std::unique_ptr<ChangesModel> review(service.open("chat-1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return review->result().has_value() && !review->loading(); }, 10000));
  ASSERT_EQ(review->result()->files.size(), 3u);

  // Moves the first turn back in time, so that m2 is clearly the newer one.
  fixture.store().db().execute("UPDATE file_changes SET created_at = created_at - 60000 WHERE message_id = 'm1'");
  fixture.change("m2", "/later.txt", "later\n");
  // Created after the first load has ended, so it counts new loads alone.
  QSignalSpy loads(review.get(), &ChangesModel::loadingChanged);
  Q_EMIT service.runEnded(QStringLiteral("chat-2"));
  // Lets events that are already queued run, so that a reload wrongly started for the other chat
  // would show in the count.
  QTest::qWait(0);
  EXPECT_EQ(loads.count(), 0);
  Q_EMIT service.runEnded(QStringLiteral("chat-1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return review->result() && review->result()->messageId == "m2"; }, 10000));
  EXPECT_EQ(paths(*review), (std::vector<std::string>{"/later.txt"}));
}

}  // namespace
}  // namespace corvane::review

namespace corvane::review {
namespace {

TEST_F(ChangesModelTest, ACommentAddedWhileTheFeedbackIsOnItsWayStays) {
  model.setComments({{"/a", "l", {}, "een"}});
  // Keeps the answer back, which opens a gap between sending and success in which the list can
  // change.
  holdAnswer = true;
  model.sendFeedback();
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(heldAnswer); }, 5000));
  // A copy: the new comment reaches the model through setComments, as an addition to the one being
  // sent.
  auto more = model.comments();
  more.push_back({"/b", "l", {}, "later"});
  model.setComments(more);
  heldAnswer(true);
  // Success removes the comment that was sent and not the whole list; clearing it would lose
  // "later", which was in no prompt.
  ASSERT_EQ(model.comments().size(), 1u);
  EXPECT_EQ(model.comments().front().text, "later");
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.FEEDBACK_SENT");
}

TEST_F(ChangesModelTest, AFailingReloadClearsTheAnswerAndKeepsTheSelection) {
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  ASSERT_TRUE(model.detail());
  // Makes the next read of the journal fail.
  fixture.store().db().execute("DROP TABLE file_changes");
  // The callback must come after a failure as well, or run() would time out here.
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  EXPECT_FALSE(model.result());
  EXPECT_EQ(model.message(), "LOCAL_CHANGES.ERROR");
  EXPECT_EQ(model.selectedPath(), "/del.txt");
  // The old detail stays together with the selection, although the result is gone.
  EXPECT_TRUE(model.detail());
  EXPECT_FALSE(model.loading());
}

TEST_F(ChangesModelTest, UndoOfARevertEditedSinceChangesNothingAndForgetsTheBatch) {
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.revert({file(model, "/mod.txt")}, true, done); }));
  ASSERT_TRUE(model.lastBatch());
  // The file no longer holds what the revert wrote, so undoing would overwrite a newer edit.
  fixture.write(at("mod.txt"), "weer anders\n");
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.undo(done); }));
  EXPECT_EQ(model.message(), "DESKTOP_CHANGE_REVIEW.UNDO_FAILED");
  // The batch is dropped even though the undo failed, so a second undo would find nothing to do.
  EXPECT_FALSE(model.lastBatch());
  EXPECT_EQ(fixture.read(at("mod.txt")), "weer anders\n");
}

}  // namespace
}  // namespace corvane::review

namespace corvane::review {
namespace {

// Two overlapping operations of one kind keep their flag until the last of
// them ends: the first one to end does not say the other is done.
struct OverlapCase {
  // Becomes part of the test's name, where GoogleTest accepts just letters, digits and
  // underscores, and must be unique in the suite.
  const char* name;
  // Getter and signal as member pointers let one test body check both loading and busy.
  bool (ChangesModel::*flag)() const noexcept;
  void (ChangesModel::*changed)();
  // Both operations receive both files and use what they need; the reloads ignore them.
  std::function<void(ChangesModel&, const NetFileChange& mod, const NetFileChange& del, std::function<void()>)> first;
  std::function<void(ChangesModel&, const NetFileChange& mod, const NetFileChange& del, std::function<void()>)> second;
};

// GoogleTest finds this by its name and uses it to print the parameter in its messages.
void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name; }

class ChangesModelOverlapTest : public ChangesModelTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(ChangesModelOverlapTest, TheFlagHoldsUntilTheLastOverlappingOperationEnds) {
  const OverlapCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(run([&](auto done) { model.reload(done); }));
  const NetFileChange mod = file(model, "/mod.txt");
  const NetFileChange del = file(model, "/del.txt");

  // The journal's connection is held, so neither operation can read it
  // until both have started.
  corvane::testing::Gate holding;
  // Both gates are declared before the thread, so they still exist when the thread's destructor
  // joins it.
  corvane::testing::Gate released;
  std::jthread holder([&] {
    fixture.store().db().transaction([&] {
      holding.open();
      released.pass();
    });
  });
  // Waits until the transaction has begun; without this an operation could read the journal before
  // it is held.
  holding.pass();

  std::vector<bool> atEnd;
  QSignalSpy spy(&model, c.changed);
  // Each callback notes the flag as it stands when its own operation ends.
  c.first(model, mod, del, [&] { atEnd.push_back((model.*c.flag)()); });
  c.second(model, mod, del, [&] { atEnd.push_back((model.*c.flag)()); });
  // Keep this a non-fatal check: leaving the test before the gate opens would make the thread's
  // destructor wait for a holder that is never released.
  EXPECT_TRUE((model.*c.flag)());
  released.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return atEnd.size() == 2; }, 10000));
  // Whichever ends first still sees the flag set by the other; the last one sees it cleared.
  EXPECT_EQ(atEnd, (std::vector<bool>{true, false}));
  // One change when the first operation starts and one when the last ends. A signal per operation
  // would make four.
  EXPECT_EQ(spy.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ChangesModelOverlapTest,
    ::testing::Values(
        OverlapCase{"TwoReloads", &ChangesModel::loading, &ChangesModel::loadingChanged,
                    [](ChangesModel& m, const NetFileChange&, const NetFileChange&, std::function<void()> done) {
                      m.reload(std::move(done));
                    },
                    [](ChangesModel& m, const NetFileChange&, const NetFileChange&, std::function<void()> done) {
                      m.reload(std::move(done));
                    }},
        OverlapCase{"TwoReverts", &ChangesModel::busy, &ChangesModel::busyChanged,
                    [](ChangesModel& m, const NetFileChange& mod, const NetFileChange&, std::function<void()> done) {
                      // The two reverts take different files, one edited and one removed, so they
                      // do not compete for the same text on disk.
                      m.revert({mod}, true, std::move(done));
                    },
                    [](ChangesModel& m, const NetFileChange&, const NetFileChange& del, std::function<void()> done) {
                      m.revert({del}, true, std::move(done));
                    }}),
    [](const ::testing::TestParamInfo<OverlapCase>& shown) { return std::string(shown.param.name); });

}  // namespace
}  // namespace corvane::review
