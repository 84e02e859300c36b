// A school's link to its administration system on both backends: the
// callables with the tenant and school the model sets, refused for anyone
// but platform administrators and for any other name; the Somtoday runs in
// pages of 50 from a run that must still exist; the Somtoday settings
// written beside what the backend keeps there, refused when someone else
// changed one of them or when they are invalid.
#include <gtest/gtest.h>

#include "admin/model/native_admin_model.h"
#include "admin/tenants/school_sync.h"
#include "admin_fixture.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// True only for a FileFailure with the code unavailable. An operation that succeeds or fails with
// another code gives false, and an exception of another type passes through and fails the test, so
// a wrong kind of failure does not pass for a refusal.
bool refused(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const foundation::FileFailure& failure) {
    return failure.code() == foundation::FileFailureCode::unavailable;
  }
  return false;
}

const char* kOrganization = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char* kLocation = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string kSaved = "De Somtoday-instellingen zijn opgeslagen.";

// Builds the four keys a save accepts, valid by default, so that each test spells out only the
// part it makes different.
JSONValue settings(bool enabled, std::string organization = kOrganization, std::string location = kLocation) {
  return JSONValue::object({{"enabled", enabled},
                            {"environment", "test"},
                            {"organizationUuid", std::move(organization)},
                            {"vestigingUuid", std::move(location)}});
}

class SchoolSyncTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
  }
  // The model of a platform administrator, told of one school, s1. Tests about a refused role make
  // their own model from "badmin" instead.
  std::unique_ptr<NativeAdminModel> platform() {
    auto model = makeModel({"super"});
    model->setSchools({{"s1", "Noord"}});
    return model;
  }
  // Reads the record afresh at each call, so a copy kept from an earlier call stands for what a
  // screen loaded before a change. The record must exist, as the result is dereferenced unchecked;
  // SetUp seeds the tenant first.
  DocumentData school() { return *read(tenantDb(), "scholen/s1"); }
};

TEST_P(SchoolSyncTest, ACallableGetsTheTenantAndTheSchool) {
  JSONValue seen;
  registerCallable("getEduVState", [&](const JSONValue& data) {
    seen = data;
    return JSONValue::object({{"runs", JSONValue::array()}});
  });
  auto model = platform();
  // The payload carries a tenant and a school of its own. Both must be overwritten by the model's
  // tenant and the school argument, while "x" goes through as given.
  const JSONValue answer = callSyncFunction(*model, "getEduVState", "s1",
                                            JSONValue::object({{"tenant", "other"}, {"schoolId", "s9"}, {"x", 1}}));
  EXPECT_TRUE(answer.member("runs"));
  EXPECT_EQ(seen.string("tenant"), std::optional<std::string>(kTenant));
  EXPECT_EQ(seen.string("schoolId"), std::optional<std::string>("s1"));
  EXPECT_EQ(seen.number("x"), std::optional<double>(1));
}

TEST_P(SchoolSyncTest, CallsThatAreRefused) {
  registerCallable("getEduVState", [](const JSONValue&) { return JSONValue("no map"); });
  // Registered although it must never be called: without a handler the call would fail anyway, and
  // the test could not tell that the name was refused.
  registerCallable("deleteEverything", [](const JSONValue&) { return JSONValue::object(); });
  auto model = platform();
  auto board = makeModel({"badmin"});
  struct Case { NativeAdminModel* model; const char* name; const char* school; const char* why; };
  const Case cases[] = {
      {board.get(), "getEduVState", "s1", "a board administrator"},
      {model.get(), "deleteEverything", "s1", "a name outside the list"},
      {model.get(), "getEduVState", "s1/../s2", "a path for a school id"},
      {model.get(), "getEduVState", "nope", "a school that does not exist"},
      {model.get(), "getEduVState", "s1", "an answer that is no map"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(refused([&] { callSyncFunction(*c.model, c.name, c.school, JSONValue::object()); })) << c.why;
  // Only the last one reached the backend.
  std::size_t calls = 0;
  // Adds one for each request under either name. Both have a handler, so a refusal that came only
  // after sending would push the count above one.
  for (const auto& [name, payload] : services_->requests()) calls += name == "getEduVState" || name == "deleteEverything";
  EXPECT_EQ(calls, 1u);
}

TEST_P(SchoolSyncTest, TheRunsComeInPagesOfFifty) {
  // One run more than a page holds. The start times rise by a second with the number, so r50 is
  // the newest and r00 the oldest.
  for (int i = 0; i < 51; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "r%02d", i);
    put(tenantDb(), std::string("scholen/s1/somtodaySyncLogs/") + id,
        {{"startTime", DocumentValue(backend::Timestamp{1700000000 + i, 0})}, {"status", DocumentValue("completed")}});
  }
  auto model = platform();
  const auto first = loadSyncLogs(*model, "s1", std::nullopt);
  ASSERT_EQ(first.size(), 50u);
  EXPECT_EQ(first.front().id, "r50");  // newest first
  // The next page starts after the last id of the one before. The first page runs from r50 down to
  // r01, which leaves only r00.
  const auto second = loadSyncLogs(*model, "s1", first.back().id);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second.front().id, "r00");
  // A run that is gone meanwhile gives no first page instead.
  EXPECT_TRUE(refused([&] { loadSyncLogs(*model, "s1", std::string("r99")); }));
  EXPECT_TRUE(refused([&] { loadSyncLogs(*makeModel({"badmin"}), "s1", std::nullopt); }));
}

TEST_P(SchoolSyncTest, TheSettingsAreWrittenBesideWhatTheBackendKeeps) {
  auto data = school();
  data["somtodayConfig"] = DocumentValue(DocumentData{{"syncInProgressBy", DocumentValue("backend")}});
  put(tenantDb(), "scholen/s1", data);
  auto model = platform();
  // The copy the save is compared with, taken while the marker still says "backend" and before any
  // of the four settings exists.
  const DocumentData loaded = school();
  // The backend's marker changes meanwhile: no conflict, it is not saved here.
  data["somtodayConfig"] = DocumentValue(DocumentData{{"syncInProgressBy", DocumentValue("other run")}});
  put(tenantDb(), "scholen/s1", data);
  saveSomtodaySettings(*model, settings(true), "s1", loaded, kSaved);
  const auto stored = school();
  // The settings must be merged into the map: replacing it whole would lose the marker of the run
  // in progress. The save also adds lastModifiedDate, which is not among the values passed in.
  const auto* config = stored.at("somtodayConfig").mapValue();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->at("enabled"), DocumentValue(true));
  EXPECT_EQ(config->at("vestigingUuid"), DocumentValue(kLocation));
  EXPECT_EQ(config->at("syncInProgressBy"), DocumentValue("other run"));
  EXPECT_TRUE(config->at("lastModifiedDate").timestampValue());
  EXPECT_EQ(stored.at("naam"), DocumentValue("Noord"));
  EXPECT_EQ(model->notice(), kSaved);

  // Saved again from the record as it was before: refused, nothing changes.
  EXPECT_TRUE(refused([&] { saveSomtodaySettings(*model, settings(false, "", ""), "s1", loaded, kSaved); }));
  // The old copy has no settings while the record now has them, so the comparison finds a
  // conflict. The switch is still on, which shows that the refused "off" was not written.
  EXPECT_EQ(school().at("somtodayConfig").member("enabled")->boolValue(), true);
}

TEST_P(SchoolSyncTest, InvalidSettingsAreNotWritten) {
  auto model = platform();
  const DocumentData loaded = school();
  JSONValue extra = settings(true);
  extra["token"] = "geheim";
  struct Case { JSONValue values; const char* why; };
  // Each case breaks one rule. The third has the same 32 digits as kOrganization, so only its form
  // can be the reason; the second shows that the identifiers go together even when the link is
  // off.
  const Case cases[] = {
      {settings(true, "", ""), "switched on without identifiers"},
      {settings(false, kOrganization, ""), "off with only one identifier"},
      {settings(true, "0f8fad5bd9cb469fa16570867728950e"), "an identifier without hyphens"},
      {extra, "a fifth key"},
  };
  for (const auto& c : cases) EXPECT_TRUE(refused([&] { saveSomtodaySettings(*model, c.values, "s1", loaded, kSaved); })) << c.why;
  // Not even an empty map may be left behind. The save below relies on that too: it uses the copy
  // loaded before the four refusals and must meet no conflict.
  EXPECT_EQ(school().count("somtodayConfig"), 0u);
  // Off with both empty is valid, also for a record without settings.
  saveSomtodaySettings(*model, settings(false, "", ""), "s1", loaded, kSaved);
  EXPECT_EQ(school().at("somtodayConfig").member("enabled")->boolValue(), false);
  // Upper-case hexadecimal is a UUID too.
  saveSomtodaySettings(*model, settings(true, "0F8FAD5B-D9CB-469F-A165-70867728950E"), "s1", school(), kSaved);
  // The same values were accepted above and the record is freshly read, so neither validation nor
  // a conflict explains this refusal.
  EXPECT_TRUE(refused([&] { saveSomtodaySettings(*makeModel({"badmin"}), settings(false, "", ""), "s1", school(), kSaved); }));
}

// Each test runs once on the local store and once on the Firebase one, so a rule kept by only one
// of them shows up under that backend's name.
INSTANTIATE_TEST_SUITE_P(Backends, SchoolSyncTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
