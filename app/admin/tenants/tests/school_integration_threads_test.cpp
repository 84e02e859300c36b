// The school-system screen hears the administration's busy flag, which the
// other screens' jobs change on their own threads. The model tells its
// observers outside its lock, so a job may still tell the screen's observer
// after the screen removed it and went: that late call must not touch the
// screen, and what it hands to the GUI thread must find no screen.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include <QCoreApplication>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/tenants/school_integration_model.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

class SchoolIntegrationThreadsTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    model = makeModel({"super"});
  }

  AdminTexts texts{"nl"};
  std::unique_ptr<NativeAdminModel> model;
  const AdminManagedRecord school{"s1", {}};
};

// One job's change of the busy flag, held between two observers: the one
// added before the screen's runs first and waits there until let go.
class HeldChange {
 public:
  explicit HeldChange(NativeAdminModel& model) : model_(model) {
    id_ = model_.addObserver([this](NativeAdminModel::Field field) {
      if (field != NativeAdminModel::Field::busy) return;
      std::unique_lock lock(mutex_);
      if (!armed_) return;
      armed_ = false;
      entered_ = true;
      wake_.notify_all();
      wake_.wait(lock, [this] { return released_; });
    });
  }
  ~HeldChange() { model_.removeObserver(id_); }

  // Starts a job that flips the flag and stops inside the change.
  void start() {
    {
      std::lock_guard lock(mutex_);
      armed_ = true;
      entered_ = false;
      released_ = false;
    }
    job_ = std::thread([this] { model_.setBusy(!model_.busy()); });
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return entered_; });
  }
  // Lets the change tell the observers after the holding one, and waits for
  // the job.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
    job_.join();
  }

 private:
  NativeAdminModel& model_;
  std::uint64_t id_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;
  bool entered_ = false;
  bool released_ = false;
  std::thread job_;
};

TEST_P(SchoolIntegrationThreadsTest, AScreenGoneBeforeAJobTellsItsObserverIsNotTouched) {
  HeldChange change(*model);
  // The screen lives in storage of the test's own, so what the late call
  // would read of it after it went is known: the bytes written over it.
  alignas(SchoolIntegrationModel) std::byte storage[sizeof(SchoolIntegrationModel)];
  for (int round = 0; round < 200; ++round) {
    auto* screen = new (storage) SchoolIntegrationModel(*model, texts, school, false);
    int told = 0;
    QObject::connect(screen, &SchoolIntegrationModel::changed, [&told] { ++told; });
    change.start();
    screen->~SchoolIntegrationModel();
    std::memset(storage, 0xA5, sizeof storage);
    change.finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 0) << "round " << round;
  }
}

TEST_P(SchoolIntegrationThreadsTest, ScreensComeAndGoWhileAnotherJobFlipsTheBusyFlag) {
  std::atomic<bool> done{false};
  std::thread job([&] {
    bool on = false;
    while (!done.load()) model->setBusy(on = !on);
  });
  int told = 0;
  for (int round = 0; round < 500; ++round) {
    auto screen = std::make_unique<SchoolIntegrationModel>(*model, texts, school, false);
    QObject::connect(screen.get(), &SchoolIntegrationModel::changed, [&told] { ++told; });
    QCoreApplication::processEvents();
    screen.reset();
  }
  done.store(true);
  job.join();
  // The answers still queued find no screen.
  const int before = told;
  QCoreApplication::processEvents();
  EXPECT_EQ(told, before);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchoolIntegrationThreadsTest,
                         ::testing::Values(foundation::testing::localStoreBackend()), backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
