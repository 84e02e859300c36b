#pragma once

#include <vector>

#include <QAbstractListModel>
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
  // Tells the views that row `row` of rows_ changed, without a list of
  // roles: a delegate that reads "modelData" from its context (rather than
  // as a required property) is refreshed only for a change of every role.
  // Told that just "modelData" changed, it went on showing the old row.
  void rowChanged(qsizetype row);

  QVariantList rows_;
};

}  // namespace corvane::app
