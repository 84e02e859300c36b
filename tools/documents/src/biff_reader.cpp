// Legacy Excel workbooks (BIFF8 in a compound file): sheet names and cell
// values, with the shared strings continued across records.

#include <cmath>
#include <cstring>
#include <map>

#include "corvane/documents/compound_file.h"
#include "legacy_workbook.h"
#include "text_util.h"

namespace corvane::documents::SpreadsheetReader {

namespace {

// One record: its type code and a view of the payload, without the four header bytes. The view
// points into the stream given to records(), so that stream must outlive it.
struct Record {
  std::uint16_t type;
  core::ByteView data;
};

constexpr std::uint16_t kBOF = 0x0809, kEOF = 0x000A, kFILEPASS = 0x002F, kBOUNDSHEET = 0x0085, kSST = 0x00FC,
                        kCONTINUE = 0x003C, kDIMENSIONS = 0x0200, kNUMBER = 0x0203, kRK = 0x027E, kMULRK = 0x00BD,
                        kLABELSST = 0x00FD, kLABEL = 0x0204, kRSTRING = 0x00D6, kBOOLERR = 0x0205, kFORMULA = 0x0006,
                        kSTRING = 0x0207;

// A read past the end gives 0 instead of failing, so a caller that must tell a short payload from
// a real 0 has to check the size itself. The same goes for u32().
std::uint16_t u16(core::ByteView d, std::size_t at) {
  return at + 2 <= d.size() ? static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8)) : 0;
}
std::uint32_t u32(core::ByteView d, std::size_t at) {
  return at + 4 <= d.size() ? static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
                                  (static_cast<std::uint32_t>(d[at + 2]) << 16) |
                                  (static_cast<std::uint32_t>(d[at + 3]) << 24)
                            : 0;
}
double f64(core::ByteView d, std::size_t at) {
  std::uint64_t bits = static_cast<std::uint64_t>(u32(d, at)) | (static_cast<std::uint64_t>(u32(d, at + 4)) << 32);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Splits the stream into records: two bytes of type, two of length, then the payload. A record
// that claims more bytes than are left ends the list, and what came before it is kept. With
// stopAtEOF the first kEOF is the last record, so the next substream stays out.
std::vector<Record> records(core::ByteView stream, std::size_t from, bool stopAtEOF) {
  std::vector<Record> out;
  std::size_t at = from;
  while (at + 4 <= stream.size()) {
    const std::uint16_t type = u16(stream, at);
    const std::uint16_t length = u16(stream, at + 2);
    if (at + 4 + length > stream.size()) break;
    out.push_back({type, stream.subspan(at + 4, length)});
    at += 4 + length;
    if (stopAtEOF && type == kEOF) break;
  }
  return out;
}

// Bit 1 tells whether the upper 30 bits are a signed integer or the top of a double; bit 0 asks
// for a division by 100. For example 0x1EF is 495: both bits are set, 495 >> 2 is 123, and the
// value is 1.23.
double rkValue(std::uint32_t rk) {
  double v;
  if (rk & 2) {
    // The cast to a signed type comes before the shift, so that negative integers keep their sign.
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // The flag bits are cleared and the low half of the double is zero: 0x3FF00000 gives 1.0.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCU) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100.0 : v;
}

// Reads a record and its continuations as one run of bytes. offset_ may rest at the end of a block
// until the next read moves on. Numbers and skipped bytes cross a border directly, whereas
// characters() must take a width byte there.
class Cursor {
 public:
  explicit Cursor(std::vector<core::ByteView> pieces) : pieces_(std::move(pieces)) {}

  std::optional<std::uint8_t> byte() {
    while (index_ < pieces_.size() && offset_ >= pieces_[index_].size()) {
      ++index_;
      offset_ = 0;
    }
    if (index_ >= pieces_.size()) return std::nullopt;
    return pieces_[index_][offset_++];
  }
  std::optional<std::uint32_t> integer(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const auto b = byte();
      if (!b) return std::nullopt;
      v |= static_cast<std::uint32_t>(*b) << (8 * i);
    }
    return v;
  }
  bool skip(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (!byte()) return false;
    return true;
  }
  // Characters, crossing into the next block with its new width byte.
  std::optional<std::string> characters(std::size_t count, bool wide, bool cross) {
    // The count is in UTF-16 units, and a surrogate pair may be split over two blocks, so the
    // units are gathered first and converted afterwards.
    std::u16string units;
    units.reserve(std::min<std::size_t>(count, 1 << 16));
    while (units.size() < count) {
      // The border is tested only while units are still wanted. Text that ends exactly with its
      // block therefore leaves the first byte of the next block alone.
      if (index_ < pieces_.size() && offset_ >= pieces_[index_].size()) {
        if (!cross) return std::nullopt;
        std::size_t next = index_ + 1;
        while (next < pieces_.size() && pieces_[next].empty()) ++next;
        if (next >= pieces_.size()) return std::nullopt;
        index_ = next;
        offset_ = 0;
        wide = (pieces_[index_][offset_++] & 1) != 0;
        continue;
      }
      if (index_ >= pieces_.size()) return std::nullopt;
      if (wide) {
        if (offset_ + 2 > pieces_[index_].size()) {
          // A character never straddles a block; treat as damage.
          return std::nullopt;
        }
        units.push_back(static_cast<char16_t>(pieces_[index_][offset_] | (pieces_[index_][offset_ + 1] << 8)));
        offset_ += 2;
      } else {
        // A narrow character is a unit whose high byte is 0: 0xE9 becomes U+00E9.
        units.push_back(pieces_[index_][offset_++]);
      }
    }
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t c = units[i];
      // Joins a pair into one code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // A half without its partner becomes U+FFFD.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      text::appendUTF8(out, c);
    }
    return out;
  }
  // Reads the header (unit count, option byte, optional sizes of two tails), then the text. The
  // tails are skipped so that the cursor stands at the next string, which in the shared table
  // follows directly. If a part is missing the result is nullopt.
  std::optional<std::string> string(bool richAndExtended, bool cross) {
    const auto count = integer(2);
    const auto options = byte();
    if (!count || !options) return std::nullopt;
    std::uint32_t runs = 0;
    std::uint32_t extended = 0;
    if (richAndExtended) {
      if (*options & 0x08) {
        const auto r = integer(2);
        if (!r) return std::nullopt;
        runs = *r;
      }
      if (*options & 0x04) {
        const auto e = integer(4);
        if (!e) return std::nullopt;
        extended = *e;
      }
    }
    auto text = characters(*count, (*options & 1) != 0, cross);
    if (!text) return std::nullopt;
    // A formatting run takes 4 bytes, so 2 runs and 10 extended bytes skip 18.
    if (!skip(static_cast<std::size_t>(runs) * 4 + extended)) return std::nullopt;
    return text;
  }

 private:
  std::vector<core::ByteView> pieces_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
};

// The first number is passed over; the second says how many strings follow. Cells refer to strings
// by position, so reading stops at the first damaged one: going on without it would shift the
// later indices.
std::vector<std::string> parseSST(std::vector<core::ByteView> pieces) {
  Cursor cursor(std::move(pieces));
  cursor.integer(4);
  const std::uint32_t unique = cursor.integer(4).value_or(0);
  std::vector<std::string> out;
  out.reserve(std::min<std::uint32_t>(unique, 1'000'000));
  while (out.size() < unique) {
    auto s = cursor.string(true, true);
    if (!s) break;
    out.push_back(std::move(*s));
  }
  return out;
}

// Numbers are kept as stored, dates too: no number formats or date system
// are read, so a date cell reads as its serial day number.
void parseSheet(core::ByteView stream, std::uint32_t position, const std::vector<std::string>& shared, Sheet& sheet,
                ExtractionBudget* budget) {
  // A position outside the stream leaves the sheet empty; the caller still lists it by name.
  if (position >= stream.size()) return;
  const auto list = records(stream, position, true);
  // The cell of a formula whose text result is still to come in a kSTRING record.
  std::optional<std::pair<std::int64_t, std::int64_t>> pendingFormula;
  const auto put = [&](core::ByteView d, Cell cell) {
    return sheet.setCell(u16(d, 0), u16(d, 2), std::move(cell), budget);
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& r = list[i];
    const core::ByteView d = r.data;
    bool ok = true;
    switch (r.type) {
      case kDIMENSIONS:
        if (d.size() >= 14) {
          const std::uint32_t firstRow = u32(d, 0);
          const std::uint32_t afterRow = u32(d, 4);
          const std::uint16_t firstColumn = u16(d, 8);
          const std::uint16_t afterColumn = u16(d, 10);
          // The end row and column are exclusive in the file but inclusive in CellRange: 0 and 10
          // become rows 0 to 9. An empty or reversed range is ignored.
          if (firstRow < afterRow && firstColumn < afterColumn)
            sheet.range = CellRange{firstRow, firstColumn, static_cast<std::int64_t>(afterRow) - 1, afterColumn - 1};
        }
        break;
      case kNUMBER:
        if (d.size() >= 14) ok = put(d, f64(d, 6));
        break;
      case kRK:
        if (d.size() >= 10) ok = put(d, rkValue(u32(d, 6)));
        break;
      case kMULRK:
        if (d.size() >= 6) {
          const std::uint16_t row = u16(d, 0);
          const std::uint16_t first = u16(d, 2);
          // Each cell takes 6 bytes, a format index and an RK number, and the final 2 bytes of the
          // record are not a cell. With 24 bytes the loop runs for at = 4, 10 and 16, so three
          // columns.
          for (std::size_t at = 4, k = 0; at + 6 <= d.size() - 2 && ok; at += 6, ++k) {
            const std::int64_t column = first + static_cast<std::int64_t>(k);
            if (column >= kMaxColumns) continue;
            ok = sheet.setCell(row, column, rkValue(u32(d, at + 2)), budget);
          }
        }
        break;
      case kLABELSST:
        if (d.size() >= 10) {
          const std::uint32_t index = u32(d, 6);
          if (index < shared.size()) ok = put(d, shared[index]);
        }
        break;
      case kLABEL:
      case kRSTRING:
        if (d.size() >= 6) {
          Cursor c({d.subspan(6)});
          if (auto s = c.string(false, false)) ok = put(d, std::move(*s));
        }
        break;
      case kBOOLERR:
        if (d.size() >= 8) {
          // Byte 7 tells an error code from a boolean; byte 6 holds either one.
          if (d[7] != 0) {
            ok = put(d, ErrorCode{d[6]});
          } else {
            ok = put(d, d[6] != 0);
          }
        }
        break;
      case kFORMULA:
        if (d.size() >= 14) {
          // The 8 result bytes are a double unless the last two are 0xFFFF. In that case byte 6
          // gives the kind: text, boolean, error, or otherwise an empty string.
          if (d[12] == 0xFF && d[13] == 0xFF) {
            switch (d[6]) {
              case 2:
                ok = put(d, ErrorCode{d[8]});
                break;
              case 1:
                ok = put(d, d[8] != 0);
                break;
              case 0:
                pendingFormula = std::make_pair(u16(d, 0), u16(d, 2));
                break;
              default:
                ok = put(d, std::string());
            }
          } else {
            ok = put(d, f64(d, 6));
          }
        }
        break;
      case kSTRING:
        // A string record without a waiting formula is ignored, and the reset below keeps a
        // formula from receiving a second one.
        if (pendingFormula) {
          std::vector<core::ByteView> pieces{d};
          while (i + 1 < list.size() && list[i + 1].type == kCONTINUE) pieces.push_back(list[++i].data);
          Cursor c(std::move(pieces));
          if (auto s = c.string(false, true))
            ok = sheet.setCell(pendingFormula->first, pendingFormula->second, std::move(*s), budget);
        }
        pendingFormula.reset();
        break;
      case kEOF:
        i = list.size();
        break;
      default:
        break;
    }
    if (!ok) break;
  }
  settleSheetRange(sheet);
}

}  // namespace

// Only the container is recognised here. A compound file without a workbook stream passes too, and
// readLegacyWorkbook() then refuses it.
bool isLegacyWorkbook(core::ByteView bytes) noexcept { return CompoundFile::isCompoundFile(bytes); }

// Works in two passes. The globals at the start of the stream give the shared strings and the
// sheet positions; the sheets follow afterwards, because their cells need the complete string
// table.
std::vector<Sheet> readLegacyWorkbook(core::ByteView bytes, ExtractionBudget* budget) {
  const CompoundFile file(bytes);
  auto stream = file.stream("Workbook");
  if (!stream) stream = file.stream("Book");
  if (!stream) {
    throw LocalDocumentError("Dit oude Office-bestand bevat geen Excel-werkmap.", LocalDocumentErrorCode::unreadable);
  }
  // The record lists are views into *stream, which must stay alive until the last sheet is read.
  const core::ByteView s(*stream);
  const auto globals = records(s, 0, true);
  if (globals.empty() || globals[0].type != kBOF || globals[0].data.size() < 2 || u16(globals[0].data, 0) != 0x0600) {
    throw LocalDocumentError(
        "Deze Excel-werkmap is ouder dan Excel 97 en kan niet lokaal worden gelezen. Sla hem op als XLSX.",
        LocalDocumentErrorCode::unsupported);
  }
  std::vector<std::string> shared;
  std::vector<std::pair<std::uint32_t, std::string>> sheets;
  for (std::size_t i = 0; i < globals.size(); ++i) {
    const auto& r = globals[i];
    if (r.type == kFILEPASS) {
      throw LocalDocumentError("Deze Excel-werkmap is met een wachtwoord beveiligd en kan niet worden gelezen.",
                               LocalDocumentErrorCode::unreadable);
    }
    if (r.type == kSST) {
      std::vector<core::ByteView> pieces{r.data};
      while (i + 1 < globals.size() && globals[i + 1].type == kCONTINUE) pieces.push_back(globals[++i].data);
      shared = parseSST(std::move(pieces));
    } else if (r.type == kBOUNDSHEET) {
      const std::uint32_t position = u32(r.data, 0);
      const std::uint8_t type = r.data.size() >= 6 ? r.data[5] : 0;
      // Type 0 is a worksheet; the other types, such as charts, are left out.
      if (type != 0 || r.data.size() < 8) continue;
      const std::size_t count = r.data[6];
      const bool wide = (r.data[7] & 1) != 0;
      // The name starts at byte 8 and count is in units: 5 wide units need a record of 18 bytes.
      if (8 + count * (wide ? 2 : 1) > r.data.size()) continue;
      Cursor c({r.data.subspan(8)});
      if (auto name = c.characters(count, wide, false)) sheets.emplace_back(position, std::move(*name));
    } else if (r.type == kEOF) {
      break;
    }
  }
  std::vector<Sheet> out;
  for (auto& [position, name] : sheets) {
    Sheet sheet;
    sheet.name = std::move(name);
    parseSheet(s, position, shared, sheet, budget);
    out.push_back(std::move(sheet));
    // The sheet on which the budget ran out is kept with the cells it got; the sheets after it are
    // dropped.
    if (budget != nullptr && budget->exhausted()) break;
  }
  return out;
}

}  // namespace corvane::documents::SpreadsheetReader
