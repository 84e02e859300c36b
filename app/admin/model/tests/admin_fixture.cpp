/*
 * Sets up the store, services and records that the administration's tests run against. SetUp makes
 * a scratch folder, a backend in it and services signed in as the administrator; a test then calls
 * seedTenant if it needs records and makeModel for a model on those same services. The records are
 * split over two databases: schools and people in the tenant's own, roles and login accounts in
 * the default one, joined by references that name their database.
 */
#include "admin_fixture.h"

#include "admin/model/admin_records.h"

namespace corvane::app::admin::testing {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;

// The schema is the collection's own name, such as "scholen" for scholen/s1. Schools, employees
// and students carry this full block; the seeded accounts write a shorter one without schema or
// status.
DocumentData cmsMeta(const std::string& schema, const std::string& status, const std::string& locale) {
  return {{"env", DocumentValue("production")},
          {"locale", DocumentValue(locale)},
          {"schema", DocumentValue(schema)},
          {"schemaType", DocumentValue("collection")},
          {"status", DocumentValue(status)},
          {"createdBy", DocumentValue("seed")}};
}

// The database is part of the reference because links cross databases: a person points into the
// tenant's, an account's role into the default one.
DocumentValue ref(const std::string& database, const std::string& path) {
  return DocumentValue(backend::DocumentReference{database, path});
}

// gtest appends this to each test's name, so a backend's name must be unique in its suite and hold
// only letters, digits and underscores.
std::string backendName(const ::testing::TestParamInfo<StoreBackendKind>& info) { return info.param.name; }

// Each step uses the one before: the store works in the folder's path and the services are built
// on the store's backend. The sign-in uses the same tenant id that makeModel passes by default.
void AdminFixture::SetUp() {
  folder_ = std::make_unique<foundation::testing::ScratchFolder>();
  store_ = GetParam().make(folder_->path());
  services_ = std::make_unique<TestAdminServices>(store_->backend());
  services_->signIn(kAdminUid, std::string(kAuthTenant));
}

// Takes things down in reverse, users before what they use. A model from makeModel is built on the
// services, so a test must drop it before this runs.
void AdminFixture::TearDown() {
  services_.reset();
  store_.reset();
  folder_.reset();
}

std::unique_ptr<NativeAdminModel> AdminFixture::makeModel(std::vector<std::string> roles, std::string tenantKey,
                                                          std::string authenticatedTenant,
                                                          std::optional<session::SchoolSession> given,
                                                          bool ownLessonMode) {
  session::LoginTenant tenant;
  tenant.tenant = std::move(tenantKey);
  // Copied, not moved: the same string is still needed as the model's own argument at the end.
  tenant.tenantId = authenticatedTenant;
  tenant.titel = "School A";
  session::LoginIdentity identity;
  identity.email = "admin@school.nl";
  identity.roles = std::move(roles);
  session::SchoolSession session;
  session.profile = DocumentData{{"id", DocumentValue("m-admin")},
                                 {"hoofdvestiging", ref(kTenant, "scholen/s1")}};
  // A given session replaces the default one whole, profile included; nothing is merged. The
  // default profile refers to school s1, which exists in the store only after seedTenant.
  if (given) session = std::move(*given);
  return std::make_unique<NativeAdminModel>(*services_, std::move(tenant), std::move(identity), std::move(session),
                                            std::move(authenticatedTenant), ownLessonMode);
}

backend::DocumentDatabase& AdminFixture::tenantDb() { return store_->backend().database(kTenant); }
backend::DocumentDatabase& AdminFixture::defaultDb() { return store_->backend().database(); }

void AdminFixture::put(backend::DocumentDatabase& db, const std::string& path, DocumentData data) {
  backend::WriteBatch batch;
  batch.set(DocumentPath(path), std::move(data));
  db.commit(batch);
}

// A missing document gives nullopt, so a test can check for absence; the data is dereferenced only
// once the snapshot is known to exist.
std::optional<DocumentData> AdminFixture::read(backend::DocumentDatabase& db, const std::string& path) {
  const auto snapshot = db.get(DocumentPath(path), backend::Source::server);
  if (!snapshot.exists()) return std::nullopt;
  return *snapshot.data;
}

void AdminFixture::seedTenant() {
  const std::string def(backend::kDefaultDatabase);
  put(tenantDb(), "scholen/s1", {{"naam", DocumentValue("Noord")}, {"_fl_meta_", DocumentValue(cmsMeta("scholen"))}});
  put(tenantDb(), "scholen/s2", {{"naam", DocumentValue("Zuid")}, {"_fl_meta_", DocumentValue(cmsMeta("scholen"))}});
  put(defaultDb(), "permissies/docent",
      {{"kanToegekendWordenDoor", DocumentValue("admin")}, {"name", DocumentValue("Docent")}, {"order", DocumentValue(2)}});
  put(defaultDb(), "permissies/leerling",
      {{"kanToegekendWordenDoor", DocumentValue("admin")}, {"name", DocumentValue("Leerling")}, {"order", DocumentValue(3)}});
  // Written last but with order 1, so the roles' order field (bestuur, docent, leerling) differs
  // from the order in which they are written.
  put(defaultDb(), "permissies/bestuur",
      {{"kanToegekendWordenDoor", DocumentValue("badmin")}, {"name", DocumentValue("Bestuur")}, {"order", DocumentValue(1)}});
  put(tenantDb(), "medewerkers/m-ann",
      {{"email", DocumentValue("ann@school.nl")},
       {"naam", DocumentValue("Ann")},
       {"hoofdvestiging", ref(kTenant, "scholen/s1")},
       {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
  // A student names its school in "school", where an employee uses "hoofdvestiging". The group g1
  // is only referred to here; a test that reads it has to put it first.
  put(tenantDb(), "leerlingen/l-bob",
      {{"email", DocumentValue("bob@school.nl")},
       {"naam", DocumentValue("Bob")},
       {"school", ref(kTenant, "scholen/s1")},
       {"stamgroep", ref(kTenant, "groepen/g1")},
       {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});
  put(tenantDb(), "medewerkers/m-eve",
      {{"email", DocumentValue("eve@school.nl")},
       {"naam", DocumentValue("Eve")},
       {"hoofdvestiging", ref(kTenant, "scholen/s2")},
       {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
  // The id serves both as document name and as display name, and the role becomes a reference into
  // the default database. The tenant an account belongs to stands in the locale of its meta block.
  const auto account = [&](const std::string& id, const std::string& email, const std::string& role,
                           std::int64_t lastLogin) {
    DocumentData data{{"email", DocumentValue(email)},
                      {"displayName", DocumentValue(id)},
                      {"enabled", DocumentValue("Yes")},
                      {"permissions", ref(def, "permissies/" + role)},
                      {"_fl_meta_", DocumentValue(DocumentData{{"locale", DocumentValue(kTenant)},
                                                               {"createdBy", DocumentValue("seed")}})}};
    // Zero means never logged in and leaves the field out: u-bob has no laatsteInlog, while u-eve
    // gets 3000 seconds.
    if (lastLogin > 0) data["laatsteInlog"] = DocumentValue(backend::Timestamp{lastLogin, 0});
    put(defaultDb(), "accounts/" + id, std::move(data));
  };
  // The spaces and capitals are deliberate: this address equals that of employee m-ann only after
  // trimming and lowercasing.
  account("u-ann", " Ann@School.nl ", "docent", 2000);
  account("u-bob", "bob@school.nl", "leerling", 0);
  account("u-eve", "eve@school.nl", "docent", 3000);
  // The id is that of the signed-in user. The role stored here is docent, while the roles in the
  // model's identity come from makeModel's argument.
  account(kAdminUid, "admin@school.nl", "docent", 1000);
  // An account of another tenant with an address of this school.
  put(defaultDb(), "accounts/u-other",
      {{"email", DocumentValue("ann@school.nl")},
       {"permissions", ref(def, "permissies/docent")},
       {"_fl_meta_", DocumentValue(DocumentData{{"locale", DocumentValue("schoolb")}})}});
}

// Reads through adminAccount, so tests get the row as that conversion yields it. If it yields
// none, the test is marked failed with the id and goes on with a default row, instead of
// dereferencing an empty optional.
AdminAccount AdminFixture::accountRow(const std::string& id) {
  const auto snapshot = defaultDb().get(DocumentPath("accounts/" + id), backend::Source::server);
  auto row = adminAccount(snapshot);
  EXPECT_TRUE(row.has_value()) << id;
  return row.value_or(AdminAccount{});
}

}  // namespace corvane::app::admin::testing
