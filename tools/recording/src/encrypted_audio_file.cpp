/*
 * Keeps a recording as a WAV in sealed pieces that can be read back even when writing was cut
 * short. The file holds an 8-byte prefix, 16 random bytes, a sealed header record and then chunks,
 * each a little-endian length followed by sealed audio. Each piece is sealed together with its
 * position, the file's random bytes and the recording's id and kind, so it does not open in
 * another place or file. The writer goes through create, append and finish, which rewrites the
 * header with the final size; repair does the same for a file that never got that far.
 */
#include "corvane/recording/encrypted_audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "corvane/core/secure_bytes.h"
#include "corvane/recordings/encrypted_audio.h"
#include "store_support.h"

namespace corvane::recording {

namespace {

using core::Bytes;
using core::ByteView;
using Code = RecordingStoreErrorCode;

// After the 8-byte prefix and the 16 random bytes.
constexpr std::uint64_t kHeaderPosition = 24;
// The 44 bytes of the WAV header plus 28 for nonce and tag.
constexpr std::uint32_t kSealedHeaderSize = 72;

using detail::le32;

void putLE32(std::uint8_t* out, std::uint32_t v) {
  // Byte by byte, so the file is the same whatever the machine's byte order: 72 becomes 48 00 00
  // 00 in hex.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

using detail::ioError;

// Every byte at `offset`, retrying short writes; the error number on failure.
int writeAll(int fd, std::uint64_t offset, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite takes its own offset, so the header can be rewritten without disturbing where chunks
    // go.
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Up to `size` bytes at `offset`; fewer only at the end of the file.
std::size_t readUpTo(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ioError("reading the recording failed", errno);
    // The end of the file is no error here; callers compare the returned count with what they
    // needed.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Closes the descriptor on every way out, including the exceptions thrown while reading.
struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

Bytes associatedData(const EncryptedAudioFormat& format, ByteView fileRandom, std::uint64_t position) {
  return recordings::audioAssociatedData(fileRandom, position, format.recordingID, format.kind);
}

// The header record: its length (72) and the sealed 44-byte WAV header.
Bytes headerRecord(const EncryptedAudioFormat& format, ByteView fileRandom, std::uint32_t rate, std::uint64_t bytes) {
  // The sealed header has the same size whatever the byte count, so rewriting it in place cannot
  // reach the first chunk.
  const Bytes sealed = format.seal(writeWAVHeader(rate, bytes), fileRandom, kHeaderPosition);
  Bytes out(4);
  putLE32(out.data(), static_cast<std::uint32_t>(sealed.size()));
  out.insert(out.end(), sealed.begin(), sealed.end());
  return out;
}

}  // namespace

Bytes writeWAVHeader(std::uint32_t sampleRate, std::uint64_t dataBytes) {
  return recordings::makeWAVHeader(sampleRate, dataBytes);
}

// Lays a record out as nonce, tag, ciphertext. The ciphertext is as long as the plaintext, so 1000
// bytes of audio become 1028, and 1032 in the file with the length in front.
Bytes EncryptedAudioFormat::seal(ByteView plaintext, ByteView fileRandom, std::uint64_t position) const {
  const auto box = recordings::gcmSeal(key, plaintext, associatedData(*this, fileRandom, position));
  Bytes out;
  out.reserve(recordings::kRecordOverhead + box.ciphertext.size());
  out.insert(out.end(), box.nonce.begin(), box.nonce.end());
  out.insert(out.end(), box.tag.begin(), box.tag.end());
  out.insert(out.end(), box.ciphertext.begin(), box.ciphertext.end());
  return out;
}

// The position must be the one the data was sealed for; with another one the tag does not match,
// even though the bytes are intact.
Bytes EncryptedAudioFormat::open(ByteView sealed, ByteView fileRandom, std::uint64_t position) const {
  if (sealed.size() < recordings::kRecordOverhead) throwStoreError(Code::corrupt, "sealed data is too short");
  return recordings::openAudioRecord(sealed, key, associatedData(*this, fileRandom, position));
}

EncryptedAudioWriter::EncryptedAudioWriter(EncryptedAudioFormat format, std::uint32_t sampleRate, Now now)
    : format_(std::move(format)), sampleRate_(sampleRate), now_(std::move(now)) {
  if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
  // Counting starts at creation, so the first sync waits a full interval instead of coming with
  // the first chunk.
  lastSync_ = now_();
}

std::unique_ptr<EncryptedAudioWriter> EncryptedAudioWriter::create(const std::filesystem::path& path,
                                                                   EncryptedAudioFormat format,
                                                                   std::uint32_t sampleRate, Now now) {
  // The header's byte rate is twice the sample rate for 16-bit mono: 2147483647 gives 4294967294,
  // which still fits its 32 bits.
  if (sampleRate > 2147483647u) throwStoreError(Code::invalid, "the sample rate does not fit the header");
  std::unique_ptr<EncryptedAudioWriter> writer(new EncryptedAudioWriter(std::move(format), sampleRate, std::move(now)));
  // The exclusive create refuses an existing file, so a recording is never overwritten. The writer
  // owns the descriptor at once, and its destructor closes it if a step below throws.
  writer->fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (writer->fd_ < 0) ioError("the recording file cannot be created", errno);
  if (!core::fillSecureRandom(writer->fileRandom_)) throwStoreError(Code::io, "no secure random bytes");
  Bytes start(recordings::kEncryptedAudioPrefix.begin(), recordings::kEncryptedAudioPrefix.end());
  start.insert(start.end(), writer->fileRandom_.begin(), writer->fileRandom_.end());
  if (const int error = writeAll(writer->fd_, 0, start)) ioError("writing the recording failed", error);
  // Written now so that the file is readable from the start; finish puts in the final size.
  writer->writeHeader();
  writer->end_ = kFirstChunkPosition;
  return writer;
}

// Only closes. Without finish the header keeps its first size, which repair can correct.
EncryptedAudioWriter::~EncryptedAudioWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void EncryptedAudioWriter::writeHeader() {
  const Bytes record = headerRecord(format_, fileRandom_, sampleRate_, dataBytes_);
  if (const int error = writeAll(fd_, kHeaderPosition, record)) ioError("writing the header failed", error);
}

void EncryptedAudioWriter::append(ByteView pcm) {
  // Such pieces are ignored without an error, so callers must split large data themselves and pass
  // whole 16-bit samples.
  if (pcm.empty() || pcm.size() % 2 != 0 || pcm.size() > kMaxChunkPCM) return;
  if (fd_ < 0) throwStoreError(Code::notRecording, "the recording file is closed");
  // The chunk is sealed for this offset and must be written exactly there, or the reader cannot
  // open it.
  const std::uint64_t position = end_;
  const Bytes sealed = format_.seal(pcm, fileRandom_, position);
  Bytes chunk(4);
  putLE32(chunk.data(), static_cast<std::uint32_t>(sealed.size()));
  chunk.insert(chunk.end(), sealed.begin(), sealed.end());
  if (const int error = writeAll(fd_, position, chunk)) {
    // A half-written chunk would hide every later one from the reader.
    (void)::ftruncate(fd_, static_cast<off_t>(position));
    // A used-up quota counts as a full disk, since the user meets the same problem.
    if (error == ENOSPC || error == EDQUOT) {
      throwStoreError(Code::diskFull, "no space left for the recording", error);
    }
    ioError("writing the recording failed", error);
  }
  // Moved on only after a complete write, so after a failure the next chunk takes the same
  // position.
  end_ = position + chunk.size();
  dataBytes_ += pcm.size();
  const auto now = now_();
  // Syncs at most once per interval, because forcing each chunk to disk would be slow.
  // durableBytes_ grows only when the sync worked; lastSync_ moves either way, so a failed one is
  // tried again an interval later.
  if (now - lastSync_ >= kSyncInterval) {
    if (::fdatasync(fd_) == 0) durableBytes_ = dataBytes_;
    lastSync_ = now;
  }
}

void EncryptedAudioWriter::finish() {
  if (fd_ < 0) throwStoreError(Code::notRecording, "the recording file is closed");
  // Before the fsync, so that header and audio are forced to disk together.
  writeHeader();
  const int fd = fd_;
  // Given up before the calls that may fail, so the destructor does not close it a second time and
  // later appends are refused.
  fd_ = -1;
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ioError("forcing the recording to disk failed", error);
  }
  durableBytes_ = dataBytes_;
  if (::close(fd) != 0) ioError("closing the recording failed", errno);
}

namespace EncryptedAudioReader {

// Returns all audio that still opens. Damaged chunks in the middle are skipped and counted, and
// truncatedAt is set when the end of the file cannot be read. A bad prefix or header throws
// instead, since nothing after it could be relied on.
EncryptedAudioContents read(const std::filesystem::path& path, const EncryptedAudioFormat& format,
                            const Progress& progress) {
  // Without blocking: a FIFO in the file's place is refused below, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) ioError("the recording file cannot be opened", errno);
  FileCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) ioError("the recording file cannot be read", errno);
  if (!S_ISREG(st.st_mode)) throwStoreError(Code::corrupt, "the recording is not a regular file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < kFirstChunkPosition) throwStoreError(Code::corrupt, "the recording file is too short");

  std::array<std::uint8_t, kFirstChunkPosition> start{};
  if (readUpTo(fd, 0, start.data(), start.size()) != start.size()) {
    throwStoreError(Code::corrupt, "the recording file is too short");
  }
  if (!std::equal(recordings::kEncryptedAudioPrefix.begin(), recordings::kEncryptedAudioPrefix.end(), start.begin())) {
    throwStoreError(Code::corrupt, "not an encrypted recording");
  }
  const ByteView fileRandom(start.data() + 8, 16);
  // Checked before opening, since the record is read with a fixed size from byte 28, just after
  // its 4-byte length.
  if (le32(start.data() + kHeaderPosition) != kSealedHeaderSize) throwStoreError(Code::corrupt, "bad header record");
  const Bytes header = format.open(ByteView(start.data() + 28, kSealedHeaderSize), fileRandom, kHeaderPosition);

  EncryptedAudioContents out;
  // Only the sample rate is taken from the header. The amount of audio comes from the chunks, so a
  // recording that was never finished reads in full.
  out.sampleRate = le32(header.data() + 24);
  std::uint64_t position = kFirstChunkPosition;
  std::uint32_t previousLength = 0;
  Bytes sealed;
  // The chunk at `at` of `l` sealed bytes when it is whole and opens.
  const auto openAt = [&](std::uint64_t at, std::uint32_t l) -> std::optional<Bytes> {
    // The length is checked before the buffer grows, so a damaged one cannot ask for gigabytes. It
    // must be even, as whole 16-bit samples plus 28 bytes are.
    if (l < kMinSealedChunk || l > kMaxSealedChunk || l % 2 != 0 || at + 4 + l > size) return std::nullopt;
    sealed.resize(l);
    if (readUpTo(fd, at + 4, sealed.data(), l) < l) return std::nullopt;
    try {
      return format.open(sealed, fileRandom, at);
    } catch (const Error&) {
      return std::nullopt;
    }
  };
  const auto lengthAt = [&](std::uint64_t at) -> std::optional<std::uint32_t> {
    std::array<std::uint8_t, 4> length{};
    if (readUpTo(fd, at, length.data(), 4) < 4) return std::nullopt;
    return le32(length.data());
  };
  const auto framed = [&](std::uint32_t l, std::uint64_t at) {
    return l >= kMinSealedChunk && l <= kMaxSealedChunk && l % 2 == 0 && at + 4 + l <= size;
  };
  while (position < size) {
    const auto l = lengthAt(position);
    if (!l) break;
    if (auto pcm = openAt(position, *l)) {
      out.pcm.insert(out.pcm.end(), pcm->begin(), pcm->end());
      previousLength = *l;
      position += 4 + *l;
    } else {
      // A damaged chunk: passed over when the chunk after it opens, either
      // at its own length or (a damaged length) at the one before it.
      std::optional<std::uint32_t> skip;
      for (const std::uint32_t candidate : {*l, previousLength}) {
        // previousLength is 0 until a first chunk has been passed, and then there is no second
        // guess.
        if (candidate == 0 || !framed(candidate, position)) continue;
        const std::uint64_t next = position + 4 + candidate;
        const auto nextLength = next < size ? lengthAt(next) : std::nullopt;
        // A guess holds only if it leads to a chunk that opens or exactly to the end of the file.
        // For a chunk at 100 with length 1028 the next must start at 1132.
        if (next == size || (nextLength && openAt(next, *nextLength))) {
          skip = candidate;
          break;
        }
      }
      // No guess held, so there is no telling where the next chunk starts, and the rest is given
      // up.
      if (!skip) break;
      ++out.damagedChunks;
      // Counts lost audio, not file bytes: a sealed length of 1028 stands for 1000.
      out.lostBytes += *skip - recordings::kRecordOverhead;
      previousLength = *skip;
      position += 4 + *skip;
    }
    if (progress) progress(static_cast<double>(position) / static_cast<double>(size));
  }
  // Marks where the readable part ends; repair cuts the file there.
  if (position < size) out.truncatedAt = position;
  return out;
}

// Cuts an unreadable tail and rewrites the header for the audio that opened. Damaged chunks in the
// middle stay in the file but are not counted in the header or the result. A file whose start is
// unreadable throws in read, before anything is changed.
std::uint64_t repair(const std::filesystem::path& path, const EncryptedAudioFormat& format) {
  const EncryptedAudioContents contents = read(path, format);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) ioError("the recording file cannot be opened", errno);
  FileCloser closer{fd};
  if (contents.truncatedAt && ::ftruncate(fd, static_cast<off_t>(*contents.truncatedAt)) != 0) {
    ioError("cutting the damaged tail failed", errno);
  }
  std::array<std::uint8_t, 16> fileRandom{};
  // The new header must be sealed with the file's own random bytes, or the reader could not open
  // it.
  if (readUpTo(fd, 8, fileRandom.data(), fileRandom.size()) != fileRandom.size()) {
    throwStoreError(Code::corrupt, "the recording file has no salt");
  }
  const Bytes record = headerRecord(format, fileRandom, contents.sampleRate, contents.pcm.size());
  if (const int error = writeAll(fd, kHeaderPosition, record)) ioError("writing the header failed", error);
  // One sync covers both the cut and the new header before success is reported.
  if (::fsync(fd) != 0) ioError("forcing the recording to disk failed", errno);
  return contents.pcm.size();
}

}  // namespace EncryptedAudioReader

}  // namespace corvane::recording
