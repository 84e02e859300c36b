/*
 * Runs the shared backend behaviour suite against LocalBackend and then tests what is particular
 * to keeping everything in one local folder. The harness wraps a LocalBackend for the suite and
 * can close and reopen it. The other backend tests use a fixture whose temporary folder and manual
 * clock outlive each backend, so a test can open, close and reopen the same data at a chosen time.
 * Many of them go behind the backend's back: they close it, change the SQLite rows or the files
 * directly, open it again and check which error code comes out and what is left on disk. The later
 * tests hold commits at their flush, overfill the document cache and compare kept query answers
 * with those of a fresh connection.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "../src/local/local_auth.h"
#include "../src/local/local_document_database.h"
#include "../src/local/local_object_storage.h"
#include "backend_test_support.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"

namespace corvane::backend::testing {
namespace {

using core::JSONValue;

// Adapts LocalBackend to the interface the shared suite drives. The harness keeps the folder and
// the handlers itself, because both must outlast the backend object that restart() throws away.
class LocalHarness final : public BackendHarness {
 public:
  explicit LocalHarness(std::filesystem::path folder) : folder_(std::move(folder)) { open(); }

  // The reference is good until the next restart(), which destroys the backend it points to; a
  // test has to ask again afterwards.
  Backend& backend() override { return *backend_; }
  void registerCallable(const std::string& name, TestCallable handler) override {
    // Copy first, move second: the map keeps its own copy for later restarts, and the parameter is
    // then given up to adapt(). In the other order the map would store a moved-from handler.
    handlers_[name] = handler;
    backend_->localFunctions().registerHandler(name, adapt(std::move(handler)));
  }
  std::string customToken(const std::string& uid, const JSONValue& claims) override {
    return backend_->createCustomToken(uid, claims);
  }
  void restart() override {
    // The old backend is destroyed before the new one opens. Assigning straight from open() would
    // have two backends on the same folder for a moment, which is not what a restart looks like.
    backend_.reset();
    open();
  }

 private:
  // Bridges the two handler signatures: of the call context, just sendPartial is passed on. Tests
  // that need the user or the stop token register with localFunctions() directly.
  static CallableHandler adapt(TestCallable handler) {
    return [handler = std::move(handler)](const JSONValue& data, const CallContext& context) {
      return handler(data, context.sendPartial);
    };
  }
  void open() {
    BackendConfig config;
    config.dataFolder = folder_;
    backend_ = LocalBackend::open(config);
    // Handlers live in the process and not in the folder, so a newly opened backend is given each
    // one again. They are copied, not moved, since the next restart needs them too.
    for (const auto& [name, handler] : handlers_) backend_->localFunctions().registerHandler(name, adapt(handler));
  }

  std::filesystem::path folder_;
  std::map<std::string, TestCallable> handlers_;
  std::unique_ptr<LocalBackend> backend_;
};

// Pairs a label with a function that builds a harness on a given folder, so the suite can make as
// many harnesses as it needs without knowing the backend type.
BackendFactory localBackendFactory() {
  return {"Local", [](const std::filesystem::path& folder) -> std::unique_ptr<BackendHarness> {
            return std::make_unique<LocalHarness>(folder);
          }};
}

// The suite is parameterised by factory; this runs it once, with the local one. backendFactoryName
// turns the parameter into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Local, BackendBehaviourTest, ::testing::Values(localBackendFactory()),
                         backendFactoryName);

// ---- local-only behaviour ---------------------------------------------------

class LocalBackendTest : public ::testing::Test {
 protected:
  // Each call gives an independent backend on the same folder and the same clock. A test simulates
  // a restart by letting one go out of scope and calling this again, and gets a second connection
  // by calling it while the first is still alive.
  std::unique_ptr<LocalBackend> open() {
    BackendConfig config;
    config.dataFolder = folder_.path();
    config.clock = &clock_;
    return LocalBackend::open(config);
  }
  std::filesystem::path backendFolder() const { return folder_.path() / "backend"; }

  // Both members belong to the fixture and not to a backend, so they outlive the backends a test
  // body holds. The configuration takes the clock by pointer, and time a test has advanced stays
  // advanced across a reopen.
  TempFolder folder_;
  core::ManualClock clock_;
};

TEST_F(LocalBackendTest, StoredFilesArePrivate) {
  auto backend = open();
  backend->storage().putBytes("a/b.txt", core::byteView("x"));
  (void)backend->createCustomToken("u1", JSONValue::object());  // the secret is made with the first token
  // The modes are octal: 0700 lets the owner alone list and enter a folder, 0600 lets the owner
  // alone read and write a file. The object and the token are made first so that there are files
  // to look at.
  EXPECT_EQ(modeOf(backendFolder()), 0700u);
  EXPECT_EQ(modeOf(backendFolder() / "objects"), 0700u);
  EXPECT_EQ(modeOf(backendFolder() / "secret.key"), 0600u);
  EXPECT_EQ(modeOf(backendFolder() / "backend.sqlite"), 0600u);
  for (const auto& entry : std::filesystem::directory_iterator(backendFolder() / "objects"))
    EXPECT_EQ(modeOf(entry.path()), 0600u);
}

TEST_F(LocalBackendTest, SecretIsKeptAcrossRestartsSoTokensStayValid) {
  std::string token;
  {
    // The inner scope ends the first backend, so the second one below can only know the secret
    // from the file. Had it made a new one, the signature of the old token would no longer verify.
    auto backend = open();
    token = backend->createCustomToken("u1", JSONValue::object());
  }
  // The length is checked on disk because a secret of another size counts as corrupt; see the test
  // with the wrong-sized secret.
  EXPECT_EQ(std::filesystem::file_size(backendFolder() / "secret.key"), 32u);
  auto backend = open();
  EXPECT_EQ(backend->auth().signInWithCustomToken(token).uid, "u1");
}

TEST_F(LocalBackendTest, TokenOfAnotherInstallationIsRefused) {
  TempFolder other;
  BackendConfig config;
  config.dataFolder = other.path();
  // The other backend is a temporary that is gone at the end of this statement. Its token names
  // the same uid as a local one would, so the uid alone must not be enough to sign in.
  const std::string foreign = LocalBackend::open(config)->createCustomToken("u1", JSONValue::object());
  auto backend = open();
  EXPECT_THROW(backend->auth().signInWithCustomToken(foreign), BackendError);
}

TEST_F(LocalBackendTest, ExpiredCustomTokenIsRefused) {
  auto backend = open();
  const std::string token = backend->createCustomToken("u1", JSONValue::object(), std::chrono::seconds(60));
  // The token lives 60 seconds and the clock moves 61, one second past its end. No real waiting is
  // involved.
  clock_.advance(std::chrono::seconds(61));
  try {
    backend->auth().signInWithCustomToken(token);
    // FAIL() returns from the test without throwing, so the catch below sees just errors of the
    // sign-in.
    FAIL() << "accepted";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.code(), BackendErrorCode::unauthenticated);
  }
}

TEST_F(LocalBackendTest, IdTokenIsNotACustomToken) {
  auto backend = open();
  backend->auth().signInWithCustomToken(backend->createCustomToken("u1", JSONValue::object()));
  // Comes from the same backend and for the same user as a valid custom token, so the refusal has
  // to rest on the kind of token and not on whose it is.
  const std::string idToken = backend->auth().idToken().token;
  EXPECT_THROW(backend->auth().signInWithCustomToken(idToken), BackendError);
}

TEST_F(LocalBackendTest, ReservedCustomClaimIsRefused) {
  auto backend = open();
  // The refusal comes when the token is made, before anyone signs in with it. Otherwise a caller's
  // claim could name a different subject than the uid argument does.
  EXPECT_THROW(backend->createCustomToken("u1", JSONValue::object({{"sub", "someone-else"}})), BackendError);
}

TEST_F(LocalBackendTest, IdTokenIsRenewedWhenItNearsExpiry) {
  auto backend = open();
  backend->auth().signInWithCustomToken(backend->createCustomToken("u1", JSONValue::object()));
  const IdTokenResult first = backend->auth().idToken();
  // While the clock stands, the same token comes back; without this check, a backend that made a
  // new token on each call would also pass the comparison below.
  EXPECT_EQ(backend->auth().idToken().token, first.token);
  // After 56 minutes the next call must hand out a different token that expires later than the
  // first. The renewal happens inside idToken(), with no separate refresh call.
  clock_.advance(std::chrono::minutes(56));
  const IdTokenResult renewed = backend->auth().idToken();
  EXPECT_NE(renewed.token, first.token);
  EXPECT_GT(renewed.expiresAt, first.expiresAt);
}

TEST_F(LocalBackendTest, PasswordsAreStoredOnlyAsSaltedHashes) {
  {
    auto backend = open();
    // Two users share one password on purpose. With a salt for each user, both the salt and the
    // hash columns must differ; without one, the equal hashes would show that the passwords are
    // equal.
    backend->auth().createUser("a@example.org", "same password");
    backend->auth().createUser("b@example.org", "same password");
  }
  // The backend's scope has ended, so the table is read through a plain SQLite connection, as
  // stored and not as the backend would present it.
  core::SQLiteDatabase sqlite(backendFolder() / "backend.sqlite");
  const auto rows = sqlite.query("SELECT password_salt, password_hash, password_iterations FROM backend_users");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].data("password_salt"), rows[1].data("password_salt"));
  EXPECT_NE(rows[0].data("password_hash"), rows[1].data("password_hash"));
  EXPECT_GE(rows[0].integer("password_iterations"), 200'000);
  // Searches the raw bytes of the database file as well, which covers places no column of the
  // query above would show.
  const std::string file = readFileText(backendFolder() / "backend.sqlite");
  EXPECT_EQ(file.find("same password"), std::string::npos);
}

// Guessed passwords make the address wait, and the wait outlives the app:
// opening the backend again (after a restart or a killed app) does not
// start the count afresh. The right password after the wait signs in and
// clears the count. Only the address, the count and a time are kept.
TEST_F(LocalBackendTest, FailedPasswordWaitsOutliveARestart) {
  using Code = BackendErrorCode;
  // Turns a sign-in into a value the test can compare: nothing for success, otherwise the error
  // code. On the way it pins the exact message shown when the account has to wait.
  const auto signInWith = [](LocalBackend& backend, const std::string& email,
                             const std::string& password) -> std::optional<Code> {
    try {
      backend.auth().signInWithEmailAndPassword(email, password);
      return std::nullopt;
    } catch (const BackendError& error) {
      if (error.code() == Code::resourceExhausted) {
        EXPECT_STREQ(error.what(), "Too many failed passwords for this account; wait and try again.");
      }
      return error.code();
    }
  };
  const std::string right = "correct horse";
  {
    auto backend = open();
    backend->auth().createUser("ada@example.org", right);
    // Creating a user also signs them in, so the test signs out before it starts guessing.
    backend->auth().signOut();
    for (int i = 0; i < kFreeSignInFailures; ++i)
      EXPECT_EQ(signInWith(*backend, "ada@example.org", "guess " + std::to_string(i)), Code::unauthenticated) << i;
    // The next failure makes the address (in any case) wait a second.
    EXPECT_EQ(signInWith(*backend, "ADA@example.org", "guess again"), Code::unauthenticated);
    // The right password is turned away too while the wait lasts. If it were let through, the
    // answer would tell a guesser that the password was right.
    EXPECT_EQ(signInWith(*backend, "ada@example.org", right), Code::resourceExhausted);
  }
  {
    auto backend = open();
    EXPECT_EQ(signInWith(*backend, "ada@example.org", right), Code::resourceExhausted) << "forgotten by the restart";
    EXPECT_FALSE(backend->auth().currentUser());
    // Exactly one second ends the first wait. The two attempts refused during it did not count as
    // failures: the next wrong guess leads to a wait of two seconds, not to a longer one.
    clock_.advance(std::chrono::seconds(1));
    // Wrong again: two seconds now.
    EXPECT_EQ(signInWith(*backend, "ada@example.org", "guess once more"), Code::unauthenticated);
  }
  {
    auto backend = open();
    // Tests the edge of the two-second wait: at 1999 ms the right password is still refused, and
    // one more millisecond, 2000 ms in all, lets it in.
    clock_.advance(std::chrono::seconds(2) - std::chrono::milliseconds(1));
    EXPECT_EQ(signInWith(*backend, "ada@example.org", right), Code::resourceExhausted);
    clock_.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(signInWith(*backend, "ada@example.org", right), std::nullopt);
  }
  {
    auto backend = open();
    backend->auth().signOut();
    // After the success, the full number of free failures is available again. Using up exactly
    // that number starts no wait, so the right password below signs in at once and clears the
    // count again.
    for (int i = 0; i < kFreeSignInFailures; ++i)
      EXPECT_EQ(signInWith(*backend, "ada@example.org", "guess"), Code::unauthenticated) << "cleared by the success";
    EXPECT_EQ(signInWith(*backend, "ada@example.org", right), std::nullopt);
  }
  core::SQLiteDatabase sqlite(backendFolder() / "backend.sqlite");
  // The last sign-in succeeded, so no failure row may remain. The guessed passwords must not
  // appear in the raw file either.
  EXPECT_TRUE(sqlite.query("SELECT * FROM backend_sign_in_failures").empty());
  const std::string file = readFileText(backendFolder() / "backend.sqlite");
  EXPECT_EQ(file.find("guess"), std::string::npos);
}

TEST_F(LocalBackendTest, ResetAndVerificationMailsSayThatNoMailIsSent) {
  auto backend = open();
  // Runs a body that is expected to fail and returns its error code. If nothing is thrown, it
  // records a failure and returns internal, which none of the three checks expects, so they fail
  // as well.
  const auto codeOf = [](const std::function<void()>& body) {
    try {
      body();
    } catch (const BackendError& e) {
      return e.code();
    }
    ADD_FAILURE() << "no error: a mail that is not sent must not look sent";
    return BackendErrorCode::internal;
  };
  EXPECT_EQ(codeOf([&] { backend->auth().sendPasswordResetEmail("a@example.org"); }),
            BackendErrorCode::failedPrecondition);
  // A blank address is the caller's mistake and gets its own code; the missing mail service is
  // reported just for an address that could have been used. With nobody signed in, a verification
  // mail fails for that reason first.
  EXPECT_EQ(codeOf([&] { backend->auth().sendPasswordResetEmail("  "); }), BackendErrorCode::invalidArgument);
  EXPECT_EQ(codeOf([&] { backend->auth().sendEmailVerification(); }), BackendErrorCode::unauthenticated);
}

TEST(PasswordHashTest, MatchesOnlyTheSamePassword) {
  const auto hash = local::PasswordHash::make("geheim123", 1000);
  EXPECT_TRUE(hash.matches("geheim123"));
  EXPECT_FALSE(hash.matches("geheim124"));
  EXPECT_FALSE(hash.matches(""));
  // Hashing the same password again must draw a new salt, so two stored hashes can't be compared
  // to find equal passwords. A password is checked with matches(), which works from the salt kept
  // in the hash.
  EXPECT_NE(local::PasswordHash::make("geheim123", 1000).salt, hash.salt);
}

TEST(TokenSignerTest, RefusesEveryAlteredPart) {
  // Fixed keys make the test repeatable. The signer below uses 32 bytes of 8 in place of 32 bytes
  // of 7, and must refuse a token the first one accepts.
  const local::TokenSigner signer(core::Bytes(32, 7));
  const std::string token = signer.sign(JSONValue::object({{"uid", "u1"}}));
  ASSERT_TRUE(signer.verify(token).has_value());
  EXPECT_EQ(signer.verify(token)->string("uid"), "u1");
  const local::TokenSigner other(core::Bytes(32, 8));
  EXPECT_FALSE(other.verify(token).has_value());
  // Changes one character at a time, so each position of each part is shown to matter, the last
  // characters included. The dots are skipped because they separate the parts.
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] == '.') continue;
    std::string altered = token;
    // Picks a replacement that is sure to differ: 'A' becomes 'B', and whatever else stands there
    // becomes 'A'. Without the special case, an 'A' would be replaced by itself and the unaltered
    // token would rightly verify.
    altered[i] = altered[i] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(signer.verify(altered).has_value()) << i;
  }
  // Malformed shapes must give an empty result and not an exception: no text, too few parts, and a
  // valid token with one part added.
  EXPECT_FALSE(signer.verify("").has_value());
  EXPECT_FALSE(signer.verify("a.b").has_value());
  EXPECT_FALSE(signer.verify(token + ".x").has_value());
}

TEST_F(LocalBackendTest, CorruptDatabaseFileIsReportedAndKept) {
  std::filesystem::create_directories(backendFolder());
  // One character repeated 4096 times is no SQLite database. The file exists before the first
  // open, so the backend meets it in place of creating its own.
  const std::string garbage(4096, 'G');
  {
    std::ofstream out(backendFolder() / "backend.sqlite", std::ios::binary);
    out << garbage;
  }
  try {
    open();
    FAIL() << "opened a damaged file";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.code(), BackendErrorCode::corrupt);
  }
  // The file must be byte for byte what it was. Recreating the database on failure would open
  // without an error but destroy what might still be recovered.
  EXPECT_EQ(readFileText(backendFolder() / "backend.sqlite"), garbage);
}

// A listener whose document becomes unreadable is told once, through its
// error handler, and hears nothing more.
TEST_F(LocalBackendTest, ListenerErrorReachesItsErrorHandlerOnce) {
  auto backend = open();
  auto& db = backend->database();
  const DocumentPath path("chats/c1");
  db.commit(WriteBatch().set(path, {{"kind", DocumentValue("a")}}));
  // The callbacks run on another thread, so what they write is guarded by this mutex and announced
  // through the condition variable. These locals are declared before the registration and so
  // outlive it.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<BackendErrorCode> errors;
  int snapshots = 0;
  ListenerRegistration registration = db.listenDocument(
      path,
      [&](const DocumentSnapshot&) {
        std::lock_guard lock(mutex);
        ++snapshots;
        changed.notify_all();
      },
      [&](const BackendError& error) {
        std::lock_guard lock(mutex);
        errors.push_back(error.code());
        changed.notify_all();
      });
  {
    std::unique_lock lock(mutex);
    // Waits for the first snapshot before the row is damaged. Otherwise the damage could come
    // before the first read, and the listener would fail without having delivered anything.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return snapshots == 1; }));
  }
  {
    // Another connection damages the stored row, as a second process could.
    core::SQLiteDatabase sqlite(backendFolder() / "backend.sqlite");
    // The version is raised along with the data, so the row no longer carries the version the
    // listener has already been given.
    sqlite.execute("UPDATE backend_documents SET data = 'not json at all', version = version + 1000 WHERE path = 'chats/c1'");
  }
  {
    std::unique_lock lock(mutex);
    // The predicate is checked under the lock, so an error that arrived before this wait began is
    // not missed. Ten seconds is just the limit; the wait ends as soon as the error is there.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !errors.empty(); }));
  }
  // Repairing it later brings nothing to the failed listener.
  db.commit(WriteBatch().set(path, {{"kind", DocumentValue("b")}}));
  // A second valid commit gives a listener that was wrongly kept alive another chance to show
  // itself. Afterwards there must still be exactly one error and the one snapshot from the start.
  db.commit(WriteBatch().set(path, {{"kind", DocumentValue("c")}}));
  registration.remove();
  EXPECT_EQ(errors, std::vector<BackendErrorCode>{BackendErrorCode::corrupt});
  EXPECT_EQ(snapshots, 1);
}

TEST_F(LocalBackendTest, DamagedStoredDocumentIsSkippedAndReportedByPath) {
  {
    auto backend = open();
    WriteBatch batch;
    // The field n is the digit of the id: for "c3", id[1] is '3' and '3' - '0' gives 3. The
    // queries below use it as their order and range.
    for (const char* id : {"c1", "c2", "c3", "c4", "c5"})
      batch.set(CollectionPath("chats").document(id),
                {{"kind", DocumentValue("a")}, {"n", DocumentValue(std::int64_t{id[1] - '0'})}});
    backend->database().commit(batch);
  }
  {
    core::SQLiteDatabase sqlite(backendFolder() / "backend.sqlite");
    // This text is valid JSON, but the value under the integer tag is no number. The next row is
    // not JSON at all, so both levels of reading are tested.
    sqlite.execute("UPDATE backend_documents SET data = '{\"kind\":{\"i\":\"not a number\"}}' WHERE path = 'chats/c2'");
    sqlite.execute("UPDATE backend_documents SET data = 'not json at all' WHERE path = 'chats/c3'");
    // Damage a range query's index still finds: a field after the ordered
    // one, and the ordered field itself.
    sqlite.execute(
        "UPDATE backend_documents SET data = '{\"kind\":{\"s\":\"a\"},\"n\":{\"i\":\"4\"},\"z\":{\"q\":1}}' "
        "WHERE path = 'chats/c4'");
    sqlite.execute(
        "UPDATE backend_documents SET data = '{\"kind\":{\"s\":\"a\"},\"n\":{\"i\":\"5x\"}}' WHERE path = 'chats/c5'");
  }
  auto backend = open();
  auto& db = backend->database();
  EXPECT_TRUE(db.get(DocumentPath("chats/c1")).exists());
  // Reading a damaged document directly must fail, unlike a query, which leaves it out. The
  // message has to contain the path, since that is how someone finds the row to repair.
  for (const char* path : {"chats/c2", "chats/c3", "chats/c4", "chats/c5"}) {
    try {
      db.get(DocumentPath(path));
      ADD_FAILURE() << "read a damaged document " << path;
    } catch (const BackendError& error) {
      EXPECT_EQ(error.code(), BackendErrorCode::corrupt);
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  // Scans, index lookups, ranges and pages all skip the damaged rows and
  // keep the rest.
  const CollectionPath chats("chats");
  // One query for each way of reading: a scan, an equality, a range and a page after a cursor. The
  // bounds 0 and -1 lie below the n of all five documents, so c1 is left alone because of the
  // damage and not because of the filter.
  for (const Query& query :
       {Query(chats), Query(chats).whereEqualTo(FieldPath("kind"), DocumentValue("a")),
        Query(chats).whereGreaterThanOrEqualTo("n", DocumentValue(std::int64_t{0})).orderBy("n"),
        Query(chats).orderBy("n").startAfter(std::vector<DocumentValue>{DocumentValue(std::int64_t{-1})}).limit(10)}) {
    const auto result = db.query(query);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.documents[0].path.string(), "chats/c1");
    EXPECT_EQ(*result.documents[0].get("n"), DocumentValue(std::int64_t{1}));
  }
  // Replacing a damaged document repairs it.
  db.commit(WriteBatch().set(DocumentPath("chats/c2"), {{"kind", DocumentValue("b")}}));
  EXPECT_EQ(*db.get(DocumentPath("chats/c2")).get("kind"), DocumentValue("b"));
  EXPECT_THROW(db.commit(WriteBatch().update(DocumentPath("chats/c3"), {{FieldPath("x"), DocumentValue(1)}})),
               BackendError);
}

// A stored row whose path is not a document of the queried collection as
// this store writes paths (another process or a damaged file) is never
// shown by a query, whether it is read by scan, through an equality index
// or through a range index; the rows around it still are.
TEST_F(LocalBackendTest, RowsWithPathsNoWriteMakesAreNeverShown) {
  // Among these are reserved and dot names, a control character, a path into a subcollection,
  // empty segments, a missing slash, bytes that are not UTF-8 and an id of 1501 characters. In
  // "a\x01z" the hex escape ends before the z, which is no hex digit.
  const std::vector<std::string> badPaths = {"chats/__x__", "chats/..", "chats/.", "chats/a\x01z", "chats/c9/x",
                                             "chats/", "chats//c9", "chatsc9", "chats/c9/", "chats/\xff\xfe",
                                             "chats/" + std::string(1501, 'a')};
  {
    auto backend = open();
    WriteBatch batch;
    // There are 11 bad paths, so this writes 13 documents, c10 to c22, with n from 0 to 12. The
    // two extra ones are the rows that must still be found.
    for (std::size_t i = 0; i < badPaths.size() + 2; ++i)
      batch.set(CollectionPath("chats").document("c" + std::to_string(10 + i)),
                {{"kind", DocumentValue("a")}, {"n", DocumentValue(static_cast<std::int64_t>(i))}});
    backend->database().commit(batch);
  }
  {
    core::SQLiteDatabase sqlite(backendFolder() / "backend.sqlite");
    // Row i gets the i-th bad path in place of c(12 + i): i = 0 renames c12 and i = 10 renames
    // c22. The documents c10 and c11 are left as they were written.
    for (std::size_t i = 0; i < badPaths.size(); ++i)
      sqlite.execute("UPDATE backend_documents SET path = ? WHERE path = ?",
                     {badPaths[i], "chats/c" + std::to_string(12 + i)});
  }
  auto backend = open();
  auto& db = backend->database();
  const CollectionPath chats("chats");
  for (const Query& query : {Query(chats), Query(chats).whereEqualTo(FieldPath("kind"), DocumentValue("a")),
                             Query(chats).whereGreaterThanOrEqualTo(FieldPath("n"), DocumentValue(0)).orderBy("n"),
                             Query(chats).orderBy("n").startAfter(std::vector<DocumentValue>{DocumentValue(-1)}).limit(50)}) {
    std::vector<std::string> shown;
    for (const auto& document : db.query(query).documents) shown.push_back(document.path.string());
    // The limit of 50 is above the 13 rows, so it can't be what hides one. Both good rows have n
    // of 0 and 1, which puts c10 before c11 in the ordered queries as well.
    EXPECT_EQ(shown, (std::vector<std::string>{"chats/c10", "chats/c11"}));
  }
}

// Stored texts written some other way than this store writes them: the
// value tags are read whatever their spelling, and a tag that is not one
// letter leaves the document unreadable.
TEST_F(LocalBackendTest, StoredValueTagsReadInEverySpelling) {
  struct Case {
    const char* stored;
    std::optional<DocumentValue> read;  // nothing: unreadable
  };
  const std::vector<Case> cases = {
      {R"({"f":{"s":"x"}})", DocumentValue("x")},
      {R"({ "f" : { "s" : "x" } })", DocumentValue("x")},
      {R"({"f":{"\u0073":"x"}})", DocumentValue("x")},
      {R"({"f":{"i":"7"}})", DocumentValue(std::int64_t{7})},
      {R"({"f":{"ss":"x"}})", std::nullopt},
      {R"({"f":{"":"x"}})", std::nullopt},
      {R"({"f":{"\"":"x"}})", std::nullopt},
      {R"({"f":{"s)", std::nullopt},
      // Strings: plain, with escapes, beyond ASCII, and damaged.
      {R"({"f":{"s":"plain text"}})", DocumentValue("plain text")},
      {R"({"f":{"s":"two\nlines"}})", DocumentValue("two\nlines")},
      {R"({"f":{"s":"caf\u00e9"}})", DocumentValue("caf\xc3\xa9")},
      {"{\"f\":{\"s\":\"caf\xc3\xa9\"}}", DocumentValue("caf\xc3\xa9")},
      {"{\"f\":{\"s\":\"bad \xff byte\"}}", std::nullopt},
      {"{\"f\":{\"s\":\"cut \xc3\"}}", std::nullopt},
      {"{\"f\":{\"s\":\"tab\there\"}}", std::nullopt},
      {"{\"f\":{\"s\":\"unterminated}}", std::nullopt},
      {"{\"f\":{\"s\":\"x\"}, \"g\xff\":{\"s\":\"y\"}}", std::nullopt},
  };
  {
    auto backend = open();
    WriteBatch batch;
    // Writes ordinary documents first so that the rows exist with their other columns in order;
    // just the data text is then replaced through SQLite.
    for (std::size_t i = 0; i < cases.size(); ++i)
      batch.set(CollectionPath("odd").document("d" + std::to_string(i)), {{"f", DocumentValue("placeholder")}});
    backend->database().commit(batch);
  }
  {
    core::SQLiteDatabase sqlite(backendFolder() / "backend.sqlite");
    for (std::size_t i = 0; i < cases.size(); ++i)
      sqlite.execute("UPDATE backend_documents SET data = ? WHERE path = ?",
                     {std::string(cases[i].stored), "odd/d" + std::to_string(i)});
  }
  auto backend = open();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const DocumentPath path("odd/d" + std::to_string(i));
    try {
      // Both outcomes are checked against the table: a read that succeeds needs an expected value,
      // and a read that throws needs there to be none and must report corrupt.
      const auto snapshot = backend->database().get(path);
      ASSERT_TRUE(cases[i].read.has_value()) << cases[i].stored << " was read";
      ASSERT_TRUE(snapshot.exists()) << cases[i].stored;
      EXPECT_EQ(*snapshot.get("f"), *cases[i].read) << cases[i].stored;
    } catch (const BackendError& error) {
      EXPECT_FALSE(cases[i].read.has_value()) << cases[i].stored << ": " << error.what();
      EXPECT_EQ(error.code(), BackendErrorCode::corrupt) << cases[i].stored;
    }
  }
}

// A damaged secret fails what needs it, with the reason, and is left for
// whoever looks into it; the backend itself opens and its documents work.
TEST_F(LocalBackendTest, WrongSizedSecretIsCorruptAndKept) {
  std::filesystem::create_directories(backendFolder());
  {
    std::ofstream out(backendFolder() / "secret.key", std::ios::binary);
    // Five bytes in place of the 32 a secret has.
    out << "short";
  }
  auto backend = open();
  backend->trustedDatabase().commit(WriteBatch().set(DocumentPath("notes/n1"), {{"t", DocumentValue("x")}}));
  EXPECT_TRUE(backend->trustedDatabase().get(DocumentPath("notes/n1")).exists());
  // Tries twice, because the first failure must not lead the backend to replace the secret or
  // remember a usable one. The file still has its five bytes at the end.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      (void)backend->createCustomToken("u1", JSONValue::object());
      ADD_FAILURE() << "signed with a damaged secret";
    } catch (const BackendError& error) {
      EXPECT_EQ(error.code(), BackendErrorCode::corrupt);
      EXPECT_NE(std::string(error.what()).find("secret.key"), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(std::filesystem::file_size(backendFolder() / "secret.key"), 5u);
}

TEST_F(LocalBackendTest, ObjectPathsNeverNameAFileOutsideTheObjectFolder) {
  auto backend = open();
  // Covers parent steps at the start and inside, an absolute path, a "." segment, backslashes and
  // a control character. Each is refused with an error; none is quietly turned into some other
  // path.
  for (const char* path : {"../escape", "a/../../escape", "/etc/passwd", "a/./b", "a\\..\\b", "a\n"}) {
    EXPECT_THROW(backend->storage().putBytes(path, core::byteView("x")), BackendError) << path;
  }
  // Even valid paths with many segments stay flat inside the folder.
  backend->storage().putBytes("deep/er/still/name.txt", core::byteView("x"));
  const auto objects = backendFolder() / "objects";
  std::size_t files = 0;
  // Walks the whole backend folder recursively, so a file placed in a new subfolder would be found
  // too. Files may lie directly in the backend folder or in objects and nowhere deeper.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(backendFolder())) {
    if (!entry.is_regular_file()) continue;
    const auto parent = entry.path().parent_path();
    EXPECT_TRUE(parent == objects || parent == backendFolder()) << entry.path();
    if (parent == objects) ++files;
  }
  // Just the one valid upload has a content file; the refused ones left none behind.
  EXPECT_EQ(files, 1u);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "escape"));
}

// The one content file of the objects folder (there is one object).
std::filesystem::path onlyContentFile(const std::filesystem::path& objects) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(objects))
    if (entry.is_regular_file()) files.push_back(entry.path());
  EXPECT_EQ(files.size(), 1u);
  // With no file at all, the check above has already failed, but the test goes on. A path that
  // doesn't exist is returned then, because front() of an empty vector is undefined.
  return files.empty() ? objects / "missing" : files.front();
}

TEST_F(LocalBackendTest, DownloadOfDamagedContentIsCorruptAndWritesNothing) {
  auto backend = open();
  const auto objects = backendFolder() / "objects";
  const auto target = folder_.path() / "out.bin";
  struct Damage {
    const char* label;
    std::function<void(const std::filesystem::path&)> apply;
  };
  // The first damage keeps the length: byte 3 of "content of a" is the "t" and becomes "X", so the
  // size alone can't reveal it. Opening with both in and out keeps the rest of the file.
  // Truncating leaves 2 of the 12 bytes, and removing leaves the object's record without its
  // content.
  const std::vector<Damage> damages = {
      {"one byte changed", [](const std::filesystem::path& file) {
         std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(3);
         f.put('X');
       }},
      {"truncated", [](const std::filesystem::path& file) { std::filesystem::resize_file(file, 2); }},
      {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
  };
  for (const auto& damage : damages) {
    backend->storage().putBytes("docs/a.txt", core::byteView("content of a"));
    damage.apply(onlyContentFile(objects));
    try {
      backend->storage().downloadToFile("docs/a.txt", target);
      ADD_FAILURE() << damage.label << ": downloaded";
    } catch (const BackendError& error) {
      EXPECT_EQ(error.code(), BackendErrorCode::corrupt) << damage.label << ": " << error.what();
    }
    // An error is not enough: no partial or damaged file may appear at the target, where it could
    // be taken for a finished download.
    EXPECT_FALSE(std::filesystem::exists(target)) << damage.label;
    // Removing the object makes room for the next round, as onlyContentFile() expects a single
    // file. It has to work in the last round too, where the content file is already gone.
    backend->storage().remove("docs/a.txt");
  }
}

TEST_F(LocalBackendTest, OpeningSweepsUnreferencedAndAbandonedFiles) {
  {
    auto backend = open();
    backend->storage().putBytes("keep.txt", core::byteView("kept"));
  }
  const auto objects = backendFolder() / "objects";
  const auto kept = onlyContentFile(objects);
  // Creates two dot files and one ordinarily named file that no stored object refers to. This
  // happens while no backend is open, so that the next open is what meets them.
  for (const char* name : {".upload-abc123", ".0123abcd.XXab12", "0123456789abcdef-0123"}) {
    std::ofstream out(objects / name);
    out << "left behind";
  }
  auto backend = open();
  // Checks both sides of the sweep: the three strays are gone, and the one file left is the very
  // file the object had before.
  EXPECT_EQ(onlyContentFile(objects), kept);
  const auto target = folder_.path() / "keep.txt";
  backend->storage().downloadToFile("keep.txt", target);
  EXPECT_EQ(readFileText(target), "kept");
}

TEST_F(LocalBackendTest, ReplacedObjectLeavesOnlyItsNewContent) {
  auto backend = open();
  backend->storage().putBytes("a.txt", core::byteView("first"));
  const auto first = onlyContentFile(backendFolder() / "objects");
  backend->storage().putBytes("a.txt", core::byteView("second"));
  const auto second = onlyContentFile(backendFolder() / "objects");
  // A replacement gets a content file of its own and does not overwrite the old one in place.
  // onlyContentFile() has also checked that the old file was gone by the time the second upload
  // returned.
  EXPECT_NE(first, second);
  const auto target = folder_.path() / "a.txt";
  backend->storage().downloadToFile("a.txt", target);
  EXPECT_EQ(readFileText(target), "second");
  backend->storage().remove("a.txt");
  EXPECT_TRUE(std::filesystem::is_empty(backendFolder() / "objects"));
}

TEST_F(LocalBackendTest, CallableHandlerSeesTheSignedInUser) {
  auto backend = open();
  backend->localFunctions().registerHandler("whoami", [](const JSONValue&, const CallContext& context) {
    // The user is absent when nobody is signed in, so it is tested before use. The same handler is
    // called before and after the sign-in, which shows that the user is taken at the call and not
    // at registration.
    return JSONValue(context.user ? context.user->uid : std::string("nobody"));
  });
  EXPECT_EQ(backend->functions().call("whoami", JSONValue()), JSONValue("nobody"));
  backend->auth().signInWithCustomToken(backend->createCustomToken("u9", JSONValue::object()));
  EXPECT_EQ(backend->functions().call("whoami", JSONValue()), JSONValue("u9"));
}

TEST_F(LocalBackendTest, HandlerFailureIsInternalWithoutItsText) {
  auto backend = open();
  backend->localFunctions().registerHandler("leaky", [](const JSONValue&, const CallContext&) -> JSONValue {
    // Stands for a handler whose exception text holds something private. The caller gets the
    // status internal and a message without that text.
    throw std::runtime_error("password=hunter2");
  });
  try {
    backend->functions().call("leaky", JSONValue());
    FAIL() << "no error";
  } catch (const FunctionsError& error) {
    EXPECT_EQ(error.status(), "internal");
    EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos);
  }
}

// A call its caller gave up on still runs when the backend goes; asked to
// stop, it asks for a database on its way out. The backend waits for it and
// ends (it waited for the call while holding the lock the call needed).
TEST_F(LocalBackendTest, ABackendGoingWaitsForAGivenUpCallThatStillAsksForADatabase) {
  auto backend = open();
  // The handler needs a raw pointer: unique_ptr::reset() clears its own pointer before it destroys
  // the object, so backend.get() would be null by the time the handler asks for the database.
  LocalBackend* const raw = backend.get();
  std::atomic<bool> reached = false;
  backend->localFunctions().registerHandler("lingering", [raw, &reached](const JSONValue&, const CallContext& context) {
    while (!context.stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    (void)raw->trustedDatabase("late").get(DocumentPath("c/a"));
    reached = true;
    return JSONValue("done");
  });
  CallOptions brief;
  // The handler loops until it is asked to stop and can't return on its own in these 20 ms, so the
  // caller's timeout ends the call while the handler's thread runs on.
  brief.timeout = std::chrono::milliseconds(20);
  EXPECT_THROW(backend->functions().call("lingering", JSONValue(), brief), FunctionsError);
  // The backend is destroyed on another thread so that this one can watch for a hang. An ordinary
  // failure would not do then: the future of std::async waits in its destructor, so leaving the
  // test would hang as well.
  auto going = std::async(std::launch::async, [&backend] { backend.reset(); });
  if (going.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "the backend did not end while a given-up call asked for a database\n");
    std::_Exit(1);  // its threads wait for each other: nothing else would end the test
  }
  // The flag is set after the database read, so seeing it here shows that the destructor waited
  // until the handler had got through that read.
  EXPECT_TRUE(reached);
}

TEST_F(LocalBackendTest, HandlersAreSharedByEveryRegion) {
  auto backend = open();
  // Registered once, with no region named; a call through the functions of a particular region
  // must still find it.
  backend->localFunctions().registerHandler("ping", [](const JSONValue&, const CallContext&) { return JSONValue("pong"); });
  EXPECT_EQ(backend->functions("us-central1").call("ping", JSONValue()), JSONValue("pong"));
  EXPECT_EQ(backend->functions("us-central1").region(), "us-central1");
}

TEST_F(LocalBackendTest, CommitTimesIncreaseEvenWhenTheClockStands) {
  auto backend = open();
  // Nothing advances the manual clock here, so both commits read the same time from it. The second
  // must still get a later commit time, because order between commits is told by it.
  const auto a = backend->database().commit(WriteBatch().set(DocumentPath("c/a"), {}));
  const auto b = backend->database().commit(WriteBatch().set(DocumentPath("c/b"), {}));
  EXPECT_LT(a.commitTime, b.commitTime);
  const auto snapshot = backend->database().get(DocumentPath("c/a"));
  EXPECT_EQ(snapshot.updateTime, a.commitTime);
  // Overwriting the document must leave its creation time at the first commit, although the whole
  // content is replaced.
  backend->database().commit(WriteBatch().set(DocumentPath("c/a"), {{"v", DocumentValue(1)}}));
  EXPECT_EQ(backend->database().get(DocumentPath("c/a")).createTime, a.commitTime);
}

TEST_F(LocalBackendTest, NamedDatabasesShareOneFileAndSurviveRestart) {
  // The temporary backend is destroyed at the end of this statement, so what the next one reads
  // has come from the disk. The same path in the default database must stay empty.
  open()->database("tenant-b").commit(WriteBatch().set(DocumentPath("chats/x"), {{"v", DocumentValue(2)}}));
  auto backend = open();
  EXPECT_EQ(*backend->database("tenant-b").get(DocumentPath("chats/x")).get("v"), DocumentValue(2));
  EXPECT_FALSE(backend->database().get(DocumentPath("chats/x")).exists());
  std::size_t sqliteFiles = 0;
  // Compares the extension exactly, so files SQLite may keep beside the database, such as one
  // ending in ".sqlite-wal", are not counted.
  for (const auto& entry : std::filesystem::directory_iterator(backendFolder()))
    if (entry.path().extension() == ".sqlite") ++sqliteFiles;
  EXPECT_EQ(sqliteFiles, 1u);
}


// Holds every commit at its flush to the disk until released.
struct HeldFlush {
  // The state is static because the flush hook is a function without arguments and has no object
  // to reach it through. The mutex guards entered and released.
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline int entered = 0;
  static inline bool released = false;
  // Runs on the committing thread: it reports its arrival and then blocks until release(). The
  // flag stays set, so later commits pass straight through until the test clears it.
  static void hold() {
    std::unique_lock lock(mutex);
    ++entered;
    changed.notify_all();
    changed.wait(lock, [] { return released; });
  }
  static bool waitEntered() {
    std::unique_lock lock(mutex);
    // The time limit makes the test fail, and not hang, if a commit never reaches its flush.
    return changed.wait_for(lock, std::chrono::seconds(20), [] { return entered > 0; });
  }
  static void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// A commit returns once the disk has it, but reads and listeners of other
// threads do not wait for that flush (a disk's flush can take tens of
// milliseconds): they see the commit meanwhile, as another process would.
TEST_F(LocalBackendTest, ReadsGoOnWhileACommitIsBeingFlushed) {
  // Both ways of committing are tried, since a batch and a transaction must each leave readers
  // free during the flush.
  const std::vector<std::pair<const char*, std::function<void(DocumentDatabase&, const DocumentPath&)>>> commits = {
      {"batch",
       [](DocumentDatabase& db, const DocumentPath& path) {
         db.commit(WriteBatch().set(path, {{"v", DocumentValue(1)}}));
       }},
      {"transaction",
       [](DocumentDatabase& db, const DocumentPath& path) {
         db.runTransaction([&](Transaction& t) {
           t.get(path);
           t.set(path, {{"v", DocumentValue(1)}});
         });
       }},
  };
  auto backend = open();
  auto& db = backend->database();
  for (const auto& [name, write] : commits) {
    SCOPED_TRACE(name);
    const DocumentPath path(std::string("held/") + name);
    {
      // Clears what the previous round left, before the hook is installed. A released flag still
      // set from that round would let the next writer through without holding it.
      std::lock_guard lock(HeldFlush::mutex);
      HeldFlush::entered = 0;
      HeldFlush::released = false;
    }
    local::LocalDocumentDatabase::setFlushHook(&HeldFlush::hold);
    std::atomic<bool> returned{false};
    // The lambda takes its own copy of write, while db, path and returned are captured by
    // reference; they outlive the thread because it is joined in the same round.
    std::thread writer([&, write = write] {
      write(db, path);
      returned = true;
    });
    ASSERT_TRUE(HeldFlush::waitEntered());
    // The writer is held in its flush: a read, a query and a second
    // database's write go through.
    const auto snapshot = db.get(path);
    EXPECT_EQ(snapshot.get("v") ? *snapshot.get("v") : DocumentValue(), DocumentValue(1));
    // The commit still held counts already: the first round sees held/batch, and the second sees
    // held/batch and held/transaction.
    EXPECT_EQ(db.query(Query(CollectionPath("held"))).size(), std::string(name) == "batch" ? 1u : 2u);
    // The hook is taken away before the next write. Otherwise this thread would block in hold()
    // itself and could not reach release(); the writer already inside stays held.
    local::LocalDocumentDatabase::setFlushHook(nullptr);
    backend->database("other").commit(WriteBatch().set(DocumentPath("c/x"), {}));
    // The first writer must still be waiting at this point. This shows that the reads and the
    // other database's write really happened during its flush and not after it.
    EXPECT_FALSE(returned.load());
    HeldFlush::release();
    writer.join();
    EXPECT_TRUE(returned.load());
  }
  // Every commit is in the file after a restart.
  backend.reset();
  backend = open();
  EXPECT_EQ(backend->database().query(Query(CollectionPath("held"))).size(), 2u);
}


// A transaction's query records the version of every document it gave,
// also when the document cache is full and keeps none of them: the commit
// then goes through instead of conflicting on every attempt.
TEST_F(LocalBackendTest, TransactionQueryCommitsWhenTheDocumentCacheIsFull) {
  auto backend = open();
  auto& db = backend->database();
  constexpr int kDocuments = 20'100;  // more than the cache holds
  for (int start = 0; start < kDocuments; start += static_cast<int>(WriteBatch::kMaxWrites)) {
    WriteBatch batch;
    // The last batch is usually a partial one, so the end is capped at kDocuments; the other
    // batches are as large as a batch may be.
    for (int i = start; i < std::min(kDocuments, start + static_cast<int>(WriteBatch::kMaxWrites)); ++i) {
      char id[16];
      // Padded to five digits so that text order matches number order: "d00002" comes before
      // "d00010", while "d2" would come after "d10".
      std::snprintf(id, sizeof id, "d%05d", i);
      batch.set(CollectionPath("items").document(id), {{"n", DocumentValue(std::int64_t{i})}});
    }
    db.commit(batch);
  }
  // Every document read once: the cache fills with the first ones.
  ASSERT_EQ(db.query(Query(CollectionPath("items"))).documents.size(), static_cast<std::size_t>(kDocuments));
  // The bound is 20097, which leaves the documents with n of 20097, 20098 and 20099. They come
  // from the end of the collection, beyond what the full cache kept.
  const Query last = Query(CollectionPath("items"))
                         .whereGreaterThanOrEqualTo(FieldPath("n"), DocumentValue(std::int64_t{kDocuments - 3}));
  db.runTransaction(
      [&](Transaction& transaction) {
        const auto found = transaction.getQuery(last);
        ASSERT_EQ(found.documents.size(), 3u);
        for (const auto& doc : found.documents) transaction.update(doc.path, {{FieldPath("seen"), DocumentValue(true)}});
      },
      TransactionOptions{1});
  for (const auto& doc : db.query(last).documents) EXPECT_NE(doc.get(FieldPath("seen")), nullptr) << doc.path.string();
}


// Reduces an answer to its paths, so that a mismatch prints a short list of names in order and not
// whole documents.
std::vector<std::string> keptAnswerPaths(const QuerySnapshot& snapshot) {
  std::vector<std::string> out;
  for (const DocumentSnapshot& document : snapshot.documents) out.push_back(document.path.string());
  return out;
}

// The answers this connection keeps follow its commits: after each commit
// of a table, every query of a table (asked twice before it, so kept)
// answers as a connection that keeps nothing reads the file, document for
// document, with the same data and times in the same order.
TEST_F(LocalBackendTest, KeptAnswersAfterACommitAreWhatAFreshReadGives) {
  using Array = DocumentValue::Array;
  auto backend = open();
  auto& db = backend->database();
  // Gives each document the same four fields, so that most queries below can match on any of them.
  // Documents without some of the fields are written out by hand.
  const auto item = [](std::int64_t n, const char* kind, double d, Array tags) {
    return DocumentData{{"n", DocumentValue(n)},
                        {"kind", DocumentValue(kind)},
                        {"d", DocumentValue(d)},
                        {"tags", DocumentValue(std::move(tags))}};
  };
  // The data holds edge cases on purpose: b stores -0.0, which the query for 0.0 meets, c has an
  // empty array, and x lies in another collection that is also called items, so just the group
  // queries reach it.
  WriteBatch fill;
  fill.set(DocumentPath("items/a"), item(1, "k1", 0.5, {DocumentValue("red")}))
      .set(DocumentPath("items/b"), item(2, "k2", -0.0, {DocumentValue("blue"), DocumentValue("red")}))
      .set(DocumentPath("items/c"), item(3, "k1", 1.5, {}))
      .set(DocumentPath("items/d"), item(4, "k3", 2.0, {DocumentValue("green")}))
      .set(DocumentPath("items/e"), item(5, "k1", 2.5, {DocumentValue("red")}))
      .set(DocumentPath("items/f"), {{"kind", DocumentValue("k1")}})  // no "n": out of every order on it
      .set(DocumentPath("items/g"), item(7, "k2", 3.5, {DocumentValue("blue")}))
      .set(DocumentPath("chats/c1/items/x"), item(2, "k1", 4.5, {DocumentValue("red")}))
      .set(DocumentPath("other/o"), item(1, "k1", 0.5, {}));
  db.commit(fill);

  const Query items(CollectionPath("items"));
  // The limits and cursors matter most: when a document enters or leaves such an answer, another
  // one outside it may have to move in or out, which the kept documents alone can't tell.
  const std::vector<std::pair<const char*, Query>> queries = {
      {"all", items},
      {"equality", items.whereEqualTo("kind", DocumentValue("k1"))},
      {"range", items.whereGreaterThan("n", DocumentValue(2))},
      {"ordered with a limit", items.orderBy("n").limit(3)},
      {"ordered down with a limit", items.orderBy("n", SortDirection::descending).limit(2)},
      {"limit to last", items.orderBy("n").limitToLast(2)},
      {"cursor", items.orderBy("n").startAfter(std::vector<DocumentValue>{DocumentValue(2)})},
      {"cursors at both ends", items.orderBy("n").startAt(std::vector<DocumentValue>{DocumentValue(2)})
                                   .endBefore(std::vector<DocumentValue>{DocumentValue(5)})},
      {"equality with a limit", items.whereEqualTo("kind", DocumentValue("k1")).limit(2)},
      {"in", items.whereIn("kind", {DocumentValue("k2"), DocumentValue("k3")})},
      {"not equal", items.whereNotEqualTo("kind", DocumentValue("k1"))},
      {"array contains", items.whereArrayContains("tags", DocumentValue("red"))},
      {"a double", items.whereEqualTo("d", DocumentValue(0.0))},
      {"any of", items.whereAnyOf({QueryFilter{FieldPath("n"), FilterOperator::equal, DocumentValue(1)},
                                   QueryFilter{FieldPath("kind"), FilterOperator::equal, DocumentValue("k3")}})},
      {"group", Query::collectionGroup("items").whereEqualTo("kind", DocumentValue("k1"))},
      {"group ordered with a limit", Query::collectionGroup("items").orderBy("n").limit(4)},
  };
  struct Commit {
    const char* what;
    WriteBatch batch;
  };
  // The commits are applied in this order to the same data, and several build on earlier ones, so
  // moving one changes what the later ones test.
  std::vector<Commit> commits;
  commits.push_back({"a new document no query holds", WriteBatch().set(DocumentPath("items/z"), {{"m", DocumentValue(1)}})});
  commits.push_back({"that document again", WriteBatch().set(DocumentPath("items/z"), {{"m", DocumentValue(2)}})});
  // With n = 0 this goes to the front: the first three by n were a, b, c and become h, a, b, so c
  // has to drop out of the limited answer.
  commits.push_back({"a new match", WriteBatch().set(DocumentPath("items/h"), item(0, "k1", 0.0, {DocumentValue("red")}))});
  commits.push_back({"a match changed to no match", WriteBatch().set(DocumentPath("items/a"), item(1, "k9", 9.5, {}))});
  commits.push_back({"a held document changed and still a match", WriteBatch().update(DocumentPath("items/c"), {{FieldPath("d"), DocumentValue(1.25)}})});
  // The last two by n were e and g; without e they are d and g. The document d was not in the kept
  // answer and has to be found again.
  commits.push_back({"a held document deleted", WriteBatch().remove(DocumentPath("items/e"))});
  commits.push_back({"a missing document deleted", WriteBatch().remove(DocumentPath("items/nothing"))});
  // The document b loses its n and leaves the ordered answers: the first three go from h, a, b to
  // h, a, c, although c itself was not touched.
  commits.push_back({"the order field taken away", WriteBatch().set(DocumentPath("items/b"), {{"kind", DocumentValue("k2")}})});
  commits.push_back({"the order field given", WriteBatch().update(DocumentPath("items/f"), {{FieldPath("n"), DocumentValue(6)}})});
  // One commit deletes g, adds y, which lacks the queried fields, and changes d from k3 to k4,
  // which takes d out of the "in" and "any of" answers. The kept answers have to take in all three
  // together.
  commits.push_back({"several at once",
                     WriteBatch()
                         .remove(DocumentPath("items/g"))
                         .set(DocumentPath("items/y"), {{"m", DocumentValue(3)}})
                         .update(DocumentPath("items/d"), {{FieldPath("kind"), DocumentValue("k4")}})});
  // The replacement has neither kind nor n, so x leaves both group queries, while the queries on
  // the top-level items collection must stay as they are.
  commits.push_back({"the group's other collection", WriteBatch().set(DocumentPath("chats/c1/items/x"), {{"m", DocumentValue(4)}})});
  commits.push_back({"another collection", WriteBatch().remove(DocumentPath("other/o"))});
  // The new n of 3 equals that of c, so the two tie in the ordered queries, and both connections
  // must settle the tie in the same way.
  commits.push_back({"a number of the other type", WriteBatch().set(DocumentPath("items/w"), item(3, "k5", 0.0, {}))});

  for (Commit& commit : commits) {
    for (int ask = 0; ask < 2; ++ask)
      for (const auto& [name, query] : queries) db.query(query);
    db.commit(commit.batch);
    // A connection of its own, which has kept nothing.
    auto fresh = open();
    for (const auto& [name, query] : queries) {
      // The long-lived connection may answer from what it kept; the fresh one, opened after the
      // commit, has to read the file. The paths are compared first to show which document differs,
      // then the whole documents with their data and times.
      const QuerySnapshot kept = db.query(query);
      const QuerySnapshot read = fresh->database().query(query);
      EXPECT_EQ(keptAnswerPaths(kept), keptAnswerPaths(read)) << commit.what << ", " << name;
      EXPECT_EQ(kept.documents, read.documents) << commit.what << ", " << name;
    }
  }
}

}  // namespace
}  // namespace corvane::backend::testing
