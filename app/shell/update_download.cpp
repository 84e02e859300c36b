/*
 * Downloads an update package to disk and hands back its path once the SHA-512 digest matches the
 * release. The HTTP client drives two callbacks: the head callback prepares the folder and file,
 * and the data callback gathers the body in a buffer that is hashed and written one full chunk at
 * a time. Both share the locals of the download function and record their failures there, to be
 * turned into exceptions after the stream returns. The remainder below one chunk is hashed and
 * written last, before the digest is compared.
 */
#include "shell/update_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <QByteArray>
#include <QCryptographicHash>

#include "corvane/core/update_manifest.h"
#include "corvane/core/uuid.h"

namespace corvane::app {

namespace {

constexpr std::size_t kChunk = 1'048'576;

// The last path segment of the address, reduced to a safe file name.
std::string packageFileName(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::string name = path.substr(path.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") name = "update-package";
  return name;
}

// Owns the open file descriptor.
struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
  void writeAll(std::string_view bytes) const {
    // write() may take fewer bytes than it was offered, so the loop goes on with the rest; a call
    // interrupted by a signal is repeated.
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "write update package");
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
};

std::string statusMessage(long status) {
  return "Downloaden van de update is mislukt (" + std::to_string(status) + ").";
}

}  // namespace

std::filesystem::path downloadUpdatePackage(core::HttpClient& http, const UpdateRelease& release,
                                            const UpdateDownloadOptions& options, std::stop_token stop) {
  core::HttpRequest request;
  request.url = release.url;
  request.timeout = options.timeout;
  request.maxErrorBodyBytes = 4096;

  std::filesystem::path folder;
  std::filesystem::path file;
  FileHandle handle;
  QCryptographicHash hash(QCryptographicHash::Sha512);
  std::string buffer;
  std::int64_t written = 0;
  std::optional<std::int64_t> total = release.size;
  bool tooLarge = false;
  std::optional<std::string> setupError;

  // Hash and file get the same bytes in the same order, so the digest describes what is on disk.
  // With a total of 4,194,304 bytes the first full chunk reports 0.25.
  const auto flush = [&] {
    hash.addData(QByteArrayView(buffer.data(), static_cast<qsizetype>(buffer.size())));
    handle.writeAll(buffer);
    written += static_cast<std::int64_t>(buffer.size());
    buffer.clear();
    if (total && *total > 0 && options.onProgress) {
      options.onProgress(static_cast<double>(written) / static_cast<double>(*total));
    }
  };

  core::HttpBodySink sink;
  sink.onHead = [&](const core::HttpResponse& head) {
    if (head.status != 200) return;
    // The total serves progress alone; the size cap counts real bytes. A header that does not
    // parse or is below 1 leaves it unknown, and no progress is reported.
    if (!total) {
      if (const auto length = head.header("Content-Length")) {
        try {
          const long long value = std::stoll(*length);
          if (value >= 1) total = value;
        } catch (...) {
        }
      }
    }
    folder = options.temporaryRoot / ("desktop-app-update-" + core::UuidSource::random().next());
    std::error_code error;
    // The error is not looked at, because a missing parent makes the mkdir() below fail and that
    // failure is reported. mkdir() also fails on an existing folder, so the download never moves
    // into one made by somebody else.
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0) {
      setupError = std::string("Kan de updatemap niet maken: ") + std::strerror(errno);
      return;
    }
    file = folder / packageFileName(release.url);
    handle.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle.fd < 0) setupError = std::string("Kan het updatebestand niet maken: ") + std::strerror(errno);
  };
  sink.onData = [&](std::string_view chunk) {
    if (setupError) return false;
    // Counted as it arrives, so a package over the cap never lands in full.
    if (written + static_cast<std::int64_t>(buffer.size() + chunk.size()) > options.maximumSize) {
      tooLarge = true;
      return false;
    }
    while (!chunk.empty()) {
      // With 1,000,000 bytes buffered, a chunk of 100,000 gives 48,576 to fill the buffer, which
      // is flushed, and the other 51,424 start the next one.
      const std::size_t take = std::min(chunk.size(), kChunk - buffer.size());
      buffer.append(chunk.substr(0, take));
      chunk.remove_prefix(take);
      if (buffer.size() == kChunk) {
        if (stop.stop_requested()) throw UpdateCancelled();
        flush();
      }
    }
    return true;
  };

  core::HttpResponse response;
  try {
    response = http.stream(request, sink, stop);
  } catch (const core::HttpError& error) {
    if (error.code() == core::HttpErrorCode::cancelled) throw UpdateCancelled();
    throw;
  }
  // The status comes first: for anything but 200 the head callback made no folder or file.
  if (response.status != 200) throw core::UpdateError(statusMessage(response.status));
  if (setupError) throw core::UpdateError(*setupError);
  if (tooLarge) throw core::UpdateError(std::string(core::UpdateManifest::kTooLargeMessage));
  if (stop.stop_requested()) throw UpdateCancelled();
  // The rest, which carries no progress report of its own.
  hash.addData(QByteArrayView(buffer.data(), static_cast<qsizetype>(buffer.size())));
  handle.writeAll(buffer);
  written += static_cast<std::int64_t>(buffer.size());
  buffer.clear();

  const std::string digest = hash.result().toHex().toStdString();
  // toHex() writes lower-case digits and the comparison is exact, so the release must spell its
  // digest the same way.
  if (digest != release.sha512) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    throw core::UpdateError(std::string(core::UpdateManifest::kPackageChecksumMismatchMessage));
  }
  return file;
}

}  // namespace corvane::app
