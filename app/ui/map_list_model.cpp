/*
 * Replaces a list model's rows with a new list while sending views only the removals, insertions,
 * moves and updates that turn one into the other. Both assign methods edit rows_ between Qt's
 * begin and end calls, so a view never sees a row count that disagrees with what it was told.
 * assignByPosition compares nothing and leaves keys_ alone, whereas assignByKey relies on keys_
 * matching rows_ index for index, so one model sticks to one of them.
 */
#include "ui/map_list_model.h"

#include <algorithm>

#include <QSet>

namespace corvane::app {

int MapListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MapListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || role != Qt::UserRole) return {};
  return rows_[index.row()];
}

QHash<int, QByteArray> MapListModel::roleNames() const { return {{Qt::UserRole, "modelData"}}; }

void MapListModel::rowChanged(qsizetype row) {
  const QModelIndex at = index(static_cast<int>(row));
  emit dataChanged(at, at);
}

void MapListModel::assignByPosition(const QVariantList& rows, const std::vector<bool>& changed) {
  const qsizetype before = rows_.size();
  const qsizetype after = rows.size();
  const qsizetype common = std::min(before, after);
  if (after < before) {
    // Qt takes inclusive row numbers: going from 5 rows to 3 removes rows 3 to 4.
    beginRemoveRows({}, static_cast<int>(after), static_cast<int>(before - 1));
    rows_.resize(after);
    endRemoveRows();
  }
  // Only rows present in both lists consult `changed`, so it needs at least `common` entries.
  for (qsizetype i = 0; i < common; ++i) {
    if (!changed[static_cast<std::size_t>(i)]) continue;
    rows_[i] = rows[i];
    rowChanged(i);
  }
  if (after > before) {
    beginInsertRows({}, static_cast<int>(before), static_cast<int>(after - 1));
    for (qsizetype i = before; i < after; ++i) rows_.push_back(rows[i]);
    endInsertRows();
  }
}

// With old keys A B C D and new keys D A E, B and C go in one removal, D moves from 1 to 0, A
// matches, and E is inserted at the end. `keys` needs one entry for each row.
void MapListModel::assignByKey(const QVariantList& rows, std::vector<QString> keys) {
  const QSet<QString> wanted(keys.begin(), keys.end());

  // Rows that are gone, each run of them at once, from the end.
  for (auto end = static_cast<qsizetype>(keys_.size()); end > 0;) {
    if (wanted.contains(keys_[static_cast<std::size_t>(end - 1)])) {
      --end;
      continue;
    }
    qsizetype begin = end - 1;
    while (begin > 0 && !wanted.contains(keys_[static_cast<std::size_t>(begin - 1)])) --begin;
    beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end - 1));
    rows_.remove(begin, end - begin);
    keys_.erase(keys_.begin() + begin, keys_.begin() + end);
    endRemoveRows();
    end = begin;
  }

  // Then in order: each position gets its row, moved up from further down
  // or inserted, and updated where its map changed.
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (i == rows_.size()) {
      // Nothing old is left to match, so the rest goes in as one insertion.
      beginInsertRows({}, static_cast<int>(i), static_cast<int>(rows.size() - 1));
      for (qsizetype k = i; k < rows.size(); ++k) {
        rows_.push_back(rows[k]);
        keys_.push_back(keys[static_cast<std::size_t>(k)]);
      }
      endInsertRows();
      break;
    }
    if (keys_[at] != keys[at]) {
      qsizetype from = -1;
      for (qsizetype j = i + 1; j < rows_.size(); ++j) {
        if (keys_[static_cast<std::size_t>(j)] == keys[at]) {
          from = j;
          break;
        }
      }
      if (from < 0) {
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
        rows_.insert(i, rows[i]);
        keys_.insert(keys_.begin() + i, keys[at]);
        endInsertRows();
        continue;
      }
      // `from` is above `i`, so the destination lies outside the moved row, as Qt requires; rows_
      // and keys_ then shift alike.
      beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(i));
      rows_.move(from, i);
      QString key = std::move(keys_[static_cast<std::size_t>(from)]);
      keys_.erase(keys_.begin() + from);
      keys_.insert(keys_.begin() + i, std::move(key));
      endMoveRows();
    }
    if (rows_[i] != rows[i]) {
      rows_[i] = rows[i];
      rowChanged(i);
    }
  }

  // A key given twice leaves rows over at the end.
  if (rows_.size() > rows.size()) {
    beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(rows_.size() - 1));
    rows_.resize(rows.size());
    keys_.resize(static_cast<std::size_t>(rows.size()));
    endRemoveRows();
  }
}

}  // namespace corvane::app
