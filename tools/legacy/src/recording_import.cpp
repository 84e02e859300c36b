// The earlier recordings moved into the recordings folder: audio converted
// to this application's encrypted recording file, the manifest completed and
// sealed under this application's key, the folder moved into place whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "corvane/core/uuid.h"
#include "corvane/legacy/electron_import.h"
#include "import_support.h"
#include "corvane/recordings/encrypted_audio.h"

namespace corvane::legacy {

namespace fs = std::filesystem;
using core::Bytes;
using core::ByteView;
using core::JSONValue;

namespace {

using detail::corrupt;

using detail::nowMillis;

using detail::Fd;

void readAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "read");
    if (n == 0) corrupt("the audio file ends early");
    done += static_cast<std::size_t>(n);
  }
}

std::uint32_t le32(ByteView b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

constexpr std::uint64_t kMaxAudioFile = 4296015872ull;
constexpr std::uint32_t kMaxRecord = 2097180;
constexpr std::size_t kPlainPiece = 1048576;

}  // namespace

AudioConversion convertRecordingAudio(const fs::path& source, const std::optional<core::SymmetricKey>& sourceKey,
                                      const fs::path& destination, const core::SymmetricKey& destinationKey,
                                      const std::string& recordingID) {
  Fd in{::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (in.fd < 0) corrupt("the audio cannot be opened");
  struct stat st {};
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      static_cast<std::uint64_t>(st.st_size) > kMaxAudioFile) {
    corrupt("the audio is not a plain file");
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  Bytes head(static_cast<std::size_t>(std::min<std::uint64_t>(size, recordings::kWAVHeaderSize)));
  readAt(in.fd, 0, head.data(), head.size());
  const bool encrypted = head.size() >= 8 && std::equal(recordings::kEncryptedAudioPrefix.begin(),
                                                        recordings::kEncryptedAudioPrefix.end(), head.begin());
  if (encrypted) {
    if (!sourceKey) throw ElectronImportError(ElectronImportErrorCode::keyRequired);
    if (size < recordings::kFirstDataRecordOffset) corrupt("the encrypted audio is too short");
    Bytes start(recordings::kFirstDataRecordOffset);
    readAt(in.fd, 0, start.data(), start.size());
    const ByteView random(start.data() + 8, recordings::kFileRandomSize);
    if (le32(start, recordings::kHeaderRecordOffset) != 72) corrupt("bad header record");
    const auto header = recordings::parseWAVHeader(recordings::openAudioRecord(
        ByteView(start.data() + 28, 72), *sourceKey,
        recordings::audioAssociatedData(random, recordings::kHeaderRecordOffset, recordingID)));
    recordings::EncryptedAudioWriter writer(destination, destinationKey, recordingID, header.sampleRate);
    std::uint64_t at = recordings::kFirstDataRecordOffset;
    while (at < size) {
      std::array<std::uint8_t, 4> length{};
      readAt(in.fd, at, length.data(), 4);
      const std::uint32_t l = le32(length, 0);
      if (l < 30 || l > kMaxRecord || l % 2 != 0 || at + 4 + l > size) corrupt("bad record length");
      Bytes body(l);
      readAt(in.fd, at + 4, body.data(), l);
      writer.append(recordings::openAudioRecord(body, *sourceKey, recordings::audioAssociatedData(random, at, recordingID)));
      at += 4 + l;
    }
    writer.finish();
    return AudioConversion{header.sampleRate, writer.pcmBytes()};
  }
  const auto header = recordings::parseWAVHeader(head);
  if (static_cast<std::uint64_t>(header.dataBytes) + recordings::kWAVHeaderSize != size) {
    corrupt("the WAV data size does not match the file");
  }
  recordings::EncryptedAudioWriter writer(destination, destinationKey, recordingID, header.sampleRate);
  Bytes piece;
  for (std::uint64_t at = recordings::kWAVHeaderSize; at < size;) {
    piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kPlainPiece)));
    readAt(in.fd, at, piece.data(), piece.size());
    writer.append(piece);
    at += piece.size();
  }
  writer.finish();
  return AudioConversion{header.sampleRate, writer.pcmBytes()};
}

void ElectronImporter::importRecordings(const ElectronImportSource& source, const agent::AccountScope& scope,
                                        const std::optional<core::SymmetricKey>& key, ElectronImportResult& result) {
  if (!recordingsDirectory_ || !recordingKey_) return;
  const fs::path folder = source.recordingsURL();
  if (!isPlainDirectory(folder)) return;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (recordings::isRecordingID(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  if (names.size() > 512) return;
  fs::create_directories(*recordingsDirectory_, ec);
  if (!ec) fs::permissions(*recordingsDirectory_, fs::perms::owner_all, ec);
  for (const std::string& id : names) {
    const fs::path recording = folder / id;
    if (!isPlainDirectory(recording)) continue;
    JSONValue manifest;
    try {
      const Bytes sealed = readRegularFile(recording / "manifest.json", 65536);
      const Bytes opened = openLegacyValue(sealed, key, core::byteView(id));
      auto parsed = JSONValue::tryParse(core::charView(opened));
      if (!parsed || !parsed->isObject()) continue;
      manifest = std::move(*parsed);
    } catch (const std::exception&) {
      continue;
    }
    const auto textIs = [&](std::string_view member, const std::string& expected) {
      const JSONValue* v = manifest.member(member);
      return v && v->stringValue() && *v->stringValue() == expected;
    };
    const JSONValue* version = manifest.member("version");
    const bool legacyManifest = version && version->isNumber() && version->intValue() == 1 &&
                                !manifest.member("projectId") && !manifest.member("env");
    const JSONValue* status = manifest.member("status");
    const bool statusOK = status && status->stringValue() &&
                          (*status->stringValue() == "stopped" || *status->stringValue() == "uploading" ||
                           *status->stringValue() == "processing");
    if (!textIs("id", id) || !textIs("uid", scope.uid) || !textIs("tenant", scope.locale) || !statusOK ||
        (!legacyManifest && (!textIs("projectId", source.projectId) || !textIs("env", scope.env)))) {
      continue;
    }
    if (fs::symlink_status(*recordingsDirectory_ / id, ec).type() != fs::file_type::not_found) continue;
    if (importOneRecording(source, id, manifest, key, scope.env)) {
      ++result.recordings;
    } else {
      ++result.skipped;
    }
  }
}

bool ElectronImporter::importOneRecording(const ElectronImportSource& source, const std::string& id,
                                          const JSONValue& earlier, const std::optional<core::SymmetricKey>& key,
                                          const std::string& env) {
  std::error_code ec;
  const fs::path staging = *recordingsDirectory_ / (".electron-import-" + core::randomUuid().substr(0, 8));
  if (!fs::create_directory(staging, ec) || ec) return false;
  const auto fail = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return false;
  };
  fs::permissions(staging, fs::perms::owner_all, ec);
  const fs::path staged = staging / id;
  if (!fs::create_directory(staged, ec) || ec) return fail();
  fs::permissions(staged, fs::perms::owner_all, ec);
  AudioConversion audio;
  try {
    audio = convertRecordingAudio(source.recordingsURL() / id / "audio.wav", key, staged / "audio.wav",
                                  *recordingKey_, id);
  } catch (const std::exception&) {
    return fail();
  }
  JSONValue manifest = earlier;
  if (const JSONValue* rate = manifest.member("sampleRate"); rate && rate->isNumber() && rate->intValue() &&
                                                              *rate->intValue() != audio.sampleRate) {
    return fail();
  }
  const auto keepText = [&](const char* member, const char* fallback) {
    const JSONValue* v = manifest.member(member);
    if (!v || !v->stringValue()) manifest[member] = JSONValue(fallback);
  };
  if (!manifest.member("projectId")) manifest["projectId"] = JSONValue(source.projectId);
  if (!manifest.member("env")) manifest["env"] = JSONValue(env);
  manifest["sampleRate"] = JSONValue(static_cast<std::int64_t>(audio.sampleRate));
  manifest["byteCount"] = JSONValue(static_cast<std::int64_t>(audio.pcmBytes));
  manifest["channels"] = JSONValue(1);
  manifest["bitsPerSample"] = JSONValue(16);
  keepText("title", "");
  keepText("context", "meeting");
  keepText("contextPrompt", "");
  keepText("language", "nl");
  if (const JSONValue* v = manifest.member("startedAt"); !v || !v->isNumber()) manifest["startedAt"] = JSONValue(nowMillis());
  if (const JSONValue* v = manifest.member("maxBytes"); !v || !v->isNumber()) {
    manifest["maxBytes"] = JSONValue(static_cast<std::int64_t>(recordings::defaultMaxBytes(audio.sampleRate)));
  }
  if (*manifest.member("status")->stringValue() == "uploading") manifest["status"] = JSONValue("stopped");
  manifest["updatedAt"] = JSONValue(nowMillis());
  manifest["importedFrom"] = JSONValue(source.kind == ElectronImportSource::Kind::brand ? "electron" : "electron-3.8");
  return [&] {
    try {
      const std::string sealed = sealLegacyValue(core::byteView(manifest.jsonString(false)), *recordingKey_,
                                                 core::byteView(id));
      const fs::path temp = staged / ".manifest.json.tmp";
      {
        Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (out.fd < 0) return fail();
        if (::write(out.fd, sealed.data(), sealed.size()) != static_cast<ssize_t>(sealed.size()) ||
            ::fsync(out.fd) != 0) {
          return fail();
        }
      }
      fs::rename(temp, staged / "manifest.json");
      fs::permissions(staged / "manifest.json", fs::perms::owner_read | fs::perms::owner_write);
      // Never over a recording that appeared meanwhile.
      const fs::path target = *recordingsDirectory_ / id;
      if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) return fail();
    } catch (const std::exception&) {
      return fail();
    }
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return true;
  }();
}

}  // namespace corvane::legacy
