// The screens' side of the model: the operation frame and the properties.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <condition_variable>
#include <mutex>

#include "admin/model/admin_model_object.h"
#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "admin_fixture.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin::testing {
namespace {

// Wraps a fixture model in the object the screens use and drives its operations to their end by
// running this thread's event loop.
class AdminModelObjectTest : public AdminFixture {
 protected:
  void SetUp() override {
    // The base comes first, since makeModel needs the services it creates.
    AdminFixture::SetUp();
    object_ = std::make_unique<AdminModelObject>(std::shared_ptr<NativeAdminModel>(makeModel()));
  }
  void TearDown() override {
    // The object goes before the base takes down the services its model is built on.
    object_.reset();
    AdminFixture::TearDown();
  }
  // Runs the frame and waits for its end.
  bool run(AccessLevel level, AdminModelObject::Operation operation) {
    // Empty means still running, which a plain bool could not tell from a failed end. The callback
    // writes here by reference, so run must not return before it has been called.
    std::optional<bool> outcome;
    // The return value only tells that the operation was started; its result comes later through
    // the callback. The loop below has to process events, because a plain blocking wait would keep
    // that callback from ever arriving on this thread.
    EXPECT_TRUE(object_->perform(level, std::move(operation), [&](bool completed) { outcome = completed; }));
    while (!outcome) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *outcome;
  }
  // The worker's steps reach the object on this thread, as in the app.
  UiThreadPoster poster_;
  std::unique_ptr<AdminModelObject> object_;
};

TEST_P(AdminModelObjectTest, ASucceedingOperationLeavesItsNotice) {
  // An old error is set first, so that the empty error at the end shows that the frame cleared it.
  object_->setError(QStringLiteral("old"));
  QSignalSpy notices(object_.get(), &AdminModelObject::noticeChanged);
  EXPECT_TRUE(run({}, [](NativeAdminModel& model, std::stop_token) { model.setNotice(model.adminText("ADMIN.CHANGES_SAVED")); }));
  EXPECT_EQ(object_->notice().toStdString(), adminText("ADMIN.CHANGES_SAVED", "nl"));
  EXPECT_TRUE(object_->error().isEmpty());
  EXPECT_FALSE(object_->busy());
  // Delivers signals still queued before they are counted. The check asks for at least one, as the
  // exact number of changes is not part of the rule.
  QCoreApplication::processEvents();
  EXPECT_GE(notices.count(), 1);
}

TEST_P(AdminModelObjectTest, AFailureBecomesTheErrorMessage) {
  // The exception is thrown inside the operation and must not escape the frame: it ends as false
  // here and as the text in error.
  EXPECT_FALSE(run({}, [](NativeAdminModel&, std::stop_token) { throw AdminFailure("M"); }));
  EXPECT_EQ(object_->error(), QStringLiteral("M"));
  EXPECT_FALSE(object_->busy());
}

TEST_P(AdminModelObjectTest, TheGuardRunsBeforeAndAfterTheOperation) {
  bool ran = false;
  // The fixture's model has only the role "admin", which does not meet this level, so the guard
  // refuses before the operation starts.
  EXPECT_FALSE(run({false, true, false}, [&](NativeAdminModel&, std::stop_token) { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(object_->error().toStdString(), adminText("ADMIN.ERRORS.ACCESS_DENIED", "nl"));
  // A sign-out while the operation works: its effect stays, the frame fails.
  EXPECT_FALSE(run({}, [this](NativeAdminModel& model, std::stop_token) {
    model.setNotice(std::string("done"));
    services_->signOut();
  }));
  EXPECT_EQ(object_->notice(), QStringLiteral("done"));
  EXPECT_EQ(object_->error().toStdString(), adminText("ADMIN.ERRORS.ACCESS_DENIED", "nl"));
}

TEST_P(AdminModelObjectTest, OneOperationAtATime) {
  std::mutex mutex;
  std::condition_variable wake;
  bool release = false;
  std::optional<bool> first;
  // ASSERT, because the wait for the first operation's end would never finish if it had not
  // started. The lambdas refer to locals of this test, so it must also see that end before it
  // returns.
  ASSERT_TRUE(object_->perform(
      {},
      [&](NativeAdminModel&, std::stop_token) {
        std::unique_lock lock(mutex);
        // The predicate covers both orders: if release is already set when the worker gets here,
        // it does not wait at all.
        wake.wait(lock, [&] { return release; });
      },
      [&](bool completed) { first = completed; }));
  // Set only after the first operation was accepted, since the start of a frame clears the notice.
  // A refused second start must leave it alone.
  object_->setNotice(QStringLiteral("kept"));
  bool ranSecond = false;
  EXPECT_FALSE(object_->perform({}, [&](NativeAdminModel&, std::stop_token) { ranSecond = true; }));
  EXPECT_EQ(object_->notice(), QStringLiteral("kept"));
  {
    std::lock_guard lock(mutex);
    // Changed under the mutex, so the change cannot fall between the worker's check and its sleep,
    // where the wake-up would be lost.
    release = true;
  }
  wake.notify_all();
  while (!first) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_TRUE(*first);
  EXPECT_FALSE(ranSecond);
}

// Uses the model directly on this thread, without the object's worker, so every step can be
// checked at once.
TEST_P(AdminModelObjectTest, TheBusyClaimHoldsBusyForOneOperationAndGivesItBack) {
  NativeAdminModel& model = object_->model();
  {
    AdminBusyClaim claim(model);
    EXPECT_TRUE(model.busy());
    // The refused claim must not give back what the first one holds, hence the check that busy is
    // still true afterwards.
    EXPECT_THROW(AdminBusyClaim second(model), foundation::FileFailure);
    EXPECT_TRUE(model.busy());
  }
  EXPECT_FALSE(model.busy());
  // The frame's start refuses while busy and leaves the messages then.
  model.setNotice(std::string("kept"));
  // A successful claimFrame keeps busy held after it returns, until runFramed below ends it. That
  // is why the second claimFrame is refused.
  ASSERT_TRUE(claimFrame(model));
  EXPECT_FALSE(model.notice());
  // Set again because the successful claim has just cleared it; otherwise the refused claim would
  // have nothing to preserve.
  model.setNotice(std::string("kept"));
  EXPECT_FALSE(claimFrame(model));
  EXPECT_EQ(model.notice(), std::optional<std::string>("kept"));
  // Its body gives busy back however the operation ends.
  EXPECT_FALSE(runFramed(model, [] { throw AdminFailure("M"); }));
  EXPECT_EQ(model.error(), std::optional<std::string>("M"));
  EXPECT_FALSE(model.busy());
}

// The TEST_P bodies run only through this; with one backend listed, each runs once.
INSTANTIATE_TEST_SUITE_P(Backends, AdminModelObjectTest, ::testing::Values(foundation::testing::localStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
