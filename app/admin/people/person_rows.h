#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QSortFilterProxyModel>
#include <QString>

#include "admin/model/admin_types.h"
#include "corvane/foundation/desktop_brand.h"
#include "admin/shell/admin_table_rows.h"
#include "ui/name_order.h"

namespace corvane::app::admin {

// Which people a table shows: the school's employees ("medewerkers") or
// its students ("leerlingen").
enum class PeopleKind { employees, students };
std::string_view peopleCollection(PeopleKind kind) noexcept;

// Looks a catalogue key up (the workspace's texts in the screen).
using PersonTextLookup = std::function<std::string(const std::string& key)>;

// Every column a people table may show; each kind shows some of them, in
// this order.
enum class PersonColumn {
  studentNumber,
  firstName,
  lastName,
  email,
  group,
  function,
  isTeacher,
  hasAccount,
  status,
  access,
  expiresOn,
};
std::vector<PersonColumn> personColumns(PeopleKind kind);
// The catalogue key of a column's header in `edition`: the flag of the
// employees who guide others is a teacher's in the school edition, a
// coach's in the others.
const char* personColumnHeaderKey(PersonColumn column, foundation::DesktopBrand edition) noexcept;

// The values of one person record as the table reads them; a field that is
// missing or of another type reads as its fallback.
struct PersonValues {
  std::string firstName;
  std::string prefix;
  std::string lastName;
  std::string email;
  std::string function;
  std::string studentNumber;
  std::string groupID;  // the id "stamgroep" names
  bool teacher = false;
  bool account = false;
  bool published = false;  // "_fl_meta_.status" is "publish"
  std::optional<backend::Timestamp> expiry;  // "vervaltOp"
  // "spraakChatToegang", "mcpToegang", "documentenMakenToegang": the text,
  // else "standaard".
  std::array<std::string, 3> access;
  std::string fullName;
};
PersonValues personValues(const AdminManagedRecord& record);

// A stored date: a timestamp, or an ISO-8601 text (a day, or a moment with
// its zone); none for anything else.
std::optional<backend::Timestamp> recordDate(const backend::DocumentValue* value);
// The id of the school a person record names: "hoofdvestiging", else
// "school"; empty when neither is a reference.
std::string recordSchoolID(const backend::DocumentData& data);

// Does the person pass the search (full name, e-mail, function, student
// number) and, for students, the group filter?
bool personMatches(const PersonValues& person, PeopleKind kind, const std::string& query,
                   const std::string& groupFilter);

// The loaded people, one row each, in load order; the columns of the kind.
class PersonRowsModel final : public AdminTableRowsOf<AdminManagedRecord> {
  Q_OBJECT

 public:
  // A cell gives its text and its row's texts as the rows of every table
  // do, and its column's sort key; the other roles are the row's, the same
  // in each of its cells, so a view of rows reads a whole row from its
  // first cell.
  enum Role {
    personIdRole = Qt::UserRole + 1,
    teacherRole,
    accountRole,
    publishedRole,
    accessRole,      // the three access values
    accessTextRole,  // their tooltips
    selectedRole,
    sortKeyRole,
  };

  PersonRowsModel(PeopleKind kind, foundation::DesktopBrand edition, PersonTextLookup text, QString language,
                  QObject* parent = nullptr);

  PeopleKind kind() const noexcept { return kind_; }
  PersonColumn columnAt(int section) const;
  // Replaces every row in one reset; the groups name the group cells.
  void setRows(std::vector<AdminManagedRecord> rows, std::vector<AdminGroup> groups);
  const std::vector<PersonValues>& values() const noexcept { return values_; }
  const std::vector<AdminGroup>& groups() const noexcept { return groups_; }
  // Per row, the searched fields (full name, e-mail, function, student
  // number) case-folded once when the rows are set.
  const std::vector<std::array<std::string, 4>>& searchKeys() const noexcept { return searchKeys_; }

 private:
  int columnTotal() const override { return static_cast<int>(columns_.size()); }
  QString headerText(int column) const override;
  QString cellText(std::size_t row, int section) const override;
  QVariant cellData(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> ownRoleNames() const override;
  QString groupName(const std::string& id) const;

  PeopleKind kind_;
  foundation::DesktopBrand edition_;
  std::vector<PersonColumn> columns_;
  std::vector<PersonValues> values_;
  std::vector<std::array<std::string, 4>> searchKeys_;
  std::vector<AdminGroup> groups_;
};

// The search, the group filter and the sort of a people table, in the
// interface language. Every text is ordered the one way, the file browser's
// (case ignored, digits by value: "Jansen 2" before "Jansen 10"): until the
// first header click the rows stand by last name so, and a click on the
// last-name header in ascending order keeps them as they stand. A clicked
// text column sorts its texts so, the group column its group ids; flags 0
// before 1, dates with the undated last. Equal keys keep the load order.
class PersonSortProxy final : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit PersonSortProxy(const QString& language, QObject* parent = nullptr);
  // The search and the group filter, told as removed and inserted rows (no
  // new layout): a query that extends the previous one (a narrowing
  // search) as the rows that leave; any other as every shown row removed at
  // once and the rows that pass inserted at once.
  void setQuery(const QString& query);
  void setGroupFilter(const QString& group);
  // The first order, until a header click. It stands as the sort of the
  // access column, which no header sorts by, so that the first click, on
  // any column, is one sorted layout too.
  void sortInFirstOrder();
  // A header click's sort (the column's own comparison): one sorted layout.
  void sortByColumn(int section, bool ascending);
  void setSourceModel(QAbstractItemModel* source) override;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  // The collation rank of every source row's text in `column` (equal texts
  // share a rank): one collation per row instead of one per comparison.
  const std::vector<int>& textRanks(int column) const;
  // The same for the last names in the initial order, and the group ids.
  const std::vector<int>& standardRanks(bool group) const;
  // Which source rows pass the search and the group filter, made again when
  // either changes; a query that extends the previous one only tests the
  // rows that passed it.
  void refilter();
  void showAnew();

  // The source as the rows it is (looked up once, not in every comparison).
  const PersonRowsModel* source_ = nullptr;
  QString query_;
  std::string foldedQuery_;
  std::vector<char> accepted_;
  bool acceptedValid_ = false;
  QString groupFilter_;
  bool initialOrder_ = true;
  // The order of every text (the file browser's: case ignored, numbers by
  // value).
  NameOrder standardOrder_;
  mutable std::vector<int> ranks_;
  mutable int rankedColumn_ = -1;  // -1: no ranks, or the rows changed since
  mutable std::vector<int> standardRanks_[2];  // last names, group ids
  mutable bool standardRanked_[2] = {false, false};
};

}  // namespace corvane::app::admin
