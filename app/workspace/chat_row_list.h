#pragma once

#include <vector>

#include <QString>
#include <QVariantList>

#include "ui/map_list_model.h"

namespace corvane::workspace {

// The sidebar's rows (group headings and chats, see
// WorkspaceModel::chatRowList) as a list model with the one role
// "modelData". A new list changes the rows in place: rows that are gone are
// removed, a row that moved is moved, new rows are inserted and a row whose
// map changed is updated (MapListModel::assignByKey). The list view then keeps its delegates and its
// scroll position when a chat's title, run state or place changes (a run
// starting or ending changes its chat's row). A row is known by its id and
// whether it is a heading, or by its id and the kind it names under "row".
class ChatRowList final : public app::MapListModel {
  Q_OBJECT

 public:
  using MapListModel::MapListModel;
  void assign(const QVariantList& rows);
  const QVariantList& rows() const { return rows_; }
};

}  // namespace corvane::workspace
