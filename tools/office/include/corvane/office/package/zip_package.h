#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/error.h"

namespace corvane::office {

// A ZIP-based office file in memory: the part names in package order and the
// bytes of each part. Part bytes are held in std::string (any byte values);
// names are package-relative with "/" separators and no leading "/".
class ZipPackage {
 public:
  // The error of the ZIP reader; its message is a fixed Dutch text shown as
  // it is.
  class ZipError : public Error {
   public:
    explicit ZipError(const std::string& message) : Error(message), message_(message) {}
    const std::string& message() const noexcept { return message_; }

   private:
    std::string message_;
  };

  // What every caller accepts of outside archives.
  static constexpr std::size_t kMaxEntries = 5000;
  static constexpr std::uint64_t kMaxTotalUncompressed = 100ull * 1024 * 1024;

  // Reads an archive (stored and deflated entries, no ZIP64, no
  // encryption). The sizes an archive declares only bound the work: output
  // buffers grow while inflating and an entry that inflates past its
  // declared size is refused, so a forged header cannot make us allocate.
  static ZipPackage read(std::string_view data, std::size_t maxEntries = kMaxEntries,
                         std::uint64_t maxTotalUncompressed = kMaxTotalUncompressed);

  // The archive bytes: "[Content_Types].xml" first, then the other parts in
  // order; each part deflated when that is shorter, else stored.
  std::string write() const;

  // A new name is appended; an existing one keeps its place.
  void setEntry(const std::string& name, std::string bytes);
  // Removes the part (name and bytes together); no-op when absent.
  void removeEntry(const std::string& name);

  const std::string* data(const std::string& name) const;
  // The part decoded as UTF-8, invalid sequences replaced by U+FFFD.
  std::optional<std::string> text(const std::string& name) const;
  bool contains(const std::string& name) const { return entries_.count(name) != 0; }

  const std::vector<std::string>& names() const noexcept { return names_; }

 private:
  std::vector<std::string> names_;
  std::map<std::string, std::string> entries_;
};

// The standard reflected CRC-32 (polynomial 0xEDB88320) of ZIP and zlib.
std::uint32_t crc32Of(std::string_view bytes);

// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string repairedUTF8(std::string_view text);

}  // namespace corvane::office
