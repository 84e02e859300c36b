/*
 * Feeds a table of lessons to Qt: a shown text and a separate sort key per cell, an id with
 * publication and selection state per row, and a proxy that searches and orders the rows. Text and
 * key are both worked out from the record's data when asked for, through the lesson value helpers.
 * Keeping them apart lets dates sort by time and the status by number while the cells show words.
 */
#include "admin/news/lesson_rows.h"

#include <limits>

#include <QDateTime>
#include <QLocale>

#include "admin/news/lesson_values.h"
#include "admin/values/admin_values.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

const char* lessonHeaderKey(int column) {
  switch (static_cast<LessonColumn>(column)) {
    case LessonColumn::name: return "LESSONS.NAME";
    case LessonColumn::model: return "LESSONS.MODEL";
    case LessonColumn::createdBy: return "LESSONS.CREATED_BY";
    case LessonColumn::createdOn: return "LESSONS.CREATED_ON";
    case LessonColumn::status: return "LESSONS.STATUS";
  }
  return "";
}

// Only the plain text columns have a field here; both callers deal with createdOn and status
// before they get this far.
const char* lessonField(LessonColumn column) {
  switch (column) {
    case LessonColumn::name: return "naam";
    case LessonColumn::model: return "model";
    case LessonColumn::createdBy: return "gemaaktDoor";
    default: return "";
  }
}

}  // namespace

LessonRowsModel::LessonRowsModel(TextLookup text, QString language, QObject* parent)
    : AdminTableRowsOf(selectedRole, std::move(text), std::move(language), parent) {}

QVariant LessonRowsModel::cellData(const QModelIndex& index, int role) const {
  const auto& row = rows_[static_cast<std::size_t>(index.row())];
  const auto column = static_cast<LessonColumn>(index.column());
  const bool published = lessonIsPublished(row.data);
  switch (role) {
    case lessonIdRole: return toQString(row.id);
    case publishedRole: return published;
    case selectedRole: return isSelected(row.id);
    case sortKeyRole:
      switch (column) {
        case LessonColumn::createdOn: {
          const auto created = lessonCreatedDate(row.data);
          // A lesson without a readable date gets the lowest key, so ascending order puts it
          // before the dated ones. The key holds milliseconds, so two lessons that show the same
          // day still sort by time.
          return QVariant::fromValue<qint64>(created ? created->toUnixMillis() : std::numeric_limits<qint64>::min());
        }
        // In ascending order drafts (0) come before published lessons (1).
        case LessonColumn::status: return published ? 1 : 0;
        default: return toQString(lessonText(row.data, lessonField(column)));
      }
    default: return {};
  }
}

QString LessonRowsModel::cellText(std::size_t rowNumber, int section) const {
  const auto& row = rows_[rowNumber];
  const auto column = static_cast<LessonColumn>(section);
  switch (column) {
    case LessonColumn::createdOn: {
      const auto created = lessonCreatedDate(row.data);
      if (!created) return QString();
      // fromSecsSinceEpoch() gives local time, so a lesson made at 23:30 UTC on 1 March shows 2
      // March in a zone one hour ahead.
      return QLocale(language_).toString(QDateTime::fromSecsSinceEpoch(created->seconds).date(),
                                         QStringLiteral("d MMM yyyy"));
    }
    case LessonColumn::status:
      return toQString(text_(lessonIsPublished(row.data) ? "LESSONS.VISIBLE_TO_STUDENTS" : "LESSONS.DRAFT"));
    default: return toQString(lessonText(row.data, lessonField(column)));
  }
}

QString LessonRowsModel::headerText(int column) const { return toQString(text_(lessonHeaderKey(column))); }

QHash<int, QByteArray> LessonRowsModel::ownRoleNames() const {
  return {{lessonIdRole, "lessonId"}, {publishedRole, "published"}, {selectedRole, "selected"},
          {sortKeyRole, "sortKey"}};
}

// --- search and sort

LessonSortProxy::LessonSortProxy(const QString& language, QObject* parent)
    : AdminTableSortProxy(language, LessonRowsModel::sortKeyRole, parent),
      order_(language.toStdString(), app::NameOrder::Numbers::oneByOne) {}

bool LessonSortProxy::matches(int sourceRow, const std::string& query) const {
  return sourceRowPasses<LessonRowsModel>(sourceRow, [&](const AdminManagedRecord& row) {
    return adminQueryMatches(query,
                             {lessonText(row.data, "naam"), lessonText(row.data, "model"), lessonText(row.data, "gemaaktDoor")});
  });
}

// Relies on the order of the enum: columns 0 to 2 hold text, while 3 and 4 have numeric keys. A
// negative column gives false.
bool LessonSortProxy::textColumn(int column) const {
  return column >= 0 && column <= static_cast<int>(LessonColumn::createdBy);
}

int LessonSortProxy::textOrder(const QString& left, const QString& right) const { return order_.compare(left, right); }

}  // namespace corvane::app::admin
