/*
 * Holds the state an administration table screen works with: search, sort, load progress,
 * selection and the pending deletion. The rows stay in the subclass's shownTable(); this code asks
 * it for ids by position and hands sort, query and selection back through virtual hooks. Workspace
 * messages arrive in followModel, which compares the model with the busy flag and school last
 * seen.
 */
#include "admin/shell/admin_table_screen.h"

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

// busy_ and school_ start from the model's present values, so the first followModel call reports
// only what changed since construction.
AdminTableScreenModel::AdminTableScreenModel(NativeAdminModel& model, int sortColumn, bool sortAscending, bool ranges,
                                             QObject* parent)
    : QObject(parent),
      model_(model),
      sortColumn_(sortColumn),
      sortAscending_(sortAscending),
      ranges_(ranges),
      busy_(model.busy()),
      school_(model.schoolID()) {}

AdminTableScreenModel::~AdminTableScreenModel() = default;

// Calls the pure virtual shownTable(), so this base's constructor cannot run it; the subclass
// does, once its table exists. A second call would make every connection twice.
void AdminTableScreenModel::follow(AdminWorkspace& workspace) {
  connect(&workspace, &AdminWorkspace::messagesChanged, this, [this] { followModel(); });
  QAbstractItemModel* shown = &shownTable();
  connect(shown, &QAbstractItemModel::modelReset, this, &AdminTableScreenModel::stateChanged);
  connect(shown, &QAbstractItemModel::rowsInserted, this, &AdminTableScreenModel::stateChanged);
  connect(shown, &QAbstractItemModel::rowsRemoved, this, &AdminTableScreenModel::stateChanged);
  connect(shown, &QAbstractItemModel::layoutChanged, this, &AdminTableScreenModel::stateChanged);
}

void AdminTableScreenModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  applyQuery();
  Q_EMIT queryChanged();
  Q_EMIT stateChanged();
}

void AdminTableScreenModel::sortBy(int column) {
  if (!sorts(column)) return;
  // With column 2 ascending, sortBy(2) makes it descending; sortBy(0) after that starts at
  // ascending again.
  sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
  sortColumn_ = column;
  applySort();
  Q_EMIT sortChanged();
}

QStringList AdminTableScreenModel::headers() const {
  const QAbstractItemModel& shown = shownTable();
  QStringList texts;
  for (int column = 0; column < shown.columnCount(); ++column)
    texts.push_back(shown.headerData(column, Qt::Horizontal).toString());
  return texts;
}

bool AdminTableScreenModel::showsEmpty() const { return !loading_ && rowCount() == 0; }

std::string AdminTableScreenModel::idAt(int row) const {
  const QAbstractItemModel& shown = shownTable();
  if (row < 0 || row >= shown.rowCount()) return {};
  return shown.index(row, 0).data(idRole()).toString().toStdString();
}

bool AdminTableScreenModel::sorts(int column) const { return column >= 0 && column < shownTable().columnCount(); }

void AdminTableScreenModel::applySort() {
  shownTable().sort(sortColumn_, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<std::string> AdminTableScreenModel::shownIDs() const {
  std::vector<std::string> ids;
  const int count = rowCount();
  for (int row = 0; row < count; ++row) ids.push_back(idAt(row));
  return ids;
}

void AdminTableScreenModel::setSelection(std::set<std::string> ids) {
  if (ids == selection_) return;
  selection_ = std::move(ids);
  showSelection();
  Q_EMIT selectionChanged();
}

void AdminTableScreenModel::clickRow(int row, bool toggle, bool extend) {
  // The ids are passed in shown order, as sorted and filtered now; extend is dropped when the
  // table has no ranges.
  setSelection(selectionAfterClick(selection_, anchor_, shownIDs(), row, toggle, ranges_ && extend));
}

// Replaces the selection with the shown rows, so ids selected earlier but now filtered out leave
// it.
void AdminTableScreenModel::selectAll() {
  const auto ids = shownIDs();
  setSelection(std::set<std::string>(ids.begin(), ids.end()));
}

QStringList AdminTableScreenModel::idsFor(int row) const { return menuIDs(selection_, row, idAt(row)); }

void AdminTableScreenModel::askDelete(const QStringList& ids) {
  if (ids.isEmpty()) return;
  pendingDelete_ = idSet(ids);
  Q_EMIT deleteChanged();
}

void AdminTableScreenModel::askDeleteSelection() {
  if (selection_.empty() || busy()) return;
  // A copy, so clicks made while the confirmation is open do not change what gets deleted.
  pendingDelete_ = selection_;
  Q_EMIT deleteChanged();
}

void AdminTableScreenModel::confirmDelete() {
  // The ids are copied out and the pending set is cleared before deleteRows runs, so the
  // confirmation is already closed by then. With nothing pending, deleteRows gets an empty list.
  const auto ids = pendingDelete_.value_or(std::set<std::string>{});
  pendingDelete_.reset();
  Q_EMIT deleteChanged();
  QStringList list;
  for (const auto& id : ids) list.push_back(toQString(id));
  deleteRows(list);
}

void AdminTableScreenModel::cancelDelete() {
  if (!pendingDelete_) return;
  pendingDelete_.reset();
  Q_EMIT deleteChanged();
}

void AdminTableScreenModel::loadEnded(QString failure) {
  // Both fields are set before the signals, so listeners read a matching pair. An empty failure
  // clears the message of an earlier load.
  failure_ = std::move(failure);
  loading_ = false;
  Q_EMIT stateChanged();
  Q_EMIT loaded();
}

std::function<void(std::exception_ptr)> AdminTableScreenModel::failedLoad(int load) {
  return [this, load](std::exception_ptr error) {
    // If load 3 starts while load 2 still runs, the failure of 2 finds generation_ at 3 and
    // changes nothing.
    if (current(load)) loadEnded(toQString(foundation::nativeErrorMessage(error)));
  };
}

void AdminTableScreenModel::followModel() {
  const bool busy = model_.busy();
  if (busy != busy_) {
    busy_ = busy;
    Q_EMIT busyChanged();
  }
  const std::string school = model_.schoolID();
  if (school != school_) {
    // Stored before schoolChanged, which by default starts a load, so a nested followModel does
    // not report the same school twice.
    school_ = school;
    schoolChanged();
  }
  Q_EMIT stateChanged();
}

}  // namespace corvane::app::admin
