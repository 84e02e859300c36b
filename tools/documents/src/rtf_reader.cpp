#include "rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "text_util.h"

namespace corvane::documents {

namespace {

constexpr int kMaxGroupDepth = 1000;

// Windows-1252 in 0x80..0x9F; the rest of the byte range is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

char32_t fromCodepage(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
  return b;
}

const std::set<std::string_view>& skippedDestinations() {
  static const std::set<std::string_view> set{
      "fonttbl", "colortbl", "stylesheet", "info", "pict", "objdata", "themedata", "colorschememapping",
      "datastore", "latentstyles", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnsdecl",
      "filetbl", "revtbl", "header", "footer", "headerl", "headerr", "headerf", "footerl", "footerr",
      "footerf", "fldinst", "bkmkstart", "bkmkend", "pgdsctbl", "mmathPr", "wgrffmtfilter", "listtext",
      "pnseclvl", "pntxta", "pntxtb", "userprops", "docvar", "shppict", "nonshppict", "xe", "tc", "footnote",
      "annotation", "atnid", "atnauthor", "private", "operator", "author", "title", "subject", "comment",
      "keywords", "company", "falt", "panose", "blipuid", "sp", "sn", "sv", "shpinst", "background"};
  return set;
}

struct Group {
  bool skip = false;
  int ucSkip = 1;
};

}  // namespace

std::string rtfPlainText(std::string_view in) {
  std::size_t pos = 0;
  while (pos < in.size() && (in[pos] == ' ' || in[pos] == '\r' || in[pos] == '\n' || in[pos] == '\t')) ++pos;
  if (in.substr(pos, 5) != "{\\rtf") throw RtfError("het bestand begint niet met een RTF-kop");

  std::string out;
  std::vector<Group> stack;
  stack.push_back({});
  int pendingSkip = 0;         // characters still to skip after \uN
  char16_t highSurrogate = 0;  // first half of a \u pair
  bool destinationNext = false;  // just after "{": the next word may name a destination
  bool ignorableNext = false;    // after "\*"

  const auto emit = [&](char32_t c) {
    if (stack.back().skip) return;
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    text::appendUTF8(out, c);
  };

  while (pos < in.size()) {
    const char c = in[pos];
    if (c == '{') {
      if (static_cast<int>(stack.size()) >= kMaxGroupDepth) throw RtfError("de groepen zijn te diep genest");
      stack.push_back(stack.back());
      destinationNext = true;
      ignorableNext = false;
      ++pos;
      continue;
    }
    if (c == '}') {
      if (stack.size() > 1) stack.pop_back();
      else break;
      destinationNext = false;
      ignorableNext = false;
      pendingSkip = 0;
      ++pos;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    if (c != '\\') {
      destinationNext = false;
      emit(static_cast<unsigned char>(c) < 0x80 ? static_cast<char32_t>(c) : fromCodepage(static_cast<unsigned char>(c)));
      ++pos;
      continue;
    }
    // A control word or symbol.
    ++pos;
    if (pos >= in.size()) break;
    const char s = in[pos];
    if (!((s >= 'a' && s <= 'z') || (s >= 'A' && s <= 'Z'))) {
      ++pos;
      const bool first = destinationNext;
      destinationNext = false;
      switch (s) {
        case '\\':
        case '{':
        case '}':
          emit(static_cast<char32_t>(s));
          break;
        case '~':
          emit(0xA0);
          break;
        case '_':
          emit(0x2011);
          break;
        case '-':
          break;
        case '*':
          if (first) {
            ignorableNext = true;
            destinationNext = true;
          }
          break;
        case '\'': {
          if (pos + 2 <= in.size()) {
            const std::string hex(in.substr(pos, 2));
            pos += 2;
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) emit(fromCodepage(static_cast<unsigned char>(v)));
          }
          break;
        }
        case '\r':
        case '\n':
          emit('\n');
          break;
        default:
          break;
      }
      continue;
    }
    const std::size_t wordStart = pos;
    while (pos < in.size() && ((in[pos] >= 'a' && in[pos] <= 'z') || (in[pos] >= 'A' && in[pos] <= 'Z'))) ++pos;
    const std::string_view word = in.substr(wordStart, pos - wordStart);
    bool hasParam = false;
    long param = 0;
    {
      const std::size_t numStart = pos;
      if (pos < in.size() && in[pos] == '-') ++pos;
      while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9' && pos - numStart < 11) ++pos;
      if (pos > numStart && !(pos == numStart + 1 && in[numStart] == '-')) {
        hasParam = true;
        param = std::strtol(std::string(in.substr(numStart, pos - numStart)).c_str(), nullptr, 10);
      } else {
        pos = numStart;
      }
    }
    if (pos < in.size() && in[pos] == ' ') ++pos;

    const bool first = destinationNext;
    destinationNext = false;
    if (first && (ignorableNext || skippedDestinations().count(word) > 0)) {
      // The whole group is a destination we do not show. An unknown
      // destination marked ignorable is skipped too, as readers must.
      stack.back().skip = true;
      ignorableNext = false;
      continue;
    }
    ignorableNext = false;
    if (word == "bin" && hasParam && param > 0) {
      pos += std::min<std::size_t>(static_cast<std::size_t>(param), in.size() - pos);
      continue;
    }
    if (word == "uc" && hasParam) {
      stack.back().ucSkip = static_cast<int>(std::clamp<long>(param, 0, 10));
      continue;
    }
    if (word == "u" && hasParam) {
      long v = param < 0 ? param + 65536 : param;
      const auto unit = static_cast<char16_t>(v & 0xFFFF);
      const int skip = stack.back().ucSkip;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate = unit;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (highSurrogate != 0) {
          emit(0x10000 + ((static_cast<char32_t>(highSurrogate) - 0xD800) << 10) + (unit - 0xDC00));
        }
        highSurrogate = 0;
      } else {
        highSurrogate = 0;
        emit(unit);
      }
      pendingSkip = skip;
      continue;
    }
    if (word == "par" || word == "line" || word == "row" || word == "sect" || word == "page") {
      emit('\n');
    } else if (word == "tab" || word == "cell") {
      emit('\t');
    } else if (word == "emdash") {
      emit(0x2014);
    } else if (word == "endash") {
      emit(0x2013);
    } else if (word == "bullet") {
      emit(0x2022);
    } else if (word == "lquote") {
      emit(0x2018);
    } else if (word == "rquote") {
      emit(0x2019);
    } else if (word == "ldblquote") {
      emit(0x201C);
    } else if (word == "rdblquote") {
      emit(0x201D);
    } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
      emit(' ');
    }
  }
  return out;
}

}  // namespace corvane::documents
