#pragma once

#include <string>
#include <utility>

#include <QAbstractItemModel>
#include <QObject>

#include "admin/shell/admin_table_screen.h"
#include "admin/shell/admin_workspace.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

// A table screen of the workspace whose rows are the rows model `Rows`,
// shown through the sort proxy `Proxy` (the accounts, groups and people
// screens): the rows model is made with the workspace's texts and
// language (after the screen's own leading arguments) and marks the
// selected rows; the proxy, made with the language, sorts the rows and
// filters them by the search.
template <class Rows, class Proxy>
class AdminRowsTableScreen : public AdminTableScreenModel {
 public:
  // For tests.
  const auto& rows() const { return rows_.rows(); }
  Proxy& proxy() { return proxy_; }

 protected:
  template <class... RowsArguments>
  AdminRowsTableScreen(AdminWorkspace& workspace, int sortColumn, bool sortAscending, bool ranges, QObject* parent,
                       RowsArguments&&... rowsArguments)
      : AdminTableScreenModel(workspace.model(), sortColumn, sortAscending, ranges, parent),
        workspace_(workspace),
        rows_(std::forward<RowsArguments>(rowsArguments)...,
              [&workspace](const std::string& key) { return workspace.texts().text(key); },
              toQString(workspace.texts().language())),
        proxy_(toQString(workspace.texts().language())) {
    proxy_.setSourceModel(&rows_);
  }

  QAbstractItemModel& shownTable() const override { return const_cast<Proxy&>(proxy_); }
  void applyQuery() override { proxy_.setQuery(query_); }
  void showSelection() override { rows_.setSelection(selection()); }

  AdminWorkspace& workspace_;
  Rows rows_;
  Proxy proxy_;
};

}  // namespace corvane::app::admin
