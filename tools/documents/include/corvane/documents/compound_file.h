#pragma once

// Reader of the Compound File Binary container of legacy Office files, far
// enough to hand out the bytes of a named stream.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/documents/extraction.h"

namespace corvane::documents {

class CompoundFile {
 public:
  struct DirectoryEntry {
    std::string name;
    std::uint8_t type = 0;
    std::uint32_t startSector = 0;
    std::int64_t size = 0;
  };

  static bool isCompoundFile(core::ByteView bytes) noexcept;
  // Throws LocalDocumentError (unreadable) when the structure is broken.
  // The bytes must outlive the object.
  explicit CompoundFile(core::ByteView bytes);

  // The stream of that name (ignoring case), none when there is none.
  std::optional<core::Bytes> stream(std::string_view name) const;
  const std::vector<DirectoryEntry>& directory() const noexcept { return directory_; }
  int sectorSize() const noexcept { return sectorSize_; }

 private:
  core::Bytes readChain(core::ByteView source, const std::vector<std::uint32_t>& table, std::uint32_t start,
                        std::size_t sectorSize, std::int64_t wanted, bool readAll, std::size_t slotOffset,
                        bool mini) const;

  core::ByteView data_;
  int sectorSize_ = 512;
  std::uint32_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFAT_;
  core::Bytes miniStream_;
  std::vector<DirectoryEntry> directory_;
};

}  // namespace corvane::documents
