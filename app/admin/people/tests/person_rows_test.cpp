// The people table's rows: what a record reads as, the search and group
// filter, the columns of each kind, and the sort of each column (the
// locale's collation for texts, flags 0 before 1, undated last), with
// equal keys in load order and row keys that survive a reload.
#include "admin/people/person_rows.h"

#include <gtest/gtest.h>

#include "admin/model/admin_records.h"
#include "admin/people/people_screen_model.h"
#include "admin/shell/tests/table_rows_checks.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;

DocumentData meta(const char* status) {
  return {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"status", DocumentValue(status)}})}};
}

AdminManagedRecord person(const char* id, const char* first, const char* last, DocumentData extra = {}) {
  DocumentData data = meta("publish");
  data["voornaam"] = DocumentValue(first);
  data["achternaam"] = DocumentValue(last);
  for (auto& [key, value] : extra) data[key] = value;
  return {id, data};
}

std::string echo(const std::string& key) { return key; }

std::vector<std::string> order(const PersonSortProxy& proxy) {
  std::vector<std::string> out;
  for (int row = 0; row < proxy.rowCount(); ++row)
    out.push_back(proxy.index(row, 0).data(PersonRowsModel::personIdRole).toString().toStdString());
  return out;
}

int section(PeopleKind kind, PersonColumn column) {
  const auto columns = personColumns(kind);
  return static_cast<int>(std::find(columns.begin(), columns.end(), column) - columns.begin());
}

TEST(PersonRowsTest, ARecordReadsItsFieldsWithFallbacks) {
  const auto values = personValues({"p1",
                                    {{"voornaam", DocumentValue("Anna")},
                                     {"tussenvoegsel", DocumentValue("de")},
                                     {"achternaam", DocumentValue("Vries")},
                                     {"email", DocumentValue(42)},
                                     {"isDocent", DocumentValue("true")},
                                     {"heeftAccount", DocumentValue(true)},
                                     {"stamgroep", DocumentValue(DocumentReference{"t", "groepen/g7"})},
                                     {"mcpToegang", DocumentValue("toegestaan")},
                                     {"vervaltOp", DocumentValue("2024-02-03")},
                                     {"_fl_meta_", DocumentValue(DocumentValue::Map{{"status", DocumentValue("draft")}})}}});
  EXPECT_EQ(values.fullName, "Anna de Vries");
  EXPECT_EQ(values.email, "");  // not a text
  EXPECT_FALSE(values.teacher);  // only the Boolean true counts
  EXPECT_TRUE(values.account);
  EXPECT_FALSE(values.published);
  EXPECT_EQ(values.groupID, "g7");
  EXPECT_EQ(values.access, (std::array<std::string, 3>{"standaard", "toegestaan", "standaard"}));
  ASSERT_TRUE(values.expiry.has_value());
  EXPECT_FALSE(recordDate(nullptr).has_value());
  const DocumentValue garbage("2024-13-45");
  EXPECT_FALSE(recordDate(&garbage).has_value());
  EXPECT_EQ(recordSchoolID({{"school", DocumentValue(DocumentReference{"t", "scholen/s2"})}}), "s2");
  EXPECT_EQ(recordSchoolID({{"hoofdvestiging", DocumentValue("s1")}}), "");
}

TEST(PersonRowsTest, TheSearchAndTheGroupFilterPickThePeople) {
  const auto student = personValues(person("l1", "Sam", "Berg",
                                           {{"tussenvoegsel", DocumentValue("van den")},
                                            {"leerlingnummer", DocumentValue("40123")},
                                            {"stamgroep", DocumentValue(DocumentReference{"t", "groepen/g1"})}}));
  const auto employee = personValues(person("m1", "Kim", "Jansen", {{"functie", DocumentValue("Mentor")}}));
  struct Case {
    const PersonValues* who;
    PeopleKind kind;
    std::string query;
    std::string group;
    bool shown;
  };
  const std::vector<Case> cases{
      {&student, PeopleKind::students, "   ", "", true},
      {&student, PeopleKind::students, "40123", "", true},
      {&student, PeopleKind::students, "van den berg", "", true},
      {&student, PeopleKind::students, "SAM VAN", "", true},
      {&student, PeopleKind::students, "geen", "", false},
      {&student, PeopleKind::students, "", "g1", true},
      {&student, PeopleKind::students, "", "g2", false},
      {&employee, PeopleKind::employees, "mentor", "", true},
      // A leftover group filter does nothing for employees.
      {&employee, PeopleKind::employees, "", "g2", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(personMatches(*c.who, c.kind, c.query, c.group), c.shown) << c.query << "|" << c.group;
  // A student without a group never passes a set filter.
  EXPECT_FALSE(personMatches(employee, PeopleKind::students, "", "g1"));
}

// Typed a key at a time, shortened again and over a reload, the table
// shows exactly the rows the search matches, in the initial order.
TEST(PersonRowsTest, TypingNarrowsAndWidensTheRowsLikeTheSearch) {
  PersonRowsModel rows(PeopleKind::employees, foundation::DesktopBrand::school, echo, "nl");
  PersonSortProxy proxy("nl");
  proxy.setSourceModel(&rows);
  proxy.sort(0, Qt::AscendingOrder);
  rows.setRows({person("a", "Jan", "Jansen 10"), person("b", "Janneke", "Ärmel", {{"functie", DocumentValue("Mentor")}}),
                person("c", "Kees", "Jansen 2"), person("d", "Straße", "Pietersen")},
               {});
  struct Case {
    const char* query;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"j", {"b", "c", "a"}},   {"ja", {"b", "c", "a"}}, {"jan", {"b", "c", "a"}}, {"jans", {"c", "a"}},
      {"jansen 1", {"a"}},      {"jansen 1x", {}},       {"jan", {"b", "c", "a"}}, {" ÄRM ", {"b"}},
      {"strasse", {"d"}},       {"ment", {"b"}},         {"", {"b", "c", "a", "d"}},
  };
  for (const auto& c : cases) {
    proxy.setQuery(QString::fromUtf8(c.query));
    EXPECT_EQ(order(proxy), c.expected) << c.query;
  }
  proxy.setQuery("jans");
  rows.setRows({person("e", "Eva", "Jansen 3"), person("f", "Jans", "Bos")}, {});
  EXPECT_EQ(order(proxy), (std::vector<std::string>{"f", "e"}));
  proxy.setQuery("jansen");
  EXPECT_EQ(order(proxy), (std::vector<std::string>{"e"}));
}

// Every search is told as the rows that leave (removed) and the rows that
// come (inserted), never as a new layout or a reset: a search that extends
// the one before only removes, any other removes every shown row in one
// range and inserts its rows in one. After every step, whatever the sort,
// the rows are a fresh table's rows for that search, in the same order.
TEST(PersonRowsTest, ASearchRemovesAndInsertsRowsAndShowsWhatAFreshSearchShows) {
  const char* firsts[] = {"Jan", "Janneke", "Kees", "Anna", "Jansje", "Piet", "Ärmin"};
  const char* lasts[] = {"Jansen", "de Jong", "Bakker", "Jansen-Smit", "Visser", "Janssens", "Ärmel"};
  std::vector<AdminManagedRecord> people;
  for (int i = 0; i < 70; ++i) {
    const std::string id = "p" + std::to_string(i);
    const std::string last = std::string(lasts[(i * 3) % 7]) + " " + std::to_string(i % 11);
    people.push_back(person(id.c_str(), firsts[i % 7], last.c_str(),
                            {{"functie", DocumentValue(i % 4 == 0 ? "Mentor" : "Conciërge")}}));
  }
  struct Step {
    const char* query;
    bool narrows;
  };
  const std::vector<std::vector<Step>> sequences{
      {{"j", true}, {"ja", true}, {"jan", true}, {"jans", true}, {"jansen", true}, {"jansen 1", true},
       {"jansen 10", true}, {"jansen 10x", true}, {"", false}},
      {{"jan", true}, {"ja", false}, {" JAN ", true}, {"jansj", true}, {"an", false}, {"ment", false}, {"mentor", true}},
      {{"ä", true}, {"är", true}, {"ärm", true}, {"ärmel", true}, {"", false}, {"s", true}, {"se", true}, {"sen", true}},
  };
  struct Sort {
    int section;  // -1: the first order
    bool ascending;
  };
  const Sort sorts[] = {{-1, true}, {section(PeopleKind::employees, PersonColumn::firstName), false},
                        {section(PeopleKind::employees, PersonColumn::lastName), true}};
  for (const auto& sort : sorts) {
    for (const auto& sequence : sequences) {
      PersonRowsModel rows(PeopleKind::employees, foundation::DesktopBrand::school, echo, "nl");
      PersonSortProxy proxy("nl");
      proxy.setSourceModel(&rows);
      proxy.sortInFirstOrder();
      rows.setRows(people, {});
      if (sort.section >= 0) proxy.sortByColumn(sort.section, sort.ascending);
      int removed = 0;
      int inserted = 0;
      int insertions = 0;
      int removals = 0;
      int layouts = 0;
      int resets = 0;
      QObject::connect(&proxy, &QAbstractItemModel::rowsRemoved, &proxy,
                       [&](const QModelIndex&, int first, int last) {
                         removed += last - first + 1;
                         ++removals;
                       });
      QObject::connect(&proxy, &QAbstractItemModel::rowsInserted, &proxy,
                       [&](const QModelIndex&, int first, int last) {
                         inserted += last - first + 1;
                         ++insertions;
                       });
      QObject::connect(&proxy, &QAbstractItemModel::layoutChanged, &proxy, [&layouts] { ++layouts; });
      QObject::connect(&proxy, &QAbstractItemModel::modelReset, &proxy, [&resets] { ++resets; });
      for (const auto& step : sequence) {
        const int before = proxy.rowCount();
        removed = inserted = insertions = removals = layouts = resets = 0;
        proxy.setQuery(QString::fromUtf8(step.query));

        PersonRowsModel freshRows(PeopleKind::employees, foundation::DesktopBrand::school, echo, "nl");
        PersonSortProxy fresh("nl");
        fresh.setSourceModel(&freshRows);
        fresh.sort(0, Qt::AscendingOrder);
        freshRows.setRows(people, {});
        if (sort.section >= 0) fresh.sortByColumn(sort.section, sort.ascending);
        fresh.setQuery(QString::fromUtf8(step.query));
        EXPECT_EQ(order(proxy), order(fresh)) << step.query << " sorted by " << sort.section;
        EXPECT_EQ(layouts, 0) << step.query;
        EXPECT_EQ(resets, 0) << step.query;
        EXPECT_EQ(before - removed + inserted, proxy.rowCount()) << step.query;
        if (step.narrows) {
          EXPECT_EQ(inserted, 0) << step.query;
        } else {
          EXPECT_EQ(removals, before > 0 ? 1 : 0) << step.query;
          EXPECT_EQ(removed, before) << step.query;
          EXPECT_EQ(insertions, proxy.rowCount() > 0 ? 1 : 0) << step.query;
        }
      }
    }
  }
}

TEST(PersonRowsTest, EachKindShowsItsColumns) {
  using C = PersonColumn;
  EXPECT_EQ(personColumns(PeopleKind::students),
            (std::vector<C>{C::studentNumber, C::firstName, C::lastName, C::email, C::group, C::hasAccount, C::status, C::access}));
  EXPECT_EQ(personColumns(PeopleKind::employees),
            (std::vector<C>{C::firstName, C::lastName, C::email, C::function, C::isTeacher, C::hasAccount, C::status,
                            C::access, C::expiresOn}));
  PersonRowsModel rows(PeopleKind::employees, foundation::DesktopBrand::school, echo, "nl");
  EXPECT_EQ(rows.columnCount(), 9);
  EXPECT_EQ(rows.headerData(4, Qt::Horizontal).toString(), "ADMIN.IS_TEACHER");
  // Outside the school edition the flag is a coach's, in its header and its cells' texts.
  for (const auto edition : {foundation::DesktopBrand::corporate, foundation::DesktopBrand::public_}) {
    PersonRowsModel other(PeopleKind::employees, edition, echo, "nl");
    EXPECT_EQ(other.headerData(4, Qt::Horizontal).toString(), "ADMIN.IS_COACH");
    other.setRows({person("a", "Bram", "de Wit", {{"isDocent", DocumentValue(true)}})}, {});
    EXPECT_EQ(other.index(0, 0).data(AdminTableRows::cellsRole).toStringList().at(4), "ADMIN.IS_COACH: COMMON.YES");
  }
  rows.setRows({person("a", "Bram", "de Wit", {{"isDocent", DocumentValue(true)}}), person("b", "Anne", "Berg")}, {});
  fixtures::expectCellsAsShown(rows);
  EXPECT_EQ(rows.index(0, 0).data(AdminTableRows::cellsRole).toStringList().at(1), "de Wit");
}

// Each header click, the first one too, is one sorted layout (a view reads
// its rows again in place), never a plain new layout or a reset.
TEST(PersonRowsTest, ColumnsSortByTheirOwnComparison) {
  PersonRowsModel rows(PeopleKind::employees, foundation::DesktopBrand::school, echo, "nl");
  PersonSortProxy proxy("nl");
  proxy.setSourceModel(&rows);
  proxy.sortInFirstOrder();
  rows.setRows({person("a", "Bram", "de Wit", {{"isDocent", DocumentValue(true)}, {"vervaltOp", DocumentValue("2025-03-01")}}),
                person("b", "anne", "Groep 10", {{"functie", DocumentValue("Mentor")}}),
                person("c", "Anne", "Groep 9", {{"isDocent", DocumentValue(true)}, {"vervaltOp", DocumentValue("2024-01-01")}}),
                person("d", "Cor", "Zee")},
               {});
  // First by last name in the file browser's order: case ignored, "9"
  // before "10".
  EXPECT_EQ(order(proxy), (std::vector<std::string>{"a", "c", "b", "d"}));
  struct Case {
    PersonColumn column;
    bool ascending;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      // The same order as the first: "9" before "10", so a click on the
      // header in ascending order keeps the rows as they stand.
      {PersonColumn::lastName, true, {"a", "c", "b", "d"}},
      {PersonColumn::lastName, false, {"d", "b", "c", "a"}},
      // Case ignored: "anne" and "Anne" are equal and keep the load order,
      // either way round.
      {PersonColumn::firstName, true, {"b", "c", "a", "d"}},
      {PersonColumn::firstName, false, {"d", "a", "b", "c"}},
      {PersonColumn::isTeacher, true, {"b", "d", "a", "c"}},
      {PersonColumn::expiresOn, true, {"c", "a", "b", "d"}},
      {PersonColumn::expiresOn, false, {"b", "d", "a", "c"}},
  };
  std::vector<QAbstractItemModel::LayoutChangeHint> layouts;
  int resets = 0;
  QObject::connect(&proxy, &QAbstractItemModel::layoutChanged, &proxy,
                   [&layouts](const QList<QPersistentModelIndex>&, QAbstractItemModel::LayoutChangeHint hint) {
                     layouts.push_back(hint);
                   });
  QObject::connect(&proxy, &QAbstractItemModel::modelReset, &proxy, [&resets] { ++resets; });
  for (const auto& c : cases) {
    layouts.clear();
    proxy.sortByColumn(section(PeopleKind::employees, c.column), c.ascending);
    EXPECT_EQ(order(proxy), c.expected) << static_cast<int>(c.column) << " " << c.ascending;
    EXPECT_EQ(layouts, (std::vector{QAbstractItemModel::VerticalSortHint})) << static_cast<int>(c.column);
  }
  EXPECT_EQ(resets, 0);
  // A reload keeps the keys of the rows and the sort.
  rows.setRows({person("d", "Cor", "Zee"), person("c", "Anne", "Groep 9")}, {});
  EXPECT_EQ(order(proxy), (std::vector<std::string>{"d", "c"}));
}

// Student numbers are texts in the one order too: 999 before 1000, a
// number's letters after it.
TEST(PersonRowsTest, StudentNumbersSortByValue) {
  PersonRowsModel rows(PeopleKind::students, foundation::DesktopBrand::school, echo, "nl");
  PersonSortProxy proxy("nl");
  proxy.setSourceModel(&rows);
  const auto numbered = [](const char* number) { return DocumentData{{"leerlingnummer", DocumentValue(number)}}; };
  rows.setRows({person("p", "A", "A", numbered("1000")), person("q", "B", "B", numbered("999")),
                person("r", "C", "C", numbered("999b")), person("s", "D", "D", numbered("20"))},
               {});
  proxy.sortByColumn(section(PeopleKind::students, PersonColumn::studentNumber), true);
  EXPECT_EQ(order(proxy), (std::vector<std::string>{"s", "q", "r", "p"}));
}

TEST(PersonRowsTest, TheGroupColumnShowsNamesAndSortsByID) {
  PersonRowsModel rows(PeopleKind::students, foundation::DesktopBrand::school, echo, "nl");
  PersonSortProxy proxy("nl");
  proxy.setSourceModel(&rows);
  const auto in = [](const char* group) {
    return DocumentData{{"stamgroep", DocumentValue(DocumentReference{"t", std::string("groepen/") + group})}};
  };
  rows.setRows({person("x", "A", "A", in("g2")), person("y", "B", "B", in("g1")), person("z", "C", "C", in("g10"))},
               {{"g1", "Zebra", "", "", true, 0, std::nullopt}, {"g2", "Aap", "", "", true, 1, std::nullopt}});
  const int group = section(PeopleKind::students, PersonColumn::group);
  proxy.sortByColumn(group, true);
  // By id, numbers by value: g1, g2, g10.
  EXPECT_EQ(order(proxy), (std::vector<std::string>{"y", "x", "z"}));
  EXPECT_EQ(rows.index(0, group).data().toString(), "Aap");
  EXPECT_EQ(rows.index(2, group).data().toString(), "");  // a group that is not loaded
  proxy.setGroupFilter("g1");
  EXPECT_EQ(order(proxy), (std::vector<std::string>{"y"}));
}

// The expiry sheet's presets count calendar months (the last day of a
// shorter month), and a typed day is taken only when it is a real day of
// today or later: a past, impossible, partial or emptied field is refused.
TEST(ExpiryDays, PresetsCountCalendarMonthsAndTheFieldTakesNoPastDay) {
  EXPECT_EQ(expiryDayAfter(QDate(2027, 1, 31), 1), "2027-02-28");
  EXPECT_EQ(expiryDayAfter(QDate(2028, 1, 31), 1), "2028-02-29");
  EXPECT_EQ(expiryDayAfter(QDate(2026, 12, 31), 2), "2027-02-28");
  EXPECT_EQ(expiryDayAfter(QDate(2026, 8, 31), 6), "2027-02-28");
  EXPECT_EQ(expiryDayAfter(QDate(2026, 3, 15), 3), "2026-06-15");
  const QDate today(2026, 12, 31);
  const struct {
    const char* day;
    bool taken;
  } cases[] = {
      {"2026-12-31", true}, {"2027-01-01", true}, {"2099-06-30", true}, {"2026-12-30", false},
      {"2000-01-01", false}, {"2027-02-30", false}, {"2027-13-01", false}, {"", false},
      {"    -  -  ", false}, {"2027-1-5", false}, {"27-01-05", false},
  };
  for (const auto& c : cases) EXPECT_EQ(expiryDayAcceptable(QString::fromLatin1(c.day), today), c.taken) << c.day;
}

}  // namespace
}  // namespace corvane::app::admin
