#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstdint>
#include <cerrno>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "backend/disk_walk.h"
#include "backend/file_opening.h"
#include "backend/open_beneath.h"
#include "backend/path_text.h"
#include "backend/utf8_sequence.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {

namespace {

bool isWorkFolderRoot(const FileBackend::Location& location, const agent::ToolContext& context) {
  return context.workspace() && !location.isVirtual() && !location.mount && location.components.empty();
}

// A project folder's real path when it still is a folder.
std::optional<std::string> projectFolderPath(const std::filesystem::path& url) {
  try {
    std::string real = realPath(url.string());
    struct ::stat status {};
    if (::stat(real.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return real;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// What a file's bytes are to the search: text that is well-formed UTF-8
// (the rules of decodeUTF8Lossy: no overlong forms, no surrogates, nothing
// above U+10FFFF), text to decode first, or binary (it holds a NUL byte).
// One pass, as the NUL test and the UTF-8 test each read the whole file.
enum class Content { utf8, otherText, binary };

bool hasZeroByte(std::uint64_t word) noexcept {
  return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
}

Content classify(std::string_view bytes) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Thirty-two, then eight, ASCII bytes at a time: the common case.
    while (i + 32 <= n) {
      std::uint64_t words[4];
      std::memcpy(words, s + i, sizeof words);
      if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) != 0) break;
      if (hasZeroByte(words[0]) | hasZeroByte(words[1]) | hasZeroByte(words[2]) | hasZeroByte(words[3]))
        return Content::binary;
      i += 32;
    }
    if (i == n) break;
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        if (hasZeroByte(word)) return Content::binary;
        i += 8;
        continue;
      }
    }
    const unsigned char b = s[i];
    if (b < 0x80) {
      if (b == 0) return Content::binary;
      ++i;
      continue;
    }
    const auto sequence = detail::utf8SequenceAt(s, n, i);
    if (!sequence.wellFormed) {
      return std::memchr(s + i, 0, n - i) != nullptr ? Content::binary : Content::otherText;
    }
    i += sequence.length;
  }
  return Content::utf8;
}

// How many times `byte` occurs in the bytes: thirty-two at a time where
// the processor has AVX2, sixteen where it has SSE2 (every x86-64 one), as
// a hit file's lines are counted over all of it and a plain loop cost more
// than the search.
#if defined(__x86_64__)
__attribute__((target("avx2"))) std::size_t countByteAVX2(const char* data, std::size_t size, char byte) noexcept {
  std::size_t total = 0;
  std::size_t i = 0;
  const __m256i wanted = _mm256_set1_epi8(byte);
  while (i + 32 <= size) {
    // Each byte of the counter holds up to 255 hits.
    __m256i counts = _mm256_setzero_si256();
    const std::size_t blocks = std::min<std::size_t>((size - i) / 32, 255);
    for (std::size_t b = 0; b < blocks; ++b, i += 32) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
      counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(bytes, wanted));
    }
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    total += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
  }
  for (; i < size; ++i) total += data[i] == byte ? 1 : 0;
  return total;
}
#endif

std::size_t countByte(const char* data, std::size_t size, char byte) noexcept {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return countByteAVX2(data, size, byte);
#endif
  std::size_t total = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi8(byte);
  while (i + 16 <= size) {
    __m128i counts = _mm_setzero_si128();
    const std::size_t blocks = std::min<std::size_t>((size - i) / 16, 255);
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, wanted));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    total += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < size; ++i) total += data[i] == byte ? 1 : 0;
  return total;
}

int newlinesIn(std::string_view text, std::size_t from, std::size_t to) noexcept {
  return static_cast<int>(countByte(text.data() + from, to - from, '\n'));
}

// Finds a literal in a text: memchr (vectorised in the C library) for the
// pattern's rarest byte, then a compare around each hit. Rare bytes make
// the candidates few, so this runs near memchr's speed on the common case
// of a rare string in files that do not hold it.
class LiteralFinder {
 public:
  explicit LiteralFinder(std::string_view pattern) : pattern_(pattern) {
    // How common each byte is in source code and prose, most common first
    // (a rough rank: lower-case letters, spaces and code punctuation common,
    // capitals and bytes outside ASCII rare).
    static constexpr std::string_view kCommon =
        " etaoinsrlcdhumpf_g.,;()=\n\tbwy0123456789xvk:/-*\"'{}[]<>#&|!jqzETAOINSRHLDCUMFPGWYBVKXJQZ";
    std::size_t best = 0;
    std::size_t bestRank = 0;
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
      // Later in the list is rarer; a byte not in it rarer still.
      const auto at = kCommon.find(pattern_[i]);
      const std::size_t rank = at == std::string_view::npos ? kCommon.size() + 1 : at;
      if (i == 0 || rank > bestRank) {
        best = i;
        bestRank = rank;
      }
    }
    rare_ = best;
  }

  // The first position at or after `from` where the pattern starts, or npos.
  std::size_t find(std::string_view text, std::size_t from) const {
    const std::size_t n = pattern_.size();
    if (n == 0) return from <= text.size() ? from : std::string_view::npos;
    if (text.size() < n || from > text.size() - n) return std::string_view::npos;
    const char needle = pattern_[rare_];
    const char* data = text.data();
    std::size_t scan = from + rare_;
    const std::size_t lastScan = text.size() - n + rare_;
    while (scan <= lastScan) {
      const void* hit = std::memchr(data + scan, needle, lastScan - scan + 1);
      if (hit == nullptr) return std::string_view::npos;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      const std::size_t start = at - rare_;
      // The ends first, inline: most candidates fail there, and a call to
      // memcmp for each costs more than the scan that found it.
      if (data[start] == pattern_[0] && data[start + n - 1] == pattern_[n - 1] &&
          std::memcmp(data + start, pattern_.data(), n) == 0)
        return start;
      scan = at + 1;
    }
    return std::string_view::npos;
  }

 private:
  std::string_view pattern_;
  std::size_t rare_ = 0;
};

// A buffer kept from file to file that grows only when a file needs more
// (no byte is zeroed before it is read over).
class ReadBuffer {
 public:
  // Room for at least `bytes`, keeping the first `keep`; the start of it.
  char* reserve(std::size_t bytes, std::size_t keep) {
    if (bytes > capacity_) {
      std::size_t grown = std::max(bytes, capacity_ + capacity_ / 2);
      std::unique_ptr<char[]> larger(new char[grown]);
      if (keep != 0) std::memcpy(larger.get(), data_.get(), keep);
      data_ = std::move(larger);
      capacity_ = grown;
    }
    return data_.get();
  }

  std::size_t capacity() const noexcept { return capacity_; }
  char* data() noexcept { return data_.get(); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

// What one searching thread keeps from file to file: the window a file is
// streamed through and a second one for re-reading a file's start.
struct SearchBuffers {
  ReadBuffer window;
  ReadBuffer rereading;
};

// Files of any size are streamed through a window of this size: most files
// fit in one read, and a large file never needs more memory than this (a
// line longer than the window grows it, up to the longest line searched).
constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr auto kLineCap = static_cast<std::size_t>(FileBackend::kMaxGrepLineBytes);

// The line search of one file; a file that fails a test is skipped. Holds
// what the pattern and the name filter decide once, for every file of a
// search and every thread at once (its functions are const).
class LineSearch {
 public:
  LineSearch(std::string_view pattern, const std::optional<PathMatcher>& nameMatcher)
      : pattern_(pattern),
        finder_(pattern),
        patternHasReplacement_(pattern.find("\xEF\xBF\xBD") != std::string_view::npos),
        patternHasNewline_(pattern.find('\n') != std::string_view::npos),
        nameMatcher_(nameMatcher) {}

  // How the search of one file ended: searched (or skipped as binary, as
  // another name for a file, as unreadable), or not searched as it holds
  // a line longer than kMaxGrepLineBytes, which the answer names.
  enum class Outcome { searched, lineTooLong };

  // Searches the open file, appending its matching lines to `matches` until
  // `budget` (UTF-16 code units of line and path) is spent.
  Outcome searchFile(int fd, const std::string& displayPath, SearchBuffers& buffers, std::vector<GrepMatch>& matches,
                     std::size_t& budget) const {
    struct ::stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return Outcome::searched;
    // A file with other hard links may be a name for one outside the
    // folder: not read (a search of one such file is refused before).
    if (status.st_nlink > 1) return Outcome::searched;
    // A line holds no line feed, so a pattern with one matches no line.
    if (patternHasNewline_) return Outcome::searched;
    if (pattern_.empty() || patternHasReplacement_)
      return searchDecoded(fd, displayPath, buffers.window, matches, budget);
    return searchStreamed(fd, displayPath, buffers, matches, budget);
  }

  // The name tests of the file step, before anything is opened.
  bool wanted(const std::string& name, const struct ::stat& status) const {
    if (!S_ISREG(status.st_mode)) return false;
    return wantedName(name);
  }

  // The tests that need only the name; the type and size tests are made on
  // the opened file.
  bool wantedName(const std::string& name) const {
    if (mediaTypes().count(fileExtension(name)) != 0) return false;
    if (nameMatcher_ && !nameMatcher_->matches(name)) return false;
    return true;
  }

 private:
  // Where the pattern (valid UTF-8 without U+FFFD and without a line feed)
  // is looked for in the raw bytes, which finds it exactly where a search
  // of their lossy decoding does, so only the lines it is in are decoded.
  // The file streams through the window in whole lines. Most files do not
  // hold the pattern and are read once, by memchr's pace; a file that does
  // is skipped when it holds a NUL byte anywhere (binary), so from its
  // first hit on each piece is tested for NUL and its lines counted, and
  // the part before that piece is read again for the same.
  Outcome searchStreamed(int fd, const std::string& displayPath, SearchBuffers& buffers,
                         std::vector<GrepMatch>& matches, std::size_t& budget) const {
    std::vector<GrepMatch> found;
    std::size_t left = budget;
    bool hit = false;
    bool collecting = true;
    int line = 1;  // the number of the line the next piece starts
    const Read read = readLines(fd, buffers.window, [&](std::string_view text, std::size_t pieceStart, bool) {
      std::size_t at = std::string_view::npos;
      if (collecting) at = finder_.find(text, 0);
      if (!hit && at != std::string_view::npos) {
        hit = true;
        // The part before this piece: any NUL in it, and its lines.
        if (!countBefore(fd, pieceStart, buffers.rereading, line)) return false;
      }
      if (hit) {
        if (std::memchr(text.data(), 0, text.size()) != nullptr) return false;
        std::size_t counted = 0;
        while (collecting && at != std::string_view::npos) {
          const std::size_t lineStart = lineStartBefore(text, at);
          line += newlinesIn(text, counted, lineStart);
          counted = lineStart;
          std::size_t lineEnd = text.find('\n', at + pattern_.size());
          if (lineEnd == std::string_view::npos) lineEnd = text.size();
          collecting = record(text.substr(lineStart, lineEnd - lineStart), line, displayPath, found, left);
          at = lineEnd + 1 < text.size() ? finder_.find(text, lineEnd + 1) : std::string_view::npos;
        }
        if (collecting)
          line += newlinesIn(text, counted, text.size());
      }
      return true;
    });
    return finish(read, found, matches, left, budget);
  }

  enum class Read { whole, abandoned, lineTooLong };

  // Streams the file through the window in whole lines: each piece handed
  // to `take` (with the file offset it starts at, and whether it is the
  // last) ends after a line feed, but the last, so no line is cut. `take`
  // answers false to leave the file, as does a failed read.
  template <typename Take>
  static Read readLines(int fd, ReadBuffer& window, Take&& take) {
    window.reserve(kWindowBytes, 0);
    std::size_t carried = 0;  // bytes of an unfinished line at the window's start
    std::size_t offset = 0;   // file bytes read so far
    for (;;) {
      if (!makeRoom(window, carried)) return Read::lineTooLong;
      const std::size_t room = std::min(window.capacity(), kLineCap + 1) - carried;
      const ssize_t got = ::pread(fd, window.data() + carried, room, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        return Read::abandoned;
      }
      const bool end = got == 0;
      offset += static_cast<std::size_t>(got);
      const std::size_t filled = carried + static_cast<std::size_t>(got);
      std::size_t piece = filled;
      if (!end) {
        // The carried part holds no line feed: only the new bytes are looked at.
        const void* newline = ::memrchr(window.data() + carried, '\n', static_cast<std::size_t>(got));
        if (newline == nullptr) {
          carried = filled;  // a line longer than the window: read on
          continue;
        }
        piece = static_cast<std::size_t>(static_cast<const char*>(newline) - window.data()) + 1;
      }
      if (!take(std::string_view(window.data(), piece), offset - filled, end)) return Read::abandoned;
      if (end) return Read::whole;
      carried = filled - piece;
      if (carried != 0) std::memmove(window.data(), window.data() + piece, carried);
    }
  }

  // A file's matches count only once it was read whole: one left (binary,
  // unreadable) adds none and spends nothing of the budget.
  static Outcome finish(Read read, std::vector<GrepMatch>& found, std::vector<GrepMatch>& matches,
                        std::size_t left, std::size_t& budget) {
    if (read == Read::lineTooLong) return Outcome::lineTooLong;
    if (read == Read::whole) {
      for (auto& match : found) matches.push_back(std::move(match));
      budget = left;
    }
    return Outcome::searched;
  }

  // Room in the window after the `carried` bytes of an unfinished line:
  // the window grows for a long line, but never holds more than
  // kMaxGrepLineBytes + 1 bytes at once, so a line that fills that much is
  // too long (false).
  static bool makeRoom(ReadBuffer& window, std::size_t carried) {
    const std::size_t usable = std::min(window.capacity(), kLineCap + 1);
    if (carried < usable) return true;
    if (usable > kLineCap) return false;
    window.reserve(std::min(kLineCap + 1, window.capacity() * 2), carried);
    return true;
  }

  // Reads the first `bytes` of the file again: false when it holds a NUL
  // byte or cannot be read; otherwise adds its line feeds to `line`.
  static bool countBefore(int fd, std::size_t bytes, ReadBuffer& buffer, int& line) {
    buffer.reserve(kWindowBytes, 0);
    std::size_t done = 0;
    while (done < bytes) {
      const std::size_t want = std::min(buffer.capacity(), bytes - done);
      const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      const auto n = static_cast<std::size_t>(got);
      if (std::memchr(buffer.data(), 0, n) != nullptr) return false;
      line += static_cast<int>(countByte(buffer.data(), n, '\n'));
      done += n;
    }
    return true;
  }

  // The empty pattern (every line) and one holding U+FFFD (which must be
  // found in the lossy decoding). The file streams through the window in
  // whole lines, each piece decoded on its own: a piece ends after a line
  // feed, where no UTF-8 sequence can be cut, so its decoding is that part
  // of the whole file's. The matches are kept back until the end, as a NUL
  // byte anywhere makes the file binary.
  Outcome searchDecoded(int fd, const std::string& displayPath, ReadBuffer& window, std::vector<GrepMatch>& matches,
                        std::size_t& budget) const {
    std::vector<GrepMatch> found;
    std::size_t left = budget;
    bool collecting = true;
    int line = 1;  // the number of the line the next piece starts
    std::string decoded;
    const Read read = readLines(fd, window, [&](std::string_view raw, std::size_t, bool last) {
      if (std::memchr(raw.data(), 0, raw.size()) != nullptr) return false;
      if (collecting) {
        std::string_view text = raw;
        if (classify(raw) == Content::otherText) {
          decoded = decodeUTF8Lossy(raw);
          text = decoded;
        }
        collecting = searchLines(text, line, last, displayPath, found, left);
        line += newlinesIn(raw, 0, raw.size());
      }
      return true;
    });
    return finish(read, found, matches, left, budget);
  }

  // Searches the lines of `text`, numbered from `first`. Unless `last`, the
  // text ends with a line feed and what follows it belongs to the next
  // piece. False once the budget is spent.
  bool searchLines(std::string_view text, int first, bool last, const std::string& displayPath,
                   std::vector<GrepMatch>& matches, std::size_t& budget) const {
    if (pattern_.empty()) {
      // The empty pattern is in every line, the empty one after a final
      // line feed included.
      int number = first;
      for (;;) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) return !last || record(text, number, displayPath, matches, budget);
        if (!record(text.substr(0, newline), number, displayPath, matches, budget)) return false;
        text.remove_prefix(newline + 1);
        ++number;
        if (text.empty() && !last) return true;
      }
    }
    int number = first;
    std::size_t counted = 0;  // line numbers are known up to here
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t at = finder_.find(text, from);
      if (at == std::string_view::npos) return true;
      const std::size_t lineStart = lineStartBefore(text, at);
      number += newlinesIn(text, counted, lineStart);
      counted = lineStart;
      std::size_t lineEnd = text.find('\n', at + pattern_.size());
      if (lineEnd == std::string_view::npos) lineEnd = text.size();
      if (!record(text.substr(lineStart, lineEnd - lineStart), number, displayPath, matches, budget)) return false;
      from = lineEnd + 1;
    }
    return true;
  }

  // Adds one match, the line as its lossy decoding; false once the budget
  // is spent.
  static bool record(std::string_view line, int number, const std::string& displayPath,
                     std::vector<GrepMatch>& matches, std::size_t& budget) {
    std::string text = classify(line) == Content::utf8 ? std::string(line) : decodeUTF8Lossy(line);
    std::size_t cost = utf16Length(text) + utf16Length(displayPath);
    matches.push_back({displayPath, number, std::move(text)});
    budget = cost >= budget ? 0 : budget - cost;
    return budget != 0;
  }

  static std::size_t lineStartBefore(std::string_view text, std::size_t at) {
    const void* found = ::memrchr(text.data(), '\n', at);
    return found == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
  }

  std::string_view pattern_;
  LiteralFinder finder_;
  bool patternHasReplacement_;
  bool patternHasNewline_;
  const std::optional<PathMatcher>& nameMatcher_;
};

// The search of a folder tree on a few worker threads, which walk the tree
// (each folder opened beneath the start's handle with no link on the way,
// links neither visited nor entered, ignored folders skipped) and search its
// files at once, so every core is busy from the first file. The caller's
// thread merges the results in the order of the one-thread walk (a folder's
// files in name order, then its sub-folders, the last name first), so the
// answer, and where the collect limit cuts it, is the one a search of one
// file after another gives.
//
// Memory stays bounded: a file searched ahead of the merge gets only the
// budget not yet held by other unmerged results; one that ran out of it is
// searched again at the merge when the merge has more to give. The workers
// belong to this object: its destructor stops and joins them.
class ParallelSearch {
 public:
  ParallelSearch(const LineSearch& search, std::size_t budget, std::stop_token stop)
      : search_(search),
        budget_(budget),
        stop_(std::move(stop)),
        maxWorkers_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxWorkers)) {}

  ~ParallelSearch() { stopWorkers(); }

  ParallelSearch(const ParallelSearch&) = delete;
  ParallelSearch& operator=(const ParallelSearch&) = delete;

  // Searches the folder at the real path `start` (opened with no link on
  // the way); `display` words a path relative to it. The files not searched
  // are added to `notSearched`. Passes on a worker's failure, or the
  // cancellation.
  template <class Display>
  std::vector<GrepMatch> run(const std::string& start, const Display& display, std::vector<std::string>& notSearched) {
    startFd_ = detail::openWalkStart(start, O_RDONLY | O_DIRECTORY, display(""));
    if (!startFd_.valid()) return {};
    hidden_ = detail::hiddenBelowStart(start);
    display_ = display;
    root_ = std::make_unique<Folder>();
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(Task{root_.get(), 0, 0, true});
      startWorkersFor(1);
    }
    merge();
    stopWorkers();
    notSearched.insert(notSearched.end(), notSearched_.begin(), notSearched_.end());
    return std::move(matches_);
  }

 private:
  static constexpr std::size_t kMaxWorkers = 12;
  static constexpr std::size_t kMaxFilesPerTask = 16;

  struct File {
    std::string name;  // in its folder
    // Set by the worker that searched it, before `done`.
    std::vector<GrepMatch> found;
    std::size_t given = 0;     // the budget it was searched with
    bool exhausted = false;    // it spent all of that
    bool notSearched = false;  // it holds a line too long to search
    bool done = false;         // guarded by mutex_
  };

  struct Folder {
    std::string relative;
    // Set by the worker that listed it, before `listed`, then never changed.
    std::vector<File> files;
    std::vector<std::unique_ptr<Folder>> children;  // in the order the walk visits them
    bool listed = false;  // guarded by mutex_
  };

  // List a folder, or search files [first, last) of a listed one.
  struct Task {
    Folder* folder;
    std::size_t first;
    std::size_t last;
    bool list;
  };

  // Under the lock: one more worker for each waiting task no idle worker
  // will take, up to the limit.
  void startWorkersFor(std::size_t waiting) {
    const std::size_t forIdle = std::min(waiting, idle_);
    if (forIdle == 1) wake_.notify_one();
    if (forIdle > 1) wake_.notify_all();
    for (std::size_t more = waiting - forIdle; more > 0 && !stopped_ && workers_.size() < maxWorkers_; --more) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        // No more threads to be had: the running ones do the rest (the
        // first one is started by run(), which fails without it).
        if (workers_.empty()) throw;
        return;
      }
    }
  }

  void stopWorkers() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    // No worker is started once stopped_ is set, so the list stays as it is.
    for (auto& worker : workers_)
      if (worker.joinable()) worker.join();
  }

  void work() {
    SearchBuffers buffers;
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] { return stopped_ || !tasks_.empty() || busy_ == 0; });
      --idle_;
      if (stopped_ || tasks_.empty()) {
        // Nothing left and nobody to add more: the others can end too.
        wake_.notify_all();
        return;
      }
      const Task task = tasks_.front();
      tasks_.pop_front();
      ++busy_;
      // What the merge has not yet used and no other unmerged file holds.
      const std::size_t offered = budget_ > held_ ? budget_ - held_ : 0;
      lock.unlock();
      std::vector<Task> more;
      std::size_t cost = 0;
      try {
        if (task.list)
          list(*task.folder, more);
        else
          cost = searchFiles(*task.folder, task.first, task.last, offered, buffers);
      } catch (...) {
        lock.lock();
        --busy_;
        if (!failure_) failure_ = std::current_exception();
        stopped_ = true;
        wake_.notify_all();
        merged_.notify_one();
        return;
      }
      lock.lock();
      --busy_;
      if (task.list) {
        task.folder->listed = true;
        // Ahead of what was waiting: the walk goes depth first, so the
        // merge finds what it waits for near the front.
        tasks_.insert(tasks_.begin(), more.begin(), more.end());
        startWorkersFor(more.size());
      } else {
        for (std::size_t i = task.first; i < task.last; ++i) task.folder->files[i].done = true;
        held_ += cost;
      }
      if (tasks_.empty() && busy_ == 0) wake_.notify_all();
      if (mergeWaitsFor_ != nullptr && answers(task, mergeWaitsFor_)) merged_.notify_one();
    }
  }

  // Whether the task just finished is the one the merge waits for (a
  // folder's listing, or one of a folder's files).
  static bool answers(const Task& task, const void* awaited) {
    if (task.list) return awaited == task.folder;
    const std::less<const void*> before;
    const File* first = task.folder->files.data() + task.first;
    const File* last = task.folder->files.data() + task.last;
    return !before(awaited, first) && before(awaited, last);
  }

  // Lists a folder into its files and sub-folders, and the tasks that
  // follow from it (its files in groups, then its sub-folders).
  void list(Folder& folder, std::vector<Task>& more) {
    if (stop_.stop_requested()) throw core::CancelledError();
    detail::FolderEntries listing;
    if (!detail::readFolderBeneath(startFd_.get(), folder.relative, listing, hidden_)) {
      // Seen as a folder, now a link or a file: its matches are not known.
      if (detail::changedUnderWalk(errno))
        throw agent::ToolFailure(detail::changedWhileReadingText(display_(folder.relative)));
      return;
    }
    const int dirFd = listing.fd();
    std::vector<std::string> folders;
    for (const auto& [name, reported] : listing.names) {
      unsigned char type = reported;
      if (type == DT_UNKNOWN) {
        struct ::stat status {};
        if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_REG) {
        if (!search_.wantedName(name)) continue;
        folder.files.push_back(File{name, {}, 0, false, false, false});
      } else if (type == DT_DIR && !isIgnoredFolder(name)) {
        folders.push_back(folder.relative.empty() ? name : folder.relative + "/" + name);
      }
    }
    // The one-thread walk keeps a stack of folders: the last one pushed,
    // the last name, is entered first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
      auto child = std::make_unique<Folder>();
      child->relative = std::move(*it);
      folder.children.push_back(std::move(child));
    }
    const std::size_t count = folder.files.size();
    const std::size_t group = std::clamp<std::size_t>(count / maxWorkers_, 1, kMaxFilesPerTask);
    for (std::size_t first = 0; first < count; first += group)
      more.push_back(Task{&folder, first, std::min(count, first + group), false});
    for (auto& child : folder.children) more.push_back(Task{child.get(), 0, 0, true});
  }

  // Searches files [first, last) of a folder, each with what is left of
  // `offered`; the cost of what they found.
  std::size_t searchFiles(Folder& folder, std::size_t first, std::size_t last, std::size_t offered,
                          SearchBuffers& buffers) {
    std::size_t left = offered;
    for (std::size_t i = first; i < last; ++i) {
      if (stop_.stop_requested()) throw core::CancelledError();
      File& file = folder.files[i];
      file.given = left;
      if (left == 0) {
        file.exhausted = true;  // not searched: the merge searches it if it can
        continue;
      }
      searchOne(folder, file, buffers, left);
      file.exhausted = left == 0;
    }
    return offered - left;
  }

  void searchOne(const Folder& folder, File& file, SearchBuffers& buffers, std::size_t& budget) {
    const std::string relative = folder.relative.empty() ? file.name : folder.relative + "/" + file.name;
    // Opened beneath the start without following any link: a file swapped
    // for a link after the walk saw it is not read.
    const int raw = detail::openRelativeBeneath(startFd_.get(), relative, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (raw < 0) {
      // Listed as a file, now a link (or a folder on its way is): its
      // matches are not known. A file removed since is simply gone.
      if (detail::changedUnderWalk(errno))
        throw agent::ToolFailure(detail::changedWhileReadingText(display_(relative)));
      return;
    }
    FileDescriptor fd(raw);
    file.notSearched = search_.searchFile(fd.get(), display_(relative), buffers, file.found, budget) ==
                       LineSearch::Outcome::lineTooLong;
  }

  // The caller's side: takes each file's result in walk order until the
  // walk is done or the budget is spent.
  void merge() {
    SearchBuffers buffers;
    struct Position {
      Folder* folder;
      std::size_t next;  // the next sub-folder to enter
    };
    std::unique_lock lock(mutex_);
    // Waits until `ready`, telling the workers what for (`awaited`), so
    // only the one that finishes it wakes the merge.
    const auto waitFor = [&](const void* awaited, const auto& ready) {
      while (!ready()) {
        if (stopped_) {
          if (failure_) std::rethrow_exception(failure_);
          throw core::CancelledError();
        }
        mergeWaitsFor_ = awaited;
        merged_.wait(lock);
        mergeWaitsFor_ = nullptr;
      }
    };
    // False once the budget is spent.
    const auto take = [&](Folder& folder) {
      waitFor(&folder, [&] { return folder.listed; });
      for (File& file : folder.files) {
        waitFor(&file, [&] { return file.done; });
        std::size_t remaining = budget_;
        lock.unlock();
        std::size_t cost = 0;
        for (const auto& match : file.found) cost += utf16Length(match.text) + utf16Length(match.path);
        if (file.exhausted && file.given < remaining) {
          // Cut short ahead of the merge: searched again with what the
          // merge has to give.
          file.found.clear();
          std::size_t budget = remaining;
          searchOne(folder, file, buffers, budget);
        }
        if (file.notSearched) {
          const std::string& relative = folder.relative;
          notSearched_.push_back(display_(relative.empty() ? file.name : relative + "/" + file.name));
        }
        for (auto& match : file.found) {
          const std::size_t matchCost = utf16Length(match.text) + utf16Length(match.path);
          matches_.push_back(std::move(match));
          remaining = matchCost >= remaining ? 0 : remaining - matchCost;
          if (remaining == 0) break;
        }
        std::vector<GrepMatch>().swap(file.found);
        lock.lock();
        budget_ = remaining;
        held_ = cost >= held_ ? 0 : held_ - cost;
        if (remaining == 0) return false;
      }
      // Every file of it is done: no worker looks at them again.
      std::vector<File>().swap(folder.files);
      return true;
    };
    if (!take(*root_)) return;
    std::vector<Position> stack{{root_.get(), 0}};
    while (!stack.empty()) {
      Position& top = stack.back();
      if (top.next == top.folder->children.size()) {
        stack.pop_back();
        continue;
      }
      Folder* child = top.folder->children[top.next++].get();
      if (!take(*child)) return;
      stack.push_back({child, 0});
    }
  }

  const LineSearch& search_;
  std::size_t budget_;  // what the merge may still take; guarded by mutex_
  std::stop_token stop_;
  const std::size_t maxWorkers_;
  FileDescriptor startFd_;
  // The start's secret-holding paths, left out of every folder read; set
  // before the first worker starts.
  std::vector<std::string> hidden_;
  std::function<std::string(const std::string&)> display_;
  std::unique_ptr<Folder> root_;

  std::mutex mutex_;
  std::condition_variable wake_;    // workers: a task, or the end
  std::condition_variable merged_;  // the merge: a result, or the end
  std::deque<Task> tasks_;
  std::size_t held_ = 0;   // cost of searched files not yet merged
  std::size_t idle_ = 0;   // workers waiting for a task
  std::size_t busy_ = 0;   // workers running a task (which may add tasks)
  const void* mergeWaitsFor_ = nullptr;  // the folder or file the merge waits for
  bool stopped_ = false;
  std::exception_ptr failure_;
  std::vector<GrepMatch> matches_;  // the merge's own
  std::vector<std::string> notSearched_;  // the merge's own

  // Last, so the workers are joined before anything they use goes.
  std::vector<std::thread> workers_;
};

}  // namespace

std::vector<FileInfo> FileBackend::list(const std::string& path, const agent::ToolContext& context) {
  auto parts = components(path, context);
  const auto& workspace = context.workspace();
  if (workspace && parts.size() == 1 && parts[0] == kProjectFoldersName && !workspace->mounts().empty()) {
    std::vector<FileInfo> entries;
    for (const auto& [name, url] : workspace->mounts()) entries.push_back({"/project-folders/" + name + "/", true, 0});
    return entries;
  }
  Location where = location(parts, context);
  if (where.isVirtual()) return listVirtual(context.virtualFiles(), where.virtualPath);
  const RootPolicy& policy = *where.policy;
  std::string real = policy.check(where.hostPath());
  std::vector<FileInfo> entries;
  // Opened with no link on the way: a folder swapped for a link since the
  // check is refused (listing it empty would hide its files); a file lists
  // nothing.
  FileDescriptor fd = detail::openWalkStart(real, O_RDONLY | O_DIRECTORY,
                                            projectDisplayPath(virtualPath(where.components, ""), where.mount));
  if (fd.valid()) {
    DIR* dir = ::fdopendir(fd.get());
    if (dir != nullptr) {
      fd.release();  // the directory stream owns it now
      std::vector<std::string> names;
      while (dirent* item = ::readdir(dir)) {
        std::string_view name = item->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
      }
      int streamFd = ::dirfd(dir);
      for (const auto& name : names) {
        struct ::stat entry {};
        if (::fstatat(streamFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
        std::string host = real == "/" ? "/" + name : real + "/" + name;
        // The home folder's secrets are left out, as every walk leaves them.
        if (policy.hides(host)) continue;
        if (S_ISLNK(entry.st_mode)) {
          std::string target;
          try {
            target = realPath(host);
          } catch (const std::exception&) {
            continue;
          }
          if (!policy.contains(target) || policy.hides(target)) continue;
          // The target's status through a handle opened beneath the folder,
          // so a link swapped in since cannot show an outside item's.
          FileDescriptor reached = policy.tryOpenBeneath(target, O_PATH);
          if (!reached.valid() || ::fstat(reached.get(), &entry) != 0) continue;
        }
        bool folder = S_ISDIR(entry.st_mode);
        if (!folder && !S_ISREG(entry.st_mode)) continue;
        std::string shown = projectDisplayPath(virtualPath(where.components, name), where.mount);
        if (folder) shown += '/';
        entries.push_back({std::move(shown), folder, folder ? 0 : static_cast<std::int64_t>(entry.st_size)});
      }
      ::closedir(dir);
    }
  }
  if (isWorkFolderRoot(where, context)) {
    entries.push_back({"/large_tool_results/", true, 0});
    auto files = context.virtualFiles();
    auto after = files.lower_bound("/conversation_history/");
    if (after != files.end() && after->first.rfind("/conversation_history/", 0) == 0)
      entries.push_back({"/conversation_history/", true, 0});
    for (const auto& [name, url] : workspace->mounts()) entries.push_back({"/project-folders/" + name + "/", true, 0});
  }
  sortInPathOrder(entries);
  return entries;
}

std::vector<FileInfo> FileBackend::glob(const std::string& pattern, const std::optional<std::string>& path,
                                        const agent::ToolContext& context, bool withSizes) {
  validateSearchPattern(pattern);
  auto parts = components(path.value_or("/"), context);
  std::string_view body = pattern;
  if (!body.empty() && body.front() == '/') body.remove_prefix(1);
  PathMatcher matcher = PathMatcher::fromGlob(body);
  bool unlimited = body.find("**") != std::string_view::npos;
  int depth = 0;
  for (std::size_t start = 0; start <= body.size();) {
    auto slash = body.find('/', start);
    if (slash == std::string_view::npos) slash = body.size();
    if (slash > start) ++depth;
    start = slash + 1;
  }
  if (!context.workspace()) return globVirtual(context.virtualFiles(), matcher, detail::joinedComponents(parts));
  Location where = location(parts, context);
  if (where.isVirtual()) return globVirtual(context.virtualFiles(), matcher, where.virtualPath);
  const RootPolicy& policy = *where.policy;
  std::string real = policy.check(where.hostPath());
  std::vector<FileInfo> results;
  // Sorted once at the end: a stable sort of the whole list gives the same
  // order as sorting each part first, at half the collation work. A base
  // that is not a folder gives nothing; one swapped for a link since the
  // check is refused by the walk.
  globOnDisk(real, depth, unlimited, false, matcher, results, where.components, where.mount, context.stopToken(),
             withSizes);
  if (isWorkFolderRoot(where, context)) {
    auto extra = globVirtual(context.virtualFiles(), matcher, "/large_tool_results");
    results.insert(results.end(), extra.begin(), extra.end());
    for (const auto& [name, url] : context.workspace()->mounts()) {
      auto folder = projectFolderPath(url);
      if (!folder) continue;
      std::vector<FileInfo> found;
      try {
        globOnDisk(*folder, depth, unlimited, false, matcher, found, {}, name, context.stopToken(), withSizes);
      } catch (const core::CancelledError&) {
        continue;
      }
      results.insert(results.end(), found.begin(), found.end());
    }
  }
  sortInPathOrder(results);
  return results;
}

std::vector<GrepMatch> FileBackend::grepOnDisk(const std::string& pattern, const std::string& start,
                                               const std::vector<std::string>& components,
                                               const std::optional<PathMatcher>& nameMatcher,
                                               const std::optional<std::string>& mount, std::stop_token stop,
                                               std::size_t collectLimit, std::vector<std::string>* notSearched) {
  std::vector<std::string> unsearched;
  std::vector<std::string>& skipped = notSearched != nullptr ? *notSearched : unsearched;
  std::vector<GrepMatch> matches;
  const LineSearch search(pattern, nameMatcher);
  const std::string shown = projectDisplayPath(virtualPath(components, ""), mount);
  // What the start is, taken with no link on the way: a folder on it
  // swapped for a link since it was resolved is refused rather than
  // searched, or answered as holding nothing.
  FileDescriptor probe = detail::openWalkStart(start, O_PATH, shown);
  struct ::stat status {};
  if (!probe.valid() || ::fstat(probe.get(), &status) != 0) return matches;
  if (S_ISLNK(status.st_mode)) throw agent::ToolFailure(detail::changedWhileReadingText(shown));
  probe.reset();
  if (S_ISREG(status.st_mode)) {
    std::string name = detail::lastComponent(start);
    if (!search.wanted(name, status)) return matches;
    FileDescriptor fd = detail::openWalkStart(start, O_RDONLY | O_NONBLOCK | O_NOFOLLOW, shown);
    if (!fd.valid()) return matches;
    struct ::stat opened {};
    if (::fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink > 1)
      throw agent::ToolFailure("Error reading file '" + shown + "': " + std::string(kOtherHardLinks));
    SearchBuffers buffers;
    std::size_t budget = collectLimit;
    if (search.searchFile(fd.get(), shown, buffers, matches, budget) == LineSearch::Outcome::lineTooLong)
      skipped.push_back(shown);
    return matches;
  }
  if (!S_ISDIR(status.st_mode)) return matches;
  ParallelSearch parallel(search, collectLimit, std::move(stop));
  return parallel.run(
      start,
      [&components, &mount](const std::string& relative) {
        return projectDisplayPath(virtualPath(components, relative), mount);
      },
      skipped);
}

std::vector<GrepMatch> FileBackend::grep(const std::string& pattern, const std::string& path,
                                         const std::optional<std::string>& glob, const agent::ToolContext& context,
                                         std::size_t collectLimit, std::vector<std::string>* notSearched) {
  validateSearchPattern(glob.value_or(""));
  auto parts = components(path, context);
  std::optional<PathMatcher> nameMatcher;
  if (glob && !glob->empty()) nameMatcher = PathMatcher::fromGlob(*glob);
  if (!context.workspace())
    return grepVirtual(context.virtualFiles(), pattern, detail::joinedComponents(parts), nameMatcher);
  Location where = location(parts, context);
  if (where.isVirtual()) return grepVirtual(context.virtualFiles(), pattern, where.virtualPath, nameMatcher);
  const RootPolicy& policy = *where.policy;
  std::string real = policy.check(where.hostPath());
  std::vector<GrepMatch> matches =
      grepOnDisk(pattern, real, where.components, nameMatcher, where.mount, context.stopToken(), collectLimit,
                 notSearched);
  if (isWorkFolderRoot(where, context)) {
    auto spent = [&] {
      std::size_t used = 0;
      for (const auto& m : matches) used += utf16Length(m.text) + utf16Length(m.path);
      return used;
    };
    if (collectLimit != kUnlimited && spent() >= collectLimit) return matches;
    auto extra = grepVirtual(context.virtualFiles(), pattern, "/large_tool_results", nameMatcher);
    matches.insert(matches.end(), extra.begin(), extra.end());
    for (const auto& [name, url] : context.workspace()->mounts()) {
      std::size_t left = kUnlimited;
      if (collectLimit != kUnlimited) {
        std::size_t used = spent();
        if (used >= collectLimit) break;
        left = collectLimit - used;
      }
      auto folder = projectFolderPath(url);
      if (!folder) continue;
      try {
        std::vector<std::string> folderNotSearched;
        auto found = grepOnDisk(pattern, *folder, {}, nameMatcher, name, context.stopToken(), left, &folderNotSearched);
        matches.insert(matches.end(), found.begin(), found.end());
        if (notSearched != nullptr)
          notSearched->insert(notSearched->end(), folderNotSearched.begin(), folderNotSearched.end());
      } catch (const std::exception&) {
        // One project folder's failure (a cancellation included) only
        // loses its own matches.
      }
    }
  }
  return matches;
}

}  // namespace corvane::files
