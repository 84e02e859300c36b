// Arbitrary bytes against what a recording leaves on the disk. The first
// byte picks the reading:
//   0: a recording file written from the PCM in the input, then damaged as
//      the input says (cut at an offset, bytes flipped, its tail replaced)
//      the way a crash or a bad disk leaves it. Reading gives a prefix of
//      what was written and says where it stopped; repair keeps exactly
//      that prefix, and a second read of the repaired file is whole.
//   1: the input as a whole recording file: read and repaired, or refused
//      with the store's error, never a crash.
//   2: the input as a manifest's JSON: read into a recording or refused,
//      and a recording read writes back to the same recording.
//   3: the input as a transcript's text, cut into speaker turns or not.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"
#include "corvane/recording/encrypted_audio_file.h"
#include "corvane/recording/local_recording_store.h"
#include "corvane/recording/transcription_backend.h"

namespace {

using corvane::core::Bytes;
using corvane::core::ByteView;
using corvane::core::SymmetricKey;
namespace reader = corvane::recording::EncryptedAudioReader;

const corvane::recording::EncryptedAudioFormat& format() {
  static const corvane::recording::EncryptedAudioFormat f{
      *SymmetricKey::fromBytes(Bytes(32, 0x5A)), "fuzz-recording", "audio.wav"};
  return f;
}

const std::filesystem::path& scratch() {
  static const std::filesystem::path path = [] {
    std::error_code ignored;
    auto folder = std::filesystem::temp_directory_path(ignored) / ("corvane-recording-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, ignored);
    return folder / "audio.wav";
  }();
  return path;
}

void writeWhole(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readWhole(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::string bytes(error ? 0 : size, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

std::uint32_t number(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Input: the damage (12 bytes: cut offset, flip offset, flip mask and a
// count of tail bytes to replace), then chunk sizes and PCM.
void writtenThenDamaged(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return;
  const std::uint32_t cut = number(data);
  const std::uint32_t flipAt = number(data + 4);
  const std::uint8_t flip = data[8];
  const std::size_t tail = data[9];
  data += 12;
  size -= 12;
  const auto& path = scratch();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  Bytes written;
  {
    auto writer = corvane::recording::EncryptedAudioWriter::create(path, format(), 16000);
    std::size_t at = 0;
    while (at + 1 < size) {
      std::size_t length = (static_cast<std::size_t>(data[at]) + 1) * 2;  // even: whole samples
      ++at;
      length = std::min(length, (size - at) & ~std::size_t{1});
      if (length == 0) break;
      const ByteView pcm(data + at, length);
      writer->append(pcm);
      written.insert(written.end(), pcm.begin(), pcm.end());
      at += length;
    }
    writer->finish();
  }
  std::string file = readWhole(path);
  if (cut < file.size()) file.resize(cut);
  if (flip != 0 && flipAt < file.size()) file[flipAt] = static_cast<char>(file[flipAt] ^ flip);
  for (std::size_t k = 0; k < tail && k < file.size(); ++k) file[file.size() - 1 - k] = static_cast<char>(k);
  writeWhole(path, file);
  try {
    const auto contents = reader::read(path, format());
    if (contents.pcm.size() > written.size() || !std::equal(contents.pcm.begin(), contents.pcm.end(), written.begin()))
      std::abort();  // something read that was never written
    const std::uint64_t kept = reader::repair(path, format());
    if (kept != contents.pcm.size()) std::abort();
    const auto again = reader::read(path, format());
    if (again.truncatedAt || again.pcm != contents.pcm) std::abort();
  } catch (const corvane::Error&) {
    // The header itself was damaged: the store's error, nothing read.
  }
}

void wholeFile(std::string_view bytes) {
  const auto& path = scratch();
  writeWhole(path, bytes);
  try {
    const auto contents = reader::read(path, format());
    (void)reader::repair(path, format());
    const auto again = reader::read(path, format());
    if (again.truncatedAt || again.pcm != contents.pcm) std::abort();
  } catch (const corvane::Error&) {
  }
}

void manifest(std::string_view text) {
  const auto parsed = corvane::core::JSONValue::tryParse(text);
  if (!parsed) return;
  try {
    const auto recording = corvane::recording::LocalRecording::fromJSON(*parsed);
    if (corvane::recording::LocalRecording::fromJSON(recording.toJSON()) != recording) std::abort();
  } catch (const corvane::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] & 3) {
    case 0:
      writtenThenDamaged(data + 1, size - 1);
      break;
    case 1:
      wholeFile(rest);
      break;
    case 2:
      manifest(rest);
      break;
    default:
      (void)corvane::recording::TranscriptRecord::parseSegments(rest);
      break;
  }
  return 0;
}
