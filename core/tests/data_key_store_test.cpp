/*
 * Tests how a service's data key is created once, stored and found again, and how other secrets
 * are saved, read and removed. Calls go from DataKeyStore or KeychainSecrets through the
 * SecretStore interface, where a scripted wrapper can inject statuses or rival writes between two
 * steps. The parameterized tests hold for both the memory and the file store; later ones look at
 * file modes, links and several processes sharing a folder. The last tests replace environment
 * variables for a scope, so that the choice of store does not depend on the machine.
 */
#include "corvane/core/data_key_store.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "corvane/core/sha.h"
#include "secret_test_support.h"

namespace corvane::core {
namespace {

namespace fs = std::filesystem;
using namespace secret_status;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;

constexpr std::string_view kService = "com.corvane.tests";

SecretItemId itemId(std::string_view account = DataKeyStore::kAccount) {
  return {std::string(kService), std::string(account)};
}

// A copy in the type that lookups return, so that keys can be compared with stored data.
Bytes bytesOf(const SymmetricKey& key) { return Bytes(key.bytes().begin(), key.bytes().end()); }

// The keychain status of the DataProtectionError thrown by `call`.
std::optional<std::int32_t> keychainStatusOf(const std::function<void()>& call) {
  // Other exception types pass through and fail the test.
  try {
    call();
  } catch (const DataProtectionError& error) {
    EXPECT_EQ(error.code(), DataProtectionErrorCode::keychain);
    return error.status();
  }
  // No exception gives an empty optional, which differs from status 0; a call that wrongly
  // succeeds therefore fails a comparison with 0 too.
  return std::nullopt;
}

mode_t modeOf(const fs::path& path) {
  // lstat describes a link itself, not its target. The mask drops the file type bits, so a regular
  // file's 0100600 becomes 0600.
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(fs::file_size(path)), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// A store that forwards to another and can be told to answer otherwise.
class ScriptedStore : public SecretStore {
 public:
  // Only a reference is kept, so the inner store must outlive this wrapper.
  explicit ScriptedStore(SecretStore& inner) : inner_(inner) {}

  // An empty result passes the call on to the inner store, so a hook can decide per call whether
  // to interfere.
  std::function<std::optional<std::int32_t>()> copyStatus;  // overrides copyData
  std::function<void()> beforeAdd;                          // runs before the add
  std::function<void()> afterAdd;                           // runs after a successful add
  std::optional<std::int32_t> addStatus;                    // overrides add
  // Counts attempts, including those answered by addStatus without reaching the inner store.
  int adds = 0;

  SecretLookup copyData(const SecretItemId& id) override {
    if (copyStatus) {
      if (auto status = copyStatus()) return {*status, "scripted"};
    }
    return inner_.copyData(id);
  }
  SecretResult add(const SecretItemId& id, const SecretItemAttributes& attributes,
                   ByteView data) override {
    ++adds;
    if (beforeAdd) beforeAdd();
    // Checked after beforeAdd has run, so a test can combine a rival write with a scripted
    // failure.
    if (addStatus) return {*addStatus, "scripted"};
    SecretResult result = inner_.add(id, attributes, data);
    // Runs before the result goes back: the caller is told that its add succeeded although the
    // hook may have changed the item since.
    if (result.ok() && afterAdd) afterAdd();
    return result;
  }
  SecretResult remove(const SecretItemId& id) override { return inner_.remove(id); }
  // Forwarded, so that creating a key through the wrapper takes the real store's lock.
  FileLock lockForCreate() override { return inner_.lockForCreate(); }
  std::string description() const override { return "scripted"; }

 private:
  SecretStore& inner_;
};

// The data key's behaviour is the same on every store; each test runs on the
// memory store and on the file store.
enum class StoreKind { memory, file };

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// output.
void PrintTo(StoreKind kind, std::ostream* out) {
  *out << (kind == StoreKind::memory ? "memory store" : "file store");
}

class DataKeyStoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam() == StoreKind::memory) {
      store_ = std::make_unique<MemorySecretStore>();
    } else {
      // The "keys" folder does not exist yet; creating it is left to the store.
      store_ = std::make_unique<FileSecretStore>(folder_.path() / "keys");
    }
  }

  // Declared before the store, so it is destroyed after it and the folder outlasts the store that
  // uses it.
  ScratchFolder folder_;
  std::unique_ptr<SecretStore> store_;
};

TEST_P(DataKeyStoreTest, CreatesTheKeyOnceAndLoadsTheSameKeyLater) {
  // A plain load reports a missing key and does not create one.
  EXPECT_FALSE(DataKeyStore::load(*store_, kService, DataKeyStore::kAccount).has_value());
  const SymmetricKey created = DataKeyStore::loadOrCreateKey(*store_, kService, DataKeyStore::kAccount);
  const SymmetricKey again = DataKeyStore::loadOrCreateKey(*store_, kService, DataKeyStore::kAccount);
  EXPECT_TRUE(created == again);

  SecretLookup stored = store_->copyData(itemId());
  ASSERT_TRUE(stored.ok());
  // The item holds the raw key bytes, with nothing wrapped around them.
  EXPECT_EQ(stored.data, bytesOf(created));

  std::optional<SecretItemAttributes> attributes;
  // The attributes are read through the concrete types here. The reference cast in the other
  // branch throws if the store is of neither kind.
  if (auto* memory = dynamic_cast<MemorySecretStore*>(store_.get())) {
    attributes = memory->attributes(itemId());
  } else {
    attributes = dynamic_cast<FileSecretStore&>(*store_).attributes(itemId());
  }
  ASSERT_TRUE(attributes.has_value());
  EXPECT_EQ(attributes->label, std::string(kService) + " data key");
  EXPECT_EQ(attributes->accessibility, SecretAccessibility::afterFirstUnlockThisDeviceOnly);

  // Blobs sealed under the first key open under the reloaded one.
  const Bytes blob = DataProtection(created).sealString("kept");
  EXPECT_EQ(DataProtection(again).openString(blob), "kept");
}

TEST_P(DataKeyStoreTest, AccountsHaveTheirOwnKeys) {
  const SymmetricKey first = DataKeyStore::loadOrCreateKey(*store_, kService, "one");
  const SymmetricKey second = DataKeyStore::loadOrCreateKey(*store_, kService, "two");
  EXPECT_FALSE(first == second);
}

TEST_P(DataKeyStoreTest, ItemOfWrongLengthFailsWithStatusZeroAndIsNotReplaced) {
  // A key has 32 bytes; 31 and 33 are the nearest wrong lengths, and 0 is an item that exists but
  // is empty.
  for (std::size_t size : {std::size_t{0}, std::size_t{16}, std::size_t{31}, std::size_t{33}}) {
    SCOPED_TRACE(size);
    const std::string account = "wrong-" + std::to_string(size);
    const Bytes wrong(size, 0x5a);
    // Written straight to the store, as DataKeyStore itself would not produce such an item.
    ASSERT_TRUE(store_->add(itemId(account), {}, wrong).ok());
    // Status 0 says that the store itself reported no failure: the item was read, but its length
    // is wrong.
    EXPECT_EQ(keychainStatusOf([&] { DataKeyStore::loadOrCreateKey(*store_, kService, account); }),
              0);
    EXPECT_EQ(keychainStatusOf([&] { DataKeyStore::load(*store_, kService, account); }), 0);
    SecretLookup after = store_->copyData(itemId(account));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.data, wrong) << "an unusable item must be left for the user to inspect";
  }
}

TEST_P(DataKeyStoreTest, DuplicateOnAddReturnsTheStoredKeyNotTheNewOne) {
  ScriptedStore racing(*store_);
  const SymmetricKey rival = SymmetricKey::random();
  // Another creator stores its key between our load and our add.
  racing.beforeAdd = [&] {
    // Goes to the real store and not through the wrapper, so it neither triggers the hook again
    // nor counts as an add.
    ASSERT_TRUE(store_->add(itemId(), {}, rival.bytes()).ok());
    racing.beforeAdd = nullptr;
  };
  // The first read finds nothing, the hook stores the rival key, the add is answered with a
  // duplicate status, and the stored key is then read and returned.
  const SymmetricKey key = DataKeyStore::loadOrCreateKey(racing, kService, DataKeyStore::kAccount);
  EXPECT_TRUE(key == rival);
  // Losing the race leads to another read, not to a second add.
  EXPECT_EQ(racing.adds, 1);
  SecretLookup stored = store_->copyData(itemId());
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.data, bytesOf(rival));
}

TEST_P(DataKeyStoreTest, KeyReplacedRightAfterOurAddIsTheOneReturned) {
  ScriptedStore replacing(*store_);
  const SymmetricKey rival = SymmetricKey::random();
  // A store that replaces items lets another creator overwrite ours between
  // our add and our use of the key.
  replacing.afterAdd = [&] {
    // The item has to be removed first, because add refuses to overwrite an existing one.
    ASSERT_TRUE(store_->remove(itemId()).ok());
    ASSERT_TRUE(store_->add(itemId(), {}, rival.bytes()).ok());
  };
  // This holds only if loadOrCreateKey reads the item again after its own successful add.
  // Returning the key it had just generated would hand out one that is no longer stored.
  const SymmetricKey key = DataKeyStore::loadOrCreateKey(replacing, kService, DataKeyStore::kAccount);
  EXPECT_TRUE(key == rival);
  // Shows the consequence: data sealed under a key that was overwritten could not be opened by a
  // later start.
  const Bytes blob = DataProtection(key).sealString("readable after a restart");
  const auto reloaded = DataKeyStore::load(*store_, kService, DataKeyStore::kAccount);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(DataProtection(*reloaded).openString(blob), "readable after a restart");
}

TEST_P(DataKeyStoreTest, DuplicateWithoutAnItemIsAKeychainError) {
  ScriptedStore lying(*store_);
  // The store claims a duplicate, yet a read finds no item. There is no key to return, so the
  // duplicate status itself is reported.
  lying.addStatus = kDuplicateItem;
  EXPECT_EQ(keychainStatusOf(
                [&] { DataKeyStore::loadOrCreateKey(lying, kService, DataKeyStore::kAccount); }),
            kDuplicateItem);
}

TEST_P(DataKeyStoreTest, FailuresCarryTheStoreStatusAndStoreNothing) {
  // An empty copyStatus lets the read reach the real store, which has no item, so that the call
  // gets as far as the add.
  struct Case {
    const char* name;
    std::optional<std::int32_t> copyStatus;
    std::optional<std::int32_t> addStatus;
    std::int32_t expected;
    int expectedAdds;
  };
  const std::vector<Case> cases = {
      {"read fails", kInteractionNotAllowed, std::nullopt, kInteractionNotAllowed, 0},
      {"read finds no keyring", kNotAvailable, std::nullopt, kNotAvailable, 0},
      {"add fails", std::nullopt, kIO, kIO, 1},
      {"add finds no collection", std::nullopt, kNoSuchKeychain, kNoSuchKeychain, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedStore failing(*store_);
    // The hook refers to the current case, which lives as long as the wrapper made in the same
    // iteration.
    if (c.copyStatus) failing.copyStatus = [&] { return c.copyStatus; };
    failing.addStatus = c.addStatus;
    EXPECT_EQ(keychainStatusOf(
                  [&] { DataKeyStore::loadOrCreateKey(failing, kService, DataKeyStore::kAccount); }),
              c.expected);
    // No add may follow a failed read: the key may exist and merely be unreadable at the moment,
    // so a new one must not be put in its place.
    EXPECT_EQ(failing.adds, c.expectedAdds);
    // Nothing was stored, which also leaves the store empty for the next case.
    EXPECT_EQ(store_->copyData(itemId()).status, kItemNotFound);
  }
}

TEST_P(DataKeyStoreTest, ThreadsCreatingTogetherShareOneKey) {
  std::vector<std::thread> threads;
  std::array<Bytes, 6> keys;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    threads.emplace_back([&, i] {
      // Each thread writes its own array element, and the elements are compared after all threads
      // have been joined.
      keys[i] = bytesOf(DataKeyStore::loadOrCreateKey(*store_, kService, DataKeyStore::kAccount));
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& key : keys) EXPECT_EQ(key, keys[0]);
}

TEST_P(DataKeyStoreTest, SaveReplacesReadOfMissingIsAbsentAndDeleteRemoves) {
  EXPECT_FALSE(KeychainSecrets::read(*store_, kService, "creds").has_value());
  // Removing something that is not there is no error at this level, although the store itself
  // reports kItemNotFound.
  EXPECT_NO_THROW(KeychainSecrets::remove(*store_, kService, "creds"));

  KeychainSecrets::save(*store_, toBytes("first"), kService, "creds",
                        SecretAccessibility::afterFirstUnlockThisDeviceOnly);
  EXPECT_EQ(KeychainSecrets::read(*store_, kService, "creds"), toBytes("first"));
  // Unlike a store's add, save replaces an existing item, and the new accessibility replaces the
  // old one along with the data.
  KeychainSecrets::save(*store_, toBytes("second"), kService, "creds",
                        SecretAccessibility::whenUnlocked);
  EXPECT_EQ(KeychainSecrets::read(*store_, kService, "creds"), toBytes("second"));

  std::optional<SecretItemAttributes> attributes;
  if (auto* memory = dynamic_cast<MemorySecretStore*>(store_.get())) {
    attributes = memory->attributes(SecretItemId{std::string(kService), "creds"});
  } else {
    attributes = dynamic_cast<FileSecretStore&>(*store_).attributes(
        SecretItemId{std::string(kService), "creds"});
  }
  ASSERT_TRUE(attributes.has_value());
  EXPECT_EQ(attributes->accessibility, SecretAccessibility::whenUnlocked);

  // The service is part of an item's identity; the same account name under another service finds
  // nothing.
  EXPECT_FALSE(KeychainSecrets::read(*store_, "other.service", "creds").has_value());
  KeychainSecrets::remove(*store_, kService, "creds");
  EXPECT_FALSE(KeychainSecrets::read(*store_, kService, "creds").has_value());
}

TEST_P(DataKeyStoreTest, FailedSaveThrowsItsStatusAndReadFailureIsAbsent) {
  KeychainSecrets::save(*store_, toBytes("old"), kService, "creds",
                        SecretAccessibility::afterFirstUnlockThisDeviceOnly);
  ScriptedStore failing(*store_);
  // Only the add is scripted. The wrapper still forwards remove, so the deletion that precedes the
  // add reaches the real store.
  failing.addStatus = kInteractionNotAllowed;
  EXPECT_EQ(keychainStatusOf([&] {
              KeychainSecrets::save(failing, toBytes("new"), kService, "creds",
                                    SecretAccessibility::afterFirstUnlockThisDeviceOnly);
            }),
            kInteractionNotAllowed);
  EXPECT_FALSE(KeychainSecrets::read(*store_, kService, "creds").has_value())
      << "the earlier item is deleted before the add";

  KeychainSecrets::save(*store_, toBytes("kept"), kService, "creds",
                        SecretAccessibility::afterFirstUnlockThisDeviceOnly);
  // The item exists and the store fails, but read gives the same empty result as for a missing
  // item. Callers can't tell the two apart, in contrast to loadOrCreateKey, which throws the
  // status.
  failing.copyStatus = [] { return std::optional<std::int32_t>(kNotAvailable); };
  EXPECT_FALSE(KeychainSecrets::read(failing, kService, "creds").has_value());
}

TEST_P(DataKeyStoreTest, AddOverAnExistingItemIsDuplicateAndKeepsIt) {
  ASSERT_TRUE(store_->add(itemId("x"), {}, toBytes("one")).ok());
  // The key creation race relies on this rule: the first item wins and a later add leaves its data
  // unchanged.
  EXPECT_EQ(store_->add(itemId("x"), {}, toBytes("two")).status, kDuplicateItem);
  SecretLookup stored = store_->copyData(itemId("x"));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.data, toBytes("one"));
  EXPECT_EQ(store_->remove(itemId("x")).status, kSuccess);
  EXPECT_EQ(store_->remove(itemId("x")).status, kItemNotFound);
  EXPECT_EQ(store_->copyData(itemId("x")).status, kItemNotFound);
}

INSTANTIATE_TEST_SUITE_P(Stores, DataKeyStoreTest,
                         ::testing::Values(StoreKind::memory, StoreKind::file),
                         [](const ::testing::TestParamInfo<StoreKind>& param) {
                           // Becomes the suffix of the test names, so a failure shows which store
                           // it happened on.
                           return param.param == StoreKind::memory ? "Memory" : "File";
                         });

// ---------------------------------------------------------------------------
// The file store on disk

class FileSecretStoreTest : public ::testing::Test {
 protected:
  // Two parent levels that don't exist at first, so that the creation and modes of parent folders
  // are covered as well.
  fs::path keys() const { return folder_.path() / "data" / "app" / "keys"; }
  ScratchFolder folder_;
};

TEST_F(FileSecretStoreTest, FolderIsPrivateAndItemFilesAreOwnerOnly) {
  FileSecretStore store(keys());
  const SymmetricKey key = DataKeyStore::loadOrCreateKey(store, kService, DataKeyStore::kAccount);
  EXPECT_EQ(modeOf(keys()), 0700u);
  EXPECT_EQ(modeOf(keys().parent_path()), 0700u) << "created parents are private too";
  const fs::path item = store.itemPath(itemId());
  EXPECT_EQ(item.parent_path(), keys());
  EXPECT_EQ(modeOf(item), 0600u);

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(keys())) {
    names.insert(entry.path().filename().string());
  }
  // The lock file stays in the folder beside the item; an exact match of the set would reveal
  // anything else left there.
  EXPECT_EQ(names, (std::set<std::string>{".lock", item.filename().string()}))
      << "no temporary file is left behind";
  EXPECT_TRUE(key == *DataKeyStore::load(store, kService, DataKeyStore::kAccount));
}

TEST_F(FileSecretStoreTest, LooseFolderPermissionsAreTightened) {
  fs::create_directories(keys());
  ::chmod(keys().c_str(), 0755);
  FileSecretStore store(keys());
  // The folder was made with mode 0755 beforehand; once an item has been stored in it, group and
  // others must have lost their access.
  ASSERT_TRUE(store.add(itemId(), {}, toBytes("x")).ok());
  EXPECT_EQ(modeOf(keys()), 0700u);
}

TEST_F(FileSecretStoreTest, ServiceAndAccountTextNeverBecomePaths) {
  FileSecretStore store(keys());
  // Both parts contain path separators and parent steps. Used literally in a file name, they would
  // lead out of the key folder.
  const SecretItemId hostile{"../../escape", "../../../etc/passwd"};
  ASSERT_TRUE(store.add(hostile, {}, toBytes("x")).ok());
  EXPECT_EQ(store.itemPath(hostile).parent_path(), keys());
  EXPECT_FALSE(fs::exists(folder_.path() / "escape"));
  SecretLookup read = store.copyData(hostile);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.data, toBytes("x"));
}

TEST_F(FileSecretStoreTest, UnreadableItemFailsWithDecodeAndIsNotReplaced) {
  FileSecretStore store(keys());
  // A regular add creates the folder and the file, so that the test can then overwrite the
  // contents at the item's real path.
  ASSERT_TRUE(store.add(itemId(), {}, toBytes("placeholder")).ok());
  const fs::path item = store.itemPath(itemId());
  {
    // The stream is closed at the end of this block, which puts the bytes in the file before the
    // store reads it.
    std::ofstream out(item, std::ios::binary | std::ios::trunc);
    out << "garbage that is no item";
  }
  // The damaged item is reported as undecodable, not as missing. Treated as missing, it would lead
  // to a new key, and data sealed under the old one would be lost.
  EXPECT_EQ(
      keychainStatusOf([&] { DataKeyStore::loadOrCreateKey(store, kService, DataKeyStore::kAccount); }),
      kDecode);
  EXPECT_EQ(contentsOf(item), "garbage that is no item");
}

TEST_F(FileSecretStoreTest, SymbolicLinkInPlaceOfAnItemIsNotFollowed) {
  FileSecretStore store(keys());
  ASSERT_TRUE(store.add(itemId("real"), {}, toBytes("target")).ok());
  const fs::path link = store.itemPath(itemId());
  // The target is a valid item, so a store that followed the link would read it successfully; the
  // decode status shows that it does not.
  fs::create_symlink(store.itemPath(itemId("real")), link);
  EXPECT_EQ(store.copyData(itemId()).status, kDecode);
  // The link occupies the item's name, so an add is refused as if an item were there.
  EXPECT_EQ(store.add(itemId(), {}, toBytes("new")).status, kDuplicateItem);
}

TEST_F(FileSecretStoreTest, FolderThatIsAFileFailsWithIOStatus) {
  fs::create_directories(keys().parent_path());
  // The temporary stream creates the file and closes it at the end of the statement, where the
  // store would need a folder.
  std::ofstream(keys()) << "not a folder";
  FileSecretStore store(keys());
  // An I/O status rather than "not found", so that a caller does not conclude that no key exists.
  EXPECT_EQ(store.copyData(itemId()).status, kIO);
  EXPECT_EQ(store.add(itemId(), {}, toBytes("x")).status, kIO);
  EXPECT_EQ(
      keychainStatusOf([&] { DataKeyStore::loadOrCreateKey(store, kService, DataKeyStore::kAccount); }),
      kIO);
}

// Several processes start at once with no key stored: all must end up with
// the one key that was stored.
TEST_F(FileSecretStoreTest, ProcessesCreatingTogetherShareOneKey) {
  constexpr int kProcesses = 6;
  // A pipe used as a starting gate. A read on it blocks while a write end is open anywhere, so
  // each child closes its copy of that end; the parent closing the last one releases all children
  // together.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < kProcesses; ++i) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      ::close(out[0]);
      char go = 0;
      // Every child waits here until the parent closes the pipe.
      [[maybe_unused]] ssize_t ignored = ::read(start[0], &go, 1);
      // Receives the key as 64 hex digits or, on failure, an error text that the parent prints
      // when its size check fails.
      std::string hex;
      try {
        FileSecretStore store(keys());
        hex = hexString(
            DataKeyStore::loadOrCreateKey(store, kService, DataKeyStore::kAccount).bytes());
      } catch (const std::exception& e) {
        hex = std::string("error: ") + e.what();
      }
      ignored = ::write(out[1], hex.data(), hex.size());
      ::_exit(0);
    }
    ::close(out[1]);
    // The parent keeps the read end alone. With its copy of the write end still open, the read
    // loop below would not see the end of the child's output.
    children.emplace_back(pid, out[0]);
  }
  ::close(start[0]);
  ::close(start[1]);

  // Equal keys collapse into one entry, so a size of 1 means that all six children returned the
  // same key.
  std::set<std::string> keysSeen;
  for (const auto& [pid, fd] : children) {
    std::string hex;
    char buffer[256];
    // Reads until end of file, since a pipe may deliver the text in several pieces.
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) hex.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // Waiting after the output has been drained reaps the child and tells a normal exit from death
    // by a signal.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(hex.size(), 64u) << hex;
    keysSeen.insert(hex);
  }
  EXPECT_EQ(keysSeen.size(), 1u);
  // A later start, here in the parent, must find that same key as well.
  FileSecretStore store(keys());
  EXPECT_EQ(keysSeen.count(
                hexString(DataKeyStore::loadOrCreateKey(store, kService, DataKeyStore::kAccount).bytes())),
            1u);
}

// ---------------------------------------------------------------------------
// Choosing the store

class DefaultSecretStoreTest : public ::testing::Test {
 protected:
  // Declared first, because the initializers below use its path and members are initialized in
  // order of declaration.
  ScratchFolder folder_;
  // No Secret Service anywhere: the bus address leads nowhere.
  ScopedEnvironment bus_{"DBUS_SESSION_BUS_ADDRESS",
                         "unix:path=" + (folder_.path() / "no-bus").string()};
  // This folder holds no "bus" socket, so the runtime folder offers no session bus either.
  ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", folder_.path().string()};
  ScopedEnvironment dataHome_{"XDG_DATA_HOME", (folder_.path() / "data").string()};
  // Unset for the whole test, so that a value in the caller's environment can't permit the file
  // store.
  ScopedEnvironment allow_{"CORVANE_ALLOW_FILE_KEYSTORE", std::nullopt};
};

TEST_F(DefaultSecretStoreTest, WithoutKeyringOrPermissionExplainsHowToFixIt) {
  SecretStoreOptions options;
  options.dataFolderName = "app";
  try {
    defaultSecretStore(options);
    FAIL() << "no store should be chosen";
  } catch (const DataProtectionError& error) {
    EXPECT_EQ(error.code(), DataProtectionErrorCode::keychain);
    EXPECT_EQ(error.status(), kNotAvailable);
    const std::string message = error.what();
    // The message has to tell the user both ways out, the variable and a keyring, and name the
    // folder where the keys would be kept.
    EXPECT_NE(message.find("CORVANE_ALLOW_FILE_KEYSTORE=1"), std::string::npos) << message;
    EXPECT_NE(message.find("GNOME Keyring"), std::string::npos) << message;
    EXPECT_NE(message.find((folder_.path() / "data" / "app" / "keys").string()), std::string::npos)
        << message;
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "data")) << "nothing is created when refused";
}

TEST_F(DefaultSecretStoreTest, FileStoreOnlyWhenAllowed) {
  // The variable and the setting each suffice alone. Of the values tried, "1" permits the file
  // store, while "yes" is refused like "0".
  struct Case {
    const char* name;
    std::optional<std::string> variable;
    bool setting;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {"variable set to 1", "1", false, true},
      {"setting on", std::nullopt, true, true},
      {"variable set to 0", "0", false, false},
      {"variable set to yes", "yes", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Overrides the fixture's value for one iteration; the destructor ends the override before the
    // next case.
    ScopedEnvironment allow("CORVANE_ALLOW_FILE_KEYSTORE", c.variable);
    SecretStoreOptions options;
    options.dataFolderName = "app";
    options.allowFileStore = c.setting;
    if (!c.chosen) {
      EXPECT_EQ(keychainStatusOf([&] { defaultSecretStore(options); }), kNotAvailable);
      continue;
    }
    auto store = defaultSecretStore(options);
    auto* file = dynamic_cast<FileSecretStore*>(store.get());
    ASSERT_NE(file, nullptr) << store->description();
    EXPECT_EQ(file->folder(), folder_.path() / "data" / "app" / "keys");
  }
}

TEST_F(DefaultSecretStoreTest, ExplicitFolderAndHomeFallback) {
  SecretStoreOptions options;
  options.allowFileStore = true;
  // An explicit folder is used exactly as given, with no "keys" part appended.
  options.fileStoreFolder = folder_.path() / "elsewhere";
  auto store = defaultSecretStore(options);
  EXPECT_EQ(dynamic_cast<FileSecretStore&>(*store).folder(), folder_.path() / "elsewhere");

  // With the data home unset, the folder is derived from HOME by way of .local/share, the default
  // in the XDG base directory specification.
  ScopedEnvironment noDataHome("XDG_DATA_HOME", std::nullopt);
  ScopedEnvironment home("HOME", (folder_.path() / "home").string());
  SecretStoreOptions fallback;
  fallback.dataFolderName = "app";
  EXPECT_EQ(defaultKeyFolder(fallback), folder_.path() / "home" / ".local" / "share" / "app" / "keys");
}

// Without a session bus in the environment (no address, no bus socket in
// the runtime folder) no keyring can answer: the probe says so at once and
// loads neither GIO nor libsecret, which a start would otherwise wait for.
// A runtime folder's "bus" that is no socket is no bus either.
TEST(SecretServiceProbe, WithoutASessionBusNothingIsLoadedAndNoServiceIsReachable) {
  // RTLD_NOLOAD returns a handle only if the library is already in the process, so asking does not
  // load it. A successful call still adds a reference, which dlclose gives back.
  const auto loaded = [](const char* library) {
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle != nullptr;
  };
  // Another test in this process may have loaded the libraries already, and then their presence
  // says nothing about the probe. The checks at the end are skipped in that case.
  const bool gioBefore = loaded("libgio-2.0.so.0");
  const bool secretBefore = loaded("libsecret-1.so.0");
  ScratchFolder runtime("corvane-no-bus");
  // An ordinary file under the name where a bus socket would be.
  std::ofstream(runtime.path() / "bus") << "not a socket";
  ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  // The first round has no runtime folder at all, the second one has the folder with the false
  // "bus".
  for (const std::optional<std::string>& folder : {std::optional<std::string>(), std::optional(runtime.path().string())}) {
    ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", folder);
    EXPECT_FALSE(LibsecretSecretStore::serviceReachable(std::chrono::seconds(2)));
  }
  if (!gioBefore) {
    EXPECT_FALSE(loaded("libgio-2.0.so.0"));
  }
  if (!secretBefore) {
    EXPECT_FALSE(loaded("libsecret-1.so.0"));
  }
}

// A socket in the runtime folder is the session bus: the probe goes on to
// the service (and finds none behind a socket nobody answers on).
TEST(SecretServiceProbe, ABusSocketInTheRuntimeFolderIsProbed) {
  // Where libsecret can't be used, the probe can't be expected to go on to the bus, so the check
  // for GIO below would not apply.
  if (LibsecretSecretStore::unusableBecause()) GTEST_SKIP() << "no libsecret here";
  ScratchFolder runtime("corvane-bus-socket");
  const fs::path socketPath = runtime.path() / "bus";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  const std::string socketName = socketPath.string();
  // sun_path is a short fixed array. The strict comparison leaves room for the terminating zero,
  // which the zero-initialized struct already supplies.
  ASSERT_LT(socketName.size(), sizeof(where.sun_path));
  std::copy(socketName.begin(), socketName.end(), where.sun_path);
  // Binding is what creates the socket file in the runtime folder.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof(where)), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ::close(listener);  // the socket file stays; connecting to it is refused
  ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.path().string());
  EXPECT_FALSE(LibsecretSecretStore::serviceReachable(std::chrono::seconds(2)));
  void* gio = ::dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_NE(gio, nullptr) << "the probe did not go on to the bus";
  if (gio != nullptr) ::dlclose(gio);
}

}  // namespace
}  // namespace corvane::core
