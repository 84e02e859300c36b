/*
 * Keeps each recording in its own folder under one root, named by the recording's id, with a
 * sealed JSON manifest beside the audio. A write turns a LocalRecording into JSON, seals it with
 * the device key and swaps it in through a temporary file. A read goes the other way and falls
 * back to the copy the last swap kept. The device key is fetched on first use, cached under a
 * mutex and shared by manifests and audio. recoverInterrupted closes recordings left in the
 * recording state, so it has to be told which one is really running. uploadAudio turns the stored
 * data into the bytes to send.
 */
#include "corvane/recording/local_recording_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "corvane/recordings/encrypted_audio.h"
#include "store_support.h"

namespace corvane::recording {

namespace {

using core::JSONValue;
using Code = RecordingStoreErrorCode;
namespace fs = std::filesystem;

constexpr std::string_view kPreviousManifest = "manifest.previous";
constexpr std::string_view kManifestTemporary = "manifest.json.tmp";
constexpr std::string_view kUploadTemporary = "upload.wav.tmp";

using detail::ioError;

// Shared failure of the field readers below. Because it never returns, they can dereference their
// pointer or optional right after the check.
[[noreturn]] void badKey(std::string_view key) {
  throwStoreError(Code::corrupt, "the manifest's \"" + std::string(key) + "\" is missing or of the wrong type");
}

// A key that is present but null counts as missing here, as it does in optionalMember.
const JSONValue& required(const JSONValue& object, std::string_view key) {
  const JSONValue* value = object.member(key);
  if (value == nullptr || value->isNull()) badKey(key);
  return *value;
}

std::string requiredString(const JSONValue& object, std::string_view key) {
  const std::string* s = required(object, key).stringValue();
  if (s == nullptr) badKey(key);
  return *s;
}

double requiredNumber(const JSONValue& object, std::string_view key) {
  const auto n = required(object, key).numberValue();
  if (!n) badKey(key);
  return *n;
}

// JSON numbers arrive as doubles, so the value is checked before the cast. 12.5 fails because its
// floor is 12, NaN fails because it equals nothing, and infinity fails the magnitude test. The
// bound is 2^53, up to which a double holds each whole number exactly.
std::int64_t requiredInteger(const JSONValue& object, std::string_view key) {
  const double n = requiredNumber(object, key);
  if (n != std::floor(n) || std::abs(n) > 9007199254740992.0) badKey(key);
  return static_cast<std::int64_t>(n);
}

// A negative number is refused before the cast; -1 would otherwise wrap round to a huge count.
std::uint64_t requiredUnsigned(const JSONValue& object, std::string_view key) {
  const std::int64_t n = requiredInteger(object, key);
  if (n < 0) badKey(key);
  return static_cast<std::uint64_t>(n);
}

// Absent (or null) is no value; another type fails.
const JSONValue* optionalMember(const JSONValue& object, std::string_view key) {
  const JSONValue* value = object.member(key);
  return value == nullptr || value->isNull() ? nullptr : value;
}

// This reader and the two after it give no value for an absent key but throw for a wrong type, so
// a damaged field is not mistaken for one that was never set.
std::optional<std::string> optionalString(const JSONValue& object, std::string_view key) {
  const JSONValue* value = optionalMember(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->isString()) badKey(key);
  return *value->stringValue();
}

std::optional<double> optionalNumber(const JSONValue& object, std::string_view key) {
  const JSONValue* value = optionalMember(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->isNumber()) badKey(key);
  return value->numberValue();
}

std::optional<bool> optionalFlag(const JSONValue& object, std::string_view key) {
  const JSONValue* value = optionalMember(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->isBool()) badKey(key);
  return value->boolValue();
}

// Upper bound for a manifest file, 1024 * 1024 bytes. It applies to the current manifest and to
// the previous copy alike, so neither can make the reader allocate without limit.
constexpr std::size_t kMaxManifestBytes = 1048576;

// The bytes of a regular file of at most `limit` bytes. Opened without
// blocking and checked before it is read: a FIFO or device put in a file's
// place fails (corrupt) instead of hanging the reader.
core::Bytes readWholeFile(const fs::path& path, std::uint64_t limit) {
  // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link, and O_NOCTTY
  // keeps a terminal device from becoming the process's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) ioError("cannot open " + path.filename().string(), errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // close may overwrite errno, so the value is kept first for the message.
    const int error = errno;
    ::close(fd);
    ioError("cannot read " + path.filename().string(), error);
  }
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    throwStoreError(Code::corrupt, path.filename().string() + " is not a regular file of its size");
  }
  core::Bytes out;
  std::array<std::uint8_t, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal arrived before any data was read; nothing is lost by asking again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      ioError("cannot read " + path.filename().string(), error);
    }
    if (n == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    // The size from fstat is a snapshot and the file can grow afterwards, so the limit is applied
    // again to what was really read. The excess held is at most one buffer.
    if (out.size() > limit) {
      ::close(fd);
      throwStoreError(Code::corrupt, path.filename().string() + " grew while it was read");
    }
  }
  ::close(fd);
  return out;
}

// A rename or a new entry lives in the folder, not in the file, so the folder needs its own fsync
// to survive a power loss. This is best effort: by the time it runs the change has been made, and
// a failure here is not reported.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Writes `text` to `path` through a temporary file forced to disk and
// renamed over it; the replaced file stays as `previous` (when given).
void writeAtomically(const fs::path& folder, std::string_view name, std::string_view text) {
  // A crash can leave this file behind. It is removed first because the O_EXCL open below fails if
  // the name exists.
  const fs::path temporary = folder / kManifestTemporary;
  ::unlink(temporary.c_str());
  // O_EXCL guarantees that the bytes go into a file created by this call, with owner-only access
  // from the start.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) ioError("cannot write the manifest", errno);
  // write may accept fewer bytes than it was offered, so the loop goes on from the count already
  // taken.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      ioError("cannot write the manifest", error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data has to reach the disk before the rename. Otherwise a power loss could leave the
  // manifest's name pointing at a file with missing contents.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    ioError("cannot write the manifest", error);
  }
  ::close(fd);
  const fs::path target = folder / name;
  const fs::path previous = folder / kPreviousManifest;
  // Only a manifest file becomes the previous copy: with none (or something
  // else in its place) the previous copy there stays.
  struct stat current {};
  // A hard link gives the old manifest a second name, so the main name stays in place until the
  // rename replaces it. link fails on an existing name, hence the unlink before it. If linking
  // fails the write still goes on, just without a previous copy.
  if (::lstat(target.c_str(), &current) == 0 && S_ISREG(current.st_mode)) {
    ::unlink(previous.c_str());
    (void)::link(target.c_str(), previous.c_str());
  }
  // The rename swaps the file in one step: a reader opening the manifest gets the old one or the
  // new one, not a mixture.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    ioError("cannot replace the manifest", error);
  }
  (void)::chmod(target.c_str(), 0600);
  syncFolder(folder);
}

}  // namespace

// These words are stored in manifests and read back by recordingStatusFromRaw. Changing one makes
// manifests that hold the old word fail to load.
std::string_view rawValue(RecordingStatus status) noexcept {
  switch (status) {
    case RecordingStatus::recording: return "recording";
    case RecordingStatus::stopped: return "stopped";
    case RecordingStatus::uploading: return "uploading";
    case RecordingStatus::processing: return "processing";
    case RecordingStatus::done: return "done";
  }
  // Reached just for a number outside the enum, which the switch does not cover.
  return "stopped";
}

std::string_view rawValue(RecordingFailure failure) noexcept {
  switch (failure) {
    case RecordingFailure::conversion: return "conversion";
    case RecordingFailure::upload: return "upload";
    case RecordingFailure::processing: return "processing";
  }
  return "upload";
}

// Inverse of rawValue, found by trying each status in turn. A new status must be added to this
// list as well, or a manifest that holds it is rejected as corrupt.
std::optional<RecordingStatus> recordingStatusFromRaw(std::string_view raw) noexcept {
  for (auto s : {RecordingStatus::recording, RecordingStatus::stopped, RecordingStatus::uploading,
                 RecordingStatus::processing, RecordingStatus::done}) {
    if (rawValue(s) == raw) return s;
  }
  return std::nullopt;
}

std::optional<RecordingFailure> recordingFailureFromRaw(std::string_view raw) noexcept {
  for (auto f : {RecordingFailure::conversion, RecordingFailure::upload, RecordingFailure::processing}) {
    if (rawValue(f) == raw) return f;
  }
  return std::nullopt;
}

// The key names and types here must match those in fromJSON. A field written under another name
// makes the next read fail if it is required, and silently drops it if it is optional.
JSONValue LocalRecording::toJSON() const {
  core::JSONObject o;
  o.set("version", version);
  o.set("id", id);
  o.set("projectId", projectId);
  o.set("uid", uid);
  o.set("tenant", tenant);
  o.set("env", env);
  o.set("title", title);
  o.set("context", context);
  o.set("contextPrompt", contextPrompt);
  o.set("language", language);
  o.set("sampleRate", sampleRate);
  o.set("channels", channels);
  o.set("bitsPerSample", bitsPerSample);
  o.set("startedAt", startedAt);
  o.set("updatedAt", updatedAt);
  o.set("byteCount", byteCount);
  o.set("maxBytes", maxBytes);
  o.set("status", std::string(rawValue(status)));
  // From here on a field is written just when it has a value; fromJSON turns the missing key back
  // into an empty optional.
  if (stoppedAt) o.set("stoppedAt", *stoppedAt);
  if (recovered) o.set("recovered", *recovered);
  if (fileId) o.set("fileId", *fileId);
  if (storagePath) o.set("storagePath", *storagePath);
  if (fileName) o.set("fileName", *fileName);
  if (audioUrl) o.set("audioUrl", *audioUrl);
  if (lastError) o.set("lastError", std::string(rawValue(*lastError)));
  if (transcriptSaved) o.set("transcriptSaved", *transcriptSaved);
  if (importedName) o.set("importedName", *importedName);
  if (importedExtension) o.set("importedExtension", *importedExtension);
  if (importedDuration) o.set("importedDuration", *importedDuration);
  if (lostBytes) o.set("lostBytes", *lostBytes);
  return JSONValue(std::move(o));
}

// Throws corrupt at the first missing or mistyped field, so a caller gets a complete record or
// none at all.
LocalRecording LocalRecording::fromJSON(const JSONValue& v) {
  if (!v.isObject()) throwStoreError(Code::corrupt, "the manifest is not an object");
  LocalRecording r;
  r.version = requiredInteger(v, "version");
  r.id = requiredString(v, "id");
  r.projectId = requiredString(v, "projectId");
  r.uid = requiredString(v, "uid");
  r.tenant = requiredString(v, "tenant");
  r.env = requiredString(v, "env");
  r.title = requiredString(v, "title");
  r.context = requiredString(v, "context");
  r.contextPrompt = requiredString(v, "contextPrompt");
  r.language = requiredString(v, "language");
  r.sampleRate = requiredInteger(v, "sampleRate");
  r.channels = requiredInteger(v, "channels");
  r.bitsPerSample = requiredInteger(v, "bitsPerSample");
  r.startedAt = requiredNumber(v, "startedAt");
  r.updatedAt = requiredNumber(v, "updatedAt");
  r.byteCount = requiredUnsigned(v, "byteCount");
  r.maxBytes = requiredUnsigned(v, "maxBytes");
  const auto status = recordingStatusFromRaw(requiredString(v, "status"));
  if (!status) badKey("status");
  r.status = *status;
  r.stoppedAt = optionalNumber(v, "stoppedAt");
  r.recovered = optionalFlag(v, "recovered");
  r.fileId = optionalString(v, "fileId");
  r.storagePath = optionalString(v, "storagePath");
  r.fileName = optionalString(v, "fileName");
  r.audioUrl = optionalString(v, "audioUrl");
  // An unknown failure word is an error, not an empty value; dropping it would make a failed
  // recording look like one without a failure.
  if (const auto failure = optionalString(v, "lastError")) {
    r.lastError = recordingFailureFromRaw(*failure);
    if (!r.lastError) badKey("lastError");
  }
  r.transcriptSaved = optionalFlag(v, "transcriptSaved");
  r.importedName = optionalString(v, "importedName");
  r.importedExtension = optionalString(v, "importedExtension");
  r.importedDuration = optionalNumber(v, "importedDuration");
  // The presence test comes first because requiredUnsigned throws on an absent key. Once the key
  // is there, the same whole-number and sign checks apply as for byteCount.
  if (optionalMember(v, "lostBytes") != nullptr) r.lostBytes = requiredUnsigned(v, "lostBytes");
  return r;
}

// For an import the length noted in the manifest is used, since byteCount is then the size of a
// file in some other format. Otherwise it is computed from 16-bit mono audio at two bytes a
// sample: 320000 bytes at 16000 Hz are 160000 samples, so 10 seconds. The count is capped at
// maxBytes because uploadAudio cuts the audio there too.
double LocalRecording::durationSeconds() const noexcept {
  if (importedExtension) return importedDuration.value_or(0);
  if (sampleRate < 1 || byteCount == 0) return 0;
  return static_cast<double>(std::min(byteCount, maxBytes)) / 2.0 / static_cast<double>(sampleRate);
}

std::uint64_t recordingMaxBytes(std::uint32_t sampleRate) noexcept { return recordings::defaultMaxBytes(sampleRate); }

// The limits are 200 MiB and 1 GiB, and a value exactly on a limit belongs to the better state:
// 209715200 bytes free is low, not critical. 500 MiB is low. An unknown amount counts as ok, so a
// failed measurement does not raise a warning.
DiskState classifyDisk(std::optional<std::int64_t> freeBytes) noexcept {
  if (!freeBytes) return DiskState::ok;
  if (*freeBytes < 209715200) return DiskState::critical;
  if (*freeBytes < 1073741824) return DiskState::low;
  return DiskState::ok;
}

// Wall-clock time since the Unix epoch. It can jump when the system clock is set, so the
// difference of two values is not a dependable duration.
double nowMilliseconds() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

bool isRecordingID(std::string_view id) noexcept { return recordings::isRecordingID(id); }

// A root that cannot be created is not reported here. It shows up later: list then returns nothing
// and createFolder throws. The chmod is needed because create_directories applies the process's
// default permissions, and leaves an existing folder's as they are.
LocalRecordingStore::LocalRecordingStore(fs::path root, KeyProvider key, CapacityProvider capacity)
    : root_(std::move(root)), keyProvider_(std::move(key)), capacity_(std::move(capacity)) {
  std::error_code ignored;
  fs::create_directories(root_, ignored);
  (void)::chmod(root_.c_str(), 0700);
}

// The first key obtained is kept for the life of the store, and holding the lock across the call
// keeps two threads from asking for it at once. A failure is not cached, so the next call tries
// again. It gets its own error code because readManifest and recoverInterrupted must not take a
// missing key for a damaged manifest.
core::SymmetricKey LocalRecordingStore::deviceKey() {
  std::lock_guard lock(keyMutex_);
  if (cachedKey_) return *cachedKey_;
  try {
    if (!keyProvider_) throw std::runtime_error("no key store");
    cachedKey_ = keyProvider_();
  } catch (const std::exception& e) {
    throwStoreError(Code::secureStorageUnavailable, std::string("the device key is unavailable: ") + e.what());
  }
  return *cachedKey_;
}

// The paths built from a caller's id come from here. The check has to precede the join: joining an
// absolute path to root_ would discard root_ altogether.
fs::path LocalRecordingStore::validateID(std::string_view id) const {
  if (!isRecordingID(id)) throwStoreError(Code::invalid, "not a recording id");
  return root_ / std::string(id);
}

std::optional<std::int64_t> LocalRecordingStore::availableCapacity() const {
  if (capacity_) return capacity_();
  struct statvfs st {};
  if (::statvfs(root_.c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000.
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

// The recording must have an id with no folder yet. The folder gets its manifest before the path
// is returned, so a caller adding audio already has a readable record beside it.
fs::path LocalRecordingStore::createFolder(const LocalRecording& recording) {
  const fs::path folder = validateID(recording.id);
  struct stat st {};
  // lstat does not follow links, so even a dangling link with this name counts as taken.
  if (::lstat(folder.c_str(), &st) == 0) throwStoreError(Code::exists, "the recording's folder exists");
  if (::mkdir(folder.c_str(), 0700) != 0) ioError("cannot create the recording's folder", errno);
  (void)::chmod(folder.c_str(), 0700);
  writeManifest(recording);
  // writeManifest synced the new folder itself; the entry that names that folder lives in the
  // root.
  syncFolder(root_);
  return folder;
}

// The update time is set on a copy, so the caller's object keeps its old value. The key is fetched
// and the text sealed before any file is touched, so a failure there leaves the stored manifest as
// it was. The id goes into the seal, which ties the manifest to its folder.
void LocalRecordingStore::writeManifest(const LocalRecording& recording) {
  LocalRecording copy = recording;
  copy.updatedAt = nowMilliseconds();
  const std::string json = copy.toJSON().jsonString();
  const core::SymmetricKey key = deviceKey();
  const std::string sealed = recordings::sealManifest(json, key, copy.id);
  const fs::path folder = validateID(copy.id);
  writeAtomically(folder, kManifestFileName, sealed);
}

namespace {

LocalRecording decodeManifest(const core::Bytes& bytes, const core::SymmetricKey& key, std::string_view id) {
  const std::string text(bytes.begin(), bytes.end());
  // Only this device writes manifests, and always sealed: a plain one was
  // put there by someone else.
  if (!text.starts_with("AES1:")) throwStoreError(Code::corrupt, "the manifest is not sealed");
  std::string json;
  // Narrower errors are sorted out before the general one. Damage and a failed authentication
  // become corrupt, which lets readManifest try the older copy. Other codes of EncryptedAudioError
  // pass through unchanged, and the remaining errors of the general type become corrupt.
  try {
    json = recordings::openManifest(text, key, id);
  } catch (const recordings::EncryptedAudioError& e) {
    // Damaged or sealed for another recording: unreadable either way.
    if (e.code() == recordings::EncryptedAudioError::corrupt ||
        e.code() == recordings::EncryptedAudioError::authentication) {
      throwStoreError(Code::corrupt, e.what());
    }
    throw;
  } catch (const RecordingStoreError&) {
    throw;
  } catch (const Error& e) {
    throwStoreError(Code::corrupt, e.what());
  }
  const auto parsed = JSONValue::tryParse(json);
  if (!parsed) throwStoreError(Code::corrupt, "the manifest is not JSON");
  return LocalRecording::fromJSON(*parsed);
}

}  // namespace

LocalRecording LocalRecordingStore::readManifest(std::string_view id) {
  const fs::path folder = validateID(id);
  try {
    const core::Bytes bytes = readWholeFile(folder / kManifestFileName, kMaxManifestBytes);
    return decodeManifest(bytes, deviceKey(), id);
  } catch (const RecordingStoreError& e) {
    // An older copy needs the same key and the same id, so it cannot help with either of these
    // failures.
    if (e.code() == Code::secureStorageUnavailable || e.code() == Code::invalid) throw;
    // A manifest cut short or lost by a crash: the copy it replaced.
    struct stat st {};
    if (::lstat((folder / kPreviousManifest).c_str(), &st) != 0) throw;
    try {
      return decodeManifest(readWholeFile(folder / kPreviousManifest, kMaxManifestBytes), deviceKey(), id);
    } catch (const Error&) {
      // If the older copy fails too, the caller gets the error of the current manifest, not that
      // of the fallback.
      throw e;
    }
  }
}

// Gives one user's open recordings, newest first. It also has a side effect: completed recordings
// of that user are deleted on the way. A folder whose manifest cannot be read is skipped and stays
// on disk, and an unreadable root gives an empty list.
std::vector<LocalRecording> LocalRecordingStore::list(std::string_view uid, std::string_view tenant) {
  std::vector<LocalRecording> out;
  std::error_code error;
  fs::directory_iterator it(root_, error);
  if (error) return out;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!isRecordingID(name)) continue;
    std::error_code statError;
    // is_directory follows links, so links are ruled out first.
    if (entry.is_symlink(statError) || !entry.is_directory(statError)) continue;
    LocalRecording recording;
    try {
      recording = readManifest(name);
    } catch (const std::exception&) {
      continue;
    }
    // This filter must stay ahead of the deletion below, or listing for one user would delete
    // completed recordings that belong to another.
    if (recording.uid != uid || recording.tenant != tenant || recording.env != "production") continue;
    if (recording.isCompleted()) {
      std::error_code ignored;
      fs::remove_all(entry.path(), ignored);
      continue;
    }
    out.push_back(std::move(recording));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const LocalRecording& a, const LocalRecording& b) { return a.startedAt > b.startedAt; });
  return out;
}

// A recording still marked as recording is taken to be interrupted unless it is activeID, so the
// caller must pass the id of one in progress. Returns the ids it closed, in name order. Errors in
// one folder do not stop the work on the others.
std::vector<std::string> LocalRecordingStore::recoverInterrupted(const std::optional<std::string>& activeID) {
  std::vector<std::string> closed;
  std::error_code error;
  fs::directory_iterator it(root_, error);
  if (error) return closed;
  std::vector<fs::path> entries;
  for (const auto& entry : it) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& path : entries) {
    const std::string name = path.filename().string();
    if (!isRecordingID(name) || (activeID && *activeID == name)) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    LocalRecording recording;
    bool manifestDamaged = false;
    try {
      // readManifest would hide a damaged file by quietly using the older copy, so the current
      // manifest is first decoded on its own to learn its state. With the key unavailable the
      // folder is left untouched, as nothing can be said about its contents.
      try {
        (void)decodeManifest(readWholeFile(path / kManifestFileName, kMaxManifestBytes), deviceKey(), name);
      } catch (const RecordingStoreError& e) {
        if (e.code() == Code::secureStorageUnavailable) throw;
        manifestDamaged = true;
      } catch (const recordings::EncryptedAudioError&) {
        manifestDamaged = true;
      }
      recording = readManifest(name);
    } catch (const std::exception&) {
      continue;
    }
    // An import a crash stopped during its copy has no source, only the
    // part copied: that goes, and the import shows as failed (to delete).
    bool importCut = false;
    if (recording.importedExtension) {
      std::error_code ignored;
      fs::remove(path / detail::importCopyName(*recording.importedExtension), ignored);
      struct stat source {};
      // An import with an audio address has already been uploaded and needs no source, and one
      // with an error already shows as failed.
      importCut = !recording.audioUrl && !recording.lastError &&
                  ::lstat((path / ("source." + *recording.importedExtension)).c_str(), &source) != 0;
      if (importCut) recording.lastError = RecordingFailure::conversion;
    }
    if (recording.status != RecordingStatus::recording) {
      // The copy kept from the write before is written back whole; the
      // damaged one goes first, so it does not replace that copy.
      if (manifestDamaged || importCut) {
        if (manifestDamaged) ::unlink((path / kManifestFileName).c_str());
        try {
          writeManifest(recording);
        } catch (const std::exception&) {
        }
      }
      continue;
    }
    if (!recording.importedExtension) {
      try {
        // The manifest's count can lag behind the audio after a crash, so the count that repair
        // returns replaces it. If repair fails, the manifest's own count stays and the recording
        // is still closed.
        recording.byteCount = EncryptedAudioReader::repair(path / kAudioFileName, audioFormat(name));
      } catch (const std::exception&) {
      }
    }
    recording.status = RecordingStatus::stopped;
    recording.stoppedAt = nowMilliseconds();
    recording.recovered = true;
    try {
      writeManifest(recording);
    } catch (const std::exception&) {
    }
    // The id is reported even if the manifest could not be written. In that case the status on
    // disk is still recording, and the next run closes it again.
    closed.push_back(name);
  }
  // Upload leftovers are cleared in a separate pass, so folders the loop above skipped are covered
  // as well.
  for (const fs::path& path : entries) {
    std::error_code ignored;
    fs::remove(path / kUploadTemporary, ignored);
  }
  return closed;
}

// A missing folder is an error, so the caller can tell it from a deletion that took place.
void LocalRecordingStore::remove(std::string_view id) {
  const fs::path folder = validateID(id);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) ioError("the recording's folder is gone", errno);
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) ioError("cannot delete the recording", error.value());
}

// Bundles key, recording id and file name. Both the repair in recoverInterrupted and the read in
// uploadAudio take their format from here, so they work with the same values.
EncryptedAudioFormat LocalRecordingStore::audioFormat(std::string_view id) {
  (void)validateID(id);
  return EncryptedAudioFormat{deviceKey(), std::string(id), std::string(kAudioFileName)};
}

fs::path LocalRecordingStore::audioPath(std::string_view id) const { return validateID(id) / kAudioFileName; }

// Gives the bytes to send along with how much of the expected audio is missing. An import goes out
// as it was stored, while a recording is decrypted, cut to its maximum and given a WAV header.
// Partial loss is reported in the result; no audio at all throws empty.
UploadAudio LocalRecordingStore::uploadAudio(const LocalRecording& recording,
                                            const EncryptedAudioReader::Progress& progress) {
  const fs::path folder = validateID(recording.id);
  UploadAudio out;
  if (recording.importedExtension) {
    out.bytes = readWholeFile(folder / ("source." + *recording.importedExtension), kImportMaxBytes);
    out.expectedBytes = recording.byteCount;
    // With 1000 bytes in the manifest and 900 in the file, 100 are lost. A file longer than
    // expected counts as no loss.
    if (out.bytes.size() < out.expectedBytes) out.lostBytes = out.expectedBytes - out.bytes.size();
    if (out.bytes.empty()) throwStoreError(Code::empty, "the imported file is empty");
    return out;
  }
  EncryptedAudioContents contents = EncryptedAudioReader::read(folder / kAudioFileName, audioFormat(recording.id),
                                                               progress);
  if (contents.pcm.empty()) throwStoreError(Code::empty, "the recording holds no audio");
  if (contents.pcm.size() > recording.maxBytes) contents.pcm.resize(recording.maxBytes);
  // Every chunk was checked on the way; the total is compared with what the
  // manifest counted, so a file cut short says so too.
  out.expectedBytes = std::min(recording.byteCount, recording.maxBytes);
  out.damagedChunks = contents.damagedChunks;
  const std::uint64_t readable = contents.pcm.size();
  // The comparison guards an unsigned subtraction, which would wrap if more was readable than
  // expected.
  const std::uint64_t shortBy = out.expectedBytes > readable ? out.expectedBytes - readable : 0;
  // The larger figure is taken, not the sum, because one gap can appear in both. Expecting 10000
  // bytes with 9600 readable is 400 short; if the reader reports 640 lost, the result is 640.
  out.lostBytes = std::max(shortBy, contents.lostBytes);
  // The header carries the length of the audio really present, so it matches the samples appended
  // after it.
  out.bytes = writeWAVHeader(contents.sampleRate, readable);
  out.bytes.insert(out.bytes.end(), contents.pcm.begin(), contents.pcm.end());
  return out;
}

}  // namespace corvane::recording
