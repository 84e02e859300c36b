#pragma once

#include <exception>
#include <functional>
#include <stop_token>
#include <utility>

#include <QObject>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/templates/template_operations.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// Writes `list` as the template list of `scope` (saveDocumentTemplates) on
// a job of `jobs` for `screen`, whose `working` flag is set meanwhile (told
// in its stateChanged()). On the GUI thread for the screen: once saved the
// flag is cleared and `reload()` follows; a failure goes to
// `failed(error)`, which clears the flag. The list and the template editors
// both save this way.
template <class Reload>
void startTemplateListSave(AdminJobs& jobs, AdminSplitScreenState& screen, bool& working, NativeAdminModel& model,
                           core::JSONValue list, NativeTemplateScope scope, Reload reload,
                           std::function<void(std::exception_ptr)> failed) {
  working = true;
  Q_EMIT screen.stateChanged();
  NativeAdminModel* admin = &model;
  bool* flag = &working;
  jobs.run(
      &screen,
      [admin, list = std::move(list), scope = std::move(scope)](std::stop_token stop) {
        saveDocumentTemplates(*admin, list, scope, stop);
        return true;
      },
      [flag, reload = std::move(reload)](bool) mutable {
        *flag = false;
        reload();
      },
      std::move(failed));
}

}  // namespace corvane::app::admin
