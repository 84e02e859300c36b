// Schools from the national school registry: the board's locations with
// their pupil counts, less the tenant's schools, and their import.

#include <chrono>

#include <gtest/gtest.h>

#include "admin/model/native_admin_model.h"
#include "admin/values/name_based_uuid.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentValue;
using core::JSONValue;

// Wraps rows in the reply shape of the registry search: a success flag, with records and total
// under result. The total is taken first, because records is moved into the object afterwards and
// must not be read after that.
JSONValue answer(JSONValue records) {
  const auto total = static_cast<double>(records.arrayValue()->size());
  return JSONValue::object(
      {{"success", true}, {"result", JSONValue::object({{"records", std::move(records)}, {"total", total}})}});
}

// Seeds a tenant and stands in for the two callables behind loadDuoImport: one gives the board,
// the other answers registry searches by resourceKey. Both handlers read the fixture's members
// when they are called, so a test steers the next load by assigning context and inspects past
// requests through searches.
class DuoImportTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    // "Zuid" already is a school of the tenant under its registry number.
    put(tenantDb(), "scholen/s2",
        {{"naam", DocumentValue("Zuid")}, {"brinNummer", DocumentValue("22BB01")}, {"_fl_meta_", DocumentValue(cmsMeta("scholen"))}});
    registerCallable("getDuoImportContext", [this](const JSONValue&) { return context; });
    registerCallable("duoCkanDatastoreSearch", [this](const JSONValue& data) {
      // Kept before any answer is chosen, so requests that get an empty or failed reply are
      // recorded too.
      searches.push_back(data);
      const std::string resource = data.string("resourceKey").value_or("");
      // Three rows leave one new location: 11AA01 comes twice, and 22BB01 is the brinNummer of the
      // stored school s2. Together with 33CC01 from the secondary list a load gives two records.
      if (resource == "adressen_bo:vestigingen")
        return answer(JSONValue::array(
            {JSONValue::object({{"VESTIGINGSCODE", "11AA01"}, {"VESTIGINGSNAAM", "De Wilg"}, {"PLAATSNAAM", "Ede"},
                                {"INSTELLINGSCODE", "11AA"}}),
             JSONValue::object({{"VESTIGINGSCODE", "11AA01"}, {"VESTIGINGSNAAM", "De Wilg (dubbel)"}}),
             JSONValue::object({{"VESTIGINGSCODE", "22BB01"}, {"VESTIGINGSNAAM", "Zuid"}})}));
      if (resource == "adressen_vo:vestigingen")
        return answer(JSONValue::array({JSONValue::object({{"VESTIGINGSCODE", "33CC01"}, {"VESTIGINGSNAAM", "Atlas College"}})}));
      if (resource == "leerlingen_po:totaal") {
        // A request with a sort gets a row holding just the PEILJAAR, one without it gets the
        // pupil counts. In the count row 11AA and 01 are separate fields that join to 11AA01,
        // which is how 420 pupils reach De Wilg.
        if (data.member("sort")) return answer(JSONValue::array({JSONValue::object({{"PEILJAAR", 2024}})}));
        return answer(JSONValue::array({JSONValue::object(
            {{"INSTELLINGSCODE", "11AA"}, {"VESTIGINGSCODE", "01"}, {"AANTAL_LEERLINGEN", 420}})}));
      }
      // This reply fails while the secondary locations above still answer, so Atlas College must
      // appear without a count.
      if (resource == "leerlingen_vo:onderwijstype") return JSONValue::object({{"success", false}});
      return answer(JSONValue::array());
    });
  }
  std::vector<JSONValue> searches;
  JSONValue context = JSONValue::object({{"bestuur", JSONValue::object({{"nummer", "41234"}, {"naam", "Stichting Ede"}})}});
};

TEST_P(DuoImportTest, APlatformAdministratorGetsTheBoardsLocationsTheTenantLacks) {
  auto model = makeModel({"super"});
  const auto loaded = model->loadDuoImport();
  EXPECT_EQ(loaded.board, "Stichting Ede");
  ASSERT_EQ(loaded.records.size(), 2u);  // the duplicate and "Zuid" are left out
  // By name: Atlas College, De Wilg.
  const auto atlas = backend::documentDataToJSON(loaded.records[0].data);
  const auto wilg = backend::documentDataToJSON(loaded.records[1].data);
  EXPECT_EQ(atlas.string("naam"), "Atlas College");
  // The id follows from the key basis:11AA01 joined with the tenant, so loading the same location
  // again gives the same id. The import tests rely on this to find the stored school.
  EXPECT_EQ(loaded.records[1].id, adminNameBasedID(std::string("basis:11AA01") + kTenant));
  EXPECT_EQ(wilg.number("leerlingAantal"), 420);
  EXPECT_EQ(wilg.flag("groteSchool"), std::optional<bool>(true));
  // The secondary counts failed: the load goes on without them.
  EXPECT_EQ(atlas.string("leerlingAantalBron"), "niet-beschikbaar");
  // Every location query filters on the board's number as a number.
  for (const auto& search : searches) {
    // The pupil count searches are in the list as well, so only resources that start with
    // adressen_ are checked; rfind with position 0 is a prefix test.
    const std::string resource = search.string("resourceKey").value_or("");
    if (resource.rfind("adressen_", 0) == 0) {
      // The context holds the board number as the text 41234, and the filter must carry it as the
      // number 41234.
      EXPECT_EQ(search.member("filters")->number("BEVOEGD GEZAG NUMMER"), 41234) << resource;
    }
  }
}

TEST_P(DuoImportTest, OnlyAPlatformAdministratorAndAWellFormedBoardNumberLoad) {
  // The context is still the valid one here, so the role alone causes the refusal.
  EXPECT_THROW(makeModel({"badmin"})->loadDuoImport(), foundation::FileFailure);
  // Each of these board numbers must stop the load, among them 41 234 with a space inside and 4x
  // with a letter behind the digit. The platform role is right this time, so the number is the
  // cause.
  for (const JSONValue& number : {JSONValue("41 234"), JSONValue(""), JSONValue(), JSONValue("4x")}) {
    context = JSONValue::object({{"bestuur", JSONValue::object({{"nummer", number}})}});
    EXPECT_THROW(makeModel({"super"})->loadDuoImport(), foundation::FileFailure) << number.jsonString();
  }
  // A leading plus sign is accepted, and so is a JSON number instead of text below; both give the
  // same two records as the plain 41234.
  context = JSONValue::object({{"bestuur", JSONValue::object({{"nummer", "+41234"}})}});
  EXPECT_EQ(makeModel({"super"})->loadDuoImport().records.size(), 2u);
  context = JSONValue::object({{"bestuur", JSONValue::object({{"nummer", 41234}})}});
  EXPECT_EQ(makeModel({"super"})->loadDuoImport().records.size(), 2u);
}

TEST_P(DuoImportTest, TheChosenLocationsBecomeSchoolsAndAChangedRecordIsRefused) {
  auto model = makeModel({"super"});
  // Set by hand so that the import can be seen to clear it.
  model->setLoaded(true);
  auto records = model->loadDuoImport().records;
  // Three refusals before the real import: nothing chosen, the same record twice, and a model
  // whose role is admin instead of super.
  EXPECT_THROW(model->importDuoSchools({}), foundation::FileFailure);
  EXPECT_THROW(model->importDuoSchools({records[0], records[0]}), foundation::FileFailure);
  EXPECT_THROW(makeModel({"admin"})->importDuoSchools(records), foundation::FileFailure);

  model->importDuoSchools(records);
  EXPECT_EQ(model->importCompleted(), 2);
  EXPECT_FALSE(model->loaded());
  EXPECT_TRUE(model->notice().has_value());
  const auto wilg = read(tenantDb(), "scholen/" + records[1].id).value();
  EXPECT_EQ(wilg.at("brinNummer"), DocumentValue("11AA01"));
  EXPECT_EQ(wilg.at("plaatsnaam"), DocumentValue("Ede"));
  // A new school starts with an empty pupil list, not without the field.
  EXPECT_EQ(wilg.at("leerlingen"), DocumentValue(DocumentValue::Array{}));
  EXPECT_EQ(*wilg.at("_fl_meta_").member("status"), DocumentValue("publish"));
  // Imported, they are no longer offered.
  EXPECT_TRUE(model->loadDuoImport().records.empty());

  // Again: merged into the school, which keeps what the import does not name.
  put(tenantDb(), "scholen/" + records[1].id,
      {{"naam", DocumentValue("Eigen naam")}, {"website", DocumentValue("https://wilg.nl")},
       {"_fl_meta_", DocumentValue(cmsMeta("scholen", "draft"))}});
  // The school already exists under this id, so the import merges: naam is in the record and
  // replaces Eigen naam, website is not and stays, and the draft status becomes publish again.
  model->importDuoSchools({records[1]});
  const auto merged = read(tenantDb(), "scholen/" + records[1].id).value();
  EXPECT_EQ(merged.at("naam"), DocumentValue("De Wilg"));
  EXPECT_EQ(merged.at("website"), DocumentValue("https://wilg.nl"));
  EXPECT_EQ(*merged.at("_fl_meta_").member("status"), DocumentValue("publish"));

  // A record whose data no longer gives its id is refused at that record.
  auto changed = records[0];
  // The copy keeps the id it was loaded with while its number and key now say 99ZZ01, so the id
  // worked out from the data no longer matches the one it carries.
  changed.data["vestigingsNummer"] = DocumentValue("99ZZ01");
  changed.data["duoSchoolKey"] = DocumentValue("voortgezet:99ZZ01");
  EXPECT_THROW(model->importDuoSchools({changed}), foundation::FileFailure);
  // The count belongs to the latest import, so the one school merged before does not show here.
  EXPECT_EQ(model->importCompleted(), 0);
}

// Schools from the registry end when the tenant's retention for schools
// says, as every other new record; without a choice they do not end.
TEST_P(DuoImportTest, ImportedRegistrySchoolsEndAsTheTenantsRetentionSays) {
  auto model = makeModel({"super"});
  model->setLoaded(true);
  const auto records = model->loadDuoImport().records;
  ASSERT_EQ(records.size(), 2u);
  // The retention is a text per collection, and 12 comes out as twelve months in the window
  // checked below.
  model->setRetention({{"scholen", "12"}});
  model->importDuoSchools({records[0]});
  const auto expiry = read(tenantDb(), "scholen/" + records[0].id).value().at("vervaltOp").timestampValue();
  ASSERT_TRUE(expiry.has_value());
  const auto ahead = std::chrono::duration_cast<std::chrono::hours>(expiry->toTimePoint() - std::chrono::system_clock::now());
  // A year ahead is 365 or 366 days, but the cast drops the part of an hour that has already
  // passed: 365 days read back as 8759 hours instead of 8760. The window of 360 to 367 days leaves
  // room for that and for leap years.
  EXPECT_GT(ahead.count(), 360 * 24);
  EXPECT_LT(ahead.count(), 367 * 24);

  model->setRetention({});
  // The first import cleared the loaded mark, so it is set again and both imports start from the
  // same state.
  model->setLoaded(true);
  model->importDuoSchools({records[1]});
  // Without a retention the field is still written, as null.
  EXPECT_TRUE(read(tenantDb(), "scholen/" + records[1].id).value().at("vervaltOp").isNull());
}

// Every test above runs once on each backend, so an expectation must hold for both.
INSTANTIATE_TEST_SUITE_P(Backends, DuoImportTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
