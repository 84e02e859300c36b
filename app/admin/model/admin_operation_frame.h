#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"

// The operation frame of the administration, one for every screen and
// operation: the model's busy flag (one operation at a time), the access
// guard before and after the operation, and a failure's message (mapped
// through the administration texts) in the model's error. The screens'
// side, which starts the frame on a job, is admin/shell/admin_screen_support.h.
namespace corvane::app::admin {

// Holds the model's busy flag for an operation that runs on the calling
// thread and gives it back however the operation ends. Throws unavailable()
// when another operation holds it.
class AdminBusyClaim {
 public:
  explicit AdminBusyClaim(NativeAdminModel& model) : model_(model) {
    if (!model_.claimBusy()) throw unavailable("another administration operation is running");
  }
  ~AdminBusyClaim() { model_.setBusy(false); }
  AdminBusyClaim(const AdminBusyClaim&) = delete;
  AdminBusyClaim& operator=(const AdminBusyClaim&) = delete;

 private:
  NativeAdminModel& model_;
};

// The body of the frame once busy is claimed, on the job's thread: the
// guard at `level`, the operation, the guard again; a failure of any puts
// its message in the model's error while `wanted()` holds as it fails (the
// failure of an operation whose answer nobody waits for any more shows
// nowhere), and `shown` then holds that message. Busy is given back here,
// not on the GUI thread, so a screen closed meanwhile never leaves the
// model busy. Returns whether the operation completed.
template <class Operation, class Wanted>
bool runFramedWhileWanted(NativeAdminModel& model, Operation&& operation, Wanted&& wanted,
                          std::optional<std::string>& shown, AccessLevel level = AccessLevel::administrators()) {
  bool completed = false;
  try {
    model.ensureAccess(level);
    std::forward<Operation>(operation)();
    model.ensureAccess(level);
    completed = true;
  } catch (...) {
    if (wanted()) {
      shown = model.errorMessage(std::current_exception());
      model.setError(shown);
    }
  }
  model.setBusy(false);
  return completed;
}

// runFramedWhileWanted for an operation whose failure always shows.
template <class Operation>
bool runFramed(NativeAdminModel& model, Operation&& operation, AccessLevel level = AccessLevel::administrators()) {
  std::optional<std::string> shown;
  return runFramedWhileWanted(model, std::forward<Operation>(operation), [] { return true; }, shown, level);
}

// The frame of an operation that answers its caller on the calling thread
// (its screen shows a failure in a place of its own): busy held for it
// (unavailable() while another operation holds it) and given back however
// it ends, the guard at `level` before and after it. Returns the
// operation's answer; a failure reaches the caller.
template <class Operation>
auto runHeld(NativeAdminModel& model, Operation&& operation, AccessLevel level = AccessLevel::administrators()) {
  AdminBusyClaim busy(model);
  model.ensureAccess(level);
  auto answer = std::forward<Operation>(operation)();
  model.ensureAccess(level);
  return answer;
}

// Claims busy and clears the messages for an operation about to start;
// false, leaving the messages, while another operation holds busy.
inline bool claimFrame(NativeAdminModel& model) {
  if (!model.claimBusy()) return false;
  model.setError(std::nullopt);
  model.setNotice(std::nullopt);
  return true;
}

// The whole frame on the calling thread: claims busy and clears the
// messages (false at once, running nothing, while another operation holds
// busy), then runFramed. Returns whether the operation ran and completed.
template <class Operation>
bool runInFrame(NativeAdminModel& model, Operation&& operation, AccessLevel level = AccessLevel::administrators()) {
  if (!claimFrame(model)) return false;
  return runFramed(model, std::forward<Operation>(operation), level);
}

// The whole frame on the calling thread, for an operation that blocks
// where it is called (on a job's thread): claims busy and clears the
// messages (false at once, running nothing, while another operation holds
// busy), runs the frame and, when the operation completed, puts `notice`
// (unless empty) in the model's notice. Returns whether it completed.
template <class Operation>
bool runClaimedFrame(NativeAdminModel& model, Operation&& operation, std::string notice = {},
                     AccessLevel level = AccessLevel::administrators()) {
  if (!claimFrame(model)) return false;
  const bool completed = runFramed(model, std::forward<Operation>(operation), level);
  if (completed && !notice.empty()) model.setNotice(std::move(notice));
  return completed;
}

// The access guard at `level` before and after `operation` on the calling
// thread, for the calls of a screen that keeps its own busy state and
// messages: what the operation returns; the guard's or the operation's
// failure passes on.
template <class Operation>
auto runGuarded(NativeAdminModel& model, Operation&& operation, AccessLevel level = AccessLevel::administrators()) {
  model.ensureAccess(level);
  auto result = std::forward<Operation>(operation)();
  model.ensureAccess(level);
  return result;
}

}  // namespace corvane::app::admin
