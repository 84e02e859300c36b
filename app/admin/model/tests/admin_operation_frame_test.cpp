// The administration's operation frame on the model: busy held for one
// operation at a time, the access guard before and after, a failure's
// message in the model's error, the notice only after a completed
// operation, and the held frame whose failure reaches its caller.

#include <gtest/gtest.h>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

class AdminOperationFrameTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    model_ = makeModel();
  }
  void TearDown() override {
    model_.reset();
    AdminFixture::TearDown();
  }
  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(AdminOperationFrameTest, ACompletedOperationLeavesItsNoticeAndClearsTheOldError) {
  NativeAdminModel& model = *model_;
  model.setError(std::string("old"));
  EXPECT_TRUE(runClaimedFrame(model, [] {}, model.adminText("ADMIN.CHANGES_SAVED")));
  EXPECT_EQ(model.notice(), std::optional<std::string>(adminText("ADMIN.CHANGES_SAVED", "nl")));
  EXPECT_FALSE(model.error());
  EXPECT_FALSE(model.busy());
  // A failed one leaves no notice.
  EXPECT_FALSE(runClaimedFrame(model, [] { throw AdminFailure("M"); }, "never"));
  EXPECT_FALSE(model.notice());
}

TEST_P(AdminOperationFrameTest, AFailureBecomesTheErrorMessage) {
  NativeAdminModel& model = *model_;
  EXPECT_FALSE(runInFrame(model, [] { throw AdminFailure("M"); }));
  EXPECT_EQ(model.error(), std::optional<std::string>("M"));
  EXPECT_FALSE(model.busy());
}

TEST_P(AdminOperationFrameTest, TheGuardRunsBeforeAndAfterTheOperation) {
  NativeAdminModel& model = *model_;
  bool ran = false;
  EXPECT_FALSE(runInFrame(model, [&] { ran = true; }, {false, true, false}));
  EXPECT_FALSE(ran);
  EXPECT_EQ(model.error(), std::optional<std::string>(adminText("ADMIN.ERRORS.ACCESS_DENIED", "nl")));
  // A sign-out while the operation works: its effect stays, the frame fails.
  EXPECT_FALSE(runInFrame(model, [&] {
    model.setNotice(std::string("done"));
    services_->signOut();
  }));
  EXPECT_EQ(model.notice(), std::optional<std::string>("done"));
  EXPECT_EQ(model.error(), std::optional<std::string>(adminText("ADMIN.ERRORS.ACCESS_DENIED", "nl")));
  EXPECT_FALSE(model.busy());
}

TEST_P(AdminOperationFrameTest, OneOperationAtATime) {
  NativeAdminModel& model = *model_;
  bool ranSecond = false;
  bool heldRefused = false;
  EXPECT_TRUE(runInFrame(model, [&] {
    model.setNotice(std::string("kept"));
    // While it runs, a second operation runs nothing and leaves the messages.
    ranSecond = runInFrame(model, [&] { ranSecond = true; });
    EXPECT_EQ(model.notice(), std::optional<std::string>("kept"));
    try {
      runHeld(model, [] { return true; });
    } catch (const foundation::FileFailure&) {
      heldRefused = true;
    }
  }));
  EXPECT_FALSE(ranSecond);
  EXPECT_TRUE(heldRefused);
  EXPECT_FALSE(model.busy());
}

TEST_P(AdminOperationFrameTest, TheHeldFrameAnswersItsCallerAndGivesBusyBackHoweverItEnds) {
  NativeAdminModel& model = *model_;
  EXPECT_EQ(runHeld(model, [&] {
              EXPECT_TRUE(model.busy());
              return 7;
            }),
            7);
  EXPECT_FALSE(model.busy());
  // A failure reaches the caller; the model's messages stay as they were.
  EXPECT_THROW(runHeld(model, []() -> int { throw AdminFailure("M"); }), AdminFailure);
  EXPECT_FALSE(model.busy());
  EXPECT_FALSE(model.error());
  // The guard at the level asked for, before the operation.
  bool ran = false;
  EXPECT_THROW(runHeld(
                   model,
                   [&] {
                     ran = true;
                     return 0;
                   },
                   {false, true, false}),
               AccountLoadFailure);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(model.busy());
  // The guard alone, for a screen that keeps its own busy state.
  EXPECT_EQ(runGuarded(model, [] { return 3; }), 3);
  services_->signOut();
  EXPECT_THROW(runGuarded(model, [] { return 3; }), AccountLoadFailure);
  EXPECT_FALSE(model.busy());
}

TEST_P(AdminOperationFrameTest, TheBusyClaimHoldsBusyForOneOperationAndGivesItBack) {
  NativeAdminModel& model = *model_;
  {
    AdminBusyClaim claim(model);
    EXPECT_TRUE(model.busy());
    EXPECT_THROW(AdminBusyClaim second(model), foundation::FileFailure);
    EXPECT_TRUE(model.busy());
  }
  EXPECT_FALSE(model.busy());
  // The frame's start refuses while busy and leaves the messages then.
  model.setNotice(std::string("kept"));
  ASSERT_TRUE(claimFrame(model));
  EXPECT_FALSE(model.notice());
  model.setNotice(std::string("kept"));
  EXPECT_FALSE(claimFrame(model));
  EXPECT_EQ(model.notice(), std::optional<std::string>("kept"));
  // Its body gives busy back however the operation ends.
  EXPECT_FALSE(runFramed(model, [] { throw AdminFailure("M"); }));
  EXPECT_EQ(model.error(), std::optional<std::string>("M"));
  EXPECT_FALSE(model.busy());
}

INSTANTIATE_TEST_SUITE_P(Backends, AdminOperationFrameTest, ::testing::Values(foundation::testing::localStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
