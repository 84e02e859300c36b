/*
 * Each entry is written as a local header, its name and its data, while the matching central
 * directory record gathers in a second string that is appended after the last entry, followed by
 * the end record. The declared values and flags go into both headers alike, so an entry can
 * misstate its content but the two headers agree with each other. Offsets and compressed sizes
 * come from the bytes really written and cannot be overridden.
 */
#pragma once

// Builds small ZIP packages in memory for the tests, with room to lie about
// sizes and checksums the way damaged or hostile files do.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/documents/zip_archive.h"

namespace corvane::documents::testing {

struct ZipEntrySpec {
  ZipEntrySpec(std::string name_, std::string content_, bool deflate_ = true,
               std::optional<std::uint32_t> declaredSize_ = std::nullopt,
               std::optional<std::uint32_t> declaredCrc_ = std::nullopt, std::uint16_t flags_ = 0,
               std::uint16_t method_ = 0xFFFF)
      : name(std::move(name_)),
        content(std::move(content_)),
        deflate(deflate_),
        declaredSize(declaredSize_),
        declaredCrc(declaredCrc_),
        flags(flags_),
        method(method_) {}
  std::string name;
  std::string content;
  bool deflate = true;
  // Replaces only the uncompressed size; when empty, the length of `content` is written.
  std::optional<std::uint32_t> declaredSize;
  std::optional<std::uint32_t> declaredCrc;
  // Copied into both headers as given; no bit changes the data or the layout.
  std::uint16_t flags = 0;
  std::uint16_t method = 0xFFFF;  // override; 0xFFFF: from `deflate`
};

// Negative window bits give a bare deflate stream without zlib's header and trailer, as ZIP stores
// it. The buffer is sized by deflateBound, so a single Z_FINISH call can complete the stream.
// Empty input still yields two bytes.
inline std::string rawDeflate(const std::string& in) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, in.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Low byte first, as ZIP requires; bits above 16 are dropped. Through put32, 0x04034b50 becomes
// the bytes 50 4B 03 04.
inline void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

inline std::vector<std::uint8_t> makeZip(const std::vector<ZipEntrySpec>& entries, const std::string& comment = {}) {
  std::string out;
  std::string directory;
  for (const auto& e : entries) {
    const std::string data = e.deflate ? rawDeflate(e.content) : e.content;
    // An override changes the label alone: `deflate` true with method 0 writes compressed bytes
    // marked as stored.
    const std::uint16_t method = e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0);
    // The checksum covers the uncompressed content, whatever the method.
    const std::uint32_t crc = e.declaredCrc.value_or(
        ZipArchive::crc32({reinterpret_cast<const std::uint8_t*>(e.content.data()), e.content.size()}));
    const std::uint32_t size = e.declaredSize.value_or(static_cast<std::uint32_t>(e.content.size()));
    // Taken before the header is appended, so it points at the signature. After a first stored
    // entry "a.txt" of 10 bytes, the next offset is 30 + 5 + 10 = 45.
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, method);
    put16(out, 0);
    put16(out, 0);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += data;
    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, e.flags);
    put16(directory, method);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, crc);
    put32(directory, static_cast<std::uint32_t>(data.size()));
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(e.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += e.name;
  }
  // Must be read before the directory is appended, since the end record points at its start.
  const auto dirOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, dirOffset);
  put16(out, static_cast<std::uint32_t>(comment.size()));
  out += comment;
  return {out.begin(), out.end()};
}

// Passes the length explicitly, so zero bytes inside the string do not cut it short.
inline core::ByteView view(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace corvane::documents::testing
