/*
 * Checks sealed recording files and manifests against real files in a temporary folder. A writer
 * takes PCM in pieces and the reader hands back the same bytes, provided that key and recording id
 * match those used for writing. Further tests feed the header parser, the record opener and the id
 * check with values on both sides of their limits. Each test makes its own key and folder where it
 * needs them, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "corvane/recordings/encrypted_audio.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::recordings {
namespace {

// Byte i holds i modulo 256, so a value read back tells its own offset within the piece.
core::Bytes pcm(std::size_t n) {
  core::Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

TEST(EncryptedAudio, WrittenFileReadsBackPieceByPieceAndHeaderCountsThePCM) {
  testing::TempDir dir;
  const auto key = core::SymmetricKey::random();
  {
    // The block ends the writer's life before the file is opened for reading.
    EncryptedAudioWriter writer(dir / "audio.wav", key, "rec-12345", 16000);
    writer.append(pcm(100));
    writer.append({});
    writer.append(pcm(6));
    writer.finish();
    EXPECT_EQ(writer.pcmBytes(), 106u);
  }
  core::Bytes all;
  const auto contents = readEncryptedAudio(dir / "audio.wav", key, "rec-12345",
                                           [&](core::ByteView p) { all.insert(all.end(), p.begin(), p.end()); });
  EXPECT_EQ(contents.header.sampleRate, 16000u);
  EXPECT_EQ(contents.header.dataBytes, 106u);
  EXPECT_EQ(contents.pcmBytes, 106u);
  ASSERT_EQ(all.size(), 106u);
  // Offset 99 is the last byte of the first piece. The second piece starts again at 0, so all[100]
  // would be 0.
  EXPECT_EQ(all[99], 99);
  // Two data records after the fixed 100 bytes; the empty piece wrote none.
  EXPECT_EQ(std::filesystem::file_size(dir / "audio.wav"), 100u + (4 + 28 + 100) + (4 + 28 + 6));
  // Another recording id (associated data) or another key does not open.
  EXPECT_THROW(readEncryptedAudio(dir / "audio.wav", key, "rec-99999"), EncryptedAudioError);
  EXPECT_THROW(readEncryptedAudio(dir / "audio.wav", core::SymmetricKey::random(), "rec-12345"), EncryptedAudioError);
}

TEST(EncryptedAudio, WriterNeverReplacesAnExistingFile) {
  testing::TempDir dir;
  std::ofstream(dir / "audio.wav") << "keep";
  EXPECT_THROW(EncryptedAudioWriter(dir / "audio.wav", core::SymmetricKey::random(), "rec-12345", 16000),
               EncryptedAudioError);
  std::ifstream in(dir / "audio.wav");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

TEST(EncryptedAudio, WAVHeaderChecks) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint16_t value;  // written as 16 bits at offset (0 = no change)
    std::uint32_t rate;
    bool accepted;
  };
  const Case cases[] = {
      {"16 kHz mono", 0, 0, 16000, true},  {"8000 Hz", 0, 0, 8000, true},      {"192000 Hz", 0, 0, 192000, true},
      {"7999 Hz", 0, 0, 7999, false},     {"192001 Hz", 0, 0, 192001, false}, {"stereo", 22, 2, 16000, false},
      {"8-bit", 34, 8, 16000, false},     {"not PCM", 20, 3, 16000, false},
  };
  for (const Case& c : cases) {
    core::Bytes h = makeWAVHeader(c.rate, 10);
    if (c.value != 0) {
      // WAV fields are little-endian, low byte first: the stereo case writes 2, 0 at offsets 22
      // and 23.
      h[c.offset] = static_cast<std::uint8_t>(c.value);
      h[c.offset + 1] = static_cast<std::uint8_t>(c.value >> 8);
    }
    if (c.accepted) {
      EXPECT_EQ(parseWAVHeader(h).sampleRate, c.rate) << c.name;
    } else {
      EXPECT_THROW(parseWAVHeader(h), EncryptedAudioError) << c.name;
    }
  }
  core::Bytes chunk = makeWAVHeader(16000, 10);
  // Offset 36 holds the id of the chunk after the format chunk, normally "data". A file with
  // another chunk there is refused, not searched further.
  std::copy_n("LIST", 4, chunk.begin() + 36);
  EXPECT_THROW(parseWAVHeader(chunk), EncryptedAudioError);
}

TEST(EncryptedAudio, RecordsShorterThanNonceAndTagAreCorrupt) {
  const auto key = core::SymmetricKey::random();
  try {
    // Nonce and tag take 28 bytes together, the same 28 as in the file size sum above, so 27 is
    // the longest record that must fail on length alone.
    openAudioRecord(core::Bytes(27), key, {});
    FAIL();
  } catch (const EncryptedAudioError& e) {
    EXPECT_EQ(e.code(), EncryptedAudioError::corrupt);
  }
}

TEST(EncryptedAudio, ManifestOpensOnlyForItsRecording) {
  const auto key = core::SymmetricKey::random();
  const std::string sealed = sealManifest(R"({"id":"rec-12345"})", key, "rec-12345");
  // rfind with start position 0 can match only at the very beginning, which makes this a prefix
  // test.
  EXPECT_EQ(sealed.rfind("AES1:", 0), 0u);
  EXPECT_EQ(openManifest(sealed, key, "rec-12345"), R"({"id":"rec-12345"})");
  EXPECT_THROW(openManifest(sealed, key, "rec-54321"), EncryptedAudioError);
}

TEST(EncryptedAudio, RecordingIDsAndDefaultLimit) {
  EXPECT_TRUE(isRecordingID("abcdefgh"));
  EXPECT_TRUE(isRecordingID("a-bcdefg"));
  EXPECT_FALSE(isRecordingID("-abcdefg"));
  EXPECT_FALSE(isRecordingID(".electron-import-1234"));
  EXPECT_FALSE(isRecordingID("abc"));
  // One character past the longest length tested as refused; the eight-character ids above pass
  // while three characters do not.
  EXPECT_FALSE(isRecordingID(std::string(65, 'a')));
  EXPECT_EQ(defaultMaxBytes(16000), 2u * 536346602u);
  // This is 2^32 - 46, so it still fits the 32-bit sizes of a WAV header, and it is even, which
  // keeps 16-bit samples whole. At 16000 Hz the limit is far lower, 1,072,693,204 bytes.
  EXPECT_EQ(defaultMaxBytes(192000), 4294967250u);
}

}  // namespace
}  // namespace corvane::recordings
