#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>

namespace corvane::app {

// A list model over maps with the one role "modelData" (a row's map), as
// QML delegates read a JavaScript array. Subclasses decide how a new list
// replaces `rows_`, telling the view only what changed so it keeps its
// delegates.
class MapListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 protected:
  // Row i of `rows` replaces row i: updated where `changed[i]` holds, with
  // the rows past the end of the shorter list removed or inserted. For
  // lists whose rows keep their positions, such as a text growing at its end.
  void assignByPosition(const QVariantList& rows, const std::vector<bool>& changed);
  // `rows` replaces the list, row i known by `keys[i]`: rows that are gone
  // are removed, a row that moved is moved, new rows are inserted and a row
  // whose map changed is updated. The views keep the delegates of the rows
  // that stay, with their state (an expanded card stays expanded), and a
  // layout around them is not made to arrange delegates being deleted.
  void assignByKey(const QVariantList& rows, std::vector<QString> keys);
  // Tells the views that row `row` of rows_ changed, without a list of
  // roles: a delegate that reads "modelData" from its context (rather than
  // as a required property) is refreshed only for a change of every role.
  // Told that just "modelData" changed, it went on showing the old row.
  void rowChanged(qsizetype row);

  QVariantList rows_;

 private:
  std::vector<QString> keys_;  // the key of each row of rows_, once assignByKey is used
};

}  // namespace corvane::app
