// The spreadsheet import screen of schools and subjects over the workspace:
// a file that does not read gives no table, a table that breaks a rule
// cannot be imported and says which rows are wrong, and an import after
// the confirmation reports what it created and skipped.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "admin/shell/admin_import_model.h"
#include "admin/shell/admin_organization_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "admin/values/name_based_uuid.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// Members are destroyed in reverse order of declaration: the workspace goes before the gateway and
// the backend it was set up with, and the temporary directory with the backend's files goes after
// them. Keep that order when adding members.
class AdminImportTest : public ::testing::Test {
 protected:
  AdminImportTest() {
    local = fixtures::openSeededBackend(dir.path() / "backend");
    // The school is written straight to the tenant's database before any workspace exists, so the
    // workspace's first load can already find it.
    backend::WriteBatch batch;
    batch.set(DocumentPath("scholen/a"), {{"_fl_meta_", fixtures::recordMeta("scholen")}, {"naam", DocumentValue("De Linde")}});
    local->database("lokaal").commit(batch);
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
  }

  // Brings the workspace to an open import screen. A failed ASSERT in here only leaves this
  // helper, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE; without that they
  // would go on with null pointers. The default claims are those of a school administrator.
  void open(const char* route, JSONValue claims = JSONValue::object({{"admin", true}})) {
    AdminWorkspace::Setup setup = fixtures::signedInSetup(*local, *gateway, claims);
    // The title and the selected school are what the tests later expect as import targets:
    // "Lokaal" for schools, "De Linde" for subjects.
    setup.context.tenant.titel = "Lokaal";
    setup.context.session.allSchoolIDs = {"a"};
    setup.context.session.schoolID = "a";
    workspace = std::make_unique<AdminWorkspace>(std::move(setup));
    // Loading is asynchronous, so both waits are needed: first for the administration model, then
    // for the records of the selected route.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 10000));
    workspace->select(route);
    records = qobject_cast<AdminOrganizationModel*>(workspace->organization());
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading(); }, 10000));
    records->openImport();
    importer = records->importScreen();
    ASSERT_NE(importer, nullptr);
  }

  QString text(const char* key, const foundation::TextParams& params = {}) { return workspace->text(key, toVariant(params)); }
  static QVariantMap toVariant(const foundation::TextParams& params) {
    QVariantMap out;
    for (const auto& [key, value] : params) out.insert(QString::fromStdString(key), QString::fromStdString(value));
    return out;
  }

  // Writes the bytes unchanged: there is no text mode to alter line ends, and the explicit size
  // keeps embedded zero bytes. An existing file of the same name is truncated, so cases can share
  // one name. The file is closed on return, before the importer reads it.
  QUrl file(const char* name, const std::string& bytes) {
    const auto path = dir.path() / name;
    QFile out(QString::fromStdString(path.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
  }

  // Asks the database itself, so the answer does not depend on what the screen or its model shows.
  bool stored(const std::string& path) { return local->database("lokaal").get(DocumentPath(path)).exists(); }

  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  std::unique_ptr<AdminWorkspace> workspace;
  AdminOrganizationModel* records = nullptr;
  AdminImportModel* importer = nullptr;
};

TEST_F(AdminImportTest, EachFileIsReadAndCheckedAsAWholeBeforeItCanBeImported) {
  ASSERT_NO_FATAL_FAILURE(open("vakken"));
  EXPECT_EQ(importer->target(), "De Linde");  // subjects go to the selected school
  const QString invalid = text("NATIVE.IMPORT_INVALID");
  struct Case {
    const char* name;
    std::string bytes;
    bool table;        // the file reads as a table
    bool importable;   // and may be imported
    QString refused;   // the rows named as wrong
    QString error = {};  // why a file that does not read is refused
  };
  // The expected text for one refusal reason. Refusals that concern the whole file leave the line
  // at "0".
  const auto refusal = [&](const char* reason, const char* line = "0") {
    return text((std::string("NATIVE.CSV_REFUSED.") + reason).c_str(), {{"line", line}});
  };
  // A file can fail at two stages. One that does not read gives an error and no table; one that
  // reads but breaks a rule keeps its table and explains itself in tableProblem. Row numbers count
  // from 1, so the nameless rows of the four-row case are "2, 4", and a name of one space counts
  // as missing. An unclosed quote is reported at the line where it opens, 2, not at the end of the
  // file. The UTF-16 bytes need their length of 10 given, or the string would end at the first
  // zero byte.
  const std::vector<Case> cases{
      {"two subjects", "Biologie;BI\r\nAardrijkskunde;AK\r\n", true, true, ""},
      {"comma separated, a quoted name", "\"Lichamelijke opvoeding, LO\",LO\nBiologie,BI", true, true, ""},
      {"not UTF-8", "Biologie;B\xff\n", false, false, "", refusal("NOT_UTF8")},
      {"UTF-16", std::string("B\0i\0;\0B\0\n\0", 10), false, false, "", refusal("UTF16")},
      {"a row of eleven cells", "a;b\na;b;c;d;e;f;g;h;i;j;k\n", false, false, "", refusal("CELL_COUNT", "2")},
      {"a quote never closed", "Biologie;BI\nScheikunde;\"SK\nNatuurkunde;NA\n", false, false, "",
       refusal("UNCLOSED_QUOTE", "2")},
      {"only blank lines and delimiters", "\n;;\n\n", false, false, "", refusal("NO_ROWS")},
      {"a row of three cells", "Biologie;BI\nScheikunde;SK;extra\n", true, false, "2"},
      {"a row without a name", "Biologie;BI\n ;X\nNatuurkunde;NA\n ;Y\n", true, false, "2, 4"},
      {"one subject twice", "Biologie;BI\nBiologie;BIO\n", true, false, ""},
  };
  // One importer serves all cases, so this also checks that a file's outcome replaces the one
  // before: the error of an unreadable file must be gone once the next one reads.
  for (const auto& c : cases) {
    importer->chooseFile(file("vakken.csv", c.bytes));
    EXPECT_EQ(importer->hasTable(), c.table) << c.name;
    EXPECT_EQ(importer->canImport(), c.importable) << c.name;
    EXPECT_EQ(importer->error(), c.error) << c.name;
    // Each refusal is its own, not the generic "check the columns".
    if (!c.table) {
      EXPECT_NE(importer->error(), invalid) << c.name;
    }
    if (c.table && !c.importable) {
      EXPECT_TRUE(importer->tableProblem().startsWith(invalid)) << c.name;
      // The sentence about wrong rows must appear exactly when the case names rows. The repeated
      // subject names none, so there it must be absent.
      EXPECT_EQ(importer->tableProblem().contains(text("NATIVE.IMPORT_ROWS_INVALID", {{"rows", c.refused.toStdString()}})),
                !c.refused.isEmpty())
          << c.name;
    } else {
      EXPECT_TRUE(importer->tableProblem().isEmpty()) << c.name;
    }
    // A refused table cannot even be confirmed.
    importer->askImport();
    EXPECT_EQ(importer->confirmAsked(), c.importable) << c.name;
    // Closes the confirmation, so that the next case's confirmAsked speaks of its own table.
    importer->cancelImport();
  }
  // The loop asks for confirmation but never starts an import, so even the importable Biologie
  // must not be stored.
  EXPECT_FALSE(stored("vakken/" + adminNameBasedID("Biologielokaal")));
}

TEST_F(AdminImportTest, AnEmptyOrOversizedFileIsRefusedAndTheTableShownBeforeStays) {
  ASSERT_NO_FATAL_FAILURE(open("vakken"));
  importer->chooseFile(file("goed.csv", "Biologie;BI\n"));
  ASSERT_TRUE(importer->canImport());
  EXPECT_EQ(importer->fileName(), "goed.csv");
  const QString refused = QString::fromStdString(foundation::nativeErrorMessage(unavailable("")));
  // The sizes just outside the accepted range: no bytes, and one byte over the maximum. Unlike a
  // file that is read and then refused as a table, these leave the earlier table and its file name
  // in place, still importable.
  for (const std::string& bytes : {std::string(), std::string(NativeCSVPolicy::kMaxFileBytes + 1, 'a')}) {
    importer->chooseFile(file("fout.csv", bytes));
    EXPECT_EQ(importer->error(), refused);
    EXPECT_TRUE(importer->canImport());
    EXPECT_EQ(importer->fileName(), "goed.csv");
  }
  // Exactly 2 MiB is read (and then refused as a table: one cell too long).
  importer->chooseFile(file("groot.csv", std::string(NativeCSVPolicy::kMaxFileBytes, 'a')));
  EXPECT_EQ(importer->error(), text("NATIVE.CSV_REFUSED.CELL_LENGTH", {{"line", "1"}}));
  EXPECT_FALSE(importer->hasTable());
}

TEST_F(AdminImportTest, AHeaderRowCountsOnlyWhileTheFileIsSaidToHaveNone) {
  ASSERT_NO_FATAL_FAILURE(open("vakken"));
  std::string bytes = "Naam;Afkorting\n";
  // With the header line this makes 1,001 rows, one more than can be imported. Declaring the first
  // line a header brings it to 1,000, which is accepted, without choosing the file again.
  for (int i = 0; i < 1000; ++i) bytes += "Vak " + std::to_string(i) + ";V" + std::to_string(i) + "\n";
  importer->chooseFile(file("vakken.csv", bytes));
  ASSERT_TRUE(importer->hasTable());
  EXPECT_TRUE(importer->noHeader());
  EXPECT_FALSE(importer->canImport());  // 1,001 rows
  EXPECT_EQ(importer->rowLines().size(), 1001);
  importer->setNoHeader(false);
  EXPECT_TRUE(importer->canImport());
  EXPECT_EQ(importer->rowLines().size(), 1000);
  // Numbering starts at the first data row, so the header does not take number 1.
  EXPECT_EQ(importer->rowLines().front(), "1. Vak 0 · V0");
  EXPECT_EQ(importer->confirmText(), "De Linde\n1000");
}

TEST_F(AdminImportTest, ABoardAdministratorImportsSchoolsAndTheListFollows) {
  ASSERT_NO_FATAL_FAILURE(open("scholen", JSONValue::object({{"badmin", true}})));
  EXPECT_EQ(importer->target(), "Lokaal");  // schools go to the tenant
  const auto before = records->rows().size();
  // The second school has an empty address and postcode, and the table must still be importable.
  const QUrl schools = file("scholen.csv", "01AB;De Es;Esweg 1;1234 AB;Assen\n02CD;Het Anker;;;Urk\n");
  importer->chooseFile(schools);
  ASSERT_TRUE(importer->canImport());
  importer->startImport();  // not confirmed: nothing starts
  EXPECT_FALSE(workspace->model().busy());
  importer->askImport();
  importer->startImport();
  // The import runs asynchronously; a report that is no longer empty marks its end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->reportText().isEmpty(); }, 10000));
  EXPECT_EQ(importer->reportText(), text("NATIVE.IMPORT_REPORT", {{"success", "2"}, {"failed", "0"}, {"skipped", "0"}}));
  EXPECT_EQ(importer->completed(), 2);
  EXPECT_TRUE(stored("scholen/" + adminNameBasedID("01ABlokaal")));
  // The list has a wait of its own, because the report may be there before the records have been
  // reloaded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading() && records->rows().size() == before + 2; }, 10000));

  // The same file again: every row is skipped.
  importer->chooseFile(schools);
  // Choosing a file clears the old report. Otherwise the wait below would end at once on the first
  // import's text.
  EXPECT_TRUE(importer->reportText().isEmpty());
  importer->askImport();
  importer->startImport();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->reportText().isEmpty(); }, 10000));
  EXPECT_EQ(importer->reportText(), text("NATIVE.IMPORT_REPORT", {{"success", "0"}, {"failed", "0"}, {"skipped", "2"}}));
  records->closeImport();
  EXPECT_EQ(records->importer(), nullptr);
}

TEST_F(AdminImportTest, ASchoolAdministratorIsNotOfferedTheSchoolsUpload) {
  ASSERT_NO_FATAL_FAILURE(open("vakken"));
  EXPECT_TRUE(records->canUpload());
  workspace->select("scholen");
  // Fetched again after the route change, since the pointer from open() was taken for the subjects
  // route.
  records = qobject_cast<AdminOrganizationModel*>(workspace->organization());
  ASSERT_NE(records, nullptr);
  EXPECT_FALSE(records->canUpload());
  // Opening the import without the right to upload must do nothing, so the rule does not rest on
  // the view hiding a button.
  records->openImport();
  EXPECT_EQ(records->importer(), nullptr);
}

}  // namespace
}  // namespace corvane::app::admin
