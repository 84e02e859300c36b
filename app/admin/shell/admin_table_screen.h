#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QStringList>

#include "admin/shell/admin_jobs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The base of the administration's table screens (accounts, groups,
// people): the search, the load state with the stale-answer guard of its
// loads, the sort, the model's busy flag as the screen shows it and the
// selection of the shown rows (a click alone, Ctrl toggling, Shift
// extending from the last clicked row where the table has ranges). A
// screen gives the rows it shows, in order, and what its table does with
// the search, the sort and the selection.
class AdminTableScreenModel : public QObject {
  Q_OBJECT
  // The shown rows (sorted and filtered), as the view's table reads them.
  Q_PROPERTY(QObject* table READ table CONSTANT)
  // The shown table's column headers, in column order.
  Q_PROPERTY(QStringList headers READ headers CONSTANT)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY stateChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY stateChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortChanged)
  Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
  // The delete confirmation is open.
  Q_PROPERTY(bool deleteAsked READ deleteAsked NOTIFY deleteChanged)

 public:
  ~AdminTableScreenModel() override;

  QObject* table() const { return &shownTable(); }
  QStringList headers() const;
  int rowCount() const { return shownTable().rowCount(); }
  // Loaded, and no row shown.
  virtual bool showsEmpty() const;

  QString query() const { return query_; }
  // The search typed above the table (the screen's table filters by it).
  void setQuery(const QString& query);
  bool loading() const { return loading_; }
  QString failure() const { return failure_; }
  bool busy() const { return busy_; }
  int selectedCount() const { return static_cast<int>(selection_.size()); }
  int sortColumn() const { return sortColumn_; }
  bool sortAscending() const { return sortAscending_; }
  const std::set<std::string>& selection() const { return selection_; }
  bool deleteAsked() const { return pendingDelete_.has_value(); }

  // Reads the rows again (the refresh, Ctrl+R).
  Q_INVOKABLE virtual void load() = 0;
  // A header click on a column the table sorts by: that column, ascending
  // first, the other way on a second click.
  Q_INVOKABLE void sortBy(int column);
  // A click on a shown row: alone, `toggle` (Ctrl) adds or takes it away,
  // `extend` (Shift) extends from the last clicked row where the table has
  // ranges.
  Q_INVOKABLE void clickRow(int row, bool toggle, bool extend = false);
  Q_INVOKABLE void selectAll();
  Q_INVOKABLE bool isSelected(const QString& id) const { return selection_.contains(id.toStdString()); }
  // The ids a context click on a shown row applies to: the selection when
  // the row belongs to it, else the row alone; -1 (the toolbar) the
  // selection.
  Q_INVOKABLE QStringList idsFor(int row) const;
  // The delete confirmation for `ids`, or for the selection (the Delete
  // key, not while busy); confirmed, the screen deletes the rows.
  Q_INVOKABLE virtual void askDelete(const QStringList& ids);
  Q_INVOKABLE virtual void askDeleteSelection();
  Q_INVOKABLE void confirmDelete();
  Q_INVOKABLE void cancelDelete();
  // The ids of the shown rows, in order.
  std::vector<std::string> shownIDs() const;

 Q_SIGNALS:
  void queryChanged();
  void stateChanged();
  void busyChanged();
  void selectionChanged();
  void sortChanged();
  void deleteChanged();
  // Every load that ended (for tests and the view).
  void loaded();

 protected:
  AdminTableScreenModel(NativeAdminModel& model, int sortColumn, bool sortAscending, bool ranges,
                        QObject* parent = nullptr);

  // What the screen's table shows (its rows' ids under `idRole` of column
  // 0) and does.
  virtual QAbstractItemModel& shownTable() const = 0;
  virtual int idRole() const = 0;
  // The id of shown row `row`; "" outside the rows.
  std::string idAt(int row) const;
  // By default every column of the shown table sorts, through its sort().
  virtual bool sorts(int column) const;
  virtual void applySort();
  virtual void applyQuery() = 0;
  virtual void showSelection() = 0;
  // The confirmed deletion of the rows of `ids`.
  virtual void deleteRows(const QStringList& ids) { (void)ids; }
  // How many rows the open delete confirmation is for.
  std::size_t deleteCount() const { return pendingDelete_ ? pendingDelete_->size() : 0; }

  // The selection becomes `ids` (told when it changed).
  void setSelection(std::set<std::string> ids);
  // The selected ids that are still among the loaded rows.
  template <class Rows, class IdOf>
  std::set<std::string> keptSelection(const Rows& rows, IdOf idOf) const {
    std::set<std::string> kept;
    for (const auto& row : rows)
      if (selection_.contains(idOf(row))) kept.insert(idOf(row));
    return kept;
  }
  // A load starts: its number, for `current` when its answer comes (an
  // answer of an earlier load is dropped).
  int startLoad() { return ++generation_; }
  bool current(int load) const { return load == generation_; }
  // The end of a load: the rows stay, with the message above them on a
  // failure.
  void loadEnded(QString failure);
  // The failure answer of load `load`: the rows and the selection stay,
  // the message shows above them.
  std::function<void(std::exception_ptr)> failedLoad(int load);
  // Reads the rows of load `load` on a job of `jobs`: the progress shows
  // unless the table is `filled` (a reload keeps its rows), `work(model,
  // stop)` reads them there, and its answer, while the load is current,
  // goes to `take`, which shows it and returns the message to show above
  // the rows (empty for none); the load then ends. A failure keeps the rows
  // with its message.
  template <class Work, class Take>
  void readRows(AdminJobs& jobs, int load, bool filled, Work work, Take take) {
    loading_ = !filled;
    Q_EMIT stateChanged();
    NativeAdminModel* model = &model_;
    jobs.run(
        this, [model, work = std::move(work)](std::stop_token stop) { return work(*model, stop); },
        [this, load, take = std::move(take)](auto answer) mutable {
          if (!current(load)) return;
          loadEnded(take(std::move(answer)));
        },
        failedLoad(load));
  }
  // Follows a change of the model: its busy flag, another school (then
  // `schoolChanged`), and tells the state anew.
  void followModel();
  virtual void schoolChanged() { load(); }
  // Follows `workspace`'s messages (every change of the model, on the GUI
  // thread) through followModel, and tells the state anew whenever the
  // shown table's rows change (reset, rows in or out, a new layout).
  void follow(AdminWorkspace& workspace);

  NativeAdminModel& model_;
  QString query_;
  bool loading_ = true;
  QString failure_;
  int sortColumn_;
  bool sortAscending_;

 private:
  std::set<std::string> selection_;
  std::string anchor_;
  std::optional<std::set<std::string>> pendingDelete_;
  bool ranges_;
  bool busy_ = false;
  std::string school_;
  int generation_ = 0;
};

}  // namespace corvane::app::admin
