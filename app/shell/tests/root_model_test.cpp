/*
 * Checks how the root model moves between phases, when showing the view starts a session restore,
 * and when its signals fire. The restore callback only counts its calls and never changes the
 * phase, so the tests play the session's part and set each phase themselves. A table covers how
 * the session's phase names are followed from different starting phases.
 */
#include "shell/root_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace corvane::app {
namespace {

TEST(RootModelTest, RestoresOnlyWhileNobodyIsSignedIn) {
  RootModel root("Velmora Desktop");
  int restores = 0;
  root.setRestore([&] { ++restores; });
  root.viewShown();  // launching
  EXPECT_EQ(restores, 1);
  // Launching and signedOut are left out because a shown view may restore in those.
  for (const auto phase : {RootModel::Phase::waitingForBrowser, RootModel::Phase::signingIn,
                           RootModel::Phase::accountCheck, RootModel::Phase::signedIn}) {
    root.setPhase(phase);
    root.viewShown();  // a reopened window must not restore again
  }
  // One check after the loop is enough: a restore in any of the four phases would have raised the
  // count above 1.
  EXPECT_EQ(restores, 1);
  root.setPhase(RootModel::Phase::signedOut);
  root.viewShown();
  EXPECT_EQ(restores, 2);
}

// The launch restore and both shown views must add up to one restore as long as the phase has not
// moved on. Reaching signedOut lifts that, so the next shown view brings the count to 2.
TEST(RootModelTest, TheViewShownDuringTheLaunchRestoreAddsNone) {
  RootModel root("Velmora Desktop");
  int restores = 0;
  root.setRestore([&] { ++restores; });
  root.restoreAtLaunch();
  root.viewShown();  // the window came up while the session is still read
  root.viewShown();
  EXPECT_EQ(restores, 1);
  root.setPhase(RootModel::Phase::signedOut);
  root.viewShown();  // shown again once nobody is signed in: restores again
  EXPECT_EQ(restores, 2);
}

// One row of the table: the phase set first, the name the session reports, and the phase expected
// afterwards. Where both phases are equal, the name must change nothing.
struct SessionPhaseCase {
  const char* name;
  RootModel::Phase before;
  const char* session;
  RootModel::Phase after;
};

class RootModelSessionPhase : public ::testing::TestWithParam<SessionPhaseCase> {};

// The launch's restore passes through signing in without the sign-in
// form showing; every other phase (and signing in from the sign-in screen)
// is followed as it comes.
TEST_P(RootModelSessionPhase, FollowsTheSession) {
  RootModel root("Velmora Desktop");
  root.setPhase(GetParam().before);
  root.followSessionPhase(QString::fromLatin1(GetParam().session));
  EXPECT_EQ(root.phase(), GetParam().after);
}

using P = RootModel::Phase;
// "signingIn" is held back only from launching; from signedOut and waitingForBrowser it is
// followed. The last row shows that an unknown name keeps the current phase instead of falling
// back to signedOut. The row names become test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RootModelSessionPhase,
    ::testing::Values(SessionPhaseCase{"launch_restore_signing_in", P::launching, "signingIn", P::launching},
                      SessionPhaseCase{"launch_restore_signed_in", P::launching, "signedIn", P::signedIn},
                      SessionPhaseCase{"launch_restore_failed", P::launching, "signedOut", P::signedOut},
                      SessionPhaseCase{"launch_account_check", P::launching, "accountCheck", P::accountCheck},
                      SessionPhaseCase{"sign_in_form_signing_in", P::signedOut, "signingIn", P::signingIn},
                      SessionPhaseCase{"browser_signing_in", P::waitingForBrowser, "signingIn", P::signingIn},
                      SessionPhaseCase{"signed_out", P::signedIn, "signedOut", P::signedOut},
                      SessionPhaseCase{"unknown_name", P::signedIn, "nonsense", P::signedIn}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(RootModelTest, IdentityAndPhaseNotifyOnlyOnChange) {
  RootModel root("Velmora Desktop");
  QSignalSpy phase(&root, &RootModel::phaseChanged);
  QSignalSpy identity(&root, &RootModel::identityChanged);
  // Of these three calls only the first changes the phase; the repeat and the unknown name must
  // stay silent, hence one signal.
  root.setPhaseName("signedIn");
  root.setPhaseName("signedIn");
  root.setPhaseName("nonsense");
  EXPECT_EQ(phase.count(), 1);
  EXPECT_EQ(root.phaseName(), "signedIn");
  const QString a = RootModel::identityOf("u1", "default", "none", "");
  const QString b = RootModel::identityOf("u2", "default", "none", "");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.endsWith("none"));
  // The first call and the last one change the identity and the repeat does not, which gives 2
  // signals. The last differs from the first only in its third argument, so that argument has to
  // be part of the identity.
  root.setIdentity(a);
  root.setIdentity(a);
  root.setIdentity(RootModel::identityOf("u1", "default", "schoolAdmin", ""));
  EXPECT_EQ(identity.count(), 2);
}

}  // namespace
}  // namespace corvane::app
