#include "corvane/documents/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

#include "corvane/core/unicode.h"
#include "text_util.h"

namespace corvane::documents {

namespace {

std::string describe(ZipFailureKind kind, const std::string& detail) {
  switch (kind) {
    case ZipFailureKind::corrupt:
      return "Het ZIP-pakket is beschadigd (" + detail + ").";
    case ZipFailureKind::unsupported:
      return "Het ZIP-pakket gebruikt een niet-ondersteunde functie (" + detail + ").";
    case ZipFailureKind::tooLarge:
      return "Het onderdeel " + detail + " is te groot om te lezen.";
    case ZipFailureKind::notAZip:
      break;
  }
  return "Het bestand is geen geldig ZIP-pakket.";
}

std::uint16_t u16(const core::Bytes& d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t u32(const core::Bytes& d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
         (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::uint64_t u64(const core::Bytes& d, std::size_t at) {
  return static_cast<std::uint64_t>(u32(d, at)) | (static_cast<std::uint64_t>(u32(d, at + 4)) << 32);
}
std::int64_t narrow(std::uint64_t v) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(v, kMax));
}

// start + length within size, without overflow.
bool fits(std::uint64_t start, std::uint64_t length, std::uint64_t size) {
  return start <= size && length <= size - start;
}

const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

std::string decodeName(const core::Bytes& d, std::size_t at, std::size_t n, bool utf8Flag) {
  const std::string_view raw(reinterpret_cast<const char*>(d.data()) + at, n);
  std::string name;
  if (utf8Flag) {
    name = text::lossyUTF8(raw);
  } else if (core::isValidUTF8(raw)) {
    name = std::string(raw);
  } else {
    name = text::latin1ToUTF8(raw);
  }
  std::replace(name.begin(), name.end(), '\\', '/');
  const auto first = name.find_first_not_of('/');
  return first == std::string::npos ? std::string() : name.substr(first);
}

}  // namespace

ZipFailure::ZipFailure(ZipFailureKind kind, std::string detail)
    : TypedError(kind, describe(kind, detail)), detail_(std::move(detail)) {}

ZipArchive::ZipArchive(core::ByteView data, std::int64_t inflateBudget)
    : ZipArchive(std::make_shared<const core::Bytes>(data.begin(), data.end()), inflateBudget) {}

ZipArchive::ZipArchive(std::shared_ptr<const core::Bytes> data, std::int64_t inflateBudget)
    : data_(std::move(data)), budget_(std::make_shared<std::atomic<std::int64_t>>(inflateBudget)) {
  parse();
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.try_emplace(entries_[i].path, i);
}

void ZipArchive::parse() {
  const core::Bytes& d = *data_;
  const std::size_t length = d.size();
  if (length < 22) throw ZipFailure(ZipFailureKind::notAZip, "");
  std::optional<std::size_t> end;
  const std::size_t lowest = length - 22 > 65535 ? length - 22 - 65535 : 0;
  for (std::size_t p = length - 22 + 1; p-- > lowest;) {
    if (u32(d, p) == 0x06054b50U) {
      end = p;
      break;
    }
  }
  if (!end) throw ZipFailure(ZipFailureKind::notAZip, "");
  const std::size_t p = *end;
  std::uint64_t total = u16(d, p + 10);
  std::uint64_t dirSize = u32(d, p + 12);
  std::uint64_t dirOffset = u32(d, p + 16);
  if (total == 0xFFFF || dirSize == 0xFFFFFFFFU || dirOffset == 0xFFFFFFFFU) {
    if (p < 20 || u32(d, p - 20) != 0x07064b50U) throw ZipFailure(ZipFailureKind::corrupt, "ZIP64-verwijzing");
    const std::uint64_t record = u64(d, p - 20 + 8);
    if (!fits(record, 56, length) || u32(d, static_cast<std::size_t>(record)) != 0x06064b50U)
      throw ZipFailure(ZipFailureKind::corrupt, "ZIP64-einde");
    const auto r = static_cast<std::size_t>(record);
    total = u64(d, r + 32);
    if (total > kMaxZip64Entries) throw ZipFailure(ZipFailureKind::unsupported, "te veel onderdelen");
    dirSize = static_cast<std::uint64_t>(narrow(u64(d, r + 40)));
    dirOffset = static_cast<std::uint64_t>(narrow(u64(d, r + 48)));
  }
  if (!fits(dirOffset, dirSize, length)) throw ZipFailure(ZipFailureKind::corrupt, "centrale map");
  // Reserve for what the directory can hold, not for what it claims.
  entries_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, dirSize / 46 + 1)));
  std::size_t q = static_cast<std::size_t>(dirOffset);
  const std::uint64_t dirEnd = dirOffset + dirSize;
  while (q + 46 <= dirEnd && entries_.size() < total) {
    if (u32(d, q) != 0x02014b50U) throw ZipFailure(ZipFailureKind::corrupt, "centrale map");
    Entry e;
    e.flags = u16(d, q + 8);
    e.method = u16(d, q + 10);
    e.crc32 = u32(d, q + 16);
    std::uint64_t compressed = u32(d, q + 20);
    std::uint64_t uncompressed = u32(d, q + 24);
    const std::size_t n = u16(d, q + 28);
    const std::size_t m = u16(d, q + 30);
    const std::size_t k = u16(d, q + 32);
    std::uint64_t offset = u32(d, q + 42);
    const std::size_t next = q + 46 + n + m + k;
    if (next > length) throw ZipFailure(ZipFailureKind::corrupt, "centrale map");
    e.path = decodeName(d, q + 46, n, (e.flags & 0x0800) != 0);
    if (compressed == 0xFFFFFFFFU || uncompressed == 0xFFFFFFFFU || offset == 0xFFFFFFFFU) {
      std::size_t x = q + 46 + n;
      const std::size_t extraEnd = q + 46 + n + m;
      while (x + 4 <= extraEnd) {
        const std::uint16_t id = u16(d, x);
        const std::uint16_t size = u16(d, x + 2);
        if (id != 0x0001) {
          x += 4 + size;
          continue;
        }
        std::size_t v = x + 4;
        for (std::uint64_t* field : {&uncompressed, &compressed, &offset}) {
          if (*field == 0xFFFFFFFFU && v + 8 <= extraEnd) {
            *field = u64(d, v);
            v += 8;
          }
        }
        break;
      }
    }
    e.compressedSize = narrow(compressed);
    e.uncompressedSize = narrow(uncompressed);
    e.localHeaderOffset = narrow(offset);
    entries_.push_back(std::move(e));
    q = next;
  }
}

const ZipArchive::Entry* ZipArchive::entry(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (auto it = index_.find(std::string(path)); it != index_.end()) return &entries_[it->second];
  const std::string wanted = text::toLowerASCII(path);
  for (const auto& e : entries_)
    if (text::toLowerASCII(e.path) == wanted) return &e;
  return nullptr;
}

core::Bytes ZipArchive::data(const Entry& e) const {
  const core::Bytes& d = *data_;
  if (e.flags & 0x0001) throw ZipFailure(ZipFailureKind::unsupported, "versleuteld");
  if (e.uncompressedSize > kMaxEntrySize) throw ZipFailure(ZipFailureKind::tooLarge, e.path);
  if (e.localHeaderOffset < 0 || !fits(static_cast<std::uint64_t>(e.localHeaderOffset), 30, d.size()) ||
      u32(d, static_cast<std::size_t>(e.localHeaderOffset)) != 0x04034b50U)
    throw ZipFailure(ZipFailureKind::corrupt, "lokale kop van " + e.path);
  const auto local = static_cast<std::size_t>(e.localHeaderOffset);
  const std::uint64_t start = local + 30 + std::uint64_t{u16(d, local + 26)} + u16(d, local + 28);
  if (e.compressedSize < 0 || !fits(start, static_cast<std::uint64_t>(e.compressedSize), d.size()))
    throw ZipFailure(ZipFailureKind::corrupt, "gegevens van " + e.path);
  const std::uint8_t* source = d.data() + start;
  const auto sourceSize = static_cast<std::size_t>(e.compressedSize);

  // The declared size is only a claim: the buffer grows with what the data
  // really inflates to, and all entries of a document draw on one budget.
  // A failed read gives back what it took, so other entries stay readable.
  struct Lease {
    std::atomic<std::int64_t>& budget;
    std::int64_t taken = 0;
    bool kept = false;
    ~Lease() {
      if (!kept) budget.fetch_add(taken);
    }
  } lease{*budget_};
  const auto take = [&](std::int64_t bytes) {
    if (budget_->fetch_sub(bytes) < bytes) {
      budget_->fetch_add(bytes);
      throw ZipFailure(ZipFailureKind::tooLarge, e.path);
    }
    lease.taken += bytes;
  };

  core::Bytes out;
  if (e.method == 0) {
    take(static_cast<std::int64_t>(sourceSize));
    out.assign(source, source + sourceSize);
  } else if (e.method == 8) {
    if (e.uncompressedSize == 0) return {};
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw ZipFailure(ZipFailureKind::corrupt, "deflate in " + e.path);
    struct Closer {
      z_stream* z;
      ~Closer() { inflateEnd(z); }
    } closer{&z};
    const std::size_t limit = static_cast<std::size_t>(e.uncompressedSize) + 1;
    std::size_t capacity = std::min<std::size_t>(limit, std::max<std::size_t>(sourceSize * 4, 64 * 1024));
    take(static_cast<std::int64_t>(capacity));
    out.resize(capacity);
    z.next_in = const_cast<Bytef*>(source);
    z.avail_in = 0;
    std::size_t fed = 0;
    int rc = Z_OK;
    while (true) {
      if (z.avail_in == 0 && fed < sourceSize) {
        const std::size_t chunk = std::min<std::size_t>(sourceSize - fed, 1U << 30);
        z.next_in = const_cast<Bytef*>(source + fed);
        z.avail_in = static_cast<uInt>(chunk);
        fed += chunk;
      }
      const std::size_t written = z.total_out;
      if (written == out.size()) {
        if (out.size() >= limit) break;  // the spare byte was reached
        const std::size_t grown = std::min(limit, out.size() * 2);
        take(static_cast<std::int64_t>(grown - out.size()));
        out.resize(grown);
      }
      z.next_out = out.data() + z.total_out;
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - z.total_out, 1U << 30));
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) break;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw ZipFailure(ZipFailureKind::corrupt, "deflate in " + e.path);
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed >= sourceSize && z.avail_out > 0) {
        // Input ran out before the stream ended.
        if (z.total_out == 0) throw ZipFailure(ZipFailureKind::corrupt, "deflate in " + e.path);
        break;
      }
    }
    const std::size_t written = z.total_out;
    if (written == 0) throw ZipFailure(ZipFailureKind::corrupt, "deflate in " + e.path);
    if (written > static_cast<std::size_t>(e.uncompressedSize))
      throw ZipFailure(ZipFailureKind::corrupt, "lengte van " + e.path);
    budget_->fetch_add(static_cast<std::int64_t>(out.size() - written));
    lease.taken -= static_cast<std::int64_t>(out.size() - written);
    out.resize(written);
    out.shrink_to_fit();
  } else {
    throw ZipFailure(ZipFailureKind::unsupported, "compressiemethode " + std::to_string(e.method));
  }
  if (static_cast<std::int64_t>(out.size()) != e.uncompressedSize)
    throw ZipFailure(ZipFailureKind::corrupt, "lengte van " + e.path);
  if (crc32(out) != e.crc32) throw ZipFailure(ZipFailureKind::corrupt, "controlesom van " + e.path);
  lease.kept = true;
  return out;
}

std::optional<core::Bytes> ZipArchive::read(std::string_view path) const {
  const Entry* e = entry(path);
  if (e == nullptr) return std::nullopt;
  return data(*e);
}

bool ZipArchive::looksLikeZip(core::ByteView b) noexcept {
  return b.size() >= 4 && b[0] == 'P' && b[1] == 'K' && (b[2] == 3 || b[2] == 5);
}

std::uint32_t ZipArchive::crc32(core::ByteView bytes) noexcept {
  const auto& table = crcTable();
  std::uint32_t c = 0xFFFFFFFFU;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

}  // namespace corvane::documents
