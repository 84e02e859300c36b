/*
 * Turns loaded video records into a Qt list model and narrows that list for the video library. The
 * title and status of a row are worked out from its record whenever a view asks for a role, so
 * replacing the records through setRows is enough to refresh them. The proxy holds the chosen
 * category, receives the search text as an argument, and passes both to videoMatches for the row
 * in question.
 */
#include "admin/content/video_rows.h"

#include "admin/content/content_operations.h"
#include "admin/model/record_fields.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

std::string videoRowTitle(const AdminManagedRecord& record) {
  const auto* title = valueAt(record.data, "titel");
  return title && title->stringValue() ? *title->stringValue() : record.id;
}

bool videoRowPublished(const AdminManagedRecord& record) {
  const auto* meta = valueAt(record.data, "_fl_meta_");
  const auto* status = meta ? meta->member("status") : nullptr;
  return status && status->stringValue() && *status->stringValue() == "publish";
}

VideoRowsModel::VideoRowsModel(TextLookup text, QObject* parent) : QAbstractListModel(parent), text_(std::move(text)) {}

int VideoRowsModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent has no rows below it.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant VideoRowsModel::data(const QModelIndex& index, int role) const {
  // This check must come first, because rows_ is indexed without a bounds check below.
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const auto& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return toQString(videoRowTitle(row));
    case videoIdRole: return toQString(row.id);
    case publishedRole: return videoRowPublished(row);
    case statusRole: return toQString(text_(videoRowPublished(row) ? "ADMIN.VISIBLE" : "ADMIN.DRAFT"));
    default: return {};
  }
}

QHash<int, QByteArray> VideoRowsModel::roleNames() const {
  return {{Qt::DisplayRole, "display"}, {videoIdRole, "videoId"}, {publishedRole, "published"}, {statusRole, "status"}};
}

void VideoRowsModel::setRows(std::vector<AdminManagedRecord> rows) {
  // The rows may only be swapped between the two reset calls; views and proxies drop their old
  // indexes there.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// --- the filter

VideoFilterProxy::VideoFilterProxy(const QString& language, QObject* parent)
    : AdminTableSortProxy(language, Qt::DisplayRole, parent) {}

void VideoFilterProxy::setCategory(const std::string& category) {
  // Choosing the same category again spares a new filter run.
  if (category == category_) return;
  category_ = category;
  invalidateFilter();
}

bool VideoFilterProxy::matches(int sourceRow, const std::string& query) const {
  return sourceRowPasses<VideoRowsModel>(
      sourceRow, [&](const AdminManagedRecord& row) { return videoMatches(row.data, query, category_); });
}

bool VideoFilterProxy::textColumn(int) const { return true; }

bool VideoFilterProxy::tieLess(const QModelIndex& left, const QModelIndex& right) const {
  return left.row() < right.row();
}

}  // namespace corvane::app::admin
