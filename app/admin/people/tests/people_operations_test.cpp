// The people operations against seeded records and scripted callables, on
// both backends: the school's list, one action per record in its own
// transaction (refused whole when anything differs), the bulk action's
// checks and its group move.
#include "admin/people/people_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "admin/model/admin_records.h"
#include "admin_fixture.h"
#include "people_test_support.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/l10n.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

// True only for a FileFailure with the code unavailable. Returning normally, another code and
// another exception all give false, so EXPECT_TRUE around it fails both when an action was let
// through and when it broke in an unexpected way.
bool isUnavailable(const std::function<void()>& run) {
  try {
    run();
  } catch (const foundation::FileFailure& failure) {
    return failure.code() == foundation::FileFailureCode::unavailable;
  } catch (...) {
    return false;
  }
  return false;
}

// The people stored here differ in school, status, account and home group, so that each test can
// pick the one its rule is about. seedTenant() comes first and brings further records that the
// tests use, such as m-ann and l-bob.
class PeopleOperationsTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    // The two departments are what the "afdelingen" action may assign. The list of employees holds
    // Kim and Jan only; the others stored below are reached through their own records.
    put(tenantDb(), "scholen/s1",
        {{"naam", DocumentValue("Noord")},
         {"afdelingen", DocumentValue(DocumentValue::Array{DocumentValue("Bovenbouw"), DocumentValue("Onderbouw")})},
         {"medewerkers", refs({"medewerkers/m-kim", "medewerkers/m-jan"})},
         {"_fl_meta_", DocumentValue(cmsMeta("scholen"))}});
    // Kim has one school and no account, so deleting removes the record. The department "Zorg" is
    // not on the school's list, which lets the tests tell a kept entry from an assigned one.
    put(tenantDb(), "medewerkers/m-kim",
        {{"naam", DocumentValue("Kim 10")},
         {"email", DocumentValue("kim@school.nl")},
         {"hoofdvestiging", school("s1")},
         {"alleVestigingen", refs({"scholen/s1"})},
         {"afdelingen", DocumentValue(DocumentValue::Array{DocumentValue("Zorg")})},
         {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
    // Jan has two schools, an account and the status draft: the one to unlink on delete, and the
    // proof that drafts are listed.
    put(tenantDb(), "medewerkers/m-jan",
        {{"naam", DocumentValue("Jan")},
         {"email", DocumentValue("jan@school.nl")},
         {"hoofdvestiging", school("s1")},
         {"alleVestigingen", refs({"scholen/s1", "scholen/s2"})},
         {"heeftAccount", DocumentValue(true)},
         {"_fl_meta_", DocumentValue(cmsMeta("medewerkers", "draft"))}});
    // Only its main school names the school: still the school's.
    put(tenantDb(), "medewerkers/m-old",
        {{"naam", DocumentValue("Old")}, {"hoofdvestiging", school("s1")}, {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
    put(tenantDb(), "medewerkers/m-review",
        {{"naam", DocumentValue("Review")},
         {"alleVestigingen", refs({"scholen/s1"})},
         {"_fl_meta_", DocumentValue(cmsMeta("medewerkers", "review"))}});
    // Together with "Kim 10" this name shows the order: 9 comes before 10 by value, and the small
    // k makes no difference.
    put(tenantDb(), "medewerkers/m-kim9",
        {{"naam", DocumentValue("kim 9")},
         {"alleVestigingen", refs({"scholen/s1"})},
         {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
    // g1 lists its students. g2 below has no list, though Noor's record names it as her home
    // group, so the two groups are kept from deletion by different rules.
    put(tenantDb(), "groepen/g1",
        {{"naam", DocumentValue("1A")}, {"school", school("s1")}, {"leerlingen", refs({"leerlingen/l-bob", "leerlingen/l-sam"})},
         {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
    put(tenantDb(), "groepen/g2",
        {{"naam", DocumentValue("1B")}, {"school", school("s1")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
    put(tenantDb(), "leerlingen/l-sam",
        {{"naam", DocumentValue("Sam")}, {"school", school("s1")}, {"stamgroep", ref(kTenant, "groepen/g1")},
         {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});
    // Noor has an account and Sam has none, which decides between hiding and removing on delete.
    put(tenantDb(), "leerlingen/l-noor",
        {{"naam", DocumentValue("Noor")}, {"school", school("s1")}, {"stamgroep", ref(kTenant, "groepen/g2")},
         {"heeftAccount", DocumentValue(true)}, {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});
    model_ = makeModel({"badmin"});
    model_->loadScope();
    model_->setSchoolID("s1");
  }

  // Reads the record as it stands now, which is what a table would have loaded. An action compares
  // this data with the store, so a test that wants a stale record takes it before the change. A
  // missing document throws here.
  AdminManagedRecord record(const std::string& collection, const std::string& id) {
    return {id, read(tenantDb(), collection + "/" + id).value()};
  }
  DocumentData stored(const std::string& path) { return read(tenantDb(), path).value_or(DocumentData{}); }

  std::vector<std::string> ids(const std::vector<AdminManagedRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
  }

  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(PeopleOperationsTest, TheSchoolListHoldsPublishedAndDraftRecordsByName) {
  // Employees through "alleVestigingen" or their main school, each once;
  // "review" never; digits by value.
  EXPECT_EQ(ids(loadSchoolRecords(*model_, "medewerkers")),
            (std::vector<std::string>{"m-ann", "m-jan", "m-kim9", "m-kim", "m-old"}));
  // Noor and Sam come from the set-up above, Bob from the shared seed; all three name s1 as their
  // school.
  EXPECT_EQ(ids(loadSchoolRecords(*model_, "leerlingen")), (std::vector<std::string>{"l-bob", "l-noor", "l-sam"}));
  EXPECT_EQ(ids(loadSchoolRecords(*model_, "groepen")), (std::vector<std::string>{"g1", "g2"}));
  // Such an employee takes the actions of the table as well.
  applyBulkAction(*model_, {record("medewerkers", "m-old")}, "medewerkers", "isDocent", "true");
  // m-old is missing from the school's own list of employees, yet the action accepts it, through
  // its main school.
  EXPECT_EQ(stored("medewerkers/m-old").at("isDocent"), DocumentValue(true));
  // Another collection, or no school of the administrator, reads nothing.
  EXPECT_TRUE(isUnavailable([&] { loadSchoolRecords(*model_, "scholen"); }));
  // s9 is not among this administrator's schools, so even a collection that loads otherwise is
  // refused.
  model_->setSchoolID("s9");
  EXPECT_TRUE(isUnavailable([&] { loadSchoolRecords(*model_, "medewerkers"); }));
}

TEST_P(PeopleOperationsTest, EachActionWritesItsFieldAndStampsTheRecord) {
  struct Case {
    const char* action;
    const char* value;
    const char* field;
    DocumentValue expected;
  };
  // The cases run one after another on the same record, so their order matters: draft stands
  // before publish, true before false, and each expiry is set before it is removed. Otherwise some
  // of them would only write what was stored already.
  const std::vector<Case> cases{
      {"draft", "", "_fl_meta_.status", DocumentValue("draft")},
      {"publish", "", "_fl_meta_.status", DocumentValue("publish")},
      {"isDocent", "true", "isDocent", DocumentValue(true)},
      {"isDocent", "false", "isDocent", DocumentValue(false)},
      {"mcpToegang", "niet-toegestaan", "mcpToegang", DocumentValue("niet-toegestaan")},
      {"spraakChatToegang", "toegestaan", "spraakChatToegang", DocumentValue("toegestaan")},
      {"vervaltOp", "2024-02-03", "vervaltOp", DocumentValue(*startOfIsoDay("2024-02-03"))},
      {"removeExpiry", "", "vervaltOp", DocumentValue(nullptr)},
      {"vervaltOp", "2025-01-31", "vervaltOp", DocumentValue(*startOfIsoDay("2025-01-31"))},
      {"vervaltOp", "", "vervaltOp", DocumentValue(nullptr)},
      // Spaces and an empty piece are dropped; kept entries stay; sorted.
      {"afdelingen", " Onderbouw ,, Bovenbouw", "afdelingen",
       DocumentValue(DocumentValue::Array{DocumentValue("Bovenbouw"), DocumentValue("Onderbouw"), DocumentValue("Zorg")})},
  };
  for (const auto& c : cases) {
    // The record is read anew on each pass. The previous pass changed it, and an action refuses a
    // record that differs from the one it was given.
    applyBulkAction(*model_, {record("medewerkers", "m-kim")}, "medewerkers", c.action, c.value);
    const auto data = stored("medewerkers/m-kim");
    const auto* value = backend::storedField(data, backend::FieldPath(c.field));
    // Removing an expiry stores a null value and keeps the field, so a missing field fails here
    // even where null is expected.
    ASSERT_NE(value, nullptr) << c.action;
    EXPECT_EQ(*value, c.expected) << c.action << " " << c.value;
    EXPECT_NE(backend::storedField(data, backend::FieldPath("_fl_meta_.lastModifiedDate")), nullptr) << c.action;
    EXPECT_EQ(model_->notice(), std::optional<std::string>("Bijgewerkt"));
    // Cleared so that the next pass has to set its own notice, and cannot pass on this one.
    model_->setNotice(std::nullopt);
  }
}

TEST_P(PeopleOperationsTest, BadValuesAreRefusedAndWriteNothing) {
  // Values are taken literally: "TRUE" is not "true", a date needs two digits for month and day,
  // and 2024-02-30 has the right form but is no day. "Zorg" is refused although Kim has it,
  // because the school's list decides.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"isDocent", "TRUE"},       {"isDocent", "1"},           {"mcpToegang", "ja"},
      {"vervaltOp", "2024-2-3"},  {"vervaltOp", "2024-02-30"}, {"vervaltOp", "morgen"},
      {"afdelingen", "Zorg,Bovenbouw"},  // the school does not list "Zorg"
      {"hoofdvestiging", "s9"},   {"hoofdvestiging", "../x"},  {"rename", "x"},
  };
  for (const auto& [action, value] : cases) {
    const auto before = stored("medewerkers/m-kim");
    EXPECT_TRUE(isUnavailable([&] {
      applyBulkAction(*model_, {record("medewerkers", "m-kim")}, "medewerkers", action, value);
    })) << action << " " << value;
    // The whole document is compared, so a changed modification date would be found as well as a
    // changed value.
    EXPECT_EQ(stored("medewerkers/m-kim"), before) << action << " " << value;
    EXPECT_EQ(model_->notice(), std::nullopt);
  }
  // The order of a group: 0 to 100000, a plain whole number.
  for (const char* bad : {"", "100001", "-1", "5.0", "abc", " 7", "7 "}) {
    EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {record("groepen", "g2")}, "groepen", "order", bad); }))
        << bad;
  }
  // Both limits are accepted, and a sign is read as part of the number: "+7" gives 7 and "-0"
  // gives 0. The blanks in " 7" and "7 " above are not forgiven.
  for (const auto& [good, number] : std::vector<std::pair<const char*, std::int64_t>>{
           {"0", 0}, {"100000", 100000}, {"+7", 7}, {"-0", 0}}) {
    applyBulkAction(*model_, {record("groepen", "g2")}, "groepen", "order", good);
    EXPECT_EQ(stored("groepen/g2").at("order"), DocumentValue(number)) << good;
  }
}

TEST_P(PeopleOperationsTest, TheRequestIsCheckedBeforeAnythingIsRead) {
  const auto kim = record("medewerkers", "m-kim");
  std::vector<AdminManagedRecord> many;
  // The 101 ids all differ, so the size of the selection is the ground for refusing, and not a
  // repeated record.
  for (int i = 0; i < 101; ++i) many.push_back({"p" + std::to_string(i), kim.data});
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, many, "medewerkers", "publish", ""); }));
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {}, "medewerkers", "publish", ""); }));
  // The same record twice is refused rather than handled once.
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {kim, kim}, "medewerkers", "publish", ""); }));
  const auto sam = record("leerlingen", "l-sam");
  // These actions are not open to students. For isDocent, "true" would be a good value, so there
  // the collection is what is refused.
  for (const char* action : {"isDocent", "afdelingen", "hoofdvestiging", "vervaltOp", "removeExpiry", "order"}) {
    EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {sam}, "leerlingen", action, "true"); })) << action;
  }
  // Moving between groups is for students and assigning to a school is for employees; each is
  // tried here with the other kind. The collection of schools takes no bulk action, not even one
  // as common as publish.
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {kim}, "medewerkers", "move", "g2"); }));
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {sam}, "leerlingen", "assignSchool", "s2"); }));
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {kim}, "scholen", "publish", ""); }));
  // Looked at last, so that it covers every refusal above: none of them led to a request.
  EXPECT_TRUE(services_->requests().empty());
}

TEST_P(PeopleOperationsTest, ARecordChangedSinceItWasLoadedIsRefusedWhole) {
  const auto loaded = record("medewerkers", "m-kim");
  backend::WriteBatch batch;
  // The changed field has nothing to do with the action tried next. The record is compared as a
  // whole, so any difference from what was loaded refuses the action.
  batch.update(DocumentPath("medewerkers/m-kim"), {{backend::FieldPath("functie"), DocumentValue("Mentor")}});
  tenantDb().commit(batch);
  const auto before = stored("medewerkers/m-kim");
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {loaded}, "medewerkers", "isDocent", "true"); }));
  EXPECT_EQ(stored("medewerkers/m-kim"), before);
  // A record of another school is refused too.
  put(tenantDb(), "leerlingen/l-far",
      {{"naam", DocumentValue("Far")}, {"school", school("s2")}, {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});
  // This record is read just before the action and is not stale, so its school, s2, is what stands
  // in the way.
  EXPECT_TRUE(isUnavailable([&] {
    applyBulkAction(*model_, {record("leerlingen", "l-far")}, "leerlingen", "draft", "");
  }));
}

// The steps build on each other. Jan is unlinked before Kim is removed, which empties the school's
// list, and Noor is only hidden, so that her home group is still in use at the end.
TEST_P(PeopleOperationsTest, DeletingUnlinksHidesOrRemovesAsThePersonRequires) {
  // At two schools: only unlinked from this one, the other becomes main.
  applyBulkAction(*model_, {record("medewerkers", "m-jan")}, "medewerkers", "delete", "");
  // Having two schools comes before having an account: Jan has one, but is unlinked from s1 and
  // not hidden.
  const auto jan = stored("medewerkers/m-jan");
  EXPECT_EQ(jan.at("alleVestigingen"), refs({"scholen/s2"}));
  EXPECT_EQ(jan.at("hoofdvestiging"), school("s2"));
  EXPECT_EQ(stored("scholen/s1").at("medewerkers"), refs({"medewerkers/m-kim"}));
  // A student with an account is hidden, nothing else changes.
  applyBulkAction(*model_, {record("leerlingen", "l-noor")}, "leerlingen", "delete", "");
  EXPECT_EQ(*backend::storedField(stored("leerlingen/l-noor"), backend::FieldPath("_fl_meta_.status")),
            DocumentValue("draft"));
  // Without an account the student goes, and out of the home group.
  applyBulkAction(*model_, {record("leerlingen", "l-sam")}, "leerlingen", "delete", "");
  EXPECT_FALSE(read(tenantDb(), "leerlingen/l-sam").has_value());
  EXPECT_EQ(stored("groepen/g1").at("leerlingen"), refs({"leerlingen/l-bob"}));
  // An employee of one school without an account goes, and off the school.
  applyBulkAction(*model_, {record("medewerkers", "m-kim")}, "medewerkers", "delete", "");
  EXPECT_FALSE(read(tenantDb(), "medewerkers/m-kim").has_value());
  // The list stays as an empty array; the field itself is not removed with the last employee.
  EXPECT_EQ(stored("scholen/s1").at("medewerkers"), DocumentValue(DocumentValue::Array{}));
  // A group that still lists students, or is still someone's home group,
  // stays.
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {record("groepen", "g1")}, "groepen", "delete", ""); }));
  // g2 lists nobody. What keeps it is Noor's record, which still names it, even though she has
  // become a draft. g1 above stays because Bob is on its list.
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {record("groepen", "g2")}, "groepen", "delete", ""); }));
  EXPECT_TRUE(read(tenantDb(), "groepen/g2").has_value());
}

TEST_P(PeopleOperationsTest, ATransactionRunTwiceWritesOnce) {
  // The record is written again with the same data while the first attempt
  // waits: the attempt is run again, finds the record as loaded, and the
  // main school is added once, on the employee and on the school.
  const auto kim = record("medewerkers", "m-kim");
  // Writes the record once between the attempt's reads and its commit. The data is the same, so
  // the store sees a conflict while the comparison with the loaded record still holds on the
  // second attempt.
  services_->interfering(kTenant).interfereOnce([&](backend::DocumentDatabase& inner) {
    backend::WriteBatch batch;
    batch.set(DocumentPath("medewerkers/m-kim"), kim.data);
    inner.commit(batch);
  });
  applyBulkAction(*model_, {kim}, "medewerkers", "hoofdvestiging", "s2");
  // At least two and not exactly two: how often a store repeats a transaction is left open; that
  // the result is written once is not.
  EXPECT_GE(services_->interfering(kTenant).attempts(), 2);
  const auto data = stored("medewerkers/m-kim");
  EXPECT_EQ(data.at("hoofdvestiging"), school("s2"));
  // s2 stands in the list once and behind s1. Additions carried over from the first attempt would
  // show here and in the school's own list.
  EXPECT_EQ(data.at("alleVestigingen"), refs({"scholen/s1", "scholen/s2"}));
  EXPECT_EQ(stored("scholen/s2").at("medewerkers"), refs({"medewerkers/m-kim"}));
}

TEST_P(PeopleOperationsTest, StudentsMoveOnceFromEachOfTheirGroups) {
  std::vector<JSONValue> calls;
  registerCallable("moveStudentsToGroup", [&](const JSONValue& data) {
    calls.push_back(data);
    std::vector<JSONValue> results;
    // Answers with one success per student asked for. The calls carry two students and one, and an
    // answer of another length is refused.
    for (std::size_t i = 0; i < data.member("studentIds")->arrayValue()->size(); ++i)
      results.push_back(JSONValue::object({{"success", true}}));
    return JSONValue::object({{"results", JSONValue(results)}});
  });
  put(tenantDb(), "groepen/g3",
      {{"naam", DocumentValue("1C")}, {"school", school("s1")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
  // The students of g1 stand first and last with Noor of g2 between them. Two calls must come out,
  // one per home group, in the order in which the groups first appear: Sam and Bob from g1, then
  // Noor from g2.
  applyBulkAction(*model_, {record("leerlingen", "l-sam"), record("leerlingen", "l-noor"), record("leerlingen", "l-bob")},
                  "leerlingen", "move", "g3");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(*calls[0].member("sourceGroupId"), JSONValue("g1"));
  EXPECT_EQ(*calls[0].member("studentIds"), JSONValue(std::vector<std::string>{"l-sam", "l-bob"}));
  EXPECT_EQ(*calls[1].member("sourceGroupId"), JSONValue("g2"));
  EXPECT_EQ(*calls[1].member("targetGroupId"), JSONValue("g3"));
  EXPECT_EQ(*calls[1].member("tenant"), JSONValue(kTenant));

  // A student without a home group: nobody moves.
  put(tenantDb(), "leerlingen/l-new",
      {{"naam", DocumentValue("New")}, {"school", school("s1")}, {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});
  // One student without a home group refuses the whole selection before the first call. Sam, who
  // could have moved, stays too, so the number of calls is still 2.
  EXPECT_TRUE(isUnavailable([&] {
    applyBulkAction(*model_, {record("leerlingen", "l-sam"), record("leerlingen", "l-new")}, "leerlingen", "move", "g3");
  }));
  EXPECT_EQ(calls.size(), 2u);
}

TEST_P(PeopleOperationsTest, TheMoveReadsItsAnswerStrictly) {
  JSONValue answer;
  // Captured by reference, so each new answer below is what the next move receives.
  registerCallable("moveStudentsToGroup", [&](const JSONValue&) { return answer; });
  const auto move = [&] { moveStudentsToGroup(*model_, {"l-sam", "l-bob"}, "g1", "g2"); };
  // One result for two students: the answer does not say who it is about, so it is refused as a
  // whole and not read as a partial success.
  answer = JSONValue::parse(R"({"results": [{"success": true}]})");
  EXPECT_TRUE(isUnavailable(move));
  // One student is refused with a reason the catalogue knows. The caller gets the text for that
  // reason as an AdminFailure, not the general failure from above.
  answer = JSONValue::parse(R"({"results": [{"success": true}, {"success": false, "error": "membership"}]})");
  try {
    move();
    FAIL() << "a refused move passed";
  } catch (const AdminFailure& failure) {
    EXPECT_EQ(failure.message(), foundation::L10n::localized("ADMIN.GROUP_MOVE.MEMBERSHIP"));
  }
  // Here success is the text "true" and not a boolean; it counts as a refusal.
  answer = JSONValue::parse(R"({"results": [{"success": "true"}, {"success": true}]})");
  EXPECT_THROW(move(), AdminFailure);
  answer = JSONValue::parse(R"({"results": [{"success": true}, {"success": true}]})");
  EXPECT_NO_THROW(move());
  // Ids that are no safe document ids never reach the backend.
  const auto before = services_->requests().size();
  EXPECT_TRUE(isUnavailable([&] { moveStudentsToGroup(*model_, {"../x"}, "g1", "g2"); }));
  EXPECT_EQ(services_->requests().size(), before);
}

// The editor knows nothing of the stored employee: the row has no id, and only its address leads
// to the record. What the editor does not show must survive the save.
TEST_P(PeopleOperationsTest, ANewEmployeeWithAStoredAddressUpdatesThatEmployee) {
  const std::string id = employeeRecordKey("kees@school.nl", kTenant);
  EXPECT_NE(id, employeeRecordKey("kees@school.nl", "schoolb"));  // another tenant, another record
  DocumentData meta = cmsMeta("medewerkers");
  // A creation date and a last editor unlike those of a fresh record, to show which of the two is
  // carried over.
  meta["createdDate"] = DocumentValue(backend::Timestamp{1000, 0});
  meta["lastModifiedBy"] = DocumentValue("someone");
  put(tenantDb(), "medewerkers/" + id,
      {{"email", DocumentValue("kees@school.nl")},
       {"voornaam", DocumentValue("K.")},
       {"groepen", refs({"groepen/g1"})},
       {"heeftAccount", DocumentValue(true)},
       {"alleVestigingen", refs({"scholen/s2"})},
       {"_fl_meta_", DocumentValue(meta)}});
  AdminEmployee row;
  row.firstName = "Kees";
  row.lastName = "Boer";
  row.email = "  Kees@School.NL ";
  row.schoolID = "s1";
  row.isTeacher = true;
  saveEmployee(*model_, row);
  const auto data = stored("medewerkers/" + id);
  EXPECT_EQ(data.at("voornaam"), DocumentValue("Kees"));
  EXPECT_EQ(data.at("naam"), DocumentValue("Kees Boer"));
  EXPECT_EQ(data.at("email"), DocumentValue("kees@school.nl"));
  EXPECT_EQ(data.at("alleVestigingen"), refs({"scholen/s2", "scholen/s1"}));
  EXPECT_EQ(data.at("groepen"), refs({"groepen/g1"}));
  EXPECT_EQ(data.at("heeftAccount"), DocumentValue(true));
  // An update keeps who created the record and when, but drops the stored "lastModifiedBy".
  const auto& storedMeta = data.at("_fl_meta_");
  EXPECT_EQ(*storedMeta.member("createdBy"), DocumentValue("seed"));
  EXPECT_EQ(*storedMeta.member("createdDate"), DocumentValue(backend::Timestamp{1000, 0}));
  EXPECT_EQ(storedMeta.member("lastModifiedBy"), nullptr);
  const auto school = stored("scholen/s1").at("medewerkers");
  // Counts this one link instead of comparing the list, which may hold the school's other
  // employees. Exactly one also rules out a second link to the same person.
  EXPECT_EQ(std::count(school.arrayValue()->begin(), school.arrayValue()->end(), ref(kTenant, "medewerkers/" + id)), 1);
  EXPECT_EQ(model_->notice(), std::optional<std::string>("Wijzigingen opgeslagen"));

  // A new employee is created with the school as its only school.
  row.email = "nieuw@school.nl";
  // Only the address has changed, and no record has the key it gives, so the same row now creates
  // an employee.
  saveEmployee(*model_, row);
  const auto fresh = stored("medewerkers/" + employeeRecordKey("nieuw@school.nl", kTenant));
  EXPECT_EQ(fresh.at("alleVestigingen"), refs({"scholen/s1"}));
  EXPECT_EQ(fresh.at("heeftAccount"), DocumentValue(false));
  // For a new record the creator is the signed-in administrator, unlike the "seed" that was kept
  // above.
  EXPECT_EQ(*fresh.at("_fl_meta_").member("createdBy"), DocumentValue(kAdminUid));
}

TEST_P(PeopleOperationsTest, AStudentSaveMovesOnlyWhenTheGroupChanged) {
  std::vector<JSONValue> calls;
  registerCallable("moveStudentsToGroup", [&](const JSONValue& data) {
    calls.push_back(data);
    return JSONValue::parse(R"({"results": [{"success": true}]})");
  });
  auto sam = studentFromRecord(record("leerlingen", "l-sam"), "s1");
  EXPECT_EQ(sam.groupID, "g1");
  // The stored record has only a full name. First name, last name and address are filled in
  // because a save without them is refused.
  sam.firstName = "Samuel";
  sam.lastName = "Berg";
  sam.email = "sam@school.nl";
  sam.groupID = "g2";
  saveStudent(*model_, sam, std::nullopt);  // no previous group: no move
  EXPECT_TRUE(calls.empty());
  // The editor asked for g2, but the save leaves the stored group as it is; only a move by the
  // backend changes it.
  EXPECT_EQ(stored("leerlingen/l-sam").at("stamgroep"), ref(kTenant, "groepen/g1"));
  EXPECT_EQ(stored("leerlingen/l-sam").at("voornaam"), DocumentValue("Samuel"));
  // The previous group is now given and differs from the chosen one, g1 against g2, so the save
  // asks for one move.
  saveStudent(*model_, sam, std::string("g1"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(*calls[0].member("studentIds"), JSONValue(std::vector<std::string>{"l-sam"}));
  EXPECT_EQ(*calls[0].member("targetGroupId"), JSONValue("g2"));

  // A new student joins its group, which lists it.
  AdminStudent fresh;
  fresh.firstName = "Mo";
  fresh.lastName = "Ali";
  fresh.email = "MO@school.nl";
  fresh.studentNumber = " 77 ";
  fresh.schoolID = "s1";
  fresh.groupID = "g2";
  saveStudent(*model_, fresh, std::nullopt);
  const std::string id = studentRecordKey("mo@school.nl", "77", kTenant);
  const auto data = stored("leerlingen/" + id);
  EXPECT_EQ(data.at("leerlingnummer"), DocumentValue("77"));
  EXPECT_EQ(data.at("stamgroep"), ref(kTenant, "groepen/g2"));
  EXPECT_EQ(stored("groepen/g2").at("leerlingen"), refs({("leerlingen/" + id).c_str()}));
  // Saved again as new, the address names the stored student: updated, its
  // number and group kept.
  fresh.studentNumber = "99";
  fresh.groupID = "g1";
  fresh.firstName = "Mohammed";
  // The student has no id here, so the save looks one up through the address. The other number,
  // 99, and the other group, g1, are ignored, but the new first name is written.
  saveStudent(*model_, fresh, std::nullopt);
  const auto again = stored("leerlingen/" + id);
  EXPECT_EQ(again.at("voornaam"), DocumentValue("Mohammed"));
  EXPECT_EQ(again.at("leerlingnummer"), DocumentValue("77"));
  EXPECT_EQ(again.at("stamgroep"), ref(kTenant, "groepen/g2"));
  // Students who share the placeholder address are told apart by number. Blanks around the number
  // and the case of the address make no difference to the key.
  EXPECT_NE(studentRecordKey("system__gen", " 12\t", kTenant), studentRecordKey("system__gen", "13", kTenant));
  EXPECT_EQ(studentRecordKey("system__gen", " 12\t", kTenant), studentRecordKey("SYSTEM__GEN", "12", kTenant));
}

TEST_P(PeopleOperationsTest, AnIncompleteOrForeignRowIsRefusedAndWritesNothing) {
  // A row that is complete in itself. Each case below spoils one field of it, so a refusal can be
  // traced to that field.
  AdminEmployee good;
  good.firstName = "Ad";
  good.lastName = "Bos";
  good.email = "ad@school.nl";
  good.schoolID = "s1";
  struct Case {
    const char* why;
    std::function<void(AdminEmployee&)> change;
  };
  const std::vector<Case> cases{
      {"no address", [](AdminEmployee& e) { e.email = ""; }},
      {"no domain", [](AdminEmployee& e) { e.email = "ad@school"; }},
      {"blank in the address", [](AdminEmployee& e) { e.email = "a d@school.nl"; }},
      {"no first name", [](AdminEmployee& e) { e.firstName = "  "; }},
      {"no school", [](AdminEmployee& e) { e.schoolID = ""; }},
      {"another's school", [](AdminEmployee& e) { e.schoolID = "s9"; }},
      {"a path as id", [](AdminEmployee& e) { e.id = "../scholen/s1"; }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that the spoiled fields do not add up.
    auto row = good;
    c.change(row);
    EXPECT_TRUE(isUnavailable([&] { saveEmployee(*model_, row); })) << c.why;
  }
  // Checked once after all the cases: none of them left a record under the address or a notice of
  // success.
  EXPECT_FALSE(read(tenantDb(), "medewerkers/" + employeeRecordKey("ad@school.nl", kTenant)).has_value());
  EXPECT_EQ(model_->notice(), std::nullopt);
  // A record of another tenant under that id is not taken over.
  put(tenantDb(), "medewerkers/" + employeeRecordKey("ad@school.nl", kTenant),
      {{"email", DocumentValue("ad@school.nl")}, {"_fl_meta_", DocumentValue(cmsMeta("medewerkers", "publish", "schoolb"))}});
  // The row is the unspoiled one, so the other tenant's record under its key is the only thing
  // left to refuse.
  EXPECT_TRUE(isUnavailable([&] { saveEmployee(*model_, good); }));
}

TEST_P(PeopleOperationsTest, TheInterfaceModeGoesToThePeoplesAccounts) {
  const auto bob = record("leerlingen", "l-bob");
  const auto sam = record("leerlingen", "l-sam");  // no address, no account
  // The mode is taken literally: "Basic" with a capital is refused, "basic" below is accepted.
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {bob}, "leerlingen", "interfaceMode", "Basic"); }));
  applyBulkAction(*model_, {bob, sam}, "leerlingen", "interfaceMode", "basic");
  // The mode is written to the person's account, which is in the default database and not in the
  // tenant's, where the student's record is.
  EXPECT_EQ(read(defaultDb(), "accounts/u-bob").value().at("interfaceMode"), DocumentValue("basic"));
  // Two students were selected but the notice says 1: it counts the accounts reached, and Sam has
  // none. He does not make the action fail.
  EXPECT_EQ(model_->notice(),
            std::optional<std::string>(foundation::L10n::localized("ADMIN.INTERFACE_MODE_UPDATED", {{"count", "1"}})));
  // Bob changed after he was loaded: no account is touched.
  backend::WriteBatch batch;
  batch.update(DocumentPath("leerlingen/l-bob"), {{backend::FieldPath("voornaam"), DocumentValue("Robert")}});
  tenantDb().commit(batch);
  // Although the action writes to the account and not to the student's record, the record is still
  // compared with the loaded one first.
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {bob}, "leerlingen", "interfaceMode", "advanced"); }));
  EXPECT_EQ(read(defaultDb(), "accounts/u-bob").value().at("interfaceMode"), DocumentValue("basic"));
}

TEST_P(PeopleOperationsTest, TheBoardAssignsEmployeesToAnotherSchoolThroughTheBackend) {
  JSONValue answer;
  std::vector<JSONValue> calls;
  // Keeps each request and gives whatever answer holds at that moment, so the test can change the
  // answer between calls.
  registerCallable("assignEmployeesToSchool", [&](const JSONValue& data) {
    calls.push_back(data);
    return answer;
  });
  const auto kim = record("medewerkers", "m-kim");
  const auto jan = record("medewerkers", "m-jan");
  // Refused before the call: the selected school itself, another's school,
  // an administrator who is no board administrator.
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {kim}, "medewerkers", "assignSchool", "s1"); }));
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*model_, {kim}, "medewerkers", "assignSchool", "s9"); }));
  auto plain = makeModel({"admin"});
  plain->loadScope();
  // The schools are given by hand and include both s1 and s2, so the role "admin" alone explains
  // the refusal below.
  plain->setSchools({{"s1", "Noord"}, {"s2", "Zuid"}});
  plain->setSchoolID("s1");
  EXPECT_TRUE(isUnavailable([&] { applyBulkAction(*plain, {kim}, "medewerkers", "assignSchool", "s2"); }));
  EXPECT_TRUE(calls.empty());

  // The results come in the reverse order of the request, Jan before Kim. They are to be matched
  // by employee id; the order proves nothing.
  answer = JSONValue::parse(R"({"results": [{"employeeId": "m-jan", "success": false, "error": "membership"},
                                            {"employeeId": "m-kim", "success": true}]})");
  try {
    applyBulkAction(*model_, {kim, jan}, "medewerkers", "assignSchool", "s2");
    FAIL() << "a refused assignment passed";
  } catch (const AdminFailure& failure) {
    EXPECT_EQ(failure.message(), foundation::L10n::localized("ADMIN.SCHOOL_ASSIGN.MEMBERSHIP"));
  }
  // Both employees go in one call, in the order they were selected.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(*calls[0].member("sourceSchoolId"), JSONValue("s1"));
  EXPECT_EQ(*calls[0].member("employeeIds"), JSONValue(std::vector<std::string>{"m-kim", "m-jan"}));
  ASSERT_TRUE(model_->notice().has_value());
  // One of two succeeded, so the notice ends in ": 1 / 2". It is set even though the action
  // throws: the administrator sees the part that was done as well as the reason for the rest.
  EXPECT_TRUE(model_->notice()->ends_with(": 1 / 2")) << *model_->notice();
  // An answer about someone else is unusable.
  model_->setNotice(std::nullopt);
  // A success for an employee who was not asked about. It must not count for Kim, so the action
  // fails with the general message and leaves no notice of progress.
  answer = JSONValue::parse(R"({"results": [{"employeeId": "m-eve", "success": true}]})");
  try {
    applyBulkAction(*model_, {kim}, "medewerkers", "assignSchool", "s2");
    FAIL() << "an answer about another employee passed";
  } catch (const AdminFailure& failure) {
    EXPECT_EQ(failure.message(), foundation::L10n::localized("ADMIN.SCHOOL_ASSIGN.REQUEST_FAILED"));
  }
  EXPECT_EQ(model_->notice(), std::nullopt);
}

// Runs each test of the fixture on both stores, so that a rule about transactions or comparisons
// cannot hold on one of them only.
INSTANTIATE_TEST_SUITE_P(Backends, PeopleOperationsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

// What Save asks of the editors' values: names, number and address count
// trimmed of blanks and line breaks (as the save writes them), the address
// in any case; a school, and for a student a group and a number.
TEST(PersonValidity, TheEditorsSaveOnlyWhatTheSaveWouldWrite) {
  // Both people start out complete. The cases change copies of them, so each outcome depends on
  // that one change.
  AdminEmployee employee;
  employee.firstName = "Nina";
  employee.lastName = "Dekker";
  employee.email = "nina@linde.nl";
  employee.schoolID = "linde";
  AdminStudent student;
  student.studentNumber = "1001";
  student.firstName = "Sam";
  student.lastName = "Berg";
  student.email = "sam@leerling.nl";
  student.schoolID = "linde";
  student.groupID = "g1";
  // Without this check the cases that expect false would prove little, as the starting values
  // might be invalid already.
  EXPECT_TRUE(employeeIsValid(employee));
  EXPECT_TRUE(studentIsValid(student));
  struct Case {
    const char* name;
    // Changes the employee and the student alike, because the two checks must agree on the fields
    // they share.
    std::function<void(AdminEmployee&, AdminStudent&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"blanks around the address", [](auto& e, auto& s) { e.email = " Nina@Linde.NL\t"; s.email = "  sam@leerling.nl "; }, true},
      {"the shortest address", [](auto& e, auto& s) { e.email = s.email = "a@b.c"; }, true},
      {"no dot after the at", [](auto& e, auto& s) { e.email = s.email = "nina@linde"; }, false},
      {"a blank inside", [](auto& e, auto& s) { e.email = s.email = "ni na@linde.nl"; }, false},
      {"two ats", [](auto& e, auto& s) { e.email = s.email = "nina@x@linde.nl"; }, false},
      {"a first name of blanks", [](auto& e, auto& s) { e.firstName = s.firstName = " \t "; }, false},
      {"a last name of a line break", [](auto& e, auto& s) { e.lastName = s.lastName = "\n"; }, false},
      {"no school", [](auto& e, auto& s) { e.schoolID = s.schoolID = ""; }, false},
  };
  for (const auto& c : cases) {
    AdminEmployee e = employee;
    AdminStudent s = student;
    c.change(e, s);
    EXPECT_EQ(employeeIsValid(e), c.valid) << c.name;
    EXPECT_EQ(studentIsValid(s), c.valid) << c.name;
  }
  // A student needs a number and a group besides.
  for (const char* number : {"", "  ", "\n"}) {
    // Number and group are tested apart from the shared cases, since an employee has neither of
    // these requirements.
    AdminStudent s = student;
    s.studentNumber = number;
    EXPECT_FALSE(studentIsValid(s)) << "number '" << number << "'";
  }
  AdminStudent noGroup = student;
  noGroup.groupID.clear();
  EXPECT_FALSE(studentIsValid(noGroup));
}

}  // namespace
}  // namespace corvane::app::admin::testing
