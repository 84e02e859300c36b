/*
 * Takes a signed-in session through focus loss, machine sleep and hiding, and reads the effect
 * back from the lifecycle of the same sessions object. The fixture's manual clock decides how long
 * an absence lasted.
 */
#include "session_fixture.h"

#include <gtest/gtest.h>

#include "session/session_activity.h"

namespace corvane::app::session {
namespace {

TEST(SessionActivityTest, HidingSleepingAndWakingReachTheSessionRecord) {
  testing::SessionFixture fixture;
  fixture.createUser();
  auto& session = fixture.session();
  session.restore();
  session.signIn("anna@example.org", "geheim123", testing::SessionFixture::localTenant());
  ASSERT_EQ(session.phase(), DesktopSession::Phase::signedIn);
  auto& sessions = fixture.assembly().sessions();
  SessionActivity activity(sessions);
  activity.applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(sessions.lifecycle().hiddenAt) << "losing focus is not leaving";
  activity.prepareForSleep(true);
  ASSERT_TRUE(sessions.lifecycle().hiddenAt);
  // Kept before waking, because a long absence replaces the entry.
  const auto first = sessions.lifecycle().entry->id;
  fixture.clock().advance(std::chrono::minutes(6));
  activity.prepareForSleep(false);
  EXPECT_NE(sessions.lifecycle().entry->id, first) << "back after more than five minutes: a new record";
  // The clock stands still from here on, so this absence lasts zero seconds and merely clears on
  // return.
  activity.applicationStateChanged(Qt::ApplicationHidden);
  EXPECT_TRUE(sessions.lifecycle().hiddenAt);
  activity.applicationStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(sessions.lifecycle().hiddenAt);
  session.signOut();
}

}  // namespace
}  // namespace corvane::app::session
