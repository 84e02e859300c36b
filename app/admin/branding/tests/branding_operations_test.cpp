// The house-style record operations on both backends: the tenant and a
// school as targets with their write right and inherited branding, the
// save of changed keys that refuses a value changed meanwhile and writes
// nothing then, the school's refusals, invalid changes, and the branding
// callables' name rule.

#include <gtest/gtest.h>

#include <atomic>

#include "admin/branding/branding_operations.h"
#include "admin/model/native_admin_model.h"
#include "admin_fixture.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Builds the inner part of a role record, such as {"update": {"tenantRecords": true}}. The caller
// nests it under the collection it applies to: "tenants" in the central role, "scholen" in the
// tenant's role.
DocumentData updateRight(const char* flag) {
  return {{"update", DocumentValue(DocumentData{{flag, DocumentValue(true)}})}};
}

// Each test starts from a central tenant record with branding and a board role that may update it.
// School records and the school administrator's role live in the tenant's own database, and the
// tests that need that role write it themselves. The two model makers differ in role and school
// list, which is what the permission checks compare.
class BrandingOperationsTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    DocumentData meta = cmsMeta("tenant");
    // "Oud" and #111111 are the old values that later checks compare with. No test changes
    // documentTemplates, so finding it after a save shows that the branding map was not replaced
    // as a whole.
    put(defaultDb(), "tenants/ta",
        {{"tenant", DocumentValue(kTenant)},
         {"titel", DocumentValue("School A")},
         {"_fl_meta_", DocumentValue(meta)},
         {"branding", DocumentValue::fromJSON(JSONValue::parse(
                          R"({"primaryColor": "#111111", "title": "Oud", "documentTemplates": [{"id": "d1"}]})"))}});
    // Board administrators may update the tenant's record.
    put(defaultDb(), "permissies/badmin",
        {{"default", DocumentValue(DocumentData{{"tenants", DocumentValue(updateRight("tenantRecords"))}})}});
  }

  std::unique_ptr<NativeAdminModel> board() {
    auto model = makeModel({"badmin"});
    model->setSchools({{"s1", "Noord"}, {"s2", "Zuid"}});
    return model;
  }
  // Only s1 is on this list, which makes s2 a school outside this administrator's reach while
  // board() has both.
  std::unique_ptr<NativeAdminModel> schoolAdmin() {
    auto model = makeModel({"admin"});
    model->setSchools({{"s1", "Noord"}});
    return model;
  }
  // Changes one key in a copy of the record and puts the whole copy back, so the other branding
  // keys and the metadata stay. It dereferences the record and its branding unchecked and
  // therefore needs the ones SetUp writes.
  void allowSchools(bool allow) {
    auto data = *read(defaultDb(), "tenants/ta");
    auto branding = *data["branding"].mapValue();
    branding["allowSchoolBranding"] = DocumentValue(allow);
    data["branding"] = DocumentValue(branding);
    put(defaultDb(), "tenants/ta", data);
  }
  // A missing record and a record without branding both give an empty JSONValue. The test of data
  // comes first in the return, because the placeholder iterator may not be compared with the end
  // of a map.
  JSONValue stored(backend::DocumentDatabase& db, const std::string& path) {
    const auto data = read(db, path);
    const auto it = data ? data->find("branding") : DocumentData::const_iterator{};
    return data && it != data->end() ? it->second.toJSON() : JSONValue();
  }
  // Only a FileFailure with the code unavailable counts as a refusal. Normal completion and any
  // other FileFailure code give false, and an exception of another type passes through and fails
  // the test.
  static bool refused(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const foundation::FileFailure& failure) {
      return failure.code() == foundation::FileFailureCode::unavailable;
    }
    return false;
  }
};

TEST_P(BrandingOperationsTest, TheTenantTargetCarriesItsRecordAndWriteRight) {
  auto model = board();
  // An empty school id selects the tenant itself.
  const auto target = loadBrandingTarget(*model, "");
  EXPECT_EQ(target.scope, "tenant");
  EXPECT_EQ(target.sourceID, "ta");
  EXPECT_EQ(target.data.member("branding")->string("title"), "Oud");
  EXPECT_EQ(target.data.flag("_nativeCanWriteModels"), true);
  // The school administrator can still load the tenant's record; only the write flag is false.
  EXPECT_EQ(loadBrandingTarget(*schoolAdmin(), "").data.flag("_nativeCanWriteModels"), false);
}

TEST_P(BrandingOperationsTest, ASchoolInheritsTheTenantsBrandingAndIsWritableOnlyWhenAllowed) {
  // The role has the update right from the start, so the tenant's switch is the only thing that
  // changes between the false and the true result for s1.
  put(tenantDb(), "permissies/admin", {{"tenant", DocumentValue(DocumentData{{"scholen", DocumentValue(updateRight("tenantRecords"))}})}});
  auto admin = schoolAdmin();
  auto target = loadBrandingTarget(*admin, "s1");
  EXPECT_EQ(target.scope, "school");
  EXPECT_EQ(target.title, "Noord");
  EXPECT_EQ(target.data.member("_nativeParentBranding")->string("primaryColor"), "#111111");
  EXPECT_EQ(target.data.flag("_nativeCanWriteModels"), false);  // the tenant does not allow it yet

  allowSchools(true);
  EXPECT_EQ(loadBrandingTarget(*admin, "s1").data.flag("_nativeCanWriteModels"), true);
  // Not one of this administrator's schools: not readable at all.
  EXPECT_TRUE(refused([&] { loadBrandingTarget(*admin, "s2"); }));
  // A board administrator reads every school but never writes its branding.
  EXPECT_EQ(loadBrandingTarget(*board(), "s2").data.flag("_nativeCanWriteModels"), false);
}

TEST_P(BrandingOperationsTest, OwnRecordsOnlyAllowsTheSchoolTheAdministratorMade) {
  allowSchools(true);
  // The right covers own records only. s3 carries this administrator's uid as its creator and
  // becomes writable; s1 is on the same list under the same role and stays read-only.
  put(tenantDb(), "permissies/admin", {{"tenant", DocumentValue(DocumentData{{"scholen", DocumentValue(updateRight("eigenRecords"))}})}});
  auto meta = cmsMeta("scholen");
  // Replaces the creator "seed" that cmsMeta fills in.
  meta["createdBy"] = DocumentValue(kAdminUid);
  put(tenantDb(), "scholen/s3", {{"naam", DocumentValue("Eigen")}, {"_fl_meta_", DocumentValue(meta)}});
  auto admin = makeModel({"admin"});
  admin->setSchools({{"s1", "Noord"}, {"s3", "Eigen"}});
  EXPECT_EQ(loadBrandingTarget(*admin, "s3").data.flag("_nativeCanWriteModels"), true);
  EXPECT_EQ(loadBrandingTarget(*admin, "s1").data.flag("_nativeCanWriteModels"), false);
}

TEST_P(BrandingOperationsTest, ASaveWritesOnlyTheChangedKeysAndStampsTheRecord) {
  auto model = board();
  const auto target = loadBrandingTarget(*model, "");
  saveBranding(*model, JSONValue::parse(R"({"title": "Nieuw", "textColorLightTheme": ""})"), target);
  const JSONValue branding = stored(defaultDb(), "tenants/ta");
  EXPECT_EQ(branding.string("title"), "Nieuw");
  EXPECT_EQ(branding.string("textColorLightTheme"), "");
  EXPECT_EQ(branding.string("primaryColor"), "#111111");
  EXPECT_NE(branding.member("documentTemplates"), nullptr);
  const auto data = *read(defaultDb(), "tenants/ta");
  // A save stamps the modification date but leaves the creator as it was.
  EXPECT_TRUE(data.at("_fl_meta_").member("lastModifiedDate")->timestampValue().has_value());
  EXPECT_EQ(data.at("_fl_meta_").member("createdBy")->toJSON(), JSONValue("seed"));
}

TEST_P(BrandingOperationsTest, AValueChangedMeanwhileIsRefusedWhileOtherKeysStillSave) {
  auto model = board();
  // This target keeps the values as loaded, with primaryColor #111111, and is used for both saves
  // below. The first finds #222222 in the store instead and is refused as a whole, title included.
  const auto target = loadBrandingTarget(*model, "");
  // Another administrator changes the colour after this editor loaded.
  saveBranding(*board(), JSONValue::parse(R"({"primaryColor": "#222222"})"), loadBrandingTarget(*board(), ""));
  EXPECT_TRUE(refused([&] { saveBranding(*model, JSONValue::parse(R"({"primaryColor": "#333333", "title": "X"})"), target); }));
  JSONValue branding = stored(defaultDb(), "tenants/ta");
  EXPECT_EQ(branding.string("primaryColor"), "#222222");
  EXPECT_EQ(branding.string("title"), "Oud");  // nothing of the refused save
  // The same outdated target is accepted here: the stored title is still the "Oud" it was loaded
  // with, and only the keys being changed are compared.
  saveBranding(*model, JSONValue::parse(R"({"title": "Alleen titel"})"), target);
  branding = stored(defaultDb(), "tenants/ta");
  EXPECT_EQ(branding.string("title"), "Alleen titel");
  EXPECT_EQ(branding.string("primaryColor"), "#222222");
}

TEST_P(BrandingOperationsTest, InvalidChangesAndRefusedTargetsWriteNothing) {
  auto model = board();
  const auto target = loadBrandingTarget(*model, "");
  // In order: no change at all, five hex digits, a three-digit colour, a scheme other than http or
  // https, a user name and password in the address, an unknown key, and text where a boolean
  // belongs.
  const char* invalid[] = {
      R"({})",
      R"({"primaryColor": "#12345"})",
      R"({"primaryColor": "#abc"})",
      R"({"websiteUrl": "ftp://school.nl"})",
      R"({"websiteUrl": "https://user:pw@school.nl"})",
      R"({"onbekend": "x"})",
      R"({"allowSchoolBranding": "ja"})",
  };
  for (const char* changes : invalid)
    EXPECT_TRUE(refused([&] { saveBranding(*model, JSONValue::parse(changes), target); })) << changes;
  // 201 characters are too long for a title.
  std::string longTitle(201, 'a');
  EXPECT_TRUE(refused([&] { saveBranding(*model, JSONValue::object({{"title", longTitle}}), target); }));
  // Without the write right.
  EXPECT_TRUE(refused([&] { saveBranding(*schoolAdmin(), JSONValue::parse(R"({"title": "X"})"), target); }));
  // The save just refused used the board's target, whose write flag is true. The right is thus
  // checked for the model that saves, not taken from the target.
  EXPECT_EQ(stored(defaultDb(), "tenants/ta").string("title"), "Oud");

  // A school's change may not decide on school branding, even "false".
  allowSchools(true);
  // With this role and the tenant's switch on, the school is writable, as the colour save at the
  // end shows. The refusal before it therefore concerns the key allowSchoolBranding and not a
  // missing right.
  put(tenantDb(), "permissies/admin", {{"tenant", DocumentValue(DocumentData{{"scholen", DocumentValue(updateRight("alleRecords"))}})}});
  auto admin = schoolAdmin();
  const auto school = loadBrandingTarget(*admin, "s1");
  EXPECT_TRUE(refused([&] { saveBranding(*admin, JSONValue::parse(R"({"allowSchoolBranding": false})"), school); }));
  // The mixed case of the colour is kept as typed; nothing converts it to one case.
  saveBranding(*admin, JSONValue::parse(R"({"primaryColor": "#0a0B0c"})"), school);
  EXPECT_EQ(stored(tenantDb(), "scholen/s1").string("primaryColor"), "#0a0B0c");
}

TEST_P(BrandingOperationsTest, SchoolIdsAreCheckedBeforeAnythingIsRead) {
  auto model = board();
  // A slash would split the id into further path segments. The dot, the length of 129 and the
  // empty id are refused in the same way.
  for (const std::string& id : {std::string("a/b"), std::string("s.1"), std::string(129, 'a'), std::string()})
    EXPECT_TRUE(refused([&] { loadSchoolRecord(*model, id); })) << id;
  // A well-formed id without a record ends in the same failure code as a malformed one.
  EXPECT_TRUE(refused([&] { loadSchoolRecord(*model, "bestaat-niet"); }));
}

TEST_P(BrandingOperationsTest, OnlyTheBrandingFunctionsMayBeCalled) {
  std::atomic<int> calls{0};
  JSONValue seen;
  registerCallable("prepareBrandingLogo", [&](const JSONValue& data) {
    ++calls;
    seen = data;
    return JSONValue::object({{"ok", true}});
  });
  // This handler exists so that a call that got through would be counted. Without it, the refusal
  // below could just as well come from an unknown function.
  registerCallable("authorDocumentTemplateWithAi", [&](const JSONValue&) {
    ++calls;
    return JSONValue::object();
  });
  auto model = board();
  const auto target = loadBrandingTarget(*model, "");
  EXPECT_TRUE(refused([&] { callBrandingFunction(*model, "authorDocumentTemplateWithAi", target, JSONValue::object()); }));
  EXPECT_EQ(calls.load(), 0);
  // The payload names another tenant on purpose: the handler must receive the target's tenant in
  // its place, while url passes through unchanged. For a tenant target no schoolId is added.
  const JSONValue answer =
      callBrandingFunction(*model, "prepareBrandingLogo", target, JSONValue::object({{"tenant", "ander"}, {"url", "u"}}));
  EXPECT_EQ(answer, JSONValue::object({{"ok", true}}));
  EXPECT_EQ(seen.string("tenant"), kTenant);
  EXPECT_EQ(seen.string("url"), "u");
  EXPECT_EQ(seen.member("schoolId"), nullptr);
}

// Runs every test of the suite once on the local store and once on the Firebase store, so an
// expectation has to hold for both.
INSTANTIATE_TEST_SUITE_P(Backends, BrandingOperationsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
