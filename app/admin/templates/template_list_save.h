#pragma once

#include <exception>
#include <functional>
#include <stop_token>
#include <utility>

#include <QObject>

#include "admin/shell/admin_jobs.h"
#include "admin/templates/template_operations.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// Writes `list` as the template list of `scope` (saveDocumentTemplates) on
// a job of `jobs`; on the GUI thread for `context`, `saved()` or
// `failed(error)`. The list and the template editors both save this way.
template <class Saved>
void startTemplateListSave(AdminJobs& jobs, QObject* context, NativeAdminModel& model, core::JSONValue list,
                           NativeTemplateScope scope, Saved saved, std::function<void(std::exception_ptr)> failed) {
  NativeAdminModel* admin = &model;
  jobs.run(
      context,
      [admin, list = std::move(list), scope = std::move(scope)](std::stop_token stop) {
        saveDocumentTemplates(*admin, list, scope, stop);
        return true;
      },
      [saved = std::move(saved)](bool) mutable { saved(); }, std::move(failed));
}

}  // namespace corvane::app::admin
