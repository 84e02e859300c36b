// The guarded write behind every administration save, on the embedded
// backend and on the Firebase implementation (whose transactions re-run
// after a conflict) against its loopback fake.

#include <gtest/gtest.h>

#include "admin/model/native_admin_model.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;

// Each test starts from the stored group g1, named 3A, and a model that knows two schools and has
// s1 selected. Most tests take the write from renameGroup, bend one part of it or disturb the
// transaction through the interfering database, and then compare the stored record. The second
// school exists so that a test can switch to it halfway.
class GuardedWriteTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    model_ = makeModel();
    model_->setSchools({{"s1", "Noord"}, {"s2", "Zuid"}});
    model_->setSchoolID("s1");
    put(tenantDb(), "groepen/g1",
        {{"naam", DocumentValue("3A")},
         {"order", DocumentValue(1)},
         {"email", DocumentValue("3a@school.nl")},
         {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
  }

  // Builds a write that is accepted as it stands when from is the stored name. naam is in both
  // lists on purpose: a field may be changed only when the value the screen loaded for it is
  // expected too.
  GuardedWrite renameGroup(const std::string& from, const std::string& to) {
    GuardedWrite write{DocumentPath("groepen/g1")};
    write.schema = "groepen";
    write.expected = {{FieldPath("naam"), DocumentValue(from)}};
    write.changes = {{FieldPath("naam"), DocumentValue(to)}};
    return write;
  }

  // Reads past the model, straight from the store. value() throws when the record is gone, so the
  // removal test reads the optional itself.
  DocumentData stored() { return read(tenantDb(), "groepen/g1").value(); }

  // The seeded metadata has no lastModifiedDate, so its presence means that a guarded write went
  // through.
  bool stamped(const DocumentData& data) {
    return data.at("_fl_meta_").member("lastModifiedDate") != nullptr;
  }

  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(GuardedWriteTest, WritesOnlyTheChangesAndStampsTheServerTime) {
  model_->guardedWrite(model_->db(), renameGroup("3A", "3B"));
  const auto data = stored();
  EXPECT_EQ(data.at("naam"), DocumentValue("3B"));
  EXPECT_EQ(data.at("order"), DocumentValue(1));
  const auto& meta = data.at("_fl_meta_");
  ASSERT_NE(meta.member("lastModifiedDate"), nullptr);
  // A timestamp kind shows that the server time was filled in at the commit and did not stay
  // behind as a placeholder.
  EXPECT_EQ(meta.member("lastModifiedDate")->kind(), DocumentValue::Kind::timestamp);
  // The rest of the metadata stays.
  EXPECT_EQ(*meta.member("createdBy"), DocumentValue("seed"));
  EXPECT_EQ(*meta.member("status"), DocumentValue("publish"));
}

TEST_P(GuardedWriteTest, AConcurrentChangeRefusesAndWritesNothing) {
  // Another administrator renames the group between our read and our commit.
  services_->interfering(kTenant).interfereOnce([](backend::DocumentDatabase& inner) {
    // The first attempt has read 3A, which matches the expectation, when this commit stores 3C.
    // Its own commit then conflicts, and the second attempt reads 3C and is refused. The hook runs
    // once, so nothing disturbs that second attempt.
    backend::WriteBatch batch;
    batch.update(DocumentPath("groepen/g1"), {{FieldPath("naam"), DocumentValue("3C")}});
    inner.commit(batch);
  });
  // Caught by hand instead of with EXPECT_THROW, because the failure code is checked as well.
  try {
    model_->guardedWrite(model_->db(), renameGroup("3A", "3B"));
    FAIL() << "the stale save went through";
  } catch (const foundation::FileFailure& failure) {
    EXPECT_EQ(failure.code(), foundation::FileFailureCode::unavailable);
  }
  const auto data = stored();
  EXPECT_EQ(data.at("naam"), DocumentValue("3C"));
  // The plain batch above stores no modification time, so a stamp could only come from the refused
  // save.
  EXPECT_FALSE(stamped(data));
  // The conflicting attempt was run again and refused on the fresh record.
  EXPECT_GE(services_->interfering(kTenant).attempts(), 2);
}

TEST_P(GuardedWriteTest, RefusesEveryDifferenceAndWritesNothing) {
  // One difference per case: change bends the write, arrange replaces the stored record. Either
  // may be left empty, and an empty function is skipped in the loop.
  struct Case {
    std::string name;
    std::function<void(GuardedWrite&)> change;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"record loaded with another value", [](GuardedWrite& w) { w.expected[0].value = DocumentValue("3X"); }, {}},
      {"another collection's record", [](GuardedWrite& w) { w.schema = "leerlingen"; }, {}},
      {"identity differs in letter case",
       [](GuardedWrite& w) { w.identity = {{FieldPath("email"), DocumentValue("3A@school.nl")}}; },
       {}},
      {"identity field missing", [](GuardedWrite& w) { w.identity = {{FieldPath("code"), DocumentValue("x")}}; }, {}},
      {"another tenant's record", {},
       [this] {
         // Same name and collection, but the metadata belongs to schoolb, so the tenant is the
         // only thing wrong.
         put(tenantDb(), "groepen/g1",
             {{"naam", DocumentValue("3A")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen", "publish", "schoolb"))}});
       }},
      {"record without metadata", {}, [this] { put(tenantDb(), "groepen/g1", {{"naam", DocumentValue("3A")}}); }},
      {"record gone", [](GuardedWrite& w) { w.path = DocumentPath("groepen/g9"); }, {}},
      {"a changed field the screen did not load",
       [](GuardedWrite& w) { w.changes.emplace_back(FieldPath("order"), DocumentValue(5)); },
       {}},
      {"the metadata written by the caller",
       [](GuardedWrite& w) {
         // The status is expected with its true value, so the refusal cannot come from a field the
         // screen did not load; it comes from touching the metadata.
         w.expected.push_back({FieldPath("_fl_meta_.status"), DocumentValue("publish")});
         w.changes.emplace_back(FieldPath("_fl_meta_.status"), DocumentValue("draft"));
       },
       {}},
      {"an unsafe identifier", [](GuardedWrite& w) { w.path = DocumentPath("groepen/g.1"); }, {}},
      {"no changes", [](GuardedWrite& w) { w.changes.clear(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh record. Without this, the record without metadata would stay for the
    // cases after it and they would be refused for the wrong reason.
    put(tenantDb(), "groepen/g1",
        {{"naam", DocumentValue("3A")},
         {"order", DocumentValue(1)},
         {"email", DocumentValue("3a@school.nl")},
         {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
    if (c.arrange) c.arrange();
    // Taken after arrange, so that the comparison is with the record as the write finds it.
    const auto before = stored();
    auto write = renameGroup("3A", "3B");
    // Set before change runs, so that a case can replace it. The value matches the stored email,
    // which keeps the unbent write valid.
    write.identity = {{FieldPath("email"), DocumentValue("3a@school.nl")}};
    if (c.change) c.change(write);
    EXPECT_THROW(model_->guardedWrite(model_->db(), write), foundation::FileFailure);
    // The whole record is compared, so even a lone modification time would show. It also guards g1
    // when the write aims at g9.
    EXPECT_EQ(stored(), before);
  }
}

TEST_P(GuardedWriteTest, ExpectationsOfTheSignInStateAndTheInterfaceMode) {
  struct Case {
    std::optional<DocumentValue> stored;  // none: the field is absent
    ExpectationKind kind;
    std::string expected;
    bool holds;
  };
  // For enabledFlag only a stored No counts as No: an absent field, false or any other text reads
  // as Yes. For interfaceMode an absent field or the number 3 reads as advanced, while basic must
  // be stored as such.
  const std::vector<Case> cases = {
      {DocumentValue("Yes"), ExpectationKind::enabledFlag, "Yes", true},
      {DocumentValue("anything"), ExpectationKind::enabledFlag, "Yes", true},
      {DocumentValue(false), ExpectationKind::enabledFlag, "Yes", true},
      {std::nullopt, ExpectationKind::enabledFlag, "Yes", true},
      {DocumentValue("No"), ExpectationKind::enabledFlag, "Yes", false},
      {DocumentValue("No"), ExpectationKind::enabledFlag, "No", true},
      {std::nullopt, ExpectationKind::enabledFlag, "No", false},
      {std::nullopt, ExpectationKind::interfaceMode, "advanced", true},
      {std::nullopt, ExpectationKind::interfaceMode, "basic", false},
      {DocumentValue("basic"), ExpectationKind::interfaceMode, "basic", true},
      {DocumentValue(3), ExpectationKind::interfaceMode, "advanced", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected + (c.holds ? " holds" : " refused"));
    // The record is rebuilt for each case, because a case that held has left state as new, and the
    // cases with an absent field must not see it.
    DocumentData data{{"naam", DocumentValue("3A")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}};
    if (c.stored) data["state"] = *c.stored;
    put(tenantDb(), "groepen/g1", data);
    GuardedWrite write{DocumentPath("groepen/g1")};
    write.expected = {{FieldPath("state"), DocumentValue(c.expected), c.kind}};
    write.changes = {{FieldPath("state"), DocumentValue("new")}};
    if (c.holds) {
      EXPECT_NO_THROW(model_->guardedWrite(model_->db(), write));
      EXPECT_EQ(stored().at("state"), DocumentValue("new"));
    } else {
      EXPECT_THROW(model_->guardedWrite(model_->db(), write), foundation::FileFailure);
      EXPECT_FALSE(stamped(stored()));
    }
  }
}

TEST_P(GuardedWriteTest, ASchoolSwitchDuringTheWaitDropsTheReply) {
  // The hook writes nothing, so no conflict is involved and the changed school is the only reason
  // to refuse. Only the failure is checked here, not what was stored.
  services_->interfering(kTenant).interfereOnce(
      [this](backend::DocumentDatabase&) { model_->setSchoolID("s2"); });
  EXPECT_THROW(model_->guardedWrite(model_->db(), renameGroup("3A", "3B")), foundation::FileFailure);
}

TEST_P(GuardedWriteTest, ASchoolSwitchBeforeARerunWritesNothing) {
  // A conflicting write and a school switch while the first attempt waits:
  // the attempt that runs again sees the new school and writes nothing.
  services_->interfering(kTenant).interfereOnce([this](backend::DocumentDatabase& inner) {
    model_->setSchoolID("s2");
    backend::WriteBatch batch;
    // The conflicting write changes order, which the rename neither expects nor changes. On the
    // second attempt naam is still 3A and every expectation holds, so only the school switch can
    // stop the write.
    batch.update(DocumentPath("groepen/g1"), {{FieldPath("order"), DocumentValue(2)}});
    inner.commit(batch);
  });
  EXPECT_THROW(model_->guardedWrite(model_->db(), renameGroup("3A", "3B")), foundation::FileFailure);
  EXPECT_EQ(stored().at("naam"), DocumentValue("3A"));
}

TEST_P(GuardedWriteTest, ASignOutDuringTheWaitDropsTheReply) {
  services_->interfering(kTenant).interfereOnce([this](backend::DocumentDatabase&) { services_->signOut(); });
  // A lost sign-in is reported as an account failure, unlike the school switch, which is a file
  // failure.
  EXPECT_THROW(model_->guardedWrite(model_->db(), renameGroup("3A", "3B")), AccountLoadFailure);
}

TEST_P(GuardedWriteTest, AnotherUserOrTenantIsRefusedBeforeAnyRead) {
  // Three sign-ins, each wrong in one way: another user of the right tenant, the right user of
  // another tenant, and the right user without a tenant.
  for (const auto& user : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"admin-2", std::string(kAuthTenant)}, {kAdminUid, std::string("tenant-b")}, {kAdminUid, std::nullopt}}) {
    services_->signIn(user.first, user.second);
    EXPECT_THROW(model_->guardedWrite(model_->db(), renameGroup("3A", "3B")), AccountLoadFailure);
  }
  // No transaction body has run for any of the three, so the refusal comes before the record is
  // read.
  EXPECT_EQ(services_->interfering(kTenant).attempts(), 0);
  EXPECT_EQ(stored().at("naam"), DocumentValue("3A"));
}

TEST_P(GuardedWriteTest, RemovalProvesTheRecordFirst) {
  GuardedWrite write{DocumentPath("groepen/g1")};
  write.expected = {{FieldPath("naam"), DocumentValue("3B")}};
  // A removal needs no changes, although a write without changes is otherwise refused. The
  // expected values are still compared: 3B is stale and the record stays, 3A matches and it goes.
  write.remove = true;
  EXPECT_THROW(model_->guardedWrite(model_->db(), write), foundation::FileFailure);
  EXPECT_TRUE(read(tenantDb(), "groepen/g1").has_value());
  write.expected = {{FieldPath("naam"), DocumentValue("3A")}};
  model_->guardedWrite(model_->db(), write);
  EXPECT_FALSE(read(tenantDb(), "groepen/g1").has_value());
}

TEST_P(GuardedWriteTest, CreateIfAbsentNeverReplaces) {
  EXPECT_THROW(model_->createIfAbsent(model_->db(), DocumentPath("groepen/g1"), {{"naam", DocumentValue("new")}}),
               foundation::FileFailure);
  EXPECT_EQ(stored().at("naam"), DocumentValue("3A"));
  model_->createIfAbsent(model_->db(), DocumentPath("groepen/g2"), {{"naam", DocumentValue("new")}});
  // The new record is exactly the data passed in; createIfAbsent adds no metadata of its own.
  EXPECT_EQ(read(tenantDb(), "groepen/g2"), (DocumentData{{"naam", DocumentValue("new")}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, GuardedWriteTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
