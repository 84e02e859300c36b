#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/error.h"

namespace corvane::core {

// A rejected version manifest. The message is a fixed Dutch sentence the
// updater shows to the user as it is.
class UpdateError : public Error {
 public:
  explicit UpdateError(const std::string& message) : Error(message) {}
  std::string message() const { return what(); }
};

// The verified content of an update manifest: which version is offered and
// the one package of the running build's architecture, whose address lies
// inside the trusted download folder.
class UpdateManifest {
 public:
  // A package may be exactly this large (1 GiB).
  static constexpr std::int64_t kMaximumSize = 1073741824;

  // The messages of UpdateError, in the order the checks run.
  static constexpr std::string_view kInvalidVersionMessage =
      "Het versiemanifest bevat geen geldige versie.";
  static constexpr std::string_view kMissingFileMessage =
      "Het updatebestand ontbreekt in het versiemanifest.";
  static constexpr std::string_view kUntrustedLocationMessage =
      "Het updatebestand gebruikt geen vertrouwde downloadlocatie.";
  static constexpr std::string_view kInvalidChecksumMessage =
      "De checksum van het updatebestand is ongeldig.";
  static constexpr std::string_view kTooLargeMessage =
      "Het updatebestand is groter dan toegestaan.";
  // verifyPackage(): the downloaded bytes are not the ones the manifest names.
  static constexpr std::string_view kPackageChecksumMismatchMessage =
      "De checksum van de gedownloade update klopt niet.";

  // Reads and checks the manifest bytes. `trustedBase` is the absolute
  // address of the download folder and must end in '/' (a base without it
  // trusts no address); `architecture` is "arm64" or "x64"; `platform` the
  // key under "platforms" ("darwin", "linux"). Throws UpdateError with one
  // of the messages above.
  static UpdateManifest verify(std::string_view data, std::string_view trustedBase,
                               std::string_view architecture,
                               std::string_view platform = "darwin");

  // -1, 0 or 1 as `a` is older than, equal to or newer than `b`. Leading
  // "v"/"V" and build information after "+" are ignored; a pre-release
  // ("-beta.1") is older than the release itself.
  static int compareVersions(std::string_view a, std::string_view b);

  // As written in the manifest, a leading "v" kept.
  const std::string& version() const noexcept { return version_; }
  const std::optional<std::string>& releaseDate() const noexcept { return releaseDate_; }
  // The package address, exactly as the manifest gives it.
  const std::string& url() const noexcept { return url_; }
  // 128 lower-case hexadecimal digits.
  const std::string& sha512() const noexcept { return sha512_; }
  // Bytes, when the manifest states a size.
  std::optional<std::int64_t> size() const noexcept { return size_; }

  // Checks a downloaded package against the manifest before anything uses
  // it: its SHA-512 and, when stated, its size. Throws UpdateError
  // (kPackageChecksumMismatchMessage, or kTooLargeMessage past kMaximumSize).
  void verifyPackage(const std::filesystem::path& file) const;

  friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;

 private:
  UpdateManifest() = default;

  std::string version_;
  std::optional<std::string> releaseDate_;
  std::string url_;
  std::string sha512_;
  std::optional<std::int64_t> size_;
};

}  // namespace corvane::core
