#pragma once

#include <algorithm>
#include <exception>
#include <stop_token>
#include <set>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_jobs.h"

// What the screens of the administration share: the operation frame
// started on a job, and the selection of a table's rows.
namespace corvane::app::admin {

// Starts `operation(model, stop)` in the operation frame on a job of
// `jobs`: claims busy and clears the messages (false at once, running
// nothing, while another operation holds busy), runs the frame on the job's
// thread and, when the operation completed, puts `notice` (unless empty) in
// the model's notice. `done(completed)` then runs on the GUI thread for
// `context` (false too when the job itself failed); nothing runs once the
// context has gone.
template <class Operation, class Done>
bool startFramed(AdminJobs& jobs, QObject* context, NativeAdminModel& model, Operation operation, Done done,
                 std::string notice = {}) {
  if (!claimFrame(model)) return false;
  NativeAdminModel* target = &model;
  jobs.run(
      context,
      [target, operation = std::move(operation), notice = std::move(notice)](std::stop_token stop) mutable {
        const bool completed = runFramed(*target, [&] { operation(*target, stop); });
        if (completed && !notice.empty()) target->setNotice(notice);
        return completed;
      },
      [done](bool completed) { done(completed); }, [done](std::exception_ptr) { done(false); });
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

// The answers of one screen's loads: each load started has a number, and
// the answer of a load that a later load (or a `drop`) overtook is
// dropped.
class AdminLoads {
 public:
  int start() { return ++generation_; }
  // No answer of a load running now is wanted any more.
  void drop() { ++generation_; }
  bool current(int load) const { return load == generation_; }
  // The load running now (or the last): an operation started meanwhile
  // keeps it, and its answer is wanted while that load is still current.
  int latest() const { return generation_; }

 private:
  int generation_ = 0;
};

// Starts `work(stop)` on a job of `jobs` as a new load of `loads` (a member
// of `context`): `done(result)`, or `failed(error)` when the work threw,
// runs on the GUI thread for `context` only while no later load of `loads`
// has started and no drop came meanwhile. A load claims no busy flag; its
// work guards access itself.
template <class Work, class Done, class Failed>
void startLatestLoad(AdminJobs& jobs, QObject* context, AdminLoads& loads, Work work, Done done, Failed failed) {
  const int load = loads.start();
  AdminLoads* guard = &loads;
  jobs.run(
      context, std::move(work),
      [guard, load, done = std::move(done)](auto result) mutable {
        if (guard->current(load)) done(std::move(result));
      },
      [guard, load, failed = std::move(failed)](std::exception_ptr error) mutable {
        if (guard->current(load)) failed(error);
      });
}

}  // namespace corvane::app::admin
