/*
 * Decides whether an audio file can be imported and copies it into a recording's folder in the
 * store. examineImport judges the path by name, type and size; storeImport takes the bytes
 * afterwards, and since the file may have changed by then, copyExclusive checks the type and
 * counts the size again on the open file. The copy gets its final name only when whole, then a wav
 * is measured, and the manifest is written last. An exception on the way removes the folder,
 * provided it was not there before the call.
 */
#include "corvane/recording/audio_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "corvane/foundation/file_names.h"
#include "store_support.h"

namespace corvane::recording {

namespace {

namespace fs = std::filesystem;
using Code = RecordingStoreErrorCode;

// Lower case and without the dot. The lookup is an exact match, so callers lower the extension
// first.
constexpr std::array<std::string_view, 10> kExtensions = {"mp3", "mp4",  "mpeg", "mpga", "m4a",
                                                          "wav", "webm", "ogg",  "flac", "aac"};

std::string lowered(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char may hold for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

using detail::le32;

std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Copies the regular file `from` into a new file `to` (created
// exclusively, not through a link, 0600) and forces it to disk. Opened
// without waiting, so a pipe or device put there since it was examined is
// refused rather than read; at most `limit` bytes are taken, so a file that
// grows meanwhile fails as too large instead of copying without end. A
// failed copy leaves no `to` behind.
void copyExclusive(const fs::path& from, const fs::path& to, std::uint64_t limit) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) throwStoreError(Code::io, std::string("cannot open the audio file: ") + std::strerror(errno), errno);
  struct stat st {};
  // Checked on the descriptor rather than the path, so the answer concerns the very file that is
  // read below.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    throwStoreError(Code::invalid, "the audio file is not a regular file");
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    // Kept before close, which may overwrite errno.
    const int error = errno;
    ::close(in);
    throwStoreError(Code::io, std::string("cannot create the copy: ") + std::strerror(error), error);
  }
  std::array<char, 1 << 16> buffer{};
  std::uint64_t copied = 0;
  int failure = 0;
  bool tooLarge = false;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    copied += static_cast<std::uint64_t>(n);
    // Counted before writing, so the copy never exceeds the limit. With a limit of 100000 and full
    // reads of 65536, the second read makes 131072 and stops the copy; a file of exactly the limit
    // passes.
    if (copied > limit) {
      tooLarge = true;
      break;
    }
    // write may take fewer bytes than asked, so the rest is offered again from where it stopped.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        failure = errno;
        break;
      }
      done += w;
    }
    // The break above leaves only the write loop; this one ends the copy.
    if (failure != 0) break;
  }
  if (!tooLarge && failure == 0 && ::fsync(out) != 0) failure = errno;
  ::close(in);
  // close can still report a write error. An earlier failure is kept, being the cause.
  if (::close(out) != 0 && failure == 0) failure = errno;
  if (!tooLarge && failure == 0) return;
  std::error_code ignored;
  // Reached only after the exclusive create above succeeded, so the file removed is the one made
  // here.
  fs::remove(to, ignored);
  if (tooLarge) throwStoreError(Code::tooLarge, "the audio file grew past the import limit while it was copied");
  throwStoreError(Code::io, std::string("cannot copy the audio file: ") + std::strerror(failure), failure);
}

}  // namespace

bool isSupportedAudioExtension(std::string_view extension) noexcept {
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// Every early return but the one for size leaves the verdict at its default: an unsupported
// extension, an unreadable path, something other than a regular file, or an empty file.
ImportCandidate examineImport(const fs::path& file) {
  ImportCandidate c;
  std::string extension = file.extension().string();
  // extension() keeps the dot: "Talk.MP3" gives ".MP3", which ends up as "mp3".
  if (!extension.empty()) extension.erase(0, 1);
  c.extension = lowered(extension);
  if (!isSupportedAudioExtension(c.extension)) return c;
  std::error_code error;
  const auto status = fs::status(file, error);
  if (error || !fs::is_regular_file(status)) return c;
  const auto size = fs::file_size(file, error);
  if (error || size == 0) return c;
  // Set before the limit check, so a candidate that is too large carries its size as well.
  c.size = size;
  if (size > kImportMaxBytes) {
    c.verdict = ImportCandidate::Verdict::tooLarge;
    return c;
  }
  try {
    c.importedName = foundation::sanitizedFileName(file.filename().string());
  } catch (const std::exception&) {
    // A name that cannot be made usable does not stop the import; an mp3 is then called
    // "audio.mp3".
    c.importedName = "audio." + c.extension;
  }
  c.verdict = ImportCandidate::Verdict::accepted;
  return c;
}

// Walks the RIFF chunks to "data" and divides its size by the byte rate from "fmt ": 320000 bytes
// at 32000 a second give 10 seconds. None when the file is no WAV or ends too early.
std::optional<double> wavDuration(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 12> riff{};
  if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size())) return std::nullopt;
  if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) return std::nullopt;
  std::optional<std::uint32_t> byteRate;
  // The cap bounds the work on a file made of a great many tiny chunks.
  for (int chunks = 0; chunks < 64; ++chunks) {
    std::array<unsigned char, 8> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
    const std::uint32_t size = le32(header.data() + 4);
    if (std::memcmp(header.data(), "fmt ", 4) == 0) {
      if (size < 16) return std::nullopt;
      std::array<unsigned char, 16> fmt{};
      if (!in.read(reinterpret_cast<char*>(fmt.data()), fmt.size())) return std::nullopt;
      byteRate = le32(fmt.data() + 8);
      (void)le16(fmt.data());
      // Chunks are padded to an even length. After the 16 bytes read, a size of 18 skips 2 more
      // and a size of 17 skips 1 and the pad byte.
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (std::memcmp(header.data(), "data", 4) == 0) {
      // Without an earlier "fmt " chunk, or with a rate of zero, there is nothing to divide by.
      if (!byteRate || *byteRate == 0) return std::nullopt;
      const double seconds = static_cast<double>(size) / *byteRate;
      return std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
    if (!in) return std::nullopt;
  }
  return std::nullopt;
}

LocalRecording storeImport(LocalRecordingStore& store, LocalRecording recording, const fs::path& file) {
  if (!recording.importedExtension) throwStoreError(Code::invalid, "the recording is not an import");
  // A folder there before is someone else's: createFolder refuses it and
  // it stays.
  std::error_code probe;
  // symlink_status does not follow links, so even a dangling link counts as something already
  // there.
  const bool existed = fs::exists(fs::symlink_status(store.validateID(recording.id), probe));
  bool created = false;
  try {
    // Set before createFolder, so a folder left half made by a failure in there is removed too.
    created = !existed;
    const fs::path folder = store.createFolder(recording);
    const fs::path copy = folder / ("source." + *recording.importedExtension);
    // The copy takes its name only when it is whole: a crash in between
    // leaves no source, and the recovery shows the import as failed.
    const fs::path partial = folder / detail::importCopyName(*recording.importedExtension);
    // The import limit, or the recording's own when it is lower.
    const std::uint64_t limit =
        recording.maxBytes > 0 ? std::min(recording.maxBytes, kImportMaxBytes) : kImportMaxBytes;
    copyExclusive(file, partial, limit);
    if (::rename(partial.c_str(), copy.c_str()) != 0) {
      throwStoreError(Code::io, std::string("cannot keep the copy: ") + std::strerror(errno), errno);
    }
    // Syncing the folder makes the rename itself last through a crash; the import goes on if the
    // folder cannot be opened.
    const int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFD >= 0) {
      (void)::fsync(folderFD);
      ::close(folderFD);
    }
    std::error_code ignored;
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ignored);
    // Measured on the copy, since the source may still change. The manifest follows, so that it
    // holds the duration.
    if (*recording.importedExtension == "wav") recording.importedDuration = wavDuration(copy);
    store.writeManifest(recording);
  } catch (...) {
    if (created) {
      try {
        // A failure to remove is swallowed so that the caller gets the error that stopped the
        // import.
        store.remove(recording.id);
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  return recording;
}

}  // namespace corvane::recording
