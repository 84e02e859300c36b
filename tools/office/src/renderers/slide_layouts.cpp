// What a presentation says about itself without drawing it: its slide
// layouts for the script writer, and the small text helpers the slide
// drawing and its warnings share. Here, in the office module proper, so
// listing layouts never loads the drawing library.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>

#include <re2/re2.h>

#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/slide_renderer.h"
#include "renderers/package_patterns.h"

namespace corvane::office {

// Turns slide layouts into one line of text: layoutCatalogue picks the layout parts from the
// package, sorts them with partNumberPrecedes and lists each as index, name and placeholder kinds.
// The order compares the number formed by all digits in a part name, so slideLayout2 comes before
// slideLayout10, which plain string order would reverse; a name without digits or with a number
// beyond 64 bits counts as 0. slideSnippet stands apart and shortens slide text to one line.
bool partNumberPrecedes(const std::string& a, const std::string& b) {
  auto number = [](const std::string& name) -> std::uint64_t {
    std::string digits;
    for (const char c : name)
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
    return value;
  };
  return number(a) < number(b);
}

// Blank text gives an empty string, which drawTextBody uses as its test for nothing to draw.
std::string slideSnippet(const std::string& text) {
  // Line and paragraph separators (U+2028, U+2029) are white space too.
  std::string spaced = text;
  // std::isspace sees one byte at a time, so these separators, three bytes each in UTF-8, must
  // become plain spaces first.
  for (const char* separator : {"\u2028", "\u2029"})
    for (std::size_t at; (at = spaced.find(separator)) != std::string::npos;) spaced.replace(at, 3, " ");
  std::string collapsed;
  bool space = false;
  for (const char c : spaced) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    if (space && !collapsed.empty()) collapsed += ' ';
    space = false;
    collapsed += c;
  }
  std::size_t end = 0;
  // Counts characters, not bytes: a byte of the form 10xxxxxx continues the character before it,
  // so the cut does not split one.
  for (int count = 0; end < collapsed.size() && count < 60; ++count) {
    ++end;
    while (end < collapsed.size() && (static_cast<unsigned char>(collapsed[end]) & 0xC0) == 0x80) ++end;
  }
  return collapsed.substr(0, end);
}

std::optional<std::string> layoutCatalogue(std::string_view pptxBytes) {
  try {
    const auto package = ZipPackage::read(pptxBytes, ZipPackage::kMaxEntries, ZipPackage::kMaxTotalUncompressed);
    static const RE2::Options& options = renderers::packagePatternOptions();
    static const RE2 layoutName(R"(ppt/slideLayouts/slideLayout\d+\.xml)", options);
    std::vector<std::string> layouts;
    for (const auto& name : package.names())
      if (RE2::FullMatch(name, layoutName)) layouts.push_back(name);
    if (layouts.empty()) return std::nullopt;
    // The position in this order becomes the index that is printed, so the sort must come before
    // the numbering.
    std::stable_sort(layouts.begin(), layouts.end(), partNumberPrecedes);
    static const std::map<std::string, std::string> kinds = {
        {"title", "titel"}, {"ctrTitle", "titel"}, {"subTitle", "ondertitel"}, {"body", "tekst"},
        {"pic", "afbeelding"}, {"chart", "grafiek"}, {"tbl", "tabel"},        {"obj", "inhoud"}};
    static const RE2 namePattern(R"re(<p:cSld[^>]*\sname="([^"]*)")re", options);
    static const RE2 placeholderPattern(R"re(<p:ph\b([^>]*)/?>)re", options);
    static const RE2 typePattern(R"re(\stype="([^"]+)")re", options);
    std::vector<std::string> entries;
    for (std::size_t index = 0; index < layouts.size(); ++index) {
      const std::string text = package.text(layouts[index]).value_or("");
      std::string name;
      // The index counts from 0 and this fallback name from 1: a first layout without a name reads
      // "0: Lay-out 1".
      if (!RE2::PartialMatch(text, namePattern, &name) || name.empty()) name = "Lay-out " + std::to_string(index + 1);
      std::vector<std::string> found;
      re2::StringPiece rest(text);
      for (std::string attributes; RE2::FindAndConsume(&rest, placeholderPattern, &attributes);) {
        std::string type;
        // A placeholder without a type counts as body and is listed as "tekst"; a type that kinds
        // does not know is listed as written.
        if (!RE2::PartialMatch(attributes, typePattern, &type)) type = "body";
        if (type == "dt" || type == "ftr" || type == "sldNum" || type == "hdr") continue;
        if (auto kind = kinds.find(type); kind != kinds.end()) type = kind->second;
        found.push_back(type);
      }
      std::string entry = std::to_string(index) + ": " + name;
      if (!found.empty()) {
        entry += " (";
        for (std::size_t i = 0; i < found.size(); ++i) entry += (i ? ", " : "") + found[i];
        entry += ")";
      }
      entries.push_back(std::move(entry));
    }
    std::string out = "Lay-outs (python-pptx prs.slide_layouts[index]): ";
    for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "; " : "") + entries[i];
    return out;
  } catch (...) {
    // A package that cannot be read gives the same answer as one without layouts.
    return std::nullopt;
  }
}

}  // namespace corvane::office
