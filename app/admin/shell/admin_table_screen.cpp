#include "admin/shell/admin_table_screen.h"

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

AdminTableScreenModel::AdminTableScreenModel(NativeAdminModel& model, int sortColumn, bool sortAscending, bool ranges,
                                             QObject* parent)
    : QObject(parent),
      model_(model),
      sortColumn_(sortColumn),
      sortAscending_(sortAscending),
      ranges_(ranges),
      busy_(model.busy()) {}

AdminTableScreenModel::~AdminTableScreenModel() = default;

void AdminTableScreenModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  applyQuery();
  Q_EMIT queryChanged();
  Q_EMIT stateChanged();
}

void AdminTableScreenModel::sortBy(int column) {
  if (!sorts(column)) return;
  sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
  sortColumn_ = column;
  applySort();
  Q_EMIT sortChanged();
}

std::vector<std::string> AdminTableScreenModel::shownIDs() const {
  std::vector<std::string> ids;
  const int count = shownCount();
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
  setSelection(selectionAfterClick(selection_, anchor_, shownIDs(), row, toggle, ranges_ && extend));
}

void AdminTableScreenModel::selectAll() {
  const auto ids = shownIDs();
  setSelection(std::set<std::string>(ids.begin(), ids.end()));
}

QStringList AdminTableScreenModel::idsFor(int row) const {
  QStringList out;
  const std::string id = row >= 0 && row < shownCount() ? idAt(row) : std::string();
  if (row >= 0 && id.empty()) return out;
  if (row < 0 || selection_.contains(id)) {
    for (const auto& selected : selection_) out.push_back(toQString(selected));
  } else {
    out.push_back(toQString(id));
  }
  return out;
}

std::set<std::string> AdminTableScreenModel::keptSelection(const std::vector<std::string>& loaded) const {
  std::set<std::string> kept;
  for (const auto& id : loaded)
    if (selection_.contains(id)) kept.insert(id);
  return kept;
}

void AdminTableScreenModel::loadEnded(QString failure) {
  failure_ = std::move(failure);
  loading_ = false;
  Q_EMIT stateChanged();
  Q_EMIT loaded();
}

void AdminTableScreenModel::loadFailed(std::exception_ptr error) {
  loadEnded(toQString(foundation::nativeErrorMessage(error)));
}

bool AdminTableScreenModel::followBusy() {
  const bool busy = model_.busy();
  if (busy == busy_) return false;
  busy_ = busy;
  Q_EMIT busyChanged();
  return true;
}

}  // namespace corvane::app::admin
