/*
 * Drives the screen that imports a checked spreadsheet into the selected school: it offers the
 * target groups, explains why a table is refused and runs the import as a background job.
 * startImport copies the rows and the target, hands importPeople to jobs_ and returns; its
 * callbacks clear running_ and set the report or the error. Failures of single rows arrive one at
 * a time through postQueued in failedRows_, which failureLines turns into text. stopper_ carries
 * the stop from the Stop button or the destructor to the running job.
 */
#include "admin/people/people_import_model.h"

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_import_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/file_failure.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
PeopleImportModel::PeopleImportModel(AdminWorkspace& workspace, std::string collection, QObject* parent)
    : ImportScreenModel(workspace.model(), workspace.texts(), std::move(collection), parent) {
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &PeopleImportModel::progressChanged);
  if (students()) loadGroups();
}

// Asks a running import to stop before the members go, as jobs_ joins its work when it is
// destroyed.
PeopleImportModel::~PeopleImportModel() { stopper_.request_stop(); }

std::string PeopleImportModel::text(const std::string& key, const foundation::TextParams& params) const {
  return texts_.text(key, params);
}

void PeopleImportModel::loadGroups() {
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      // Only published groups: the import takes no other as its target.
      [model](std::stop_token stop) { return model->loadGroups(true, stop); },
      [this](std::vector<AdminGroup> groups) {
        groups_ = std::move(groups);
        // The first group is the target until another is chosen; with no groups the id is empty,
        // which canImport refuses for students.
        groupID_ = groups_.empty() ? std::string() : groups_.front().id;
        Q_EMIT changed();
      },
      [this](std::exception_ptr error) {
        error_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT changed();
      });
}

QVariantList PeopleImportModel::groups() const {
  QVariantList out;
  for (const auto& group : groups_) out.push_back(QVariantMap{{"id", toQString(group.id)}, {"name", toQString(group.name)}});
  return out;
}

void PeopleImportModel::setGroupID(const QString& id) {
  const std::string value = id.toStdString();
  if (value == groupID_ || busy()) return;
  groupID_ = value;
  Q_EMIT changed();
}

bool PeopleImportModel::canImport() const {
  if (!sheet_.has()) return false;
  if (!NativeCSVPolicy::isImportable(sheet_.dataRows(), collection_, model_.tenantKey(), model_.schoolID())) return false;
  if (!students()) return true;
  // The chosen id must be in the loaded list, so an import of students has to wait until
  // loadGroups has delivered.
  return std::any_of(groups_.begin(), groups_.end(), [&](const AdminGroup& g) { return g.id == groupID_; });
}

QString PeopleImportModel::tableProblem() const {
  if (!sheet_.has() || canImport()) return {};
  QStringList lines{toQString(text("NATIVE.IMPORT_INVALID"))};
  const auto rows = sheet_.dataRows();
  if (rows.empty() || rows.size() > NativeCSVPolicy::kMaxImportRows)
    lines << toQString(text("ADMIN.IMPORT_ROW.COUNT", {{"count", std::to_string(rows.size())}}));
  if (model_.schoolID().empty()) lines << toQString(text("ADMIN.IMPORT_ROW.NO_SCHOOL"));
  if (students() && groups_.empty()) lines << toQString(text("ADMIN.IMPORT_ROW.NO_GROUP"));
  for (const auto& problem : importRowProblems(rows, collection_, model_.tenantKey(), model_.schoolID(),
                                                    model_.services().edition() == "school")) {
    const std::string reason = text(problem.key, {{"row", problem.other}});
    lines << toQString(text("ADMIN.IMPORT_ROW.LINE", {{"row", std::to_string(problem.row)}, {"reason", reason}}));
  }
  return lines.join(QLatin1Char('\n'));
}

bool PeopleImportModel::isRunning() const { return running_; }

QStringList PeopleImportModel::failureLines() const {
  QStringList out;
  for (const auto& [row, reason] : failedRows_)
    out << toQString(text("ADMIN.IMPORT_ROW.LINE", {{"row", std::to_string(row)}, {"reason", reason}}));
  return out;
}

void PeopleImportModel::startImport() {
  // A confirmation serves one start: it is used up here even when the checks below refuse, so the
  // next try has to be confirmed again.
  if (!confirm_) return;
  confirm_ = false;
  if (!canImport() || busy() || running_) {
    Q_EMIT changed();
    return;
  }
  running_ = true;
  report_.reset();
  failedRows_.clear();
  // A stop source stays stopped once asked, so each run gets a new one; otherwise the stop of an
  // earlier run would end this one at once.
  stopper_ = std::stop_source();
  Q_EMIT changed();
  Q_EMIT progressChanged();
  const auto rows = sheet_.dataRows();
  const std::string group = students() ? groupID_ : std::string();
  NativeAdminModel* model = &model_;
  const std::stop_token ours = stopper_.get_token();
  jobs_.run(
      this,
      [this, model, rows, group, ours](std::stop_token jobStop) {
        // Either the Stop button or the screen going away ends the run.
        std::stop_source both;
        // A token already stopped fires its callback on construction, so a stop asked before the
        // job began still counts. The callbacks are declared after the source they use and so are
        // gone before it.
        std::stop_callback byUser(ours, [&both] { both.request_stop(); });
        std::stop_callback byOwner(jobStop, [&both] { both.request_stop(); });
        return importPeople(
            *model, rows, collection_, group,
            [this](std::int64_t row, const ImportRowFailure& why) {
              // importPeople reports from inside the job, so the row is queued to this object, and
              // both failedRows_ and the texts are used there.
              postQueued(this, [this, row, why] {
                failedRows_.emplace_back(row, why.key.empty() ? why.message : text(why.key));
                Q_EMIT progressChanged();
              });
            },
            both.get_token());
      },
      [this](std::optional<PeopleImportReport> report) {
        running_ = false;
        report_ = report;
        // Stopped by the user: the rows done so far stay, and the screen says so.
        if (!report && stopper_.stop_requested()) error_ = toQString(text("ADMIN.IMPORT_STOPPED"));
        Q_EMIT changed();
        Q_EMIT progressChanged();
        Q_EMIT imported();
      },
      [this](std::exception_ptr error) {
        running_ = false;
        error_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT changed();
        Q_EMIT imported();
      });
}

void PeopleImportModel::stopImport() {
  if (running_) stopper_.request_stop();
}

}  // namespace corvane::app::admin
