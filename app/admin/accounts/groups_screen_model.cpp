/*
 * Drives the groups table: it loads the records with their student counts, runs the row actions
 * and opens the editor and import sheets. Database work goes through jobs that receive the model
 * and a stop token, and their results come back through callbacks that update the rows. After an
 * action, a move, a saved edit or an import the table is loaded again and not patched in place, so
 * it shows what is stored. The open sheets are held in `editor_` and `importer_`, and a set
 * pointer blocks opening a second sheet of that kind.
 */
#include "admin/accounts/groups_screen_model.h"

#include <algorithm>
#include <ctime>

#include "admin/accounts/group_editor.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/values/admin_values.h"
#include "admin/model/native_admin_model.h"
#include "admin/people/people_operations.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

// The school year of today, in the machine's time zone.
std::string currentSchoolYear() {
  // `tm_year` counts from 1900 and `tm_mon` from 0: September 2025 arrives as 125 and 8 and is
  // passed on as 2025 and 9. localtime_r fills the local struct, not a buffer shared between
  // threads.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return schoolYearLabel(local.tm_year + 1900, local.tm_mon + 1);
}

}  // namespace

GroupsScreenModel::GroupsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : AdminRowsTableScreen(workspace, static_cast<int>(GroupColumn::order), true, false, parent) {
  // The sort is set before the first load, so rows are in order as soon as they arrive.
  proxy_.sort(sortColumn_, Qt::AscendingOrder);
  follow(workspace);
  load();
}

GroupsScreenModel::~GroupsScreenModel() = default;

void GroupsScreenModel::load() {
  // The number identifies this load and goes along with the read below.
  const int generation = startLoad();
  // Without a school no read is started, so the loading state has to be ended here by hand.
  if (model_.schoolID().empty()) {
    rows_.setRows({});
    loading_ = false;
    Q_EMIT stateChanged();
    return;
  }
  readRows(
      jobs_, generation, !rows_.rows().empty(),
      [](NativeAdminModel& model, std::stop_token stop) {
        // The job captures nothing of the screen and builds its own list; only the callback below
        // touches the table.
        std::vector<AdminGroupRow> rows;
        for (auto& record : loadSchoolRecords(model, "groepen", stop)) {
          AdminGroupRow row{std::move(record), std::nullopt};
          AdminGroup group;
          // The id is taken from the row, because `record` has just been moved into it.
          group.id = row.record.id;
          // One count after the other; a failed count shows as unknown.
          try {
            row.studentCount = model.studentCount(group, stop);
          } catch (...) {
            row.studentCount.reset();
          }
          rows.push_back(std::move(row));
        }
        return rows;
      },
      [this](std::vector<AdminGroupRow> rows) {
        // The selection to keep is worked out from the new rows before they are moved into the
        // table, and set once the table holds them.
        auto kept = keptSelection(rows, [](const AdminGroupRow& row) { return row.record.id; });
        rows_.setRows(std::move(rows));
        setSelection(std::move(kept));
        return QString();
      });
}

QVariantMap GroupsScreenModel::menuFor(const QStringList& ids) const {
  const GroupMenu menu = groupMenuFor(idSet(ids), rows_.rows(), shownIDs());
  return {{"shown", menu.shown},
          {"single", menu.single ? toQString(*menu.single) : QString()},
          {"upEnabled", menu.upEnabled},
          {"downEnabled", menu.downEnabled},
          {"deleteEnabled", menu.deleteEnabled}};
}

void GroupsScreenModel::applyAction(const QStringList& ids, const QString& action) {
  const std::set<std::string> wanted = idSet(ids);
  std::vector<AdminManagedRecord> records;
  // Ids that are no longer loaded drop out here. The records are copied, so the job does not
  // depend on rows that a reload may replace.
  for (const auto& row : rows_.rows())
    if (wanted.contains(row.record.id)) records.push_back(row.record);
  if (records.empty()) return;
  const std::string name = action.toStdString();
  if (name == "delete") {
    // One group with students stops the whole deletion, including the empty groups chosen with it.
    // The error names the first such group in load order and its count.
    if (const auto blocking = groupBlockingDelete(wanted, rows_.rows())) {
      model_.setError(workspace_.texts().text(
          "NATIVE.ADMIN.GROUP_NOT_EMPTY",
          {{"name", groupRowName(*blocking)}, {"count", std::to_string(*blocking->studentCount)}}));
      return;
    }
  }
  // Dropped while another operation runs; the table still reads again.
  const auto reload = [this](bool) { load(); };
  if (!startFramed(
          jobs_, this, model_,
          [records, name](NativeAdminModel& model, std::stop_token stop) {
            applyBulkAction(model, records, "groepen", name, "", stop);
          },
          reload))
    load();
}

void GroupsScreenModel::move(const QString& id, int delta) {
  // Only single steps are allowed, since groupMove exchanges orders with just one other group.
  if (delta != -1 && delta != 1) return;
  const auto plan = groupMove(rows_.rows(), id.toStdString(), delta);
  if (!plan) return;
  const auto recordOf = [&](const std::string& groupID) {
    for (const auto& row : rows_.rows())
      if (row.record.id == groupID) return row.record;
    // Not reached in practice: both ids of the plan come from the same rows that are searched
    // here.
    return AdminManagedRecord{};
  };
  const AdminManagedRecord first = recordOf(plan->group);
  const AdminManagedRecord second = recordOf(plan->other);
  // Two writes, each in its own frame; the second also when the first was
  // dropped or failed.
  const std::vector<std::pair<AdminManagedRecord, std::int64_t>> writes{{first, plan->groupOrder},
                                                                         {second, plan->otherOrder}};
  startFramedEach(
      jobs_, this, model_, writes,
      [](NativeAdminModel& model, const std::pair<AdminManagedRecord, std::int64_t>& write, std::stop_token stop) {
        applyBulkAction(model, {write.first}, "groepen", "order", std::to_string(write.second), stop);
      },
      [this](bool) { load(); });
}

void GroupsScreenModel::deleteRows(const QStringList& ids) { applyAction(ids, QStringLiteral("delete")); }

// --- the editor and the import

bool GroupsScreenModel::noSchool() const { return model_.schoolID().empty(); }

void GroupsScreenModel::addGroup() {
  if (editor_ || busy() || noSchool()) return;
  const std::string year = currentSchoolYear();
  // The year serves twice, as the value filled in and as the hint shown once the field is emptied.
  // The order is computed from the rows loaded at this moment, not at the time of saving.
  editor_ = new GroupEditorModel(model_, toQString(workspace_.texts().text("ADMIN.ADD_GROUP")), newGroup(model_.schoolID(), year),
                                 nextGroupOrder(rows_.rows()), toQString(year), this);
  connect(editor_.data(), &GroupEditorModel::saved, this, [this] {
    closeEditor();
    load();
  });
  Q_EMIT editorChanged();
}

void GroupsScreenModel::editRow(int row) {
  const std::string id = idAt(row);
  if (!id.empty()) editGroup(toQString(id));
}

void GroupsScreenModel::editGroup(const QString& id) {
  if (editor_ || busy()) return;
  const std::string wanted = id.toStdString();
  const auto& rows = rows_.rows();
  // The row is looked up by id and not by position, and an id that is no longer loaded opens
  // nothing.
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const AdminGroupRow& r) { return r.record.id == wanted; });
  if (row == rows.end()) return;
  // The next order is passed here too, but saveGroup uses it only for a group without an id.
  editor_ = new GroupEditorModel(model_, toQString(workspace_.texts().text("ADMIN.EDIT_GROUP")), groupFromRow(*row),
                                 nextGroupOrder(rows), toQString(currentSchoolYear()), this);
  connect(editor_.data(), &GroupEditorModel::saved, this, [this] {
    closeEditor();
    load();
  });
  Q_EMIT editorChanged();
}

void GroupsScreenModel::closeEditor() {
  // The signal follows only when a sheet was really dropped, so closing twice is harmless.
  if (dropSheet(editor_)) Q_EMIT editorChanged();
}

void GroupsScreenModel::openImport() {
  if (importer_ || busy() || noSchool()) return;
  importer_ = new PeopleImportModel(workspace_, "groepen", this);
  // The table loads again on each `imported` signal, while the sheet is still open.
  connect(importer_.data(), &PeopleImportModel::imported, this, &GroupsScreenModel::load);
  Q_EMIT importerChanged();
}

void GroupsScreenModel::closeImport() {
  PeopleImportModel* importer = importer_.data();
  // A running import keeps its sheet, so closing has no effect until it has finished.
  if (importer == nullptr || importer->isRunning()) return;
  // Destruction waits for the event loop, so the sheet may still be in the middle of a call or
  // signal. Clearing the pointer right after lets openImport make a new sheet at once.
  importer->deleteLater();
  importer_.clear();
  Q_EMIT importerChanged();
  // Whatever the sheet did, the table reads again once it closes.
  load();
}

}  // namespace corvane::app::admin
