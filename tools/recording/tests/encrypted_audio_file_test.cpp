/*
 * Checks the encrypted recording format by writing files, damaging them and reading them back. A
 * file is a 100-byte start, holding a sealed WAV header, followed by chunks that each carry a
 * 4-byte little-endian length and the sealed PCM. The tests compute offsets from that layout to
 * hit chosen fields, then compare what the reader returns, skips or rejects. Unfinished files go
 * through repair before they are read again. The last test does this with a child process killed
 * while it writes.
 */
#include "corvane/recording/encrypted_audio_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "corvane/recordings/encrypted_audio.h"
#include "corvane/testing/temp_dir.h"
#include "test_files.h"

namespace corvane::recording {
namespace {

namespace fs = std::filesystem;
using core::Bytes;

// Bytes count up from the seed, 7 to 38 by default, so another seed gives another key.
core::SymmetricKey testKey(std::uint8_t seed = 7) {
  Bytes bytes(32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
  return *core::SymmetricKey::fromBytes(bytes);
}

EncryptedAudioFormat format(std::string id = "rec-00000001", std::uint8_t seed = 7) {
  return EncryptedAudioFormat{testKey(seed), std::move(id), "audio.wav"};
}

// PCM whose bytes say where in the recording they are.
Bytes pcmPiece(std::size_t index, std::size_t size) {
  Bytes out(size);
  // Neighbouring pieces start 31 apart: piece 0 at 0, piece 1 at 31, piece 2 at 62. Exchanged
  // chunks therefore show up in a comparison. The starts repeat after 256 pieces.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((index * 31 + i) & 0xFF);
  return out;
}

Bytes fileBytes(const fs::path& path) { return testfiles::readBytes(path); }
void writeBytes(const fs::path& path, const Bytes& bytes) { testfiles::writeBytes(path, bytes); }

// The caller must keep at + 3 inside the buffer. The casts come before the shifts so that a high
// top byte is not shifted into the sign bit of an int.
std::uint32_t le32At(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The header's data size, opened with the format.
std::uint32_t headerDataBytes(const fs::path& path, const EncryptedAudioFormat& f) {
  const Bytes b = fileBytes(path);
  // The sealed part runs from byte 28 to 100: a 44-byte WAV header plus 28 bytes of nonce and tag.
  // The context passed to open has to match what the writer sealed with, or opening fails. Offset
  // 40 of the opened header is the WAV data size.
  const Bytes header = f.open(core::ByteView(b.data() + 28, 72), core::ByteView(b.data() + 8, 16), 24);
  return le32At(header, 40);
}

TEST(EncryptedAudioFile, RoundTripKeepsEveryChunkInOrderAndTheHeaderCountsThem) {
  testing::TempDir dir;
  const auto path = dir / "audio.wav";
  auto writer = EncryptedAudioWriter::create(path, format(), 16000);
  Bytes expected;
  for (std::size_t i = 0; i < 5; ++i) {
    // Sizes differ from chunk to chunk but stay even, since a sample takes two bytes.
    const Bytes piece = pcmPiece(i, 32000 + 2 * i);
    writer->append(piece);
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  writer->finish();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::vector<double> fractions;
  const auto contents = EncryptedAudioReader::read(path, format(), [&](double f) { fractions.push_back(f); });
  EXPECT_EQ(contents.pcm, expected);
  EXPECT_EQ(contents.sampleRate, 16000u);
  EXPECT_FALSE(contents.truncatedAt);
  // Progress is reported once per chunk and ends at exactly 1.
  ASSERT_EQ(fractions.size(), 5u);
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  EXPECT_EQ(headerDataBytes(path, format()), expected.size());
  // Sealed: no piece of the audio stands in the clear.
  const Bytes raw = fileBytes(path);
  // The test PCM runs through all 256 byte values again and again, so these 64 bytes occur in
  // every piece, and one unsealed chunk would be enough to find them.
  const Bytes probe(expected.begin(), expected.begin() + 64);
  EXPECT_EQ(std::search(raw.begin(), raw.end(), probe.begin(), probe.end()), raw.end());
}

TEST(EncryptedAudioFile, AFileWithoutChunksReadsEmptyWithItsRate) {
  testing::TempDir dir;
  auto writer = EncryptedAudioWriter::create(dir / "audio.wav", format(), 22050);
  writer->finish();
  // An empty recording is just the 28 clear bytes and the 72 sealed ones.
  EXPECT_EQ(fs::file_size(dir / "audio.wav"), 100u);
  const auto contents = EncryptedAudioReader::read(dir / "audio.wav", format());
  EXPECT_TRUE(contents.pcm.empty());
  EXPECT_EQ(contents.sampleRate, 22050u);
  EXPECT_FALSE(contents.truncatedAt);
}

TEST(EncryptedAudioFile, BuffersOutsideTheChunkLimitsWriteNothing) {
  testing::TempDir dir;
  auto writer = EncryptedAudioWriter::create(dir / "audio.wav", format(), 16000);
  // Empty, odd-sized and oversized buffers are dropped without an exception, and the file stays at
  // its 100 starting bytes.
  writer->append({});
  writer->append(Bytes(3));
  writer->append(Bytes(kMaxChunkPCM + 1));
  EXPECT_EQ(fs::file_size(dir / "audio.wav"), 100u);
  writer->append(Bytes(kMaxChunkPCM));
  const Bytes raw = fileBytes(dir / "audio.wav");
  // The first chunk's length field stands right after the start and counts the sealed size,
  // whereas dataBytes() counts PCM.
  EXPECT_EQ(le32At(raw, 100), kMaxSealedChunk);
  EXPECT_EQ(writer->dataBytes(), kMaxChunkPCM);
}

TEST(EncryptedAudioFile, CreatingOverAnythingFailsAndLeavesItUntouched) {
  testing::TempDir dir;
  writeBytes(dir / "audio.wav", core::toBytes("keep me"));
  // The link points at nothing. A create that followed it would make the target, so the writer has
  // to refuse the link itself with EEXIST.
  fs::create_symlink(dir / "elsewhere", dir / "link.wav");
  for (const char* name : {"audio.wav", "link.wav"}) {
    try {
      (void)EncryptedAudioWriter::create(dir / name, format(), 16000);
      FAIL() << name;
    } catch (const RecordingStoreError& e) {
      EXPECT_EQ(e.code(), RecordingStoreErrorCode::io) << name;
      EXPECT_EQ(e.systemError(), EEXIST) << name;
    }
  }
  EXPECT_EQ(fileBytes(dir / "audio.wav"), core::toBytes("keep me"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

TEST(EncryptedAudioFile, AFlippedByteInAChunkLosesThatChunkOnlyAndIsNeverPlayed) {
  testing::TempDir dir;
  const auto path = dir / "audio.wav";
  auto writer = EncryptedAudioWriter::create(path, format(), 16000);
  for (std::size_t i = 0; i < 3; ++i) writer->append(pcmPiece(i, 1000));
  writer->finish();
  // Skips the start and the first chunk: a 4-byte length and 1000 bytes of PCM with 28 of nonce
  // and tag, which gives 1132.
  const std::uint64_t second = 100 + 4 + 1028;
  Bytes kept = pcmPiece(0, 1000);
  const Bytes third = pcmPiece(2, 1000);
  kept.insert(kept.end(), third.begin(), third.end());
  // The length field, the nonce, the tag and the ciphertext of the second chunk.
  for (const std::size_t offset : {second + 1, second + 4 + 3, second + 4 + 20, second + 4 + 500}) {
    Bytes raw = fileBytes(path);
    // The first offset hits the length field and turns 1028 (0x0404) into 1284 (0x0504). The third
    // chunk must still be found, so the reader cannot depend on the damaged length to get there.
    raw[offset] ^= 0x01;
    writeBytes(dir / "flipped.wav", raw);
    const auto contents = EncryptedAudioReader::read(dir / "flipped.wav", format());
    EXPECT_EQ(contents.pcm, kept) << offset;
    EXPECT_EQ(contents.damagedChunks, 1u) << offset;
    // The loss is counted in PCM bytes, without the 32 bytes of length, nonce and tag.
    EXPECT_EQ(contents.lostBytes, 1000u) << offset;
    EXPECT_FALSE(contents.truncatedAt) << offset;
  }
  // A flipped header byte fails the whole read.
  Bytes raw = fileBytes(path);
  // Byte 60 lies in the sealed header. Without it there is no rate to play at, so the read throws
  // instead of counting damage.
  raw[60] ^= 0x80;
  writeBytes(dir / "header.wav", raw);
  EXPECT_THROW((void)EncryptedAudioReader::read(dir / "header.wav", format()), recordings::EncryptedAudioError);
}

TEST(EncryptedAudioFile, ChunksOpenOnlyInTheirOwnFilePositionRecordingAndKind) {
  testing::TempDir dir;
  auto a = EncryptedAudioWriter::create(dir / "a.wav", format(), 16000);
  a->append(pcmPiece(0, 100));
  a->append(pcmPiece(1, 100));
  a->finish();
  auto b = EncryptedAudioWriter::create(dir / "b.wav", format(), 16000);
  b->append(pcmPiece(2, 100));
  b->finish();
  const Bytes rawA = fileBytes(dir / "a.wav");
  const Bytes rawB = fileBytes(dir / "b.wav");
  // 100 bytes of PCM seal to 128, and the length field adds 4, so the chunks of a start at 100 and
  // 232.
  const std::size_t chunk = 4 + 128;

  Bytes swapped = rawA;  // the two chunks exchanged
  std::copy(rawA.begin() + 100 + chunk, rawA.begin() + 100 + 2 * chunk, swapped.begin() + 100);
  std::copy(rawA.begin() + 100, rawA.begin() + 100 + chunk, swapped.begin() + 100 + chunk);
  writeBytes(dir / "swapped.wav", swapped);
  // Neither chunk opens at its new place and no good one follows, so the reader reports a cut at
  // the first chunk, not two damaged ones.
  EXPECT_EQ(EncryptedAudioReader::read(dir / "swapped.wav", format()).truncatedAt, 100u);

  Bytes foreign = rawA;  // b's chunk in a's place: never played, a's second chunk still is
  // Both files share key, id and kind, so the chunk has to be bound to its own file as well. The
  // good chunk behind it makes this damage and not truncation.
  std::copy(rawB.begin() + 100, rawB.begin() + 100 + chunk, foreign.begin() + 100);
  writeBytes(dir / "foreign.wav", foreign);
  const auto mixed = EncryptedAudioReader::read(dir / "foreign.wav", format());
  EXPECT_EQ(mixed.pcm, pcmPiece(1, 100));
  EXPECT_EQ(mixed.damagedChunks, 1u);

  // A wrong id, key or kind already fails on the sealed header, so each read throws before any
  // chunk is returned.
  EXPECT_THROW((void)EncryptedAudioReader::read(dir / "a.wav", format("rec-00000002")), recordings::EncryptedAudioError);
  EXPECT_THROW((void)EncryptedAudioReader::read(dir / "a.wav", format("rec-00000001", 9)), recordings::EncryptedAudioError);
  auto otherKind = format();
  otherKind.kind = "source.wav";
  EXPECT_THROW((void)EncryptedAudioReader::read(dir / "a.wav", otherKind), recordings::EncryptedAudioError);
}

TEST(EncryptedAudioFile, BadLengthFieldsAreDamage) {
  testing::TempDir dir;
  auto writer = EncryptedAudioWriter::create(dir / "audio.wav", format(), 16000);
  writer->append(pcmPiece(0, 100));
  writer->finish();
  // Less the 28 bytes of nonce and tag, the first three lengths claim 0, 1 and 2097153 bytes of
  // PCM, which is empty or odd. A length of 0 cannot even hold the nonce and tag.
  for (const std::uint32_t length : {28u, 29u, 2097181u, 0u}) {
    Bytes raw = fileBytes(dir / "audio.wav");
    const Bytes tail = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                        static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
    raw.insert(raw.end(), tail.begin(), tail.end());
    // With 40 bytes behind the field, lengths 28 and 29 would fit in the file, so it is not a
    // short end that stops the reader there.
    raw.resize(raw.size() + 40, 0);
    writeBytes(dir / "bad.wav", raw);
    const auto contents = EncryptedAudioReader::read(dir / "bad.wav", format());
    EXPECT_EQ(contents.pcm, pcmPiece(0, 100)) << length;
    // The cut is placed at the bad length field, after the 100-byte start and one chunk of 132
    // bytes.
    EXPECT_EQ(contents.truncatedAt, 100u + 132u) << length;
  }
}

TEST(EncryptedAudioFile, BrokenStartsAreCorrupt) {
  testing::TempDir dir;
  auto writer = EncryptedAudioWriter::create(dir / "audio.wav", format(), 16000);
  writer->finish();
  const Bytes good = fileBytes(dir / "audio.wav");
  ASSERT_EQ(good.size(), 100u);
  std::vector<Bytes> cases;
  cases.push_back(Bytes(good.begin(), good.begin() + 99));  // short
  Bytes magic = good;
  magic.at(2) = 'X';
  cases.push_back(magic);
  Bytes length = good;
  // Byte 24 is the low byte of the sealed header's length, 72. Like the magic it stands in the
  // clear, so a wrong value gives a corrupt error and not a decryption error.
  length.at(24) = 71;
  cases.push_back(length);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    writeBytes(dir / "broken.wav", cases[i]);
    try {
      (void)EncryptedAudioReader::read(dir / "broken.wav", format());
      FAIL() << i;
    } catch (const RecordingStoreError& e) {
      EXPECT_EQ(e.code(), RecordingStoreErrorCode::corrupt) << i;
    }
  }
  // A file that cannot be opened is an io error carrying errno, kept apart from corrupt contents.
  try {
    (void)EncryptedAudioReader::read(dir / "missing.wav", format());
    FAIL();
  } catch (const RecordingStoreError& e) {
    EXPECT_EQ(e.code(), RecordingStoreErrorCode::io);
    EXPECT_EQ(e.systemError(), ENOENT);
  }
}

TEST(EncryptedAudioFile, RepairCutsATornLastChunkAndTheHeaderStatesWhatRemains) {
  testing::TempDir dir;
  const auto path = dir / "audio.wav";
  auto writer = EncryptedAudioWriter::create(path, format(), 16000);
  writer->append(pcmPiece(0, 2000));
  writer->append(pcmPiece(1, 2000));
  // Destroying the writer does not update the header; finish() does. This leaves the state of an
  // interrupted recording.
  writer.reset();  // never finished: the header says 0
  EXPECT_EQ(headerDataBytes(path, format()), 0u);
  fs::resize_file(path, fs::file_size(path) - 700);  // the second chunk torn
  // The first chunk ends at 2132 and the file now at 3464, so the second chunk has its length
  // field but not all of its data.
  const std::uint64_t torn = 100 + 4 + 2028;
  // Reading only reports the tear. Repair is what shortens the file and rewrites the header,
  // returning the PCM bytes kept.
  EXPECT_EQ(EncryptedAudioReader::read(path, format()).truncatedAt, torn);
  EXPECT_EQ(EncryptedAudioReader::repair(path, format()), 2000u);
  EXPECT_EQ(fs::file_size(path), torn);
  const auto after = EncryptedAudioReader::read(path, format());
  EXPECT_FALSE(after.truncatedAt);
  EXPECT_EQ(after.pcm, pcmPiece(0, 2000));
  EXPECT_EQ(headerDataBytes(path, format()), 2000u);
}

TEST(EncryptedAudioFile, TheHeaderSizesAreCappedAt32Bits) {
  // The RIFF size at offset 4 is the data size plus 36, so 4294967259 is the largest that fits:
  // the sum is exactly 4294967295. Beyond it the fields stay at the maximum and do not wrap to a
  // small number.
  const Bytes a = writeWAVHeader(16000, 4294967259ull);
  EXPECT_EQ(le32At(a, 4), 4294967295u);
  EXPECT_EQ(le32At(a, 40), 4294967259u);
  const Bytes b = writeWAVHeader(16000, 4294967295ull + 10);
  EXPECT_EQ(le32At(b, 40), 4294967295u);
  EXPECT_EQ(le32At(b, 28), 32000u);
}

TEST(EncryptedAudioFile, TheWriterForcesTheFileToDiskAfterFiveSecondsOfAudio) {
  testing::TempDir dir;
  auto now = std::chrono::steady_clock::time_point{};
  // The clock is injected and captured by reference, so the test moves time by changing now. What
  // counts is this clock, not the amount of PCM, which is 300 bytes in all.
  auto writer = EncryptedAudioWriter::create(dir / "audio.wav", format(), 16000, [&] { return now; });
  writer->append(pcmPiece(0, 100));
  now += std::chrono::seconds(4);
  writer->append(pcmPiece(1, 100));
  EXPECT_EQ(writer->durableBytes(), 0u);
  now += std::chrono::seconds(1);
  writer->append(pcmPiece(2, 100));
  // The sync happens inside the append that reaches five seconds, after its own piece is written,
  // so that piece counts as durable too.
  EXPECT_EQ(writer->durableBytes(), 300u);
}

// A child process records chunks and reports each one written through a
// pipe; it is killed at a random moment. Repair then leaves a file that
// reads every reported chunk in order, nothing foreign and nothing torn.
TEST(EncryptedAudioFile, TenKillsAtRandomMomentsLeaveARepairablePrefix) {
  // The fixed seed repeats the same waiting times in each run, though how far the child gets in
  // them still varies.
  std::mt19937 random(20261229);
  constexpr std::size_t kChunk = 6400;  // 0.2 s
  for (int trial = 0; trial < 10; ++trial) {
    testing::TempDir dir;
    const auto path = dir / "audio.wav";
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      auto writer = EncryptedAudioWriter::create(path, format(), 16000);
      for (std::uint32_t i = 0;; ++i) {
        writer->append(pcmPiece(i, kChunk));
        // The report follows the append, so a reported chunk is already in the file. Four bytes
        // are below PIPE_BUF and reach the pipe whole. _exit keeps the child from running the
        // parent's cleanup, such as removing the directory.
        if (::write(pipeFds[1], &i, sizeof i) != sizeof i) ::_exit(3);
      }
    }
    ::close(pipeFds[1]);
    // Let it write for a random while, reading its reports as they come.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5 + random() % 120);
    // Holds the index of the last reported chunk; -1 means none, so reported + 1 is the number of
    // chunks reported.
    std::int64_t reported = -1;
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < until) {
      std::uint32_t i = 0;
      while (::read(pipeFds[0], &i, sizeof i) == sizeof i) reported = i;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Makes sure the kill ended the child, and not a failed write through _exit(3).
    ASSERT_TRUE(WIFSIGNALED(status)) << trial;
    // Reports still in the pipe outlive the child, so they are drained before the comparison.
    // Otherwise reported could be too low and the check below too weak.
    std::uint32_t i = 0;
    while (::read(pipeFds[0], &i, sizeof i) == sizeof i) reported = i;
    ::close(pipeFds[0]);

    ASSERT_TRUE(fs::exists(path)) << trial;
    if (fs::file_size(path) < 100) continue;  // killed before the header: nothing to play
    const std::uint64_t recovered = EncryptedAudioReader::repair(path, format());
    const auto contents = EncryptedAudioReader::read(path, format());
    EXPECT_FALSE(contents.truncatedAt) << trial;
    EXPECT_EQ(contents.pcm.size(), recovered) << trial;
    EXPECT_EQ(recovered % kChunk, 0u) << trial;
    // The child may die between an append and its report, so more chunks than reported are allowed
    // but not fewer. With 7 as the last report, at least 8 chunks must remain. Written data
    // survives SIGKILL because the kernel holds it, synced or not.
    EXPECT_GE(static_cast<std::int64_t>(recovered / kChunk), reported + 1) << trial;
    for (std::size_t c = 0; c < recovered / kChunk; ++c) {
      const Bytes expected = pcmPiece(c, kChunk);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), contents.pcm.begin() + c * kChunk)) << trial << " " << c;
    }
    // The child never calls finish(), so a correct size in the header comes from repair.
    EXPECT_EQ(headerDataBytes(path, format()), recovered) << trial;
  }
}

}  // namespace
}  // namespace corvane::recording
