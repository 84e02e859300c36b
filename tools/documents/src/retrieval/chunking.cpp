// Cutting extracted text into retrieval chunks: paragraphs packed up to the
// chunk size, long paragraphs cut at sentence or word ends, a short overlap
// between neighbouring chunks of one page, and the page taken from the
// extractor's marker lines.

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <charconv>
#include <limits>

#include "corvane/documents/local_retrieval.h"
#include "retrieval/utf16_text.h"

namespace corvane::documents::LocalRetrieval {

namespace {

constexpr std::size_t kOverlap = 150;

char32_t at(std::u16string_view t, std::size_t i, std::size_t& width) noexcept {
  if (U16_IS_LEAD(t[i]) && i + 1 < t.size() && U16_IS_TRAIL(t[i + 1])) {
    width = 2;
    return U16_GET_SUPPLEMENTARY(t[i], t[i + 1]);
  }
  width = 1;
  return t[i];
}

// The paragraphs between matches of "\n\s*\n".
std::vector<std::u16string_view> paragraphs(std::u16string_view t) {
  std::vector<std::u16string_view> out;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'\n') {
      ++i;
      continue;
    }
    // The longest run of white space after this line feed; the match ends at
    // the last line feed inside it.
    std::size_t j = i + 1;
    std::size_t lastFeed = std::u16string_view::npos;
    while (j < t.size()) {
      std::size_t w = 1;
      const char32_t c = at(t, j, w);
      if (!utf16::isWhite(c)) break;
      if (c == U'\n') lastFeed = j;
      j += w;
    }
    if (lastFeed == std::u16string_view::npos) {
      i = j;
      continue;
    }
    out.push_back(t.substr(start, i - start));
    start = lastFeed + 1;
    i = lastFeed + 1;
  }
  out.push_back(t.substr(start));
  return out;
}

// Drops leading characters that are white space (a white space followed by
// a combining mark is a character of its own that is not white space).
std::u16string_view dropLeadingWhite(std::u16string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t w = 1;
    const char32_t c = at(t, i, w);
    if (!utf16::isWhite(c)) break;
    if (i + w < t.size()) {
      std::size_t w2 = 1;
      const char32_t next = at(t, i + w, w2);
      const auto gcb = u_getIntPropertyValue(static_cast<UChar32>(next), UCHAR_GRAPHEME_CLUSTER_BREAK);
      if (gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK) break;
    }
    i += w;
  }
  return t.substr(i);
}

bool startsWith(std::u16string_view t, std::u16string_view p) { return t.substr(0, p.size()) == p; }

struct Marker {
  std::size_t length = 0;  // units taken by the marker, its line feed included
  std::optional<std::int64_t> page;
};

// "^--- (?:Pagina|Afbeelding|Deel) (\d+) ---\n?"
std::optional<Marker> marker(std::u16string_view t) {
  if (!startsWith(t, u"--- ")) return std::nullopt;
  std::size_t i = 4;
  bool labelled = false;
  for (std::u16string_view label : {std::u16string_view(u"Pagina "), std::u16string_view(u"Afbeelding "),
                                    std::u16string_view(u"Deel ")}) {
    if (startsWith(t.substr(i), label)) {
      i += label.size();
      labelled = true;
      break;
    }
  }
  if (!labelled) return std::nullopt;
  const std::size_t digitsStart = i;
  bool ascii = true;
  while (i < t.size()) {
    std::size_t w = 1;
    const char32_t c = at(t, i, w);
    if (!u_isdigit(static_cast<UChar32>(c))) break;
    if (c < U'0' || c > U'9') ascii = false;
    i += w;
  }
  if (i == digitsStart || !startsWith(t.substr(i), u" ---")) return std::nullopt;
  Marker m;
  if (ascii) {
    std::string digits;
    for (std::size_t k = digitsStart; k < i; ++k) digits.push_back(static_cast<char>(t[k]));
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc() && ptr == digits.data() + digits.size()) m.page = value;
  }
  i += 4;
  if (i < t.size() && t[i] == u'\n') ++i;
  m.length = i;
  return m;
}

// Last start of `needle` that lies wholly within the window; -1 when none.
std::int64_t lastWithin(std::u16string_view window, std::u16string_view needle) {
  const std::size_t pos = window.rfind(needle);
  return pos == std::u16string_view::npos ? -1 : static_cast<std::int64_t>(pos);
}

std::vector<std::u16string_view> pieces(std::u16string_view text, std::size_t max) {
  if (text.size() <= max) return {text};
  std::vector<std::u16string_view> out;
  std::u16string_view rest = text;
  const auto half = static_cast<std::int64_t>(max / 2);
  while (rest.size() > max) {
    const std::u16string_view window = rest.substr(0, max);
    std::int64_t p = lastWithin(window, u". ");
    p = std::max(p, lastWithin(window, u"\n"));
    p = std::max(p, lastWithin(window, u"; "));
    const std::int64_t s = lastWithin(window, u" ");
    std::size_t cut = max;
    if (p > half) {
      cut = static_cast<std::size_t>(p + 1);
    } else if (s > half) {
      cut = static_cast<std::size_t>(s);
    } else if (U16_IS_LEAD(rest[max - 1]) && U16_IS_TRAIL(rest[max])) {
      cut = max - 1;  // never split a surrogate pair
    }
    out.push_back(utf16::trim(rest.substr(0, cut)));
    rest = utf16::trim(rest.substr(cut));
    if (rest.empty()) return out;
  }
  out.push_back(rest);
  return out;
}

// The ending of an emitted chunk carried into the next one: at most 150
// units of whole characters, starting after its first word break.
std::u16string overlapOf(std::u16string_view chunk) {
  if (chunk.size() <= kOverlap) return {};
  std::u16string_view tail = utf16::suffixWithin(chunk, kOverlap);
  std::size_t i = 0;
  while (i < tail.size()) {
    std::size_t w = 1;
    if (utf16::isWhite(at(tail, i, w))) {
      tail.remove_prefix(i + w);
      return std::u16string(tail);
    }
    i += w;
  }
  return std::u16string(tail);
}

}  // namespace

std::vector<LocalChunk> chunk(std::string_view text, const std::string& documentId, const std::string& fileName,
                              int maxCharacters) {
  const std::size_t max = static_cast<std::size_t>(std::max(maxCharacters, 1));
  const std::u16string source = utf16::fromUTF8(text);
  std::vector<LocalChunk> chunks;
  std::u16string buffer;
  std::optional<std::int64_t> page;

  auto emit = [&]() -> std::u16string_view {
    const std::u16string_view body = utf16::trim(buffer);
    if (body.empty()) return {};
    chunks.push_back(LocalChunk{documentId + "#" + std::to_string(chunks.size() + 1), documentId, fileName, page,
                                utf16::toUTF8(body)});
    return body;
  };

  for (std::u16string_view paragraph : paragraphs(source)) {
    std::u16string_view body = paragraph;
    const std::u16string_view lead = dropLeadingWhite(paragraph);
    if (auto m = marker(lead)) {
      emit();
      buffer.clear();
      page = m->page;
      body = lead.substr(m->length);
    }
    for (std::u16string_view piece : pieces(utf16::trim(body), max)) {
      if (piece.empty()) continue;
      if (!buffer.empty() && buffer.size() + piece.size() + 2 > max) {
        const std::u16string_view emitted = emit();
        buffer = overlapOf(emitted);
      }
      if (buffer.empty()) {
        buffer.assign(piece);
      } else {
        buffer.append(u"\n\n");
        buffer.append(piece);
      }
    }
  }
  emit();
  return chunks;
}

}  // namespace corvane::documents::LocalRetrieval
