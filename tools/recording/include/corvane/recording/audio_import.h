#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/recording/local_recording_store.h"

namespace corvane::recording {

// The audio files a user may hand in for transcription, by their
// lower-cased extension.
bool isSupportedAudioExtension(std::string_view extension) noexcept;

// What a picked or dropped file is, before anything is stored.
struct ImportCandidate {
  enum class Verdict { accepted, unsupported, tooLarge };
  Verdict verdict = Verdict::unsupported;
  std::string extension;      // lower-cased
  std::uint64_t size = 0;
  std::string importedName;   // the cleaned file name, else "audio.<ext>"
};

// Checks the extension and the size (1 byte to 1 GiB) of a regular file;
// a file that cannot be read, a folder or an empty file is unsupported.
ImportCandidate examineImport(const std::filesystem::path& file);

// Stores the imported file as the recording's "source.<ext>" (0600), next
// to its manifest, and fills `importedDuration` when it can be read. The
// manifest is written first and again with the duration; the copy is made
// under a part name and takes the source's name only when whole. On any
// failure the recording's folder is removed and the error passed on.
// Only a regular file is copied (else RecordingStoreError(invalid)), and
// only while it stays within the recording's maxBytes, the import limit at
// most (else tooLarge): the file may have changed since examineImport.
LocalRecording storeImport(LocalRecordingStore& store, LocalRecording recording,
                           const std::filesystem::path& file);

// Seconds of a RIFF/WAVE file from its "fmt " and "data" chunks; none for
// anything else or a header that does not add up.
std::optional<double> wavDuration(const std::filesystem::path& file);

}  // namespace corvane::recording
