#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "corvane/core/bytes.h"
#include "corvane/core/data_protection.h"
#include "corvane/recording/recording_error.h"

namespace corvane::recording {

// The encrypted recording file is the one the earlier application's import
// writes (corvane/recordings/encrypted_audio.h holds the byte layout and
// the sealing); this side writes it while a recording runs and reads back
// whatever survived a crash:
//   - each chunk (4-byte length, nonce, tag, ciphertext) stands on its own,
//     bound to its file, its position, the recording id and the kind;
//   - the writer forces the file to disk at most every 5 seconds while
//     audio arrives, and at finish();
//   - the reader returns every chunk that opens: a chunk that does not
//     authenticate is passed over (its PCM counted as lost) and reading goes
//     on after it; where the framing itself is broken it goes on at the
//     length of the chunk before when a chunk opens there, and otherwise
//     stops and says where; repair() cuts the file there and rewrites the
//     header with the PCM count, so an interrupted file becomes a finished
//     one.

inline constexpr std::uint64_t kFirstChunkPosition = 100;
inline constexpr std::size_t kMaxChunkPCM = 2097152;         // 2 MiB of PCM per chunk
inline constexpr std::uint32_t kMaxSealedChunk = 2097180;    // the PCM, nonce and tag
inline constexpr std::uint32_t kMinSealedChunk = 30;         // one sample, nonce and tag
inline constexpr std::chrono::seconds kSyncInterval{5};

// What a file is sealed for: the device key, the recording and the kind of
// file ("audio.wav" for every recording's audio).
struct EncryptedAudioFormat {
  core::SymmetricKey key;
  std::string recordingID;
  std::string kind = "audio.wav";

  // Nonce, tag and ciphertext of `plaintext` for the chunk at `position`.
  core::Bytes seal(core::ByteView plaintext, core::ByteView fileRandom, std::uint64_t position) const;
  // The plaintext; RecordingStoreError corrupt under 28 bytes, the cipher's
  // authentication error when the tag does not verify.
  core::Bytes open(core::ByteView sealed, core::ByteView fileRandom, std::uint64_t position) const;
};

// Writes one recording's file as the audio arrives. Not thread-safe: its
// user serialises the calls.
class EncryptedAudioWriter {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;

  // Creates the file exclusively (0600, O_CREAT|O_EXCL|O_NOFOLLOW): anything
  // at the path, a symbolic link included, fails with RecordingStoreError
  // io and is left untouched. Writes the start and the header (0 bytes).
  static std::unique_ptr<EncryptedAudioWriter> create(const std::filesystem::path& path, EncryptedAudioFormat format,
                                                      std::uint32_t sampleRate, Now now = {});
  ~EncryptedAudioWriter();
  EncryptedAudioWriter(const EncryptedAudioWriter&) = delete;
  EncryptedAudioWriter& operator=(const EncryptedAudioWriter&) = delete;

  // One chunk of these PCM bytes. An empty, odd-length or over-2-MiB buffer
  // is ignored. Out of space: RecordingStoreError diskFull; another write
  // error: RecordingStoreError io. A failed chunk is cut off again, so the
  // file keeps every earlier chunk and nothing half written.
  void append(core::ByteView pcm);
  // Writes the header with the final count, forces the file to disk and
  // closes it. Nothing may follow.
  void finish();

  std::uint64_t dataBytes() const noexcept { return dataBytes_; }
  // Chunks known to be on the disk (forced) so far, and the PCM they hold.
  std::uint64_t durableBytes() const noexcept { return durableBytes_; }

 private:
  EncryptedAudioWriter(EncryptedAudioFormat format, std::uint32_t sampleRate, Now now);
  void writeHeader();

  EncryptedAudioFormat format_;
  int fd_ = -1;
  std::array<std::uint8_t, 16> fileRandom_{};
  std::uint32_t sampleRate_ = 0;
  std::uint64_t dataBytes_ = 0;
  std::uint64_t durableBytes_ = 0;
  std::uint64_t end_ = 0;
  Now now_;
  std::chrono::steady_clock::time_point lastSync_;
};

struct EncryptedAudioContents {
  core::Bytes pcm;
  std::uint32_t sampleRate = 0;
  // The position of the first chunk that could not be read; absent when the
  // whole file was read.
  std::optional<std::uint64_t> truncatedAt;
  // Damaged chunks passed over, and the PCM bytes they held.
  std::size_t damagedChunks = 0;
  std::uint64_t lostBytes = 0;
};

namespace EncryptedAudioReader {

// The fraction read so far, on the reading thread.
using Progress = std::function<void(double)>;

// Reads every chunk that opens (see above). A file that cannot be
// opened (or is a link): RecordingStoreError io; shorter than 100 bytes,
// without the magic or with a bad header record: corrupt; a header that does
// not authenticate: the cipher's authentication error.
EncryptedAudioContents read(const std::filesystem::path& path, const EncryptedAudioFormat& format,
                            const Progress& progress = {});

// Cuts a damaged tail off and writes the header with the PCM count that
// remains; returns that count. The read's errors fail it.
std::uint64_t repair(const std::filesystem::path& path, const EncryptedAudioFormat& format);

}  // namespace EncryptedAudioReader

// The 44-byte header of a WAV file of 16-bit mono PCM (sizes capped at
// 2^32 - 1), the one the uploaded file starts with.
core::Bytes writeWAVHeader(std::uint32_t sampleRate, std::uint64_t dataBytes);

}  // namespace corvane::recording
