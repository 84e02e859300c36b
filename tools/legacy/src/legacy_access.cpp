// The earlier application's folders, files, sealed values and key.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "corvane/core/base64.h"
#include "corvane/core/crypto_library.h"
#include "corvane/core/sha.h"
#include "corvane/core/shared_library.h"
#include "corvane/core/unicode.h"
#include "corvane/legacy/electron_import.h"
#include "import_support.h"
#include "corvane/recordings/encrypted_audio.h"

namespace corvane::legacy {

namespace fs = std::filesystem;
using core::Bytes;
using core::ByteView;

namespace {

std::string importErrorText(ElectronImportErrorCode code) {
  switch (code) {
    case ElectronImportErrorCode::keyRequired: return "a sealed value needs the earlier application's key";
    case ElectronImportErrorCode::corrupt: return "the earlier application's data is not in the expected form";
    case ElectronImportErrorCode::busy: return "the earlier application's database changed while it was copied";
    case ElectronImportErrorCode::volatileStore: return "the runtime store has no data key";
    case ElectronImportErrorCode::invalidScope: return "the account scope is empty or too long";
    case ElectronImportErrorCode::insufficientSpace:
      return "the earlier application's database does not fit in the free space";
  }
  return "import failed";
}

std::string keyErrorText(ElectronKeyErrorCode code, std::int32_t status) {
  switch (code) {
    case ElectronKeyErrorCode::keychain: return "keyring status " + std::to_string(status);
    case ElectronKeyErrorCode::noKeyFile: return "no readable key file";
    case ElectronKeyErrorCode::notFound: return "no keyring item for the earlier application";
    case ElectronKeyErrorCode::denied: return "the keyring refused access";
    case ElectronKeyErrorCode::invalidKeyFile: return "the key file cannot be opened";
  }
  return "key failure";
}

using detail::corrupt;

using detail::Fd;

}  // namespace

ElectronImportError::ElectronImportError(ElectronImportErrorCode code, const std::string& detail)
    : TypedError(code, detail.empty() ? importErrorText(code) : importErrorText(code) + ": " + detail) {}

ElectronKeyError::ElectronKeyError(ElectronKeyErrorCode code, std::int32_t status)
    : TypedError(code, keyErrorText(code, status)), status_(status) {}

// ---- Sources and guarded access ----------------------------------------------

bool isPlainDirectory(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::error_code ec;
  const fs::path resolved = fs::canonical(path, ec);
  if (ec) return false;
  fs::path standard = fs::absolute(path, ec).lexically_normal();
  if (ec) return false;
  if (standard.has_filename() == false && standard != standard.root_path()) standard = standard.parent_path();
  return resolved == standard;
}

std::vector<ElectronImportSource> findSources(const std::vector<fs::path>& baseFolders, std::string_view brandFolder,
                                              const std::string& projectId) {
  std::vector<ElectronImportSource> out;
  const std::pair<std::string_view, ElectronImportSource::Kind> candidates[] = {
      {brandFolder, ElectronImportSource::Kind::brand},
      {kSharedLegacyFolder, ElectronImportSource::Kind::shared385}};
  for (const auto& [name, kind] : candidates) {
    if (name.empty()) continue;
    for (const fs::path& base : baseFolders) {
      if (base.empty()) continue;
      const fs::path root = base / std::string(name);
      if (!isPlainDirectory(root)) continue;
      if (isPlainDirectory(root / "local-runtime") || isPlainDirectory(root / "recordings")) {
        out.push_back(ElectronImportSource{root, kind, projectId});
        break;
      }
    }
  }
  return out;
}

std::optional<FileSignature> fileSignature(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    corrupt(path.filename().string() + " cannot be examined");
  }
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) corrupt(path.filename().string() + " is not a plain file");
  return FileSignature{st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec),
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

Bytes readRegularFile(const fs::path& path, std::size_t maxBytes) {
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (f.fd < 0) corrupt(path.filename().string() + " cannot be opened");
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size < 1 ||
      static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    corrupt(path.filename().string() + " is not a plain file of the expected size");
  }
  Bytes out(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(f.fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "read");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

// ---- Sealed values ---------------------------------------------------------------

std::string stringRepairingUTF8(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool valid = length > 0 && i + length <= bytes.size();
    if (valid && length > 1) {
      const std::string_view piece(reinterpret_cast<const char*>(bytes.data() + i), length);
      valid = core::isValidUTF8(piece);
    }
    if (valid) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
      while (i < bytes.size() && (bytes[i] & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

Bytes openLegacyValue(ByteView value, const std::optional<core::SymmetricKey>& key,
                      std::optional<ByteView> associatedData) {
  constexpr std::string_view kPrefix = "AES1:";
  if (value.size() < kPrefix.size() || core::charView(value.first(kPrefix.size())) != kPrefix) {
    return Bytes(value.begin(), value.end());
  }
  if (!key) throw ElectronImportError(ElectronImportErrorCode::keyRequired);
  const std::string text = stringRepairingUTF8(value.subspan(kPrefix.size()));
  const auto decoded = core::base64Decode(text);
  if (!decoded || decoded->size() < recordings::kRecordOverhead || core::base64Encode(*decoded) != text) {
    corrupt("a sealed value is malformed");
  }
  return recordings::openAudioRecord(*decoded, *key, associatedData.value_or(ByteView{}));
}

std::string sealLegacyValue(ByteView value, const core::SymmetricKey& key, ByteView associatedData) {
  const recordings::GCMBox box = recordings::gcmSeal(key, value, associatedData);
  Bytes joined;
  joined.reserve(recordings::kRecordOverhead + box.ciphertext.size());
  joined.insert(joined.end(), box.nonce.begin(), box.nonce.end());
  joined.insert(joined.end(), box.tag.begin(), box.tag.end());
  joined.insert(joined.end(), box.ciphertext.begin(), box.ciphertext.end());
  return "AES1:" + core::base64Encode(joined);
}

std::string openLegacyText(ByteView value, const std::optional<core::SymmetricKey>& key) {
  return stringRepairingUTF8(openLegacyValue(value, key));
}

// ---- The key file's derivation ---------------------------------------------------

namespace {

// Chromium's OSCrypt scheme: fixed salt and initialisation vector.
constexpr std::string_view kKeyFileSalt = "saltysalt";
constexpr std::uint32_t kKeyFileIterations = 1003;
constexpr std::array<std::uint8_t, 16> kKeyFileIV = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

const EVP_CIPHER* aes128Cbc(const core::CryptoLibrary& c) {
  static const EVP_CIPHER* const cipher = c.cipherFetch(nullptr, "AES-128-CBC", nullptr);
  return cipher;
}

struct ContextDeleter {
  decltype(core::CryptoLibrary::cipherContextFree) free;
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { free(ctx); }
};

std::optional<Bytes> cbc(bool encrypt, ByteView key, ByteView input) {
  const core::CryptoLibrary* c = nullptr;
  try {
    c = &core::cryptoLibrary();
  } catch (const core::LibraryUnavailable&) {
    return std::nullopt;
  }
  const EVP_CIPHER* cipher = aes128Cbc(*c);
  if (cipher == nullptr) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> ctx(c->cipherContextNew(), ContextDeleter{c->cipherContextFree});
  if (!ctx) return std::nullopt;
  Bytes out(input.size() + 16);
  int n = 0, tail = 0;
  const bool ok =
      encrypt ? c->encryptInit(ctx.get(), cipher, key.data(), kKeyFileIV.data(), nullptr) == 1 &&
                    c->encryptUpdate(ctx.get(), out.data(), &n, input.data(), static_cast<int>(input.size())) == 1 &&
                    c->encryptFinal(ctx.get(), out.data() + n, &tail) == 1
              : c->decryptInit(ctx.get(), cipher, key.data(), kKeyFileIV.data(), nullptr) == 1 &&
                    c->decryptUpdate(ctx.get(), out.data(), &n, input.data(), static_cast<int>(input.size())) == 1 &&
                    c->decryptFinal(ctx.get(), out.data() + n, &tail) == 1;
  if (!ok) return std::nullopt;
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

}  // namespace

Bytes pbkdf2HmacSha1(ByteView password, ByteView salt, std::uint32_t iterations, std::size_t length) {
  return core::pbkdf2HmacSha1(password, salt, iterations, length);
}

// ---- The earlier key ---------------------------------------------------------------

namespace data_key {

core::SecretItemId keyringItem(std::string_view appName) {
  return core::SecretItemId{std::string(appName) + " Safe Storage", std::string(appName),
                            core::SecretItemClass::genericPassword};
}

Bytes keychainPassword(std::string_view appName, core::SecretStore& secrets) {
  core::SecretLookup lookup = secrets.copyData(keyringItem(appName));
  switch (lookup.status) {
    case core::secret_status::kSuccess:
      if (lookup.data.empty()) throw ElectronKeyError(ElectronKeyErrorCode::notFound);
      return Bytes(lookup.data.begin(), lookup.data.end());
    case core::secret_status::kItemNotFound: throw ElectronKeyError(ElectronKeyErrorCode::notFound);
    case -128:
    case -25293:
    case core::secret_status::kInteractionNotAllowed:
    case -25243: throw ElectronKeyError(ElectronKeyErrorCode::denied);
    default: throw ElectronKeyError(ElectronKeyErrorCode::keychain, lookup.status);
  }
}

core::SymmetricKey parseKeyText(std::string_view text) {
  const auto hex = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
  };
  if (text.size() != 64) throw ElectronKeyError(ElectronKeyErrorCode::invalidKeyFile);
  Bytes bytes;
  for (std::size_t i = 0; i < 64; i += 2) {
    const int hi = hex(text[i]), lo = hex(text[i + 1]);
    if (hi < 0 || lo < 0) throw ElectronKeyError(ElectronKeyErrorCode::invalidKeyFile);
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  auto key = core::SymmetricKey::fromBytes(bytes);
  core::wipeBytes(bytes);
  return *key;
}

core::SymmetricKey decryptKeyFile(ByteView file, ByteView password) {
  if (file.size() < 4 || core::charView(file.first(3)) != "v10") {
    throw ElectronKeyError(ElectronKeyErrorCode::invalidKeyFile);
  }
  Bytes derived = pbkdf2HmacSha1(password, core::byteView(kKeyFileSalt), kKeyFileIterations, 16);
  auto plain = cbc(false, derived, file.subspan(3));
  core::wipeBytes(derived);
  if (!plain) throw ElectronKeyError(ElectronKeyErrorCode::invalidKeyFile);
  const std::string_view text = core::charView(*plain);
  if (!core::isValidUTF8(text)) {
    core::wipeBytes(*plain);
    throw ElectronKeyError(ElectronKeyErrorCode::invalidKeyFile);
  }
  try {
    core::SymmetricKey key = parseKeyText(text);
    core::wipeBytes(*plain);
    return key;
  } catch (...) {
    core::wipeBytes(*plain);
    throw;
  }
}

Bytes encryptKeyFile(const core::SymmetricKey& key, ByteView password) {
  const std::string text = core::hexString(key.bytes());
  Bytes derived = pbkdf2HmacSha1(password, core::byteView(kKeyFileSalt), kKeyFileIterations, 16);
  auto sealed = cbc(true, derived, core::byteView(text));
  core::wipeBytes(derived);
  if (!sealed) throw ElectronKeyError(ElectronKeyErrorCode::invalidKeyFile);
  Bytes out(3 + sealed->size());
  std::copy_n("v10", 3, out.begin());
  std::copy(sealed->begin(), sealed->end(), out.begin() + 3);
  return out;
}

core::SymmetricKey load(const fs::path& profile, std::string_view appName, core::SecretStore& secrets) {
  Bytes file;
  try {
    file = readRegularFile(profile / std::string(kLegacyKeyFileName), 16384);
  } catch (...) {
    throw ElectronKeyError(ElectronKeyErrorCode::noKeyFile);
  }
  Bytes password = keychainPassword(appName, secrets);
  try {
    core::SymmetricKey key = decryptKeyFile(file, password);
    core::wipeBytes(password);
    return key;
  } catch (...) {
    core::wipeBytes(password);
    throw;
  }
}

}  // namespace data_key

}  // namespace corvane::legacy
