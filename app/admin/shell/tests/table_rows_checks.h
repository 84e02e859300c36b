#pragma once

#include <QStringList>

#include <gtest/gtest.h>

#include "admin/shell/admin_table_rows.h"

namespace corvane::app::admin::fixtures {

// Every cell of `rows` gives under "cells" its row's texts: each column's
// "display" text, in column order; outside the rows neither answers.
inline void expectCellsAsShown(const AdminTableRows& rows) {
  const auto names = rows.roleNames();
  EXPECT_EQ(names.value(Qt::DisplayRole), "display");
  EXPECT_EQ(names.value(AdminTableRows::cellsRole), "cells");
  EXPECT_EQ(names.keys("cells").size(), 1);
  ASSERT_GT(rows.rowCount(), 0);
  for (int row = 0; row < rows.rowCount(); ++row) {
    QStringList shown;
    for (int column = 0; column < rows.columnCount(); ++column) shown.push_back(rows.index(row, column).data().toString());
    for (int column = 0; column < rows.columnCount(); ++column)
      EXPECT_EQ(rows.index(row, column).data(AdminTableRows::cellsRole).toStringList(), shown)
          << "row " << row << ", column " << column;
  }
  EXPECT_FALSE(rows.index(rows.rowCount(), 0).data(AdminTableRows::cellsRole).isValid());
  EXPECT_FALSE(rows.index(0, rows.columnCount()).data().isValid());
}

}  // namespace corvane::app::admin::fixtures
