#pragma once

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "admin/model/native_admin_model.h"

// What the table screens of the administration share: the operation
// frame on a job's thread and the selection of a table's rows.
namespace corvane::app::admin {

// The body of the operation frame once busy is claimed, on the job's
// thread: the guard, the operation, the guard again; a failure's message in
// the model's error. Busy is given back here, not on the GUI thread, so a
// screen closed meanwhile never leaves the model busy.
template <class Operation>
void runFramed(NativeAdminModel& model, Operation operation) {
  try {
    model.ensureAccess();
    operation();
    model.ensureAccess();
  } catch (...) {
    model.setError(model.errorMessage(std::current_exception()));
  }
  model.setBusy(false);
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

}  // namespace corvane::app::admin
