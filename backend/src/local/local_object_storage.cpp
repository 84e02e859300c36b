#include "local_object_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "corvane/core/json_value.h"
#include "corvane/core/sha.h"
#include "private_files.h"
#include "sqlite_errors.h"

namespace corvane::backend::local {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void failIo(const std::string& what, int error) {
  throw BackendError(BackendErrorCode::unavailable, what + ": " + std::strerror(error));
}

[[noreturn]] void cancelled() { throw BackendError(BackendErrorCode::cancelled, "transfer cancelled"); }

// Closes the descriptor and removes the temporary file unless committed.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& besides) {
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

  void write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        failIo("cannot write " + path_, errno);
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  void commitAs(const std::filesystem::path& target) {
    if (::fsync(fd_) != 0) failIo("cannot sync " + path_, errno);
    ::close(fd_);
    fd_ = -1;
    if (::rename(path_.c_str(), target.c_str()) != 0) failIo("cannot store " + target.string(), errno);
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
      if (errno == ENOENT)
        throw BackendError(BackendErrorCode::notFound, "no file " + path.string());
      failIo("cannot open " + path.string(), errno);
    }
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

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

ObjectMetadata rowToMetadata(const core::SQLRow& row) {
  ObjectMetadata meta;
  meta.path = row.string("path").value_or("");
  meta.size = row.integer("size").value_or(0);
  meta.contentType = row.string("content_type").value_or("");
  if (auto custom = core::JSONValue::tryParse(row.string("custom_metadata").value_or("{}")))
    if (const auto* object = custom->objectValue())
      for (const auto& [k, v] : *object)
        if (const auto* text = v.stringValue()) meta.customMetadata.emplace(k, *text);
  if (auto millis = row.integer("updated_millis")) meta.updated = core::fromUnixMillis(*millis);
  return meta;
}

}  // namespace

const std::vector<std::string>& LocalObjectStorage::migrations() {
  static const std::vector<std::string> kMigrations = {
      "CREATE TABLE backend_objects ("
      "  path TEXT PRIMARY KEY,"
      "  size INTEGER NOT NULL,"
      "  content_type TEXT NOT NULL,"
      "  custom_metadata TEXT NOT NULL,"
      "  updated_millis INTEGER NOT NULL);",
  };
  return kMigrations;
}

LocalObjectStorage::LocalObjectStorage(std::filesystem::path folder, std::shared_ptr<core::SQLiteDatabase> sqlite,
                                       core::Clock& clock)
    : folder_(std::move(folder)), sqlite_(std::move(sqlite)), clock_(clock) {
  ensurePrivateFolder(folder_);
}

std::filesystem::path LocalObjectStorage::contentFile(const std::string& objectPath) const {
  validateObjectPath(objectPath);
  return folder_ / core::sha256Hex(objectPath);
}

template <class ReadChunk>
ObjectMetadata LocalObjectStorage::store(const std::string& objectPath, const UploadOptions& options,
                                         std::int64_t total, ReadChunk&& read, const TransferProgress& progress,
                                         const std::stop_token& stop) {
  const auto target = contentFile(objectPath);
  if (stop.stop_requested()) cancelled();
  TempFile temp(target);
  std::vector<std::uint8_t> buffer(kChunk);
  std::int64_t done = 0;
  while (true) {
    if (stop.stop_requested()) cancelled();
    const std::size_t n = read(buffer.data(), buffer.size());
    if (n == 0) break;
    temp.write(buffer.data(), n);
    done += static_cast<std::int64_t>(n);
    if (progress) progress(done, total);
  }
  if (done != total) throw BackendError(BackendErrorCode::aborted, "the file changed while it was uploaded");
  if (progress && done == 0) progress(0, total);

  ObjectMetadata meta;
  meta.path = objectPath;
  meta.size = done;
  meta.contentType = options.contentType.empty() ? "application/octet-stream" : options.contentType;
  meta.customMetadata = options.customMetadata;
  meta.updated = clock_.now();
  core::JSONValue custom(options.customMetadata);
  try {
    // The metadata row and the content file change together: the row is
    // written in a transaction that only commits once the file is in place.
    sqlite_->transaction([&] {
      sqlite_->execute(
          "INSERT OR REPLACE INTO backend_objects (path, size, content_type, custom_metadata, updated_millis) "
          "VALUES (?, ?, ?, ?, ?)",
          {objectPath, meta.size, meta.contentType, custom.jsonString(), core::toUnixMillis(*meta.updated)});
      if (stop.stop_requested()) cancelled();
      temp.commitAs(target);
    });
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  return meta;
}

ObjectMetadata LocalObjectStorage::putFile(const std::string& objectPath, const std::filesystem::path& file,
                                           const UploadOptions& options, const TransferProgress& progress,
                                           std::stop_token stop) {
  validateObjectPath(objectPath);
  if (stop.stop_requested()) cancelled();
  InputFile input(file);
  const std::int64_t total = input.size();
  return store(objectPath, options, total,
               [&](std::uint8_t* buffer, std::size_t capacity) { return input.read(buffer, capacity); }, progress,
               stop);
}

ObjectMetadata LocalObjectStorage::putBytes(const std::string& objectPath, core::ByteView bytes,
                                            const UploadOptions& options, std::stop_token stop) {
  validateObjectPath(objectPath);
  std::size_t offset = 0;
  return store(
      objectPath, options, static_cast<std::int64_t>(bytes.size()),
      [&](std::uint8_t* buffer, std::size_t capacity) {
        const std::size_t n = std::min(capacity, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        offset += n;
        return n;
      },
      {}, stop);
}

ObjectMetadata LocalObjectStorage::metadata(const std::string& objectPath, std::stop_token stop) {
  validateObjectPath(objectPath);
  if (stop.stop_requested()) cancelled();
  std::optional<core::SQLRow> row;
  try {
    row = sqlite_->queryOne("SELECT * FROM backend_objects WHERE path = ?", {objectPath});
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  if (!row) throw BackendError(BackendErrorCode::notFound, "no object " + objectPath);
  return rowToMetadata(*row);
}

ObjectMetadata LocalObjectStorage::downloadToFile(const std::string& objectPath, const std::filesystem::path& file,
                                                  const TransferProgress& progress, std::stop_token stop) {
  const ObjectMetadata meta = metadata(objectPath, stop);
  std::optional<InputFile> input;
  try {
    input.emplace(contentFile(objectPath));
  } catch (const BackendError& error) {
    if (error.code() == BackendErrorCode::notFound)
      throw BackendError(BackendErrorCode::corrupt, "the content of object " + objectPath + " is missing");
    throw;
  }
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  TempFile temp(file.has_parent_path() ? file : std::filesystem::path(".") / file);
  std::vector<std::uint8_t> buffer(kChunk);
  std::int64_t done = 0;
  while (true) {
    if (stop.stop_requested()) cancelled();
    const std::size_t n = input->read(buffer.data(), buffer.size());
    if (n == 0) break;
    temp.write(buffer.data(), n);
    done += static_cast<std::int64_t>(n);
    if (progress) progress(done, meta.size);
  }
  temp.commitAs(file);
  return meta;
}

void LocalObjectStorage::remove(const std::string& objectPath, std::stop_token stop) {
  const auto target = contentFile(objectPath);
  if (stop.stop_requested()) cancelled();
  try {
    sqlite_->transaction([&] {
      if (sqlite_->execute("DELETE FROM backend_objects WHERE path = ?", {objectPath}) == 0)
        throw BackendError(BackendErrorCode::notFound, "no object " + objectPath);
      if (::unlink(target.c_str()) != 0 && errno != ENOENT) failIo("cannot remove " + target.string(), errno);
    });
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
}

}  // namespace corvane::backend::local
