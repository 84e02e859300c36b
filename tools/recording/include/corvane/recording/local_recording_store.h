#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/json_value.h"
#include "corvane/recording/encrypted_audio_file.h"
#include "corvane/recording/recording_error.h"

namespace corvane::recording {

// The capture format of every microphone recording.
inline constexpr std::uint32_t kCaptureSampleRate = 16000;
inline constexpr std::uint64_t kCaptureBytesPerSecond = 32000;
inline constexpr std::uint64_t kImportMaxBytes = 1073741824;
inline constexpr std::string_view kAudioFileName = "audio.wav";
inline constexpr std::string_view kManifestFileName = "manifest.json";

enum class RecordingStatus { recording, stopped, uploading, processing, done };
enum class RecordingFailure { conversion, upload, processing };

std::string_view rawValue(RecordingStatus status) noexcept;
std::string_view rawValue(RecordingFailure failure) noexcept;
std::optional<RecordingStatus> recordingStatusFromRaw(std::string_view raw) noexcept;
std::optional<RecordingFailure> recordingFailureFromRaw(std::string_view raw) noexcept;

// The manifest of one local recording (its folder's "manifest.json").
// Times are milliseconds since 1970.
struct LocalRecording {
  std::int64_t version = 1;
  std::string id;
  std::string projectId;
  std::string uid;
  std::string tenant;
  std::string env = "production";
  std::string title;
  std::string context = "meeting";
  std::string contextPrompt;
  std::string language = "nl";
  std::int64_t sampleRate = kCaptureSampleRate;
  std::int64_t channels = 1;
  std::int64_t bitsPerSample = 16;
  double startedAt = 0;
  double updatedAt = 0;
  std::uint64_t byteCount = 0;
  std::uint64_t maxBytes = 0;
  RecordingStatus status = RecordingStatus::recording;
  std::optional<double> stoppedAt;
  std::optional<bool> recovered;
  std::optional<std::string> fileId;
  std::optional<std::string> storagePath;
  std::optional<std::string> fileName;
  std::optional<std::string> audioUrl;
  std::optional<RecordingFailure> lastError;
  std::optional<bool> transcriptSaved;
  std::optional<std::string> importedName;
  std::optional<std::string> importedExtension;
  std::optional<double> importedDuration;
  // PCM bytes (an import: source bytes) of `byteCount` that could not be
  // read when the recording was uploaded: the upload lacks them, so the
  // local audio stays until the user deletes it.
  std::optional<std::uint64_t> lostBytes;

  core::JSONValue toJSON() const;
  // Throws RecordingStoreError corrupt naming the key that is missing or of
  // the wrong type, or a status outside its values.
  static LocalRecording fromJSON(const core::JSONValue& value);

  // Done, and uploaded whole: only then may its local folder go.
  bool isCompleted() const noexcept {
    return status == RecordingStatus::done && fileId && transcriptSaved == true && lostBytes.value_or(0) == 0;
  }
  bool uploadedShort() const noexcept { return lostBytes.value_or(0) > 0; }
  std::string listKey() const { return "local:" + id; }
  // Seconds of audio the recording holds (an import: its known duration).
  double durationSeconds() const noexcept;

  friend bool operator==(const LocalRecording&, const LocalRecording&) = default;
};

// The most PCM bytes a recording at this rate may hold: twice the whole
// part of rate x 536346602 / 16000, at most 4294967250.
std::uint64_t recordingMaxBytes(std::uint32_t sampleRate) noexcept;

enum class DiskState { ok, low, critical };
// ok without a value or from 1 GiB, low below it, critical below 200 MiB.
DiskState classifyDisk(std::optional<std::int64_t> freeBytes) noexcept;

// The bytes an upload sends, checked against the manifest before they go.
struct UploadAudio {
  core::Bytes bytes;
  // What the manifest counts (PCM bytes, cut to maxBytes; an import: the
  // source's size), and how much of that could not be read.
  std::uint64_t expectedBytes = 0;
  std::uint64_t lostBytes = 0;
  std::size_t damagedChunks = 0;
  bool whole() const noexcept { return lostBytes == 0; }
};

// Milliseconds since 1970 now.
double nowMilliseconds();

// The recordings of this device, one folder each under `root` (0700):
// "manifest.json" sealed under the device key, and "audio.wav" (the
// encrypted recording file) or "source.<ext>" (an imported file).
//
// The manifest is written atomically (a temporary file forced to disk, then
// renamed); the copy it replaces stays as "manifest.previous", so a manifest
// that a crash, a full disk or a changed byte left unreadable is read from
// that copy and rewritten by recovery. Only sealed manifests are read (plain
// JSON is refused as corrupt), and only from regular files: anything else in
// a manifest's place (a FIFO, a device) is refused without being opened for
// blocking reads.
//
// Holds no lock apart from the key's; callers serialise writes of one
// recording.
class LocalRecordingStore {
 public:
  using KeyProvider = std::function<core::SymmetricKey()>;
  using CapacityProvider = std::function<std::optional<std::int64_t>()>;

  // Creates `root` (0700) when missing; a failure shows at the first use.
  // `key` loads the device data key (its errors become
  // secureStorageUnavailable); `capacity` overrides the free-space query.
  LocalRecordingStore(std::filesystem::path root, KeyProvider key, CapacityProvider capacity = {});

  const std::filesystem::path& root() const noexcept { return root_; }

  core::SymmetricKey deviceKey();
  // The folder of a valid id; RecordingStoreError invalid otherwise.
  std::filesystem::path validateID(std::string_view id) const;
  std::optional<std::int64_t> availableCapacity() const;

  std::filesystem::path createFolder(const LocalRecording& recording);
  void writeManifest(const LocalRecording& recording);
  LocalRecording readManifest(std::string_view id);
  // The user's recordings of this tenant, newest first; completed ones are
  // removed on the way.
  std::vector<LocalRecording> list(std::string_view uid, std::string_view tenant);
  // Closes every recording a crash left in "recording" (except `activeID`):
  // repairs its audio, marks it stopped and recovered. Returns their ids.
  // An import not yet uploaded whose copy a crash cut short (no source
  // file) is marked failed ("conversion") and its part copy removed.
  std::vector<std::string> recoverInterrupted(const std::optional<std::string>& activeID);
  void remove(std::string_view id);
  // The bytes to upload: an import's source as stored, or the WAV file of
  // every readable chunk of the recorded PCM (cut to maxBytes), with what of
  // the manifest's byteCount they lack. RecordingStoreError empty when no
  // audio is readable. Blocking: run it off the UI thread.
  UploadAudio uploadAudio(const LocalRecording& recording, const EncryptedAudioReader::Progress& progress = {});

  EncryptedAudioFormat audioFormat(std::string_view id);
  std::filesystem::path audioPath(std::string_view id) const;

 private:
  std::filesystem::path root_;
  KeyProvider keyProvider_;
  CapacityProvider capacity_;
  std::mutex keyMutex_;
  std::optional<core::SymmetricKey> cachedKey_;
};

bool isRecordingID(std::string_view id) noexcept;

}  // namespace corvane::recording
