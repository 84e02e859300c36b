#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <cstdint>
#include <cerrno>
#include <cstring>

#include "backend/disk_walk.h"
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

std::string joined(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& c : components) out += "/" + c;
  return out.empty() ? "/" : out;
}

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

// A file's bytes read whole into a buffer kept from file to file: the
// status the search already took gives the size, and no byte is zeroed
// before it is read over.
class ReadBuffer {
 public:
  // Up to kMaxGrepFileBytes + 1 bytes (so a file grown past the cap is
  // seen), or nothing when the read fails or the file is past the cap.
  std::optional<std::string_view> readAll(int fd, std::int64_t size) {
    constexpr auto kLimit = static_cast<std::size_t>(FileBackend::kMaxGrepFileBytes) + 1;
    constexpr std::size_t kFirstChunk = 64 * 1024;
    std::size_t want = size >= 0 ? std::min(kLimit, static_cast<std::size_t>(size) + 1) : kFirstChunk;
    reserve(want, 0);
    std::size_t offset = 0;
    while (offset < kLimit) {
      if (offset == capacity_) reserve(std::min(kLimit, std::max(kFirstChunk, capacity_ * 2)), offset);
      ssize_t got = ::pread(fd, data_.get() + offset, capacity_ - offset, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      if (got == 0) break;
      offset += static_cast<std::size_t>(got);
    }
    if (offset > static_cast<std::size_t>(FileBackend::kMaxGrepFileBytes)) return std::nullopt;
    return std::string_view(data_.get(), offset);
  }

 private:
  // Grows to at least `bytes`, keeping the first `keep` bytes.
  void reserve(std::size_t bytes, std::size_t keep) {
    if (bytes <= capacity_) return;
    std::size_t grown = std::max(bytes, capacity_ + capacity_ / 2);
    std::unique_ptr<char[]> larger(new char[grown]);
    if (keep != 0) std::memcpy(larger.get(), data_.get(), keep);
    data_ = std::move(larger);
    capacity_ = grown;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

// The line search of one file; a file that fails a test is skipped.
class LineSearch {
 public:
  LineSearch(std::string_view pattern, const std::optional<PathMatcher>& nameMatcher,
             std::vector<GrepMatch>& matches, std::size_t& budget)
      : pattern_(pattern),
        finder_(pattern),
        patternHasReplacement_(pattern.find("\xEF\xBF\xBD") != std::string_view::npos),
        nameMatcher_(nameMatcher),
        matches_(matches),
        budget_(budget) {}

  bool exhausted() const noexcept { return budget_ == 0; }

  void searchFile(int fd, const std::string& name, const std::string& displayPath) {
    (void)name;
    ReadBuffer own;
    searchFile(fd, displayPath, own);
  }

  // The same, reading into `buffer`, which a worker keeps from file to file.
  void searchFile(int fd, const std::string& displayPath, ReadBuffer& buffer) {
    struct ::stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
    // A file with other hard links may be a name for one outside the
    // folder: not read (a search of one such file is refused before).
    if (status.st_nlink > 1) return;
    if (status.st_size > FileBackend::kMaxGrepFileBytes) return;
    std::optional<std::string_view> read = buffer.readAll(fd, status.st_size);
    if (!read) return;
    std::string_view raw = *read;
    // A line holds no line feed, so a pattern with one matches no line.
    if (!pattern_.empty() && pattern_.find('\n') != std::string_view::npos) return;
    // Most files do not hold the pattern: look for it first, and test the
    // whole file for NUL bytes and UTF-8 only when it is there. A valid
    // UTF-8 pattern without U+FFFD is found in the raw bytes exactly where
    // it is found in their lossy decoding, so nothing is missed.
    std::size_t firstHit = 0;
    if (!pattern_.empty() && !patternHasReplacement_) {
      firstHit = finder_.find(raw, 0);
      if (firstHit == std::string_view::npos) return;
    }
    const Content content = classify(raw);
    if (content == Content::binary) return;
    // Most files are valid UTF-8, for which the lossy decoding is the bytes
    // themselves: search them in place rather than copy them.
    std::string decoded;
    std::string_view text = raw;
    if (content == Content::otherText) {
      decoded = decodeUTF8Lossy(raw);
      text = decoded;
      firstHit = 0;
    }
    if (pattern_.empty()) {
      searchEveryLine(text, displayPath);
      return;
    }
    // The pattern is looked for in the whole text and only the lines it
    // lands in are cut out and counted, instead of testing line by line.
    int number = 1;
    std::size_t counted = 0;  // line numbers are known up to here
    std::size_t from = firstHit;
    while (from < text.size()) {
      const std::size_t at = finder_.find(text, from);
      if (at == std::string_view::npos) return;
      const std::size_t lineStart = lineStartBefore(text, at);
      number += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                            text.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n'));
      counted = lineStart;
      std::size_t lineEnd = text.find('\n', at + pattern_.size());
      if (lineEnd == std::string_view::npos) lineEnd = text.size();
      if (!record(text.substr(lineStart, lineEnd - lineStart), number, displayPath)) return;
      from = lineEnd + 1;
    }
  }

  // The name tests of the file step, before anything is opened.
  bool wanted(const std::string& name, const struct ::stat& status) const {
    if (!S_ISREG(status.st_mode)) return false;
    if (status.st_size > FileBackend::kMaxGrepFileBytes) return false;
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
  // Adds one match; false once the budget is spent.
  bool record(std::string_view line, int number, const std::string& displayPath) {
    std::size_t cost = utf16Length(line) + utf16Length(displayPath);
    matches_.push_back({displayPath, number, std::string(line)});
    budget_ = cost >= budget_ ? 0 : budget_ - cost;
    return budget_ != 0;
  }

  // The empty pattern is in every line, the empty one after a final line
  // feed included.
  void searchEveryLine(std::string_view rest, const std::string& displayPath) {
    int number = 0;
    for (;;) {
      ++number;
      auto newline = rest.find('\n');
      if (!record(rest.substr(0, newline), number, displayPath)) return;
      if (newline == std::string_view::npos) break;
      rest.remove_prefix(newline + 1);
    }
  }

  static std::size_t lineStartBefore(std::string_view text, std::size_t at) {
    const void* found = ::memrchr(text.data(), '\n', at);
    return found == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
  }

  std::string_view pattern_;
  LiteralFinder finder_;
  bool patternHasReplacement_;
  const std::optional<PathMatcher>& nameMatcher_;
  std::vector<GrepMatch>& matches_;
  std::size_t& budget_;
};

// The walk of walkBeneathStart (same order, links neither visited nor
// entered, ignored folders skipped) for the line search, which wants only
// regular files and tests their type and size on the opened file: the
// entry types readdir reports spare a status for every entry. Where the
// file system reports no type the entry is stat'ed.
template <class WantedName, class OnFile>
void walkSearchableFiles(const std::string& start, const WantedName& wantedName, const OnFile& onFile,
                         const std::stop_token& stop) {
  // A real path, opened with no link on the way (see walkBeneathStart).
  int startRaw = detail::openRealPath(start, O_RDONLY | O_DIRECTORY);
  if (startRaw < 0) return;
  FileDescriptor startFd(startRaw);
  std::vector<std::string> stack{""};
  detail::FolderEntries listing;
  while (!stack.empty()) {
    std::string folder = std::move(stack.back());
    stack.pop_back();
    if (stop.stop_requested()) throw core::CancelledError();
    if (!detail::readFolderBeneath(startFd.get(), folder, listing)) continue;
    const int dirFd = listing.fd();
    for (const auto& [name, reported] : listing.names) {
      unsigned char type = reported;
      if (type == DT_UNKNOWN) {
        struct ::stat status {};
        if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_REG) {
        if (!wantedName(name)) continue;
        onFile(startFd.get(), folder.empty() ? name : folder + "/" + name);
      } else if (type == DT_DIR && !isIgnoredFolder(name)) {
        stack.push_back(folder.empty() ? name : folder + "/" + name);
      }
    }
  }
}

// Thrown inside the walk to stop it once the collect limit is reached.
struct CollectLimitReached {};

// Searches the files the walk hands it on a few worker threads while the
// walk goes on, and merges their matches in walk order, so the answer, and
// where the collect limit cuts it, is the one a search of one file after
// another gives. Workers run at most kWindow files ahead of the merged
// prefix, which bounds what is held beyond the limit. The workers belong to
// this object: its destructor stops and joins them.
class ParallelSearch {
 public:
  ParallelSearch(std::string_view pattern, const std::optional<PathMatcher>& nameMatcher, std::size_t budget,
                 std::stop_token stop)
      : pattern_(pattern), nameMatcher_(nameMatcher), budget_(budget), stop_(std::move(stop)),
        maxWorkers_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxWorkers)) {}


  ~ParallelSearch() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    workers_.clear();
  }

  ParallelSearch(const ParallelSearch&) = delete;
  ParallelSearch& operator=(const ParallelSearch&) = delete;

  // Called by the walk for each wanted file, `startFd` being the walk's
  // handle of its start folder (the files are opened beneath the folder
  // the walk saw). False once no more files are needed.
  bool add(int startFd, std::string relative, std::string displayPath) {
    if (!startFd_.valid()) {
      startFd_ = FileDescriptor(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
      if (!startFd_.valid()) throw agent::ToolFailure(systemErrorText(errno));
    }
    pending_.push_back(Item{std::move(relative), std::move(displayPath), std::nullopt});
    // Handed over a few at a time: taking the lock and waking a worker for
    // each file cost about as much as searching a small one.
    if (pending_.size() < kHandOverBatch) return true;
    return handOver();
  }

  // Ends the input, waits for the workers and gives the merged matches.
  // Passes on a worker's failure, or the cancellation.
  std::vector<GrepMatch> result() {
    if (!pending_.empty()) handOver();
    {
      std::lock_guard lock(mutex_);
      inputDone_ = true;
    }
    wake_.notify_all();
    workers_.clear();
    if (failure_) std::rethrow_exception(failure_);
    if (cancelled_) throw core::CancelledError();
    return std::move(matches_);
  }

 private:
  static constexpr std::size_t kMaxWorkers = 8;
  static constexpr std::size_t kWindow = 256;
  static constexpr std::size_t kHandOverBatch = 16;
  static constexpr std::size_t kMaxTake = 8;

  struct Item {
    std::string relative;
    std::string displayPath;
    std::optional<std::vector<GrepMatch>> found;
  };

  // Moves the files the walk has gathered to the workers; false once no
  // more files are needed.
  bool handOver() {
    bool wakeAll = false;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) {
        pending_.clear();
        return false;
      }
      for (auto& item : pending_) items_.push_back(std::move(item));
      wakeAll = idle_ > 1;
    }
    // One worker per file waiting, up to the limit: a search of a few large
    // files keeps as many cores busy as it has files.
    const std::size_t wanted = std::min(maxWorkers_, workers_.size() + pending_.size());
    pending_.clear();
    while (workers_.size() < wanted) {
      {
        std::lock_guard lock(mutex_);
        ++started_;
      }
      workers_.emplace_back([this] { work(); });
    }
    if (wakeAll)
      wake_.notify_all();
    else
      wake_.notify_one();
    return true;
  }

  void work() {
    ReadBuffer buffer;
    std::vector<std::vector<GrepMatch>> found;
    std::vector<const Item*> taken;
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] {
        return stopped_ || (next_ < items_.size() && next_ < merged_ + kWindow) ||
               (inputDone_ && next_ == items_.size());
      });
      --idle_;
      if (stopped_ || next_ == items_.size()) return;
      // A few files at once, fewer when there are few to share out, all
      // within the window.
      const std::size_t waiting = std::min(items_.size(), merged_ + kWindow) - next_;
      const std::size_t take = std::clamp<std::size_t>(waiting / started_, 1, kMaxTake);
      const std::size_t first = next_;
      taken.clear();
      for (std::size_t i = 0; i < take; ++i) taken.push_back(&items_[first + i]);
      next_ += take;
      // The budget left after the merged files bounds what these files can
      // still add; the merge cuts it exactly.
      std::size_t budget = budget_;
      lock.unlock();
      found.assign(take, {});
      try {
        for (std::size_t i = 0; i < take; ++i) {
          if (stop_.stop_requested()) throw core::CancelledError();
          const Item& item = *taken[i];
          // Opened beneath the start without following any link: a file
          // swapped for a link after the walk saw it is not read.
          int raw = detail::openRelativeBeneath(startFd_.get(), item.relative, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
          if (raw < 0) continue;
          FileDescriptor fd(raw);
          std::size_t left = budget;
          LineSearch search(pattern_, nameMatcher_, found[i], left);
          search.searchFile(fd.get(), item.displayPath, buffer);
        }
      } catch (const core::CancelledError&) {
        lock.lock();
        cancelled_ = true;
        stopped_ = true;
        wake_.notify_all();
        return;
      } catch (...) {
        lock.lock();
        if (!failure_) failure_ = std::current_exception();
        stopped_ = true;
        wake_.notify_all();
        return;
      }
      lock.lock();
      for (std::size_t i = 0; i < take; ++i) items_[first + i].found = std::move(found[i]);
      const bool windowWasFull = next_ >= merged_ + kWindow;
      mergeReady();
      if (stopped_ || (windowWasFull && idle_ > 0)) wake_.notify_all();
    }
  }

  // Under the lock: appends the finished files at the front in order.
  void mergeReady() {
    while (merged_ < items_.size() && items_[merged_].found && budget_ != 0) {
      for (auto& match : *items_[merged_].found) {
        std::size_t cost = utf16Length(match.text) + utf16Length(match.path);
        matches_.push_back(std::move(match));
        budget_ = cost >= budget_ ? 0 : budget_ - cost;
        if (budget_ == 0) break;
      }
      items_[merged_].found.reset();
      ++merged_;
    }
    if (budget_ == 0) stopped_ = true;
  }

  std::string_view pattern_;
  const std::optional<PathMatcher>& nameMatcher_;
  std::size_t budget_;
  std::stop_token stop_;
  const std::size_t maxWorkers_;
  FileDescriptor startFd_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> items_;  // references stay valid as the walk appends
  std::size_t next_ = 0;    // the next file to hand out
  std::size_t merged_ = 0;  // files before this one are in matches_
  std::size_t idle_ = 0;    // workers waiting for a file
  std::size_t started_ = 0;  // workers started, at least one once a file waits
  bool inputDone_ = false;
  bool stopped_ = false;
  bool cancelled_ = false;
  std::exception_ptr failure_;
  std::vector<GrepMatch> matches_;
  std::vector<Item> pending_;  // gathered by the walk, not yet handed over

  // Last, so the workers are joined before anything they use goes.
  std::vector<std::jthread> workers_;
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
  struct ::stat status {};
  bool isFolder = ::stat(real.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  if (isFolder) {
    FileDescriptor fd = policy.tryOpenBeneath(real, O_RDONLY | O_DIRECTORY);
    DIR* dir = fd.valid() ? ::fdopendir(fd.get()) : nullptr;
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
        if (S_ISLNK(entry.st_mode)) {
          std::string host = real == "/" ? "/" + name : real + "/" + name;
          std::string target;
          try {
            target = realPath(host);
          } catch (const std::exception&) {
            continue;
          }
          if (!policy.contains(target)) continue;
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
                                        const agent::ToolContext& context) {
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
  if (!context.workspace()) return globVirtual(context.virtualFiles(), matcher, joined(parts));
  Location where = location(parts, context);
  if (where.isVirtual()) return globVirtual(context.virtualFiles(), matcher, where.virtualPath);
  const RootPolicy& policy = *where.policy;
  std::string real = policy.check(where.hostPath());
  std::vector<FileInfo> results;
  struct ::stat status {};
  if (::stat(real.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    // Sorted once at the end: a stable sort of the whole list gives the
    // same order as sorting each part first, at half the collation work.
    globOnDisk(real, depth, unlimited, false, matcher, results, where.components, where.mount, context.stopToken());
  }
  if (isWorkFolderRoot(where, context)) {
    auto extra = globVirtual(context.virtualFiles(), matcher, "/large_tool_results");
    results.insert(results.end(), extra.begin(), extra.end());
    for (const auto& [name, url] : context.workspace()->mounts()) {
      auto folder = projectFolderPath(url);
      if (!folder) continue;
      std::vector<FileInfo> found;
      try {
        globOnDisk(*folder, depth, unlimited, false, matcher, found, {}, name, context.stopToken());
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
                                               std::size_t collectLimit) {
  std::vector<GrepMatch> matches;
  std::size_t budget = collectLimit;
  LineSearch search(pattern, nameMatcher, matches, budget);
  struct ::stat status {};
  if (::stat(start.c_str(), &status) != 0) return matches;
  if (S_ISREG(status.st_mode)) {
    std::string name = detail::lastComponent(start);
    if (!search.wanted(name, status)) return matches;
    int raw = detail::openRealPath(start, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (raw < 0) return matches;
    FileDescriptor fd(raw);
    const std::string shown = projectDisplayPath(virtualPath(components, ""), mount);
    struct ::stat opened {};
    if (::fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink > 1)
      throw agent::ToolFailure("Error reading file '" + shown + "': " + std::string(kOtherHardLinks));
    search.searchFile(fd.get(), name, shown);
    return matches;
  }
  if (!S_ISDIR(status.st_mode)) return matches;
  ParallelSearch parallel(pattern, nameMatcher, collectLimit, stop);
  try {
    walkSearchableFiles(
        start,
        [&](const std::string& name) { return search.wantedName(name); },
        [&](int startFd, const std::string& relative) {
          if (!parallel.add(startFd, relative, projectDisplayPath(virtualPath(components, relative), mount)))
            throw CollectLimitReached{};
        },
        stop);
  } catch (const CollectLimitReached&) {
  }
  return parallel.result();
}

std::vector<GrepMatch> FileBackend::grep(const std::string& pattern, const std::string& path,
                                         const std::optional<std::string>& glob, const agent::ToolContext& context,
                                         std::size_t collectLimit) {
  validateSearchPattern(glob.value_or(""));
  auto parts = components(path, context);
  std::optional<PathMatcher> nameMatcher;
  if (glob && !glob->empty()) nameMatcher = PathMatcher::fromGlob(*glob);
  if (!context.workspace()) return grepVirtual(context.virtualFiles(), pattern, joined(parts), nameMatcher);
  Location where = location(parts, context);
  if (where.isVirtual()) return grepVirtual(context.virtualFiles(), pattern, where.virtualPath, nameMatcher);
  const RootPolicy& policy = *where.policy;
  std::string real = policy.check(where.hostPath());
  std::vector<GrepMatch> matches =
      grepOnDisk(pattern, real, where.components, nameMatcher, where.mount, context.stopToken(), collectLimit);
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
        auto found = grepOnDisk(pattern, *folder, {}, nameMatcher, name, context.stopToken(), left);
        matches.insert(matches.end(), found.begin(), found.end());
      } catch (const std::exception&) {
        // One project folder's failure (a cancellation included) only
        // loses its own matches.
      }
    }
  }
  return matches;
}

}  // namespace corvane::files
