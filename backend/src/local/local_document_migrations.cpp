// The document database's schema: the migrations of its table, and the
// steps open takes on files written by earlier versions (an integer key,
// the times in one column, numbers in one indexed form).

#include <atomic>

#include "local_document_database.h"
#include "local_document_stored_form.h"
#include "sqlite_errors.h"

namespace corvane::backend::local {
namespace {

std::atomic<void (*)()> migrationStepHook{nullptr};

}  // namespace

using namespace stored_form;

const std::vector<std::string>& LocalDocumentDatabase::migrations() {
  // The table these make keeps a row's times in four columns; migrate()
  // then moves them into one (keepTimesInOneColumn), in a new store too.
  static const std::vector<std::string> kMigrations = {
      "CREATE TABLE backend_documents ("
      "  database TEXT NOT NULL,"
      "  path TEXT NOT NULL,"
      "  collection TEXT NOT NULL,"
      "  data TEXT NOT NULL,"
      "  create_seconds INTEGER NOT NULL, create_nanos INTEGER NOT NULL,"
      "  update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL,"
      "  PRIMARY KEY (database, path)) WITHOUT ROWID;"
      "CREATE INDEX backend_documents_by_collection ON backend_documents(database, collection);",
      // Versions from one sequence of the file: a transaction's check holds
      // across processes and against a delete followed by a re-create.
      "ALTER TABLE backend_documents ADD COLUMN version INTEGER NOT NULL DEFAULT 0;"
      "CREATE TABLE backend_document_sequence (id INTEGER PRIMARY KEY CHECK (id = 1), value INTEGER NOT NULL);"
      "INSERT INTO backend_document_sequence (id, value) VALUES (1, 0);",
      // An integer key: an index hit finds its row by a number rather than
      // by (database, path), and rows are smaller. Rows are copied in path
      // order, so that neighbours in a collection stay neighbours on disk.
      // The field indexes are made again by migrate() (their statements are
      // not known here).
      "CREATE TABLE backend_documents_keyed ("
      "  id INTEGER PRIMARY KEY,"
      "  database TEXT NOT NULL,"
      "  path TEXT NOT NULL,"
      "  collection TEXT NOT NULL,"
      "  data TEXT NOT NULL,"
      "  create_seconds INTEGER NOT NULL, create_nanos INTEGER NOT NULL,"
      "  update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL,"
      "  version INTEGER NOT NULL DEFAULT 0,"
      "  UNIQUE (database, path));"
      "INSERT INTO backend_documents_keyed (database, path, collection, data, create_seconds, create_nanos, "
      "  update_seconds, update_nanos, version) "
      "SELECT database, path, collection, data, create_seconds, create_nanos, update_seconds, update_nanos, version "
      "FROM backend_documents ORDER BY database, path;"
      "DROP TABLE backend_documents;"
      "ALTER TABLE backend_documents_keyed RENAME TO backend_documents;"
      "CREATE INDEX backend_documents_by_collection ON backend_documents(database, collection, path);",
  };
  return kMigrations;
}

void LocalDocumentDatabase::migrate(core::SQLiteDatabase& sqlite) {
  const auto keyed = [&] {
    return sqlite.queryOne("SELECT 1 FROM pragma_table_info('backend_documents') WHERE name = 'id'").has_value();
  };
  // The usual open: the store has its integer key, nothing to wait for.
  if (keyed()) {
    sqlite.migrate(kStoreName, migrations());
  } else {
    migrateToIntegerKey(sqlite);
  }
  if (!hasTimesColumn(sqlite)) keepTimesInOneColumn(sqlite);
  if (!twoFormEqualityIndexes(sqlite).empty()) indexNumbersInOneForm(sqlite);
}

void LocalDocumentDatabase::migrateToIntegerKey(core::SQLiteDatabase& sqlite) {
  // The write lock first: a second process opening the folder at the same
  // time waits here and then finds the store migrated. A failure anywhere
  // rolls everything back, and the store stays as it was.
  sqlite.writeLocked([&] {
    // The field indexes of the table the migration replaces.
    const auto indexes = storedFieldIndexStatements(sqlite);
    sqlite.migrate(kStoreName, migrations());
    remakeFieldIndexes(sqlite, indexes, false);
  });
}

void LocalDocumentDatabase::keepTimesInOneColumn(core::SQLiteDatabase& sqlite) {
  // As above: the write lock first, and everything in one transaction. A
  // second process waits here and then finds the column made; a process
  // killed part way leaves the table as it was, which the next open
  // migrates.
  sqlite.writeLocked([&] {
    if (!hasTimesColumn(sqlite)) {
      const auto indexes = storedFieldIndexStatements(sqlite);
      // Every other column is copied by SQLite as it is (a damaged row
      // stays damaged in the same way); the times are packed here.
      sqlite.exec(
          "CREATE TABLE backend_documents_timed ("
          "  id INTEGER PRIMARY KEY,"
          "  database TEXT NOT NULL,"
          "  path TEXT NOT NULL,"
          "  collection TEXT NOT NULL,"
          "  data TEXT NOT NULL,"
          "  version INTEGER NOT NULL DEFAULT 0,"
          "  times BLOB NOT NULL,"
          "  UNIQUE (database, path));"
          "INSERT INTO backend_documents_timed (id, database, path, collection, data, version, times) "
          "SELECT id, database, path, collection, data, version, zeroblob(24) FROM backend_documents ORDER BY id;");
      sqlite.forEachRow(
          "SELECT id, create_seconds, create_nanos, update_seconds, update_nanos FROM backend_documents",
          {}, [&](const core::SQLRowReader& row) {
            const Timestamp created{row.integer(1), static_cast<std::int32_t>(row.integer(2))};
            const Timestamp updated{row.integer(3), static_cast<std::int32_t>(row.integer(4))};
            sqlite.execute("UPDATE backend_documents_timed SET times = ? WHERE id = ?",
                           {core::SQLValue(packTimes(created, updated)), row.integer(0)});
          });
      sqlite.exec(
          "DROP TABLE backend_documents;"
          "ALTER TABLE backend_documents_timed RENAME TO backend_documents;"
          "CREATE INDEX backend_documents_by_collection ON backend_documents(database, collection, path);");
      remakeFieldIndexes(sqlite, indexes, true);
    }
  });
}

bool LocalDocumentDatabase::hasTimesColumn(core::SQLiteDatabase& sqlite) {
  return sqlite.queryOne("SELECT 1 FROM pragma_table_info('backend_documents') WHERE name = 'times'").has_value();
}

std::vector<std::pair<std::string, std::string>> LocalDocumentDatabase::storedFieldIndexStatements(
    core::SQLiteDatabase& sqlite) {
  std::vector<std::pair<std::string, std::string>> indexes;
  for (const auto& row : sqlite.query(
           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'backend_documents' "
           "AND name LIKE 'backend\\_field\\_%' ESCAPE '\\' AND sql IS NOT NULL")) {
    const auto name = row.string("name");
    const auto sql = row.string("sql");
    if (name && sql) indexes.emplace_back(*name, *sql);
  }
  return indexes;
}

void LocalDocumentDatabase::remakeFieldIndexes(core::SQLiteDatabase& sqlite,
                                               const std::vector<std::pair<std::string, std::string>>& indexes,
                                               bool stepHook) {
  for (const auto& [name, sql] : indexes) {
    if (sqlite.queryOne("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {name})) continue;
    const auto expression = storedIndexExpression(name, sql);
    try {
      sqlite.exec(expression ? indexStatement(name, *expression) : sql);
    } catch (const core::SQLiteError&) {
      // An index this store did not make and cannot make again: queries
      // do without it.
      if (expression) throw;
    }
    if (stepHook)
      if (auto* hook = migrationStepHook.load(std::memory_order_acquire)) hook();
  }
}

void LocalDocumentDatabase::indexNumbersInOneForm(core::SQLiteDatabase& sqlite) {
  // As above: the write lock first, then everything in one transaction. A
  // second process waits, then finds nothing left to make again; a process
  // killed part way leaves the old indexes, which the next open remakes.
  sqlite.writeLocked([&] {
    for (const auto& [name, path] : twoFormEqualityIndexes(sqlite)) {
      const std::string expression = equalityExpression(path);
      // The name came from the file: dropped only when it is one this store
      // gives (the prefix and hex digits), quoted either way.
      sqlite.exec("DROP INDEX \"" + name + "\"");
      std::string statement = indexStatement(indexName(expression), expression);
      statement.insert(std::string_view("CREATE INDEX ").size(), "IF NOT EXISTS ");
      sqlite.exec(statement);
      if (auto* hook = migrationStepHook.load(std::memory_order_acquire)) hook();
    }
  });
}

void LocalDocumentDatabase::setMigrationStepHook(void (*hook)()) noexcept {
  migrationStepHook.store(hook, std::memory_order_release);
}

}  // namespace corvane::backend::local
