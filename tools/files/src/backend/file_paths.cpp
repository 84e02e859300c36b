/*
 * Helpers that work on path and text strings alone, without touching the disk. Some classify a
 * name by its ending, others build the paths shown to the user, cut text into lines or repair
 * UTF-8. mediaTypeOf looks up what fileExtension returns, whereas isOfficeDocument and isImagePath
 * compare the end of the whole lowered string. lineWindow rests on splitLines, so both number
 * lines alike.
 */
#include "corvane/files/file_paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "backend/utf8_sequence.h"

namespace corvane::files {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  // The cast is needed because std::tolower is undefined for negative values, which bytes above
  // 0x7F can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test comes first, since the subtraction would wrap for a text shorter than the
  // suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}


}  // namespace

std::string fileExtension(std::string_view path) {
  std::string_view name;
  std::size_t end = path.size();
  // Searches backwards for the last non-empty component, so trailing slashes are ignored:
  // "/a/Photo.PNG/" yields "Photo.PNG" and finally ".png".
  while (end > 0) {
    auto slash = path.rfind('/', end - 1);
    std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) {
      name = path.substr(start, end - start);
      break;
    }
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  if (name.empty()) name = path;
  auto dot = name.rfind('.');
  // A dot in first place marks a hidden name, not an extension: ".gitignore" gives an empty
  // result, "a.tar.gz" gives ".gz".
  if (dot == std::string_view::npos || dot == 0) return {};
  return lowered(name.substr(dot));
}

const std::map<std::string, std::string, std::less<>>& mediaTypes() {
  // Keys must be lower case and keep their dot, as fileExtension returns them, or the lookup
  // misses. The table is built once, on first use, and the returned reference stays valid.
  static const std::map<std::string, std::string, std::less<>> table = {
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".heic", "image/heic"},
      {".heif", "image/heif"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".aiff", "audio/aiff"},
      {".aac", "audio/aac"},
      {".ogg", "audio/ogg"},
      {".flac", "audio/flac"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".mpeg", "video/mpeg"},
      {".mov", "video/quicktime"},
      {".avi", "video/x-msvideo"},
      {".flv", "video/x-flv"},
      {".mpg", "video/mpeg"},
      {".wmv", "video/x-ms-wmv"},
      {".3gpp", "video/3gpp"},
      {".pdf", "application/pdf"},
      {".ppt", "application/vnd.ms-powerpoint"},
      {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
  };
  return table;
}

std::optional<std::string> mediaTypeOf(std::string_view path) {
  const auto& table = mediaTypes();
  auto found = table.find(fileExtension(path));
  if (found == table.end()) return std::nullopt;
  return found->second;
}

bool isIgnoredFolder(std::string_view name) { return name == ".git" || name == "node_modules"; }

std::string projectDisplayPath(std::string_view virtualPathText, const std::optional<std::string>& mount) {
  if (!mount) return std::string(virtualPathText);
  // The text must begin with "/", as virtualPath's result does: mount "docs" and "/a.txt" give
  // "/project-folders/docs/a.txt".
  return "/project-folders/" + *mount + std::string(virtualPathText);
}

std::string virtualPath(const std::vector<std::string>& components, std::string_view relative) {
  std::string out;
  auto add = [&](std::string_view piece) {
    // Dropping empty pieces removes doubled and outer slashes: component "src" with relative
    // "a//b/" gives "/src/a/b".
    if (piece.empty()) return;
    out += '/';
    out += piece;
  };
  for (const auto& component : components) {
    // A component never holds "/", but the relative path may hold several.
    add(component);
  }
  std::size_t start = 0;
  // Using <= is harmless at the end: find returns npos there, an empty piece is added as nothing,
  // and start moves past the size.
  while (start <= relative.size()) {
    auto slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    add(relative.substr(start, slash - start));
    start = slash + 1;
  }
  return out.empty() ? "/" : out;
}

// The result holds at least one line, even for empty text. Only "\n" separates, so a "\r" before
// it stays in the line.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    auto newline = text.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, newline - start));
    start = newline + 1;
  }
}

std::string lineWindow(std::string_view text, std::size_t start, std::size_t count) {
  auto lines = splitLines(text);
  std::size_t n = lines.size();
  std::size_t from = std::min(start, n);
  // Clamping `from` keeps n - from from wrapping, and the comparison avoids overflow in from +
  // count. With n = 3, start = 5 and count = 2, both ends become 3 and the result is empty.
  std::size_t to = count > n - from ? n : from + count;
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += '\n';
    out += lines[i];
  }
  return out;
}

bool isOfficeDocument(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kSuffixes = {".doc", ".docx", ".ppt", ".pptx",
                                                                 ".xls", ".xlsx", ".pdf"};
  std::string lower = lowered(name);
  return std::any_of(kSuffixes.begin(), kSuffixes.end(),
                     [&](std::string_view suffix) { return endsWith(lower, suffix); });
}

bool isImagePath(std::string_view path) {
  // Every image extension in mediaTypes() must also be here, or FileBackend::read would refuse
  // that format. Some, such as ".bmp", are only here.
  static constexpr std::array<std::string_view, 11> kImages = {
      ".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".tif", ".tiff", ".heic", ".heif", ".avif"};
  std::string lower = lowered(path);
  return std::any_of(kImages.begin(), kImages.end(),
                     [&](std::string_view suffix) { return endsWith(lower, suffix); });
}

// Compares bytes as unsigned values, which for UTF-8 is code point order and independent of
// locale: "Z" sorts before "a".
bool nameOrderLess(std::string_view a, std::string_view b) noexcept { return a < b; }

std::string decodeUTF8Lossy(std::string_view bytes) {
  std::string out;
  // Only a first estimate: a replacement takes three bytes, so malformed input can make the result
  // longer than the source.
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      // Runs of ASCII are the common case: copy them in one go.
      std::size_t j = i + 1;
      while (j < n && s[j] < 0x80) ++j;
      out.append(bytes.data() + i, j - i);
      i = j;
      continue;
    }
    const auto sequence = detail::utf8SequenceAt(s, n, i);
    if (sequence.wellFormed)
      out.append(bytes.data() + i, sequence.length);
    else
      out += kReplacement;
    // The length is used for malformed sequences too, so it must be at least 1 for the loop to
    // end.
    i += sequence.length;
  }
  return out;
}

// Matches raw bytes without normalisation, so a composed letter does not match its decomposed
// form.
bool containsCodeUnits(std::string_view haystack, std::string_view needle) noexcept {
  if (needle.empty()) return true;
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace corvane::files
