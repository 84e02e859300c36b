// The people import on both backends: tables of good and bad rows, the
// stored records it updates or skips, the moves of stored students, the
// checks before the first write, and the reasons of refused rows.
#include "admin/people/people_import.h"

#include <gtest/gtest.h>

#include "admin/people/people_operations.h"
#include "admin_fixture.h"
#include "people_test_support.h"
#include "corvane/foundation/l10n.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Each test starts as an administrator with the role "badmin" and with s1 as the selected school.
// An import goes through run(), which keeps the reasons of the refused rows in reasons_, and the
// results are read back from the tenant's store. Because the fixture takes the backend as its
// parameter, an expectation here must hold for both stores.
class PeopleImportTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    put(tenantDb(), "groepen/g1",
        {{"naam", DocumentValue("1A")}, {"school", school("s1")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
    put(tenantDb(), "groepen/g2",
        {{"naam", DocumentValue("1B")}, {"school", school("s1")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
    // g1 and g2 belong to s1 and can receive its students. g9 exists too but belongs to s2, so an
    // import into it can only be refused for its school, not because the group is missing.
    put(tenantDb(), "groepen/g9",
        {{"naam", DocumentValue("9Z")}, {"school", school("s2")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
    model_ = makeModel({"badmin"});
    model_->loadScope();
    model_->setSchoolID("s1");
  }

  // Gives nothing when the whole run was refused or ended early. A run that merely had bad rows
  // still gives a report. The reasons are cleared first, so a test that imports twice compares
  // only those of its last run.
  std::optional<PeopleImportReport> run(const std::vector<CSVRow>& rows, const std::string& collection,
                                        const std::string& group = "") {
    reasons_.clear();
    return importPeople(*model_, rows, collection, group,
                        [&](std::int64_t row, const ImportRowFailure& why) {
                          // A refused row carries either a catalogue key or a finished message.
                          // The key wins when there is one: another tenant's record arrives as
                          // "ADMIN.IMPORT_ROW.FOREIGN", while a move the backend refused arrives
                          // as its localized text.
                          reasons_.emplace_back(row, why.key.empty() ? why.message : why.key);
                        });
  }
  // A missing document reads here as one without fields. Where a test is about whether the record
  // exists at all, it calls read() and looks at has_value() instead.
  DocumentData stored(const std::string& path) { return read(tenantDb(), path).value_or(DocumentData{}); }
  std::string employeeID(const std::string& email) { return employeeRecordKey(email, kTenant); }
  // A student without an address is stored under the placeholder "system__gen", so the key is made
  // from that same text. Among such students only the number tells the keys apart.
  std::string studentID(const std::string& email, const std::string& number) {
    return studentRecordKey(email.empty() ? "system__gen" : email, number, kTenant);
  }

  // The message of a refusal (a precondition broken, a school switched).
  std::string refusal() const { return model_->errorMessage(std::make_exception_ptr(unavailable("refused"))); }

  // Held by pointer so that a test can drop the model and build a new one halfway, as the loop
  // over the refused tables does.
  std::unique_ptr<NativeAdminModel> model_;
  std::vector<std::pair<std::int64_t, std::string>> reasons_;
};

// Three rows take the three ways an employee can go: a stored one is updated, one whose key
// belongs to another tenant is refused, and an unknown one is created. One refused row does not
// stop the rows after it.
TEST_P(PeopleImportTest, EmployeesAreCreatedOrUpdatedAndLinkedFromTheSchool) {
  // A stored teacher of another school, found by address in another case.
  const std::string jan = employeeID("jan@school.nl");
  // The stored record has what no row can give, a group and an account, and s2 as its only school.
  // The checks below can so tell an update that merges from one that replaces the document.
  put(tenantDb(), "medewerkers/" + jan,
      {{"voornaam", DocumentValue("J")}, {"email", DocumentValue("jan@school.nl")}, {"isDocent", DocumentValue(true)},
       {"groepen", refs({"groepen/g2"})}, {"heeftAccount", DocumentValue(true)}, {"accountType", DocumentValue("password")},
       {"alleVestigingen", refs({"scholen/s2"})}, {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
  // A record of another tenant under the key of a row: never overwritten.
  const std::string foreign = employeeID("lea@school.nl");
  put(tenantDb(), "medewerkers/" + foreign,
      {{"naam", DocumentValue("Lea")}, {"_fl_meta_", DocumentValue(cmsMeta("medewerkers", "publish", "schoolb"))}});

  // The cells are first name, prefix, last name, address, teacher and function. The last row has
  // five cells on purpose, which shifts the meaning of its fifth.
  const auto report = run({{"Jan", "van", "Dijk", "JAN@School.nl", "Ja", "Mentor"},
                           {"Lea", "", "Smit", "lea@school.nl", "nee", ""},
                           {"Piet", "", "Puk", "piet@school.nl", "Conciërge"}},
                          "medewerkers");
  ASSERT_TRUE(report.has_value()) << model_->error().value_or("");
  // The counts are written, failed and skipped rows, in that order: Jan updated and Piet created
  // make 2, Lea makes the 1.
  EXPECT_EQ(*report, (PeopleImportReport{2, 1, 0}));
  // Row numbers count from 1, so Lea in the second row is 2, here and in the reasons.
  EXPECT_EQ(model_->importFailures(), (std::vector<std::int64_t>{2}));
  ASSERT_EQ(reasons_.size(), 1u);
  EXPECT_EQ(reasons_[0].first, 2);
  EXPECT_EQ(reasons_[0].second, "ADMIN.IMPORT_ROW.FOREIGN");
  // Progress counts the rows gone through, whatever became of them: the refused one is included,
  // so 3 of 3 and not 2 of 3.
  EXPECT_EQ(model_->importCompleted(), 3);
  EXPECT_EQ(model_->importTotal(), 3);
  EXPECT_FALSE(model_->busy());

  const auto updated = stored("medewerkers/" + jan);
  EXPECT_EQ(updated.at("naam"), DocumentValue("Jan van Dijk"));
  EXPECT_EQ(updated.at("email"), DocumentValue("jan@school.nl"));
  EXPECT_EQ(updated.at("isDocent"), DocumentValue(true));
  EXPECT_EQ(updated.at("functie"), DocumentValue("Mentor"));
  EXPECT_EQ(updated.at("hoofdvestiging"), school("s1"));
  // The importing school is added behind the stored one. The main school, in contrast, is
  // overwritten with s1.
  EXPECT_EQ(updated.at("alleVestigingen"), refs({"scholen/s2", "scholen/s1"}));
  // What the import does not name stays as stored.
  EXPECT_EQ(updated.at("groepen"), refs({"groepen/g2"}));
  EXPECT_EQ(updated.at("heeftAccount"), DocumentValue(true));
  EXPECT_EQ(updated.at("accountType"), DocumentValue("password"));

  EXPECT_EQ(stored("medewerkers/" + foreign).at("naam"), DocumentValue("Lea"));
  EXPECT_FALSE(stored("medewerkers/" + foreign).contains("email"));

  // Five cells: never a teacher, the fifth cell is the function.
  const auto piet = stored("medewerkers/" + employeeID("piet@school.nl"));
  EXPECT_EQ(piet.at("isDocent"), DocumentValue(false));
  EXPECT_EQ(piet.at("functie"), DocumentValue("Conciërge"));
  EXPECT_EQ(piet.at("alleVestigingen"), refs({"scholen/s1"}));
  EXPECT_EQ(piet.at("heeftAccount"), DocumentValue(false));
  EXPECT_EQ(piet.at("accountType"), DocumentValue("federated"));
  // A status that is not a text is compared as "", which fails the expectation without reading
  // through an empty result.
  EXPECT_EQ(piet.at("_fl_meta_").member("status")->stringValue() ? *piet.at("_fl_meta_").member("status")->stringValue() : "",
            "publish");
  // The school lists the written employees in table order. The refused row leaves no link, since
  // its record is another tenant's.
  EXPECT_EQ(stored("scholen/s1").at("medewerkers"),
            refs({"medewerkers/" + jan, "medewerkers/" + employeeID("piet@school.nl")}));
}

// Six words count as yes, whatever their case: ja, x, waar, true, yes and 1. Other cells in the
// table, the empty one and "2" among them, make no teacher and are no error either.
TEST_P(PeopleImportTest, TheTeacherCellIsReadInAnyCase) {
  struct Case {
    const char* cell;
    bool teacher;
  };
  const std::vector<Case> cases{{"JA", true},   {"x", true},  {"Waar", true}, {"TRUE", true}, {"yes", true},
                                {"1", true},    {"nee", false}, {"", false},  {"2", false},   {"jA", true}};
  std::vector<CSVRow> rows;
  // Each cell gets its own address, p0 to p9, because two rows with one address would have the
  // whole table refused as a duplicate.
  for (std::size_t i = 0; i < cases.size(); ++i)
    rows.push_back({"A", "", "B", "p" + std::to_string(i) + "@school.nl", cases[i].cell, "f"});
  ASSERT_TRUE(run(rows, "medewerkers").has_value());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(stored("medewerkers/" + employeeID("p" + std::to_string(i) + "@school.nl")).at("isDocent"),
              DocumentValue(cases[i].teacher))
        << cases[i].cell;
}

// Covers a stored student from another group, a new student and one who is in the target group
// already, then a move that the backend refuses.
TEST_P(PeopleImportTest, StudentsJoinTheGroupAndStoredOnesMoveThroughTheBackend) {
  std::vector<JSONValue> moves;
  bool refuse = false;
  // The scripted move only records its request and changes no document. That is why Sam's record
  // still names g1 after a successful import: the import itself leaves that field alone. Setting
  // refuse later changes the next answer, as the lambda reads it by reference.
  registerCallable("moveStudentsToGroup", [&](const JSONValue& data) {
    moves.push_back(data);
    return JSONValue::parse(refuse ? R"({"results": [{"success": false, "error": "membership"}]})"
                                   : R"({"results": [{"success": true}]})");
  });
  const std::string sam = studentID("sam@school.nl", "7");
  put(tenantDb(), "leerlingen/" + sam,
      {{"naam", DocumentValue("Sam")}, {"email", DocumentValue("sam@school.nl")}, {"school", school("s1")},
       {"stamgroep", ref(kTenant, "groepen/g1")}, {"heeftAccount", DocumentValue(true)},
       {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});
  // Kai's record names g2, but g2 was stored without a list of students. No move is needed for
  // him, yet the import still has to add him to that list.
  const std::string kai = studentID("kai@school.nl", "8");
  put(tenantDb(), "leerlingen/" + kai,
      {{"naam", DocumentValue("Kai")}, {"email", DocumentValue("kai@school.nl")}, {"school", school("s1")},
       {"stamgroep", ref(kTenant, "groepen/g2")}, {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});

  auto report = run({{"7", "Sam", "", "Bakker", "Sam@school.nl"}, {"9", "Noa", "de", "Vries", ""},
                     {"8", "Kai", "", "Jansen", "kai@school.nl"}},
                    "leerlingen", "g2");
  ASSERT_TRUE(report.has_value()) << model_->error().value_or("");
  EXPECT_EQ(*report, (PeopleImportReport{3, 0, 0}));
  ASSERT_EQ(moves.size(), 1u);  // Kai is in g2 already
  EXPECT_EQ(*moves[0].member("studentIds"), JSONValue(std::vector<std::string>{sam}));
  EXPECT_EQ(*moves[0].member("sourceGroupId"), JSONValue("g1"));
  EXPECT_EQ(*moves[0].member("targetGroupId"), JSONValue("g2"));

  // The stored student's group is left to the backend's move.
  EXPECT_EQ(stored("leerlingen/" + sam).at("stamgroep"), ref(kTenant, "groepen/g1"));
  EXPECT_EQ(stored("leerlingen/" + sam).at("naam"), DocumentValue("Sam Bakker"));
  EXPECT_EQ(stored("leerlingen/" + sam).at("heeftAccount"), DocumentValue(true));
  // Noa's row has no address, so her key comes from the placeholder and the number 9, and the
  // placeholder is stored as her address.
  const auto noa = stored("leerlingen/" + studentID("", "9"));
  EXPECT_EQ(noa.at("email"), DocumentValue("system__gen"));
  EXPECT_EQ(noa.at("naam"), DocumentValue("Noa de Vries"));
  EXPECT_EQ(noa.at("stamgroep"), ref(kTenant, "groepen/g2"));
  EXPECT_EQ(noa.at("leerlingnummer"), DocumentValue("9"));
  // All three are listed, in table order: the moved student, the new one and the one who was there
  // already.
  EXPECT_EQ(stored("groepen/g2").at("leerlingen"),
            refs({"leerlingen/" + sam, "leerlingen/" + studentID("", "9"), "leerlingen/" + kai}));

  // A refused move fails the row, writes nothing of it, shows its reason.
  refuse = true;
  moves.clear();
  // Sam's record still says g1, so importing him again asks for a move again. The move comes
  // before the row's write: had the write come first, the name would now be "Samuel Bakker". The
  // run itself completes, and its report counts one failed row.
  report = run({{"7", "Samuel", "", "Bakker", "sam@school.nl"}}, "leerlingen", "g2");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, (PeopleImportReport{0, 1, 0}));
  const std::string reason = foundation::L10n::localized("ADMIN.GROUP_MOVE.MEMBERSHIP");
  EXPECT_EQ(model_->error(), reason);
  EXPECT_EQ(reasons_, (std::vector<std::pair<std::int64_t, std::string>>{{1, reason}}));
  EXPECT_EQ(stored("leerlingen/" + sam).at("naam"), DocumentValue("Sam Bakker"));
}

// A group that is already stored counts as skipped, not as failed or updated, so the same table
// can be imported again without harm to what was changed since.
TEST_P(PeopleImportTest, GroupsAreCreatedInTableOrderAndSkippedWhenStored) {
  const std::vector<CSVRow> rows{{"2A", "2025/2026"}, {"2B", "2025/2026"}, {"2C", "2025/2026"}};
  // Builds the id as the import does, from the name, the school year, the tenant and the school,
  // so that the test can store a group beforehand and find the new ones.
  const auto id = [&](const char* name) { return *NativeCSVPolicy::documentID({name, "2025/2026"}, "groepen", kTenant, "s1"); };
  // The second is there already.
  put(tenantDb(), "groepen/" + id("2B"), {{"naam", DocumentValue("kept")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
  auto report = run(rows, "groepen");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, (PeopleImportReport{2, 0, 1}));
  // The order is the row's place in the table counted from 0. 2C is third and gets 2, although 2B
  // before it was skipped: skipped rows use up their place.
  EXPECT_EQ(stored("groepen/" + id("2C")).at("order"), DocumentValue(std::int64_t{2}));
  EXPECT_EQ(stored("groepen/" + id("2C")).at("school"), school("s1"));
  EXPECT_EQ(stored("groepen/" + id("2B")).at("naam"), DocumentValue("kept"));
  report = run(rows, "groepen");
  EXPECT_EQ(*report, (PeopleImportReport{0, 0, 3}));
}

// The table is checked as a whole before the first write. One broken rule therefore leaves even
// the good rows in front of it unwritten.
TEST_P(PeopleImportTest, ATableThatBreaksARuleWritesNothing) {
  // Where a case puts this row before a bad one, its address is the one looked up after the run.
  // Finding it would mean that writing began before the checks were done.
  const std::vector<CSVRow> good{{"A", "", "B", "a@school.nl", "ja", "f"}};
  std::vector<CSVRow> tooMany;
  // The addresses all differ, so the number of rows is the only ground for refusing this table.
  for (int i = 0; i < 1001; ++i) tooMany.push_back({"A", "", "B", "a" + std::to_string(i) + "@school.nl", "", ""});
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<CSVRow> rows;
    std::string collection;
    std::string group;
  };
  // Each case breaks one rule. The duplicate differs from the first row only in case, "../g1" is
  // no plain id, g9 is stored but belongs to s2, and g404 is not stored at all.
  const std::vector<Case> cases{
      {"1,001 rows", [] {}, tooMany, "medewerkers", ""},
      {"a duplicate address", [] {}, {good[0], {"C", "", "D", "A@School.nl", "", ""}}, "medewerkers", ""},
      {"a bad row", [] {}, {good[0], {"C", "", "", "c@school.nl", "", ""}}, "medewerkers", ""},
      {"schools here", [] {}, {{"00AA", "X", "", "", ""}}, "scholen", ""},
      {"a school not the administrator's", [&] { model_->setSchoolID("s7"); }, good, "medewerkers", ""},
      {"an unpublished school",
       [&] { put(tenantDb(), "scholen/s1", {{"naam", DocumentValue("N")}, {"_fl_meta_", DocumentValue(cmsMeta("scholen", "draft"))}}); },
       good, "medewerkers", ""},
      {"a malformed group", [] {}, {{"1", "A", "", "B", ""}}, "leerlingen", "../g1"},
      {"a group of another school", [] {}, {{"1", "A", "", "B", ""}}, "leerlingen", "g9"},
      {"a missing group", [] {}, {{"1", "A", "", "B", ""}}, "leerlingen", "g404"},
  };
  for (const auto& c : cases) {
    // A fresh tenant per case.
    model_.reset();
    // The test framework runs these two once per test, not once per pass of a loop, so they are
    // called by hand. The model is let go before the surroundings it was made in are taken down.
    TearDown();
    SetUp();
    // Must follow SetUp, because it changes the school and the model that SetUp has just made.
    c.arrange();
    const auto report = run(c.rows, c.collection, c.group);
    EXPECT_FALSE(report.has_value()) << c.name;
    EXPECT_EQ(model_->error(), refusal()) << c.name;
    EXPECT_EQ(model_->importCompleted(), 0) << c.name;
    // The total is set even when the table is refused: the progress then stands at 0 of all its
    // rows, not at 0 of 0.
    EXPECT_EQ(model_->importTotal(), static_cast<std::int64_t>(c.rows.size())) << c.name;
    EXPECT_FALSE(model_->busy()) << c.name;
    // This address and the student number below are what the cases' good rows would have stored.
    EXPECT_FALSE(read(tenantDb(), "medewerkers/" + employeeID("a@school.nl")).has_value()) << c.name;
    EXPECT_FALSE(read(tenantDb(), "leerlingen/" + studentID("", "1")).has_value()) << c.name;
  }
}

TEST_P(PeopleImportTest, EveryRowOfALongTableIsLinkedInTableOrder) {
  // More rows than one link write takes, and a refused row among them
  // (another tenant's record under its key).
  put(tenantDb(), "medewerkers/" + employeeID("p150@school.nl"),
      {{"naam", DocumentValue("P")}, {"_fl_meta_", DocumentValue(cmsMeta("medewerkers", "publish", "schoolb"))}});
  std::vector<CSVRow> rows;
  std::vector<std::string> linked;
  for (int i = 0; i < 300; ++i) {
    const std::string email = "p" + std::to_string(i) + "@school.nl";
    rows.push_back({"P", "", std::to_string(i), email, ""});
    // The expected links are gathered in table order without the refused row, number 150, so 299
    // of the 300 remain. refs() compares as a list, which makes a changed order or a doubled link
    // between two writes fail as well.
    if (i != 150) linked.push_back("medewerkers/" + employeeID(email));
  }
  const auto report = run(rows, "medewerkers");
  ASSERT_TRUE(report.has_value()) << model_->error().value_or("");
  EXPECT_EQ(*report, (PeopleImportReport{299, 1, 0}));
  EXPECT_EQ(stored("scholen/s1").at("medewerkers"), refs(linked));

  // Students the same, into their group.
  std::vector<CSVRow> students;
  std::vector<std::string> members;
  for (int i = 0; i < 200; ++i) {
    // The students have no address, so the numbers 1000 to 1199 are what keeps their keys apart.
    const std::string number = std::to_string(1000 + i);
    students.push_back({number, "S", "", std::to_string(i), ""});
    members.push_back("leerlingen/" + studentID("", number));
  }
  const auto joined = run(students, "leerlingen", "g1");
  ASSERT_TRUE(joined.has_value()) << model_->error().value_or("");
  EXPECT_EQ(joined->success, 200);
  EXPECT_EQ(stored("groepen/g1").at("leerlingen"), refs(members));
}

// A run that finds the model busy gives up without touching the error that is already shown. A run
// whose school changes on the way ends with the refusal message, but keeps what it wrote.
TEST_P(PeopleImportTest, ABusyModelOrAnotherSchoolMidwayStopsTheRun) {
  model_->setBusy(true);
  model_->setError("kept");
  EXPECT_FALSE(run({{"A", "", "B", "a@school.nl", "", ""}}, "medewerkers").has_value());
  EXPECT_EQ(model_->error(), std::optional<std::string>("kept"));
  model_->setBusy(false);

  // The school switches once the first row is done: the run stops there.
  model_->addObserver([&](NativeAdminModel::Field field) {
    if (field == NativeAdminModel::Field::importCompleted && model_->importCompleted() == 1) model_->setSchoolID("s2");
  });
  const auto report = run({{"A", "", "B", "a@school.nl", "", ""}, {"C", "", "D", "c@school.nl", "", ""}}, "medewerkers");
  EXPECT_FALSE(report.has_value());
  EXPECT_EQ(model_->error(), refusal());
  // The second row counts as gone through although it was not written, as the lookups below show.
  // The count is progress and no number of stored rows.
  EXPECT_EQ(model_->importCompleted(), 2);
  EXPECT_TRUE(read(tenantDb(), "medewerkers/" + employeeID("a@school.nl")).has_value());
  EXPECT_FALSE(read(tenantDb(), "medewerkers/" + employeeID("c@school.nl")).has_value());
  // The row written before the end is linked from its school all the same.
  EXPECT_EQ(stored("scholen/s1").at("medewerkers"), refs({"medewerkers/" + employeeID("a@school.nl")}));
}

TEST_P(PeopleImportTest, AStopEndsTheRunBeforeTheNextRowAndIsNoFailure) {
  // Asked for while the first row is handled: that row is finished, the
  // next is not begun, and the stop leaves no error.
  std::stop_source stopper;
  model_->addObserver([&](NativeAdminModel::Field field) {
    if (field == NativeAdminModel::Field::importCompleted && model_->importCompleted() == 1) stopper.request_stop();
  });
  // Called directly, since run() has no parameter for a stop token. The empty callback shows that
  // reporting row reasons is optional.
  const auto report = importPeople(*model_, {{"A", "", "B", "a@school.nl", "", ""}, {"C", "", "D", "c@school.nl", "", ""}},
                                   "medewerkers", "", {}, stopper.get_token());
  EXPECT_FALSE(report.has_value());
  // This is the difference from a school switched midway: both give no report, but only the switch
  // leaves an error.
  EXPECT_EQ(model_->error(), std::nullopt);
  EXPECT_FALSE(model_->busy());
  EXPECT_EQ(model_->importCompleted(), 2);
  EXPECT_TRUE(read(tenantDb(), "medewerkers/" + employeeID("a@school.nl")).has_value());
  EXPECT_FALSE(read(tenantDb(), "medewerkers/" + employeeID("c@school.nl")).has_value());
  // The row written before the end is linked from its school all the same.
  EXPECT_EQ(stored("scholen/s1").at("medewerkers"), refs({"medewerkers/" + employeeID("a@school.nl")}));
}

// The row checks are a plain function of the table, so this test needs neither a store nor a model
// and runs once instead of once per backend.
TEST(ImportRowProblems, EachRefusedRowHasItsReason) {
  struct Case {
    const char* collection;
    CSVRow row;
    const char* key;
  };
  // Each row breaks a rule of its collection, and the key tells which. The 1,001 characters stand
  // where the school year belongs and still give TOO_LONG, so the length is judged before the form
  // of the year.
  const std::vector<Case> cases{
      {"medewerkers", {"A", "", "B", "a@x.nl"}, "ADMIN.IMPORT_ROW.CELLS_EMPLOYEE"},
      {"medewerkers", {"", "", "B", "a@x.nl", ""}, "ADMIN.IMPORT_ROW.NAMES"},
      {"medewerkers", {"A", "", "B", "a@x", ""}, "ADMIN.IMPORT_ROW.EMAIL"},
      {"leerlingen", {"1", "A", "", "B"}, "ADMIN.IMPORT_ROW.CELLS_STUDENT"},
      {"leerlingen", {"", "A", "", "B", ""}, "ADMIN.IMPORT_ROW.STUDENT_NUMBER"},
      {"leerlingen", {"1", "A", "", "", ""}, "ADMIN.IMPORT_ROW.NAMES"},
      {"leerlingen", {"1", "A", "", "B", "nope"}, "ADMIN.IMPORT_ROW.EMAIL"},
      {"groepen", {"1A"}, "ADMIN.IMPORT_ROW.CELLS_GROUP"},
      {"groepen", {"", "2025/2026"}, "ADMIN.IMPORT_ROW.GROUP_NAME"},
      {"groepen", {"1A", "2025-2026"}, "ADMIN.IMPORT_ROW.SCHOOL_YEAR"},
      {"groepen", {"1A", std::string(1001, 'x')}, "ADMIN.IMPORT_ROW.TOO_LONG"},
  };
  for (const auto& c : cases) {
    const auto problems = importRowProblems({c.row}, c.collection, "t", "s1", true);
    ASSERT_EQ(problems.size(), 1u) << c.key;
    // The row number counts from 1. The last part is filled only where a reason needs a detail,
    // such as the row that a duplicate repeats.
    EXPECT_EQ(problems[0], (ImportRowProblem{1, c.key, ""}));
  }
  // Good rows have none; a repeated person names the row it repeats.
  EXPECT_EQ(importRowProblems({{"A", "", "B", "a@x.nl", ""}, {"C", "", "D", "c@x.nl", ""}, {"E", "", "F", "A@X.NL", ""}},
                              "medewerkers", "t", "s1", true),
            (std::vector<ImportRowProblem>{{3, "ADMIN.IMPORT_ROW.DUPLICATE", "1"}}));
  // Outside the school edition the staff's row reason is in the
  // organisation's words.
  EXPECT_EQ(importRowProblems({{"A", "", "B", "a@x.nl"}}, "medewerkers", "t", "s1", false),
            (std::vector<ImportRowProblem>{{1, "ADMIN.IMPORT_ROW.CELLS_EMPLOYEE_ORGANISATIE", ""}}));
}

// Runs every TEST_P above once on the local store and once on the Firebase one; backendName makes
// the two tell apart in the results.
INSTANTIATE_TEST_SUITE_P(Backends, PeopleImportTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
