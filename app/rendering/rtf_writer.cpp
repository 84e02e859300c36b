#include "rendering/rtf_writer.h"

#include <cmath>
#include <cstdint>

#include "corvane/core/web_link.h"

namespace corvane::rendering {

namespace {

// Reads one UTF-8 code point; invalid bytes become U+FFFD.
char32_t nextCodePoint(const std::string& text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t code = length == 1 ? byte : byte & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3F);
  }
  i += length;
  return code;
}

void appendUnit(std::string& out, std::uint16_t unit) {
  // \uN takes a signed 16-bit number.
  out += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + "?";
}

// Text of one run: RTF specials escaped, line feeds as line breaks inside
// the paragraph, tabs as \tab.
std::string escapeRtf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t code = nextCodePoint(text, i);
    if (code == '\\' || code == '{' || code == '}') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code == '\n') {
      out += "\\line ";
    } else if (code == '\t') {
      out += "\\tab ";
    } else if (code == '\r') {
      continue;
    } else if (code < 0x20) {
      continue;  // other control characters have no place in text
    } else if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x10000) {
      appendUnit(out, static_cast<std::uint16_t>(code));
    } else {
      const char32_t v = code - 0x10000;
      appendUnit(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      appendUnit(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

// A field instruction's quoted argument: quotes and backslashes escaped.
std::string quoteField(const std::string& url) {
  std::string quoted;
  for (char c : url) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return escapeRtf(quoted);
}

}  // namespace

std::string richRtf(const std::vector<RichRun>& runs) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0"
      "{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1\\fmodern\\fcharset0 Courier;}}"
      "{\\colortbl;\\red0\\green0\\blue238;}"
      "\\pard\\plain\\f0\\fs" +
      std::to_string(static_cast<int>(std::lround(RichRun::kStandardSize * 2))) + " ";
  for (const RichRun& run : runs) {
    if (!run.styled) {
      // The line feed between blocks starts a new paragraph.
      rtf += "\\par\n";
      continue;
    }
    std::string group = "{";
    group += run.monospace ? "\\f1" : "\\f0";
    group += "\\fs" + std::to_string(static_cast<int>(std::lround(run.pointSize * 2)));
    if (run.bold) group += "\\b";
    if (run.italic) group += "\\i";
    if (run.strike) group += "\\strike";
    group += " " + escapeRtf(run.text) + "}";
    // Pasted into a word processor, only a web or mail link may stay a link.
    if (core::isWebLink(run.link)) {
      group = "{\\field{\\*\\fldinst{HYPERLINK \"" + quoteField(run.link) + "\"}}{\\fldrslt{\\ul\\cf1" + group + "}}}";
    }
    rtf += group;
  }
  rtf += "}";
  return rtf;
}

}  // namespace corvane::rendering
