// The spreadsheet import of schools and subjects: the whole table is
// checked before anything is read, existing records are skipped and never
// changed, and each row's record gets the name-based id of its first cell.

#include <gtest/gtest.h>

#include <chrono>

#include "admin/model/native_admin_model.h"
#include "admin/values/name_based_uuid.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using Rows = std::vector<std::vector<std::string>>;

// Seeds one tenant before each test and builds models for a given set of roles. The tests compare
// what the import reports with what the tenant database holds afterwards.
class OrganizationImportTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
  }
  // The loaded flag is set by hand after loadScope, so that loaded() later tells whether an import
  // dropped it.
  std::unique_ptr<NativeAdminModel> loaded(std::vector<std::string> roles) {
    auto model = makeModel(std::move(roles));
    model->loadScope();
    model->setLoaded(true);
    return model;
  }
  // The id comes from the first cell joined directly to the tenant key. The school is not part of
  // it, so one subject name gives one id for all schools of the tenant.
  std::string key(const std::string& firstCell) { return adminNameBasedID(firstCell + kTenant); }
};

// The second row leaves the third and fourth cells empty; such a row must still be imported.
const Rows kSchools{{"01AB", "De Es", "Esweg 1", "1234 AB", "Assen"}, {"02CD", "Het Anker", "", "", "Urk"}};

TEST_P(OrganizationImportTest, ABoardAdministratorImportsSchoolsOnceAndTheSecondRunSkipsThem) {
  auto model = loaded({"badmin"});
  const auto first = model->importOrganizationRecords(kSchools, "scholen");
  ASSERT_TRUE(first.has_value()) << model->error().value_or("");
  // The first number counts the rows written and the third the rows skipped: 2 and 0 here, 0 and 2
  // in the second run below.
  EXPECT_EQ(*first, (OrganizationImportReport{2, 0, 0}));
  EXPECT_FALSE(model->busy());
  EXPECT_FALSE(model->loaded());  // the school list is read again
  // The progress counters keep their final values after the import has ended and busy is given
  // back.
  EXPECT_EQ(model->importTotal(), 2);
  EXPECT_EQ(model->importCompleted(), 2);
  EXPECT_TRUE(model->importFailures().empty());

  // The second row is the one examined because its index shows in the record: order counts from 0,
  // so this row gets 1.
  const auto second = read(tenantDb(), "scholen/" + key("02CD")).value();
  EXPECT_EQ(second.at("naam"), DocumentValue("Het Anker"));
  EXPECT_EQ(second.at("plaatsnaam"), DocumentValue("Urk"));
  EXPECT_EQ(second.at("order"), DocumentValue(std::int64_t{1}));
  // Both lists are stored as empty arrays, so a reader finds them on a school that has no people
  // yet.
  EXPECT_EQ(second.at("leerlingen"), DocumentValue(DocumentValue::Array{}));
  EXPECT_EQ(second.at("medewerkers"), DocumentValue(DocumentValue::Array{}));
  const auto& meta = second.at("_fl_meta_");
  EXPECT_EQ(*meta.member("status"), DocumentValue("publish"));
  EXPECT_EQ(*meta.member("locale"), DocumentValue(kTenant));
  EXPECT_EQ(*meta.member("schema"), DocumentValue("scholen"));
  EXPECT_EQ(*meta.member("docId"), DocumentValue(key("02CD")));

  // Changed by hand since: a second run leaves it alone.
  put(tenantDb(), "scholen/" + key("01AB"),
      {{"naam", DocumentValue("De Es (nieuw)")}, {"_fl_meta_", DocumentValue(cmsMeta("scholen"))}});
  // The first run cleared the loaded flag and nothing sets it again here, so the import has to
  // accept a model in that state too.
  const auto again = model->importOrganizationRecords(kSchools, "scholen");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, (OrganizationImportReport{0, 0, 2}));
  EXPECT_EQ(read(tenantDb(), "scholen/" + key("01AB"))->at("naam"), DocumentValue("De Es (nieuw)"));
}

// Imported schools end when the tenant's retention for schools says, as
// every other new record; without a choice for them they do not end.
TEST_P(OrganizationImportTest, ImportedSchoolsEndAsTheTenantsRetentionSays) {
  auto model = loaded({"badmin"});
  // The retention is given as text and counts months: "12" must put the expiry about a year ahead.
  model->setRetention({{"scholen", "12"}});
  ASSERT_TRUE(model->importOrganizationRecords({kSchools[0]}, "scholen").has_value()) << model->error().value_or("");
  const auto school = read(tenantDb(), "scholen/" + key("01AB")).value();
  const auto expiry = school.at("vervaltOp").timestampValue();
  ASSERT_TRUE(expiry.has_value());
  const auto ahead = std::chrono::duration_cast<std::chrono::hours>(expiry->toTimePoint() - std::chrono::system_clock::now());
  // Twelve months are 365 or 366 days, and now is taken after the write, so the whole hours come
  // out just below that. For 365 days this gives 8759, between the bounds 8640 and 8808.
  EXPECT_GT(ahead.count(), 360 * 24);
  EXPECT_LT(ahead.count(), 367 * 24);

  model->setRetention({});
  model->setLoaded(true);
  // The other school is imported this time. The first one exists already and would be skipped,
  // which would leave no new record to look at.
  ASSERT_TRUE(model->importOrganizationRecords({kSchools[1]}, "scholen").has_value());
  EXPECT_TRUE(read(tenantDb(), "scholen/" + key("02CD"))->at("vervaltOp").isNull());
}

TEST_P(OrganizationImportTest, ATableThatBreaksARuleWritesNothingAndGivesNoReport) {
  Rows thousandAndOne;
  // The names vak0 to vak1000 all differ, so the number of rows is the only rule this table
  // breaks.
  for (int i = 0; i < 1001; ++i) thousandAndOne.push_back({"vak" + std::to_string(i), "V"});
  Rows thousand(thousandAndOne.begin(), thousandAndOne.end() - 1);
  struct Case {
    const char* name;
    std::vector<std::string> roles;
    std::string collection;
    Rows rows;
    // A case that names no school gets s1, so it cannot be refused merely because no school is
    // selected.
    std::string school = "s1";
  };
  // The limits are tested one step past the edge: 1,001 rows, 1,001 characters and three cells for
  // a subject. The two Biologie rows differ in their second cell but share the first, so both
  // would address the same record.
  const std::vector<Case> cases{
      {"no rows", {"admin"}, "vakken", {}},
      {"1,001 rows", {"admin"}, "vakken", thousandAndOne},
      {"two rows of one subject", {"admin"}, "vakken", {{"Biologie", "BI"}, {"Biologie", "BIO"}}},
      {"a cell of 1,001 characters", {"admin"}, "vakken", {{"Biologie", std::string(1001, 'x')}}},
      {"a row of three cells", {"admin"}, "vakken", {{"Biologie", "BI", "extra"}}},
      {"subjects without a school", {"admin"}, "vakken", {{"Biologie", "BI"}}, ""},
      {"subjects of a school that is not listed", {"admin"}, "vakken", {{"Biologie", "BI"}}, "s9"},
      {"schools by a school administrator", {"admin"}, "scholen", kSchools},
      {"another collection", {"badmin"}, "groepen", {{"3A", "2024/2025"}}},
  };
  for (const auto& c : cases) {
    // Each case gets a new model, so an error left by an earlier case cannot satisfy the check
    // below.
    auto model = loaded(c.roles);
    model->setSchoolID(c.school);
    EXPECT_FALSE(model->importOrganizationRecords(c.rows, c.collection).has_value()) << c.name;
    EXPECT_TRUE(model->error().has_value()) << c.name;
    EXPECT_FALSE(model->busy()) << c.name;
    // A refused import changes no list, so the flag stays set and nothing needs to be read again.
    EXPECT_TRUE(model->loaded()) << c.name;
  }
  // Several refused tables hold a Biologie row, and one holds the school 01AB. A single early
  // write from any of them would show up here.
  EXPECT_FALSE(read(tenantDb(), "vakken/" + key("Biologie")).has_value());
  EXPECT_FALSE(read(tenantDb(), "scholen/" + key("01AB")).has_value());

  // Exactly 1,000 rows pass the checks.
  auto model = loaded({"admin"});
  // No school is set on this model: the one that loadScope selects is enough for subjects.
  const auto report = model->importOrganizationRecords(thousand, "vakken");
  ASSERT_TRUE(report.has_value()) << model->error().value_or("");
  EXPECT_EQ(report->success, 1000);
}

TEST_P(OrganizationImportTest, SubjectsBelongToTheSelectedSchoolAndTheirKeyDoesNotDependOnIt) {
  auto model = loaded({"badmin"});
  model->setSchoolID("s1");
  // The second row has an empty abbreviation and still counts as a success.
  const auto report = model->importOrganizationRecords({{"Biologie", "BI"}, {"Aardrijkskunde", ""}}, "vakken");
  ASSERT_TRUE(report.has_value()) << model->error().value_or("");
  EXPECT_EQ(*report, (OrganizationImportReport{2, 0, 0}));
  EXPECT_TRUE(model->loaded());  // a subjects import keeps the lists
  const auto subject = read(tenantDb(), "vakken/" + key("Biologie")).value();
  EXPECT_EQ(subject.at("schoolRef"), ref(kTenant, "scholen/s1"));
  EXPECT_EQ(subject.at("afkorting"), DocumentValue("BI"));

  // The same subject for the other school addresses the same record: skipped,
  // and it stays with the first school.
  model->setSchoolID("s2");
  const auto other = model->importOrganizationRecords({{"Biologie", "BIO"}}, "vakken");
  ASSERT_TRUE(other.has_value());
  // The row is skipped although its abbreviation differs: only the id decides whether a record
  // exists.
  EXPECT_EQ(*other, (OrganizationImportReport{0, 0, 1}));
  EXPECT_EQ(read(tenantDb(), "vakken/" + key("Biologie"))->at("schoolRef"), ref(kTenant, "scholen/s1"));
}

TEST_P(OrganizationImportTest, AnImportAskedWhileAnotherOperationRunsDoesNothing) {
  auto model = loaded({"badmin"});
  // The first claim succeeds and holds busy; the second fails for as long as it is held.
  ASSERT_TRUE(model->claimBusy());
  EXPECT_FALSE(model->claimBusy());
  // An earlier message is planted to show that the refused import neither clears nor replaces it.
  model->setError(std::string("earlier"));
  EXPECT_FALSE(model->importOrganizationRecords(kSchools, "scholen").has_value());
  EXPECT_EQ(model->error(), std::optional<std::string>("earlier"));
  // Busy still belongs to the first operation. If the refused import gave it back, a third
  // operation could start beside the first.
  EXPECT_TRUE(model->busy());
  EXPECT_FALSE(read(tenantDb(), "scholen/" + key("01AB")).has_value());
}

// Each test above runs once per backend, so its expectations must hold for both stores.
INSTANTIATE_TEST_SUITE_P(Backends, OrganizationImportTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
