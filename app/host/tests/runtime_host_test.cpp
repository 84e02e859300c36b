#include "host/runtime_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <QSignalSpy>

#include "corvane/testing/temp_dir.h"

namespace corvane::app {
namespace {

// A keyring that refuses every access.
struct RefusingSecretStore final : core::SecretStore {
  core::SecretLookup copyData(const core::SecretItemId&) override { return {core::secret_status::kNotAvailable, "refused"}; }
  core::SecretResult add(const core::SecretItemId&, const core::SecretItemAttributes&, core::ByteView) override {
    return {core::secret_status::kNotAvailable, "refused"};
  }
  core::SecretResult remove(const core::SecretItemId&) override { return {core::secret_status::kNotAvailable, "refused"}; }
  core::FileLock lockForCreate() override { return {}; }
  std::string description() const override { return "refusing"; }
};

// A working in-memory keyring that counts its reads and writes and, when
// the test gives it a gate, answers only once the gate opens (a keyring
// reached over D-Bus may take long).
struct ObservedSecretStore final : core::SecretStore {
  std::atomic<int> asked = 0;
  std::shared_future<void> gate;
  core::MemorySecretStore inner;
  void access() {
    ++asked;
    if (gate.valid()) gate.wait();
  }
  core::SecretLookup copyData(const core::SecretItemId& id) override {
    access();
    return inner.copyData(id);
  }
  core::SecretResult add(const core::SecretItemId& id, const core::SecretItemAttributes& attributes,
                         core::ByteView data) override {
    access();
    return inner.add(id, attributes, data);
  }
  core::SecretResult remove(const core::SecretItemId& id) override { return inner.remove(id); }
  core::FileLock lockForCreate() override { return inner.lockForCreate(); }
  std::string description() const override { return "observed"; }
};

TEST(RuntimeHostTest, TheKeyringIsAskedOffTheCallersThreadAndTheStoreWaitsForIt) {
  corvane::testing::TempDir temp;
  std::promise<void> open;
  ObservedSecretStore secrets;
  secrets.gate = open.get_future().share();
  // Returns while the keyring has not answered: the window is built meanwhile.
  RuntimeHost host({temp.path(), "org.corvane.test", &secrets});
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "runtime" / "desktop-runtime.sqlite"));
  open.set_value();
  EXPECT_FALSE(host.isVolatile());  // waits for the opening
  EXPECT_FALSE(host.volatileNotice());
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "runtime" / "desktop-runtime.sqlite"));
  EXPECT_EQ(secrets.inner.size(), 1u);  // the data key was made
}

// Making the host opens nothing: the opening begins when the app lets it
// (after the window's files are in) or with the first reader.
TEST(RuntimeHostTest, TheOpeningBeginsWhenLetOrWithTheFirstReader) {
  corvane::testing::TempDir temp;
  ObservedSecretStore secrets;
  {
    RuntimeHost host({temp.path() / "let", "org.corvane.test", &secrets});
    QSignalSpy opened(&host, &RuntimeHost::opened);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(secrets.asked, 0) << "the keyring was asked before the opening was let begin";
    EXPECT_FALSE(host.isOpen());
    host.beginOpening();
    host.beginOpening();  // once
    ASSERT_TRUE(opened.wait(10000));
    EXPECT_TRUE(host.isOpen());
    EXPECT_FALSE(host.isVolatile());
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "let" / "runtime" / "desktop-runtime.sqlite"));
  }
  {
    RuntimeHost host({temp.path() / "read", "org.corvane.test", &secrets});
    EXPECT_FALSE(host.isVolatile());  // begins the opening and waits for it
    EXPECT_TRUE(host.isOpen());
  }
}

// A host ended before its opening began ends at once and leaves nothing.
TEST(RuntimeHostTest, AHostEndedBeforeItsOpeningBeganOpensNothing) {
  corvane::testing::TempDir temp;
  ObservedSecretStore secrets;
  { RuntimeHost host({temp.path(), "org.corvane.test", &secrets}); }
  EXPECT_EQ(secrets.asked, 0);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "runtime" / "desktop-runtime.sqlite"));
}

// The embedded backend's key comes from the host's opening: asking for it
// begins the opening, gives the key the runtime store seals with (the
// keyless protection when the keyring refuses), and still answers after
// the host is gone.
TEST(RuntimeHostTest, TheDataKeySourceGivesTheRuntimesKey) {
  corvane::testing::TempDir temp;
  ObservedSecretStore secrets;
  std::function<core::DataProtection()> source;
  {
    RuntimeHost host({temp.path() / "keyed", "org.corvane.test", &secrets});
    source = host.dataKeySource();
    EXPECT_EQ(secrets.asked, 0);
    const core::DataProtection key = source();
    ASSERT_FALSE(key.isKeyless());
    EXPECT_EQ(host.store().protection().openString(key.sealString("sk-1")), "sk-1");
  }
  EXPECT_EQ(source().openString(source().sealString("sk-2")), "sk-2");
  RefusingSecretStore refusing;
  RuntimeHost host({temp.path() / "refused", "org.corvane.test", &refusing});
  EXPECT_TRUE(host.dataKeySource()().isKeyless());
  // A host ended before its opening began: keyless, nothing opened.
  std::function<core::DataProtection()> unopened;
  { unopened = RuntimeHost({temp.path() / "never", "org.corvane.test", &secrets}).dataKeySource(); }
  EXPECT_TRUE(unopened().isKeyless());
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "never" / "runtime" / "desktop-runtime.sqlite"));
}

TEST(RuntimeHostTest, PersistentWithAKeyAndAPrivateFolder) {
  corvane::testing::TempDir temp;
  ::setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
  const auto folder = RuntimeHost::appDataDirectory("velmora-linux");
  EXPECT_EQ(folder, temp.path() / "velmora-linux");
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  core::MemorySecretStore secrets;
  RuntimeHost host({folder, "org.corvane.test", &secrets});
  EXPECT_FALSE(host.isVolatile());
  EXPECT_FALSE(host.volatileNotice());
  EXPECT_TRUE(std::filesystem::exists(folder / "runtime" / "desktop-runtime.sqlite"));
}

TEST(RuntimeHostTest, VolatileWithTheStoresNoticeWhenTheKeyringRefuses) {
  corvane::testing::TempDir temp;
  RefusingSecretStore secrets;
  RuntimeHost host({temp.path(), "org.corvane.test", &secrets});
  EXPECT_TRUE(host.isVolatile());
  ASSERT_TRUE(host.volatileNotice());
  EXPECT_EQ(host.volatileNotice()->rfind(agent::RuntimeStore::volatileNotice(), 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "runtime" / "desktop-runtime.sqlite"));
}

TEST(RuntimeHostTest, FolderValuesNotifyOnlyOnChange) {
  corvane::testing::TempDir temp;
  core::MemorySecretStore secrets;
  RuntimeHost host({temp.path(), "org.corvane.test", &secrets});
  QSignalSpy roots(&host, &RuntimeHost::allowedRootsChanged);
  QSignalSpy root(&host, &RuntimeHost::defaultRootChanged);
  host.setAllowedRoots({"/a", "/b"});
  host.setAllowedRoots({"/a", "/b"});
  host.setDefaultRoot(std::nullopt);
  EXPECT_EQ(roots.count(), 1);
  EXPECT_EQ(root.count(), 0);
  const auto work = temp.path() / "work";
  std::filesystem::create_directories(work);
  host.chooseDefaultWorkFolder(work.string());
  ASSERT_TRUE(host.defaultRoot());
  EXPECT_EQ(*host.defaultRoot(), std::filesystem::canonical(work).string());
  EXPECT_THROW(host.chooseDefaultWorkFolder((temp.path() / "missing").string()), std::exception);
}

}  // namespace
}  // namespace corvane::app
