/*
 * Turns a set of named byte strings into a ZIP archive and back, entirely in memory. The package
 * keeps the bytes by name in entries_ and the insertion order in names_; setEntry() and
 * removeEntry() change both together. write() walks the names, packs each entry and builds the
 * central directory alongside, since the directory can only follow the last entry. read() goes the
 * other way: it finds the end record, follows the directory, checks each part's size and CRC and
 * stores it through setEntry(). Both directions use the same CRC and raw DEFLATE helpers, and
 * text() repairs broken UTF-8 on the way out.
 */
#include "corvane/office/package/zip_package.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace corvane::office {
namespace {

// ZIP fields are little-endian, so the low byte goes first: 0x04034B50 written through put32()
// becomes the bytes 50 4B 03 04. Bits above the lower sixteen are dropped.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Raw DEFLATE at zlib's default level; nothing when there is no shorter
// form worth having.
std::optional<std::string> deflated(std::string_view bytes) {
  // An empty entry is left to the caller to store as it is.
  if (bytes.empty()) return std::nullopt;
  z_stream zs{};
  // Negative window bits select raw DEFLATE without the zlib header and checksum. ZIP entries hold
  // exactly that, and inflated() must use the same -15 to read it.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  // deflateBound() gives the worst-case size, so a single deflate() call with Z_FINISH can
  // complete the stream. Any other result than Z_STREAM_END is treated as failure, and the caller
  // then stores the bytes unpacked.
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  // total_out is read before deflateEnd(), which releases the stream.
  const std::size_t produced = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END || produced == 0) return std::nullopt;
  out.resize(produced);
  return out;
}

// Bounds-checked little-endian reads over a view it does not own. Offsets come straight from the
// archive, so each access goes through need() and a bad offset ends in a ZipError rather than a
// read outside the data.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  std::uint32_t u16(std::size_t at) const {
    need(at, 2);
    return static_cast<std::uint32_t>(byte(at)) | static_cast<std::uint32_t>(byte(at + 1)) << 8;
  }
  std::uint32_t u32(std::size_t at) const {
    need(at, 4);
    return u16(at) | u16(at + 2) << 16;
  }
  void need(std::size_t at, std::size_t count) const {
    // Compares by subtraction, after checking that at lies within the data, because at + count
    // could wrap around for large values.
    if (at > data_.size() || count > data_.size() - at) throw ZipPackage::ZipError("ZIP-bestand is afgekapt.");
  }
  std::string_view slice(std::size_t at, std::size_t count) const {
    need(at, count);
    return data_.substr(at, count);
  }

 private:
  std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(data_[at]); }
  std::string_view data_;
};

// Inflates into a buffer that grows with the output and may never pass the
// size the directory recorded, so a small header cannot reserve a large
// buffer and a small entry cannot expand past what was counted.
std::string inflated(std::string_view compressed, std::uint64_t expected) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw ZipPackage::ZipError("Beschadigd ZIP-onderdeel.");
  std::string out;
  // Starts at no more than 64 KiB and roughly doubles on demand. With 200000 bytes expected the
  // buffer goes 65536, 131073, 200000.
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(expected, 64 * 1024)));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  zs.avail_in = static_cast<uInt>(compressed.size());
  int rc = Z_OK;
  while (true) {
    if (zs.total_out == out.size()) {
      if (out.size() >= expected) {
        // Full: one more byte would overrun the recorded size; probe whether
        // the stream still has output.
        char probe = 0;
        zs.next_out = reinterpret_cast<Bytef*>(&probe);
        zs.avail_out = 1;
        rc = inflate(&zs, Z_NO_FLUSH);
        // The probe byte was filled, so the stream holds more than the directory recorded.
        if (zs.avail_out == 0) rc = Z_DATA_ERROR;
        break;
      }
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(expected, out.size() * 2 + 1)));
    }
    // Recomputed on each pass because resize() may have moved the buffer.
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + zs.total_out);
    zs.avail_out = static_cast<uInt>(out.size() - zs.total_out);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
    // The input ran out while there was still room, so the stream is cut short. Without this exit
    // the loop would spin; the size check below then reports the damage.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && zs.avail_out != 0) break;
  }
  const std::uint64_t produced = zs.total_out;
  inflateEnd(&zs);
  if ((rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) || produced != expected)
    throw ZipPackage::ZipError("Beschadigd ZIP-onderdeel.");
  out.resize(static_cast<std::size_t>(produced));
  return out;
}

}  // namespace

// zlib's CRC-32 (the same polynomial), which works on several bytes at a
// time; fed in pieces so that parts beyond 4 GiB of uInt cannot overflow.
std::uint32_t crc32Of(std::string_view bytes) {
  // Calling crc32() with a null buffer returns the starting value. For empty input that is also
  // the result, 0.
  uLong c = crc32(0L, Z_NULL, 0);
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const auto piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    c = crc32(c, data, piece);
    data += piece;
    left -= piece;
  }
  return static_cast<std::uint32_t>(c);
}

// Copies valid UTF-8 unchanged and puts U+FFFD in place of what is not. The bytes E2 82 41 give
// one replacement for the broken pair E2 82, after which the letter A is kept.
std::string repairedUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    std::size_t len = 0;
    // Limits for the second byte only. The lead bytes E0, ED, F0 and F4 narrow them to shut out
    // overlong forms, surrogates and code points above U+10FFFF; later bytes use the full range 80
    // to BF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    // Not a possible lead byte: a stray continuation byte, C0, C1 or anything from F5 up.
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Replace the maximal valid prefix of a broken sequence by one U+FFFD.
    std::size_t k = 1;
    for (; k < len && i + k < n; ++k) {
      const unsigned char c = s[i + k];
      const unsigned char l = k == 1 ? lo : 0x80;
      const unsigned char h = k == 1 ? hi : 0xBF;
      if (c < l || c > h) break;
    }
    if (k == len) out.append(text.substr(i, len));
    else out += kReplacement;
    // k is at least 1, so the loop moves on, and the byte that broke the sequence is examined
    // again as a possible start.
    i += k;
  }
  return out;
}

// Replacing an existing entry keeps its place in the order; only a new name goes to the end.
void ZipPackage::setEntry(const std::string& name, std::string bytes) {
  const auto it = entries_.find(name);
  if (it == entries_.end()) {
    names_.push_back(name);
    entries_.emplace(name, std::move(bytes));
  } else {
    it->second = std::move(bytes);
  }
}

void ZipPackage::removeEntry(const std::string& name) {
  entries_.erase(name);
  names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
}

// Returns a pointer to the string held by the package, not a copy. It must not be used after
// removeEntry() for that name.
const std::string* ZipPackage::data(const std::string& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::string> ZipPackage::text(const std::string& name) const {
  const auto* bytes = data(name);
  if (bytes == nullptr) return std::nullopt;
  return repairedUTF8(*bytes);
}

std::string ZipPackage::write() const {
  std::vector<const std::string*> order;
  order.reserve(names_.size());
  // The content types part goes first and the rest follow in insertion order.
  for (const auto& n : names_)
    if (n == "[Content_Types].xml") order.push_back(&n);
  for (const auto& n : names_)
    if (n != "[Content_Types].xml") order.push_back(&n);

  std::string out;
  std::string central;
  std::uint32_t count = 0;
  for (const std::string* name : order) {
    const auto it = entries_.find(*name);
    if (it == entries_.end()) continue;
    const std::string& bytes = it->second;
    const std::uint32_t crc = crc32Of(bytes);
    const auto packed = deflated(bytes);
    // Deflate only when it is strictly shorter; otherwise the bytes are stored with method 0.
    const bool useDeflate = packed && packed->size() < bytes.size();
    const std::string& body = useDeflate ? *packed : bytes;
    const std::uint32_t method = useDeflate ? 8 : 0;
    // Taken before the local header is appended, because the directory must point at the header's
    // first byte.
    const auto offset = static_cast<std::uint32_t>(out.size());

    put32(out, 0x04034B50);
    put16(out, 20);
    // Flag bit 11 marks the name as UTF-8. The time and date fields below are constants, so the
    // clock has no influence on the output.
    put16(out, 0x0800);
    put16(out, method);
    put16(out, 0);
    put16(out, 0x5021);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(body.size()));
    put32(out, static_cast<std::uint32_t>(bytes.size()));
    put16(out, static_cast<std::uint32_t>(name->size()));
    put16(out, 0);
    out += *name;
    out += body;

    put32(central, 0x02014B50);
    put16(central, 20);
    put16(central, 20);
    put16(central, 0x0800);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x5021);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(body.size()));
    put32(central, static_cast<std::uint32_t>(bytes.size()));
    put16(central, static_cast<std::uint32_t>(name->size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += *name;
    ++count;
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, count);
  put16(out, count);
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

ZipPackage ZipPackage::read(std::string_view data, std::size_t maxEntries, std::uint64_t maxTotalUncompressed) {
  if (data.size() < 22) throw ZipError("Geen geldig ZIP-bestand.");
  const Reader in(data);
  std::optional<std::size_t> end;
  // The end record takes 22 bytes plus a comment of at most 65535, so it cannot start more than
  // 65557 bytes before the end.
  const std::size_t lowest = data.size() > 65557 ? data.size() - 65557 : 0;
  for (std::size_t p = data.size() - 22;; --p) {
    if (data.compare(p, 4, "PK\x05\x06") == 0) {
      end = p;
      break;
    }
    // Tested before the decrement, since p is unsigned and would wrap below zero.
    if (p == lowest) break;
  }
  if (!end) throw ZipError("Geen geldig ZIP-bestand.");
  const std::uint32_t records = in.u16(*end + 10);
  std::size_t p = in.u32(*end + 16);
  if (records > maxEntries) throw ZipError("Uitgepakte documentinhoud is te groot.");
  ZipPackage package;
  std::uint64_t total = 0;
  for (std::uint32_t r = 0; r < records; ++r) {
    if (in.u32(p) != 0x02014B50) throw ZipError("Beschadigde ZIP-inhoudsopgave.");
    const std::uint32_t flags = in.u16(p + 8);
    const std::uint32_t method = in.u16(p + 10);
    const std::uint32_t crc = in.u32(p + 16);
    const std::uint32_t compressedSize = in.u32(p + 20);
    const std::uint32_t size = in.u32(p + 24);
    const std::uint32_t nameLength = in.u16(p + 28);
    const std::uint32_t extraLength = in.u16(p + 30);
    const std::uint32_t commentLength = in.u16(p + 32);
    const std::uint32_t localOffset = in.u32(p + 42);
    const std::string name = repairedUTF8(in.slice(p + 46, nameLength));
    // Moves to the next record before any continue, so skipped folder entries do not stall the
    // walk.
    p += 46 + nameLength + extraLength + commentLength;
    if ((flags & 1u) != 0) throw ZipError("Versleutelde documenten worden niet ondersteund.");
    if (!name.empty() && name.back() == '/') continue;
    // Added up before anything is unpacked. The 64-bit total keeps the 32-bit sizes from wrapping,
    // and the limit holds for all parts together.
    total += size;
    if (total > maxTotalUncompressed) throw ZipError("Uitgepakte documentinhoud is te groot.");
    if (in.u32(localOffset) != 0x04034B50) throw ZipError("Beschadigd ZIP-onderdeel: " + name + ".");
    // The local header has its own name and extra lengths, which may differ from those in the
    // directory. With a header at 100, a name of 8 and no extra field, the data starts at 138.
    const std::size_t start = std::size_t{localOffset} + 30 + in.u16(localOffset + 26) + in.u16(localOffset + 28);
    const std::string_view stored = in.slice(start, compressedSize);
    std::string bytes;
    if (method == 8) {
      // A part of size 0 is not unpacked; its bytes stay empty, and the check below still requires
      // the matching CRC.
      if (size != 0) bytes = inflated(stored, size);
    } else if (method == 0) {
      bytes.assign(stored);
    } else {
      throw ZipError("Onbekende ZIP-compressie in " + name + ".");
    }
    // Applies to stored and deflated parts alike. When a name occurs twice, the later record
    // replaces the earlier one in setEntry().
    if (bytes.size() != size || crc32Of(bytes) != crc) throw ZipError("Beschadigd ZIP-onderdeel: " + name + ".");
    package.setEntry(name, std::move(bytes));
  }
  return package;
}

}  // namespace corvane::office
