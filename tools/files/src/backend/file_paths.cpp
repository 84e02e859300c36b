#include "corvane/files/file_paths.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/utf8_sequence.h"

namespace corvane::files {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The collator of the current locale. ICU collators are safe to use from
// several threads for comparison once built.
const icu::Collator* pathCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return collator.get();
}

// The collation sort key of `path` into `key`; false when the collator
// fails. ASCII paths, nearly all of them, are widened to UTF-16 in a stack
// buffer instead of going through a UnicodeString.
bool sortKeyOf(const icu::Collator& collator, const std::string& path, std::string& key) {
  std::uint8_t buffer[512];
  constexpr std::size_t kShortPath = 512;
  std::array<char16_t, kShortPath> wide;
  bool ascii = path.size() <= kShortPath;
  for (std::size_t i = 0; ascii && i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte >= 0x80) ascii = false;
    wide[i] = byte;
  }
  icu::UnicodeString text;
  const char16_t* units = wide.data();
  auto count = static_cast<int32_t>(path.size());
  if (!ascii) {
    text = icu::UnicodeString::fromUTF8(icu::StringPiece(path.data(), static_cast<int32_t>(path.size())));
    units = text.getBuffer();
    count = text.length();
  }
  int32_t length = collator.getSortKey(units, count, buffer, static_cast<int32_t>(sizeof buffer));
  if (length <= 0) return false;
  if (static_cast<std::size_t>(length) <= sizeof buffer) {
    key.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    return true;
  }
  key.resize(static_cast<std::size_t>(length));
  return collator.getSortKey(units, count, reinterpret_cast<std::uint8_t*>(key.data()), length) == length;
}

}  // namespace

std::string fileExtension(std::string_view path) {
  std::string_view name;
  std::size_t end = path.size();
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
  if (dot == std::string_view::npos || dot == 0) return {};
  return lowered(name.substr(dot));
}

const std::map<std::string, std::string, std::less<>>& mediaTypes() {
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
  return "/project-folders/" + *mount + std::string(virtualPathText);
}

std::string virtualPath(const std::vector<std::string>& components, std::string_view relative) {
  std::string out;
  auto add = [&](std::string_view piece) {
    if (piece.empty()) return;
    out += '/';
    out += piece;
  };
  for (const auto& component : components) {
    // A component never holds "/", but the relative path may hold several.
    add(component);
  }
  std::size_t start = 0;
  while (start <= relative.size()) {
    auto slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    add(relative.substr(start, slash - start));
    start = slash + 1;
  }
  return out.empty() ? "/" : out;
}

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
  static constexpr std::array<std::string_view, 11> kImages = {
      ".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".tif", ".tiff", ".heic", ".heif", ".avif"};
  std::string lower = lowered(path);
  return std::any_of(kImages.begin(), kImages.end(),
                     [&](std::string_view suffix) { return endsWith(lower, suffix); });
}

bool pathOrderLess(std::string_view a, std::string_view b) {
  const icu::Collator* collator = pathCollator();
  if (collator == nullptr) return a < b;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult result = collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a < b;
  return result == UCOL_LESS;
}

void sortInPathOrder(std::vector<FileInfo>& list) {
  const auto byComparison = [&] {
    std::stable_sort(list.begin(), list.end(),
                     [](const FileInfo& a, const FileInfo& b) { return pathOrderLess(a.path, b.path); });
  };
  const icu::Collator* collator = pathCollator();
  if (collator == nullptr || list.size() < 2) return byComparison();
  // Sort keys compared bytewise order exactly as the collator's comparison
  // does, at one collation per path instead of one per comparison, which
  // dominated globs over large trees.
  std::vector<std::string> keys(list.size());
  // Large lists share the keys out to a few threads (the collator's const
  // functions may be called from several at once); each thread fills its
  // own stretch of `keys`.
  constexpr std::size_t kPerThread = 2048;
  constexpr std::size_t kMaxThreads = 4;
  const std::size_t threads = std::clamp<std::size_t>(
      std::min<std::size_t>(list.size() / kPerThread, std::thread::hardware_concurrency()), 1, kMaxThreads);
  std::atomic<bool> failed = false;
  const auto keysOf = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && !failed.load(std::memory_order_relaxed); ++i)
      if (!sortKeyOf(*collator, list[i].path, keys[i])) failed = true;
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t stretch = (list.size() + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t)
      helpers.emplace_back(keysOf, t * stretch, std::min(list.size(), (t + 1) * stretch));
    keysOf(0, std::min(list.size(), stretch));
  }
  if (failed) return byComparison();
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<FileInfo> sorted;
  sorted.reserve(list.size());
  for (std::size_t i : order) sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
}

bool nameOrderLess(std::string_view a, std::string_view b) noexcept { return a < b; }

std::string decodeUTF8Lossy(std::string_view bytes) {
  std::string out;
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
    i += sequence.length;
  }
  return out;
}

bool containsCodeUnits(std::string_view haystack, std::string_view needle) noexcept {
  if (needle.empty()) return true;
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace corvane::files
