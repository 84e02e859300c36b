// The account model on the embedded backend: its load (providers, account
// record, employee record, schools, migration status), the account actions
// with their frame (busy, messages, identity check), the password change
// through the local identity, and the migration callables scripted on the
// backend's handler registry.
#include <gtest/gtest.h>

#include <mutex>

#include <QSignalSpy>
#include <QTest>

#include "account/account_model.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/gate.h"
#include "corvane/testing/temp_dir.h"
#include "session/auth_client.h"

namespace corvane::account {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

// The created account, the signed-in context and the seeded employee record all use this address,
// so they describe one person.
constexpr const char* kEmail = "anna@example.org";
// Has to meet the rule for new passwords too (at least 8 characters, a letter and a digit),
// because one test offers it as the new password and expects the "unchanged" message, not "too
// weak".
constexpr const char* kPassword = "geheim123";
// Serves as the context's tenant and tenant id, the stored sign-in tenant, the database name and
// the locale in the metadata. The identity check compares some of these, so they have to agree.
constexpr const char* kTenant = "lokaal";

// The expected Dutch text for a key, read from the same catalogues makeModel gives the model.
// Tests thus compare which message appears and keep working when its wording changes.
std::string nl(std::string_view key) { return foundation::TranslationCatalogs::shared().text(key, "nl"); }

// The metadata block stored under _fl_meta_ in each seeded record. Only the schema differs between
// records; it has no lastModifiedDate, which lets the save test prove that the model added one.
DocumentValue::Map meta(const std::string& schema) {
  return {{"locale", DocumentValue(kTenant)},
          {"env", DocumentValue("production")},
          {"schema", DocumentValue(schema)},
          {"status", DocumentValue("publish")},
          {"createdBy", DocumentValue("beheer")}};
}

// An auth whose user and providers the test sets; reload and unlink follow
// them. Password change is left to the interface's default: not served.
class ScriptedAuth final : public backend::Auth {
 public:
  // Empty until withProviders runs. The sign-in calls, reload and unlink dereference it without a
  // check, so a test has to fill it before the model uses this auth.
  std::optional<backend::User> user;
  std::optional<backend::User> currentUser() const override { return user; }
  backend::IdTokenResult idToken(bool, std::stop_token) override { return {}; }
  backend::User signInWithCustomToken(const std::string&, std::stop_token) override { return *user; }
  // Accepts whatever password it is given, so a model that confirms the current password this way
  // always gets past that step.
  backend::User signInWithEmailAndPassword(const std::string&, const std::string&, std::stop_token) override {
    return *user;
  }
  backend::User createUser(const std::string&, const std::string&, std::stop_token) override { return *user; }
  void signOut() override { user.reset(); }
  void sendPasswordResetEmail(const std::string&, std::stop_token) override {}
  void sendEmailVerification(std::stop_token) override {}
  backend::User reload(std::stop_token) override { return *user; }
  backend::User unlink(const std::string& provider, std::stop_token) override {
    // Changes the stored user itself, so a later currentUser or reload also shows the provider
    // gone. Unlinking a provider that is not there leaves the list as it was.
    std::erase_if(user->providerData, [&](const backend::UserInfo& info) { return info.providerId == provider; });
    return *user;
  }
  // Drops the listener: a change to the user made by a test is seen when the model next asks, not
  // through a notification.
  backend::ListenerRegistration addUserChangedListener(backend::UserChangedListener) override { return {}; }

  // Signs in a user with exactly these providers, each carrying the same uid and address. Passing
  // the fixture's uid keeps the user equal to the context's user.
  void withProviders(const std::string& uid, const std::vector<std::string>& providers) {
    // Assigning a new User also empties providerData, so a second call replaces the earlier
    // providers and does not add to them.
    user = backend::User{uid, kEmail, "Anna de Vries"};
    for (const auto& provider : providers) user->providerData.push_back({provider, uid, kEmail, std::nullopt});
  }
};

// Every test gets a new fixture, and with it an empty backend in its own temporary folder. The
// model works on background threads, so tests start something, wait for its signal and only then
// look at results.
class AccountModelTest : public ::testing::Test {
 protected:
  // The order matters: the account must exist before its uid can go into a custom token, and the
  // sign-in with that token leaves the user signed in with the employee claim when the test
  // begins.
  AccountModelTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path();
    local = backend::LocalBackend::open(config);
    // Created with a password, which is why a load on the local identity reports "password" as the
    // one provider.
    uid = local->auth().createUser(kEmail, kPassword).uid;
    // An employee, with the claim the backend's rules know them by.
    local->auth().signInWithCustomToken(local->createCustomToken(uid, JSONValue::object({{"medewerker", true}})));
    // The identity check reads this setting next to the user. It must equal the context's tenant
    // id, or loads end with the identity error, as one test below shows by changing it.
    signIns.set("native.authTenant", std::string(kTenant));
  }

  // The defaults describe an employee who may migrate from "demo". Passing nullopt as the source
  // leaves the session key out altogether, and the model then makes no status call.
  app::session::SignedInContext context(std::vector<std::string> roles = {"medewerker"},
                                        std::optional<std::string> migrationSource = "demo") const {
    app::session::SignedInContext c;
    c.uid = uid;
    c.email = kEmail;
    c.displayName = "Anna de Vries";
    c.tenant.tenant = kTenant;
    c.tenant.tenantId = kTenant;
    c.tenant.titel = "Lokaal";
    c.realRoles = std::move(roles);
    if (migrationSource) c.session.tenant["gebruikerMigratieBron"] = DocumentValue(*migrationSource);
    return c;
  }

  // Builds a model whose services lead to the local backend. The lambdas capture the fixture, and
  // a passed auth is kept as a plain pointer, so both have to outlive the model.
  std::unique_ptr<AccountModel> makeModel(app::session::SignedInContext c, backend::Auth* auth = nullptr) {
    AccountModel::Services services;
    services.auth = auth != nullptr ? auth : &local->auth();
    // Needs services.auth to be set already, and reads the uid and tenant id from the context
    // before the last line moves it away.
    services.ownerSignedIn = app::session::ownerSignedInCheck(*services.auth, signIns, {c.uid, c.tenant.tenantId});
    services.database = [this](const std::string& name) -> backend::DocumentDatabase& { return local->database(name); };
    // Records the name before calling, so a call that fails or finds no handler is still counted
    // in `calls`.
    services.call = [this](const std::string& name, const JSONValue& payload, double timeout, std::stop_token stop) {
      {
        // The inner block releases the lock before the call itself. A handler that blocks on a
        // gate therefore does not stop another worker from recording its own call.
        std::lock_guard lock(callsMutex);
        calls.push_back(name);
      }
      backend::CallOptions options;
      // The model gives seconds and the backend takes milliseconds: 1.5 becomes 1500. The cast
      // drops any remaining fraction of a millisecond.
      options.timeout = std::chrono::milliseconds(static_cast<long>(timeout * 1000));
      return local->functions().call(name, payload, options, stop);
    };
    services.text = [](std::string_view key, const foundation::TextParams& params) {
      return foundation::TranslationCatalogs::shared().text(key, "nl", params);
    };
    // Fixed to Dutch; this value comes back as "language" in the payload of the password mail.
    services.language = [] { return std::string("nl"); };
    services.webOrigin = "https://web.example.org";
    return std::make_unique<AccountModel>(std::move(c), std::move(services));
  }

  // Scripts the answer of one backend function and keeps what the model sent to it. Tests call
  // this again with the same name to give the next case a different answer.
  void handle(const std::string& name, std::function<JSONValue(const JSONValue&)> answer) {
    local->localFunctions().registerHandler(
        name, [this, name, answer](const JSONValue& data, const backend::CallContext&) {
          // Held while the answer runs as well, so an answer must not lock `mutex` itself, and two
          // calls to scripted handlers run one after the other.
          std::lock_guard lock(mutex);
          // Overwrites the previous payload, so after several calls only the last one can be
          // checked.
          payloads[name] = data;
          return answer(data);
        });
  }

  // The assertions here leave only this helper, not the test that called it; a failure is recorded
  // and the test goes on.
  static void loadAndWait(AccountModel& model) {
    // The spy is attached before load() starts, so the signal cannot slip by unnoticed.
    QSignalSpy done(&model, &AccountModel::loaded);
    model.load();
    // load() has to raise the flag before it returns, not later from the worker.
    ASSERT_TRUE(model.loading());
    // Runs the event loop, which lets results from the worker reach the model, and gives up after
    // 10 seconds.
    ASSERT_TRUE(done.wait(10000));
    ASSERT_FALSE(model.loading());
  }

  // Only for actions that really start: a call refused on the spot, such as a password change with
  // a weak password, never makes the model busy and would fail here.
  static void waitForAction(AccountModel& model, const std::function<void()>& start) {
    QSignalSpy done(&model, &AccountModel::actionFinished);
    start();
    ASSERT_TRUE(model.busy());
    ASSERT_TRUE(done.wait(10000));
    ASSERT_FALSE(model.busy());
  }

  // The tenant's schools and the employee's record, as its administration
  // stores them.
  void seedEmployee() {
    auto& db = local->trustedDatabase(kTenant);
    backend::WriteBatch batch;
    // With a place name the label becomes "Noord - Delft"; the next school has none and is shown
    // by its name alone.
    batch.set(DocumentPath("scholen/s1"), {{"naam", DocumentValue("Noord")}, {"plaatsnaam", DocumentValue("Delft")},
                                           {"_fl_meta_", DocumentValue(meta("scholen"))}});
    batch.set(DocumentPath("scholen/s2"), {{"naam", DocumentValue("Atheneum")}, {"_fl_meta_", DocumentValue(meta("scholen"))}});
    // Exists in the tenant but is missing from the employee's list below, which separates what an
    // employee may choose from what a board administrator may.
    batch.set(DocumentPath("scholen/s3"), {{"naam", DocumentValue("Elders")}, {"_fl_meta_", DocumentValue(meta("scholen"))}});
    // The main location is s1 and the permitted ones are s1 and s2. They are stored as document
    // references, the form the save test expects to find again.
    batch.set(DocumentPath("medewerkers/m1"),
              {{"email", DocumentValue(kEmail)},
               {"hoofdvestiging", DocumentValue(DocumentReference{kTenant, "scholen/s1"})},
               {"alleVestigingen", DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{kTenant, "scholen/s1"}),
                                                                      DocumentValue(DocumentReference{kTenant, "scholen/s2"})})},
               {"_fl_meta_", DocumentValue(meta("medewerkers"))}});
    db.commit(batch);
  }

  // Declared before the members that use its path: members are built in this order and destroyed
  // in reverse, so the backend is gone before the folder is.
  corvane::testing::TempDir temp;
  // Where the window keeps the sign-in tenant.
  foundation::SettingsStore signIns{temp.path() / "sign-in-settings.json"};
  std::unique_ptr<backend::LocalBackend> local;
  std::string uid;
  // The backend calls by name, from the model's workers (two loads may
  // run side by side); read once they have ended.
  std::mutex callsMutex;
  std::vector<std::string> calls;
  std::mutex mutex;
  // The last payload per function name, written by handlers on worker threads; take `mutex` to
  // read it.
  std::map<std::string, JSONValue> payloads;
};

// Without the application's lookup the model reads the shipped catalogues
// in its interface language: a German or French user reads their own
// language, parameters filled in, and a key nobody has comes back as is.
TEST_F(AccountModelTest, TextsComeFromTheCataloguesInTheInterfaceLanguage) {
  // One lookup: language, key and parameters, with the text expected back. The French row shows
  // {{source}} replaced by "Demo", and the last row an unknown key returned unchanged.
  struct Case {
    const char* language;
    const char* key;
    QVariantMap params;
    QString expected;
  };
  const Case cases[] = {
      {"nl", "NATIVE.ACCOUNT.PASSWORD_CHANGED", {}, "Je wachtwoord is gewijzigd."},
      {"en", "NATIVE.ACCOUNT.PASSWORD_CHANGED", {}, "Your password has been changed."},
      {"de", "NATIVE.ACCOUNT.PASSWORD_CHANGED", {}, "Dein Passwort wurde geändert."},
      {"fr", "SHARED.ACCOUNT.MIGRATION_DESC", {{"source", "Demo"}},
       "Transférez les données de votre ancien compte dans Demo vers ce compte."},
      {"de", "SHARED.ACCOUNT.NOT_A_KEY", {}, "SHARED.ACCOUNT.NOT_A_KEY"},
  };
  for (const auto& c : cases) {
    // Leaves `text` unset on purpose; that is what sends the model to the catalogues itself. A
    // lookup needs neither a database nor a load.
    AccountModel::Services services;
    services.auth = &local->auth();
    services.language = [language = std::string(c.language)] { return language; };
    AccountModel model(context(), std::move(services));
    EXPECT_EQ(model.t(c.key, c.params), c.expected) << c.language << " " << c.key;
  }
}

// Gives each source of a load something recognisable, so a value that turns up in the wrong place
// is noticed: "diduv" comes only from the account record, "processing" only from the status call.
TEST_F(AccountModelTest, LoadReadsProvidersMigrationsStatusAndTheEmployeesSchools) {
  seedEmployee();
  local->database().commit(backend::WriteBatch().set(
      DocumentPath("accounts/" + uid),
      {{"migratieBronnen", DocumentValue(DocumentValue::Array{DocumentValue(DocumentValue::Map{{"sourceTenant", DocumentValue("diduv")}})})}}));
  // The job names the same source as the context's default, "demo".
  handle("getGebruikerMigratieStatus", [](const JSONValue&) {
    return JSONValue::object({{"job", JSONValue::object({{"status", "processing"}, {"sourceTenant", "demo"}})}});
  });
  auto model = makeModel(context());
  loadAndWait(*model);
  EXPECT_EQ(model->error(), "");
  EXPECT_EQ(model->providers(), std::set<std::string>{"password"});
  EXPECT_EQ(model->migratedSources(), std::set<std::string>{"diduv"});
  EXPECT_EQ(model->migrationStatus(), "processing");
  EXPECT_FALSE(model->migrationCompleted());
  // Two of the three seeded schools, since s3 is not in the employee's list.
  ASSERT_EQ(model->schools().size(), 2u);
  // Atheneum comes first although the record lists s1 before s2: the expected order follows the
  // labels.
  EXPECT_EQ(model->schools()[0], (School{"s2", "Atheneum"}));
  EXPECT_EQ(model->schools()[1], (School{"s1", "Noord - Delft"}));
  // The chosen and the saved school start out equal, so there is nothing to save yet.
  EXPECT_EQ(model->schoolID(), "s1");
  EXPECT_EQ(model->savedSchoolID(), "s1");
  EXPECT_TRUE(model->showsMainLocation());
  EXPECT_TRUE(model->showsMigration());
}

// Same seeded data, different roles: the role alone decides how many schools the model offers.
TEST_F(AccountModelTest, ABoardAdministratorGetsEverySchoolAndAStudentNoEmployeeRead) {
  seedEmployee();
  auto board = makeModel(context({"medewerker", "badmin"}, std::nullopt));
  loadAndWait(*board);
  EXPECT_EQ(board->schools().size(), 3u);
  EXPECT_TRUE(calls.empty());  // no migration source: no status call

  auto student = makeModel(context({"leerling"}, std::nullopt));
  loadAndWait(*student);
  // The seeded employee record carries this user's address as well, so the empty list shows that
  // the student's role keeps it from being used.
  EXPECT_TRUE(student->schools().empty());
  EXPECT_FALSE(student->hasProfileRecord());
  EXPECT_FALSE(student->showsMainLocation());
}

// A load has to end with the identity message and without data when the signed-in user, or the
// tenant they signed in to, differs from the context.
TEST_F(AccountModelTest, LoadFailsClearlyWhenTheBackendUserIsNotTheContextsUser) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Empty means that the fixture's own uid is kept.
    std::string contextUid;
  } cases[] = {
      {"another user", [] {}, "iemand-anders"},
      {"the same user under another sign-in tenant", [this] { signIns.set("native.authTenant", std::string("andere")); }, ""},
      {"signed out", [this] { local->auth().signOut(); }, ""},
  };
  for (auto& c : cases) {
    // The rows share one backend and one settings file, so what a row arranges remains for the
    // rows after it. The first row therefore changes nothing, and signing out comes last.
    c.arrange();
    auto ctx = context();
    if (!c.contextUid.empty()) ctx.uid = c.contextUid;
    auto model = makeModel(ctx);
    loadAndWait(*model);
    EXPECT_EQ(model->error().toStdString(), nl("NATIVE.ACCOUNT.IDENTITY_CHANGED")) << c.name;
    EXPECT_TRUE(model->providers().empty()) << c.name;
  }
}

// The password row offers a mail when no password is linked and nothing when one is. A federated
// row offers to link when absent and to unlink when present, unless it is the only method left.
TEST_F(AccountModelTest, EachKindOfProviderGetsItsOwnRowAction) {
  struct Case {
    std::vector<std::string> providers;
    std::vector<std::string> actions;  // password, Google, Microsoft rows
  } cases[] = {
      {{"password"}, {"", "link", "link"}},
      {{"google.com"}, {"sendLink", "onlyMethod", "link"}},
      {{"google.com", "microsoft.com"}, {"sendLink", "unlink", "unlink"}},
      {{"password", "google.com"}, {"", "unlink", "link"}},
      {{"microsoft.com"}, {"sendLink", "link", "onlyMethod"}},
  };
  for (const auto& c : cases) {
    // A new auth for each row, declared before the model so that it is destroyed after it.
    ScriptedAuth auth;
    auth.withProviders(uid, c.providers);
    auto model = makeModel(context(), &auth);
    loadAndWait(*model);
    std::vector<std::string> actions;
    for (const QVariant& row : model->loginMethods()) actions.push_back(row.toMap()["action"].toString().toStdString());
    EXPECT_EQ(actions, c.actions) << c.providers.front();
  }
}

// With two methods linked either may go; once one is left, it has to stay.
TEST_F(AccountModelTest, UnlinkingOneOfTwoFederatedMethodsLeavesTheOtherAsTheOnlyOne) {
  ScriptedAuth auth;
  auth.withProviders(uid, {"google.com", "microsoft.com"});
  auto model = makeModel(context(), &auth);
  loadAndWait(*model);
  waitForAction(*model, [&] { model->unlink("google.com"); });
  EXPECT_EQ(model->providers(), std::set<std::string>{"microsoft.com"});
  EXPECT_FALSE(model->canUnlink("microsoft.com"));
  // Calls unlink although canUnlink already says no. The action still starts, then ends in an
  // error with the provider kept, so the rule does not depend on the view hiding its button.
  waitForAction(*model, [&] { model->unlink("microsoft.com"); });
  EXPECT_EQ(model->error().toStdString(), nl("NATIVE.ACCOUNT.IDENTITY_CHANGED"));
  EXPECT_EQ(model->providers(), std::set<std::string>{"microsoft.com"});
}

// Checks the outcome in the backend too, not only in the model's messages.
TEST_F(AccountModelTest, ThePasswordChangesThroughTheLocalIdentity) {
  auto model = makeModel(context());
  loadAndWait(*model);
  QSignalSpy finished(model.get(), &AccountModel::passwordChangeFinished);
  waitForAction(*model, [&] { EXPECT_TRUE(model->changePassword(kPassword, "nieuwGeheim42", "nieuwGeheim42")); });
  // By the time actionFinished has arrived, the password's own signal must have been sent, exactly
  // once.
  ASSERT_EQ(finished.count(), 1);
  EXPECT_TRUE(finished.first().first().toBool());
  EXPECT_EQ(model->success().toStdString(), nl("NATIVE.ACCOUNT.PASSWORD_CHANGED"));
  EXPECT_EQ(model->error(), "");
  // Signing out first makes the two sign-ins below depend on the stored password alone: the old
  // one throws, the new one leads to the same uid.
  local->auth().signOut();
  EXPECT_THROW(local->auth().signInWithEmailAndPassword(kEmail, kPassword), backend::BackendError);
  EXPECT_EQ(local->auth().signInWithEmailAndPassword(kEmail, "nieuwGeheim42").uid, uid);
}

TEST_F(AccountModelTest, AWrongCurrentPasswordIsSaidPlainlyAndChangesNothing) {
  auto model = makeModel(context());
  loadAndWait(*model);
  QSignalSpy finished(model.get(), &AccountModel::passwordChangeFinished);
  // changePassword returns true here because the form itself is in order; that the current
  // password is wrong only becomes known later and arrives as false in the signal.
  waitForAction(*model, [&] { EXPECT_TRUE(model->changePassword("verkeerd99", "nieuwGeheim42", "nieuwGeheim42")); });
  ASSERT_EQ(finished.count(), 1);
  EXPECT_FALSE(finished.first().first().toBool());
  EXPECT_EQ(model->error().toStdString(), nl("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT"));
  EXPECT_EQ(model->success(), "");
  local->auth().signOut();
  // The old password still works, so the failed attempt stored nothing.
  EXPECT_EQ(local->auth().signInWithEmailAndPassword(kEmail, kPassword).uid, uid);
}

// These checks run before anything starts: the call returns false, the model never becomes busy
// and the message is there at once.
TEST_F(AccountModelTest, AWeakOrMismatchedNewPasswordIsRefusedBeforeAnyCall) {
  // Each row breaks one rule: "kort1" has 5 characters, the confirmation ends in 24 instead of 42,
  // the current password is empty, or the new one equals the current one.
  struct Case {
    const char *current, *next, *confirmation, *key;
  } cases[] = {
      {kPassword, "kort1", "kort1", "NATIVE.ACCOUNT.PASSWORD_TOO_WEAK"},
      {kPassword, "nieuwGeheim42", "nieuwGeheim24", "NATIVE.ACCOUNT.PASSWORD_MISMATCH"},
      {"", "nieuwGeheim42", "nieuwGeheim42", "NATIVE.ACCOUNT.PASSWORD_CURRENT_MISSING"},
      {kPassword, kPassword, kPassword, "NATIVE.ACCOUNT.PASSWORD_UNCHANGED"},
  };
  // One model serves all rows, so each refusal also has to replace the message of the row before
  // it.
  auto model = makeModel(context());
  for (const auto& c : cases) {
    EXPECT_FALSE(model->changePassword(c.current, c.next, c.confirmation)) << c.key;
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->error().toStdString(), nl(c.key));
  }
  local->auth().signOut();
  EXPECT_EQ(local->auth().signInWithEmailAndPassword(kEmail, kPassword).uid, uid);
}

TEST_F(AccountModelTest, APasswordChangeNothingServesShowsItsClearError) {
  ScriptedAuth auth;  // proves the current password but cannot set a new one
  auth.withProviders(uid, {"password"});
  auto model = makeModel(context(), &auth);
  // No load comes first: a password change does not depend on loaded data.
  waitForAction(*model, [&] { model->changePassword(kPassword, "nieuwGeheim42", "nieuwGeheim42"); });
  EXPECT_EQ(model->error().toStdString(), nl("NATIVE.ACCOUNT.NOT_AVAILABLE"));
}

// Only the boolean true counts as success. A refusal shows the backend's own message, and the
// string "true" is no success and, having no message, gives the general error.
TEST_F(AccountModelTest, LoginMailsSendTheirPayloadAndMapTheAnswer) {
  auto model = makeModel(context());
  loadAndWait(*model);
  struct Case {
    JSONValue answer;
    std::string success, error;
  } cases[] = {
      {JSONValue::object({{"success", true}}), nl("SHARED.ACCOUNT.PASSWORD_RESET_SENT"), ""},
      {JSONValue::object({{"success", false}, {"message", "Te veel aanvragen"}}), "", "Te veel aanvragen"},
      {JSONValue::object({{"success", "true"}}), "", nl("COMMON.ERROR")},
  };
  for (const auto& c : cases) {
    handle("sendPasswordReset", [answer = c.answer](const JSONValue&) { return answer; });
    // false asks for the mail to set a password, true for a sign-in link.
    waitForAction(*model, [&] { model->sendLoginEmail(false); });
    // Both messages are compared in every row, so a success left over from the previous action
    // would fail the second row.
    EXPECT_EQ(model->success().toStdString(), c.success);
    EXPECT_EQ(model->error().toStdString(), c.error);
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(payloads["sendPasswordReset"],
            JSONValue::object({{"email", kEmail}, {"tenantId", kTenant}, {"language", "nl"}}));
}

TEST_F(AccountModelTest, ASignInLinkIsNotSentWhileThePasswordMethodIsLinkedAndAMissingServiceIsSaid) {
  auto model = makeModel(context());
  loadAndWait(*model);
  // The load has already recorded its migration status call; without this the check for no calls
  // would fail.
  calls.clear();
  // The action starts and ends normally but stays silent: no call, no success and no error.
  waitForAction(*model, [&] { model->sendLoginEmail(true); });
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(model->success(), "");
  EXPECT_EQ(model->error(), "");

  // Nothing on this installation serves the password mail.
  waitForAction(*model, [&] { model->sendLoginEmail(false); });
  EXPECT_EQ(model->error().toStdString(), nl("NATIVE.ACCOUNT.NOT_AVAILABLE"));
}

// The answer holds one known source and one unknown; only "demo" may reach the list.
TEST_F(AccountModelTest, MigrationSourcesAreCheckedAndFiltered) {
  handle("checkBeschikbareGebruikerMigratieBronnen", [](const JSONValue&) {
    return JSONValue::object(
        {{"bronnen", JSONValue::array({JSONValue::object({{"tenant", "demo"}, {"email", "anna@demo.nl"}, {"aantalChats", 4}}),
                                       JSONValue::object({{"tenant", "elders"}})})}});
  });
  auto model = makeModel(context());
  // Tells "not looked yet" apart from "looked and found nothing", which an empty list alone cannot
  // do.
  EXPECT_FALSE(model->checkedSources());
  waitForAction(*model, [&] { model->checkMigrationSources(); });
  EXPECT_TRUE(model->checkedSources());
  ASSERT_EQ(model->sources().size(), 1u);
  const QVariantMap row = model->sourceList().front().toMap();
  EXPECT_EQ(row["email"].toString(), "anna@demo.nl");
  // The number 4 in the answer reaches the row as text, and the file count, which the answer
  // leaves out, becomes "0".
  EXPECT_EQ(row["chats"].toString(), "4");
  EXPECT_EQ(row["files"].toString(), "0");
  EXPECT_EQ(row["label"].toString().toStdString(), nl("SHARED.ACCOUNT.MIGRATION_SOURCE_DEMO"));
  std::lock_guard lock(mutex);
  EXPECT_EQ(payloads["checkBeschikbareGebruikerMigratieBronnen"], JSONValue::object());
}

// `started` is what the signal reports and `migrated` what migrationCompleted says. Only
// "completed" sets the latter, and an answer without a status still counts as started.
TEST_F(AccountModelTest, AStartedMigrationReportsItsStatus) {
  struct Case {
    JSONValue answer;
    bool started;
    std::string status, success;
    bool migrated;
  } cases[] = {
      {JSONValue::object({{"status", "completed"}}), true, "completed", nl("SHARED.ACCOUNT.MIGRATION_COMPLETED"), true},
      {JSONValue::object({{"status", "processing"}}), true, "processing", nl("SHARED.ACCOUNT.MIGRATION_STARTED"), false},
      {JSONValue::object({{"status", "failed"}}), false, "failed", nl("SHARED.ACCOUNT.MIGRATION_STARTED"), false},
      {JSONValue::object(), true, "", nl("SHARED.ACCOUNT.MIGRATION_STARTED"), false},
  };
  for (const auto& c : cases) {
    handle("startGebruikerMigratie", [answer = c.answer](const JSONValue&) { return answer; });
    // A new model for each row, so no status or completion carries over from the one before.
    auto model = makeModel(context());
    QSignalSpy finished(model.get(), &AccountModel::migrationStartFinished);
    waitForAction(*model, [&] {
      model->startMigration("demo", {{"profiel", true}, {"chats", false}, {"bestanden", true}, {"assistenten", true}});
    });
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toBool(), c.started) << c.status;
    EXPECT_EQ(model->migrationStatus().toStdString(), c.status);
    EXPECT_EQ(model->success().toStdString(), c.success);
    EXPECT_EQ(model->migrationCompleted(), c.migrated);
  }
  std::lock_guard lock(mutex);
  // Choices that are switched off are sent as false, not left out: chats is in the payload.
  EXPECT_EQ(payloads["startGebruikerMigratie"],
            JSONValue::object({{"sourceTenant", "demo"},
                               {"keuzes", JSONValue::object({{"assistenten", true}, {"bestanden", true}, {"chats", false},
                                                             {"profiel", true}})}}));
}

// A refusal by the backend shows the backend's own words; a function nobody serves gives the
// general "not available" text.
TEST_F(AccountModelTest, ARefusedOrUnservedMigrationSaysWhyAndKeepsTheStatus) {
  struct Case {
    bool served;
    std::string error;
  } cases[] = {{true, "Je hebt geen eerder account"}, {false, nl("NATIVE.ACCOUNT.NOT_AVAILABLE")}};
  for (const auto& c : cases) {
    // Clears the handler of the previous row, so that the second row really finds none.
    local->localFunctions().unregisterHandler("startGebruikerMigratie");
    if (c.served)
      handle("startGebruikerMigratie", [](const JSONValue&) -> JSONValue {
        throw FunctionsError(FunctionsErrorCode::permissionDenied, "Je hebt geen eerder account");
      });
    auto model = makeModel(context());
    QSignalSpy finished(model.get(), &AccountModel::migrationStartFinished);
    waitForAction(*model, [&] { model->startMigration("demo", {{"profiel", true}}); });
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(model->error().toStdString(), c.error);
    // Still empty, as in a new model: a failed start must not look like a migration with a status.
    EXPECT_EQ(model->migrationStatus(), "");
  }
}

TEST_F(AccountModelTest, ASecondActionWhileOneRunsChangesNothing) {
  corvane::testing::Gate gate;
  // The handler waits at the gate, which keeps the first action running for certain while the
  // others are tried; no timing is involved.
  handle("checkBeschikbareGebruikerMigratieBronnen", [&](const JSONValue&) {
    gate.pass();
    return JSONValue::object({{"bronnen", JSONValue::array()}});
  });
  auto model = makeModel(context());
  QSignalSpy done(model.get(), &AccountModel::actionFinished);
  model->checkMigrationSources();
  ASSERT_TRUE(model->busy());
  // Attached after the first action has started, so only signals caused by the refused calls would
  // be counted.
  QSignalSpy messages(model.get(), &AccountModel::messagesChanged);
  model->startMigration("demo", {{"profiel", true}});
  model->sendLoginEmail(false);
  EXPECT_FALSE(model->changePassword(kPassword, "nieuwGeheim42", "nieuwGeheim42"));
  // A load is turned away as well while an action runs, not just a second action.
  model->load();
  EXPECT_FALSE(model->loading());
  EXPECT_EQ(messages.count(), 0);
  gate.open();
  ASSERT_TRUE(done.wait(10000));
  // Leaves the event loop running a little longer, so that a second actionFinished from one of the
  // refused calls would still be caught.
  QTest::qWait(50);
  EXPECT_EQ(done.count(), 1);
  EXPECT_TRUE(model->checkedSources());
  EXPECT_TRUE(model->sources().empty());
}

// Two loads that overlap keep `loading` until the last of them ends: the
// first one to end does not say the other is done.
TEST_F(AccountModelTest, LoadingHoldsUntilTheLastOverlappingLoadEnds) {
  corvane::testing::Gate gate;
  // Both loads ask for the status and are held here, so neither can end before the second has
  // begun.
  handle("getGebruikerMigratieStatus", [&](const JSONValue&) {
    gate.pass();
    return JSONValue::object({{"job", JSONValue::object({{"status", "processing"}, {"sourceTenant", "demo"}})}});
  });
  auto model = makeModel(context());
  std::vector<bool> atEnd;
  // Reads the flag at the moment each load ends; checking afterwards would show only the final
  // value.
  QObject::connect(model.get(), &AccountModel::loaded, [&] { atEnd.push_back(model->loading()); });
  QSignalSpy loading(model.get(), &AccountModel::loadingChanged);
  model->load();
  model->load();
  EXPECT_TRUE(model->loading());
  gate.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return atEnd.size() == 2; }, 10000));
  // The first end still sees loading as true because the other load is open; the second sees
  // false.
  EXPECT_EQ(atEnd, (std::vector<bool>{true, false}));
  // One change to true and one to false for the pair, not two for each load.
  EXPECT_EQ(loading.count(), 2);
  EXPECT_EQ(model->migrationStatus(), "processing");
}

// Goes from the cases where saving does nothing to the one that writes, then reads the record back
// from the database.
TEST_F(AccountModelTest, SavingTheMainLocationWritesTheReferenceAndOnlyTheModifiedDate) {
  seedEmployee();
  auto model = makeModel(context());
  loadAndWait(*model);
  model->saveMainLocation();  // unchanged: nothing runs
  EXPECT_FALSE(model->busy());
  // s3 does exist in the tenant, so what stops the save is the user's own list and not a missing
  // school.
  model->setSchoolID("s3");  // not one of the user's schools
  model->saveMainLocation();
  EXPECT_FALSE(model->busy());
  model->setSchoolID("s2");
  waitForAction(*model, [&] { model->saveMainLocation(); });
  EXPECT_EQ(model->error(), "");
  EXPECT_EQ(model->savedSchoolID(), "s2");
  EXPECT_EQ(model->success().toStdString(), nl("APP_MESSAGES.M_F16D47AEA4AE"));
  // Read straight from the database, past the model, to see what was really stored.
  const auto stored = local->database(kTenant).get(DocumentPath("medewerkers/m1"));
  ASSERT_TRUE(stored.exists());
  const auto* main = stored.get("hoofdvestiging");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->referenceValue(), nullptr);
  EXPECT_EQ(main->referenceValue()->path, "scholen/s2");
  // The seeded metadata had no such date, so it comes from the save. That the schema is still
  // there shows the metadata was updated in place and not replaced by a map with only the date.
  EXPECT_NE(stored.get("_fl_meta_.lastModifiedDate"), nullptr);
  ASSERT_NE(stored.get("_fl_meta_.schema"), nullptr);
  EXPECT_EQ(*stored.get("_fl_meta_.schema")->stringValue(), "medewerkers");
}

}  // namespace
}  // namespace corvane::account
