/*
 * Keeps each object's content as a file in one folder and its metadata as a SQLite row. Uploads
 * run through store: chunks go into a temporary file and a running digest, then one write
 * transaction names the file and writes the row, and the replaced content goes after the commit.
 * Reads start with find, which turns a row into metadata, a content path and a digest. The rows
 * decide what exists: a file no row names is garbage, collected by sweep when a store opens. The
 * methods share one connection, and every use of it holds mutex_.
 */
#include <cstdio>
#include "local_object_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "corvane/core/json_value.h"
#include "corvane/core/sha.h"
#include "corvane/core/uuid.h"
#include "local_crypto.h"
#include "private_files.h"
#include "sqlite_errors.h"

namespace corvane::backend::local {
namespace {

// The unit of reading, writing and progress, and so also how often a transfer looks at its stop
// token.
constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void failIo(const std::string& what, int error) {
  throw BackendError(BackendErrorCode::unavailable, what + ": " + std::strerror(error));
}

[[noreturn]] void cancelled() { throw BackendError(BackendErrorCode::cancelled, "transfer cancelled"); }

void writeAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& what) {
  // write may take less than it was given: if 40000 of 65536 bytes go out, the next round starts
  // 40000 further on with 25536 left. EINTR means nothing was written, so the same piece is tried
  // again.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failIo("cannot write " + what, errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

class Sha256Stream {
 public:
  Sha256Stream() : crypto_(localCrypto()), context_(crypto_.digestContextNew()) {
    if (!context_ || crypto_.digestInit(context_, crypto_.sha256(), nullptr) != 1) {
      // Freed here because the destructor does not run for an object whose constructor throws.
      crypto_.digestContextFree(context_);
      throw BackendError(BackendErrorCode::unavailable, "cannot start a digest");
    }
  }
  ~Sha256Stream() { crypto_.digestContextFree(context_); }
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void update(const std::uint8_t* data, std::size_t size) { crypto_.digestUpdate(context_, data, size); }
  // Finishes the digest, so call it once, after the last update.
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto_.digestFinal(context_, digest, &length);
    return core::hexString(core::ByteView(digest, length));
  }

 private:
  const core::CryptoLibrary& crypto_;
  EVP_MD_CTX* context_;
};

// The content of an upload before it has a name. Preferably an unnamed file
// (O_TMPFILE) that a crash cannot leave behind; where the file system lacks
// those, a dot-named file held under flock so a sweep can tell a live writer
// from a dead one.
class PendingContent {
 public:
  explicit PendingContent(const std::filesystem::path& folder) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Any failure leads to the named file, not just a file system without O_TMPFILE. If the folder
    // itself is the trouble, mkstemp fails as well and its error is reported.
    if (fd_ < 0) {
      // The leading dot tells sweep that this is a temporary file and not stored content. mkstemp
      // writes the real name over the X's in place, so named_ can be used for linking and
      // unlinking later.
      named_ = (folder / ".upload-XXXXXX").string();
      fd_ = ::mkstemp(named_.data());
      if (fd_ < 0) failIo("cannot create a temporary file in " + folder.string(), errno);
      ::flock(fd_, LOCK_EX);
    }
    ::fchmod(fd_, 0600);
  }
  ~PendingContent() {
    if (fd_ >= 0) ::close(fd_);
    // After a successful link the content has two names, and this removes only the temporary one.
    // Without a link it removes the content itself.
    if (!named_.empty()) ::unlink(named_.c_str());
  }
  PendingContent(const PendingContent&) = delete;
  PendingContent& operator=(const PendingContent&) = delete;

  void write(const std::uint8_t* data, std::size_t size) { writeAll(fd_, data, size, "an upload"); }
  void sync() {
    // Must succeed before a row names the content, or a power loss could leave a committed row
    // with incomplete bytes.
    if (::fsync(fd_) != 0) failIo("cannot sync an upload", errno);
  }
  // Gives the content its name; never replaces an existing file.
  void link(const std::filesystem::path& target) {
    int rc;
    if (named_.empty()) {
      // An unnamed file has no path to link from, so its descriptor's entry under /proc stands in.
      // AT_SYMLINK_FOLLOW makes linkat link the open file and not that symbolic link.
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
    } else {
      rc = ::link(named_.c_str(), target.c_str());
    }
    if (rc != 0) failIo("cannot store " + target.string(), errno);
  }

 private:
  int fd_ = -1;
  std::string named_;
};

// A download's target, written beside it and renamed over it at the end.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& besides) {
    // In the target's own folder, because rename works only within one file system. For
    // "out/a.bin" the pattern is "out/.a.bin.XXXXXX".
    path_ = (besides.parent_path() / ("." + besides.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) failIo("cannot create a temporary file in " + besides.parent_path().string(), errno);
    ::fchmod(fd_, 0600);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write(const std::uint8_t* data, std::size_t size) { writeAll(fd_, data, size, path_); }
  void commitAs(const std::filesystem::path& target) {
    // The bytes reach the disk before the rename, so the final name is not given to content still
    // in memory.
    if (::fsync(fd_) != 0) failIo("cannot sync " + path_, errno);
    ::close(fd_);
    // Keeps the destructor from closing the number again, which another thread may have been given
    // by then.
    fd_ = -1;
    if (::rename(path_.c_str(), target.c_str()) != 0) failIo("cannot store " + target.string(), errno);
    // Set last: if the sync or the rename throws, the destructor still removes the temporary file.
    committed_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
      if (errno == ENOENT) throw BackendError(BackendErrorCode::notFound, "no file " + path.string());
      failIo("cannot open " + path.string(), errno);
    }
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Asks the open descriptor and not the path, so the size belongs to the very file that read
  // returns. Folders, pipes and devices are refused, as their size says nothing about the bytes to
  // come.
  std::int64_t size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) failIo("cannot inspect a file", errno);
    if (!S_ISREG(info.st_mode)) throw BackendError(BackendErrorCode::invalidArgument, "not a regular file");
    return info.st_size;
  }
  // Bytes read into `buffer`; 0 at the end.
  std::size_t read(std::uint8_t* buffer, std::size_t capacity) {
    while (true) {
      const ssize_t n = ::read(fd_, buffer, capacity);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) failIo("cannot read", errno);
    }
  }

 private:
  int fd_;
};

// The file name of stored content: rows written before content had names
// of their own use the bare hash of the path.
std::string contentName(const core::SQLRow& row) {
  if (auto name = row.string("content_file")) return *name;
  return core::sha256Hex(row.string("path").value_or(""));
}

// Hex digits and hyphens leave no room for a slash or a dot, so a name from the table cannot lead
// out of the folder or look like a temporary file. Both forms fit the limit: the bare hash has 64
// characters, the newer names 97.
bool safeContentName(const std::string& name) {
  return !name.empty() && name.size() <= 128 &&
         std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
}

ObjectMetadata rowToMetadata(const core::SQLRow& row) {
  ObjectMetadata meta;
  meta.path = row.string("path").value_or("");
  meta.size = row.integer("size").value_or(0);
  meta.contentType = row.string("content_type").value_or("");
  // Text that does not parse gives no custom metadata, and values that are not strings are
  // skipped; neither makes the read fail.
  if (auto custom = core::JSONValue::tryParse(row.string("custom_metadata").value_or("{}")))
    if (const auto* object = custom->objectValue())
      for (const auto& [k, v] : *object)
        if (const auto* text = v.stringValue()) meta.customMetadata.emplace(k, *text);
  if (auto millis = row.integer("updated_millis")) meta.updated = core::fromUnixMillis(*millis);
  return meta;
}

}  // namespace

const std::vector<std::string>& LocalObjectStorage::migrations() {
  // The order matters, as the second entry alters the table the first creates. Rows from before it
  // have NULL in both new columns: contentName then falls back to the hash of the path, and a
  // download checks the size alone.
  static const std::vector<std::string> kMigrations = {
      "CREATE TABLE backend_objects ("
      "  path TEXT PRIMARY KEY,"
      "  size INTEGER NOT NULL,"
      "  content_type TEXT NOT NULL,"
      "  custom_metadata TEXT NOT NULL,"
      "  updated_millis INTEGER NOT NULL);",
      // Each upload's content gets a name of its own, so metadata always
      // names a complete file; its digest lets a download check it.
      "ALTER TABLE backend_objects ADD COLUMN content_file TEXT;"
      "ALTER TABLE backend_objects ADD COLUMN sha256 TEXT;",
  };
  return kMigrations;
}

LocalObjectStorage::LocalObjectStorage(std::filesystem::path folder, std::shared_ptr<core::SQLiteDatabase> sqlite,
                                       core::Clock& clock)
    : folder_(std::move(folder)), sqlite_(std::move(sqlite)), clock_(clock) {
  // The folder must exist before sweep lists it.
  ensurePrivateFolder(folder_);
  sweep();
}

template <class F>
void LocalObjectStorage::writeTransaction(F&& body) {
  // The mutex is not recursive, so body must not call find, list or writeTransaction.
  std::lock_guard lock(mutex_);
  try {
    // IMMEDIATE takes the database's write lock now and not at the first write, so what body reads
    // cannot be changed by another process before it writes.
    sqlite_->exec("BEGIN IMMEDIATE");
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  try {
    body();
    sqlite_->exec("COMMIT");
  } catch (...) {
    // A failed rollback is swallowed so that the caller learns of the first error, the one that
    // ended the transaction.
    try {
      sqlite_->exec("ROLLBACK");
    } catch (const core::SQLiteError&) {
    }
    try {
      // Rethrows what body or COMMIT threw. SQLite errors are translated; others, such as the
      // notFound in remove, pass through as they are.
      throw;
    } catch (const core::SQLiteError& error) {
      throwBackendError(error);
    }
  }
}

std::size_t LocalObjectStorage::sweep() {
  std::size_t removed = 0;
  // Under the write lock no upload is between naming its content and
  // committing the metadata, so every named file not in the table is
  // garbage.
  writeTransaction([&] {
    // Built with contentName, so the files of older rows, which are named by the bare hash, count
    // as referenced too.
    std::set<std::string> referenced;
    for (const auto& row : sqlite_->query("SELECT path, content_file FROM backend_objects"))
      referenced.insert(contentName(row));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file(error)) continue;
      if (name.starts_with(".")) {
        // flock belongs to the open file and not to the process, so this fresh descriptor also
        // meets the lock of an upload running in this same process.
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // A live writer holds its lock; a dead one's is free.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(entry.path().c_str()) == 0) ++removed;
        ::close(fd);
      } else if (!referenced.contains(name) && ::unlink(entry.path().c_str()) == 0) {
        ++removed;
      }
    }
  });
  return removed;
}

// The lock covers only the query. By the time the caller uses the content path, another upload or
// a remove may have unlinked that file; downloadToFile is written to cope with this.
std::optional<LocalObjectStorage::Stored> LocalObjectStorage::find(const std::string& objectPath) {
  std::optional<core::SQLRow> row;
  try {
    std::lock_guard lock(mutex_);
    row = sqlite_->queryOne("SELECT * FROM backend_objects WHERE path = ?", {objectPath});
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  if (!row) return std::nullopt;
  const std::string name = contentName(*row);
  // The name comes from the table, so it is checked before it becomes part of a path.
  if (!safeContentName(name))
    throw BackendError(BackendErrorCode::corrupt, "the metadata of object " + objectPath + " is damaged");
  return Stored{rowToMetadata(*row), folder_ / name, row->string("sha256")};
}

template <class ReadChunk>
ObjectMetadata LocalObjectStorage::store(const std::string& objectPath, const UploadOptions& options,
                                         std::int64_t total, ReadChunk&& read, const TransferProgress& progress,
                                         const std::stop_token& stop) {
  validateObjectPath(objectPath);
  if (stop.stop_requested()) cancelled();
  // Whatever throws from here on, its destructor discards the temporary content.
  PendingContent pending(folder_);
  Sha256Stream digest;
  std::vector<std::uint8_t> buffer(kChunk);
  std::int64_t done = 0;
  // An upload of 150000 bytes takes chunks of 65536, 65536 and 18928, with progress at 65536,
  // 131072 and 150000; the fourth read returns 0 and ends the loop.
  while (true) {
    if (stop.stop_requested()) cancelled();
    const std::size_t n = read(buffer.data(), buffer.size());
    if (n == 0) break;
    pending.write(buffer.data(), n);
    digest.update(buffer.data(), n);
    done += static_cast<std::int64_t>(n);
    if (progress) progress(done, total);
  }
  // total was taken before the first read, so a file that grew or shrank meanwhile is refused and
  // not stored under a size its source no longer has.
  if (done != total) throw BackendError(BackendErrorCode::aborted, "the file changed while it was uploaded");
  // The loop reports nothing for empty content, so its single progress call is made here.
  if (progress && done == 0) progress(0, total);
  pending.sync();

  ObjectMetadata meta;
  meta.path = objectPath;
  meta.size = done;
  meta.contentType = options.contentType.empty() ? "application/octet-stream" : options.contentType;
  meta.customMetadata = options.customMetadata;
  meta.updated = clock_.now();
  const core::JSONValue custom(options.customMetadata);
  const std::string sha = digest.hex();
  // The hash of the path has 64 hex digits and the UUID 32. All hyphens are taken out and one is
  // put back at position 64, which gives 64 + 1 + 32 = 97 characters that safeContentName accepts.
  // The random half makes each upload's name new, even for the same path.
  std::string name = core::sha256Hex(objectPath) + "-" + core::randomUuid();
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  name.insert(64, "-");
  const auto target = folder_ / name;

  std::optional<std::filesystem::path> replaced;
  bool linked = false;
  try {
    writeTransaction([&] {
      // Read inside the transaction, so it is the content this very commit replaces, even if
      // another process stored the same path while the chunks were being written.
      if (const auto old = sqlite_->queryOne("SELECT path, content_file FROM backend_objects WHERE path = ?",
                                             {objectPath}))
        replaced = folder_ / contentName(*old);
      // The last point at which a stop is heeded; after this the upload goes through or fails for
      // its own reasons.
      if (stop.stop_requested()) cancelled();
      pending.link(target);
      // Set only after link has succeeded, so the cleanup below does not unlink a file this upload
      // did not create.
      linked = true;
      sqlite_->execute(
          "INSERT OR REPLACE INTO backend_objects (path, size, content_type, custom_metadata, updated_millis, "
          "content_file, sha256) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {objectPath, meta.size, meta.contentType, custom.jsonString(), core::toUnixMillis(*meta.updated), name,
           sha});
    });
  } catch (...) {
    // The row was not committed, so nothing names the new file and it can go at once without
    // waiting for a sweep.
    if (linked) ::unlink(target.c_str());
    throw;
  }
  syncFolder(folder_);
  // Only now that the metadata names the new content may the old go.
  if (replaced && *replaced != target) ::unlink(replaced->c_str());
  return meta;
}

ObjectMetadata LocalObjectStorage::putFile(const std::string& objectPath, const std::filesystem::path& file,
                                           const UploadOptions& options, const TransferProgress& progress,
                                           std::stop_token stop) {
  validateObjectPath(objectPath);
  if (stop.stop_requested()) cancelled();
  // Opened once, and both the size and the bytes come from that descriptor, so a file put in its
  // place under the same name does not mix into the upload.
  InputFile input(file);
  const std::int64_t total = input.size();
  return store(objectPath, options, total,
               [&](std::uint8_t* buffer, std::size_t capacity) { return input.read(buffer, capacity); }, progress,
               stop);
}

ObjectMetadata LocalObjectStorage::putBytes(const std::string& objectPath, core::ByteView bytes,
                                            const UploadOptions& options, std::stop_token stop) {
  // The empty handler means no progress; store tests it before calling.
  return putBytes(objectPath, bytes, options, {}, stop);
}

ObjectMetadata LocalObjectStorage::putBytes(const std::string& objectPath, core::ByteView bytes,
                                            const UploadOptions& options, const TransferProgress& progress,
                                            std::stop_token stop) {
  validateObjectPath(objectPath);
  std::size_t offset = 0;
  return store(
      objectPath, options, static_cast<std::int64_t>(bytes.size()),
      [&](std::uint8_t* buffer, std::size_t capacity) {
        // At the end the difference is 0, so n becomes 0, which store takes as the end of the
        // content.
        const std::size_t n = std::min(capacity, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        offset += n;
        return n;
      },
      progress, stop);
}

std::string LocalObjectStorage::downloadUrl(const std::string& objectPath, std::stop_token stop) {
  validateObjectPath(objectPath);
  if (stop.stop_requested()) cancelled();
  const auto stored = find(objectPath);
  if (!stored) throw BackendError(BackendErrorCode::notFound, "no object " + objectPath);
  // The content file itself: each upload writes a new one, so the URL of a
  // replaced or removed object reads nothing (as a revoked token does).
  std::string url = "file://";
  for (const unsigned char c : std::filesystem::absolute(stored->content).string()) {
    // Every other byte is percent-encoded by itself: a space becomes %20, and the two UTF-8 bytes
    // of é become %C3%A9. Working on unsigned char keeps bytes above 127 positive for %02X.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the terminating zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

ListResult LocalObjectStorage::list(const std::string& folder, const ListOptions& options, std::stop_token stop) {
  if (stop.stop_requested()) cancelled();
  std::vector<std::string> paths;
  try {
    std::lock_guard lock(mutex_);
    // The slash keeps neighbours out: folder "a" gives "a/", which matches "a/x" but not "ab/x".
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    for (const auto& row : sqlite_->query("SELECT path FROM backend_objects WHERE substr(path, 1, ?) = ? ORDER BY path",
                                          {static_cast<std::int64_t>(prefix.size()), prefix}))
      if (auto path = row.string("path")) paths.push_back(std::move(*path));
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  return listLevel(paths, folder, options);
}

ObjectMetadata LocalObjectStorage::metadata(const std::string& objectPath, std::stop_token stop) {
  validateObjectPath(objectPath);
  if (stop.stop_requested()) cancelled();
  auto stored = find(objectPath);
  if (!stored) throw BackendError(BackendErrorCode::notFound, "no object " + objectPath);
  return stored->metadata;
}

ObjectMetadata LocalObjectStorage::downloadToFile(const std::string& objectPath, const std::filesystem::path& file,
                                                  const TransferProgress& progress, std::stop_token stop) {
  validateObjectPath(objectPath);
  if (stop.stop_requested()) cancelled();
  std::optional<Stored> stored;
  std::optional<InputFile> input;
  // Another process may replace the object between the metadata read and
  // the open (removing the old content): then the new metadata is read.
  for (int attempt = 0; attempt < 3 && !input; ++attempt) {
    auto now = find(objectPath);
    if (!now) throw BackendError(BackendErrorCode::notFound, "no object " + objectPath);
    // The first round may find content A and fail to open it because an upload has just put B in
    // its place; the second round finds B and opens it. If the row still names A, no replacement
    // explains the gap, and the content is reported as missing.
    const bool same = stored && stored->content == now->content;
    stored = std::move(now);
    try {
      // Once open, the file stays readable even if a replacement or a remove unlinks it during the
      // download.
      input.emplace(stored->content);
    } catch (const BackendError& error) {
      if (error.code() != BackendErrorCode::notFound) throw;
      if (same || attempt == 2)
        throw BackendError(BackendErrorCode::corrupt, "the content of object " + objectPath + " is missing");
    }
  }
  const ObjectMetadata& meta = stored->metadata;
  // Checked before anything is created at the target, so a plainly wrong file fails without
  // copying.
  if (input->size() != meta.size)
    throw BackendError(BackendErrorCode::corrupt, "the content of object " + objectPath + " has the wrong size");
  if (file.has_parent_path()) createPrivateFolders(file.parent_path());
  // A bare file name has no parent, so "." is put in front and the temporary file lands in the
  // current folder.
  TempFile temp(file.has_parent_path() ? file : std::filesystem::path(".") / file);
  Sha256Stream digest;
  std::vector<std::uint8_t> buffer(kChunk);
  std::int64_t done = 0;
  while (true) {
    if (stop.stop_requested()) cancelled();
    const std::size_t n = input->read(buffer.data(), buffer.size());
    if (n == 0) break;
    temp.write(buffer.data(), n);
    digest.update(buffer.data(), n);
    done += static_cast<std::int64_t>(n);
    if (progress) progress(done, meta.size);
  }
  // The digest is compared only for rows that have one. By now the bytes are in the temporary
  // file, which its destructor removes when this throws.
  if (done != meta.size || (stored->sha256 && digest.hex() != *stored->sha256))
    throw BackendError(BackendErrorCode::corrupt, "the content of object " + objectPath + " is damaged");
  // The target changes only here, so a failed or cancelled download leaves a file already there as
  // it was.
  temp.commitAs(file);
  return meta;
}

void LocalObjectStorage::remove(const std::string& objectPath, std::stop_token stop) {
  validateObjectPath(objectPath);
  if (stop.stop_requested()) cancelled();
  std::optional<std::filesystem::path> content;
  writeTransaction([&] {
    const auto row = sqlite_->queryOne("SELECT path, content_file FROM backend_objects WHERE path = ?", {objectPath});
    // Throwing inside the body rolls the transaction back, and the caller gets notFound unchanged.
    if (!row) throw BackendError(BackendErrorCode::notFound, "no object " + objectPath);
    // The name is not checked yet, so an object whose content name is damaged can still be
    // deleted: its row goes, and the unlink below is skipped.
    content = folder_ / contentName(*row);
    sqlite_->execute("DELETE FROM backend_objects WHERE path = ?", {objectPath});
  });
  // After the commit: a crash before this line leaves only an unnamed-by-
  // metadata file, which the next open sweeps.
  if (content && safeContentName(content->filename().string())) ::unlink(content->c_str());
}

}  // namespace corvane::backend::local
