/*
 * Drives LocalSignIn against a LocalBackend on a temporary folder and checks the records, claims
 * and sessions it leaves behind. Seeding comes before everything else, because accounts, people
 * and codes belong to the tenant "lokaal" that it sets up. From there the tests follow the sign-in
 * road: an account is created, its password checked, a one-time code issued for a PKCE challenge
 * and redeemed for a custom token, by direct calls, through registered functions and through the
 * companion's web page. Backend and sign-in share one ManualClock, so expiry and waits are stepped
 * without sleeping. The language tests share an L10n that is a local variable, so it has to be
 * unset before it goes away.
 */
#include "corvane/foundation/local_sign_in.h"

#include <gtest/gtest.h>

#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/http_client.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_companion_server.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

// PKCE asks for a verifier of at least 43 characters, so this is the shortest one that fits. A
// repeated letter is enough here, since the tests only compare it with its challenge.
const std::string kVerifier(43, 'v');
const std::string kState(43, 's');

// The order of the members matters: they are destroyed from last to first, so the sign-in goes
// before the backend it refers to, and both go before the folder and the clock they were given.
class LocalSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    config.clock = &clock_;
    backend_ = backend::LocalBackend::open(config);
    signIn_ = std::make_unique<LocalSignIn>(*backend_, clock_);
    // Each test of the fixture therefore starts with the tenant in place and no user. Calling
    // seed() again inside a test stands for a later start of the same installation.
    signIn_->seed();
  }
  core::ManualClock clock_;
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<LocalSignIn> signIn_;
};

// Checks the seeded records, then that a second seed() leaves a changed one alone, and last that
// the public tenant list follows the presence of a user. database() without a name holds the
// tenant's own record, database("lokaal") the records inside that tenant.
TEST_F(LocalSignInTest, SeedsThePublishedEnvironmentOnce) {
  const auto tenant = backend_->database().get(backend::DocumentPath("tenants/lokaal"));
  ASSERT_TRUE(tenant.exists());
  EXPECT_EQ(*tenant.get(backend::FieldPath("_fl_meta_.status"))->stringValue(), "publish");
  EXPECT_EQ(*tenant.get(backend::FieldPath("tenantId"))->stringValue(), "lokaal");
  EXPECT_TRUE(backend_->database("lokaal").get(backend::DocumentPath("scholen/lokale-school")).exists());
  // Staff may use connections by the tenant's one limits record; the
  // administrator's role keeps every folder of the tenant.
  auto& environment = backend_->database("lokaal");
  // The whole collection is queried instead of the known id, so a second limits record under
  // another id would show up in the count.
  const auto limits = environment.query(backend::Query(backend::CollectionPath("limieten")));
  // This has to stop the test when it fails, because the lines below take front() of the result.
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits.documents.front().get(backend::FieldPath("medewerkerMcpToegang"))->boolValue(), true);
  EXPECT_EQ(limits.documents.front().get(backend::FieldPath("leerlingMcpToegang"))->boolValue(), false);
  EXPECT_EQ(*limits.documents.front().get(backend::FieldPath("_fl_meta_.schema"))->stringValue(), "limieten");
  const auto role = environment.get(backend::DocumentPath("permissies/standaard"));
  EXPECT_EQ(role.get(backend::FieldPath("tenant.medewerkers.view"))->boolValue(), true);
  EXPECT_EQ(role.get(backend::FieldPath("tenant.scholen.update.tenantRecords"))->boolValue(), true);
  // The administrator's role is seeded in both databases, but under different keys: tenant.scholen
  // here in the tenant's database, default.tenants in the central one below.
  EXPECT_EQ(environment.get(backend::DocumentPath("permissies/badmin"))
                .get(backend::FieldPath("tenant.scholen.update.tenantRecords"))
                ->boolValue(),
            true);
  EXPECT_EQ(backend_->database()
                .get(backend::DocumentPath("permissies/badmin"))
                .get(backend::FieldPath("default.tenants.update.tenantRecords"))
                ->boolValue(),
            true);
  // A limits record the administrator changed stays as it is.
  backend::WriteBatch changed;
  changed.update(backend::DocumentPath("limieten/lokaal"),
                 {{backend::FieldPath("medewerkerMcpToegang"), backend::DocumentValue(false)}});
  backend_->trustedDatabase("lokaal").commit(changed);
  // The value was true after the first seed and is now false. A seed that wrote its defaults over
  // existing records would turn it back to true.
  signIn_->seed();
  EXPECT_EQ(environment.get(backend::DocumentPath("limieten/lokaal"))
                .get(backend::FieldPath("medewerkerMcpToegang"))
                ->boolValue(),
            false);
  EXPECT_FALSE(signIn_->hasUsers());
  EXPECT_EQ(signIn_->publicTenants().member("tenants")->element(0)->string("tenant"), "lokaal");
  // Without a user the e-mail form is not offered (it could only refuse);
  // with the first account it is.
  const auto offersForm = [&] {
    // The list is fetched anew at each call, so the second answer reflects the account made in
    // between. A missing flag, one that is not a boolean and a false one all count as not offered.
    const core::JSONValue tenants = signIn_->publicTenants();
    const auto* flag = tenants.member("tenants")->element(0)->member("emailWachtwoord");
    return flag != nullptr && flag->boolValue() && *flag->boolValue();
  };
  EXPECT_FALSE(offersForm());
  signIn_->createAccount("Anna de Vries", "anna@example.org", "geheim1234");
  EXPECT_TRUE(offersForm());
}

// A fresh installation first started in French names the records it
// starts with in French: its school, its staff group, its role and its
// subjects (in Dutch where it started in Dutch, above).
TEST(LocalSignInSeedTest, TheRecordsAFreshInstallationStartsWithSpeakItsLanguage) {
  corvane::testing::TempDir dir;
  foundation::TranslationCatalogs catalogs(CORVANE_TEST_RESOURCES_DIR, "Velmora");
  foundation::SettingsStore settings(dir.path() / "settings.json");
  settings.set("native.language", core::JSONValue("fr"));
  foundation::L10n l10n(settings, catalogs);
  // Stops here if the setting was not taken up, since the comparisons below would then say nothing
  // about French.
  ASSERT_EQ(l10n.language(), "fr");
  // seed() is not handed a language. It finds it through this shared instance, which must
  // therefore be set before the call.
  foundation::L10n::setShared(&l10n);
  core::ManualClock clock;
  backend::BackendConfig config;
  config.dataFolder = dir.path() / "data";
  config.clock = &clock;
  auto local = backend::LocalBackend::open(config);
  LocalSignIn(*local, clock).seed();
  // Unset straight after seeding, before an assertion below can end the test and leave the pointer
  // aimed at a destroyed l10n. The checks use the local l10n directly and do not need it shared.
  foundation::L10n::setShared(nullptr);
  auto& environment = local->database("lokaal");
  const auto name = [&](const char* path) {
    const auto record = environment.get(backend::DocumentPath(path));
    const auto* value = record.get(backend::FieldPath("naam"));
    return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string("<none>");
  };
  EXPECT_EQ(name("scholen/lokale-school"), l10n.text("LOGIN.LOCAL_SEED.SCHOOL"));
  // The catalog comparison alone would also pass if both sides fell back to the same wrong text.
  // The literal proves that the French text really arrived.
  EXPECT_EQ(name("scholen/lokale-school"), "\u00c9cole locale");
  EXPECT_EQ(name("groepen/medewerkers"), l10n.text("LOGIN.LOCAL_SEED.STAFF_GROUP"));
  EXPECT_EQ(name("permissies/standaard"), l10n.text("LOGIN.LOCAL_SEED.ROLE"));
  EXPECT_EQ(name("vakken/wiskunde"), l10n.text("LOGIN.LOCAL_SEED.SUBJECT_MATHS"));
  EXPECT_EQ(name("vakken/engels"), "Anglais");
  // The tenant's administrator role, in both databases, under its id.
  EXPECT_EQ(name("permissies/badmin"), l10n.text("LOGIN.LOCAL_SEED.BOARD_ADMIN"));
  EXPECT_EQ(name("permissies/badmin"), "Administration de la direction");
  const auto central = local->database().get(backend::DocumentPath("permissies/badmin"));
  ASSERT_TRUE(central.exists());
  EXPECT_EQ(*central.get(backend::FieldPath("naam"))->stringValue(), l10n.text("LOGIN.LOCAL_SEED.BOARD_ADMIN"));
  EXPECT_EQ(central.get(backend::FieldPath("default.tenants.update.tenantRecords"))->boolValue(), true);
}

// An installation from before the seeded records were named in the
// language of the first start kept their Dutch names. The first start in
// another language names those it still has under their Dutch name in that
// language, once; names the user gave stay, and so do the records' ids and
// the environment's own title, which the sign-in and the peers go by.
TEST(LocalSignInSeedTest, AnOlderInstallationsDutchSeededNamesSpeakTheInterfaceLanguageOnce) {
  corvane::testing::TempDir dir;
  core::ManualClock clock;
  // Both starts below use this one config, so the second opens the folder the first one filled.
  // The settings file lies beside that folder, not in it.
  backend::BackendConfig config;
  config.dataFolder = dir.path() / "data";
  config.clock = &clock;
  const auto name = [](backend::LocalBackend& local, const std::string& database, const char* path) {
    const auto record = local.database(database).get(backend::DocumentPath(path));
    const auto* value = record.get(backend::FieldPath("naam"));
    return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string("<none>");
  };
  {
    // The older installation: its records as they were seeded, in Dutch,
    // one subject renamed by its administrator, and no record of a naming.
    auto local = backend::LocalBackend::open(config);
    // No L10n is shared at this point, and the seed then writes the Dutch names, as the next line
    // confirms before the rest of the test builds on it.
    LocalSignIn(*local, clock).seed();
    ASSERT_EQ(name(*local, "lokaal", "scholen/lokale-school"), "Lokale school");
    backend::WriteBatch renamed;
    // Renaming one record gives the later start a name that no longer equals the seeded one. That
    // difference is how the administrator's own names are told from the seeded ones.
    renamed.update(backend::DocumentPath("vakken/wiskunde"), {{backend::FieldPath("naam"), backend::DocumentValue("Wiskunde B")}});
    local->trustedDatabase("lokaal").commit(renamed);
    LocalSignIn(*local, clock).seed();  // a start in Dutch changes nothing
    EXPECT_EQ(name(*local, "lokaal", "groepen/medewerkers"), "Medewerkers");
  }

  foundation::TranslationCatalogs catalogs(CORVANE_TEST_RESOURCES_DIR, "Velmora");
  foundation::SettingsStore settings(dir.path() / "settings.json");
  settings.set("native.language", core::JSONValue("en"));
  foundation::L10n l10n(settings, catalogs);
  foundation::L10n::setShared(&l10n);
  {
    // The first backend was closed at the end of its block, so what this start knows of the
    // earlier one comes from the data folder.
    auto local = backend::LocalBackend::open(config);
    LocalSignIn(*local, clock).seed();
    // Each row names a database, a record and the name expected after the English start. For
    // example groepen/medewerkers still held the seeded "Medewerkers" and becomes "Staff", while
    // vakken/wiskunde held "Wiskunde B" and keeps it. The two roles appear twice because each
    // database has its own copy, and both have to be renamed.
    const struct {
      std::string database;
      const char* path;
      std::string expected;
    } cases[] = {
        {"lokaal", "scholen/lokale-school", l10n.text("LOGIN.LOCAL_SEED.SCHOOL")},
        {"lokaal", "groepen/medewerkers", "Staff"},
        {"lokaal", "permissies/standaard", "Standard"},
        {"(default)", "permissies/standaard", "Standard"},
        {"lokaal", "vakken/nederlands", "Dutch"},
        {"lokaal", "vakken/engels", "English"},
        {"lokaal", "vakken/wiskunde", "Wiskunde B"},  // the administrator's own name
        {"lokaal", "permissies/badmin", "Board administrator"},
        {"(default)", "permissies/badmin", "Board administrator"},
    };
    for (const auto& c : cases) EXPECT_EQ(name(*local, c.database, c.path), c.expected) << c.database << "/" << c.path;
    EXPECT_EQ(l10n.text("LOGIN.LOCAL_SEED.SCHOOL"), "Local school");
    // What refers to the records, and the environment's title, stay.
    const auto group = local->database("lokaal").get(backend::DocumentPath("groepen/medewerkers"));
    // The group points at its school by path, so the renaming may only touch the name field. A
    // changed id would leave this reference pointing at nothing.
    const auto* school = group.get(backend::FieldPath("school"));
    ASSERT_NE(school, nullptr);
    ASSERT_NE(school->referenceValue(), nullptr);
    EXPECT_EQ(school->referenceValue()->path, "scholen/lokale-school");
    EXPECT_EQ(*local->database().get(backend::DocumentPath("tenants/lokaal")).get(backend::FieldPath("titel"))->stringValue(),
              LocalSignIn::kTenantTitle);

    // Once: a name given afterwards that happens to be the Dutch one stays.
    backend::WriteBatch again;
    // The name goes from "Staff" back to "Medewerkers", exactly the text the renaming looks for. A
    // seed that compared names at every start would turn it into "Staff" again, so it has to
    // remember that the naming was done.
    again.update(backend::DocumentPath("groepen/medewerkers"), {{backend::FieldPath("naam"), backend::DocumentValue("Medewerkers")}});
    local->trustedDatabase("lokaal").commit(again);
    LocalSignIn(*local, clock).seed();
    EXPECT_EQ(name(*local, "lokaal", "groepen/medewerkers"), "Medewerkers");
  }
  foundation::L10n::setShared(nullptr);
}

// Checks that the claims survive a real password sign-in and that a finished account cannot be
// made twice.
TEST_F(LocalSignInTest, CreatedAccountCarriesItsRolesInTheIdToken) {
  const auto uid = signIn_->createAccount("Anna de Vries", "anna@example.org", "geheim123");
  EXPECT_TRUE(signIn_->hasUsers());
  // Signing out first makes sure the token read below belongs to the password sign-in and not to
  // the session left by createAccount.
  backend_->auth().signOut();
  backend_->auth().signInWithEmailAndPassword("anna@example.org", "geheim123");
  const auto token = backend_->auth().idToken(true);
  EXPECT_EQ(token.claims.flag("medewerker"), true);
  EXPECT_EQ(token.claims.flag("admin"), true);
  EXPECT_EQ(token.claims.flag("badmin"), true) << "the installation's account administers its whole tenant";
  EXPECT_TRUE(backend_->database("lokaal").get(backend::DocumentPath("medewerkers/" + uid)).exists());
  // The password is the right one and the call is still refused, because this account is complete.
  // Only an account cut short may be taken up again this way, as the next test shows.
  EXPECT_THROW(signIn_->createAccount("Anna", "anna@example.org", "geheim123"), backend::BackendError);
}

// The first account's creation cut short (the app killed) after its sign-in
// user, with or without its profile: after the next start the installation
// still has no users, the same address and password finish the account
// (same user, records and roles), and another password leaves it alone.
TEST_F(LocalSignInTest, AnAccountCreationCutShortIsFinishedByTheSameAddressAndPassword) {
  for (const bool profileWritten : {false, true}) {
    SCOPED_TRACE(profileWritten ? "profile written" : "sign-in user only");
    // Each pass has its own folder and backend, so the account finished in the first pass cannot
    // be met in the second. Of the fixture only the clock is used.
    corvane::testing::TempDir folder;
    backend::BackendConfig config;
    config.dataFolder = folder.path();
    config.clock = &clock_;
    std::string uid;
    {
      auto cut = backend::LocalBackend::open(config);
      LocalSignIn(*cut, clock_).seed();
      // Goes straight to the backend's auth and past LocalSignIn, which leaves a sign-in user
      // without the account records that createAccount adds. The uid is kept to prove later that
      // the same user was finished.
      uid = cut->auth().createUser("anna@example.org", "geheim123").uid;
      if (profileWritten) {
        backend::WriteBatch profile;
        // The profile has only a short name and no isDocent. The checks further down find the full
        // name and the flag, so finishing an account must also complete a profile that already
        // exists.
        profile.set(backend::DocumentPath("medewerkers/" + uid), {{"naam", backend::DocumentValue("Anna")}});
        cut->trustedDatabase("lokaal").commit(profile);
      }
    }
    auto restarted = backend::LocalBackend::open(config);
    LocalSignIn signIn(*restarted, clock_);
    signIn.seed();
    // A bare sign-in user does not count as a user. If it did, the installation would look set up
    // although nobody holds an account in it.
    ASSERT_FALSE(signIn.hasUsers());
    try {
      // Uses try and catch because the error code matters: the address is reported as taken. The
      // check after the block shows that the failed attempt did not finish the account either.
      signIn.createAccount("Anna de Vries", "anna@example.org", "anders123");
      ADD_FAILURE() << "another password finished the account";
    } catch (const backend::BackendError& error) {
      EXPECT_EQ(error.code(), backend::BackendErrorCode::alreadyExists);
    }
    EXPECT_FALSE(signIn.hasUsers());

    EXPECT_EQ(signIn.createAccount("Anna de Vries", "anna@example.org", "geheim123"), uid);
    EXPECT_TRUE(signIn.hasUsers());
    const auto profile = restarted->database("lokaal").get(backend::DocumentPath("medewerkers/" + uid));
    ASSERT_TRUE(profile.exists());
    EXPECT_EQ(profile.get(backend::FieldPath("isDocent"))->boolValue(), true);
    EXPECT_EQ(*profile.get(backend::FieldPath("naam"))->stringValue(), "Anna de Vries");
    EXPECT_TRUE(restarted->trustedDatabase().get(backend::DocumentPath("accounts/" + uid)).exists());
    restarted->auth().signOut();
    // verifyPassword also signs the user in. After the sign-out above, the token on the next line
    // can only come from this call.
    EXPECT_EQ(signIn.verifyPassword("anna@example.org", "geheim123"), uid);
    EXPECT_EQ(restarted->auth().idToken(true).claims.flag("admin"), true);
    // Once made, the address is taken for good.
    EXPECT_THROW(signIn.createAccount("Anna", "anna@example.org", "geheim123"), backend::BackendError);
  }
}

// An installation made before its account administered the whole tenant:
// the next start gives its first account the board role, its role every
// folder of the tenant and the tenant its limits; a person an
// administrator let sign in keeps the claims they were given.
TEST_F(LocalSignInTest, AnOlderInstallationsAccountAdministersItsTenantAfterTheNextStart) {
  const auto uid = signIn_->createAccount("Anna", "anna@example.org", "geheim123");
  auto& central = backend_->trustedDatabase();
  auto& environment = backend_->trustedDatabase("lokaal");
  backend::WriteBatch older;
  // Puts back the older claims by replacing the whole claims field, which drops badmin and leaves
  // the user's other fields alone.
  older.update(backend::DocumentPath("localUsers/" + uid),
               {{backend::FieldPath("claims"),
                 backend::DocumentValue::fromJSON(JSONValue::object({{"medewerker", true}, {"admin", true}}))}});
  // This user carries the uid of its maker in aangemaaktDoor, as a person let in by an
  // administrator does. seed() must raise the first account without touching this one.
  older.set(backend::DocumentPath("localUsers/made"),
            {{"email", backend::DocumentValue("made@example.org")},
             {"claims", backend::DocumentValue::fromJSON(JSONValue::object({{"admin", true}}))},
             {"tenant", backend::DocumentValue("lokaal")},
             {"aangemaaktDoor", backend::DocumentValue(uid)}});
  central.commit(older);
  backend::WriteBatch olderEnvironment;
  // set() replaces the record, so the role keeps its name and loses every permission. Together
  // with the two removals this gives seed() one record to complete and two to create.
  olderEnvironment.set(backend::DocumentPath("permissies/standaard"), {{"naam", backend::DocumentValue("Standaard")}});
  olderEnvironment.remove(backend::DocumentPath("limieten/lokaal"));
  olderEnvironment.remove(backend::DocumentPath("permissies/badmin"));
  environment.commit(olderEnvironment);

  signIn_->seed();
  const auto claims = [&](const std::string& id) {
    return central.get(backend::DocumentPath("localUsers/" + id)).get(backend::FieldPath("claims"))->toJSON();
  };
  EXPECT_EQ(claims(uid).flag("badmin"), true);
  // Compares the whole claims object, so an added claim fails the test as well as a lost one.
  EXPECT_EQ(claims("made"), JSONValue::object({{"admin", true}}));
  EXPECT_EQ(environment.get(backend::DocumentPath("permissies/standaard"))
                .get(backend::FieldPath("tenant.leerlingen.view"))
                ->boolValue(),
            true);
  EXPECT_TRUE(environment.get(backend::DocumentPath("permissies/badmin")).exists());
  EXPECT_EQ(environment.query(backend::Query(backend::CollectionPath("limieten"))).size(), 1u);
}

// Covers the life of a code: it works once, only with the verifier behind its challenge, and only
// within its lifetime.
TEST_F(LocalSignInTest, CodeIsRedeemedOnceWithTheMatchingVerifier) {
  const auto uid = signIn_->createAccount("Anna", "anna@example.org", "geheim123");
  const auto code = signIn_->issueCode(uid, pkceChallenge(kVerifier));
  EXPECT_EQ(code.size(), 43u);
  // A second code is spent on the wrong verifier, so the good one stays unused. Redeeming that one
  // afterwards shows that codes of the same user do not affect each other.
  const auto wrong = signIn_->issueCode(uid, pkceChallenge(kVerifier));
  EXPECT_THROW(signIn_->redeem(wrong, std::string(43, 'w')), backend::FunctionsError);
  EXPECT_THROW(signIn_->redeem(wrong, kVerifier), backend::FunctionsError) << "a code is used up by a failed try";
  const auto result = signIn_->redeem(code, kVerifier);
  EXPECT_EQ(result.string("tenantId"), "lokaal");
  EXPECT_EQ(backend_->auth().signInWithCustomToken(*result.string("customToken")).uid, uid);
  EXPECT_THROW(signIn_->redeem(code, kVerifier), backend::FunctionsError);
  const auto late = signIn_->issueCode(uid, pkceChallenge(kVerifier));
  // One second past the lifetime. The code is unused and the verifier is right, so only its age
  // can be the reason for the refusal.
  clock_.advance(LocalSignIn::kCodeLifetime + std::chrono::seconds(1));
  EXPECT_THROW(signIn_->redeem(late, kVerifier), backend::FunctionsError);
}

// Takes the same steps through the function names a client calls. The handlers must be registered
// first, or the calls would have nothing to answer them.
TEST_F(LocalSignInTest, HandlersServeTheBrowserRoad) {
  signIn_->registerHandlers(backend_->localFunctions());
  const auto uid = signIn_->createAccount("Anna", "anna@example.org", "geheim123");
  const auto code = signIn_->issueCode(uid, pkceChallenge(kVerifier));
  auto& functions = backend_->functions();
  const auto result = functions.call("redeemDesktopLoginCode", JSONValue::object({{"code", code}, {"verifier", kVerifier}}));
  EXPECT_TRUE(result.string("customToken").has_value());
  // The request names only the tenant, yet the record checked next is stored under the uid. The
  // user is taken from the session that createAccount left signed in.
  EXPECT_EQ(functions.call("registerDesktopUse", JSONValue::object({{"tenant", "lokaal"}})).flag("success"), true);
  EXPECT_TRUE(backend_->database().get(backend::DocumentPath("desktopGebruik/" + uid)).exists());
  EXPECT_TRUE(functions.call("getMijnLesgroepen", JSONValue::object({{"tenantId", "lokaal"}})).member("lesgroepIds")->isArray());
}

// An administrator lets a student of the tenant sign in with the password
// they chose; the student then signs in with it, holds the student's
// claim, role and records, and a second call sets a new password. What
// may not is refused and changes nothing.
TEST_F(LocalSignInTest, AnAdministratorLetsAPersonOfTheTenantSignIn) {
  signIn_->registerHandlers(backend_->localFunctions());
  const auto admin = signIn_->createAccount("Anna", "anna@example.org", "geheim123");
  const backend::DocumentReference school{backend_->database("lokaal").name(), "scholen/lokale-school"};
  // Builds a complete student record in which only the status and the address vary, the two things
  // on which the refusals below depend.
  const auto record = [&](const char* status, const char* email) {
    return backend::DocumentData{
        {"_fl_meta_", backend::DocumentValue(backend::DocumentValue::Map{{"env", backend::DocumentValue("production")},
                                                                         {"schema", backend::DocumentValue("leerlingen")},
                                                                         {"status", backend::DocumentValue(status)},
                                                                         {"locale", backend::DocumentValue("lokaal")}})},
        {"voornaam", backend::DocumentValue("Piet")},
        {"achternaam", backend::DocumentValue("Jansen")},
        {"email", backend::DocumentValue(email)},
        {"school", backend::DocumentValue(school)}};
  };
  backend::WriteBatch people;
  people.set(backend::DocumentPath("leerlingen/piet"), record("publish", " Piet@Example.org "));
  people.set(backend::DocumentPath("leerlingen/concept"), record("draft", "concept@example.org"));
  people.set(backend::DocumentPath("leerlingen/anna"), record("publish", "anna@example.org"));
  people.set(backend::DocumentPath("leerlingen/zonder"), record("publish", ""));
  backend_->trustedDatabase("lokaal").commit(people);
  auto& functions = backend_->functions();
  const auto request = [](const char* tenant, const char* collection, const char* person, const char* password) {
    return JSONValue::object(
        {{"tenantId", tenant}, {"collection", collection}, {"personId", person}, {"password", password}});
  };
  // Gives the error code, or nullopt when the call succeeds, so a request that wrongly goes
  // through also fails the comparison.
  const auto refusal = [&](const JSONValue& body) -> std::optional<backend::FunctionsErrorCode> {
    try {
      functions.call("setLocalPersonPassword", body);
    } catch (const backend::FunctionsError& error) {
      return error.code();
    }
    return std::nullopt;
  };
  using Code = backend::FunctionsErrorCode;
  // Each row differs in one respect from the request that succeeds further down: the password, the
  // collection, the person or the tenant. A draft and an unknown person give the same notFound,
  // while a published student without an address is an invalid argument.
  const std::pair<JSONValue, Code> refused[] = {
      {request("lokaal", "leerlingen", "piet", "kort"), Code::invalidArgument},
      {request("lokaal", "accounts", "piet", "een-goed-wachtwoord"), Code::invalidArgument},
      {request("lokaal", "leerlingen", "../piet", "een-goed-wachtwoord"), Code::invalidArgument},
      {request("lokaal", "leerlingen", "concept", "een-goed-wachtwoord"), Code::notFound},
      {request("lokaal", "leerlingen", "niemand", "een-goed-wachtwoord"), Code::notFound},
      {request("lokaal", "leerlingen", "zonder", "een-goed-wachtwoord"), Code::invalidArgument},
      // The installation's own account keeps its password.
      {request("lokaal", "leerlingen", "anna", "een-goed-wachtwoord"), Code::permissionDenied},
      {request("ander", "leerlingen", "piet", "een-goed-wachtwoord"), Code::permissionDenied},
  };
  for (const auto& [body, code] : refused) EXPECT_EQ(refusal(body), std::optional(code)) << body.jsonString();
  backend_->auth().signOut();
  // Piet's password in most of the refused rows is the one tried here. That it does not sign in
  // shows that none of those calls made a user on the way to its refusal.
  EXPECT_THROW(backend_->auth().signInWithEmailAndPassword("piet@example.org", "een-goed-wachtwoord"),
               backend::BackendError);
  // The function acts for whoever is signed in, so the administrator has to be back before the
  // request that should succeed.
  backend_->auth().signInWithEmailAndPassword("anna@example.org", "geheim123");
  EXPECT_EQ(backend_->auth().currentUser()->uid, admin);

  const auto answer = functions.call("setLocalPersonPassword", request("lokaal", "leerlingen", "piet", "een-goed-wachtwoord"));
  ASSERT_EQ(answer.flag("success"), true);
  const std::string uid = *answer.string("uid");
  EXPECT_EQ(backend_->auth().currentUser()->uid, admin) << "the administrator stays signed in";
  auto& central = backend_->trustedDatabase();
  const auto user = central.get(backend::DocumentPath("localUsers/" + uid));
  EXPECT_EQ(*user.get(backend::FieldPath("email"))->stringValue(), "piet@example.org");
  EXPECT_EQ(*user.get(backend::FieldPath("naam"))->stringValue(), "Piet Jansen");
  EXPECT_EQ(*user.get(backend::FieldPath("aangemaaktDoor"))->stringValue(), admin);
  const auto account = central.get(backend::DocumentPath("accounts/" + uid));
  // The account only refers to the student role by path. The next line checks that the role itself
  // exists in the tenant's database, since a reference alone would give no permissions.
  EXPECT_EQ(account.get(backend::FieldPath("permissions"))->referenceValue()->path, "permissies/leerling");
  EXPECT_TRUE(backend_->database("lokaal").get(backend::DocumentPath("permissies/leerling")).exists());
  EXPECT_EQ(backend_->database("lokaal").get(backend::DocumentPath("leerlingen/piet")).get(backend::FieldPath("heeftAccount"))->boolValue(),
            true);

  backend_->auth().signOut();
  backend_->auth().signInWithEmailAndPassword("piet@example.org", "een-goed-wachtwoord");
  const auto token = backend_->auth().idToken(true);
  EXPECT_EQ(token.claims.flag("leerling"), true);
  // Written as not equal to true, so that both an absent claim and a false one pass.
  EXPECT_NE(token.claims.flag("admin"), true);
  // A student lets nobody sign in.
  EXPECT_EQ(refusal(request("lokaal", "leerlingen", "piet", "nog-een-wachtwoord")), std::optional(Code::permissionDenied));
  // A browser sign-in carries the same claims.
  const auto code = signIn_->issueCode(uid, pkceChallenge(kVerifier));
  EXPECT_EQ(signIn_->redeem(code, kVerifier).string("tenantId"), "lokaal");

  // Again: a new password, the same user.
  backend_->auth().signOut();
  backend_->auth().signInWithEmailAndPassword("anna@example.org", "geheim123");
  // The same uid must come back. A new user for each password would cut Piet off from the records
  // kept under his first one.
  EXPECT_EQ(functions.call("setLocalPersonPassword", request("lokaal", "leerlingen", "piet", "nog-een-wachtwoord")).string("uid"),
            uid);
  backend_->auth().signOut();
  EXPECT_THROW(backend_->auth().signInWithEmailAndPassword("piet@example.org", "een-goed-wachtwoord"),
               backend::BackendError);
  EXPECT_EQ(backend_->auth().signInWithEmailAndPassword("piet@example.org", "nog-een-wachtwoord").uid, uid);
}

// Plays the browser's part over HTTP: open the page, post the form, follow the redirect's address
// by hand and redeem the code it carries.
TEST_F(LocalSignInTest, CompanionPageCreatesTheAccountAndRedirectsWithACode) {
  LocalCompanionServer server(*signIn_);
  // Registers the waiting app's port, state and challenge, and returns the secret that ties the
  // page and its form to this one sign-in.
  const std::string secret = server.beginSignIn(CompanionSignIn{4567, kState, pkceChallenge(kVerifier)});
  core::HttpClient http;
  core::HttpRequest list;
  list.url = server.tenantListURL();
  EXPECT_EQ(JSONValue::parse(http.send(list).body).member("tenants")->arrayValue()->size(), 1u);

  const std::string wait = "port=4567&state=" + kState + "&challenge=" + pkceChallenge(kVerifier) + "&secret=" + secret;
  core::HttpRequest page;
  page.url = server.origin() + "/desktop-koppelen?" + wait;
  const auto shown = http.send(page);
  EXPECT_EQ(shown.status, 200);
  EXPECT_NE(shown.body.find("name=\"name\""), std::string::npos) << "first start asks for the name";
  EXPECT_NE(shown.body.find("name=\"secret\" value=\"" + secret + "\""), std::string::npos) << "the form carries it";

  core::HttpRequest bad;
  // The state and the challenge are too short and the secret is absent. The page must answer 400
  // instead of showing a form.
  bad.url = server.origin() + "/desktop-koppelen?port=4567&state=short&challenge=x";
  EXPECT_EQ(http.send(bad).status, 400);

  core::HttpRequest post;
  post.method = "POST";
  post.url = server.origin() + "/desktop-koppelen";
  post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", server.origin()}};
  // The name field makes this the post of a first start, which creates the account. The at sign is
  // sent as %40, as form encoding requires.
  post.body = wait + "&tenant=lokaal&name=Anna&email=anna%40example.org&password=geheim123";
  const auto redirected = http.send(post);
  // The client hands back the 302 itself, which the test needs: nothing listens on port 4567, and
  // the code has to be read from the Location header.
  ASSERT_EQ(redirected.status, 302);
  const auto location = redirected.header("Location").value_or("");
  const std::string prefix = "http://127.0.0.1:4567/callback?state=" + kState + "&code=";
  // rfind with position 0 tests whether the location starts with the prefix. What follows the
  // prefix is the code, so the state has to come back unchanged before it.
  ASSERT_EQ(location.rfind(prefix, 0), 0u) << location;
  EXPECT_TRUE(signIn_->redeem(location.substr(prefix.size()), kVerifier).string("customToken"));

  // The account exists now, so the post carries no name and is a plain sign-in. A wrong password
  // shows the page again with a message, status 200, and sends no code to the app.
  post.body = wait + "&email=anna%40example.org&password=fout12345";
  const auto refused = http.send(post);
  EXPECT_EQ(refused.status, 200);
  EXPECT_NE(refused.body.find("onjuist"), std::string::npos);

  // A post that did not come from the app is refused before its password is
  // looked at.
  post.body = "port=app&state=" + kState + "&challenge=" + pkceChallenge(kVerifier) + "&secret=" + secret +
              "&email=anna%40example.org&password=geheim123";
  // The secret and the password are both right here, and only the port is not a number. A server
  // that checked the password first could answer with a redirect, so the 400 shows the order of
  // its checks.
  const auto foreign = http.send(post);
  EXPECT_EQ(foreign.status, 400);
  EXPECT_NE(foreign.body.find("Ongeldige aanvraag"), std::string::npos);
  EXPECT_EQ(foreign.header("Location"), std::nullopt);
}

// Guessing passwords of one account: a few mistakes cost nothing, then
// each failure doubles the wait before the next check; while it lasts
// even the right password is not checked. Another account is not held up,
// and a success clears the count.
TEST_F(LocalSignInTest, FailedPasswordsOfAnAccountWaitLongerEachTime) {
  signIn_->createAccount("Anna", "anna@example.org", "geheim123");
  signIn_->createAccount("Bram", "bram@example.org", "geheim456");
  // Returns nullopt when the password is accepted and the error code otherwise. This tells a wrong
  // password, unauthenticated, from one that was not checked because of the wait,
  // resourceExhausted.
  const auto refusedWith = [&](const std::string& email, const std::string& password) {
    try {
      signIn_->verifyPassword(email, password);
      return std::optional<backend::BackendErrorCode>();
    } catch (const backend::BackendError& error) {
      return std::optional<backend::BackendErrorCode>(error.code());
    }
  };
  using Code = backend::BackendErrorCode;
  // The clock stands still in this loop, so an unauthenticated answer each time means that no wait
  // has begun yet.
  for (int i = 0; i < LocalSignIn::kFreeFailures; ++i)
    EXPECT_EQ(refusedWith("anna@example.org", "raden" + std::to_string(i)), Code::unauthenticated) << i;
  std::chrono::seconds expected{1};
  // The waits are 1, 2, 4 and 8 seconds. In the round of 4 seconds the right password is still
  // refused after 3.999 seconds, and one more millisecond lets the next round's wrong password be
  // checked again.
  for (int round = 0; round < 4; ++round, expected *= 2) {
    // The capitals show that spelling the address differently does not start a separate count.
    EXPECT_EQ(refusedWith("ANNA@example.org", "raden"), Code::unauthenticated) << round;
    // An attempt refused by the wait adds nothing to it. Otherwise the next round could not start
    // after exactly the expected time.
    EXPECT_EQ(refusedWith("anna@example.org", "geheim123"), Code::resourceExhausted) << round;
    clock_.advance(expected - std::chrono::milliseconds(1));
    EXPECT_EQ(refusedWith("anna@example.org", "geheim123"), Code::resourceExhausted) << round;
    EXPECT_EQ(refusedWith("bram@example.org", "geheim456"), std::nullopt) << "another account is not held up";
    clock_.advance(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(refusedWith("anna@example.org", "geheim123"), std::nullopt);
  // The clock does not move after the success. With the old count still in place, the first
  // mistake would start a new wait and the second would give resourceExhausted.
  for (int i = 0; i < LocalSignIn::kFreeFailures; ++i)
    EXPECT_EQ(refusedWith("anna@example.org", "raden"), Code::unauthenticated) << "cleared by the success";
  EXPECT_EQ(refusedWith("anna@example.org", "geheim123"), std::nullopt);
}

// An account its administrator disabled does not sign in with its right
// password, and is not left signed in.
TEST_F(LocalSignInTest, ADisabledAccountDoesNotSignIn) {
  signIn_->createAccount("Anna", "anna@example.org", "geheim123");
  auto& central = backend_->trustedDatabase();
  const std::string uid = signIn_->verifyPassword("anna@example.org", "geheim123");
  const backend::DocumentPath account("accounts/" + uid);
  // setMerge changes only this field, so the account keeps its role and other data. The switch is
  // the text "No" or "Yes", not a boolean.
  central.commit(backend::WriteBatch().setMerge(account, {{"enabled", backend::DocumentValue("No")}}));
  // Ends the session of the earlier successful check, so that a user found signed in at the end
  // could only come from the refused attempt.
  backend_->auth().signOut();
  try {
    signIn_->verifyPassword("anna@example.org", "geheim123");
    ADD_FAILURE() << "a disabled account signed in";
  } catch (const backend::BackendError& error) {
    // The code differs from that of a wrong password: the password was right and the account
    // itself was refused.
    EXPECT_EQ(error.code(), backend::BackendErrorCode::permissionDenied) << error.what();
  }
  EXPECT_FALSE(backend_->auth().currentUser());
  // Enabling the account again is enough for the same password and uid to work, so the refusal
  // destroyed nothing.
  central.commit(backend::WriteBatch().setMerge(account, {{"enabled", backend::DocumentValue("Yes")}}));
  EXPECT_EQ(signIn_->verifyPassword("anna@example.org", "geheim123"), uid);
}

}  // namespace
}  // namespace corvane::foundation
