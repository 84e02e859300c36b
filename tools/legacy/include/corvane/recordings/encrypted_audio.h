#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/bytes.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/error.h"

namespace corvane::recordings {

// The encrypted recording file: a recording's audio as this application
// keeps it on disk, sealed piece by piece so that a recording is never held
// in memory whole and a crash loses at most the piece being written.
//
//   offset 0   8 bytes   the prefix "ZVWAV01" and one zero byte
//   offset 8   16 bytes  the file random, drawn when the file is made
//   offset 24  76 bytes  the header record: the 44-byte WAV header, sealed
//   offset 100 ...       data records: the PCM bytes in order
//
// A record is a 4-byte little-endian length L and L bytes: nonce (12), tag
// (16), ciphertext (L - 28). AES-256-GCM under the data key; the associated
// data of a record is the prefix, the file random, the offset of its length
// field (64-bit little-endian) and the JSON text ["<recording id>","<kind>"].
// The audio of a recording has the kind "audio.wav".
class EncryptedAudioError : public TypedError<int> {
 public:
  enum Code { corrupt = 1, authentication = 2, io = 3, unavailable = 4 };
  EncryptedAudioError(Code code, const std::string& message) : TypedError(code, message) {}
};

inline constexpr std::array<std::uint8_t, 8> kEncryptedAudioPrefix = {'Z', 'V', 'W', 'A', 'V', '0', '1', 0};
inline constexpr std::string_view kAudioKind = "audio.wav";
inline constexpr std::size_t kFileRandomSize = 16;
inline constexpr std::size_t kHeaderRecordOffset = 24;
inline constexpr std::size_t kWAVHeaderSize = 44;
inline constexpr std::size_t kRecordOverhead = 28;  // nonce and tag
inline constexpr std::size_t kFirstDataRecordOffset = kHeaderRecordOffset + 4 + kRecordOverhead + kWAVHeaderSize;

// The sample rate and data size of a 16-bit mono PCM WAV header.
struct WAVHeaderInfo {
  std::uint32_t sampleRate = 0;
  std::uint32_t dataBytes = 0;
};

// The 44-byte header this application writes (sizes capped at 2^32 - 1).
core::Bytes makeWAVHeader(std::uint32_t sampleRate, std::uint64_t dataBytes);
// Accepts only 16-bit mono PCM at 8000 to 192000 Hz with the data chunk
// right after the format chunk; throws EncryptedAudioError corrupt.
WAVHeaderInfo parseWAVHeader(core::ByteView header);

// AES-256-GCM with associated data; the nonce, tag and ciphertext apart.
// Throws EncryptedAudioError (unavailable without libcrypto, authentication
// when the tag does not verify).
struct GCMBox {
  std::array<std::uint8_t, 12> nonce{};
  std::array<std::uint8_t, 16> tag{};
  core::Bytes ciphertext;
};
GCMBox gcmSeal(const core::SymmetricKey& key, core::ByteView plaintext, core::ByteView associatedData);
core::Bytes gcmOpen(const core::SymmetricKey& key, const GCMBox& box, core::ByteView associatedData);

core::Bytes audioAssociatedData(core::ByteView fileRandom, std::uint64_t offset, std::string_view recordingID,
                                std::string_view kind = kAudioKind);
// A whole record: length, nonce, tag, ciphertext.
core::Bytes sealAudioRecord(core::ByteView plaintext, const core::SymmetricKey& key, core::ByteView associatedData);
// The L bytes after a length field; under 28 bytes is corrupt.
core::Bytes openAudioRecord(core::ByteView body, const core::SymmetricKey& key, core::ByteView associatedData);

// Writes a new encrypted recording file: created exclusively (0600, no link
// followed), the header record written at once with size 0 and again by
// finish() with the PCM byte count.
class EncryptedAudioWriter {
 public:
  EncryptedAudioWriter(const std::filesystem::path& path, core::SymmetricKey key, std::string recordingID,
                       std::uint32_t sampleRate);
  ~EncryptedAudioWriter();
  EncryptedAudioWriter(const EncryptedAudioWriter&) = delete;
  EncryptedAudioWriter& operator=(const EncryptedAudioWriter&) = delete;

  // One data record holding these PCM bytes (nothing for an empty piece).
  void append(core::ByteView pcm);
  // Rewrites the header record and syncs the file to storage.
  void finish();
  std::uint64_t pcmBytes() const noexcept { return pcmBytes_; }

 private:
  void writeAt(std::uint64_t offset, core::ByteView bytes);
  void writeHeader();

  int fd_ = -1;
  core::SymmetricKey key_;
  std::string recordingID_;
  std::uint32_t sampleRate_ = 0;
  std::array<std::uint8_t, kFileRandomSize> random_{};
  std::uint64_t end_ = 0;
  std::uint64_t pcmBytes_ = 0;
};

// Reads an encrypted recording file record by record: the header, then each
// data record's PCM bytes handed to `piece`. Returns the header's values and
// the PCM byte count read. Throws EncryptedAudioError.
struct EncryptedAudioContents {
  WAVHeaderInfo header;
  std::uint64_t pcmBytes = 0;
};
EncryptedAudioContents readEncryptedAudio(const std::filesystem::path& path, const core::SymmetricKey& key,
                                          std::string_view recordingID,
                                          const std::function<void(core::ByteView)>& piece = {});

// The sealed manifest of a recording: "AES1:" and the standard Base64 text of
// nonce, tag and ciphertext of the manifest's JSON text, with the recording
// id as associated data.
std::string sealManifest(std::string_view json, const core::SymmetricKey& key, std::string_view recordingID);
// Throws EncryptedAudioError corrupt or authentication.
std::string openManifest(std::string_view sealed, const core::SymmetricKey& key, std::string_view recordingID);

// ^[A-Za-z0-9][A-Za-z0-9-]{7,63}$
bool isRecordingID(std::string_view name) noexcept;
// Twice the whole part of sampleRate * 536346602 / 16000, at most 4294967250.
std::uint64_t defaultMaxBytes(std::uint32_t sampleRate) noexcept;

}  // namespace corvane::recordings
