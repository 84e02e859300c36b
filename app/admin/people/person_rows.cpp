/*
 * Turns stored people records into plain values, shows them as table rows, and searches, filters
 * and sorts those rows for a view. setRows() rebuilds the values and the case-folded search texts
 * next to the records, so one row number indexes them all alike. The sorting proxy reads these
 * lists directly for its filter flags and takes its text order from cached integer ranks. Both
 * caches are dropped when the source announces a change and made again on the next use. A search
 * or filter change must update the flags before it asks Qt to filter again.
 */
#include "admin/people/person_rows.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include "admin/model/admin_records.h"
#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

// The pointer leads into `data` itself, so it is valid only while that map and its entry live.
// Null means that the key is absent.
const backend::DocumentValue* fieldOf(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : &found->second;
}

// An absent field and one that holds something other than text both come back as an empty string,
// so callers cannot tell them from a stored empty text.
std::string textField(const backend::DocumentData& data, std::string_view key) {
  const auto* value = fieldOf(data, key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

// The comparison with a filled optional makes an absent field, a value that is not a boolean and a
// stored false all read as false.
bool flagField(const backend::DocumentData& data, std::string_view key) {
  const auto* value = fieldOf(data, key);
  return value != nullptr && value->boolValue() == std::optional<bool>(true);
}

// The columns that lessThan() orders through textRanks(). The group column is also keyed by text
// but has its own ranks in standardRanks(); the remaining columns compare as numbers.
bool isTextColumn(PersonColumn column) {
  switch (column) {
    case PersonColumn::studentNumber:
    case PersonColumn::firstName:
    case PersonColumn::lastName:
    case PersonColumn::email:
    case PersonColumn::function: return true;
    default: return false;
  }
}

// `index` must be 0, 1 or 2, in the order in which personValues() fills `access`; a change of
// order in one place has to be made in the other.
const char* accessLabelKey(std::size_t index) {
  static constexpr const char* kKeys[] = {"ADMIN.SPEECH_CHAT", "ADMIN.MCP", "ADMIN.DOCUMENTS_CREATE"};
  return kKeys[index];
}

// Any other text, "standaard" and unknown values included, is shown as the default.
const char* accessValueKey(const std::string& value) {
  if (value == "toegestaan") return "FEATURES_DIALOG.ALLOWED";
  if (value == "niet-toegestaan") return "FEATURES_DIALOG.NOT_ALLOWED";
  return "FEATURES_DIALOG.DEFAULT";
}

// The rank of every key (equal keys share one) in the keys' byte order.
std::vector<int> personRanksOfKeys(const std::vector<std::string>& keys) {
  // `order` lists row numbers sorted by key, and the loop at the end turns it round into a rank
  // per row. For the keys b, a, b the order is 1, 0, 2 and the ranks are 1, 0, 1.
  std::vector<int> order(keys.size());
  for (std::size_t row = 0; row < order.size(); ++row) order[row] = static_cast<int>(row);
  const auto key = [&](int row) -> const std::string& { return keys[static_cast<std::size_t>(row)]; };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a).compare(key(b)) < 0; });
  std::vector<int> ranks(keys.size(), 0);
  int rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The rank rises only where the key differs from the one before it, so equal keys tie and
    // lessThan() can settle them by row number.
    if (i > 0 && key(order[i - 1]).compare(key(order[i])) != 0) ++rank;
    ranks[static_cast<std::size_t>(order[i])] = rank;
  }
  return ranks;
}

}  // namespace

std::string_view peopleCollection(PeopleKind kind) noexcept {
  return kind == PeopleKind::employees ? "medewerkers" : "leerlingen";
}

// The position in this list is the section number that columnAt() resolves, so it differs by kind:
// email is section 3 for students and section 2 for employees.
std::vector<PersonColumn> personColumns(PeopleKind kind) {
  using C = PersonColumn;
  if (kind == PeopleKind::students) {
    return {C::studentNumber, C::firstName, C::lastName, C::email, C::group, C::hasAccount, C::status, C::access};
  }
  return {C::firstName, C::lastName, C::email,  C::function, C::isTeacher,
          C::hasAccount, C::status,  C::access, C::expiresOn};
}

// cellText() uses the same keys as the label in front of the yes/no cells, so a changed key alters
// the header and those cells together.
const char* personColumnHeaderKey(PersonColumn column, foundation::DesktopBrand edition) noexcept {
  switch (column) {
    case PersonColumn::studentNumber: return "ADMIN.STUDENT_NUMBER";
    case PersonColumn::firstName: return "ADMIN.FIRST_NAME";
    case PersonColumn::lastName: return "ADMIN.LAST_NAME";
    case PersonColumn::email: return "ADMIN.EMAIL";
    case PersonColumn::group: return "ADMIN.GROUP";
    case PersonColumn::function: return "ADMIN.FUNCTION";
    case PersonColumn::isTeacher:
      return edition == foundation::DesktopBrand::school ? "ADMIN.IS_TEACHER" : "ADMIN.IS_COACH";
    case PersonColumn::hasAccount: return "ADMIN.HAS_ACCOUNT";
    case PersonColumn::status: return "ADMIN.STATUS";
    case PersonColumn::access: return "ADMIN.ACCESS";
    case PersonColumn::expiresOn: return "ADMIN.EXPIRES_ON";
  }
  return "";
}

// Tries a stored timestamp first, then a full RFC 3339 text, then a bare date, and gives nothing
// when none of them fits.
std::optional<backend::Timestamp> recordDate(const backend::DocumentValue* value) {
  if (value == nullptr) return std::nullopt;
  if (auto time = value->timestampValue()) return time;
  const auto* text = value->stringValue();
  if (text == nullptr) return std::nullopt;
  if (auto moment = backend::Timestamp::parseRfc3339(*text)) return moment;
  const QDate day = QDate::fromString(toQString(*text), Qt::ISODate);
  // The length test admits only a plain ten-character date; a longer text that merely begins with
  // one yields no date.
  if (!day.isValid() || text->size() != 10) return std::nullopt;
  // A bare date stands for the start of that day in local time. cellText() converts back in the
  // system time zone, so the same day is shown.
  return backend::Timestamp::fromUnixMillis(day.startOfDay().toMSecsSinceEpoch());
}

// "hoofdvestiging" wins over "school". A reference with an empty id counts as absent and lets the
// next key have its turn; with neither, the result is empty.
std::string recordSchoolID(const backend::DocumentData& data) {
  for (const char* key : {"hoofdvestiging", "school"}) {
    if (auto id = referencedID(fieldOf(data, key)); id && !id->empty()) return *id;
  }
  return {};
}

// Reads the record leniently: a missing or wrongly typed field gives an empty text, a false flag
// or no date instead of an error, so one odd record does not stop setRows().
PersonValues personValues(const AdminManagedRecord& record) {
  const auto& data = record.data;
  PersonValues out;
  out.firstName = textField(data, "voornaam");
  out.prefix = textField(data, "tussenvoegsel");
  out.lastName = textField(data, "achternaam");
  out.email = textField(data, "email");
  out.function = textField(data, "functie");
  out.studentNumber = textField(data, "leerlingnummer");
  out.groupID = referencedID(fieldOf(data, "stamgroep")).value_or(std::string());
  out.teacher = flagField(data, "isDocent");
  out.account = flagField(data, "heeftAccount");
  if (const auto* meta = fieldOf(data, "_fl_meta_")) {
    const auto* status = meta->member("status");
    // Only the exact text "publish" counts as published; a missing status or any other one makes
    // the record a draft.
    out.published = status != nullptr && status->stringValue() != nullptr && *status->stringValue() == "publish";
  }
  out.expiry = recordDate(fieldOf(data, "vervaltOp"));
  static constexpr const char* kAccess[] = {"spraakChatToegang", "mcpToegang", "documentenMakenToegang"};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto* value = fieldOf(data, kAccess[i]);
    // The default replaces only a missing or non-text value. Another stored text is kept as it is,
    // so accessRole hands it out unchanged while accessTextRole words it through accessValueKey().
    out.access[i] = value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : "standaard";
  }
  out.fullName = adminPersonFullName(out.firstName, out.prefix, out.lastName);
  return out;
}

// The group filter is an exact match on the group id and is ignored for employees. The four texts
// searched are the ones setRows() folds into `searchKeys_`, so a change to the searched fields
// belongs in both places.
bool personMatches(const PersonValues& person, PeopleKind kind, const std::string& query,
                   const std::string& groupFilter) {
  if (kind == PeopleKind::students && !groupFilter.empty() && person.groupID != groupFilter) return false;
  return adminQueryMatches(query, {person.fullName, person.email, person.function, person.studentNumber});
}

// --- rows

PersonRowsModel::PersonRowsModel(PeopleKind kind, foundation::DesktopBrand edition, PersonTextLookup text,
                                 QString language, QObject* parent)
    : AdminTableRowsOf(selectedRole, std::move(text), std::move(language), parent),
      kind_(kind),
      edition_(edition),
      columns_(personColumns(kind)) {}

// A section outside the list, such as -1, falls back to the last name instead of reading past the
// end of `columns_`.
PersonColumn PersonRowsModel::columnAt(int section) const {
  if (section < 0 || section >= static_cast<int>(columns_.size())) return PersonColumn::lastName;
  return columns_[static_cast<std::size_t>(section)];
}

// An id without a loaded group gives an empty text, so the cell stays blank instead of showing the
// raw id.
QString PersonRowsModel::groupName(const std::string& id) const {
  for (const auto& group : groups_)
    if (group.id == id) return toQString(group.name);
  return {};
}

// `row` must be a valid index into `values_`; it is not checked here.
QString PersonRowsModel::cellText(std::size_t row, int section) const {
  const auto& person = values_[row];
  const PersonColumn column = columnAt(section);
  switch (column) {
    case PersonColumn::studentNumber: return toQString(person.studentNumber);
    case PersonColumn::firstName: return toQString(person.firstName);
    case PersonColumn::lastName: return toQString(person.lastName);
    case PersonColumn::email: return toQString(person.email);
    case PersonColumn::group: return groupName(person.groupID);
    case PersonColumn::function: return toQString(person.function);
    case PersonColumn::isTeacher:
    case PersonColumn::hasAccount: {
      const bool flag = column == PersonColumn::isTeacher ? person.teacher : person.account;
      return toQString(text_(personColumnHeaderKey(column, edition_)) + ": " + text_(flag ? "COMMON.YES" : "COMMON.NO"));
    }
    case PersonColumn::status: return toQString(text_(person.published ? "ADMIN.VISIBLE" : "ADMIN.DRAFT"));
    // The cell has no single text, since access is three values; they are read through accessRole
    // and accessTextRole.
    case PersonColumn::access: return QString();
    case PersonColumn::expiresOn: {
      if (!person.expiry) return QString();
      const QDate day = QDateTime::fromMSecsSinceEpoch(person.expiry->toUnixMillis(), QTimeZone::systemTimeZone()).date();
      return QLocale(language_).toString(day, QStringLiteral("d MMM yyyy"));
    }
  }
  return {};
}

QVariant PersonRowsModel::cellData(const QModelIndex& index, int role) const {
  const auto row = static_cast<std::size_t>(index.row());
  const auto& person = values_[row];
  const PersonColumn column = columnAt(index.column());
  switch (role) {
    case personIdRole: return toQString(rows_[row].id);
    case teacherRole: return person.teacher;
    case accountRole: return person.account;
    case publishedRole: return person.published;
    case selectedRole: return isSelected(rows_[row].id);
    case accessRole: {
      QStringList values;
      for (const auto& value : person.access) values.push_back(toQString(value));
      return values;
    }
    case accessTextRole: {
      QStringList texts;
      for (std::size_t i = 0; i < 3; ++i)
        texts.push_back(toQString(text_(accessLabelKey(i)) + ": " + text_(accessValueKey(person.access[i]))));
      return texts;
    }
    case sortKeyRole:
      switch (column) {
        case PersonColumn::studentNumber: return toQString(person.studentNumber);
        case PersonColumn::firstName: return toQString(person.firstName);
        case PersonColumn::lastName: return toQString(person.lastName);
        case PersonColumn::email: return toQString(person.email);
        // The key is the group's id, not the name that the cell shows, so sorting this column
        // brings members of one group together but does not follow the group names.
        case PersonColumn::group: return toQString(person.groupID);
        case PersonColumn::function: return toQString(person.function);
        case PersonColumn::isTeacher: return person.teacher ? 1 : 0;
        case PersonColumn::hasAccount: return person.account ? 1 : 0;
        case PersonColumn::status: return person.published ? 1 : 0;
        // A constant key makes all rows tie, so sorting by access leaves them in load order.
        case PersonColumn::access: return 0;
        case PersonColumn::expiresOn:
          // Someone without an expiry date gets the largest number, and so stands after all dated
          // rows when ascending and before them when descending.
          return QVariant::fromValue<qint64>(person.expiry ? person.expiry->toUnixMillis()
                                                           : std::numeric_limits<qint64>::max());
      }
      return {};
    default: return {};
  }
}

QString PersonRowsModel::headerText(int column) const {
  return toQString(text_(personColumnHeaderKey(columnAt(column), edition_)));
}

QHash<int, QByteArray> PersonRowsModel::ownRoleNames() const {
  return {{personIdRole, "personId"},      {teacherRole, "teacher"},   {accountRole, "hasAccount"},
          {publishedRole, "published"},    {accessRole, "accessValues"}, {accessTextRole, "accessTexts"},
          {selectedRole, "selected"},      {sortKeyRole, "sortKey"}};
}

void PersonRowsModel::setRows(std::vector<AdminManagedRecord> rows, std::vector<AdminGroup> groups) {
  // This announces the reset, on which a connected PersonSortProxy drops its flags and ranks. The
  // lists must be complete again before endResetModel(), because views and proxies then read the
  // rows anew.
  beginResetModel();
  rows_ = std::move(rows);
  groups_ = std::move(groups);
  values_.clear();
  values_.reserve(rows_.size());
  for (const auto& row : rows_) values_.push_back(personValues(row));
  // Folding is done once per load, so a keystroke costs only substring searches. The keys must
  // stay in step with `values_`, as the proxy uses one row number for both.
  searchKeys_.clear();
  searchKeys_.reserve(values_.size());
  for (const auto& person : values_)
    searchKeys_.push_back({foldedCase(person.fullName), foldedCase(person.email), foldedCase(person.function),
                           foldedCase(person.studentNumber)});
  endResetModel();
}

// --- search, filter and sort

PersonSortProxy::PersonSortProxy(const QString& language, QObject* parent)
    : QSortFilterProxyModel(parent), standardOrder_(language.toStdString(), NameOrder::Numbers::byValue) {
  setSortRole(PersonRowsModel::sortKeyRole);
  // With dynamic sorting, Qt may call filterAcceptsRow() and lessThan() whenever the source
  // changes, not just from the methods below. That is why both make stale caches anew themselves.
  setDynamicSortFilter(true);
}

void PersonSortProxy::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  std::string folded = foldedCase(trimmedBlanks(query.toStdString()));
  // Every row that passes a longer query passed the one it extends, so a
  // narrowing search tests only the rows that passed.
  const bool narrows = acceptedValid_ && folded.find(foldedQuery_) != std::string::npos;
  // The old query is needed for the test above, so it is replaced only now, and before refilter()
  // reads it. Going from "an" to "jan" narrows, as a text with "jan" also holds "an"; going from
  // "jan" to "ja" does not and takes the showAnew() path.
  foldedQuery_ = std::move(folded);
  if (narrows) {
    // Only rows leave, and those that stay keep their order: they are told
    // as removed rows, so a view keeps the items of the rows that stay.
    refilter();
    invalidateRowsFilter();
    return;
  }
  showAnew();
}

// Another group can admit rows that the present one hides, so the old flags are no starting point
// and the rows are always shown anew.
void PersonSortProxy::setGroupFilter(const QString& group) {
  if (group == groupFilter_) return;
  groupFilter_ = group;
  showAnew();
}

void PersonSortProxy::showAnew() {
  // Every shown row leaves in one removal, then the rows that pass come in
  // one insertion: two changes for a view whatever the rows, where told
  // range by range a cleared search is hundreds (thousands for a search
  // that matched every other row), and a new layout has a list view make
  // every item anew.
  const PersonRowsModel* rows = source_;
  if (rows != nullptr && rowCount() > 0) {
    // All flags are zero and marked valid, so filterAcceptsRow() rejects every row without making
    // the flags again.
    accepted_.assign(rows->values().size(), 0);
    acceptedValid_ = true;
    invalidateRowsFilter();
  }
  // Without this, refilter() would skip the rows just set to zero and the table would stay empty.
  acceptedValid_ = false;
  refilter();
  invalidateRowsFilter();
}

// The first order is by last name, yet it is registered under the access column, or column 0 if
// there is none. The flag must be set before sort(), because lessThan() reads it and then ignores
// the column.
void PersonSortProxy::sortInFirstOrder() {
  initialOrder_ = true;
  const PersonRowsModel* rows = source_;
  int unsorted = 0;
  if (rows != nullptr)
    for (int column = 0; column < rows->columnCount(); ++column)
      if (rows->columnAt(column) == PersonColumn::access) unsorted = column;
  sort(unsorted, Qt::AscendingOrder);
}

// With valid flags this can only turn rows off: a row at 0 is not tested again. A caller whose
// change may let rows back in must clear `acceptedValid_` first; then all rows start at 1.
void PersonSortProxy::refilter() {
  const PersonRowsModel* rows = source_;
  if (rows == nullptr) return;
  const auto& keys = rows->searchKeys();
  const auto& values = rows->values();
  if (!acceptedValid_ || accepted_.size() != keys.size()) accepted_.assign(keys.size(), 1);
  const std::string group = groupFilter_.toStdString();
  const bool byGroup = rows->kind() == PeopleKind::students && !group.empty();
  for (std::size_t row = 0; row < keys.size(); ++row) {
    if (accepted_[row] == 0) continue;
    bool pass = !byGroup || values[row].groupID == group;
    // The query has to lie whole within one of the row's folded texts; parts found in two
    // different fields do not add up to a match.
    if (pass && !foldedQuery_.empty()) {
      pass = false;
      for (const auto& key : keys[row])
        if (key.find(foldedQuery_) != std::string::npos) {
          pass = true;
          break;
        }
    }
    accepted_[row] = pass ? 1 : 0;
  }
  acceptedValid_ = true;
}

void PersonSortProxy::sortByColumn(int section, bool ascending) {
  const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
  // The flag is cleared before any sorting, so that lessThan() goes by the clicked column instead
  // of the last name.
  const bool wasInitial = std::exchange(initialOrder_, false);
  // Another column or direction is one sorted layout, which a view answers
  // by reading its rows again in place; sort() does nothing for the column
  // and direction the rows already stand in, so the first click on the
  // first order's own column orders them anew.
  if (section != sortColumn() || order != sortOrder())
    sort(section, order);
  else if (wasInitial)
    invalidate();
}

void PersonSortProxy::setSourceModel(QAbstractItemModel* source) {
  // Otherwise changes in the former source would go on clearing caches that now belong to the new
  // one.
  if (sourceModel() != nullptr) disconnect(sourceModel(), nullptr, this, nullptr);
  // Null for any other kind of model; filterAcceptsRow() then lets all rows through and lessThan()
  // treats them as equal.
  source_ = qobject_cast<const PersonRowsModel*>(source);
  rankedColumn_ = -1;
  standardRanked_[0] = standardRanked_[1] = false;
  acceptedValid_ = false;
  // Any change of the rows makes the ranks stale; they are made again at
  // the next sort.
  if (source != nullptr) {
    const auto stale = [this] {
      rankedColumn_ = -1;
      standardRanked_[0] = standardRanked_[1] = false;
      acceptedValid_ = false;
    };
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, stale);
    // A selection change leaves the keys as they are.
    connect(source, &QAbstractItemModel::dataChanged, this,
            [stale](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
              // An empty role list means in Qt that anything may have changed, so only a list with
              // exactly the selection role leaves the caches alone.
              if (roles.size() != 1 || roles.front() != PersonRowsModel::selectedRole) stale();
            });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, stale);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, stale);
  }
  // This comes last because Qt runs slots in the order they were connected: the caches are cleared
  // before the base class handles the same signal and perhaps sorts again. `source_` must also be
  // set by the time the base class starts filtering.
  QSortFilterProxyModel::setSourceModel(source);
}

// Builds one language-aware key per row and keeps the ranks of one column at a time, so a sort
// compares integers rather than texts. The source must be set, which lessThan() checks. Asking for
// another column overwrites the returned list.
const std::vector<int>& PersonSortProxy::textRanks(int column) const {
  if (rankedColumn_ == column) return ranks_;
  const QAbstractItemModel* source = sourceModel();
  const int count = source->rowCount();
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row)
    keys.push_back(standardOrder_.sortKey(source->index(row, column).data(PersonRowsModel::sortKeyRole).toString()));
  ranks_ = personRanksOfKeys(keys);
  rankedColumn_ = column;
  return ranks_;
}

// Keeps two lists side by side, last names for the first order and group ids for the group column,
// so switching between them does not rank the rows again.
const std::vector<int>& PersonSortProxy::standardRanks(bool group) const {
  const std::size_t which = group ? 1 : 0;
  if (standardRanked_[which]) return standardRanks_[which];
  const PersonRowsModel* rows = source_;
  std::vector<std::string> keys;
  if (rows != nullptr) {
    keys.reserve(rows->values().size());
    for (const auto& person : rows->values())
      keys.push_back(standardOrder_.sortKey(toQString(group ? person.groupID : person.lastName)));
  }
  standardRanks_[which] = personRanksOfKeys(keys);
  standardRanked_[which] = true;
  return standardRanks_[which];
}

bool PersonSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const PersonRowsModel* rows = source_;
  if (rows == nullptr || sourceParent.isValid()) return true;
  if (sourceRow < 0 || sourceRow >= static_cast<int>(rows->values().size())) return false;
  // The flags are a cache, made on demand from this const method. The size test guards the lookup
  // below against a list made for another number of rows.
  if (!acceptedValid_ || accepted_.size() != rows->values().size()) const_cast<PersonSortProxy*>(this)->refilter();
  return accepted_[static_cast<std::size_t>(sourceRow)] != 0;
}

// Both indexes belong to the source model, so their row numbers fit the rank lists directly,
// whatever order the proxy shows.
bool PersonSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const PersonRowsModel* rows = source_;
  if (rows == nullptr) return false;
  int order = 0;
  if (initialOrder_) {
    const auto& ranks = standardRanks(false);
    order = ranks[static_cast<std::size_t>(left.row())] - ranks[static_cast<std::size_t>(right.row())];
  } else {
    const PersonColumn column = rows->columnAt(left.column());
    if (isTextColumn(column)) {
      const auto& ranks = textRanks(left.column());
      order = ranks[static_cast<std::size_t>(left.row())] - ranks[static_cast<std::size_t>(right.row())];
      if (order != 0) return order < 0;
      // Qt sorts descending by calling lessThan() with the rows swapped, so the tie-break swaps
      // too. For tied rows 2 and 5 it asks whether 5 is less than 2, gets true, and row 2 stays
      // first.
      return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : right.row() < left.row();
    }
    if (column == PersonColumn::group) {
      const auto& ranks = standardRanks(true);
      order = ranks[static_cast<std::size_t>(left.row())] - ranks[static_cast<std::size_t>(right.row())];
    } else {
      const QVariant a = left.data(PersonRowsModel::sortKeyRole);
      const QVariant b = right.data(PersonRowsModel::sortKeyRole);
      const qint64 x = a.toLongLong();
      const qint64 y = b.toLongLong();
      // Compared rather than subtracted: keys run up to the largest 64-bit number, and a
      // difference would not fit the int. Ranks stay below the row count, so they can be
      // subtracted.
      order = x < y ? -1 : (x > y ? 1 : 0);
    }
  }
  if (order != 0) return order < 0;
  // Equal keys keep the load order, either way round.
  return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : right.row() < left.row();
}

}  // namespace corvane::app::admin
