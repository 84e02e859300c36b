// Path order: the current locale's collation of paths, through ICU. Kept
// apart from the other path helpers so that a program that only reads and
// compares files (the diff command) does not bind ICU.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "corvane/files/file_paths.h"

namespace corvane::files {

namespace {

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

}  // namespace corvane::files
