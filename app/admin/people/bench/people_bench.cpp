// The people administration's two heavy paths. Importing 5,000 employees
// on the embedded backend (five runs of 1,000 rows, the most one run
// takes; each row a read, a create and a link), beside a plain SQLite
// insert of the same rows, each in its own transaction as the import writes
// each row by itself; the time per row is printed as a counter. And the
// employees table with 10,000 people: a column sorted with the locale's
// collation, a search, and one screenful of cells (a scroll step), beside
// a plain collator sort and a plain read of the same strings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <QVariant>

#include "admin/model/native_admin_model.h"
#include "admin/people/people_import.h"
#include "admin/people/person_rows.h"
#include "admin_test_services.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"

namespace {

namespace admin = corvane::app::admin;
namespace backend = corvane::backend;
namespace fs = std::filesystem;
using backend::DocumentValue;

// Must stay a multiple of kRunRows. The import benchmark starts a full run at each step of 1,000
// below this number, and its counter divides by exactly 5,000 rows.
constexpr int kPeople = 5'000;
constexpr int kRunRows = 1'000;
constexpr int kTableRows = 10'000;
constexpr int kScreenRows = 40;

// Owns one temporary directory for the lifetime of the object. Whatever keeps files open in it has
// to be closed before this is destroyed.
class BenchFolder {
 public:
  BenchFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and the
    // finished name is only known after the call.
    std::string pattern = (fs::temp_directory_path() / "corvane-people-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~BenchFolder() {
    // With an error_code, remove_all reports a file system failure instead of throwing it. An
    // exception leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Builds six-cell rows in the order importEmployee reads them: first name, infix, last name,
// e-mail, teacher flag, function. The number i makes every e-mail distinct. Row 12 gets "van" and
// "ja", row 13 an empty infix and "nee".
std::vector<admin::CSVRow> employeeRows(int from, int count) {
  std::vector<admin::CSVRow> rows;
  for (int i = from; i < from + count; ++i)
    rows.push_back({"Voornaam" + std::to_string(i), i % 4 == 0 ? "van" : "", "Achternaam" + std::to_string(i),
                    "medewerker" + std::to_string(i) + "@school.nl", i % 3 == 0 ? "ja" : "nee", "Docent"});
  return rows;
}

// The embedded backend with a tenant, its published school and a board
// administrator's model on it.
struct ImportStage {
  // Members are destroyed in reverse order, so the model goes first, then the services it was
  // given, then the backend, and the folder last. Moving the folder down would delete the data
  // while the backend is still open on it.
  BenchFolder folder;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<admin::testing::TestAdminServices> services;
  std::unique_ptr<admin::NativeAdminModel> model;

  ImportStage() {
    backend::BackendConfig config;
    config.dataFolder = folder.path();
    local = backend::LocalBackend::open(config);
    services = std::make_unique<admin::testing::TestAdminServices>(*local);
    services->signIn("admin-1", std::string("tenant-a"));
    backend::WriteBatch batch;
    // The import refuses a school whose record lacks the right locale, env, schema or status, so
    // these four values are what lets a run start at all.
    batch.set(backend::DocumentPath("scholen/s1"),
              {{"naam", DocumentValue("Noord")},
               {"_fl_meta_", DocumentValue(backend::DocumentData{{"env", DocumentValue("production")},
                                                                 {"locale", DocumentValue("schoola")},
                                                                 {"schema", DocumentValue("scholen")},
                                                                 {"status", DocumentValue("publish")}})}});
    local->database("schoola").commit(batch);
    corvane::app::session::LoginTenant tenant;
    tenant.tenant = "schoola";
    tenant.tenantId = "tenant-a";
    corvane::app::session::LoginIdentity identity;
    identity.email = "admin@school.nl";
    identity.roles = {"badmin"};
    model = std::make_unique<admin::NativeAdminModel>(*services, tenant, identity, corvane::app::session::SchoolSession{},
                                                      "tenant-a");
    model->loadScope();
    // Names the record committed above. The import also refuses when no school is selected or when
    // the model does not list the selected one.
    model->setSchoolID("s1");
  }
};

// The rows are built once, outside the timing, and each iteration gets an empty backend. Every row
// therefore takes the create path; on a reused stage the second iteration would find the records
// stored and measure updates instead.
void PeopleImport_5000_ours(benchmark::State& state) {
  std::vector<std::vector<admin::CSVRow>> runs;
  for (int from = 0; from < kPeople; from += kRunRows) runs.push_back(employeeRows(from, kRunRows));
  std::unique_ptr<ImportStage> stage;
  for (auto _ : state) {
    state.PauseTiming();
    // Tears the old stage down before the next is built. Assigning the new one directly would keep
    // both backends open for a moment.
    stage.reset();
    stage = std::make_unique<ImportStage>();
    state.ResumeTiming();
    for (const auto& rows : runs) {
      // An empty report means the run was refused or broke off, a lower count that single rows
      // failed. SkipWithError only marks the benchmark as failed; it does not leave this loop.
      const auto report = admin::importPeople(*stage->model, rows, "medewerkers", "");
      if (!report || report->success != kRunRows) state.SkipWithError("an import run did not write every row");
    }
  }
  stage.reset();
  // The rate flag gives rows times iterations per second, and the invert flag turns that into
  // seconds per row. Two iterations taking 10 s together give 10 / (2 * 5,000), which is 1 ms a
  // row.
  state.counters["time_per_row"] =
      benchmark::Counter(static_cast<double>(kPeople), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(PeopleImport_5000_ours)->Name("PeopleImport/5000/ours")->Unit(benchmark::kMillisecond)->Iterations(2);

// One run of 1,000 rows into a school that already links `state.range(0)`
// employees: the time per row is the same whatever the school holds.
void PeopleImport_growingSchool(benchmark::State& state) {
  // The measured rows are numbered from here on, directly after the ones already imported. With
  // 2,000 earlier rows those are 0 to 1,999 and the measured run writes 2,000 to 2,999, all of
  // them new.
  const auto before = static_cast<int>(state.range(0));
  const auto rows = employeeRows(before, kRunRows);
  std::unique_ptr<ImportStage> stage;
  for (auto _ : state) {
    state.PauseTiming();
    stage.reset();
    stage = std::make_unique<ImportStage>();
    // Fills the school in whole runs, so the arguments below have to be multiples of 1,000. An
    // argument of 1,500 would store rows 0 to 1,999, and 500 of the measured rows would become
    // updates.
    for (int from = 0; from < before; from += kRunRows)
      if (!admin::importPeople(*stage->model, employeeRows(from, kRunRows), "medewerkers", ""))
        state.SkipWithError("an earlier run did not write");
    state.ResumeTiming();
    const auto report = admin::importPeople(*stage->model, rows, "medewerkers", "");
    if (!report || report->success != kRunRows) state.SkipWithError("the import run did not write every row");
  }
  stage.reset();
  state.counters["time_per_row"] =
      benchmark::Counter(static_cast<double>(kRunRows), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(PeopleImport_growingSchool)
    ->Name("PeopleImport/growingSchool")
    ->Arg(0)
    ->Arg(2'000)
    ->Arg(4'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void PeopleImport_5000_peer(benchmark::State& state) {
  const auto rows = employeeRows(0, kPeople);
  std::unique_ptr<BenchFolder> folder;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous iteration closed its database at its end, so the directory can be removed here
    // before a new one is made.
    folder.reset();
    folder = std::make_unique<BenchFolder>();
    sqlite3* db = nullptr;
    sqlite3_open((folder->path() / "people.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE medewerkers(id TEXT PRIMARY KEY, voornaam TEXT, tussenvoegsel TEXT, achternaam TEXT, "
                 "email TEXT, isDocent INTEGER, functie TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Prepared after the table exists, because preparing resolves the table and its columns. The
    // one statement then serves all rows, so parsing the SQL stays out of the timed part.
    sqlite3_prepare_v2(db, "INSERT INTO medewerkers VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    state.ResumeTiming();
    for (const auto& row : rows) {
      // The e-mail doubles as the primary key, so it is bound here and again as parameter 5.
      // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
      sqlite3_bind_text(insert, 1, row[3].c_str(), -1, SQLITE_TRANSIENT);
      // Parameters count from 1 and the first is the key, so cells 0, 1 and 2 go to parameters 2,
      // 3 and 4.
      for (int c = 0; c < 3; ++c) sqlite3_bind_text(insert, c + 2, row[static_cast<std::size_t>(c)].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, row[3].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 6, row[4] == "ja" ? 1 : 0);
      sqlite3_bind_text(insert, 7, row[5].c_str(), -1, SQLITE_TRANSIENT);
      // No BEGIN is issued, so SQLite commits each step as a transaction of its own.
      if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
      // A statement that has been stepped must be reset before new values can be bound to it. The
      // old bindings survive the reset, but all seven are replaced for the next row.
      sqlite3_reset(insert);
    }
    // Finalizing comes before closing, since sqlite3_close refuses a connection that still has
    // statements. The pause keeps this teardown out of the time per row.
    state.PauseTiming();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["time_per_row"] =
      benchmark::Counter(static_cast<double>(kPeople), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(PeopleImport_5000_peer)->Name("PeopleImport/5000/peer")->Unit(benchmark::kMillisecond)->Iterations(2);

// --- the table of 10,000 employees

std::vector<corvane::app::admin::AdminManagedRecord> tableRecords() {
  std::vector<corvane::app::admin::AdminManagedRecord> out;
  out.reserve(kTableRows);
  for (int i = 0; i < kTableRows; ++i) {
    // 7919 shares no factor with 10,000, so each number from 0 to 9,999 turns up exactly once, in
    // scattered order: i = 1 gives 7919, i = 2 gives 5838, i = 3 gives 3757. The largest product,
    // about 79 million, fits an int.
    const int shuffled = (i * 7919) % kTableRows;
    backend::DocumentData data{
        {"voornaam", DocumentValue("Voornaam " + std::to_string(shuffled))},
        {"achternaam", DocumentValue(i % 11 == 0 ? "de Vries" : "Achternaam " + std::to_string(shuffled))},
        {"naam", DocumentValue("Voornaam " + std::to_string(shuffled))},
        {"email", DocumentValue("medewerker" + std::to_string(i) + "@school.nl")},
        {"functie", DocumentValue(i % 5 == 0 ? "Mentor" : "Docent")},
        {"isDocent", DocumentValue(i % 2 == 0)},
        {"_fl_meta_", DocumentValue(backend::DocumentData{{"status", DocumentValue(i % 9 == 0 ? "draft" : "publish")}})}};
    // Only every fourth record has this field; in the others the key is absent rather than empty.
    // The offset stays below 50 million: i = 4 gives 1,700,418,916. The product peaks near 1.05
    // billion, so raising kTableRows much beyond double would overflow int.
    if (i % 4 == 0) data["vervaltOp"] = DocumentValue(backend::Timestamp{1'700'000'000 + (i * 104729) % 50'000'000, 0});
    out.push_back({"m-" + std::to_string(i), std::move(data)});
  }
  return out;
}

struct Table {
  // Declared before the proxy so that it outlives it: the proxy is attached to this model and is
  // destroyed first. The lambda returns text keys as they are, without translating them.
  admin::PersonRowsModel rows{admin::PeopleKind::employees, corvane::foundation::DesktopBrand::school, [](const std::string& key) { return key; }, "nl"};
  admin::PersonSortProxy proxy{"nl"};
  Table() {
    proxy.setSourceModel(&rows);
    // As the screen stands before any header click.
    proxy.sortInFirstOrder();
    rows.setRows(tableRecords(), {});
  }
};

// A header click on another text column each time (last name, then first
// name), so nothing of the previous sort is reused.
void PeopleTable_sortByColumn_ours(benchmark::State& state) {
  Table table;
  bool lastName = true;
  for (auto _ : state) {
    table.proxy.sortByColumn(lastName ? 1 : 0, true);
    lastName = !lastName;
    // Reads the first cell through the proxy inside the timed step, so the sorted order is really
    // used.
    benchmark::DoNotOptimize(table.proxy.index(0, 0).data());
  }
}
BENCHMARK(PeopleTable_sortByColumn_ours)->Name("PeopleTable/sortByColumn/ours")->Unit(benchmark::kMillisecond);

void PeopleTable_sortByColumn_peer(benchmark::State& state) {
  std::vector<QString> lastNames;
  std::vector<QString> firstNames;
  for (const auto& record : tableRecords()) {
    // The dereference relies on every record holding text in both name fields, as tableRecords
    // fills them.
    lastNames.push_back(QString::fromStdString(*record.data.at("achternaam").stringValue()));
    firstNames.push_back(QString::fromStdString(*record.data.at("voornaam").stringValue()));
  }
  QCollator collator{QLocale("nl")};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Numeric mode compares runs of digits by value, so "Achternaam 9" sorts before "Achternaam 10".
  collator.setNumericMode(true);
  bool lastName = true;
  for (auto _ : state) {
    // Copies inside the timed part, so each sort starts from the scattered order and not from a
    // list that is already sorted.
    auto copy = lastName ? lastNames : firstNames;
    std::stable_sort(copy.begin(), copy.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    lastName = !lastName;
    benchmark::DoNotOptimize(copy.front());
  }
}
BENCHMARK(PeopleTable_sortByColumn_peer)->Name("PeopleTable/sortByColumn/peer")->Unit(benchmark::kMillisecond);

void PeopleTable_search_ours(benchmark::State& state) {
  Table table;
  bool narrow = true;
  for (auto _ : state) {
    // Alternates between a query and none, so each step changes the filter and the result averages
    // narrowing and widening. The data holds "Mentor" in 2,000 of the 10,000 records.
    table.proxy.setQuery(narrow ? QStringLiteral("mentor") : QString());
    narrow = !narrow;
    benchmark::DoNotOptimize(table.proxy.rowCount());
  }
}
BENCHMARK(PeopleTable_search_ours)->Name("PeopleTable/search/ours")->Unit(benchmark::kMillisecond);

// One scroll step: what the list of rows reads of a screenful of sorted
// rows, every role of each row's first cell (the row's texts among them).
void PeopleTable_screenful_ours(benchmark::State& state) {
  Table table;
  table.proxy.sortByColumn(1, true);
  const auto roles = table.rows.roleNames().keys();
  int first = 0;
  for (auto _ : state) {
    for (int r = first; r < first + kScreenRows; ++r)
      for (const int role : roles) benchmark::DoNotOptimize(table.proxy.index(r, 0).data(role));
    // Walks on by a screen and wraps at 9,960: after 9,920 the next start is 0. The last row read
    // is therefore 9,959, inside the table.
    first = (first + kScreenRows) % (kTableRows - kScreenRows);
  }
}
BENCHMARK(PeopleTable_screenful_ours)->Name("PeopleTable/screenful/ours")->Unit(benchmark::kMicrosecond);

// The same values ready: a row's texts as one list, and a ready value for
// each other role.
void PeopleTable_screenful_peer(benchmark::State& state) {
  const int columns = static_cast<int>(admin::personColumns(admin::PeopleKind::employees).size());
  std::vector<QStringList> cells;
  for (const auto& record : tableRecords()) {
    QStringList row;
    // Each column repeats the e-mail, so a row has as many texts as the real table has columns.
    for (int c = 0; c < columns; ++c) row.push_back(QString::fromStdString(*record.data.at("email").stringValue()));
    cells.push_back(row);
  }
  // A fixed number, whereas the benchmark above asks the model for its roles. A role added to or
  // removed from the model has to be carried over here by hand.
  const int otherRoles = 9;
  int first = 0;
  for (auto _ : state) {
    for (int r = first; r < first + kScreenRows; ++r) {
      const QStringList& row = cells[static_cast<std::size_t>(r)];
      // QStringList and QString share their data, so building these values copies a reference and
      // not the characters.
      benchmark::DoNotOptimize(QVariant(row));
      for (int role = 0; role < otherRoles; ++role) benchmark::DoNotOptimize(QVariant(row.front()));
    }
    first = (first + kScreenRows) % (kTableRows - kScreenRows);
  }
}
BENCHMARK(PeopleTable_screenful_peer)->Name("PeopleTable/screenful/peer")->Unit(benchmark::kMicrosecond);

}  // namespace
