#pragma once

#include <exception>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

namespace corvane::app::admin {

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
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortChanged)
  Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)

 public:
  ~AdminTableScreenModel() override;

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
  // The ids of the shown rows, in order.
  std::vector<std::string> shownIDs() const;

 Q_SIGNALS:
  void queryChanged();
  void stateChanged();
  void busyChanged();
  void selectionChanged();
  void sortChanged();
  // Every load that ended (for tests and the view).
  void loaded();

 protected:
  AdminTableScreenModel(NativeAdminModel& model, int sortColumn, bool sortAscending, bool ranges,
                        QObject* parent = nullptr);

  // What the screen's table shows and does.
  virtual int shownCount() const = 0;
  virtual std::string idAt(int row) const = 0;
  virtual bool sorts(int column) const = 0;
  virtual void applySort() = 0;
  virtual void applyQuery() = 0;
  virtual void showSelection() = 0;

  // The selection becomes `ids` (told when it changed).
  void setSelection(std::set<std::string> ids);
  // The selected ids that are still among `loaded`.
  std::set<std::string> keptSelection(const std::vector<std::string>& loaded) const;
  // A load starts: its number, for `current` when its answer comes (an
  // answer of an earlier load is dropped).
  int startLoad() { return ++generation_; }
  bool current(int load) const { return load == generation_; }
  // The end of a load: the rows stay, with the message above them on a
  // failure.
  void loadEnded(QString failure);
  void loadFailed(std::exception_ptr error);
  // Follows the model's busy flag; whether it changed.
  bool followBusy();

  NativeAdminModel& model_;
  QString query_;
  bool loading_ = true;
  QString failure_;
  int sortColumn_;
  bool sortAscending_;

 private:
  std::set<std::string> selection_;
  std::string anchor_;
  bool ranges_;
  bool busy_ = false;
  int generation_ = 0;
};

}  // namespace corvane::app::admin
