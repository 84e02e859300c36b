#include "chatmodel/math_segment.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace corvane::chatmodel {

namespace {

struct Delimiter {
  std::string_view open;
  std::string_view close;
  bool display;
};

constexpr Delimiter kDelimiters[] = {
    {"$$", "$$", true},
    {"\\[", "\\]", true},
    {"\\(", "\\)", false},
    {"$", "$", false},
};

// Byte offsets of the user-perceived character boundaries of `text`.
std::vector<std::size_t> characterBoundaries(std::string_view text) {
  std::vector<std::size_t> out;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status) && it) {
    it->setText(ut, status);
    if (U_SUCCESS(status)) {
      for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(static_cast<std::size_t>(b));
    }
  }
  utext_close(ut);
  if (out.empty() || out.back() != text.size()) {
    // Without ICU's answer, every byte boundary of a code point will do.
    out.clear();
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(i);
    }
  }
  return out;
}

}  // namespace

std::vector<MathSegment> MathSegment::parse(std::string_view text) {
  std::vector<MathSegment> segments;
  if (text.empty()) return segments;
  const std::vector<std::size_t> bounds = characterBoundaries(text);
  std::string buffer;
  auto flushText = [&] {
    if (buffer.empty()) return;
    segments.push_back({std::move(buffer), false, false, std::nullopt});
    buffer.clear();
  };

  std::size_t index = 0;  // index into bounds of the current position
  // Moves to `byte`. A formula or code span may end inside a character (a
  // delimiter followed by a combining mark): the rest of that character
  // becomes text, so nothing of the input is lost.
  auto advanceTo = [&](std::size_t byte) {
    while (index < bounds.size() && bounds[index] < byte) ++index;
    if (index < bounds.size() && bounds[index] > byte) buffer.append(text.substr(byte, bounds[index] - byte));
  };
  while (index + 1 < bounds.size()) {
    const std::size_t p = bounds[index];
    const std::string_view rest = text.substr(p);

    if (rest.front() == '`') {
      std::size_t run = 0;
      while (run < rest.size() && rest[run] == '`') ++run;
      const std::size_t close = rest.find(rest.substr(0, run), run);
      if (close != std::string_view::npos) {
        buffer.append(rest.substr(0, close + run));
        advanceTo(p + close + run);
        continue;
      }
    }
    if (rest.starts_with("\\$")) {
      buffer.append("\\$");
      advanceTo(p + 2);
      continue;
    }
    bool accepted = false;
    for (const Delimiter& d : kDelimiters) {
      if (!rest.starts_with(d.open)) continue;
      const std::size_t bodyStart = d.open.size();
      const std::size_t close = rest.find(d.close, bodyStart);
      if (close != std::string_view::npos && close > bodyStart) {
        const std::string_view body = rest.substr(bodyStart, close - bodyStart);
        if (d.display || body.find('\n') == std::string_view::npos) {
          flushText();
          const std::size_t end = close + d.close.size();
          segments.push_back({std::string(body), true, d.display, std::string(rest.substr(0, end))});
          advanceTo(p + end);
          accepted = true;
        }
      }
      break;  // only the first matching opening is tried
    }
    if (accepted) continue;
    buffer.append(text.substr(p, bounds[index + 1] - p));
    ++index;
  }
  flushText();
  return segments;
}

}  // namespace corvane::chatmodel
