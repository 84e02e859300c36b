/*
 * Drives an SQLite connection wrapper through its public interface: value conversion, row access,
 * opening files, cached statements, transactions and migrations. Tests on ":memory:" get a
 * database of their own per connection, so tests about permissions, file content or several
 * connections work on a real file in a temporary folder instead. Failures are observed as thrown
 * SQLiteError objects, compared by SQLite's numeric result codes, and are usually followed by
 * another call that shows the connection still works. The concurrent tests hold their threads at a
 * latch, or forked children at a pipe, so that they reach the connection together, and judge the
 * outcome after all have ended.
 */
#include "corvane/core/sqlite_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace corvane::core {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with its
// content at the end of the test.
class TempFolder {
 public:
  // mkdtemp rewrites the six X characters in place, so it needs the writable buffer of a non-const
  // string. If it fails the constructor throws, the destructor does not run, and there is nothing
  // to remove.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvane-sqlite-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload taking an error code reports failure instead of throwing. A destructor is
    // noexcept by default, so an exception from remove_all would end the whole test process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would be a second owner of the same folder and would remove it while the first still
  // uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets the process umask for one test so that permission checks show what the
// code sets, not what the umask leaves.
class ScopedUmask {
 public:
  // umask() returns the mask it replaces, which is kept for the destructor to put back. The mask
  // belongs to the whole process, so it also applies to files SQLite creates while this object
  // lives; declare it before the folder and the database so that it is destroyed after them.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

// Gives the permission bits with the file type masked off. If stat fails the result has all bits
// set, which lies outside the 07777 mask, so a missing file cannot compare equal to an expected
// mode such as 0600.
mode_t permissionsOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return static_cast<mode_t>(-1);
  return info.st_mode & 07777;
}

// Sizes the string from the file first and fills it with one binary read. file_size throws for a
// missing file, so the caller sees an exception rather than an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content(static_cast<std::size_t>(fs::file_size(path)), '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  return content;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Runs the action and turns an SQLiteError into its code. 0 means that nothing was thrown, which
// matches SQLite's own code for success; exceptions of other types pass through and fail the
// calling test.
int sqliteCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const SQLiteError& error) {
    return error.code();
  }
  return 0;
}

// ---- SQLValue ---------------------------------------------------------------

TEST(SQLValueTest, ConvertsEveryBindableType) {
  // The value column is filled from plain C++ values, so the table compiles only while each of
  // those types converts implicitly. The expected column is built by the named factories, which
  // gives an independent reference.
  struct Case {
    const char* name;
    SQLValue value;
    SQLValue expected;
  };
  // An optional converts by its content, not its type: without a value it becomes null, and
  // holding 5 it becomes the same integer as a plain 5.
  const std::optional<std::string> absentText;
  const std::optional<int> presentInt = 5;
  const std::string text = "abc";
  const Case cases[] = {
      {"true", true, SQLValue::integer(1)},
      {"false", false, SQLValue::integer(0)},
      {"int", 7, SQLValue::integer(7)},
      {"int64 max", std::numeric_limits<std::int64_t>::max(),
       SQLValue::integer(std::numeric_limits<std::int64_t>::max())},
      {"uint32", std::uint32_t{4000000000U}, SQLValue::integer(4000000000LL)},
      {"double", 2.5, SQLValue::real(2.5)},
      {"literal", "abc", SQLValue::text("abc")},
      {"string", text, SQLValue::text("abc")},
      {"string_view", std::string_view("abc"), SQLValue::text("abc")},
      {"bytes", bytesOf("xy"), SQLValue::blob(bytesOf("xy"))},
      {"empty bytes", Bytes{}, SQLValue::blob(Bytes{})},
      {"nullptr", nullptr, SQLValue::null()},
      {"nullopt", std::nullopt, SQLValue::null()},
      {"absent optional", absentText, SQLValue::null()},
      {"present optional", presentInt, SQLValue::integer(5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, c.expected) << c.name;
    // Comparing the kinds separately keeps the test from resting on operator== alone to tell an
    // integer from a real or a text from a blob.
    EXPECT_EQ(c.value.kind(), c.expected.kind()) << c.name;
  }
  // A 64-bit unsigned value could exceed the signed range; it must be
  // converted explicitly rather than wrap.
  static_assert(!std::is_convertible_v<std::uint64_t, SQLValue>);
  // A signed 64-bit value always fits SQLite's integer, so this conversion may stay implicit.
  static_assert(std::is_convertible_v<std::int64_t, SQLValue>);
}

// Equality is decided by kind first and then by content, and equal values must hash alike. That
// rules out hashing raw bytes: -0.0 and 0.0 differ in their sign bit yet are equal, and the two
// spellings of the accented word have 5 and 6 bytes (one code point against an e followed by a
// combining accent) yet are equal too.
TEST(SQLValueTest, EqualityAndHashFollowCaseAndPayload) {
  struct Case {
    const char* name;
    SQLValue a;
    SQLValue b;
    bool equal;
  };
  const Case cases[] = {
      {"integer 1 and real 1.0 differ", SQLValue::integer(1), SQLValue::real(1.0), false},
      {"negative and positive zero", SQLValue::real(-0.0), SQLValue::real(0.0), true},
      {"NaN is not itself", SQLValue::real(std::nan("")), SQLValue::real(std::nan("")), false},
      {"composed and decomposed text", SQLValue::text("caf\xC3\xA9"),
       SQLValue::text("cafe\xCC\x81"), true},
      {"different text", SQLValue::text("a"), SQLValue::text("b"), false},
      {"text and blob of the same bytes", SQLValue::text("ab"), SQLValue::blob(bytesOf("ab")),
       false},
      {"equal blobs", SQLValue::blob(bytesOf("ab")), SQLValue::blob(bytesOf("ab")), true},
      {"null and null", SQLValue::null(), SQLValue::null(), true},
      {"null and integer 0", SQLValue::null(), SQLValue::integer(0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    // Hashes are compared only for equal pairs, because unequal values are allowed to collide.
    if (c.equal) {
      EXPECT_EQ(c.a.hash(), c.b.hash()) << c.name;
    }
  }
}

// An integer can be read as a double, but a real is not read as an integer even when it is whole,
// as 3.0 shows. Text is not parsed as a number, while dataValue() gives the bytes of text and blob
// alike.
TEST(SQLValueTest, AccessorsReadOnlyTheirCases) {
  EXPECT_EQ(SQLValue::integer(3).integerValue(), 3);
  EXPECT_EQ(SQLValue::real(3.0).integerValue(), std::nullopt);
  EXPECT_EQ(SQLValue::integer(3).doubleValue(), 3.0);
  EXPECT_EQ(SQLValue::real(0.5).doubleValue(), 0.5);
  EXPECT_EQ(SQLValue::text("3").doubleValue(), std::nullopt);
  EXPECT_EQ(SQLValue::text("hi").dataValue(), bytesOf("hi"));
  EXPECT_EQ(SQLValue::blob(bytesOf("hi")).dataValue(), bytesOf("hi"));
  EXPECT_EQ(SQLValue::integer(1).dataValue(), std::nullopt);
  EXPECT_TRUE(SQLValue::null().isNull());
  EXPECT_FALSE(SQLValue::integer(0).isNull());
}

// The row accessors are strict about the stored kind. flag() is true for a nonzero integer only,
// so the text "1" and the real 1.5 both give false, and number() accepts integers and reals but
// not numeric text. A column that is absent reads as null or as an empty optional instead of
// raising an error.
TEST(SQLRowTest, AccessorsConvertOnlyAsDefined) {
  SQLRow row;
  row.set("text1", SQLValue::text("1"));
  row.set("int2", SQLValue::integer(2));
  row.set("int0", SQLValue::integer(0));
  row.set("real", SQLValue::real(1.5));
  row.set("blob", SQLValue::blob(bytesOf("b")));
  row.set("null", SQLValue::null());

  EXPECT_FALSE(row.flag("text1"));
  EXPECT_TRUE(row.flag("int2"));
  EXPECT_FALSE(row.flag("int0"));
  EXPECT_FALSE(row.flag("missing"));
  EXPECT_FALSE(row.flag("real"));

  EXPECT_EQ(row.number("int2"), 2.0);
  EXPECT_EQ(row.number("real"), 1.5);
  EXPECT_EQ(row.number("text1"), std::nullopt);

  EXPECT_EQ(row.integer("int2"), 2);
  EXPECT_EQ(row.integer("real"), std::nullopt);
  EXPECT_EQ(row.integer("text1"), std::nullopt);

  EXPECT_EQ(row.string("text1"), "1");
  EXPECT_EQ(row.string("int2"), std::nullopt);
  EXPECT_EQ(row.string("missing"), std::nullopt);

  EXPECT_EQ(row.data("text1"), bytesOf("1"));
  EXPECT_EQ(row.data("blob"), bytesOf("b"));
  EXPECT_EQ(row.data("int2"), std::nullopt);

  EXPECT_TRUE(row["missing"].isNull());
  EXPECT_EQ(row["int2"], SQLValue::integer(2));
}

TEST(SQLRowTest, ChangingOneRowLeavesRowsOfTheSameResultAlone) {
  SQLiteDatabase db(":memory:");
  auto rows = db.query("SELECT 1 AS a, 'x' AS b UNION ALL SELECT 2, 'y'");
  ASSERT_EQ(rows.size(), 2U);
  // Both rows come from one result and so start with the same columns. Replacing a value and
  // adding column "c" in the first must not show in the second, so whatever the rows may share has
  // to be separated before a change.
  rows[0].set("a", SQLValue::integer(10));
  rows[0].set("c", SQLValue::text("new"));
  EXPECT_EQ(rows[0].integer("a"), 10);
  EXPECT_EQ(rows[0].string("c"), "new");
  EXPECT_EQ(rows[0].columns(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(rows[1].integer("a"), 2);
  EXPECT_FALSE(rows[1].contains("c"));
  EXPECT_EQ(rows[1].columns(), (std::vector<std::string>{"a", "b"}));
  // Row equality covers names and values: a row built by hand from {a: 2, b: "y"} equals the one
  // SQLite returned.
  EXPECT_EQ(rows[1], SQLRow(SQLRow::Values{{"a", 2}, {"b", "y"}}));
  EXPECT_NE(rows[0], rows[1]);
}

// ---- SQLiteError ------------------------------------------------------------

TEST(SQLiteErrorTest, DescribesCodeAndMessage) {
  const SQLiteError error(19, "x");
  EXPECT_STREQ(error.what(), "SQLite 19: x");
  EXPECT_EQ(error.code(), 19);
  EXPECT_EQ(error.message(), "x");
}

// An extended SQLite code carries its primary code in the low eight bits, and 19 is the primary
// code for a constraint violation. 2067 is 8 * 256 + 19, 275 is 256 + 19 and 787 is 3 * 256 + 19,
// so all of them count. The neighbours 18 and 20 guard against a range check.
TEST(SQLiteErrorTest, ConstraintViolationCountsExtendedCodes) {
  for (const int code : {19, 2067, 275, 787}) {
    EXPECT_TRUE(SQLiteError(code, "").isConstraintViolation()) << code;
  }
  for (const int code : {0, 1, 5, 26, 18, 20}) {
    EXPECT_FALSE(SQLiteError(code, "").isConstraintViolation()) << code;
  }
}

// ---- opening ----------------------------------------------------------------

TEST(SQLiteOpenTest, MemoryDatabaseHasForeignKeysAndNoWal) {
  // An in-memory database cannot use a write-ahead log and reports the journal mode "memory", so
  // opening must accept that answer. The last check shows that the name is not taken for a file
  // path in the working folder.
  SQLiteDatabase db(":memory:");
  EXPECT_EQ(db.path(), ":memory:");
  EXPECT_EQ(db.queryOne("PRAGMA foreign_keys")->integer("foreign_keys"), 1);
  EXPECT_EQ(db.queryOne("PRAGMA journal_mode")->string("journal_mode"), "memory");
  EXPECT_FALSE(fs::exists(":memory:"));
}

TEST(SQLiteOpenTest, CreatesPrivateFolderChainAndFile) {
  // With a mask of 0 the system takes nothing away from the requested modes, so the 0700 and 0600
  // below can only come from the code that creates the folders and the file.
  const ScopedUmask umask(0);
  TempFolder temp;
  const fs::path file = temp.path() / "a" / "b" / "c" / "store.sqlite";
  SQLiteDatabase db(file);
  EXPECT_EQ(db.path(), file.string());
  // None of the three folders exists beforehand, so each level of the chain is checked, not just
  // the innermost.
  EXPECT_EQ(permissionsOf(temp.path() / "a"), 0700);
  EXPECT_EQ(permissionsOf(temp.path() / "a" / "b"), 0700);
  EXPECT_EQ(permissionsOf(temp.path() / "a" / "b" / "c"), 0700);
  EXPECT_EQ(permissionsOf(file), 0600);
  EXPECT_EQ(db.queryOne("PRAGMA journal_mode")->string("journal_mode"), "wal");
  EXPECT_EQ(db.queryOne("PRAGMA foreign_keys")->integer("foreign_keys"), 1);
}

TEST(SQLiteOpenTest, JournalFilesArePrivate) {
  const ScopedUmask umask(0);
  TempFolder temp;
  const fs::path file = temp.path() / "store.sqlite";
  SQLiteDatabase db(file);
  db.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  // SQLite keeps the -wal and -shm files while a connection is open and normally removes them when
  // the last one closes. They must therefore be checked while db is alive and after a write has
  // brought them into being.
  ASSERT_TRUE(fs::exists(file.string() + "-wal"));
  ASSERT_TRUE(fs::exists(file.string() + "-shm"));
  EXPECT_EQ(permissionsOf(file), 0600);
  EXPECT_EQ(permissionsOf(file.string() + "-wal"), 0600);
  EXPECT_EQ(permissionsOf(file.string() + "-shm"), 0600);
}

TEST(SQLiteOpenTest, ExistingFolderKeepsItsPermissions) {
  TempFolder temp;
  const fs::path folder = temp.path() / "shared";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // The mode given to mkdir is reduced by the umask, but the one given to chmod is not, so this
  // makes the folder exactly 0755 on any machine. Opening a database there must not tighten a
  // folder that it did not create.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  SQLiteDatabase db(folder / "store.sqlite");
  EXPECT_EQ(permissionsOf(folder), 0755);
}

TEST(SQLiteOpenTest, ExistingFileIsMadePrivate) {
  TempFolder temp;
  const fs::path file = temp.path() / "store.sqlite";
  { std::ofstream create(file); }
  // The file is empty, which SQLite accepts as a new database, and is readable by others. Opening
  // has to narrow the mode of a file that already exists, not just choose one at creation.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  SQLiteDatabase db(file);
  EXPECT_EQ(permissionsOf(file), 0600);
}

TEST(SQLiteOpenTest, FolderThatCannotBeCreatedIsAFileSystemError) {
  TempFolder temp;
  const fs::path blocker = temp.path() / "blocker";
  { std::ofstream create(blocker); }
  // A regular file cannot hold a folder, so creating "sub" fails before SQLite has a path to open.
  // The caller gets the file system's own exception type rather than an SQLiteError.
  EXPECT_THROW(SQLiteDatabase(blocker / "sub" / "store.sqlite"), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(blocker / "sub"));
}

TEST(SQLiteOpenTest, FailedOpenReportsSQLiteMessage) {
  TempFolder temp;
  // A folder where the file should be: SQLite cannot open it.
  const fs::path folder = temp.path() / "isafolder";
  fs::create_directory(folder);
  try {
    SQLiteDatabase db(folder);
    FAIL() << "opened a folder";
  } catch (const SQLiteError& error) {
    // 14 is SQLITE_CANTOPEN. The message has to say more than the bare words "open failed".
    EXPECT_EQ(error.code(), 14);
    EXPECT_FALSE(error.message().empty());
    EXPECT_NE(error.message(), "open failed");
  }
}

TEST(SQLiteOpenTest, FileThatIsNotADatabaseIsRefusedAndLeftUnchanged) {
  TempFolder temp;
  const fs::path file = temp.path() / "random.sqlite";
  std::string bytes(8192, '\0');
  // The fixed seed gives the same 8192 bytes in each run, so a failure can be repeated.
  std::mt19937 random(42);
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // SQLite may not read the file's header until the first statement needs it, so the error can
  // arise in the constructor or in the query. The lambda covers both places.
  const int code = sqliteCodeOf([&] {
    SQLiteDatabase db(file);
    db.query("SELECT * FROM sqlite_master");
  });
  // 26 is SQLITE_NOTADB. Comparing the whole content afterwards shows that refusing the file did
  // not write a new header over it.
  EXPECT_EQ(code, 26);
  EXPECT_EQ(readFile(file), bytes);
  // An empty -wal file is tolerated. The existence check must come first, because file_size throws
  // when the file is absent.
  EXPECT_FALSE(fs::exists(file.string() + "-wal") && fs::file_size(file.string() + "-wal") > 0);
}

TEST(SQLiteOpenTest, LockedDatabaseReportsBusyAfterTimeout) {
  TempFolder temp;
  const fs::path file = temp.path() / "store.sqlite";
  SQLiteDatabase holder(file);
  holder.exec("CREATE TABLE t(x)");
  // Holder and waiter run on the same thread, so the lock cannot be released while the waiter
  // waits. The 100 ms limit is what brings the call back, with code 5, SQLITE_BUSY.
  SQLiteDatabase waiter(file, SQLiteOptions{std::chrono::milliseconds(100)});
  holder.exec("BEGIN EXCLUSIVE");
  EXPECT_EQ(sqliteCodeOf([&] { waiter.execute("INSERT INTO t VALUES (1)"); }), 5);
  holder.exec("COMMIT");
  // The same statement goes through once the lock is gone, so a timeout leaves the waiting
  // connection usable.
  EXPECT_EQ(waiter.execute("INSERT INTO t VALUES (1)"), 1);
}

// ---- statements -------------------------------------------------------------

class SQLiteStatementTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so each starts with an empty database and an
  // empty statement cache.
  SQLiteDatabase db{":memory:"};
};

TEST_F(SQLiteStatementTest, BoundValuesReadBackWithTheirTypes) {
  struct Case {
    const char* name;
    SQLValue bound;
    const char* sqliteType;
    SQLValue readBack;
  };
  // Lengths have to be passed along with the bytes: std::string("a\0b", 3) must come back as three
  // bytes, although a reader that stops at NUL would see one. Empty bytes must arrive as a blob of
  // length zero, which SQLite keeps distinct from NULL.
  const Case cases[] = {
      {"true", true, "integer", SQLValue::integer(1)},
      {"absent optional", std::optional<int>{}, "null", SQLValue::null()},
      {"empty bytes", Bytes{}, "blob", SQLValue::blob(Bytes{})},
      {"bytes with NUL", Bytes{0, 1, 0, 255}, "blob", SQLValue::blob(Bytes{0, 1, 0, 255})},
      {"empty text", "", "text", SQLValue::text("")},
      {"text with NUL", std::string("a\0b", 3), "text", SQLValue::text(std::string("a\0b", 3))},
      {"unicode text", "\xE2\x82\xAC uro", "text", SQLValue::text("\xE2\x82\xAC uro")},
      {"int64 min", std::numeric_limits<std::int64_t>::min(), "integer",
       SQLValue::integer(std::numeric_limits<std::int64_t>::min())},
      {"real", -2.25, "real", SQLValue::real(-2.25)},
  };
  // The column has no declared type, so SQLite applies no conversion on storage and typeof() shows
  // the type that was really bound. An INTEGER or TEXT column could change some of these values.
  db.exec("CREATE TABLE v(x)");
  for (const auto& c : cases) {
    // Leaves at most one row in the table, so the query below reads the value of the current case.
    db.exec("DELETE FROM v");
    EXPECT_EQ(db.execute("INSERT INTO v(x) VALUES (?)", {c.bound}), 1) << c.name;
    const auto row = db.queryOne("SELECT x, typeof(x) AS type FROM v");
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->string("type"), c.sqliteType) << c.name;
    EXPECT_EQ((*row)["x"], c.readBack) << c.name;
    EXPECT_EQ((*row)["x"].kind(), c.readBack.kind()) << c.name;
  }
}

TEST_F(SQLiteStatementTest, ParametersBindByPosition) {
  db.exec("CREATE TABLE p(a, b, c)");
  const std::vector<SQLValue> params = {1, "two", 3.0};
  db.execute("INSERT INTO p(a, b, c) VALUES (?, ?, ?)", params);
  const auto row = db.queryOne("SELECT a, b, c FROM p");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->integer("a"), 1);
  EXPECT_EQ(row->string("b"), "two");
  EXPECT_EQ(row->number("c"), 3.0);
}

TEST_F(SQLiteStatementTest, ErrorsCarrySQLiteCodeAndMessage) {
  db.exec("CREATE TABLE u(id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
  db.execute("INSERT INTO u(name) VALUES (?)", {"a"});

  try {
    db.execute("INSERT INTO u(name) VALUES (?)", {"a"});
    FAIL() << "duplicate accepted";
  } catch (const SQLiteError& error) {
    EXPECT_TRUE(error.isConstraintViolation());
    // SQLite's extended code for a UNIQUE violation is 2067; the error carries the primary code
    // 19, so callers can compare with the plain constants.
    EXPECT_EQ(error.code(), 19);
    EXPECT_NE(error.message().find("UNIQUE"), std::string::npos) << error.message();
  }
  try {
    db.query("SELEKT 1");
    FAIL() << "bad SQL accepted";
  } catch (const SQLiteError& error) {
    EXPECT_EQ(error.code(), 1);
    EXPECT_NE(error.message().find("syntax error"), std::string::npos) << error.message();
  }
  // More parameters than placeholders: the bind fails, nothing is written.
  EXPECT_EQ(sqliteCodeOf([&] { db.execute("INSERT INTO u(name) VALUES (?)", {"b", "c"}); }), 25);
  // The code 25 above is SQLITE_RANGE. The single row is the "a" from the start: the statement
  // with too many values must not be stepped after its bind has failed.
  EXPECT_EQ(db.query("SELECT * FROM u").size(), 1U);
  // The connection stays usable after every failure.
  EXPECT_EQ(db.execute("INSERT INTO u(name) VALUES (?)", {"b"}), 1);
}

TEST_F(SQLiteStatementTest, ExecRunsScriptsAndReportsErrors) {
  db.exec("CREATE TABLE s(x); INSERT INTO s VALUES (1); INSERT INTO s VALUES (2);");
  EXPECT_EQ(db.query("SELECT x FROM s").size(), 2U);
  try {
    db.exec("INSERT INTO missing VALUES (1)");
    FAIL();
  } catch (const SQLiteError& error) {
    EXPECT_EQ(error.code(), 1);
    EXPECT_NE(error.message().find("no such table"), std::string::npos);
    EXPECT_EQ(std::string(error.what()), "SQLite 1: " + error.message());
  }
}

TEST_F(SQLiteStatementTest, QueryReturnsRowsInOrderAndLaterDuplicateColumnWins) {
  db.exec("CREATE TABLE q(n); INSERT INTO q VALUES (3), (1), (2);");
  const auto rows = db.query("SELECT n FROM q ORDER BY n");
  ASSERT_EQ(rows.size(), 3U);
  // The rows were inserted as 3, 1, 2, so finding i + 1 at index i shows that the result keeps the
  // order SQLite delivers.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].integer("n"), static_cast<std::int64_t>(i + 1));
  }
  // Values are held by column name, so two columns called v leave one entry, and the later one
  // replaces the earlier 1.
  const auto duplicate = db.queryOne("SELECT 1 AS v, 'second' AS v");
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->values().size(), 1U);
  EXPECT_EQ(duplicate->string("v"), "second");

  // No matching row gives an empty optional rather than an error; with several matches, as in the
  // next check, the first row is returned.
  EXPECT_EQ(db.queryOne("SELECT n FROM q WHERE n > ?", {10}), std::nullopt);
  EXPECT_EQ(db.queryOne("SELECT n FROM q ORDER BY n DESC")->integer("n"), 3);
}

TEST_F(SQLiteStatementTest, ExecuteCountsChangesAndSelectKeepsLastCount) {
  // An INTEGER PRIMARY KEY column is an alias for the rowid, so the three inserts without an id
  // receive 1, 2 and 3, which lastInsertRowID() then reports.
  db.exec("CREATE TABLE c(id INTEGER PRIMARY KEY, x)");
  EXPECT_EQ(db.execute("INSERT INTO c(x) VALUES (?)", {10}), 1);
  EXPECT_EQ(db.lastInsertRowID(), 1);
  db.execute("INSERT INTO c(x) VALUES (?)", {20});
  db.execute("INSERT INTO c(x) VALUES (?)", {30});
  EXPECT_EQ(db.lastInsertRowID(), 3);
  EXPECT_EQ(db.execute("UPDATE c SET x = x + 1"), 3);
  // A SELECT is stepped once and reports the count left by the update.
  EXPECT_EQ(db.execute("SELECT * FROM c"), 3);
}

// SQLite usually leaves foreign keys unenforced unless a connection turns them on. The parent
// table is empty, so a child pointing to 42 is refused only because opening switched enforcement
// on.
TEST_F(SQLiteStatementTest, ForeignKeysAreEnforced) {
  db.exec(
      "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
      "CREATE TABLE child(parent INTEGER REFERENCES parent(id));");
  try {
    db.execute("INSERT INTO child VALUES (?)", {42});
    FAIL() << "dangling reference accepted";
  } catch (const SQLiteError& error) {
    EXPECT_TRUE(error.isConstraintViolation());
  }
}

// ---- the statement cache -----------------------------------------------------

TEST_F(SQLiteStatementTest, ReusedStatementsStartFromFreshBindings) {
  db.exec("CREATE TABLE t(a, b)");
  db.execute("INSERT INTO t VALUES (?, ?)", {1, "one"});
  // The same text with a parameter left out binds NULL, as a fresh statement
  // would, not the earlier call's value.
  db.execute("INSERT INTO t VALUES (?, ?)", {2});
  // If the binding of the first insert had survived, this row would hold "one" in b. The column
  // must be present and null, and the first row must still have its own text.
  const auto rows = db.query("SELECT a, b FROM t WHERE a = ?", {2});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].contains("b"));
  EXPECT_EQ(rows[0]["b"].kind(), corvane::core::SQLValue::Kind::null);
  EXPECT_EQ(db.query("SELECT a, b FROM t WHERE a = ?", {1}).at(0).string("b"), "one");
}

TEST_F(SQLiteStatementTest, AStatementSteppedOnceHoldsNoLockAfterwards) {
  db.exec("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3)");
  // execute() steps once; the cached statement must be reset, or dropping
  // the table would fail with "database table is locked".
  db.execute("SELECT a FROM t");
  EXPECT_NO_THROW(db.exec("DROP TABLE t"));
}

TEST_F(SQLiteStatementTest, SchemaChangesAreSeenByCachedStatements) {
  db.exec("CREATE TABLE t(a); INSERT INTO t VALUES (1)");
  // The query text is the same in all three calls, so a cached statement is met again after the
  // table has changed. SQLite prepares such a statement anew when it is stepped, and its column
  // count goes from 1 to 2 to 3; columns remembered from the first preparation would be out of
  // date.
  EXPECT_EQ(db.query("SELECT * FROM t").at(0).columns().size(), 1u);
  db.exec("DROP TABLE t; CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 2)");
  EXPECT_EQ(db.query("SELECT * FROM t").at(0).columns().size(), 2u);
  db.exec("ALTER TABLE t ADD COLUMN c");
  EXPECT_EQ(db.query("SELECT * FROM t").at(0).columns().size(), 3u);
}

TEST_F(SQLiteStatementTest, FailedStepLeavesTheStatementUsable) {
  db.exec("CREATE TABLE t(a PRIMARY KEY)");
  db.execute("INSERT INTO t VALUES (?)", {1});
  // The failing insert uses the same text as the one after it, so the statement must be reset
  // after an error before it can take the value 2.
  EXPECT_THROW(db.execute("INSERT INTO t VALUES (?)", {1}), SQLiteError);
  EXPECT_EQ(db.execute("INSERT INTO t VALUES (?)", {2}), 1);
  // Three values for one placeholder fail partway through binding, after the first value has been
  // accepted. The next call with the same text must look for 2, not for the leftover 1.
  EXPECT_THROW(db.query("SELECT a FROM t WHERE a = ?", {1, 2, 3}), SQLiteError);
  EXPECT_EQ(db.query("SELECT a FROM t WHERE a = ?", {2}).size(), 1u);
}

TEST_F(SQLiteStatementTest, ManyDistinctStatementsOutgrowTheCacheAndStillWork) {
  db.exec("CREATE TABLE t(a)");
  for (std::size_t round = 0; round < 2; ++round) {
    // The number is part of the SQL text, so each round has three times as many distinct
    // statements as the cache holds. The second round brings back texts that have been pushed out;
    // two rounds of three cache sizes give the factor 6 checked below.
    for (std::size_t i = 0; i < SQLiteDatabase::kStatementCacheSize * 3; ++i) {
      db.execute("INSERT INTO t VALUES (" + std::to_string(i) + ")");
    }
  }
  EXPECT_EQ(db.query("SELECT a FROM t").size(), SQLiteDatabase::kStatementCacheSize * 6);
}

TEST_F(SQLiteStatementTest, ForEachRowReadsColumnsInPlace) {
  db.exec("CREATE TABLE t(i, r, s, b, n)");
  db.execute("INSERT INTO t VALUES (?, ?, ?, ?, NULL)",
             {7, 2.5, std::string("a\0b", 3), corvane::core::Bytes{1, 2, 3}});
  // The literals '' and x'' store an empty text and an empty blob. Both must read as length zero,
  // while the last column is a true NULL.
  db.execute("INSERT INTO t VALUES (8, 0.5, '', x'', NULL)");
  std::vector<std::string> texts;
  std::vector<std::size_t> blobSizes;
  db.forEachRow("SELECT i, r, s, b, n FROM t WHERE i >= ? ORDER BY i", {SQLValue(7)},
                [&](const corvane::core::SQLRowReader& row) {
                  EXPECT_EQ(row.columnCount(), 5);
                  EXPECT_TRUE(row.isNull(4));
                  EXPECT_FALSE(row.isNull(0));
                  // Columns are numbered from 0. The text is copied into a string of the test's
                  // own, because SQLite's memory for a column holds good only until the statement
                  // moves to the next row or is reset.
                  texts.emplace_back(row.text(2));
                  blobSizes.push_back(row.blob(3).size());
                  if (row.integer(0) == 7) {
                    EXPECT_DOUBLE_EQ(row.real(1), 2.5);
                    EXPECT_EQ(row.blob(3)[2], 3);
                  }
                });
  EXPECT_EQ(texts, (std::vector<std::string>{std::string("a\0b", 3), ""}));
  EXPECT_EQ(blobSizes, (std::vector<std::size_t>{3, 0}));
  // A statement that cannot be prepared must raise its error even though the callback would not
  // have been called.
  EXPECT_THROW(db.forEachRow("SELECT * FROM missing", {}, [](const auto&) {}), SQLiteError);
  // A callback that throws leaves the statement reset and usable.
  EXPECT_THROW(db.forEachRow("SELECT i FROM t", {}, [](const auto&) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  EXPECT_NO_THROW(db.exec("DROP TABLE t"));
}

// ---- transactions -----------------------------------------------------------

class SQLiteTransactionTest : public ::testing::Test {
 protected:
  // The untyped column lets the tests store numbers and texts in the same table without
  // conversion.
  void SetUp() override { db.exec("CREATE TABLE t(x)"); }
  std::size_t count() { return db.query("SELECT x FROM t").size(); }

  SQLiteDatabase db{":memory:"};
};

// A type of its own lets EXPECT_THROW show that the body's very exception comes out of the
// transaction, not one raised by the rollback.
struct BodyFailure : std::runtime_error {
  BodyFailure() : std::runtime_error("body failed") {}
};

TEST_F(SQLiteTransactionTest, ReturnsTheBodysResult) {
  // The transaction hands back what the body returns, after the commit. The second call has a body
  // without a result, so both forms must compile.
  const int value = db.transaction([&] {
    db.execute("INSERT INTO t VALUES (?)", {1});
    return 41 + 1;
  });
  EXPECT_EQ(value, 42);
  db.transaction([&] { db.execute("INSERT INTO t VALUES (?)", {2}); });
  EXPECT_EQ(count(), 2U);
}

// A write-locked transaction holds the write lock from its start: another
// connection cannot write until it ends; a body that throws leaves nothing.
TEST_F(SQLiteTransactionTest, AWriteLockedTransactionKeepsOtherWritersOutAndRollsBackWhole) {
  TempFolder dir;
  const auto file = (dir.path() / "locked.sqlite").string();
  SQLiteDatabase first(file);
  first.exec("CREATE TABLE t(x)");
  SQLiteDatabase second(file);
  // With a timeout of 0 the blocked write fails at once. Waiting would be pointless, because first
  // runs on the same thread and cannot finish in the meantime.
  second.exec("PRAGMA busy_timeout = 0");
  first.writeLocked([&] {
    first.execute("INSERT INTO t VALUES (?)", {1});
    // EXPECT_THROW catches the second connection's error inside the body, so the first transaction
    // still ends normally and commits its row.
    EXPECT_THROW(second.execute("INSERT INTO t VALUES (?)", {2}), SQLiteError);
  });
  EXPECT_THROW(first.writeLocked([&] {
    first.execute("INSERT INTO t VALUES (?)", {3});
    throw BodyFailure();
  }), BodyFailure);
  // Reading through the other connection shows committed data only: the 1 is there and the 3 was
  // rolled back. The write after it succeeds only if the rollback also released the lock.
  const auto rows = second.query("SELECT x FROM t");
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].integer("x"), 1);
  second.execute("INSERT INTO t VALUES (?)", {4});
}

TEST_F(SQLiteTransactionTest, DurableTransactionCommitsWithFullSyncAndRestoresTheSetting) {
  auto level = [&] { return db.queryOne("PRAGMA synchronous")->integer("synchronous"); };
  db.exec("PRAGMA synchronous = NORMAL");
  ASSERT_EQ(level(), 1);
  const int value = db.durableTransaction([&] {
    // SQLite refuses to change this level inside a transaction, so it has to be raised before the
    // body's transaction begins and put back after it ends.
    EXPECT_EQ(level(), 2) << "the commit of this body must be a full sync";
    db.execute("INSERT INTO t VALUES (?)", {1});
    return 7;
  });
  EXPECT_EQ(value, 7);
  EXPECT_EQ(level(), 1);
  EXPECT_THROW(db.durableTransaction([&] {
    db.execute("INSERT INTO t VALUES (?)", {2});
    throw BodyFailure();
  }),
               BodyFailure);
  // The level must go back on the path of a throwing body too; otherwise one failure would leave
  // later commits on a different setting.
  EXPECT_EQ(level(), 1);
  EXPECT_EQ(count(), 1U);
  // A connection already at FULL stays there.
  db.exec("PRAGMA synchronous = FULL");
  db.durableTransaction([&] { db.execute("INSERT INTO t VALUES (?)", {3}); });
  EXPECT_EQ(level(), 2);
}

// The level a durable commit goes back to is the connection's own, however
// that was last changed: the connection keeps it between commits instead of
// asking SQLite each time, so every way of changing it must be seen.
TEST_F(SQLiteTransactionTest, DurableTransactionFollowsEveryChangeOfTheSetting) {
  auto level = [&] { return db.queryOne("PRAGMA synchronous")->integer("synchronous"); };
  struct Case {
    std::function<void()> change;
    std::int64_t expected;
  };
  const std::vector<Case> cases{
      {[&] { db.exec("PRAGMA synchronous = NORMAL"); }, 1},
      {[&] { db.execute("pragma Synchronous = OFF"); }, 0},
      {[&] { db.query("  PRAGMA main.SYNCHRONOUS = 1"); }, 1},
      {[&] { db.exec("CREATE TABLE u(y); PRAGMA synchronous = EXTRA"); }, 3},
      {[&] { db.forEachRow("PRAGMA synchronous = 0", {}, [](const auto&) {}); }, 0},
      {[&] { db.execute("/* level */ PRAGMA synchronous = 2"); }, 2},
      {[&] { db.execute("\n\tPragma synchronous = NORMAL"); }, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A durable commit before the change lets the connection form its idea of the level first, so
    // the change has something outdated to correct.
    db.durableTransaction([&] { db.execute("INSERT INTO t VALUES (?)", {-1}); });
    cases[i].change();
    db.durableTransaction([&] {
      // At least 2 rather than exactly 2, because a connection set to EXTRA is already at 3 and
      // need not be lowered.
      EXPECT_GE(level(), 2) << "case " << i;
      db.execute("INSERT INTO t VALUES (?)", {static_cast<std::int64_t>(i)});
    });
    EXPECT_EQ(level(), cases[i].expected) << "case " << i;
    // Durable commits in a row, then writes of the connection's own.
    db.durableTransaction([&] { db.execute("INSERT INTO t VALUES (?)", {-2}); });
    db.durableTransaction([&] { EXPECT_GE(level(), 2) << "case " << i; });
    db.execute("INSERT INTO t VALUES (?)", {-3});
    // After durable commits in a row, an ordinary transaction must run at the connection's own
    // level, not at the raised one.
    db.transaction([&] { EXPECT_EQ(level(), cases[i].expected) << "case " << i; });
    EXPECT_EQ(level(), cases[i].expected) << "case " << i;
  }
  // Each case writes four rows: -1, its index, -2 and -3. The durable body and the transaction
  // that only read the level add none, so seven cases give 28.
  EXPECT_EQ(count(), 4 * cases.size());
}

TEST_F(SQLiteTransactionTest, FailingBodyLeavesNoTrace) {
  EXPECT_THROW(db.transaction([&] {
    db.execute("INSERT INTO t VALUES (?)", {1});
    db.execute("INSERT INTO t VALUES (?)", {2});
    throw BodyFailure();
  }),
               BodyFailure);
  EXPECT_EQ(count(), 0U);
  // The connection is not left inside a transaction.
  EXPECT_NO_THROW(db.exec("BEGIN; COMMIT;"));
}

TEST_F(SQLiteTransactionTest, FailingInnerTransactionUndoesOnlyItsOwnWork) {
  db.transaction([&] {
    db.execute("INSERT INTO t VALUES (?)", {"outer"});
    // SQLite does not allow BEGIN inside a transaction, so the inner call needs a partial rollback
    // of its own, such as a savepoint. The exception is caught here, before it reaches the outer
    // body, which therefore goes on and commits "outer" and "after".
    EXPECT_THROW(db.transaction([&] {
      db.execute("INSERT INTO t VALUES (?)", {"inner"});
      throw BodyFailure();
    }),
                 BodyFailure);
    db.execute("INSERT INTO t VALUES (?)", {"after"});
  });
  const auto rows = db.query("SELECT x FROM t ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].string("x"), "outer");
  EXPECT_EQ(rows[1].string("x"), "after");
}

TEST_F(SQLiteTransactionTest, FailingOuterTransactionUndoesInnerWork) {
  EXPECT_THROW(db.transaction([&] {
    // The inner transaction ends well, but its work becomes permanent only with the outermost
    // commit, so the later failure removes it too.
    db.transaction([&] { db.execute("INSERT INTO t VALUES (?)", {"inner"}); });
    throw BodyFailure();
  }),
               BodyFailure);
  EXPECT_EQ(count(), 0U);
}

TEST_F(SQLiteTransactionTest, SQLErrorInBodyRollsBackAndIsPassedOn) {
  try {
    db.transaction([&] {
      db.execute("INSERT INTO t VALUES (?)", {1});
      db.execute("INSERT INTO nowhere VALUES (1)");
    });
    FAIL();
  } catch (const SQLiteError& error) {
    // The code must be that of the failed insert (1, SQLITE_ERROR), not the outcome of the
    // rollback that follows it.
    EXPECT_EQ(error.code(), 1);
  }
  EXPECT_EQ(count(), 0U);
}

TEST_F(SQLiteTransactionTest, TransactionsOnSeveralThreadsRunOneAfterTheOther) {
  db.execute("INSERT INTO t VALUES (?)", {0});
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  // Counts the bodies running at this moment. fetch_add returns the count before adding, so
  // anything but 0 means that another thread is inside its body as well.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        db.transaction([&] {
          if (inside.fetch_add(1) != 0) overlapped = true;
          // Read, then write back: lost updates would show if two bodies ran
          // at once.
          const auto value = db.queryOne("SELECT x FROM t")->integer("x").value_or(-1);
          // Gives other threads a chance to run between the read and the write. If the lock
          // covered single statements instead of the whole body, two threads could both read 7 and
          // both write 8, losing one step.
          std::this_thread::yield();
          db.execute("UPDATE t SET x = ?", {value + 1});
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  // Each of the 4 * 50 bodies adds one to the starting 0, so exactly 200 shows that no update was
  // lost.
  EXPECT_EQ(db.queryOne("SELECT x FROM t")->integer("x"), kThreads * kRounds);
}

// SQLite takes no lock of its own on the connection: the connection's lock
// is all that keeps statements, rows read in place and error messages of
// several threads apart.
TEST(SQLiteThreadsTest, ThreadsSharingOneConnectionSeeOnlyTheirOwnStatementsRowsAndErrors) {
  TempFolder folder;
  SQLiteDatabase db(folder.path() / "shared.sqlite");
  db.exec("CREATE TABLE t(n INTEGER PRIMARY KEY, label TEXT NOT NULL)");
  constexpr int kWriters = 2;
  constexpr int kReaders = 3;
  constexpr int kRows = 150;
  auto labelOf = [](std::int64_t n) { return "row " + std::to_string(n) + " of the shared table"; };
  std::atomic<int> faults{0};
  // The count has to match the threads started below: two writers, three readers and the one with
  // failing statements. If it were higher, all of them would wait for ever.
  std::latch start(kWriters + kReaders + 1);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, w] {
      start.arrive_and_wait();
      for (int i = 0; i < kRows; ++i) {
        // Gives the writers separate key ranges, 0 to 149 and 150 to 299, so they cannot collide
        // on the primary key.
        const std::int64_t n = w * kRows + i;
        db.execute("INSERT INTO t(n, label) VALUES (?, ?)", {n, labelOf(n)});
      }
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      start.arrive_and_wait();
      for (int round = 0; round < 40; ++round) {
        // Texts read in place must belong to the row they came with.
        db.forEachRow("SELECT n, label FROM t WHERE n % ? = 0", {std::int64_t{r + 1}},
                      [&](const SQLRowReader& row) {
                        if (row.text(1) != labelOf(row.integer(0))) ++faults;
                      });
        for (const auto& row : db.query("SELECT n, label FROM t ORDER BY n DESC LIMIT 5"))
          if (row.string("label") != labelOf(row.integer("n").value_or(-1))) ++faults;
      }
    });
  }
  // Failing statements: each error carries its own statement's message.
  threads.emplace_back([&] {
    start.arrive_and_wait();
    for (int round = 0; round < 100; ++round) {
      try {
        db.query("SELECT * FROM nowhere");
        ++faults;
      } catch (const SQLiteError& error) {
        // SQLite keeps the latest error message per connection, so it has to be fetched before
        // another thread's statement can replace it. Any other text counts as a fault.
        if (error.message() != "no such table: nowhere") ++faults;
      }
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(db.queryOne("SELECT count(*) AS c FROM t")->integer("c"), kWriters * kRows);
}

// ---- migrations -------------------------------------------------------------

class SQLiteMigrationTest : public ::testing::Test {
 protected:
  // Gives an empty optional when the store has no row, and also when the stored version is not an
  // integer. The version table must exist already, as the query fails without it.
  std::optional<std::int64_t> version(std::string_view store) {
    const auto row =
        db.queryOne("SELECT version FROM desktop_schema_versions WHERE store = ?", {store});
    return row ? row->integer("version") : std::nullopt;
  }
  std::size_t logged() { return db.query("SELECT step FROM log").size(); }

  // The first script leaves no log row and the next two leave one each, so a full run shows as two
  // rows. Running a script again would add a row or fail on the existing table.
  const std::vector<std::string> three = {
      "CREATE TABLE log(step INTEGER)",
      "INSERT INTO log VALUES (2)",
      "INSERT INTO log VALUES (3)",
  };
  SQLiteDatabase db{":memory:"};
};

TEST_F(SQLiteMigrationTest, RunsNewScriptsOnceAndRecordsTheCount) {
  db.migrate("runtime", three);
  EXPECT_EQ(version("runtime"), 3);
  EXPECT_EQ(logged(), 2U);

  db.migrate("runtime", three);
  EXPECT_EQ(logged(), 2U);

  // The stored version is the number of scripts already applied, so it serves as the index of the
  // next one: with 3 stored, only the script at index 3 runs. New scripts must therefore be added
  // at the end.
  auto four = three;
  four.push_back("INSERT INTO log VALUES (4)");
  db.migrate("runtime", four);
  EXPECT_EQ(version("runtime"), 4);
  EXPECT_EQ(logged(), 3U);
  EXPECT_EQ(db.queryOne("SELECT max(step) AS top FROM log")->integer("top"), 4);
}

TEST_F(SQLiteMigrationTest, FailingScriptLeavesVersionAndSchemaAsBefore) {
  db.migrate("runtime", three);
  auto four = three;
  // The third statement fails after the first two have succeeded, so the new table and the log row
  // have to be undone together with the version.
  four.push_back("CREATE TABLE extra(x); INSERT INTO log VALUES (4); INSERT INTO nowhere VALUES (1);");
  EXPECT_THROW(db.migrate("runtime", four), SQLiteError);
  EXPECT_EQ(version("runtime"), 3);
  EXPECT_EQ(logged(), 2U);
  EXPECT_FALSE(db.queryOne("SELECT name FROM sqlite_master WHERE name = 'extra'"));
  // The connection is usable and a corrected list applies.
  four.back() = "INSERT INTO log VALUES (4)";
  db.migrate("runtime", four);
  EXPECT_EQ(version("runtime"), 4);
}

TEST_F(SQLiteMigrationTest, StoresKeepSeparateVersions) {
  db.migrate("runtime", three);
  db.migrate("other", {"CREATE TABLE other(x)"});
  EXPECT_EQ(version("runtime"), 3);
  EXPECT_EQ(version("other"), 1);
}

TEST_F(SQLiteMigrationTest, HigherStoredVersionRunsNothing) {
  db.migrate("runtime", three);
  // 5 is more than the three scripts in the list, as if a longer list had been applied before.
  // Nothing runs, and the stored number is not lowered to 3.
  db.execute("UPDATE desktop_schema_versions SET version = 5 WHERE store = ?", {"runtime"});
  db.migrate("runtime", three);
  EXPECT_EQ(version("runtime"), 5);
  EXPECT_EQ(logged(), 2U);
}

TEST_F(SQLiteMigrationTest, UnreadableOrNegativeVersionCountsAsNothingApplied) {
  struct Case {
    const char* name;
    SQLValue stored;
  };
  // SQLite keeps "two" as text and 2.5 as a real even in an INTEGER column, because neither
  // converts without loss. Each of these versions counts as 0, so all three scripts run and leave
  // two log rows.
  const Case cases[] = {{"text", "two"}, {"negative", -3}, {"real", 2.5}};
  for (const auto& c : cases) {
    // Each case needs a new database, since the log table made by one case would make the first
    // script of the next fail.
    SQLiteDatabase fresh(":memory:");
    fresh.exec(
        "CREATE TABLE desktop_schema_versions (store TEXT PRIMARY KEY, version INTEGER NOT NULL)");
    fresh.execute("INSERT INTO desktop_schema_versions VALUES (?, ?)", {"runtime", c.stored});
    fresh.migrate("runtime", three);
    EXPECT_EQ(fresh.query("SELECT step FROM log").size(), 2U) << c.name;
  }
}

TEST_F(SQLiteMigrationTest, MigrationInsideOuterTransactionRollsBackWithIt) {
  EXPECT_THROW(db.transaction([&] {
    db.migrate("runtime", three);
    throw BodyFailure();
  }),
               BodyFailure);
  // Even the version table was made inside the outer transaction.
  EXPECT_FALSE(db.queryOne("SELECT name FROM sqlite_master WHERE name = 'desktop_schema_versions'"));
  EXPECT_FALSE(db.queryOne("SELECT name FROM sqlite_master WHERE name = 'log'"));
  // With the version table gone as well, the count starts from 0 again and the same list applies
  // in full.
  db.migrate("runtime", three);
  EXPECT_EQ(version("runtime"), 3);
}

// Not repeatable on purpose: a second run fails on CREATE TABLE or leaves a second row, and the
// race tests look for both.
const std::vector<std::string> kCountedMigration = {
    "CREATE TABLE applied(n INTEGER)",
    "INSERT INTO applied VALUES (1)",
};

TEST(SQLiteMigrationRaceTest, TwoConnectionsRacingApplyEachScriptOnce) {
  for (int round = 0; round < 10; ++round) {
    TempFolder temp;
    const fs::path file = temp.path() / "race.sqlite";
    SQLiteDatabase first(file);
    SQLiteDatabase second(file);
    // With the version table in place both go straight to reading the
    // version, the moment a race would show.
    first.migrate("runtime", {});
    std::latch start(2);
    std::atomic<int> failures{0};
    // The connection is passed through std::ref because std::thread copies its arguments
    // otherwise. Failures are counted here and asserted on the main thread after the joins.
    auto migrate = [&](SQLiteDatabase& db) {
      start.arrive_and_wait();
      try {
        db.migrate("runtime", kCountedMigration);
      } catch (const SQLiteError&) {
        ++failures;
      }
    };
    std::thread a(migrate, std::ref(first));
    std::thread b(migrate, std::ref(second));
    a.join();
    b.join();
    // The connection that comes second must not fail either: it has to read the version under the
    // write lock, find 2 and run nothing. A version read before taking the lock could be out of
    // date by then.
    ASSERT_EQ(failures, 0) << "round " << round;
    ASSERT_EQ(first.query("SELECT n FROM applied").size(), 1U) << "round " << round;
  }
}

// Forks `count` children that, once released together, each open `file` and
// migrate it; returns their exit statuses (0 for success).
std::vector<int> migrateInChildren(const fs::path& file, int count) {
  int go[2];
  if (::pipe(go) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid < 0) break;
    // The child must not return into the test runner. It leaves through _exit, which skips the
    // exit handlers and buffered output copied from the parent.
    if (pid == 0) {
      // The child's own connection, made after the fork.
      ::close(go[1]);
      // 1 stays when the child was not released, 2 means that opening or migrating threw, and 0 is
      // set only after both have succeeded.
      int status = 1;
      char byte = 0;
      // The child closes its copy of the write end first. If the parent then closes the pipe
      // without writing, read returns 0 and the child exits with 1 instead of waiting for ever.
      if (::read(go[0], &byte, 1) == 1) {
        try {
          SQLiteDatabase db(file);
          db.migrate("runtime", kCountedMigration);
          status = 0;
        } catch (const std::exception& error) {
          std::fprintf(stderr, "child: %s\n", error.what());
          status = 2;
        }
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  // One byte for each child that was really started, since every child takes exactly one.
  const std::vector<char> release(children.size(), 0);
  [[maybe_unused]] const auto written = ::write(go[1], release.data(), release.size());
  ::close(go[1]);
  std::vector<int> statuses;
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // waitpid reaps each child, so none is left behind. One that was ended by a signal has no exit
    // status and is recorded as -1.
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return statuses;
}

// Both children open a database that does not exist yet and migrate it at
// the same moment: both opens succeed and the scripts run once.
TEST(SQLiteMigrationRaceTest, TwoProcessesRacingApplyEachScriptOnce) {
  constexpr int kChildren = 2;
  for (int round = 0; round < 10; ++round) {
    TempFolder temp;
    const fs::path file = temp.path() / "race.sqlite";
    const auto statuses = migrateInChildren(file, kChildren);
    ASSERT_EQ(statuses, std::vector<int>(kChildren, 0)) << "round " << round;
    // The parent opens the file only after both children have ended, so no SQLite connection is
    // carried across a fork, which SQLite does not support.
    SQLiteDatabase db(file);
    ASSERT_EQ(db.query("SELECT n FROM applied").size(), 1U) << "round " << round;
    // The only store in this table is "runtime", so the query needs no condition. 2 is the number
    // of scripts in the list.
    ASSERT_EQ(db.queryOne("SELECT version FROM desktop_schema_versions")->integer("version"), 2);
  }
}

}  // namespace
}  // namespace corvane::core
