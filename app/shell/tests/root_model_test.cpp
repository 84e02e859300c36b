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
  for (const auto phase : {RootModel::Phase::waitingForBrowser, RootModel::Phase::signingIn,
                           RootModel::Phase::accountCheck, RootModel::Phase::signedIn}) {
    root.setPhase(phase);
    root.viewShown();  // a reopened window must not restore again
  }
  EXPECT_EQ(restores, 1);
  root.setPhase(RootModel::Phase::signedOut);
  root.viewShown();
  EXPECT_EQ(restores, 2);
}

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

TEST(RootModelTest, IdentityAndPhaseNotifyOnlyOnChange) {
  RootModel root("Velmora Desktop");
  QSignalSpy phase(&root, &RootModel::phaseChanged);
  QSignalSpy identity(&root, &RootModel::identityChanged);
  root.setPhaseName("signedIn");
  root.setPhaseName("signedIn");
  root.setPhaseName("nonsense");
  EXPECT_EQ(phase.count(), 1);
  EXPECT_EQ(root.phaseName(), "signedIn");
  const QString a = RootModel::identityOf("u1", "default", "none", "");
  const QString b = RootModel::identityOf("u2", "default", "none", "");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.endsWith("none"));
  root.setIdentity(a);
  root.setIdentity(a);
  root.setIdentity(RootModel::identityOf("u1", "default", "schoolAdmin", ""));
  EXPECT_EQ(identity.count(), 2);
}

}  // namespace
}  // namespace corvane::app
