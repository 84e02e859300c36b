#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_table_sort_proxy.h"

namespace corvane::app::admin {

// "titel" when text, else the id; published: "_fl_meta_.status" is
// "publish".
std::string videoRowTitle(const AdminManagedRecord& record);
bool videoRowPublished(const AdminManagedRecord& record);

// The loaded videos as the video library lists them, in load order: per
// row the id, the title (its display), whether it is published and the
// status in words.
class VideoRowsModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { videoIdRole = Qt::UserRole + 1, publishedRole, statusRole };
  using TextLookup = std::function<std::string(const std::string& key)>;

  explicit VideoRowsModel(TextLookup text, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  void setRows(std::vector<AdminManagedRecord> rows);
  const std::vector<AdminManagedRecord>& rows() const noexcept { return rows_; }

 private:
  TextLookup text_;
  std::vector<AdminManagedRecord> rows_;
};

// The video library's filter (videoMatches): the category exactly when one
// is chosen, then the search in the title or description. The rows keep
// their load order.
class VideoFilterProxy final : public AdminTableSortProxy {
  Q_OBJECT

 public:
  explicit VideoFilterProxy(const QString& language, QObject* parent = nullptr);
  // "" for every category.
  void setCategory(const std::string& category);

 protected:
  bool matches(int sourceRow, const std::string& query) const override;
  bool textColumn(int column) const override;
  bool tieLess(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  std::string category_;
};

}  // namespace corvane::app::admin
