// The Secret Service store against a real GNOME Keyring on a private D-Bus
// session bus of this test's own, so it never touches the user's keyring.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "corvane/core/data_key_store.h"
#include "corvane/core/secret_store.h"
#include "secret_test_support.h"

namespace corvane::core {
namespace {

namespace fs = std::filesystem;
using namespace secret_status;
using namespace std::chrono_literals;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;

std::optional<fs::path> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    // find() gives npos after the last colon, and min() turns that into the end of the string. For
    // /a:/b the pieces are 0 to 2 and 3 to 5; start then becomes 6, past the length 5, and the
    // loop ends.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    // An empty PATH entry joins to the bare name with no parent path. It is skipped, because the
    // name alone would be looked up in the current folder.
    if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// A child process with a pipe to its standard input and one from its
// standard output; standard error goes to a file. Killed and reaped when the
// object goes, and killed by the kernel should this process die first.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const fs::path& stderrFile) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps these descriptors out of children started later. A second daemon holding a
    // copy of in[1] would keep the first one's input open after closeInput(). dup2() clears the
    // flag on the copies the child needs.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    std::vector<char*> args;
    // Pointer arrays are built before the fork, since allocating after it is not
    // async-signal-safe. They borrow from argv and env, which outlive the call to execve(); it
    // takes char* but does not change the text.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int errorFd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls until exec. The daemon dies with this
      // process even when the test is killed before its destructors run.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::setpgid(0, 0);
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      if (errorFd >= 0) ::dup2(errorFd, STDERR_FILENO);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    // The parent gives up the child's ends. If it kept out[1], reading stdout_ would never meet
    // end of file once the child is gone.
    if (errorFd >= 0) ::close(errorFd);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    // A failed fork alone is reported here. A failed exec ends the child with 127, which closes
    // the pipe, and shows up as nullopt from readLine().
    if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    closeInput();
    if (stdout_ >= 0) ::close(stdout_);
    // SIGKILL cannot be caught, so the wait that follows does not hang on a stubborn child, and it
    // leaves no zombie.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  void write(std::string_view text) {
    [[maybe_unused]] ssize_t ignored = ::write(stdin_, text.data(), text.size());
  }
  // Gives the child end of file. The -1 makes a second call harmless: the destructor calls this
  // again, and by then the old number might belong to another file.
  void closeInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  // The first line of its output, waiting at most `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
    // One deadline covers the whole line. A child that trickles out bytes cannot stretch the wait,
    // as the remaining time is worked out again before each poll.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{stdout_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char c = 0;
      // One byte at a time, so nothing past the newline is taken and the next call starts at the
      // next line. Characters of a line that is not finished in time are dropped.
      if (::read(stdout_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  pid_t pid() const noexcept { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

// Asks the user database instead of HOME, which a caller may have changed. Gives an empty path
// when the user has no entry.
fs::path homeFromUserDatabase() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr ? fs::path(entry->pw_dir) : fs::path();
}

std::string readFile(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return {};
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// A session bus and an unlocked GNOME Keyring, both private to this test
// process: HOME, the XDG folders and the bus address point into a temporary
// folder for as long as the object lives.
class PrivateKeyring {
 public:
  // The order matters: folders, bus, address, keyring daemon, then this process's own environment,
  // and last the wait for the service. If the bus or the service does not come up in time, it
  // throws with that daemon's log in the message.
  PrivateKeyring(const fs::path& dbusDaemon, const fs::path& keyringDaemon) {
    for (const char* sub : {"home", "data", "config", "cache", "run"}) {
      fs::create_directories(root_.path() / sub);
    }
    fs::permissions(root_.path() / "run", fs::perms::owner_all);
    const fs::path socket = root_.path() / "run" / "bus";
    const fs::path config = root_.path() / "bus.conf";
    // Only this socket, no service activation: nothing of the machine's
    // own session services can start on this bus.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path="
                          << socket.string()
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    // This is the entire environment of the bus daemon and the base of the keyring's, not an
    // addition to the inherited one, so no setting of the user's session reaches them.
    const std::vector<std::string> baseEnv = {
        "PATH=/usr/bin:/bin",
        "LANG=C",
        "HOME=" + (root_.path() / "home").string(),
        "XDG_DATA_HOME=" + (root_.path() / "data").string(),
        "XDG_CONFIG_HOME=" + (root_.path() / "config").string(),
        "XDG_CACHE_HOME=" + (root_.path() / "cache").string(),
        "XDG_RUNTIME_DIR=" + (root_.path() / "run").string(),
    };
    // --nofork keeps the daemon at the pid that ChildProcess kills. --print-address=1 sends the
    // address to standard output, which is the pipe read next; that line also means the bus is
    // listening.
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{dbusDaemon.string(), "--config-file=" + config.string(),
                                 "--nofork", "--nopidfile", "--print-address=1"},
        baseEnv, root_.path() / "dbus.log");
    const auto address = bus_->readLine(10s);
    if (!address || address->empty()) {
      throw std::runtime_error("dbus-daemon gave no address within 10 s: " +
                               readFile(root_.path() / "dbus.log"));
    }
    address_ = *address;

    std::vector<std::string> keyringEnv = baseEnv;
    keyringEnv.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    keyring_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{keyringDaemon.string(), "--foreground", "--unlock",
                                 "--components=secrets"},
        keyringEnv, root_.path() / "keyring.log");
    // The login keyring is created with the password read from standard
    // input; an empty one would leave no login keyring and no default
    // collection.
    keyring_->write("corvane-test-keyring");
    keyring_->closeInput();

    // From here libsecret in this process finds the private bus. This has to precede
    // waitForService(), which would otherwise look on the user's own session bus.
    environment_.emplace_back(
        std::make_unique<ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", address_));
    environment_.emplace_back(
        std::make_unique<ScopedEnvironment>("XDG_RUNTIME_DIR", (root_.path() / "run").string()));
    if (!LibsecretSecretStore::waitForService(15s)) {
      throw std::runtime_error("gnome-keyring-daemon did not take org.freedesktop.secrets within "
                               "15 s: " +
                               readFile(root_.path() / "keyring.log"));
    }
  }

  ~PrivateKeyring() {
    // libsecret keeps its connection for the process; it must not outlive
    // the bus it leads to.
    LibsecretSecretStore::disconnectService();
    // The keyring daemon is a client of the bus and goes first, then the bus. The environment is
    // given back last, when nothing here uses it any more.
    keyring_.reset();
    bus_.reset();
    environment_.clear();
  }

  const fs::path& root() const noexcept { return root_.path(); }
  fs::path loginKeyringFile() const { return root_.path() / "data" / "keyrings" / "login.keyring"; }
  fs::path runtimeFolder() const { return root_.path() / "run"; }

 private:
  // Declared first and so destroyed last: the socket and the log files of both daemons lie in this
  // folder.
  ScratchFolder root_{"corvane-keyring"};
  std::string address_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> keyring_;
  std::vector<std::unique_ptr<ScopedEnvironment>> environment_;
};

class KeyringTest : public ::testing::Test {
 protected:
  // One pair of daemons serves the whole suite. Missing programs lead to a skip, daemons that do
  // not start to a failure; SetUp() tells the two apart by skipReason_ and the null keyring_.
  static void SetUpTestSuite() {
    const auto dbusDaemon = findProgram("dbus-daemon");
    const auto keyringDaemon = findProgram("gnome-keyring-daemon");
    if (!dbusDaemon || !keyringDaemon) {
      skipReason_ = "dbus-daemon and gnome-keyring-daemon are needed for the Secret Service tests "
                    "(packages dbus-daemon and gnome-keyring)";
      return;
    }
    try {
      keyring_ = std::make_unique<PrivateKeyring>(*dbusDaemon, *keyringDaemon);
    } catch (const std::exception& e) {
      setupError_ = e.what();
    }
  }

  static void TearDownTestSuite() { keyring_.reset(); }

  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(keyring_) << "private keyring did not start: " << setupError_;
    // The test name goes into the service, so tests that share this keyring do not see one
    // another's items.
    service_ = std::string("com.corvane.tests.") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  void TearDown() override {
    // TearDown() runs after a skip or a failed SetUp() too. Without this return the removals would
    // go to whatever Secret Service the user's session offers.
    if (!keyring_) return;
    LibsecretSecretStore store;
    const std::array<std::string, 3> accounts = {"creds", "binary",
                                                 std::string(DataKeyStore::kAccount)};
    for (const auto& account : accounts) store.remove(SecretItemId{service_, account});
  }

  static inline std::unique_ptr<PrivateKeyring> keyring_;
  static inline std::string skipReason_;
  static inline std::string setupError_;
  std::string service_;
};

TEST_F(KeyringTest, SaveReadReplaceAndDeleteThroughTheSecretService) {
  LibsecretSecretStore store;
  EXPECT_FALSE(KeychainSecrets::read(store, service_, "creds").has_value());

  Bytes binary;
  // The bytes 0 to 255 once each; storage as a C string would end at the first one.
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<std::uint8_t>(i));
  KeychainSecrets::save(store, binary, service_, "binary",
                        SecretAccessibility::afterFirstUnlockThisDeviceOnly);
  EXPECT_EQ(KeychainSecrets::read(store, service_, "binary"), binary)
      << "every byte value, zero included, survives";

  KeychainSecrets::save(store, toBytes("first"), service_, "creds",
                        SecretAccessibility::afterFirstUnlockThisDeviceOnly);
  KeychainSecrets::save(store, toBytes("second"), service_, "creds",
                        SecretAccessibility::afterFirstUnlockThisDeviceOnly);
  EXPECT_EQ(KeychainSecrets::read(store, service_, "creds"), toBytes("second"));
  EXPECT_EQ(KeychainSecrets::read(store, service_, "binary"), binary) << "other items untouched";

  KeychainSecrets::remove(store, service_, "creds");
  EXPECT_FALSE(KeychainSecrets::read(store, service_, "creds").has_value());
  EXPECT_NO_THROW(KeychainSecrets::remove(store, service_, "creds"));
}

TEST_F(KeyringTest, StoreReportsAbsentAndDuplicateApartFromFailures) {
  LibsecretSecretStore store;
  const SecretItemId id{service_, "creds"};
  EXPECT_EQ(store.copyData(id).status, kItemNotFound);
  EXPECT_EQ(store.remove(id).status, kItemNotFound);
  ASSERT_TRUE(store.add(id, {}, toBytes("one")).ok());
  EXPECT_EQ(store.add(id, {}, toBytes("two")).status, kDuplicateItem);
  SecretLookup stored = store.copyData(id);
  ASSERT_TRUE(stored.ok()) << stored.detail;
  EXPECT_EQ(stored.data, toBytes("one"));
  EXPECT_TRUE(store.remove(id).ok());

  LibsecretSecretStore::Options missing;
  missing.collection = "no-such-collection-alias";
  LibsecretSecretStore nowhere(missing);
  EXPECT_EQ(nowhere.add(id, {}, toBytes("x")).status, kNoSuchKeychain);
  // The failed add must not have fallen back to the default collection.
  EXPECT_EQ(store.copyData(id).status, kItemNotFound);
}

TEST_F(KeyringTest, DataKeyIsCreatedInTheLoginKeyringAndLoadedAgain) {
  // The keyring file may not exist before the first item is stored, and earlier tests may have
  // left it with some size, so growth is measured and not a fixed value.
  const auto sizeBefore = fs::exists(keyring_->loginKeyringFile())
                              ? fs::file_size(keyring_->loginKeyringFile())
                              : 0;
  LibsecretSecretStore store;
  const SymmetricKey created = DataKeyStore::loadOrCreateKey(store, service_, DataKeyStore::kAccount);
  ASSERT_TRUE(fs::exists(keyring_->loginKeyringFile()));
  EXPECT_GT(fs::file_size(keyring_->loginKeyringFile()), sizeBefore)
      << "the key belongs in the persistent login keyring, not the session collection";

  // A new connection (as in a later run) finds the same key.
  LibsecretSecretStore::disconnectService();
  LibsecretSecretStore later;
  EXPECT_TRUE(created == DataKeyStore::loadOrCreateKey(later, service_, DataKeyStore::kAccount));
  const auto stored = KeychainSecrets::read(later, service_, DataKeyStore::kAccount);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, Bytes(created.bytes().begin(), created.bytes().end()));
}

TEST_F(KeyringTest, ItemOfWrongLengthFailsWithStatusZeroAndIsKept) {
  LibsecretSecretStore store;
  // Half the 32 bytes of a data key. Replacing such an item would destroy whatever it holds, so it
  // has to be reported and kept.
  const Bytes wrong(16, 0x42);
  ASSERT_TRUE(store.add(SecretItemId{service_, std::string(DataKeyStore::kAccount)}, {}, wrong).ok());
  try {
    DataKeyStore::loadOrCreateKey(store, service_, DataKeyStore::kAccount);
    FAIL() << "a 16-byte item is no data key";
  } catch (const DataProtectionError& error) {
    EXPECT_EQ(error.code(), DataProtectionErrorCode::keychain);
    EXPECT_EQ(error.status(), 0);
  }
  EXPECT_EQ(KeychainSecrets::read(store, service_, DataKeyStore::kAccount), wrong);
}

TEST_F(KeyringTest, CreatorsOnSeveralThreadsShareOneKey) {
  std::array<Bytes, 4> keys;
  std::array<std::string, 4> errors;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Each thread has a store and a result slot of its own, so the arrays need no lock. Exceptions
    // are turned into text because one that left a thread would end the process.
    threads.emplace_back([&, i] {
      try {
        LibsecretSecretStore store;
        const SymmetricKey key = DataKeyStore::loadOrCreateKey(store, service_, DataKeyStore::kAccount);
        keys[i].assign(key.bytes().begin(), key.bytes().end());
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(errors[i], "");
    EXPECT_EQ(keys[i], keys[0]);
  }
  // Four empty results would also be equal; the size shows that keys were made.
  EXPECT_EQ(keys[0].size(), 32u);
  // The lock is looked for under the home folder of the user database. Processes with different
  // HOME or runtime folders therefore meet at one file.
  EXPECT_TRUE(fs::exists(homeFromUserDatabase() / ".local/state/corvane/corvane-secret-service.lock"));
}

std::string hexOf(ByteView bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const auto byte : bytes) {
    out.push_back(kHex[static_cast<unsigned char>(byte) >> 4]);
    out.push_back(kHex[static_cast<unsigned char>(byte) & 0x0F]);
  }
  return out;
}

// Runs only as the child of the test below: creates (or loads) the data key
// through the default Secret Service store and prints it.
TEST(KeyringChildProcess, CreatesTheDataKeyForItsParent) {
  const char* service = std::getenv("CORVANE_KEYRING_CHILD_SERVICE");
  if (service == nullptr) GTEST_SKIP() << "started by SeparateProcessesWithTheirOwnRuntimeFolders";
  LibsecretSecretStore store;
  const SymmetricKey key = DataKeyStore::loadOrCreateKey(store, service, DataKeyStore::kAccount);
  std::printf("KEY:%s\n", hexOf(key.bytes()).c_str());
  std::fflush(stdout);
}

TEST_F(KeyringTest, SeparateProcessesWithTheirOwnRuntimeFoldersEndWithTheKeyTheStoreKept) {
  char self[4096] = {};
  // The child is this same test program. readlink() writes no terminator, so one byte is held back
  // and the zeroed buffer ends the path.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(bus, nullptr);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    LibsecretSecretStore store;
    // The key of the round before is removed, so that the children have to create one and compete
    // for it.
    store.remove(SecretItemId{service_, std::string(DataKeyStore::kAccount)});
    std::vector<std::unique_ptr<ChildProcess>> children;
    // Both children are started before either is read, so their key creation can overlap. Each has
    // its own runtime folder, such as run-a0, so a lock kept there would not hold them apart.
    for (const char* name : {"run-a", "run-b"}) {
      const fs::path runtime = keyring_->root() / (std::string(name) + std::to_string(round));
      fs::create_directories(runtime);
      fs::permissions(runtime, fs::perms::owner_all);
      children.push_back(std::make_unique<ChildProcess>(
          std::vector<std::string>{self, "--gtest_filter=KeyringChildProcess.*"},
          std::vector<std::string>{"PATH=/usr/bin:/bin", "LANG=C",
                                   std::string("DBUS_SESSION_BUS_ADDRESS=") + bus,
                                   "XDG_RUNTIME_DIR=" + runtime.string(),
                                   "HOME=" + (keyring_->root() / "home").string(),
                                   "CORVANE_KEYRING_CHILD_SERVICE=" + service_},
          keyring_->root() / (std::string(name) + ".log")));
    }
    std::vector<std::string> keys;
    for (auto& child : children) {
      std::string key;
      // gtest's lines come first and are passed over. The loop ends at the key, at end of output
      // or when no line comes within 60 s.
      while (auto line = child->readLine(60s)) {
        if (line->starts_with("KEY:")) {
          key = line->substr(4);
          break;
        }
      }
      EXPECT_EQ(key.size(), 64u) << "the child printed no key";
      keys.push_back(key);
    }
    // load() creates nothing, so this is the key that the store kept. A child that went on with
    // its own losing key would differ.
    const auto stored = DataKeyStore::load(store, service_, DataKeyStore::kAccount);
    ASSERT_TRUE(stored.has_value());
    for (const auto& key : keys) EXPECT_EQ(key, hexOf(stored->bytes()));
  }
}

TEST_F(KeyringTest, DefaultStoreIsTheSecretServiceWhenReachable) {
  EXPECT_TRUE(LibsecretSecretStore::serviceReachable(2s));
  // Permission to use the file store must not win over a Secret Service that can be reached.
  ScopedEnvironment allow("CORVANE_ALLOW_FILE_KEYSTORE", "1");
  const auto store = defaultSecretStore();
  EXPECT_NE(dynamic_cast<LibsecretSecretStore*>(store.get()), nullptr) << store->description();
}

}  // namespace
}  // namespace corvane::core
