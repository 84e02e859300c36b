// The application's backend and session, opened on the preparing thread
// while the GUI thread goes on, and taken over on the GUI thread: whoever
// asks first (the launch's restore, the gate's worker, a test) gets them
// whole, a backend that cannot open reports as before, and an application
// that goes before anyone asked ends its thread cleanly.
// The session area's headers first: the backend headers they include use
// names Qt defines as macros.
#include "session/session_assembly.h"
#define emit
#include "session/session_host.h"
#undef emit

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QSignalSpy>
#include <QTest>

#include "corvane/backend/local_backend.h"
#include "corvane/core/secret_store.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/local_sign_in.h"
#include "session/auth_client.h"
#include "corvane/testing/temp_dir.h"
#include "shell/corvane_application.h"
#include "shell/minimum_version_gate.h"
#include "shell/root_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app {
namespace {

class ApplicationPreparationTest : public ::testing::Test {
 protected:
  ApplicationPreparationTest() { testing::useTestHome(temp.path()); }

  CorvaneApplication::Options options() {
    CorvaneApplication::Options options;
    options.settingsFile = temp.path() / "config" / "settings.json";
    options.useSystemServices = false;
    options.secrets = &secrets;
    return options;
  }
  // Where the application opens its embedded backend.
  std::filesystem::path backendFolder() const { return temp.path() / "data" / "velmora-linux" / "backend"; }

  corvane::testing::TempDir temp;
  core::MemorySecretStore secrets;
  UiThreadPoster poster;
};

struct Opening {
  const char* name;
  bool backendBroken;
};

class ApplicationOpening : public ApplicationPreparationTest, public ::testing::WithParamInterface<Opening> {};

// The launch's restore takes the prepared session over and ends signed out
// (nobody signed in yet); a backend that cannot open leaves no session, and
// the restore still ends the launch, on the sign-in's placeholder.
TEST_P(ApplicationOpening, TheRestoreTakesOverWhatWasPrepared) {
  if (GetParam().backendBroken) {
    std::filesystem::create_directories(backendFolder().parent_path());
    std::ofstream(backendFolder()) << "not a folder";
  }
  CorvaneApplication app(options());
  app.root().restoreAtLaunch();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.root().phase() != RootModel::Phase::launching; }, 10000));
  EXPECT_EQ(app.root().phaseName(), "signedOut");
  if (GetParam().backendBroken) {
    EXPECT_EQ(app.backend(), nullptr);
    EXPECT_EQ(app.sessionHost(), nullptr);
    EXPECT_EQ(app.loginObject(), nullptr);
    EXPECT_TRUE(app.root().signInSource().isEmpty());
  } else {
    ASSERT_NE(app.backend(), nullptr);
    EXPECT_NE(dynamic_cast<backend::LocalBackend*>(&app.backend()->backend()), nullptr);
    ASSERT_NE(app.sessionHost(), nullptr);
    EXPECT_EQ(app.loginObject(), app.sessionHost()->loginModel());
    EXPECT_EQ(app.root().signInSource().toString(), "qrc:/Corvane/Session/SignInScreen.qml");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplicationOpening,
                         ::testing::Values(Opening{"healthy", false}, Opening{"brokenBackend", true}),
                         [](const auto& opening) { return std::string(opening.param.name); });

struct Restoring {
  const char* name;
  bool backendFirst;  // the backend is asked for before the launch's restore
};

class SignedInRestore : public ApplicationPreparationTest, public ::testing::WithParamInterface<Restoring> {};

// Someone signed in on an earlier run: the launch's restore signs them in
// again, whether it ran on the preparing thread (nothing asked before it)
// or, the backend taken over first, on the session's worker.
TEST_P(SignedInRestore, SignsInWhoWasSignedIn) {
  {
    CorvaneApplication first(options());
    auto* local = dynamic_cast<backend::LocalBackend*>(&first.backend()->backend());
    ASSERT_NE(local, nullptr);
    foundation::LocalSignIn signIn(*local);
    signIn.seed();
    signIn.createAccount("Anna de Vries", "anna@example.org", "geheim123");
    local->auth().signOut();
    session::BackendAuthClient auth(local->auth(), first.settings());
    auth.setTenantId(std::string(foundation::LocalSignIn::kTenantKey));
    auth.signInWithEmail("anna@example.org", "geheim123");
  }
  CorvaneApplication app(options());
  if (GetParam().backendFirst) {
    ASSERT_NE(app.backend(), nullptr);
  }
  app.root().restoreAtLaunch();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.root().phase() != RootModel::Phase::launching; }, 20000));
  EXPECT_EQ(app.root().phaseName(), "signedIn");
  EXPECT_EQ(app.root().restoreCount(), 1);
  EXPECT_NE(app.workspaceObject(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignedInRestore,
                         ::testing::Values(Restoring{"onThePreparingThread", false},
                                           Restoring{"backendTakenFirst", true}),
                         [](const auto& restoring) { return std::string(restoring.param.name); });

// The gate reads the backend on its own worker; asked before the GUI
// thread took the preparation over, it waits for the backend there.
TEST_F(ApplicationPreparationTest, TheGateReadsTheBackendBeforeTheGuiThreadTookItOver) {
  CorvaneApplication app(options());
  QSignalSpy finished(&app.gate(), &MinimumVersionGate::checkFinished);
  app.gate().check(true);
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_FALSE(app.gate().required());
}

// Made and ended at once: the preparing thread is joined and what it made
// goes with the application.
TEST_F(ApplicationPreparationTest, AnApplicationEndedBeforeAnyoneAskedEndsItsPreparation) {
  for (int i = 0; i < 3; ++i) {
    auto app = std::make_unique<CorvaneApplication>(options());
    app.reset();
  }
  // The backend the three opened and closed opens again.
  CorvaneApplication app(options());
  EXPECT_NE(app.backend(), nullptr);
}

}  // namespace
}  // namespace corvane::app
