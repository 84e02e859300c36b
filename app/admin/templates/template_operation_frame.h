#pragma once

#include <utility>

#include <QString>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"

namespace corvane::app::admin {

// An operation of a templates screen (the list or a template's editor) in
// the administration's operation frame (startFramedWhile): the model's busy
// flag and the access guard around `operation(model, stop)` on a job, the
// screen's `working` flag set meanwhile and told in its stateChanged(). Once
// it ends, on the GUI thread: a failure's message, which the frame mapped
// through the administration texts, copied into the screen's `error` (its
// views show it where the failed step is), then `done(completed)`. False,
// changing nothing, while another operation holds the model's busy flag:
// a second operation is refused, never queued.
template <class Operation, class Done>
bool startTemplateOperation(AdminJobs& jobs, AdminSplitScreenState& screen, NativeAdminModel& model, bool& working,
                            QString& error, Operation operation, Done done) {
  NativeAdminModel* admin = &model;
  QString* shown = &error;
  AdminSplitScreenState* told = &screen;
  const bool started = startFramedWhile(
      jobs, &screen, model, working, std::move(operation), [told] { Q_EMIT told->stateChanged(); },
      [admin, shown, done = std::move(done)](bool completed) {
        if (!completed)
          *shown = QString::fromStdString(admin->error().value_or(admin->adminText("FILE.UNAVAILABLE")));
        done(completed);
      });
  if (!started) return false;
  error.clear();
  Q_EMIT screen.stateChanged();
  return true;
}

}  // namespace corvane::app::admin
