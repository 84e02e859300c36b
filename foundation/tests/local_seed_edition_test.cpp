// The records a fresh installation starts with, as each edition's packaged
// build seeds them: this program is built once per edition (school,
// corporate, public) and starts installations in every interface language.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/clock.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;

constexpr const char* kDatabases[] = {"lokaal", "(default)"};

bool schoolEdition() { return currentDesktopBrand() == DesktopBrand::school; }

// The name of a record, or "<none>" when it is missing.
std::string nameOf(backend::LocalBackend& local, const std::string& database, const std::string& path) {
  const auto record = local.database(database).get(DocumentPath(path));
  if (!record.exists()) return "<none>";
  const auto* value = record.get(backend::FieldPath("naam"));
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string("<no name>");
}

// An installation's backend and the interface language it starts in.
struct Start {
  explicit Start(const std::filesystem::path& folder, const std::string& language)
      : catalogs(CORVANE_TEST_RESOURCES_DIR, "Velmora"), settings(folder / "settings.json") {
    settings.set("native.language", core::JSONValue(language));
    l10n.emplace(settings, catalogs);
    L10n::setShared(&*l10n);
    backend::BackendConfig config;
    config.dataFolder = folder / "data";
    config.clock = &clock;
    local = backend::LocalBackend::open(config);
  }
  ~Start() { L10n::setShared(nullptr); }
  void seed() { LocalSignIn(*local, clock).seed(); }

  TranslationCatalogs catalogs;
  SettingsStore settings;
  std::optional<L10n> l10n;
  core::ManualClock clock;
  std::unique_ptr<backend::LocalBackend> local;
};

// The person roles' names by language: staff in the school's words and in
// the organisation's, and students (the school edition's only).
struct RoleNames {
  const char* language;
  const char* schoolStaff;
  const char* organisationStaff;
  const char* student;
};

constexpr RoleNames kRoleNames[] = {
    {"nl", "Medewerker", "Medewerker", "Leerling"},
    {"en", "Employee", "Staff member", "Student"},
    {"de", "Mitarbeiter", "Mitarbeitende", "Sch\u00fcler"},
    {"fr", "Employ\u00e9", "Membre du personnel", "\u00c9l\u00e8ve"},
};

class SeededRoles : public ::testing::TestWithParam<RoleNames> {};

// A fresh installation names its person roles in the language of its first
// start, in the tenant's and in the central database, under the ids the
// accounts refer to; only the school edition has a students' role.
TEST_P(SeededRoles, AFreshInstallationNamesItsPersonRolesInItsLanguageAndEdition) {
  const RoleNames& names = GetParam();
  corvane::testing::TempDir dir;
  Start start(dir.path(), names.language);
  ASSERT_EQ(start.l10n->language(), names.language);
  start.seed();
  const std::string staff = schoolEdition() ? names.schoolStaff : names.organisationStaff;
  const auto expectRoles = [&] {
    for (const char* database : kDatabases) {
      EXPECT_EQ(nameOf(*start.local, database, "permissies/medewerker"), staff) << database;
      EXPECT_EQ(nameOf(*start.local, database, "permissies/leerling"), schoolEdition() ? names.student : "<none>")
          << database;
    }
  };
  expectRoles();
  // The staff role keeps the teachers' lesson groups.
  const auto staffRole = start.local->database("lokaal").get(DocumentPath("permissies/medewerker"));
  ASSERT_TRUE(staffRole.exists());
  EXPECT_TRUE(staffRole.data->contains("tenant"));
  // A later start adds nothing and renames nothing.
  start.seed();
  expectRoles();
}

INSTANTIATE_TEST_SUITE_P(Languages, SeededRoles, ::testing::ValuesIn(kRoleNames),
                         [](const ::testing::TestParamInfo<RoleNames>& param) { return std::string(param.param.language); });

// An installation named before its person roles were: its first start was
// in Dutch (no naming yet), or in another language when only the other
// records were named (the naming record without a round). Either way the
// next start in English names the roles still under their Dutch names, in
// both databases, once; a name the administrator gave stays, and so do the
// ids. An older installation of any edition has the students' role.
TEST(SeededRoleNames, AnOlderInstallationsDutchRoleNamesSpeakTheInterfaceLanguageOnce) {
  for (const bool namedBefore : {false, true}) {
    SCOPED_TRACE(namedBefore ? "the other records named before" : "first started in Dutch");
    corvane::testing::TempDir dir;
    {
      Start older(dir.path(), "nl");
      older.seed();
      backend::WriteBatch local;
      backend::WriteBatch central;
      for (auto* batch : {&local, &central}) {
        batch->set(DocumentPath("permissies/leerling"), {{"naam", DocumentValue("Leerling")}});
      }
      // The administrator renamed the tenant's staff role.
      local.update(DocumentPath("permissies/medewerker"), {{backend::FieldPath("naam"), DocumentValue("Docenten")}});
      if (namedBefore)
        central.set(DocumentPath("localInstallation/seedNames"), {{"language", DocumentValue("en")}});
      older.local->trustedDatabase("lokaal").commit(local);
      older.local->trustedDatabase("(default)").commit(central);
    }
    Start start(dir.path(), "en");
    start.seed();
    const std::string staff = schoolEdition() ? "Employee" : "Staff member";
    EXPECT_EQ(nameOf(*start.local, "lokaal", "permissies/medewerker"), "Docenten");
    EXPECT_EQ(nameOf(*start.local, "(default)", "permissies/medewerker"), staff);
    for (const char* database : kDatabases) EXPECT_EQ(nameOf(*start.local, database, "permissies/leerling"), "Student");
    // The other records were named in English before (a record of the
    // naming) or now.
    EXPECT_EQ(nameOf(*start.local, "lokaal", "permissies/standaard"), namedBefore ? "Standaard" : "Standard");

    // Once: a Dutch name given afterwards stays.
    backend::WriteBatch again;
    again.update(DocumentPath("permissies/medewerker"), {{backend::FieldPath("naam"), DocumentValue("Medewerker")}});
    start.local->trustedDatabase("(default)").commit(again);
    start.seed();
    EXPECT_EQ(nameOf(*start.local, "(default)", "permissies/medewerker"), "Medewerker");
    EXPECT_EQ(nameOf(*start.local, "lokaal", "permissies/medewerker"), "Docenten");
  }
}

// Outside the school edition nobody signs in as a student: the call that
// lets a person sign in refuses the students' collection there (their role
// is never seeded) and leaves the person as it was.
TEST(SeededRoleNames, OnlyTheSchoolEditionLetsAStudentSignIn) {
  corvane::testing::TempDir dir;
  Start start(dir.path(), "en");
  LocalSignIn signIn(*start.local, start.clock);
  signIn.registerHandlers(start.local->localFunctions());
  (void)signIn.createAccount("Anna", "anna@example.org", "geheim123");
  backend::WriteBatch people;
  people.set(DocumentPath("leerlingen/piet"),
             {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                             {"schema", DocumentValue("leerlingen")},
                                                             {"status", DocumentValue("publish")},
                                                             {"locale", DocumentValue("lokaal")}})},
              {"voornaam", DocumentValue("Piet")},
              {"email", DocumentValue("piet@example.org")},
              {"school", DocumentValue(backend::DocumentReference{start.local->database("lokaal").name(),
                                                                  "scholen/lokale-school"})}});
  start.local->trustedDatabase("lokaal").commit(people);
  std::optional<backend::FunctionsErrorCode> refused;
  try {
    start.local->functions().call("setLocalPersonPassword",
                                  core::JSONValue::object({{"tenantId", "lokaal"},
                                                           {"collection", "leerlingen"},
                                                           {"personId", "piet"},
                                                           {"password", "wachtwoord12"}}));
  } catch (const backend::FunctionsError& error) {
    refused = error.code();
  }
  const auto piet = start.local->database("lokaal").get(DocumentPath("leerlingen/piet"));
  if (schoolEdition()) {
    EXPECT_EQ(refused, std::nullopt);
    EXPECT_TRUE(piet.data->contains("heeftAccount"));
  } else {
    EXPECT_EQ(refused, backend::FunctionsErrorCode::invalidArgument);
    EXPECT_FALSE(piet.data->contains("heeftAccount"));
    EXPECT_TRUE(start.local->database().query(backend::Query(backend::CollectionPath("localUsers"))
                                                  .whereEqualTo("email", DocumentValue("piet@example.org")))
                    .empty());
  }
}

}  // namespace
}  // namespace corvane::foundation
