#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "corvane/core/bytes.h"
#include "corvane/core/data_protection.h"

namespace corvane::core {

// Kinds of keychain item. Only generic passwords are kept on this platform.
enum class SecretItemClass { genericPassword };

// When an item may be read. The Linux stores keep every item on this machine
// only (nothing is synchronised) and serve it while the user's keyring is
// unlocked, which the login does; the class is stored with the item so that
// a reader can check it was saved as asked.
enum class SecretAccessibility {
  whenUnlocked,
  afterFirstUnlock,
  whenUnlockedThisDeviceOnly,
  afterFirstUnlockThisDeviceOnly,
};

std::string_view secretItemClassName(SecretItemClass itemClass) noexcept;
std::string_view secretAccessibilityName(SecretAccessibility accessibility) noexcept;
std::optional<SecretAccessibility> secretAccessibilityFromName(std::string_view name) noexcept;

// Overwrites the bytes with zeros (not optimised away) and empties the buffer.
void wipeBytes(Bytes& bytes) noexcept;

// The identity of one item: class, service and account.
struct SecretItemId {
  std::string service;
  std::string account;
  SecretItemClass itemClass = SecretItemClass::genericPassword;

  friend bool operator==(const SecretItemId&, const SecretItemId&) = default;
};

// What is stored beside an item's data.
struct SecretItemAttributes {
  SecretAccessibility accessibility = SecretAccessibility::afterFirstUnlockThisDeviceOnly;
  std::string label;  // shown in keyring managers; the service when empty
};

// The outcome of a store call: a status in the keychain's numbering (see
// secret_status) and, for failures, a diagnostic for logs.
struct SecretResult {
  std::int32_t status = secret_status::kSuccess;
  std::string detail;

  bool ok() const noexcept { return status == secret_status::kSuccess; }
};

// The outcome of a read. `data` is set only when status is kSuccess; it is
// wiped when the lookup is destroyed.
struct SecretLookup {
  std::int32_t status = secret_status::kSuccess;
  std::string detail;
  Bytes data;

  SecretLookup() = default;
  SecretLookup(std::int32_t status_, std::string detail_, Bytes data_ = {})
      : status(status_), detail(std::move(detail_)), data(std::move(data_)) {}
  SecretLookup(SecretLookup&&) noexcept = default;
  SecretLookup& operator=(SecretLookup&&) noexcept = default;
  SecretLookup(const SecretLookup&) = delete;
  SecretLookup& operator=(const SecretLookup&) = delete;
  ~SecretLookup() { wipeBytes(data); }

  bool ok() const noexcept { return status == secret_status::kSuccess; }
};

// An exclusive advisory lock (flock) on a lock file, held until destroyed.
// Works between processes and between threads of one process alike, since
// each holder opens the file itself. An empty lock holds nothing.
class FileLock {
 public:
  FileLock() noexcept = default;
  // Creates the file (0600) when missing and waits for the lock. Throws
  // DataProtectionError::keychain(kIO) when the file cannot be opened.
  static FileLock acquire(const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool holdsLock() const noexcept { return fd_ >= 0; }

 private:
  explicit FileLock(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

// The store that plays the keychain's part. Items are kept by class, service
// and account. An absent item and an add over an existing item are reported
// as kItemNotFound and kDuplicateItem, apart from every other failure.
// Implementations are safe to call from several threads.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // kSuccess with the data, kItemNotFound, or another failure.
  virtual SecretLookup copyData(const SecretItemId& id) = 0;
  // Adds a new item; kDuplicateItem when one with this id exists already
  // (the existing item is left as it is).
  virtual SecretResult add(const SecretItemId& id, const SecretItemAttributes& attributes,
                           ByteView data) = 0;
  // kSuccess, kItemNotFound, or another failure.
  virtual SecretResult remove(const SecretItemId& id) = 0;

  // Held around load-create-reload of an item so that creators in other
  // processes take turns even where add() alone is not atomic. May be empty
  // when add() is atomic and the store lives in this process only. Throws
  // DataProtectionError::keychain when the lock cannot be taken.
  virtual FileLock lockForCreate() = 0;

  // Where the items live, for diagnostics.
  virtual std::string description() const = 0;
};

// The Secret Service on the session bus (GNOME Keyring, KWallet, KeePassXC)
// through libsecret. Items use the schema "corvane.GenericPassword" with the
// attributes "service", "account" and "accessibility" and are stored in the
// given collection alias ("default": the login keyring).
//
// libsecret has no add-if-absent, so add() reads before it writes and
// lockForCreate() serialises creators with a lock file in `lockFolder`.
class LibsecretSecretStore final : public SecretStore {
 public:
  static constexpr std::string_view kSchemaName = "corvane.GenericPassword";
  static constexpr std::string_view kServiceBusName = "org.freedesktop.secrets";

  struct Options {
    std::string collection = "default";
    // Folder of the creation lock file. When empty, ~/.local/state/corvane
    // with the home folder taken from the user database, never from the
    // environment, so that every process of the user takes the same lock.
    std::filesystem::path lockFolder;
  };

  LibsecretSecretStore();
  explicit LibsecretSecretStore(Options options);

  SecretLookup copyData(const SecretItemId& id) override;
  SecretResult add(const SecretItemId& id, const SecretItemAttributes& attributes,
                   ByteView data) override;
  SecretResult remove(const SecretItemId& id) override;
  FileLock lockForCreate() override;
  std::string description() const override;

  // Why this process cannot use a Secret Service at all (GIO or libsecret,
  // loaded on first use, cannot be loaded), or nothing when it can. Every
  // operation of a store then fails with kNotAvailable and that reason.
  static std::optional<std::string> unusableBecause();
  // True when a Secret Service owns its name on the session bus, or can be
  // started by the bus, answering within `timeout`. Never starts a bus;
  // without one in the environment it answers at once, loading nothing.
  static bool serviceReachable(std::chrono::milliseconds timeout);
  // Waits up to `timeout` for a Secret Service to take its name on the
  // session bus (a keyring started with the session may come up after us).
  static bool waitForService(std::chrono::milliseconds timeout);
  // Drops libsecret's shared connection to the service, so that the next
  // call connects afresh (after the session bus has changed).
  static void disconnectService();

 private:
  Options options_;
};

// Items as files in a private folder (0700), one file per item (0600), named
// after a digest of the item's id so no service or account text reaches a
// path. add() creates the file with O_EXCL and publishes it with link(), so
// it is atomic across processes and a reader never sees half an item.
//
// The data lies on disk unencrypted, protected only by the permissions: use
// it only where the user allowed it, when no keyring is reachable.
class FileSecretStore final : public SecretStore {
 public:
  explicit FileSecretStore(std::filesystem::path folder);

  SecretLookup copyData(const SecretItemId& id) override;
  SecretResult add(const SecretItemId& id, const SecretItemAttributes& attributes,
                   ByteView data) override;
  SecretResult remove(const SecretItemId& id) override;
  FileLock lockForCreate() override;
  std::string description() const override;

  const std::filesystem::path& folder() const noexcept { return folder_; }
  // The file that holds (or would hold) the item.
  std::filesystem::path itemPath(const SecretItemId& id) const;
  // The stored attributes of an item, when it exists and is readable.
  std::optional<SecretItemAttributes> attributes(const SecretItemId& id);

 private:
  SecretResult ensureFolder() const;

  std::filesystem::path folder_;
};

// Items in this process's memory, for tests.
class MemorySecretStore final : public SecretStore {
 public:
  SecretLookup copyData(const SecretItemId& id) override;
  SecretResult add(const SecretItemId& id, const SecretItemAttributes& attributes,
                   ByteView data) override;
  SecretResult remove(const SecretItemId& id) override;
  FileLock lockForCreate() override;
  std::string description() const override;

  std::optional<SecretItemAttributes> attributes(const SecretItemId& id) const;
  std::size_t size() const;

 private:
  using Key = std::tuple<SecretItemClass, std::string, std::string>;
  struct Item {
    SecretItemAttributes attributes;
    Bytes data;
    Item() = default;
    Item(SecretItemAttributes a, Bytes d) : attributes(std::move(a)), data(std::move(d)) {}
    Item(Item&&) noexcept = default;
    Item& operator=(Item&&) noexcept = default;
    ~Item() { wipeBytes(data); }
  };
  static Key keyOf(const SecretItemId& id);

  mutable std::mutex mutex_;
  std::map<Key, Item> items_;
};

// Generic-password items of other subsystems (source-host credentials, ...)
// kept in a secret store.
class KeychainSecrets {
 public:
  KeychainSecrets() = delete;

  // Replaces any item of this service and account: removes it (whatever the
  // outcome), then adds the new one. Throws DataProtectionError::keychain
  // with the add's status when the add fails; the earlier item is gone then.
  static void save(SecretStore& store, ByteView data, std::string_view service,
                   std::string_view account, SecretAccessibility accessibility);
  // The item's data; absent when there is none and on every failure.
  static std::optional<Bytes> read(SecretStore& store, std::string_view service,
                                   std::string_view account);
  // Removes the item; the outcome is not looked at. (`delete` elsewhere.)
  static void remove(SecretStore& store, std::string_view service, std::string_view account);
};

}  // namespace corvane::core
