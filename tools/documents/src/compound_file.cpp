/*
 * Opens an OLE compound file, the container of old Office documents, and returns the bytes of a
 * stream by name. The constructor builds its tables in a fixed order, as each needs an earlier
 * one: the list of FAT sectors, the FAT, the directory, then the mini stream and its own table.
 * stream() searches that directory and leaves the copying to readChain(), which follows sector
 * numbers through a table. Damage surfaces as a LocalDocumentError, from the constructor as well
 * as from stream().
 */
#include "corvane/documents/compound_file.h"

#include <algorithm>

#include "text_util.h"

namespace corvane::documents {

namespace {

// Sector numbers from this value up end a chain; 0xFFFFFFFF marks an unused slot.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

[[noreturn]] void broken() {
  throw LocalDocumentError("Dit oude Office-bestand is beschadigd of geen geldig Excel-bestand.",
                           LocalDocumentErrorCode::unreadable);
}

// A file that has the form, but whose sector chain returns to a sector it
// passed: it is damaged, whatever it was meant to be.
[[noreturn]] void looping() {
  throw LocalDocumentError("Dit oude Office-bestand is beschadigd: een reeks sectoren erin loopt in een kring terug, "
                           "dus het kan niet worden gelezen.",
                           LocalDocumentErrorCode::unreadable);
}

// Neither this reader nor u32() checks bounds: the caller must know that the bytes are there.
std::uint16_t u16(core::ByteView d, std::size_t at) { return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8)); }
std::uint32_t u32(core::ByteView d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
         (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

std::string utf16le(core::ByteView d, std::size_t at, std::size_t bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    char32_t c = u16(d, at + i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes) {
      const char32_t low = u16(d, at + i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    text::appendUTF8(out, c);
  }
  return out;
}

}  // namespace

bool CompoundFile::isCompoundFile(core::ByteView b) noexcept {
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // The header takes 512 bytes, so after this check the constructor can read its fixed header
  // offsets without further tests.
  return b.size() >= 512 && std::equal(std::begin(kSignature), std::end(kSignature), b.begin());
}

// With readAll the chain runs to its end mark. Otherwise it stops once `wanted` bytes are there
// and the surplus is cut: 100 bytes in 64-byte sectors take two sectors, 128 bytes, trimmed to
// 100. slotOffset is 1 for the file itself, where the header fills the first slot, and 0 for the
// mini stream.
core::Bytes CompoundFile::readChain(core::ByteView source, const std::vector<std::uint32_t>& table, std::uint32_t start,
                                    std::size_t sectorSize, std::int64_t wanted, bool readAll, std::size_t slotOffset,
                                    bool mini) const {
  core::Bytes out;
  // The wanted size comes from the file, so the reservation is capped at what the source can hold.
  if (!readAll) out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(wanted, 0),
                                                                            static_cast<std::int64_t>(source.size()))));
  // A chain visits each sector at most once: the table may be far longer
  // than the file has sectors (every FAT sector listed may be the same one),
  // so a loop is caught where it closes, and a chain never holds more
  // sectors than the source.
  std::vector<bool> visited(table.size());
  std::uint32_t sector = start;
  while (sector < kEndOfChain) {
    if (sector >= table.size()) broken();
    if (visited[sector]) looping();
    visited[sector] = true;
    const std::size_t from = (static_cast<std::size_t>(sector) + slotOffset) * sectorSize;
    std::size_t to = from + sectorSize;
    // The mini stream is cut to its declared size, so its last sector may be short. A sector of
    // the file itself must be whole.
    if (to > source.size()) {
      if (!mini || from >= source.size()) broken();
      to = source.size();
    }
    out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(from), source.begin() + static_cast<std::ptrdiff_t>(to));
    if (!readAll && static_cast<std::int64_t>(out.size()) >= wanted) break;
    sector = table[sector];
  }
  if (!readAll) {
    if (static_cast<std::int64_t>(out.size()) < wanted) broken();
    out.resize(static_cast<std::size_t>(wanted));
  }
  return out;
}

CompoundFile::CompoundFile(core::ByteView d) : data_(d) {
  if (!isCompoundFile(d)) broken();
  const std::uint16_t shift = u16(d, 0x1E);
  // Sectors are 512 or 4096 bytes. The 6 stands for mini sectors of 64 bytes, the size that
  // stream() passes on.
  if ((shift != 9 && shift != 12) || u16(d, 0x20) != 6) broken();
  sectorSize_ = 1 << shift;
  const std::size_t size = static_cast<std::size_t>(sectorSize_);
  const std::size_t sectorCount = d.size() / size;
  const std::uint32_t fatSectors = u32(d, 0x2C);
  if (fatSectors > sectorCount + 1) broken();
  const std::uint32_t firstDirectory = u32(d, 0x30);
  miniCutoff_ = u32(d, 0x38);
  const std::uint32_t firstMiniFAT = u32(d, 0x3C);
  std::uint32_t difat = u32(d, 0x44);

  std::vector<std::uint32_t> fatList;
  // The header lists the first 109 FAT sectors. Further ones stand in a chain of sectors whose
  // last 4 bytes name the next.
  for (int i = 0; i < 109; ++i) {
    const std::uint32_t s = u32(d, 0x4C + static_cast<std::size_t>(i) * 4);
    if (s < kEndOfChain) fatList.push_back(s);
  }
  std::size_t steps = 0;
  while (difat < kEndOfChain) {
    // More steps than the file has sectors means that the chain loops.
    if (++steps > sectorCount + 1) broken();
    const std::size_t from = (static_cast<std::size_t>(difat) + 1) * size;
    if (from + size > d.size()) broken();
    for (std::size_t i = 0; i + 1 < size / 4; ++i) {
      const std::uint32_t s = u32(d, from + i * 4);
      if (s < kEndOfChain) fatList.push_back(s);
    }
    difat = u32(d, from + size - 4);
  }
  if (fatList.size() < fatSectors) broken();
  fat_.reserve(static_cast<std::size_t>(fatSectors) * (size / 4));
  for (std::uint32_t i = 0; i < fatSectors; ++i) {
    const std::size_t from = (static_cast<std::size_t>(fatList[i]) + 1) * size;
    if (from + size > d.size()) broken();
    for (std::size_t k = 0; k < size / 4; ++k) fat_.push_back(u32(d, from + k * 4));
  }

  core::Bytes dir;
  if (firstDirectory < kEndOfChain) dir = readChain(d, fat_, firstDirectory, size, 0, true, 1, false);
  for (std::size_t at = 0; at + 128 <= dir.size(); at += 128) {
    DirectoryEntry e;
    std::size_t nameBytes = u16(dir, at + 0x40);
    // The length includes the closing zero: "Workbook" is stored as 18 bytes and read as 16.
    // Larger values count as 64, which keeps the read inside the name field.
    if (nameBytes > 63) nameBytes = 64;
    nameBytes = nameBytes >= 2 ? nameBytes - 2 : 0;
    e.name = utf16le(dir, at, nameBytes);
    e.type = dir[at + 0x42];
    e.startSector = u32(dir, at + 0x74);
    e.size = u32(dir, at + 0x78);
    directory_.push_back(std::move(e));
  }
  // Entry 0 must be the root, because its chain holds the mini stream.
  if (directory_.empty() || directory_[0].type != 5) broken();
  const auto& root = directory_[0];
  if (root.startSector != kEndOfChain) miniStream_ = readChain(d, fat_, root.startSector, size, root.size, false, 1, false);
  if (firstMiniFAT != kEndOfChain) {
    const auto bytes = readChain(d, fat_, firstMiniFAT, size, 0, true, 1, false);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) miniFAT_.push_back(u32(bytes, i));
  }
}

std::optional<core::Bytes> CompoundFile::stream(std::string_view name) const {
  const std::string wanted = text::toLowerASCII(name);
  for (const auto& e : directory_) {
    // Type 2 is a stream. Storages are not taken into account: the first match in directory order
    // wins.
    if (e.type != 2 || text::toLowerASCII(e.name) != wanted) continue;
    // A stream without a chain is fine when it is empty; with a size above 0 it is damage.
    if (e.startSector >= kEndOfChain) {
      if (e.size == 0) return core::Bytes{};
      broken();
    }
    if (e.size < miniCutoff_) return readChain(miniStream_, miniFAT_, e.startSector, 64, e.size, false, 0, true);
    return readChain(data_, fat_, e.startSector, static_cast<std::size_t>(sectorSize_), e.size, false, 1, false);
  }
  return std::nullopt;
}

}  // namespace corvane::documents
