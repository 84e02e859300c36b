#pragma once

// Reader of a ZIP package held whole in memory (Office Open XML and
// OpenDocument files): the central directory, stored and DEFLATE entries,
// ZIP64, checked against the declared length and CRC-32.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/error.h"

namespace corvane::documents {

enum class ZipFailureKind { corrupt, unsupported, tooLarge, notAZip };

// Every failure of the reader; what() is the Dutch message for the user.
class ZipFailure : public TypedError<ZipFailureKind> {
 public:
  ZipFailure(ZipFailureKind kind, std::string detail);
  const std::string& detail() const noexcept { return detail_; }

 private:
  std::string detail_;
};

class ZipArchive {
 public:
  struct Entry {
    std::string path;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::int64_t compressedSize = 0;
    std::int64_t uncompressedSize = 0;
    std::int64_t localHeaderOffset = 0;
  };

  static constexpr std::int64_t kMaxEntrySize = 536'870'912;
  static constexpr std::uint64_t kMaxZip64Entries = 100'000;

  // Copies the bytes. `inflateBudget` bounds the bytes that all entries read
  // from this archive (and its copies) may inflate to together.
  explicit ZipArchive(core::ByteView data, std::int64_t inflateBudget = 512LL * 1024 * 1024);
  explicit ZipArchive(std::shared_ptr<const core::Bytes> data, std::int64_t inflateBudget = 512LL * 1024 * 1024);

  const std::vector<Entry>& entries() const noexcept { return entries_; }
  // One leading slash dropped; exact path first, then ignoring ASCII case.
  const Entry* entry(std::string_view path) const;
  // The uncompressed bytes of an entry of this archive.
  core::Bytes data(const Entry& entry) const;
  // Convenience: the bytes of the named entry, none when it is absent.
  std::optional<core::Bytes> read(std::string_view path) const;
  std::int64_t inflateBudgetLeft() const noexcept { return budget_->load(); }

  static bool looksLikeZip(core::ByteView bytes) noexcept;
  static std::uint32_t crc32(core::ByteView bytes) noexcept;

 private:
  void parse();

  std::shared_ptr<const core::Bytes> data_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  std::shared_ptr<std::atomic<std::int64_t>> budget_;
};

}  // namespace corvane::documents
