// The model's state, access guard and small rules, without a backend.

#include <gtest/gtest.h>

#include "admin/model/admin_records.h"
#include "admin/model/admin_texts.h"
#include "admin/model/native_admin_model.h"
#include "corvane/backend/functions.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// Gives the admin model a service stub whose database and callables throw, so the model is judged
// on roles, tenant, profile and signed-in user alone. makeModel joins stub and model in one
// object, and passes turns the guard's exception into a bool that a table of cases can compare.
// The model keeps looking at the stub after construction, so several tests change the stub's user
// or edition later and expect the same model to answer differently. The text tests at the end need
// no model and compare the returned wording with literals.
class NoBackend final : public AdminServices {
 public:
  backend::DocumentDatabase& database(std::optional<std::string_view>) override {
    throw std::logic_error("no database in this test");
  }
  std::optional<AdminAuthUser> currentUser() const override { return user; }
  core::JSONValue call(const std::string&, const core::JSONValue&, std::optional<double>, std::stop_token) override {
    throw std::logic_error("no callables in this test");
  }
  std::string language() const override { return "nl"; }
  std::string edition() const override { return editionValue; }
  // Public so that a test can replace the user after the model was built. The default matches
  // makeModel's default authentication tenant; with another one the guard would refuse from the
  // start.
  std::optional<AdminAuthUser> user = AdminAuthUser{"u1", std::string("tenant-a")};
  std::string editionValue = "school";
};

// The model works on these services by reference, so they must outlive it: members are destroyed
// in reverse order, which takes the model down first.
struct Model {
  NoBackend services;
  std::unique_ptr<NativeAdminModel> model;
};

// Tenant key and authentication tenant are separate arguments because the role tests need mixed
// pairs, such as key "schoola" with "default". The result is a pointer, so the services keep their
// address when it is handed on.
std::unique_ptr<Model> makeModel(std::vector<std::string> roles, std::string tenantKey = "schoola",
                                 std::string authTenant = "tenant-a", std::optional<DocumentData> profile = {},
                                 std::optional<DocumentData> permissions = {}) {
  auto m = std::make_unique<Model>();
  // This has to come before the model is constructed, since the model remembers the user it finds
  // then. A central user carries no tenant id at all, not the text "default".
  if (authTenant == "default") m->services.user = AdminAuthUser{"u1", std::nullopt};
  session::LoginTenant tenant;
  tenant.tenant = std::move(tenantKey);
  tenant.tenantId = authTenant;
  session::LoginIdentity identity;
  identity.roles = std::move(roles);
  session::SchoolSession session;
  session.profile = std::move(profile);
  session.permissions = std::move(permissions);
  // authTenant was copied into the tenant above rather than moved, because it is needed once more
  // here.
  m->model = std::make_unique<NativeAdminModel>(m->services, tenant, identity, session, authTenant);
  return m;
}

// Catches the guard's own failure type only. Another exception, such as the stub's logic_error,
// leaves this helper and fails the test instead of counting as a refusal.
bool passes(const NativeAdminModel& model, AccessLevel level) {
  try {
    model.ensureAccess(level);
    return true;
  } catch (const AccountLoadFailure& failure) {
    // A refusal with another code still returns false but marks the test as failed, so a case that
    // expects a refusal cannot hide a wrong code.
    EXPECT_EQ(failure.code(), AccountLoadFailureCode::accountMissing);
    return false;
  }
}

TEST(DocumentIdentifiers, FollowTheIdentifierRule) {
  // The length limit is pinned from both sides, 128 passing and 129 failing. The last text is one
  // accented letter in UTF-8, two bytes outside ASCII, and is refused although it is a letter.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a", true},  {std::string(128, 'Z'), true}, {"Az09_-", true}, {"", false}, {std::string(129, 'a'), false},
      {"a b", false}, {"a/b", false},             {"a.b", false},   {"\xc3\xa9", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(isDocumentID(text), valid) << text;
  // An empty list counts as valid, so a caller that needs at least one id must check that itself.
  // One bad id makes the whole list invalid.
  EXPECT_TRUE(documentIDsAreValid(std::vector<std::string>{}));
  EXPECT_FALSE(documentIDsAreValid(std::vector<std::string>{"ok", "no/t"}));
}

TEST(AccessGuard, LevelsByRoleTenantAndProfile) {
  const DocumentData teacher{{"isDocent", DocumentValue(true)}};
  // Only a boolean true makes a teacher; the text "true" in the same field must not.
  const DocumentData notTeacher{{"isDocent", DocumentValue("true")}};
  // The inner map is empty on purpose: its presence grants the lesson level, whatever it holds.
  // flatPermission puts true in the same place and is refused.
  const DocumentData lessonPermission{{"tenant", DocumentValue(DocumentData{
                                                     {"lesgroepen", DocumentValue(DocumentData{})}})}};
  const DocumentData flatPermission{{"tenant", DocumentValue(DocumentData{{"lesgroepen", DocumentValue(true)}})}};
  struct Case {
    std::string name;
    std::vector<std::string> roles;
    std::string tenant;
    std::string authTenant;
    std::optional<DocumentData> profile;
    std::optional<DocumentData> permissions;
    // The expected outcomes of the four levels, in the order in which the loop below asks for
    // them.
    bool administrators, teachers, staff, lessons;
  };
  // Neighbouring rows differ in little, to show which input decides. "lesson-group teacher" is
  // "teacher on a school" plus the permission, and only its last outcome flips to true. The last
  // row has the permission without the teacher profile, and its lesson level stays false.
  const std::vector<Case> cases = {
      {"super on central", {"super"}, "default", "default", {}, {}, true, true, true, false},
      {"admin on central", {"admin"}, "default", "default", {}, {}, false, false, false, false},
      {"badmin on a school", {"badmin"}, "schoola", "tenant-a", {}, {}, true, true, false, false},
      {"teacher on a school", {"medewerker"}, "schoola", "tenant-a", teacher, {}, false, true, false, false},
      {"isDocent as text", {"medewerker"}, "schoola", "tenant-a", notTeacher, {}, false, false, false, false},
      {"teacher on central", {"medewerker"}, "default", "default", teacher, lessonPermission, false, false, false, false},
      {"support on central", {"support"}, "default", "default", {}, {}, false, false, true, false},
      {"super on a school is no staff", {"super"}, "schoola", "tenant-a", {}, {}, true, true, false, false},
      {"lesson-group teacher", {"medewerker"}, "schoola", "tenant-a", teacher, lessonPermission, false, true, false, true},
      {"lesson permission not a map", {"medewerker"}, "schoola", "tenant-a", teacher, flatPermission, false, true, false,
       false},
      {"administrator without teaching", {"admin"}, "schoola", "tenant-a", {}, lessonPermission, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = makeModel(c.roles, c.tenant, c.authTenant, c.profile, c.permissions);
    // The level's flags are filled by position: teachers, staff, lesson groups. Empty braces set
    // none of them, which asks for an administrator.
    EXPECT_EQ(passes(*m->model, {}), c.administrators);
    EXPECT_EQ(passes(*m->model, {true, false, false}), c.teachers);
    EXPECT_EQ(passes(*m->model, {false, true, false}), c.staff);
    EXPECT_EQ(passes(*m->model, {false, false, true}), c.lessons);
    // Only the lesson-group test runs when both flags are set.
    EXPECT_EQ(passes(*m->model, {true, false, true}), c.lessons);
  }
}

TEST(AccessGuard, TheBackendMustStillBeTheModelsUserAndTenant) {
  auto m = makeModel({"admin"});
  EXPECT_TRUE(passes(*m->model, {}));
  // The steps change the user id, then the tenant, then drop the tenant, then the user. A guard
  // that compared only one of these would let a step through.
  m->services.user = AdminAuthUser{"u2", std::string("tenant-a")};
  EXPECT_FALSE(passes(*m->model, {}));
  m->services.user = AdminAuthUser{"u1", std::string("tenant-b")};
  EXPECT_FALSE(passes(*m->model, {}));
  m->services.user = AdminAuthUser{"u1", std::nullopt};
  EXPECT_FALSE(passes(*m->model, {}));
  m->services.user.reset();
  // Asks for the teachers' level, which an administrator on a school otherwise passes, so the
  // refusal comes from the missing user and not from the role.
  EXPECT_FALSE(passes(*m->model, {true, false, false}));

  // A user without a tenant id passes where the model was built for the
  // central authentication tenant.
  auto central = makeModel({"super"}, "default", "default");
  EXPECT_TRUE(passes(*central->model, {}));

  // Built while nobody was signed in: refused even after a sign-in.
  NoBackend services;
  // Signing out must precede the constructor. makeModel cannot be used here, as it builds the
  // model with a user present.
  services.user.reset();
  session::LoginTenant tenant;
  tenant.tenant = "schoola";
  session::LoginIdentity identity;
  identity.roles = {"admin"};
  NativeAdminModel model(services, tenant, identity, {}, "tenant-a");
  services.user = AdminAuthUser{"u1", std::string("tenant-a")};
  // The uid is fixed at construction and does not follow the later sign-in, so there is no user
  // the guard could match.
  EXPECT_TRUE(model.uid().empty());
  EXPECT_FALSE(passes(model, {}));
}

TEST(AdminModel, CanOpenAndTheRoleTests) {
  EXPECT_FALSE(makeModel({"admin"}, "default", "default")->model->canOpen());
  EXPECT_TRUE(makeModel({"super"}, "default", "default")->model->canOpen());
  EXPECT_TRUE(makeModel({"badmin"})->model->canOpen());
  EXPECT_FALSE(makeModel({"medewerker"})->model->canOpen());

  const auto central = makeModel({"super"}, "default", "default");
  EXPECT_TRUE(central->model->isPlatformSuper());
  EXPECT_TRUE(central->model->isCentralSuper());
  // Same role and authentication tenant as the central model, another tenant key. That alone turns
  // isPlatformSuper false, while isCentralSuper stays true.
  const auto visiting = makeModel({"super"}, "schoola", "default");
  EXPECT_FALSE(visiting->model->isPlatformSuper());
  EXPECT_TRUE(visiting->model->isCentralSuper());
  // The role is present but the tenant is the central one: hasSuperOrBoardRole looks at the role,
  // isSuperOrBoardAdmin also at where it is used.
  const auto board = makeModel({"badmin"}, "default", "default");
  EXPECT_FALSE(board->model->isSuperOrBoardAdmin());
  EXPECT_TRUE(board->model->hasSuperOrBoardRole());
  auto corporate = makeModel({"admin"});
  EXPECT_TRUE(corporate->model->isSchoolEditionOrSuper());
  // The edition is asked for at each call, so the same model changes its answer without being
  // rebuilt.
  corporate->services.editionValue = "corporate";
  EXPECT_FALSE(corporate->model->isSchoolEditionOrSuper());
}

TEST(AdminModel, ObserversHearOnlyRealChanges) {
  auto m = makeModel({"admin"});
  std::vector<NativeAdminModel::Field> heard;
  m->model->setObserver([&](NativeAdminModel::Field field) { heard.push_back(field); });
  // These four values equal the state of a fresh model, so the setters must stay silent.
  m->model->setSchoolID("");
  m->model->setBusy(false);
  m->model->setError(std::nullopt);
  m->model->setSchools({});
  EXPECT_TRUE(heard.empty());
  m->model->setError(std::string("x"));
  m->model->setError(std::string("x"));
  m->model->setError(std::nullopt);
  m->model->setSchools({{"s1", "Noord"}});
  m->model->setSchools({{"s1", "Noord"}});
  m->model->setSchools({{"s1", "Zuid"}});
  using F = NativeAdminModel::Field;
  // Six calls give four notices: the repeated "x" and the repeated Noord list are dropped. Lists
  // are compared by content, so a new name under the same id s1 does count as a change.
  EXPECT_EQ(heard, (std::vector<F>{F::error, F::error, F::schools, F::schools}));

  // A further observer hears the same, beside the main one, until removed.
  std::vector<F> further;
  const auto id = m->model->addObserver([&](F field) { further.push_back(field); });
  m->model->setSchoolID("s1");
  m->model->removeObserver(id);
  m->model->setSchoolID("s2");
  EXPECT_EQ(further, (std::vector<F>{F::schoolID}));
  EXPECT_EQ(heard.back(), F::schoolID);
  // The four notices from before plus one for each of the two school changes. The further observer
  // was removed between those two and heard just the first.
  EXPECT_EQ(heard.size(), 6u);
}

TEST(AdminModel, ThePublishedQueryFiltersOnTheTenantsPublishedRecords) {
  const auto m = makeModel({"admin"});
  const auto query = m->model->publishedQuery("scholen");
  // Fatal on a wrong count, because the loop below indexes into the filters. Building the query
  // never asks the stub for its database, which would throw.
  ASSERT_EQ(query.filters().size(), 4u);
  const std::vector<std::pair<std::string, std::string>> expected{{"_fl_meta_.env", "production"},
                                                                  {"_fl_meta_.locale", "schoola"},
                                                                  {"_fl_meta_.schema", "scholen"},
                                                                  {"_fl_meta_.status", "publish"}};
  // Compared by index, so the order of the filters is fixed as well. The locale filter carries the
  // tenant key, not a language.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(query.filters()[i].field.string(), expected[i].first);
    EXPECT_EQ(query.filters()[i].value, DocumentValue(expected[i].second));
  }
}

// The administration's notices are the shipped catalogues' texts in each
// interface language, never the key.
TEST(AdminTexts, NoticesReadTheShippedCataloguesInEachLanguage) {
  struct Case {
    const char* key;
    const char* language;
    const char* text;
  };
  // The en_GB row shows that a language code with a region still reads the English catalogue.
  const std::vector<Case> cases = {
      {"ADMIN.UPDATE_SUCCESS", "nl", "Bijgewerkt"},
      {"ADMIN.UPDATE_SUCCESS", "en_GB", "Updated"},
      {"AI_USAGE.SAVED", "de", "Preis gespeichert"},
      {"AI_USAGE.SAVED", "fr", "Prix enregistré"},
      {"BRANDING.SAVE_ERROR", "de", "Speichern fehlgeschlagen. Bitte Name, Beschreibung, Formular und Zielgruppe prüfen."},
      {"BRANDING.TEMPLATE_UPLOAD_ERROR", "fr",
       "Le modèle n'a pas pu être enregistré. Choisissez un fichier .docx de 8 Mo au maximum."},
      {"NATIVE.CHANGED_ELSEWHERE", "nl", "Dit is intussen elders gewijzigd. Laad opnieuw en probeer het nog eens."},
      {"NATIVE.CHANGED_ELSEWHERE", "en", "This was changed elsewhere meanwhile. Load again and try once more."},
      {"SCHOOL_BUDGET.ROLE_DOCENT", "de", "Lehrkraft"},
      // A language without a catalogue reads Dutch.
      {"ADMIN.UPDATE_SUCCESS", "ja", "Bijgewerkt"},
  };
  for (const auto& c : cases) EXPECT_EQ(adminText(c.key, c.language), c.text) << c.key << " " << c.language;
  // The welcome text carries both counts in every language.
  for (const char* language : {"nl", "en", "de", "fr"}) {
    const std::string text = adminText("ADMIN.WELCOME_MAIL_SENT", language, {{"sent", "3"}, {"skipped", "1"}});
    EXPECT_NE(text.find('3'), std::string::npos) << language;
    // No opening braces may be left, so a translation that names a placeholder other than the two
    // passed here is caught.
    EXPECT_EQ(text.find("{{"), std::string::npos) << language;
  }
}

TEST(AdminTexts, AnUnknownKeyStaysAndPlaceholdersFillByExactName) {
  // Handing an unknown key back unchanged is also what lets the next check pass a template in
  // place of a key.
  EXPECT_EQ(adminText("ADMIN.NO_SUCH_KEY", "en"), "ADMIN.NO_SUCH_KEY");
  // An unknown placeholder stays; a name in other case does not replace.
  EXPECT_EQ(adminText("A {{x}} {{y}}", "en", {{"x", "1"}, {"Y", "2"}}), "A 1 {{y}}");
}

TEST(AdminTexts, TheFramesFailureMessages) {
  struct Case {
    std::string name;
    std::exception_ptr error;
    std::string message;
  };
  // Whether the error's own text is shown depends on its type and code: "Quota full" from a failed
  // precondition is passed on, while "stack trace" from an internal error and the text of a
  // foreign exception give way to the general sentence.
  const std::vector<Case> cases = {
      {"own wording", std::make_exception_ptr(AdminFailure("M")), "M"},
      {"guard", std::make_exception_ptr(AccountLoadFailure::accountMissing()),
       "You no longer have access to the administration. Please sign in again."},
      {"unavailable", std::make_exception_ptr(unavailable("x")), "The file is not available."},
      {"backend refusal with text",
       std::make_exception_ptr(backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition, "Quota full")),
       "Quota full"},
      {"backend internal",
       std::make_exception_ptr(backend::FunctionsError(backend::FunctionsErrorCode::internal, "stack trace")),
       "Something went wrong. Please try again."},
      {"not served here",
       std::make_exception_ptr(backend::FunctionsError(backend::FunctionsErrorCode::unimplemented, "no handler")),
       "This part is not available on this server."},
      {"no connection",
       std::make_exception_ptr(backend::BackendError(backend::BackendErrorCode::unavailable, "down")),
       "No connection. Check your internet and try again."},
      {"foreign error", std::make_exception_ptr(std::runtime_error("std")), "Something went wrong. Please try again."},
  };
  for (const auto& c : cases) EXPECT_EQ(callableErrorMessage(c.error, "en"), c.message) << c.name;
}

}  // namespace
}  // namespace corvane::app::admin
