#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_jobs.h"
#include "corvane/foundation/file_failure.h"

// What the screens of the administration share: the operation frame
// started on a job (an operation, one per item of a batch, or one with the
// screen's own working flag, its failure also shown by the screen), the
// read whose stale answer is dropped, and the selection of a table's rows
// with the ids a row's menu applies to.
namespace corvane::app::admin {

// Whether the answer of an operation in the frame is still wanted, asked
// with its job's stop on the job's thread as it fails and with no stop on
// the GUI thread as it ends: startFramed's default wants every answer, so
// that a failure shows even when its screen has gone meanwhile.
struct AnswerAlwaysWanted {
  bool operator()(std::stop_token) const { return true; }
};

// Starts `operation(model, stop)` in the operation frame on a job of
// `jobs`: claims busy and clears the messages (false at once, running
// nothing, while another operation holds busy), runs the frame at `level`
// on the job's thread and, when the operation completed, puts `notice`
// (unless empty) in the model's notice. `done(completed)` then runs on the
// GUI thread for `context` (false too when the job itself failed); nothing
// runs once the context has gone. A failure reaches the model's error only
// while `wanted` holds (thread-safe): one put there before the answer was
// dropped is taken back as it ends, unless another message replaced it.
template <class Operation, class Done, class Wanted = AnswerAlwaysWanted>
bool startFramed(AdminJobs& jobs, QObject* context, NativeAdminModel& model, AccessLevel level, Operation operation,
                 Done done, std::string notice = {}, Wanted wanted = {}) {
  if (!claimFrame(model)) return false;
  NativeAdminModel* target = &model;
  struct Ended {
    bool completed = false;
    std::optional<std::string> shown;  // the failure put in the model's error
  };
  jobs.run(
      context,
      [target, level, operation = std::move(operation), notice = std::move(notice), wanted](std::stop_token stop) mutable {
        Ended ended;
        ended.completed = runFramedWhileWanted(
            *target, [&] { operation(*target, stop); }, [&] { return wanted(stop); }, ended.shown, level);
        if (ended.completed && !notice.empty()) target->setNotice(notice);
        return ended;
      },
      [target, done, wanted](Ended ended) {
        if (ended.shown && !wanted(std::stop_token()) && target->error() == ended.shown) target->setError(std::nullopt);
        done(ended.completed);
      },
      [done](std::exception_ptr) { done(false); });
  return true;
}

// The same at the administrators' level.
template <class Operation, class Done>
bool startFramed(AdminJobs& jobs, QObject* context, NativeAdminModel& model, Operation operation, Done done,
                 std::string notice = {}) {
  return startFramed(jobs, context, model, AccessLevel::administrators(), std::move(operation), std::move(done),
                     std::move(notice));
}

// Marks a screen's own working state as an operation of it starts (`on`)
// or ends: a flag, or a count of its operations whose answer is not
// handled yet.
inline void markWorking(bool& working, bool on) { working = on; }
inline void markWorking(int& running, bool on) { running += on ? 1 : -1; }

// A screen's or sheet's operation in the frame (startFramed at `level`):
// `working` (a flag or a count, markWorking) is marked while it runs,
// `changed()` tells each change of it, and `done(completed)` follows once
// it is cleared. False, changing nothing, when it did not start.
template <class Working, class Operation, class Changed, class Done, class Wanted = AnswerAlwaysWanted>
bool startFramedWhile(AdminJobs& jobs, QObject* context, NativeAdminModel& model, Working& working,
                      Operation operation, Changed changed, Done done, std::string notice = {},
                      AccessLevel level = AccessLevel::administrators(), Wanted wanted = {}) {
  Working* flag = &working;
  const bool started = startFramed(
      jobs, context, model, level, std::move(operation),
      [flag, changed, done](bool completed) {
        markWorking(*flag, false);
        changed();
        done(completed);
      },
      std::move(notice), std::move(wanted));
  if (!started) return false;
  markWorking(working, true);
  changed();
  return true;
}

// startFramedWhile for a screen or sheet that shows a failure in a place of
// its own (beside the administration's message bar): `error` is cleared as
// the operation starts and, when it did not complete, holds the frame's
// message of it (the model's error, through the administration texts)
// before `done(completed)` runs, which tells that change itself. `wanted`
// as for startFramed.
template <class Working, class Operation, class Changed, class Done, class Wanted = AnswerAlwaysWanted>
bool startFramedShown(AdminJobs& jobs, QObject* context, NativeAdminModel& model, Working& working, QString& error,
                      Operation operation, Changed changed, Done done, std::string notice = {},
                      Wanted wanted = {}) {
  NativeAdminModel* target = &model;
  QString* shown = &error;
  const bool started = startFramedWhile(
      jobs, context, model, working, std::move(operation), changed,
      [target, shown, done](bool completed) {
        if (!completed)
          *shown = QString::fromStdString(target->error().value_or(target->adminText("FILE.UNAVAILABLE")));
        done(completed);
      },
      std::move(notice), AccessLevel::administrators(), std::move(wanted));
  if (!started) return false;
  error.clear();
  changed();
  return true;
}

// How a batch of startFramedCounted leaves the model's messages.
enum class BatchMessages {
  // Cleared once as the batch starts: a failure's message stays in the
  // model's error while the rest go on.
  kept,
  // Cleared before each item: the model holds the last item's outcome.
  lastItem,
};

// Starts `operation(model, item, stop)` for each of `items`, one after
// another on one job of `jobs`, each in an operation frame of its own at
// the administrators' level: an item met while another operation holds
// busy is passed over, a failed item never stops the rest, and a stop ends
// the run. `done(completed)` then runs on the GUI thread for `context`: the
// number of items that ran and completed, or nullopt when the job itself
// failed.
template <class Item, class Operation, class Done>
void startFramedCounted(AdminJobs& jobs, QObject* context, NativeAdminModel& model, std::vector<Item> items,
                        Operation operation, Done done, BatchMessages messages = BatchMessages::kept) {
  if (messages == BatchMessages::kept) {
    model.setError(std::nullopt);
    model.setNotice(std::nullopt);
  }
  NativeAdminModel* target = &model;
  jobs.run(
      context,
      [target, items = std::move(items), operation = std::move(operation), messages](std::stop_token stop) mutable {
        std::size_t completed = 0;
        for (const auto& item : items) {
          if (stop.stop_requested()) break;
          const bool claimed = messages == BatchMessages::lastItem ? claimFrame(*target) : target->claimBusy();
          if (claimed && runFramed(*target, [&] { operation(*target, item, stop); })) ++completed;
        }
        return completed;
      },
      [done](std::size_t completed) { done(std::optional<std::size_t>(completed)); },
      [done](std::exception_ptr) { done(std::optional<std::size_t>()); });
}

// startFramedCounted with the messages cleared once, `done(all)` told
// whether every item ran and completed (false too when the job itself
// failed).
template <class Item, class Operation, class Done>
void startFramedEach(AdminJobs& jobs, QObject* context, NativeAdminModel& model, std::vector<Item> items,
                     Operation operation, Done done) {
  const std::size_t total = items.size();
  startFramedCounted(jobs, context, model, std::move(items), std::move(operation),
                     [done, total](std::optional<std::size_t> completed) { done(completed == total); });
}

// Starts `work(stop)` on a job of `jobs`, whose answer counts only while
// `current()` holds on the GUI thread for `context` (a later read of the
// screen has not started; an older answer is dropped): then
// `take(answer)`, or `failed(error)` when the work threw.
template <class Work, class Current, class Take, class Failed>
void startWhileCurrent(AdminJobs& jobs, QObject* context, Work work, Current current, Take take, Failed failed) {
  jobs.run(
      context, std::move(work),
      [current, take = std::move(take)](auto answer) mutable {
        if (current()) take(std::move(answer));
      },
      [current, failed = std::move(failed)](std::exception_ptr failure) mutable {
        if (current()) failed(failure);
      });
}

// The read `work(stop)` of a screen under startWhileCurrent, a failure
// given to `failed(text)` as its text.
template <class Work, class Current, class Take, class Failed>
void startRead(AdminJobs& jobs, QObject* context, Work work, Current current, Take take, Failed failed) {
  startWhileCurrent(jobs, context, std::move(work), std::move(current), std::move(take),
                    [failed = std::move(failed)](std::exception_ptr failure) mutable {
                      failed(foundation::nativeErrorMessage(failure));
                    });
}

// Closes the sheet (a child object of the screen) that `sheet` holds: it
// goes once control is back in the event loop, as the view may still be
// reading it, and `sheet` is empty at once. False, changing nothing, when
// no sheet is open.
template <class Sheet>
bool dropSheet(QPointer<Sheet>& sheet) {
  if (!sheet) return false;
  sheet->deleteLater();
  sheet.clear();
  return true;
}

inline std::set<std::string> idSet(const QStringList& ids) {
  std::set<std::string> out;
  for (const auto& id : ids) out.insert(id.toStdString());
  return out;
}

// The selection after a click on row `row` of the rows shown (their ids in
// order): that row alone, the row added or taken away (`toggle`), or the
// rows from the anchor to it (`extend`, added to the selection when also
// toggling). A click that is not a range moves the anchor to its row.
inline std::set<std::string> selectionAfterClick(const std::set<std::string>& selection, std::string& anchor,
                                                 const std::vector<std::string>& shown, int row, bool toggle, bool extend) {
  if (row < 0 || row >= static_cast<int>(shown.size())) return selection;
  const std::string& id = shown[static_cast<std::size_t>(row)];
  if (extend && !anchor.empty()) {
    const auto from = std::find(shown.begin(), shown.end(), anchor);
    if (from != shown.end()) {
      std::set<std::string> range = toggle ? selection : std::set<std::string>{};
      const int start = static_cast<int>(from - shown.begin());
      for (int r = std::min(start, row); r <= std::max(start, row); ++r) range.insert(shown[static_cast<std::size_t>(r)]);
      return range;
    }
  }
  anchor = id;
  if (!toggle) return {id};
  auto next = selection;
  if (!next.erase(id)) next.insert(id);
  return next;
}

// The ids a row's menu applies to, for row `row` of the rows shown whose id
// is `id` ("" outside the rows: none): the selection when the row belongs
// to it or for the toolbar (`row` < 0), else that row alone.
inline QStringList menuIDs(const std::set<std::string>& selection, int row, const std::string& id) {
  QStringList out;
  if (row >= 0 && id.empty()) return out;
  if (row < 0 || selection.contains(id)) {
    for (const auto& selected : selection) out.push_back(QString::fromStdString(selected));
  } else {
    out.push_back(QString::fromStdString(id));
  }
  return out;
}

// The answers of one screen's loads: each load started has a number, and
// the answer of a load that a later load (or a `drop`) overtook is
// dropped. Started and dropped on the GUI thread; current() may be asked
// on a job's thread too.
class AdminLoads {
 public:
  int start() { return ++generation_; }
  // No answer of a load running now is wanted any more.
  void drop() { ++generation_; }
  bool current(int load) const { return load == generation_.load(); }
  // The load running now (or the last): an operation started meanwhile
  // keeps it, and its answer is wanted while that load is still current.
  int latest() const { return generation_.load(); }
  // A later load (or a drop) came after `load`; not so for the number of a
  // load about to start (latest() + 1), taken before it starts.
  bool overtaken(int load) const { return generation_.load() > load; }

 private:
  std::atomic<int> generation_{0};
};

// The answer of an operation in the frame (startFramed's `wanted`) that
// counts while its screen is there and no later load of `loads` (nor a
// drop) overtook `load`: the failure of one the user left or dropped shows
// nowhere. `loads` belongs to the screen whose jobs run the operation.
inline auto wantedUntilOvertaken(const AdminLoads& loads, int load) {
  return [guard = &loads, load](std::stop_token stop) { return !stop.stop_requested() && !guard->overtaken(load); };
}

// Starts `work(stop)` on a job of `jobs` as a new load of `loads` (a member
// of `context`): `done(result)`, or `failed(error)` when the work threw,
// runs on the GUI thread for `context` only while no later load of `loads`
// has started and no drop came meanwhile. A load claims no busy flag; its
// work guards access itself.
template <class Work, class Done, class Failed>
void startLatestLoad(AdminJobs& jobs, QObject* context, AdminLoads& loads, Work work, Done done, Failed failed) {
  const int load = loads.start();
  startWhileCurrent(
      jobs, context, std::move(work), [guard = &loads, load] { return guard->current(load); }, std::move(done),
      std::move(failed));
}

// A screen's load in the operation frame that waits for the frame instead
// of being lost: run(start) calls `start()`, which starts the load in the
// frame or returns false while another operation holds it; refused, the
// load waits and is started again on the GUI thread each time the frame
// is given back, until it starts, drop() or the helper goes. One load waits
// at a time: a later run() takes the place of the waiting one.
class AdminLoadWhenFree {
 public:
  explicit AdminLoadWhenFree(NativeAdminModel& model) : model_(model), state_(std::make_shared<State>()) {
    state_->owner = this;
  }
  ~AdminLoadWhenFree() {
    state_->owner = nullptr;
    stopWatching();
  }
  AdminLoadWhenFree(const AdminLoadWhenFree&) = delete;
  AdminLoadWhenFree& operator=(const AdminLoadWhenFree&) = delete;

  // On the GUI thread. True when the load started at once.
  bool run(std::function<bool()> start) {
    start_ = std::move(start);
    attempt();
    return !waiting();
  }
  bool waiting() const { return static_cast<bool>(start_); }
  void drop() {
    start_ = nullptr;
    stopWatching();
  }

 private:
  // Shared with the observer, which the model may still call on another
  // thread after it was removed; `owner` is read and cleared on the GUI
  // thread only.
  struct State {
    AdminLoadWhenFree* owner = nullptr;
  };

  void attempt() {
    if (!start_) return;
    // Watched before the attempt, so a frame given back right after a
    // refusal is still heard.
    if (!observer_) {
      observer_ = model_.addObserver([state = std::weak_ptr<State>(state_)](NativeAdminModel::Field field) {
        if (field != NativeAdminModel::Field::busy) return;
        postToGuiThread([state] {
          if (const auto shared = state.lock(); shared && shared->owner) shared->owner->attempt();
        });
      });
    }
    if (model_.busy()) return;
    const auto start = start_;
    if (start()) drop();
  }
  void stopWatching() {
    if (observer_) model_.removeObserver(*observer_);
    observer_.reset();
  }

  NativeAdminModel& model_;
  std::shared_ptr<State> state_;
  std::function<bool()> start_;
  std::optional<std::uint64_t> observer_;
};

}  // namespace corvane::app::admin
