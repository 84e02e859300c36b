/*
 * Keeps small secrets under a service and account in one of three stores: the desktop's Secret
 * Service, a private folder with one file per item, or memory. Reads, adds and removals answer
 * with a status, while a lock that cannot be taken throws DataProtectionError. In each store add
 * refuses an item that exists, and lockForCreate lets a caller hold a check and the following add
 * together. KeychainSecrets offers save, read and remove on top of whichever store it is given.
 */
#include "corvane/core/secret_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "corvane/core/gio_library.h"
#include "corvane/core/secret_library.h"
#include "corvane/core/secure_bytes.h"
#include "corvane/core/session_bus.h"
#include "corvane/core/sha.h"
#include "corvane/core/shared_library.h"

namespace corvane::core {
namespace {

namespace fs = std::filesystem;
using namespace secret_status;

std::string errnoText(const char* what, const fs::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// ---------------------------------------------------------------------------
// GLib helpers
//
// GIO and libsecret are loaded the first time the Secret Service is used
// (gioLibrary(), secretLibrary()); GLib itself is linked. An object of
// theirs exists only once its library is loaded, so the deleters below
// never load one.

struct GErrorDeleter {
  void operator()(GError* e) const noexcept { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GObjectDeleter {
  void operator()(gpointer object) const noexcept { gioLibrary().objectUnref(object); }
};

struct SecretValueDeleter {
  void operator()(SecretValue* value) const noexcept { secretLibrary().valueUnref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueDeleter>;

// What every Secret Service operation answers when GIO or libsecret cannot
// be loaded: the keystore is not available, and the detail says why.
SecretResult libraryMissing(const LibraryUnavailable& e) {
  return {kNotAvailable, std::string("the Secret Service cannot be used: ") + e.what()};
}

struct GVariantDeleter {
  void operator()(GVariant* v) const noexcept { g_variant_unref(v); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

std::int32_t statusOf(const GError* error) {
  // Error codes have a meaning only within their domain, so the domain is compared first. The
  // error must not be null; failureOf sees to that.
  if (error->domain == secretLibrary().errorGetQuark()) {
    switch (error->code) {
      case SECRET_ERROR_IS_LOCKED:
        return kInteractionNotAllowed;
      case SECRET_ERROR_NO_SUCH_OBJECT:
        return kNoSuchKeychain;
      case SECRET_ERROR_ALREADY_EXISTS:
        return kDuplicateItem;
      default:
        return kInternal;
    }
  }
  const GioLibrary& gio = gioLibrary();
  // Bus and I/O errors mean that the service could not be reached, which is reported as not
  // available.
  if (error->domain == gio.dbusErrorQuark() || error->domain == gio.ioErrorQuark()) return kNotAvailable;
  return kInternal;
}

SecretResult failureOf(GErrorPtr error) {
  if (!error) return {kInternal, "the Secret Service failed without a reason"};
  return {statusOf(error.get()), error->message != nullptr ? error->message : ""};
}

const SecretSchema* secretSchema() {
  static const SecretSchema schema = [] {
    // Zero-initialising the schema leaves a null name after the third attribute, which ends the
    // list for libsecret. Without flags, a search also matches the schema name.
    SecretSchema s{};
    s.name = LibsecretSecretStore::kSchemaName.data();
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "service";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[1].name = "account";
    s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[2].name = "accessibility";
    s.attributes[2].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

std::optional<std::string> sessionBusAddress(const GioLibrary& gio) {
  const std::optional<SessionBusPlace> place = sessionBusPlace();
  if (!place) return std::nullopt;
  if (place->address) return place->address;
  // Characters such as a comma have a meaning of their own in a D-Bus address, so the socket path
  // is escaped. The escaped copy is ours to free.
  char* escaped = gio.dbusAddressEscapeValue(place->socket.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

// A connection of our own (not GLib's shared one), so a probe never keeps a
// bus alive or sees a stale connection.
std::unique_ptr<GDBusConnection, GObjectDeleter> privateSessionConnection(const GioLibrary& gio) {
  const auto address = sessionBusAddress(gio);
  if (!address) return nullptr;
  GError* raw = nullptr;
  // The message bus flag makes GIO send the Hello greeting, which a bus demands before it accepts
  // other calls.
  GDBusConnection* connection = gio.dbusConnectionNewForAddressSync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw);
  GErrorPtr error(raw);
  if (connection == nullptr) return nullptr;
  // With exit-on-close set, GIO would end the whole process when the bus drops the connection.
  gio.dbusConnectionSetExitOnClose(connection, FALSE);
  return std::unique_ptr<GDBusConnection, GObjectDeleter>(connection);
}

// Calls one method of the bus itself and gives null on any failure, including a timeout or a reply
// of another type. A freshly built parameters value is consumed by the call, so callers do not
// free it.
GVariantPtr callBus(const GioLibrary& gio, GDBusConnection* connection, const char* method,
                    GVariant* parameters, const char* replyType, std::chrono::milliseconds timeout) {
  GError* raw = nullptr;
  GVariant* reply = gio.dbusConnectionCallSync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
      static_cast<gint>(timeout.count()), nullptr, &raw);
  GErrorPtr error(raw);
  return GVariantPtr(reply);
}

// Shared by waitForService and its callbacks. It lives on the waiter's stack and is touched only
// while that thread runs its context, so it needs no lock.
struct WatchState {
  GMainLoop* loop = nullptr;
  bool appeared = false;
};

// C callbacks: they only record what happened and stop the loop.
void onNameAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* state = static_cast<WatchState*>(data);
  state->appeared = true;
  g_main_loop_quit(state->loop);
}

// GIO also calls this at the start of a watch when nobody owns the name. Stopping the loop here
// would end the wait before the service had a chance to appear.
void onNameVanished(GDBusConnection*, const gchar*, gpointer) {}

gboolean onWatchTimeout(gpointer data) {
  g_main_loop_quit(static_cast<WatchState*>(data)->loop);
  return G_SOURCE_REMOVE;
}

// ---------------------------------------------------------------------------
// Files

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  // write() may take only part of the data, so the loop moves on by what was written. A call
  // interrupted by a signal is tried again.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Owns one descriptor and closes it on every way out of the scope. A negative value stands for a
// failed open.
struct Fd {
  int fd = -1;
  explicit Fd(int value) noexcept : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Creates every missing folder of `folder` with mode 0700, then checks that
// the folder itself is a real directory of ours and no one else's to read.
SecretResult makePrivateFolder(const fs::path& folder) {
  // A relative path would change its meaning with the working directory.
  if (folder.empty() || !folder.is_absolute()) {
    return {kParam, "the secret folder must be an absolute path: " + folder.string()};
  }
  fs::path prefix;
  // For "/home/a/keys" this tries "/", "/home", "/home/a" and then the whole path. EEXIST is the
  // normal answer for the upper ones, whose modes stay as they are.
  for (const auto& part : folder) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      return {kIO, errnoText("cannot create", prefix, errno)};
    }
  }
  struct stat st {};
  // lstat does not follow a link in the last place, so a link to a directory is refused by the
  // next check.
  if (::lstat(folder.c_str(), &st) != 0) return {kIO, errnoText("cannot inspect", folder, errno)};
  if (!S_ISDIR(st.st_mode)) return {kIO, folder.string() + " is not a directory"};
  if (st.st_uid != ::geteuid()) return {kIO, folder.string() + " belongs to another user"};
  // Only access for group or others causes a change; a folder that is already stricter keeps its
  // mode.
  if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return {kIO, errnoText("cannot make private", folder, errno)};
  }
  return {};
}

// Syncing the folder makes an added or removed name last through a crash. It is a best effort:
// failures do not reach the caller.
void syncFolder(const fs::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) ::fsync(dir.fd);
}

// Item file: "CVS1" then class, service, account, accessibility, label and
// data, each as a 32-bit big-endian length and its bytes.
constexpr std::string_view kItemMagic = "CVS1";
// The limit is 1048576 bytes. readItemFile checks it before it makes room for the contents.
constexpr std::size_t kMaxItemFileSize = std::size_t{1} << 20;

void appendField(Bytes& out, ByteView field) {
  const auto size = static_cast<std::uint32_t>(field.size());
  // The highest byte goes first: a length of 300 is written as 0, 0, 1, 44.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
  out.insert(out.end(), field.begin(), field.end());
}

// The destructor wipes the secret when the item goes out of scope. Declaring it also means there
// is no implicit move, so passing an item on copies it, and each copy wipes its own data.
struct ItemFile {
  std::string itemClass, service, account, accessibility, label;
  Bytes data;
  ~ItemFile() { wipeBytes(data); }
};

// Accepts only an exact match of the format: the magic, six fields, and nothing behind them.
// Anything else gives no item.
std::optional<ItemFile> parseItemFile(ByteView bytes) {
  if (bytes.size() < kItemMagic.size() || charView(bytes.first(kItemMagic.size())) != kItemMagic) {
    return std::nullopt;
  }
  std::size_t at = kItemMagic.size();
  auto next = [&](ByteView& field) {
    // Comparing with the bytes left, instead of adding to the position, cannot overflow. With 2
    // bytes left, a field that claims 3 is refused before subspan sees it.
    if (bytes.size() - at < 4) return false;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size = (size << 8) | bytes[at + static_cast<std::size_t>(i)];
    at += 4;
    if (bytes.size() - at < size) return false;
    field = bytes.subspan(at, size);
    at += size;
    return true;
  };
  // These are views into the caller's buffer. The item below gets copies, so the caller can wipe
  // the buffer afterwards.
  ByteView fields[6];
  for (auto& field : fields) {
    if (!next(field)) return std::nullopt;
  }
  if (at != bytes.size()) return std::nullopt;
  std::optional<ItemFile> item(std::in_place);
  item->itemClass = toString(fields[0]);
  item->service = toString(fields[1]);
  item->account = toString(fields[2]);
  item->accessibility = toString(fields[3]);
  item->label = toString(fields[4]);
  item->data.assign(fields[5].begin(), fields[5].end());
  return item;
}

// Reads the item file at `path`; kItemNotFound when there is none.
SecretLookup readItemFile(const fs::path& path, Bytes& raw) {
  // O_NOFOLLOW makes a link in the last place fail with ELOOP. The checks that follow use the open
  // descriptor, so they concern the very file that is read, even if the name changes meanwhile.
  Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.fd < 0) {
    if (errno == ENOENT) return {kItemNotFound, {}};
    if (errno == ELOOP) return {kDecode, path.string() + " is a symbolic link"};
    return {kIO, errnoText("cannot open", path, errno)};
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return {kIO, errnoText("cannot inspect", path, errno)};
  if (!S_ISREG(st.st_mode)) return {kDecode, path.string() + " is not a regular file"};
  if (st.st_uid != ::geteuid()) return {kDecode, path.string() + " belongs to another user"};
  if (static_cast<std::size_t>(st.st_size) > kMaxItemFileSize) {
    return {kDecode, path.string() + " is too large for a secret item"};
  }
  // Takes away access for group and others when there is any; a failure does not stop the read.
  if ((st.st_mode & 0077) != 0) ::fchmod(file.fd, 0600);
  raw.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  // A file that shrank after fstat ends the loop early, and raw is cut to what arrived. After a
  // read error raw may hold part of a secret, so the caller wipes it in that case too.
  while (done < raw.size()) {
    const ssize_t n = ::read(file.fd, raw.data() + done, raw.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {kIO, errnoText("cannot read", path, errno)};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  raw.resize(done);
  return {kSuccess, {}};
}

// Gives 16 hex digits from 8 random bytes. An empty string means that the random source failed.
std::string randomSuffix() {
  std::array<std::uint8_t, 8> bytes{};
  if (!fillSecureRandom(bytes)) return {};
  return hexString(bytes);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string_view secretItemClassName(SecretItemClass itemClass) noexcept {
  // The text is stored in item files and goes into their hashed names, so changing it would make
  // existing items impossible to find.
  switch (itemClass) {
    case SecretItemClass::genericPassword:
      return "genericPassword";
  }
  return "genericPassword";
}

namespace {
// Both directions of the conversion read this table. The names are stored with the items, so a
// renamed entry would no longer be recognised in them.
constexpr std::array<std::pair<SecretAccessibility, std::string_view>, 4> kAccessibilityNames{{
    {SecretAccessibility::whenUnlocked, "whenUnlocked"},
    {SecretAccessibility::afterFirstUnlock, "afterFirstUnlock"},
    {SecretAccessibility::whenUnlockedThisDeviceOnly, "whenUnlockedThisDeviceOnly"},
    {SecretAccessibility::afterFirstUnlockThisDeviceOnly, "afterFirstUnlockThisDeviceOnly"},
}};
}  // namespace

std::string_view secretAccessibilityName(SecretAccessibility accessibility) noexcept {
  for (const auto& [value, name] : kAccessibilityNames) {
    if (value == accessibility) return name;
  }
  return "afterFirstUnlockThisDeviceOnly";
}

std::optional<SecretAccessibility> secretAccessibilityFromName(std::string_view name) noexcept {
  for (const auto& [value, text] : kAccessibilityNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

void wipeBytes(Bytes& bytes) noexcept {
  // The wipe comes before clear(), which only sets the size to zero and leaves the bytes in the
  // buffer.
  wipeSecret(bytes.data(), bytes.size());
  bytes.clear();
}

// ---------------------------------------------------------------------------
// FileLock

FileLock FileLock::acquire(const fs::path& path) {
  // The file is created when missing and stays there afterwards: the lock belongs to the open
  // file, not to its existence.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw DataProtectionError::keychain(kIO, errnoText("cannot open the lock file", path, errno));
  }
  // Waits without a time limit until the present holder lets go. An interrupted wait starts again.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Saved because close() may overwrite errno before the message is built.
    const int error = errno;
    ::close(fd);
    throw DataProtectionError::keychain(kIO, errnoText("cannot lock", path, error));
  }
  return FileLock(fd);
}

// The source gives up its descriptor, so exactly one object closes it.
FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // A lock already held by this object is released before it takes over the other one.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the only descriptor of the open file releases the flock.
  if (fd_ >= 0) ::close(fd_);
}

// ---------------------------------------------------------------------------
// LibsecretSecretStore

LibsecretSecretStore::LibsecretSecretStore() : LibsecretSecretStore(Options{}) {}

LibsecretSecretStore::LibsecretSecretStore(Options options) : options_(std::move(options)) {}

namespace {

using SecretServicePtr = std::unique_ptr<SecretService, GObjectDeleter>;

// Both libraries, loaded on first use; throws LibraryUnavailable.
struct SecretServiceLibraries {
  const GioLibrary& gio;
  const SecretLibrary& secret;
};
SecretServiceLibraries secretServiceLibraries() { return {gioLibrary(), secretLibrary()}; }

struct GHashTableDeleter {
  void operator()(GHashTable* table) const noexcept { g_hash_table_unref(table); }
};

struct GListOfObjectsDeleter {
  // Drops the reference on each element and frees the list itself.
  void operator()(GList* list) const noexcept { g_list_free_full(list, gioLibrary().objectUnref); }
};

// Opens a session along with the service, since secrets travel through one. The failure is written
// only when the result is null.
SecretServicePtr connectService(const SecretLibrary& secret, SecretResult& failure) {
  GError* raw = nullptr;
  SecretServicePtr service(secret.serviceGetSync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!service) failure = failureOf(std::move(error));
  return service;
}

}  // namespace

// Finds items by service and account; the item class plays no part in the query. The first
// unlocked item with a secret wins, and a locked one is reported only when no other can be read.
SecretLookup LibsecretSecretStore::copyData(const SecretItemId& id) {
  const SecretLibrary* loaded = nullptr;
  try {
    // Kept as a pointer because a reference set inside the try block could not be used after it.
    loaded = &secretServiceLibraries().secret;
  } catch (const LibraryUnavailable& e) {
    SecretResult missing = libraryMissing(e);
    return {missing.status, std::move(missing.detail)};
  }
  const SecretLibrary& secret = *loaded;
  SecretResult failure;
  SecretServicePtr service = connectService(secret, failure);
  if (!service) return {failure.status, std::move(failure.detail)};
  std::unique_ptr<GHashTable, GHashTableDeleter> query(secret.attributesBuild(
      secretSchema(), "service", id.service.c_str(), "account", id.account.c_str(), nullptr));
  // No SECRET_SEARCH_UNLOCK: a locked keyring is reported, never prompted
  // for, so a headless process cannot hang on an unlock dialog.
  GError* raw = nullptr;
  // All matches are asked for, not just the first, because a locked item may come before a
  // readable one.
  std::unique_ptr<GList, GListOfObjectsDeleter> items(secret.serviceSearchSync(
      service.get(), secretSchema(), query.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &raw));
  GErrorPtr error(raw);
  if (error) {
    SecretResult searchFailure = failureOf(std::move(error));
    return {searchFailure.status, std::move(searchFailure.detail)};
  }
  bool sawLocked = false;
  for (GList* each = items.get(); each != nullptr; each = each->next) {
    auto* item = static_cast<SecretItem*>(each->data);
    if (secret.itemGetLocked(item)) {
      sawLocked = true;
      continue;
    }
    SecretValuePtr value(secret.itemGetSecret(item));
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret.valueGet(value.get(), &length);
    // The bytes belong to the secret value, so they are copied before it is released. The length
    // is explicit, as a secret may contain zero bytes.
    Bytes data(reinterpret_cast<const std::uint8_t*>(bytes),
               reinterpret_cast<const std::uint8_t*>(bytes) + length);
    return {kSuccess, {}, std::move(data)};
  }
  if (sawLocked) return {kInteractionNotAllowed, "the keyring holding the item is locked"};
  return {kItemNotFound, {}};
}

// Works in three steps: refuse an existing item, turn the collection alias into an object path,
// then store. A locked keyring ends it with a status at either of the first two.
SecretResult LibsecretSecretStore::add(const SecretItemId& id,
                                       const SecretItemAttributes& attributes, ByteView data) {
  // The service replaces an item with the same attributes, so refuse here
  // when one exists; lockForCreate() keeps this check and the store together.
  SecretLookup existing = copyData(id);
  // A locked match may be this very item, so it stops the add just as a readable one does.
  if (existing.ok() || existing.status == kInteractionNotAllowed) {
    return existing.ok() ? SecretResult{kDuplicateItem, {}}
                         : SecretResult{existing.status, std::move(existing.detail)};
  }
  if (existing.status != kItemNotFound) return {existing.status, std::move(existing.detail)};
  // The read above loaded both libraries.
  const auto [gio, secret] = secretServiceLibraries();

  // Resolve the alias first: libsecret given an alias that names no
  // collection neither fails nor returns, and a locked collection would
  // bring up an unlock prompt.
  std::string collectionPath = options_.collection;
  // A name that starts with a slash is taken as an object path and used as it is. Any other name
  // is an alias to look up.
  if (collectionPath.empty() || collectionPath.front() != '/') {
    SecretResult failure;
    SecretServicePtr service = connectService(secret, failure);
    if (!service) return failure;
    GError* raw = nullptr;
    std::unique_ptr<SecretCollection, GObjectDeleter> collection(secret.collectionForAliasSync(
        service.get(), options_.collection.c_str(), SECRET_COLLECTION_NONE, nullptr, &raw));
    GErrorPtr error(raw);
    if (error) return failureOf(std::move(error));
    if (!collection) {
      return {kNoSuchKeychain, "the keyring has no \"" + options_.collection +
                                   "\" collection; create a login keyring"};
    }
    if (secret.collectionGetLocked(collection.get())) {
      return {kInteractionNotAllowed, "the \"" + options_.collection + "\" keyring is locked"};
    }
    // Copied into the string here, because the path belongs to the collection, which is released
    // at the end of this block.
    collectionPath = gio.dbusProxyGetObjectPath(reinterpret_cast<GDBusProxy*>(collection.get()));
  }

  const std::string label = attributes.label.empty() ? id.service : attributes.label;
  SecretValuePtr value(secret.valueNew(reinterpret_cast<const gchar*>(data.data()),
                                       static_cast<gssize>(data.size()), "application/octet-stream"));
  const std::string accessibility(secretAccessibilityName(attributes.accessibility));
  GError* raw = nullptr;
  // The accessibility is stored as an attribute, but copyData does not search by it. An item with
  // the same service and account therefore counts as existing whatever its accessibility. The
  // closing null ends the attribute list.
  const gboolean stored = secret.passwordStoreBinarySync(
      secretSchema(), collectionPath.c_str(), label.c_str(), value.get(), nullptr, &raw,
      "service", id.service.c_str(), "account", id.account.c_str(), "accessibility",
      accessibility.c_str(), nullptr);
  GErrorPtr error(raw);
  if (!stored) return failureOf(std::move(error));
  return {};
}

// Clears what matches the service and account. A false answer without an error means that nothing
// was removed, which is reported as not found.
SecretResult LibsecretSecretStore::remove(const SecretItemId& id) {
  const SecretLibrary* secret = nullptr;
  try {
    secret = &secretServiceLibraries().secret;
  } catch (const LibraryUnavailable& e) {
    return libraryMissing(e);
  }
  GError* raw = nullptr;
  const gboolean removed =
      secret->passwordClearSync(secretSchema(), nullptr, &raw, "service", id.service.c_str(),
                                "account", id.account.c_str(), nullptr);
  GErrorPtr error(raw);
  if (error) return failureOf(std::move(error));
  if (!removed) return {kItemNotFound, {}};
  return {};
}

// The folder of the creation lock. It must be the same for every process of
// this user whatever their environment: two processes that differ only in
// XDG_RUNTIME_DIR or HOME would otherwise lock different files and both
// create a key. The home folder comes from the user database for that reason.
fs::path defaultLockFolder() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, so the buffer starts at 16384 bytes. Each
  // ERANGE doubles it, to 32768 and on, until the entry fits.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) ==
         ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // getpwuid_r reports an unknown user by a null result without an error, so both are tested. A
  // relative home folder is refused as well.
  if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    throw DataProtectionError::keychain(
        kIO, "no folder for the keyring lock: this user has no home folder in the user database");
  }
  return fs::path(found->pw_dir) / ".local" / "state" / "corvane";
}

FileLock LibsecretSecretStore::lockForCreate() {
  // A lock folder set in the options replaces the default. Processes exclude each other only when
  // they use the same folder.
  const fs::path folder = options_.lockFolder.empty() ? defaultLockFolder() : options_.lockFolder;
  if (SecretResult made = makePrivateFolder(folder); !made.ok()) {
    throw DataProtectionError::keychain(made.status, made.detail);
  }
  return FileLock::acquire(folder / "corvane-secret-service.lock");
}

std::string LibsecretSecretStore::description() const {
  return "the Secret Service (collection \"" + options_.collection + "\")";
}

// No value means that both libraries are loaded. It says nothing about whether the service is
// running.
std::optional<std::string> LibsecretSecretStore::unusableBecause() {
  try {
    secretServiceLibraries();
    return std::nullopt;
  } catch (const LibraryUnavailable& e) {
    return std::string(e.what());
  }
}

// Goes from the cheapest check to the dearest: a bus to connect to, the libraries, a running owner
// of the name, and last a service the bus could start. The timeout limits each bus call, not the
// whole probe.
bool LibsecretSecretStore::serviceReachable(std::chrono::milliseconds timeout) {
  // No session bus, no service on it: GIO and libsecret are not loaded for
  // nothing (a start without a desktop session waits for their loading
  // otherwise, and holds the dynamic loader's lock meanwhile).
  if (!sessionBusPlace()) return false;
  // A service this process cannot talk to is no keyring for it.
  if (unusableBecause()) return false;
  const GioLibrary& gio = gioLibrary();
  auto connection = privateSessionConnection(gio);
  if (!connection) return false;
  const std::string name(kServiceBusName);
  // This asks the bus and not the service, so the probe does not start the service.
  if (GVariantPtr reply = callBus(gio, connection.get(), "NameHasOwner",
                                  g_variant_new("(s)", name.c_str()), "(b)", timeout)) {
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    if (owned) return true;
  }
  // Nobody owns the name at this point, but a service that the bus can start on demand still
  // counts as reachable.
  GVariantPtr reply =
      callBus(gio, connection.get(), "ListActivatableNames", nullptr, "(as)", timeout);
  if (!reply) return false;
  GVariantIter* names = nullptr;
  g_variant_get(reply.get(), "(as)", &names);
  bool activatable = false;
  const gchar* each = nullptr;
  // The "&s" format borrows each name from the reply, so the names need no freeing and the reply
  // must outlive the loop.
  while (g_variant_iter_loop(names, "&s", &each)) {
    if (name == each) activatable = true;
  }
  g_variant_iter_free(names);
  return activatable;
}

// Waits until the service owns its bus name or the time is up, without starting it. It blocks the
// calling thread by running a main loop of its own.
bool LibsecretSecretStore::waitForService(std::chrono::milliseconds timeout) {
  if (unusableBecause()) return false;
  const GioLibrary& gio = gioLibrary();
  auto connection = privateSessionConnection(gio);
  if (!connection) return false;
  GMainContext* context = g_main_context_new();
  // GIO delivers the watch callbacks to the context that is the thread's default when the watch
  // begins. It must be pushed before that call, or the loop below would never see them.
  g_main_context_push_thread_default(context);
  WatchState state;
  state.loop = g_main_loop_new(context, FALSE);
  const std::string name(kServiceBusName);
  const guint watch = gio.busWatchNameOnConnection(connection.get(), name.c_str(),
                                                   G_BUS_NAME_WATCHER_FLAGS_NONE, onNameAppeared,
                                                   onNameVanished, &state, nullptr);
  // Without this timer the loop would run on for as long as the service stays away.
  GSource* timer = g_timeout_source_new(static_cast<guint>(timeout.count()));
  g_source_set_callback(timer, onWatchTimeout, &state, nullptr);
  g_source_attach(timer, context);
  g_main_loop_run(state.loop);
  g_source_destroy(timer);
  g_source_unref(timer);
  gio.busUnwatchName(watch);
  // Let the unwatch finish before the context goes.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_loop_unref(state.loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  // Still false when the timer ended the loop.
  return state.appeared;
}

void LibsecretSecretStore::disconnectService() {
  // Without libsecret there is no connection to drop.
  if (!unusableBecause()) secretLibrary().serviceDisconnect();
}

// ---------------------------------------------------------------------------
// FileSecretStore

FileSecretStore::FileSecretStore(fs::path folder) : folder_(std::move(folder)) {}

// The zero bytes keep the parts apart: service "ab" with account "c" hashes differently from "a"
// with "bc". The hash also gives a valid file name whatever characters the service and account
// contain.
fs::path FileSecretStore::itemPath(const SecretItemId& id) const {
  std::string identity(secretItemClassName(id.itemClass));
  identity.push_back('\0');
  identity += id.service;
  identity.push_back('\0');
  identity += id.account;
  return folder_ / (sha256Hex(identity) + ".item");
}

SecretResult FileSecretStore::ensureFolder() const { return makePrivateFolder(folder_); }

SecretLookup FileSecretStore::copyData(const SecretItemId& id) {
  if (SecretResult folder = ensureFolder(); !folder.ok()) {
    return {folder.status, std::move(folder.detail)};
  }
  const fs::path path = itemPath(id);
  Bytes raw;
  // Raw holds the secret in its stored form, so it is wiped on both ways on from here, whether or
  // not the read succeeded.
  SecretLookup read = readItemFile(path, raw);
  if (!read.ok()) {
    wipeBytes(raw);
    return read;
  }
  std::optional<ItemFile> item = parseItemFile(raw);
  wipeBytes(raw);
  if (!item) return {kDecode, path.string() + " is not a readable secret item"};
  // The file name is only a hash of the identity. Comparing the stored fields keeps a file that
  // was renamed or copied to another item's name from passing as that item.
  if (item->itemClass != secretItemClassName(id.itemClass) || item->service != id.service ||
      item->account != id.account) {
    return {kDecode, path.string() + " holds another item"};
  }
  // Moving the data out leaves nothing for the item's destructor to wipe, and the caller gets the
  // only copy made here.
  Bytes data = std::move(item->data);
  return {kSuccess, {}, std::move(data)};
}

// Each kind of failure gives no value, from a missing file to an accessibility name the table does
// not know.
std::optional<SecretItemAttributes> FileSecretStore::attributes(const SecretItemId& id) {
  if (!ensureFolder().ok()) return std::nullopt;
  Bytes raw;
  const bool read = readItemFile(itemPath(id), raw).ok();
  std::optional<ItemFile> item = read ? parseItemFile(raw) : std::nullopt;
  wipeBytes(raw);
  if (!item) return std::nullopt;
  const auto accessibility = secretAccessibilityFromName(item->accessibility);
  if (!accessibility) return std::nullopt;
  return SecretItemAttributes{*accessibility, item->label};
}

// Writes the whole item to a temporary file first and then gives it its final name, so a reader
// does not meet a half-written item. The contents buffer is wiped on every way out after it is
// filled.
SecretResult FileSecretStore::add(const SecretItemId& id, const SecretItemAttributes& attributes,
                                  ByteView data) {
  if (SecretResult folder = ensureFolder(); !folder.ok()) return folder;
  // The secret may take 524288 bytes, half of what readItemFile accepts. The other half is left
  // for the magic, the lengths and the text fields.
  if (data.size() > kMaxItemFileSize / 2) return {kParam, "the secret is too large"};

  Bytes contents(kItemMagic.begin(), kItemMagic.end());
  appendField(contents, byteView(secretItemClassName(id.itemClass)));
  appendField(contents, byteView(id.service));
  appendField(contents, byteView(id.account));
  appendField(contents, byteView(secretAccessibilityName(attributes.accessibility)));
  appendField(contents, byteView(attributes.label.empty() ? id.service : attributes.label));
  appendField(contents, data);

  const fs::path path = itemPath(id);
  const std::string suffix = randomSuffix();
  if (suffix.empty()) {
    wipeBytes(contents);
    return {kInternal, "the random source failed"};
  }
  // It lies in the same folder because a link or rename cannot cross file systems.
  const fs::path temporary = folder_ / (".tmp-" + suffix);
  SecretResult result;
  {
    // O_EXCL refuses a name that already exists, so an existing file is never overwritten. The
    // inner scope closes the file before it is published.
    Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0) {
      wipeBytes(contents);
      return {kIO, errnoText("cannot create", temporary, errno)};
    }
    // The contents must reach the disk before the final name does. Otherwise a crash could leave
    // that name on an incomplete file.
    if (!writeAll(file.fd, contents.data(), contents.size()) || ::fsync(file.fd) != 0) {
      result = {kIO, errnoText("cannot write", temporary, errno)};
    }
  }
  wipeBytes(contents);
  if (result.ok()) {
    // link() refuses an existing name, which makes the publication an atomic
    // add-if-absent; the file appears whole or not at all.
    if (::link(temporary.c_str(), path.c_str()) != 0) {
      const int error = errno;
      if (error == EEXIST) {
        result = {kDuplicateItem, {}};
      } else if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP) {
        // File systems without hard links: a rename that refuses to replace.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) !=
            0) {
          result = errno == EEXIST ? SecretResult{kDuplicateItem, {}}
                                   : SecretResult{kIO, errnoText("cannot publish", path, errno)};
        }
      } else {
        result = {kIO, errnoText("cannot publish", path, error)};
      }
    }
  }
  ::unlink(temporary.c_str());
  // Synced last, so that it covers both the new name and the removal of the temporary one.
  if (result.ok()) syncFolder(folder_);
  return result;
}

SecretResult FileSecretStore::remove(const SecretItemId& id) {
  if (SecretResult folder = ensureFolder(); !folder.ok()) return folder;
  const fs::path path = itemPath(id);
  // A missing file is told apart from a real failure, so callers can treat it as nothing to
  // remove.
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return {kItemNotFound, {}};
    return {kIO, errnoText("cannot remove", path, errno)};
  }
  syncFolder(folder_);
  return {};
}

FileLock FileSecretStore::lockForCreate() {
  if (SecretResult folder = ensureFolder(); !folder.ok()) {
    throw DataProtectionError::keychain(folder.status, folder.detail);
  }
  // The lock file lies beside the items, so all processes that use this folder share it.
  return FileLock::acquire(folder_ / ".lock");
}

std::string FileSecretStore::description() const {
  return "the private key folder " + folder_.string();
}

// ---------------------------------------------------------------------------
// MemorySecretStore

MemorySecretStore::Key MemorySecretStore::keyOf(const SecretItemId& id) {
  return {id.itemClass, id.service, id.account};
}

SecretLookup MemorySecretStore::copyData(const SecretItemId& id) {
  std::lock_guard lock(mutex_);
  const auto it = items_.find(keyOf(id));
  if (it == items_.end()) return {kItemNotFound, {}};
  // Hands out a copy, so the caller can wipe or change it without touching the stored item.
  return {kSuccess, {}, it->second.data};
}

SecretResult MemorySecretStore::add(const SecretItemId& id, const SecretItemAttributes& attributes,
                                    ByteView data) {
  std::lock_guard lock(mutex_);
  SecretItemAttributes stored = attributes;
  if (stored.label.empty()) stored.label = id.service;
  // try_emplace leaves an existing item as it is, which makes the check and the insertion a single
  // step under the mutex.
  const auto [it, inserted] =
      items_.try_emplace(keyOf(id), std::move(stored), Bytes(data.begin(), data.end()));
  if (!inserted) return {kDuplicateItem, {}};
  return {};
}

SecretResult MemorySecretStore::remove(const SecretItemId& id) {
  std::lock_guard lock(mutex_);
  if (items_.erase(keyOf(id)) == 0) return {kItemNotFound, {}};
  return {};
}

// add() is atomic under the mutex and no other process shares the items.
FileLock MemorySecretStore::lockForCreate() { return {}; }

std::string MemorySecretStore::description() const { return "an in-memory secret store"; }

std::optional<SecretItemAttributes> MemorySecretStore::attributes(const SecretItemId& id) const {
  std::lock_guard lock(mutex_);
  const auto it = items_.find(keyOf(id));
  if (it == items_.end()) return std::nullopt;
  return it->second.attributes;
}

std::size_t MemorySecretStore::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

// ---------------------------------------------------------------------------
// KeychainSecrets

void KeychainSecrets::save(SecretStore& store, ByteView data, std::string_view service,
                           std::string_view account, SecretAccessibility accessibility) {
  const SecretItemId id{std::string(service), std::string(account)};
  // add refuses an existing item, so the old one goes first. The result is ignored because there
  // is often nothing to remove; an item that could not be removed shows up as a failure of add.
  store.remove(id);
  const SecretResult added = store.add(id, SecretItemAttributes{accessibility, id.service}, data);
  if (!added.ok()) throw DataProtectionError::keychain(added.status, added.detail);
}

std::optional<Bytes> KeychainSecrets::read(SecretStore& store, std::string_view service,
                                           std::string_view account) {
  SecretLookup lookup = store.copyData(SecretItemId{std::string(service), std::string(account)});
  // A missing item, a locked keyring and an unreadable file all look the same to the caller here.
  if (!lookup.ok()) return std::nullopt;
  return std::move(lookup.data);
}

void KeychainSecrets::remove(SecretStore& store, std::string_view service,
                             std::string_view account) {
  // The status is dropped, so removing an item that does not exist passes silently, and so does a
  // failed removal.
  store.remove(SecretItemId{std::string(service), std::string(account)});
}

}  // namespace corvane::core
