// Legacy Word documents (Word 97-2003): the main document text through the
// piece table of the WordDocument stream.

#include <algorithm>
#include <array>

#include "corvane/documents/compound_file.h"
#include "readers.h"
#include "text_util.h"

namespace corvane::documents::readers {

namespace {

class WordBinaryError : public Error {
 public:
  using Error::Error;
};

std::uint16_t u16(core::ByteView d, std::size_t at) {
  if (at + 2 > d.size()) throw WordBinaryError("de documentkop is afgebroken");
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t u32(core::ByteView d, std::size_t at) {
  if (at + 4 > d.size()) throw WordBinaryError("de documentkop is afgebroken");
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
         (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Windows-1252 in 0x80..0x9F (compressed pieces store 8-bit text).
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Word's special characters: paragraph and cell marks become line breaks
// and tabs, field codes are dropped while their shown results stay, and
// anchors of pictures and notes leave nothing.
class TextBuilder {
 public:
  // Pieces may all point at the same text, so what they add up to is bounded
  // by the characters wanted, not by the file.
  explicit TextBuilder(std::uint64_t limit) : limit_(limit) {}
  bool full() const noexcept { return written_ >= limit_; }

  void put(char32_t c) {
    switch (c) {
      case 0x13:
        ++fieldDepth_;
        inCode_.push_back(true);
        ++openCodes_;
        return;
      case 0x14:
        if (!inCode_.empty() && inCode_.back()) {
          inCode_.back() = false;
          --openCodes_;
        }
        return;
      case 0x15:
        if (!inCode_.empty()) {
          if (inCode_.back()) --openCodes_;
          inCode_.pop_back();
        }
        if (fieldDepth_ > 0) --fieldDepth_;
        return;
      default:
        break;
    }
    // Inside the code of any open field (counted, not searched for: fields
    // can nest as deep as the text is long).
    if (openCodes_ > 0) return;
    if (c != 0x07) lastWasCellMark_ = false;
    switch (c) {
      case 0x0D:
      case 0x0B:
      case 0x0C:
        emit('\n');
        return;
      case 0x07:
        // A cell mark ends a cell; a second one in a row ends the row.
        if (lastWasCellMark_) {
          if (!out_.empty() && out_.back() == '\t') out_.back() = '\n';
          lastWasCellMark_ = false;
          return;
        }
        emit('\t');
        lastWasCellMark_ = true;
        return;
      case 0x09:
        emit('\t');
        return;
      case 0x1E:
        emit(0x2011);
        return;
      case 0x1F:
        return;
      case 0xA0:
        emit(' ');
        return;
      default:
        if (c < 0x20) return;  // picture, footnote and object anchors
        emit(c);
    }
  }
  std::string take() { return std::move(out_); }

 private:
  void emit(char32_t c) {
    text::appendUTF8(out_, c);
    ++written_;
  }

  std::string out_;
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
  int fieldDepth_ = 0;
  bool lastWasCellMark_ = false;
  std::vector<bool> inCode_;
  std::size_t openCodes_ = 0;
};

// At most `limit` characters of the document.
std::string documentText(core::ByteView bytes, std::uint64_t limit) {
  const CompoundFile file(bytes);
  const auto word = file.stream("WordDocument");
  if (!word) throw WordBinaryError("het bestand bevat geen Word-document");
  const core::ByteView w(*word);
  if (u16(w, 0) != 0xA5EC) throw WordBinaryError("het Word-document heeft een onbekende kop");
  const std::uint16_t flags = u16(w, 0x0A);
  if (flags & 0x0100) throw WordBinaryError("het document is met een wachtwoord beveiligd");
  const auto table = file.stream((flags & 0x0200) ? "1Table" : "0Table");
  if (!table) throw WordBinaryError("de tekstindeling ontbreekt");
  const core::ByteView t(*table);
  const std::uint32_t ccpText = u32(w, 0x004C);
  const std::uint32_t fcClx = u32(w, 0x01A2);
  const std::uint32_t lcbClx = u32(w, 0x01A6);
  if (static_cast<std::uint64_t>(fcClx) + lcbClx > t.size()) throw WordBinaryError("de tekstindeling is afgebroken");
  std::size_t at = fcClx;
  const std::size_t end = static_cast<std::size_t>(fcClx) + lcbClx;
  while (at < end && t[at] == 0x01) {
    at += 3 + u16(t, at + 1);  // property modifiers, not needed for text
  }
  if (at >= end || t[at] != 0x02) throw WordBinaryError("de tekstindeling is beschadigd");
  const std::uint32_t lcb = u32(t, at + 1);
  at += 5;
  if (lcb < 4 || at + lcb > end) throw WordBinaryError("de tekstindeling is beschadigd");
  const std::size_t pieces = (lcb - 4) / 12;
  TextBuilder builder(limit);
  std::uint64_t produced = 0;
  for (std::size_t i = 0; i < pieces && produced < ccpText && !builder.full(); ++i) {
    const std::uint32_t cpStart = u32(t, at + i * 4);
    const std::uint32_t cpEnd = u32(t, at + (i + 1) * 4);
    if (cpEnd <= cpStart) continue;
    const std::size_t pcd = at + (pieces + 1) * 4 + i * 8;
    std::uint32_t fc = u32(t, pcd + 2);
    const bool compressed = (fc & 0x40000000U) != 0;
    const std::uint64_t count = std::min<std::uint64_t>(cpEnd - cpStart, ccpText - produced);
    if (compressed) {
      fc = (fc & ~0x40000000U) / 2;
      if (fc + count > w.size()) throw WordBinaryError("een tekststuk ligt buiten het document");
      for (std::uint64_t k = 0; k < count && !builder.full(); ++k) {
        const std::uint8_t b = w[fc + k];
        builder.put(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b);
      }
    } else {
      if (fc + count * 2 > w.size()) throw WordBinaryError("een tekststuk ligt buiten het document");
      for (std::uint64_t k = 0; k < count && !builder.full(); ++k) {
        char32_t c = u16(w, fc + k * 2);
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < count) {
          const char32_t low = u16(w, fc + (k + 1) * 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++k;
          }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          c = 0xFFFD;
        }
        builder.put(c);
      }
    }
    produced += count;
  }
  return builder.take();
}

}  // namespace

void readLegacyWord(core::ByteView bytes, Extraction& extraction) {
  std::string plain;
  const std::int64_t left = std::max<std::int64_t>(extraction.budget.charactersLeft(), 0);
  try {
    // One character past what the budget allows tells that there was more.
    plain = documentText(bytes, static_cast<std::uint64_t>(left) + 1);
  } catch (const LocalDocumentError& e) {
    throw unreadable(kOpenPrefix, e.message());
  } catch (const WordBinaryError& e) {
    throw unreadable(kOpenPrefix, e.what());
  }
  if (static_cast<std::int64_t>(text::scalarCount(plain)) > left) extraction.budget.noteDropped();
  std::string t = normalizedDocumentText(text::replaceAll(plain, "\r\n", "\n"));
  extraction.budget.takeTextPrefix(t);
  extraction.pages.push_back({1, LocalPageSource::office, std::move(t), std::nullopt, std::nullopt});
  extraction.warnings.emplace_back(kVisualNotReviewed);
}

}  // namespace corvane::documents::readers
