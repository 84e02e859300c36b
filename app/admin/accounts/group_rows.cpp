/*
 * Reads the loosely typed fields of a stored group and derives from them what the table shows,
 * sorts, searches and offers in its row menu. The groupRow readers replace a missing or wrongly
 * typed field with a fallback, so the code after them needs no type checks. GroupRowsModel gives
 * each cell twice, as display text and as a sort key, and GroupSortProxy sorts on that key. The
 * menu, delete and move functions only compute a result from the rows passed in; they write
 * nothing.
 */
#include "admin/accounts/group_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "admin/model/record_fields.h"
#include "admin/values/admin_values.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;

// The switch has no default, so a compiler can warn when a new column lacks a key. A number
// outside the enum falls through to the empty key.
const char* groupHeaderKey(int column) {
  switch (static_cast<GroupColumn>(column)) {
    case GroupColumn::order: return "ADMIN.ORDER";
    case GroupColumn::name: return "ADMIN.NAME";
    case GroupColumn::schoolYear: return "ADMIN.SCHOOL_YEAR";
    case GroupColumn::students: return "ADMIN.STUDENT_COUNT";
    case GroupColumn::status: return "ADMIN.STATUS";
    case GroupColumn::created: return "ADMIN.CREATED_ON";
  }
  return "";
}

}  // namespace

std::string groupRowName(const AdminGroupRow& row) {
  const auto* name = valueAt(row.record.data, "naam");
  // Only a missing or non-text name falls back to the id; a name stored as empty text stays empty.
  return name && name->stringValue() ? *name->stringValue() : row.record.id;
}

std::string groupRowSchoolYear(const AdminGroupRow& row) {
  const auto* year = valueAt(row.record.data, "schooljaar");
  return year && year->stringValue() ? *year->stringValue() : std::string();
}

std::int64_t groupRowOrder(const AdminGroupRow& row) {
  const auto* order = valueAt(row.record.data, "order");
  const double value = order ? order->numberValue().value_or(0) : 0;
  // Casting NaN, infinity or a number too large for 64 bits is undefined, so those become 0 first.
  // The limit of 9e15 lies just below 2^53, up to which a double holds whole numbers exactly.
  // Fractions are cut towards zero: 3.9 gives 3.
  if (!std::isfinite(value) || std::fabs(value) > 9e15) return 0;
  return static_cast<std::int64_t>(value);
}

bool groupRowPublished(const AdminGroupRow& row) {
  const auto* meta = valueAt(row.record.data, "_fl_meta_");
  const auto* status = meta ? meta->member("status") : nullptr;
  return status && status->stringValue() && *status->stringValue() == "publish";
}

std::optional<std::int64_t> groupRowCreated(const AdminGroupRow& row) {
  const auto* meta = valueAt(row.record.data, "_fl_meta_");
  const auto* created = meta ? meta->member("createdDate") : nullptr;
  if (created == nullptr) return std::nullopt;
  // The date may be stored as a timestamp or as ISO text. Text that does not parse counts as no
  // date.
  if (const auto stamp = created->timestampValue()) return stamp->toUnixMillis();
  if (const auto* text = created->stringValue()) {
    const QDateTime parsed = QDateTime::fromString(toQString(*text), Qt::ISODateWithMs);
    if (parsed.isValid()) return parsed.toMSecsSinceEpoch();
  }
  return std::nullopt;
}

GroupMenu groupMenuFor(const std::set<std::string>& ids, const std::vector<AdminGroupRow>& rows,
                       const std::vector<std::string>& shown) {
  GroupMenu menu;
  if (ids.empty()) return menu;
  menu.shown = true;
  // The reorder entries need exactly one id, and it must be among the loaded rows. For anything
  // else `single` stays empty and both entries stay disabled.
  if (ids.size() == 1 &&
      std::any_of(rows.begin(), rows.end(), [&](const AdminGroupRow& r) { return r.record.id == *ids.begin(); })) {
    menu.single = *ids.begin();
    // Only the ends of the order on screen matter: with a, b, c shown, a can go down, c can go up
    // and b can do both.
    menu.upEnabled = !shown.empty() && shown.front() != *menu.single;
    menu.downEnabled = !shown.empty() && shown.back() != *menu.single;
  }
  // Each chosen group must have a known count of 0. An unknown count disables the deletion too,
  // and ids that are not loaded have no say.
  menu.deleteEnabled = std::none_of(rows.begin(), rows.end(), [&](const AdminGroupRow& r) {
    return ids.contains(r.record.id) && (!r.studentCount || *r.studentCount >= 1);
  });
  return menu;
}

std::optional<AdminGroupRow> groupBlockingDelete(const std::set<std::string>& ids, const std::vector<AdminGroupRow>& rows) {
  // An unknown count does not match here, so a returned row always has a count above 0 that the
  // caller may read directly.
  for (const auto& row : rows)
    if (ids.contains(row.record.id) && row.studentCount && *row.studentCount > 0) return row;
  return std::nullopt;
}

std::optional<GroupMove> groupMove(const std::vector<AdminGroupRow>& rows, const std::string& id, int delta) {
  // Neighbours are found among all rows by stored order, whatever the table is sorted or filtered
  // by. The stable sort keeps groups with equal orders in load order.
  std::vector<AdminGroupRow> ordered = rows;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const AdminGroupRow& a, const AdminGroupRow& b) { return groupRowOrder(a) < groupRowOrder(b); });
  const auto it = std::find_if(ordered.begin(), ordered.end(), [&](const AdminGroupRow& r) { return r.record.id == id; });
  if (it == ordered.end()) return std::nullopt;
  const auto i = static_cast<std::ptrdiff_t>(it - ordered.begin());
  // Signed arithmetic, so that one place above the first row is -1 and fails the range check
  // instead of wrapping round.
  const auto t = i + delta;
  if (t < 0 || t >= static_cast<std::ptrdiff_t>(ordered.size())) return std::nullopt;
  const AdminGroupRow& other = ordered[static_cast<std::size_t>(t)];
  const std::int64_t a = groupRowOrder(*it);
  const std::int64_t b = groupRowOrder(other);
  // Orders 3 and 5, moving the first down: the group gets 5 and its neighbour 3. Swapping equal
  // orders would change nothing, so with 4 and 4 the group gets 5 going down or 3 going up, and
  // the neighbour keeps 4.
  GroupMove move{id, a == b ? b + delta : b, other.record.id, a};
  move.groupOrder = std::max<std::int64_t>(0, move.groupOrder);
  move.otherOrder = std::max<std::int64_t>(0, move.otherOrder);
  return move;
}

// --- rows

GroupRowsModel::GroupRowsModel(AccountTextLookup text, QString language, QObject* parent)
    : AdminTableRowsOf(selectedRole, std::move(text), std::move(language), parent) {}

QVariant GroupRowsModel::cellData(const QModelIndex& index, int role) const {
  // The row number is not checked here, so the caller must pass an index within the rows.
  const auto& row = rows_[static_cast<std::size_t>(index.row())];
  const auto column = static_cast<GroupColumn>(index.column());
  switch (role) {
    case groupIdRole: return toQString(row.record.id);
    case publishedRole: return groupRowPublished(row);
    case selectedRole: return isSelected(row.record.id);
    case columnRole: return index.column();
    case sortKeyRole:
      // Keys keep their type: counts and orders are numbers, so 9 sorts before 10, which as texts
      // would be the other way round.
      switch (column) {
        case GroupColumn::order: return QVariant::fromValue<qint64>(groupRowOrder(row));
        case GroupColumn::name: return toQString(groupRowName(row));
        case GroupColumn::schoolYear: return toQString(groupRowSchoolYear(row));
        // An unknown count becomes -1 and so sorts below a real count of 0.
        case GroupColumn::students: return QVariant::fromValue<qint64>(row.studentCount.value_or(-1));
        case GroupColumn::status: return groupRowPublished(row) ? 1 : 0;
        case GroupColumn::created:
          // A missing date takes the smallest 64-bit number and so comes before real dates when
          // ascending.
          return QVariant::fromValue<qint64>(groupRowCreated(row).value_or(std::numeric_limits<qint64>::min()));
      }
      return {};
    default: return {};
  }
}

QString GroupRowsModel::cellText(std::size_t rowNumber, int section) const {
  const auto& row = rows_[rowNumber];
  const auto column = static_cast<GroupColumn>(section);
  switch (column) {
    case GroupColumn::order: return QString::number(groupRowOrder(row));
    case GroupColumn::name: return toQString(groupRowName(row));
    case GroupColumn::schoolYear: return toQString(groupRowSchoolYear(row));
    // An unknown count shows as an en dash, which keeps it apart from a real 0.
    case GroupColumn::students: return row.studentCount ? QString::number(*row.studentCount) : QString(QChar(0x2013));
    case GroupColumn::status: return toQString(text_(groupRowPublished(row) ? "ADMIN.VISIBLE" : "ADMIN.DRAFT"));
    case GroupColumn::created: {
      const auto created = groupRowCreated(row);
      if (!created) return QString();
      // The day is that of the machine's time zone: 23:30 UTC shows as the next day where the
      // clock is an hour ahead.
      return QLocale(language_).toString(QDateTime::fromMSecsSinceEpoch(*created, QTimeZone::systemTimeZone()).date(),
                                         QStringLiteral("d MMM yyyy"));
    }
  }
  return {};
}

QString GroupRowsModel::headerText(int column) const { return toQString(text_(groupHeaderKey(column))); }

QHash<int, QByteArray> GroupRowsModel::ownRoleNames() const {
  return {{groupIdRole, "groupId"}, {publishedRole, "published"}, {selectedRole, "selected"},
          {sortKeyRole, "sortKey"}, {columnRole, "column"}};
}

// --- search and sort

GroupSortProxy::GroupSortProxy(const QString& language, QObject* parent)
    : AdminTableSortProxy(language, GroupRowsModel::sortKeyRole, parent) {}

bool GroupSortProxy::matches(int sourceRow, const std::string& query) const {
  return sourceRowPasses<GroupRowsModel>(sourceRow, [&](const AdminGroupRow& row) {
    // The name searched is the one shown, so a group without a stored name is found by its id.
    return adminQueryMatches(query, {groupRowName(row), groupRowSchoolYear(row)});
  });
}

bool GroupSortProxy::textColumn(int column) const {
  const auto kind = static_cast<GroupColumn>(column);
  // Only these two columns have text keys; the others have numbers, which need no collation.
  return kind == GroupColumn::name || kind == GroupColumn::schoolYear;
}

}  // namespace corvane::app::admin
