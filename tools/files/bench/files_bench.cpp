// Speed of the file tools' searches and of the journal's line diff, each
// beside the command-line tool that does the same work on the same input,
// both as whole processes:
//
//   Files/grep/<tree>/ours       corvane-files-tool --tool grep (one grep tool
//                                call, its answer printed), a whole process
//   Files/grep/<tree>/peer       ripgrep (rg -F), output capped at the grep
//                                tool's collect limit
//   Files/grep/<tree>/peer-gnu   GNU grep (grep -rFnI), output capped the same way
//   Files/grepCall/<tree>/ours   FileBackend::grep inside this process (the
//                                search alone, no start-up, no answer)
//   Files/glob/<tree>/ours       corvane-files-tool --tool glob "**/*.h"
//   Files/glob/<tree>/peer       find -type f -name '*.h'
//   Files/globCall/<tree>/ours   FileBackend::glob inside this process
//   Files/diff/20k/ours          corvane-files-tool --diff: TextDiff::hunks
//                                (with its time budget) of 20,000 lines with
//                                200 changed places, printed as unified hunks
//   Files/diff/20k/peer          GNU diff -u of the same two files
//   Files/diffCall/20k/ours      TextDiff::hunks inside this process
//   Files/diff/5MB/ours, /peer,  the same for two files of 5 MB (about
//   Files/diffCall/5MB/ours      75,000 lines) with the same 200 changed places
//
// A diff process that fails (the tool's time budget ran out, or GNU diff
// reported trouble) stops its benchmark with an error rather than being
// timed.
//
// The trees are "generated" (made at start, removed at exit: 20,000 text
// files, about 300 MB, in two levels of folders), "usr-include" (the
// system's C header folder) and "big32" (32 files of 9 MB, made the same
// way). CORVANE_FILES_BENCH_TREE=small makes the generated tree 5,000 files
// of 50 MB, =full 50,000 files of about 1 GB. They are made under $TMPDIR
// (or /tmp) unless CORVANE_FILES_BENCH_DIR names another folder.
//
// The processes' output goes into a pipe that is drained, and once it has
// passed the cap the pipe is closed so the child stops the way it would
// under `| head -c`. Each process's peak resident memory, from one more run
// under GNU time (/usr/bin/time), is reported as peak_rss_MB. Run with
// --benchmark_repetitions=5 (or more) and read the medians.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/runtime/thread_state.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/core/data_protection.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_tools.h"
#include "corvane/files/text_diff.h"

extern char** environ;

namespace {

using corvane::files::FileBackend;
using corvane::files::TextDiff;

// The grep tool collects up to twice its answer cap before it words the
// answer; the peers' output is cut at the same number of bytes.
constexpr std::size_t kGrepCollectLimit = 2 * corvane::files::FileTools::kAnswerCap;
constexpr std::string_view kGlobPattern = "**/*.h";
constexpr std::string_view kFindName = "*.h";
// Rare enough in the generated tree that the whole tree is searched
// (a few hundred lines) and the cap is not reached.
constexpr std::string_view kGeneratedNeedle = "corvane_needle_marker";
// A few thousand lines of /usr/include, under the cap.
constexpr std::string_view kIncludeNeedle = "__THROW";

constexpr std::size_t kDiffLines = 20'000;
constexpr std::size_t kDiffLargeBytes = 5'000'000;
constexpr std::size_t kDiffChanges = 200;

std::filesystem::path scratchBase() {
  if (const char* dir = std::getenv("CORVANE_FILES_BENCH_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* dir = std::getenv("TMPDIR"); dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

std::string_view treeSize() {
  const char* size = std::getenv("CORVANE_FILES_BENCH_TREE");
  return size == nullptr ? std::string_view() : std::string_view(size);
}

// A folder made for this run and removed with everything in it when the
// object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (scratchBase() / "corvane-files-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a scratch folder under " + scratchBase().string());
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Source-like lines of 10 to 110 characters from a fixed vocabulary, the
// same for every run.
std::vector<std::string> linePool(std::mt19937_64& random, std::size_t count) {
  static constexpr std::string_view kWords[] = {
      "int",    "return", "static", "const",  "struct", "value",  "buffer", "size_t", "for",
      "while",  "if",     "else",   "count",  "index",  "result", "error",  "node",   "list",
      "(void)", "{",      "}",      "=",      "+=",     "==",     "->",     "0;",     "NULL",
      "//",     "the",    "file",   "path",   "read",   "write",  "open",   "close",  "length"};
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<std::size_t> width(10, 110);
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string line(random() % 4 * 2, ' ');
    const std::size_t target = width(random);
    while (line.size() < target) {
      line += kWords[word(random)];
      line += ' ';
    }
    line.back() = '\n';
    lines.push_back(std::move(line));
  }
  return lines;
}

// A tree of text files in two levels of folders, 50 files to a folder,
// extensions in turn among six, sizes spread evenly up to twice the mean.
// About one line in `needleEvery` holds the needle.
class GeneratedTree {
 public:
  GeneratedTree(std::size_t files, std::size_t meanBytes, int needleEvery) {
    std::mt19937_64 random(20240611);
    const auto lines = linePool(random, 4096);
    static constexpr std::string_view kExtensions[] = {".c", ".h", ".txt", ".md", ".py", ".json"};
    std::uniform_int_distribution<std::size_t> size(meanBytes / 10, 2 * meanBytes - meanBytes / 10);
    std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
    std::uniform_int_distribution<int> needle(0, needleEvery - 1);
    std::string content;
    for (std::size_t i = 0; i < files; ++i) {
      const std::size_t folder = i / 50;
      char relative[64];
      std::snprintf(relative, sizeof relative, "a%03zu/b%02zu", folder / 20, folder % 20);
      const std::filesystem::path directory = folder_.path() / relative;
      if (i % 50 == 0) std::filesystem::create_directories(directory);
      content.clear();
      // Files of one size (the big ones) are exactly that size.
      const std::size_t target = files <= 64 ? meanBytes : size(random);
      while (content.size() < target) {
        if (needle(random) == 0) {
          content += "  call(";
          content += kGeneratedNeedle;
          content += ", index);\n";
        } else {
          content += lines[pick(random)];
        }
      }
      if (files <= 64) {
        content.resize(target);
        content.back() = '\n';
      }
      bytes_ += content.size();
      char name[32];
      std::snprintf(name, sizeof name, "file%05zu", i);
      writeFile(directory / (std::string(name) + std::string(kExtensions[i % std::size(kExtensions)])), content);
    }
  }

  const std::filesystem::path& root() const noexcept { return folder_.path(); }
  std::size_t bytes() const noexcept { return bytes_; }

 private:
  ScratchFolder folder_;
  std::size_t bytes_ = 0;
};

const GeneratedTree& generatedTree() {
  static const GeneratedTree tree = treeSize() == "full"    ? GeneratedTree(50'000, 20'000, 2'000)
                                    : treeSize() == "small" ? GeneratedTree(5'000, 10'000, 2'000)
                                                            : GeneratedTree(20'000, 15'000, 2'000);
  return tree;
}

// 32 files of 9 MB (under the grep tool's 10 MiB file limit); a needle
// about every 20,000 lines keeps the answer under the collect limit.
const GeneratedTree& bigFiles() {
  static const GeneratedTree tree(32, 9'000'000, 20'000);
  return tree;
}

// A file of at least `minLines` lines and `minBytes` bytes and its copy
// with 200 changed places (a changed line, an inserted line or a removed
// line in turn), in memory and on disk.
class DiffPair {
 public:
  DiffPair(std::size_t minLines, std::size_t minBytes) {
    std::mt19937_64 random(7);
    const auto lines = linePool(random, 4096);
    std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
    std::vector<std::string> original;
    std::size_t bytes = 0;
    while (original.size() < minLines || bytes < minBytes) {
      // Line numbers keep the lines unique enough that the diff has one
      // clear answer, as in real source.
      original.push_back(std::to_string(original.size()) + ":" + lines[pick(random)]);
      bytes += original.back().size();
    }
    const std::size_t stride = original.size() / kDiffChanges;
    for (std::size_t i = 0; i < original.size(); ++i) {
      old_ += original[i];
      const std::size_t place = i / stride;
      if (i % stride != stride / 2) {
        new_ += original[i];
        continue;
      }
      switch (place % 3) {
        case 0:  // changed
          new_ += "changed " + original[i];
          break;
        case 1:  // inserted before
          new_ += "inserted line\n" + original[i];
          break;
        default:  // removed
          break;
      }
    }
    oldPath_ = folder_.path() / "old.txt";
    newPath_ = folder_.path() / "new.txt";
    writeFile(oldPath_, old_);
    writeFile(newPath_, new_);
  }

  const std::string& oldText() const noexcept { return old_; }
  const std::string& newText() const noexcept { return new_; }
  const std::filesystem::path& oldPath() const noexcept { return oldPath_; }
  const std::filesystem::path& newPath() const noexcept { return newPath_; }

 private:
  ScratchFolder folder_;
  std::string old_;
  std::string new_;
  std::filesystem::path oldPath_;
  std::filesystem::path newPath_;
};

const DiffPair& diffPair(std::string_view size) {
  if (size == "5MB") {
    static const DiffPair large(0, kDiffLargeBytes);
    return large;
  }
  static const DiffPair pair(kDiffLines, 0);
  return pair;
}

// A run's tool context with the tree as its work folder, as the file tools
// receive it.
class RunContext {
 public:
  explicit RunContext(const std::filesystem::path& root)
      : store_(std::nullopt, corvane::core::DataProtection()),
        context_(corvane::agent::ChatScope{}, "bench", "en", false, corvane::agent::Workspace(root), store_,
                 nullptr, std::nullopt, corvane::agent::CommandAdminPolicy(), approvals_,
                 corvane::agent::ThreadState{}, [](corvane::agent::AgentEvent) {}) {}

  corvane::agent::ToolContext& get() noexcept { return context_; }

 private:
  corvane::agent::RuntimeStore store_;
  corvane::agent::ApprovalCenter approvals_;
  corvane::agent::ToolContext context_;
};

// A child process with its standard output on a pipe. The destructor
// closes the pipe and reaps the child, so none outlives its benchmark.
class PeerProcess {
 public:
  explicit PeerProcess(const std::vector<std::string>& arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    readEnd_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int failed = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed != 0) {
      pid_ = -1;
      ::close(readEnd_);
      readEnd_ = -1;
      throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(failed));
    }
  }
  ~PeerProcess() { finish(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Reads the output until the end or until more than `cap` bytes came,
  // then closes the pipe; returns the bytes read.
  std::size_t drain(std::size_t cap) {
    static thread_local char buffer[1 << 16];
    std::size_t total = 0;
    while (total <= cap) {
      const ssize_t got = ::read(readEnd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      total += static_cast<std::size_t>(got);
    }
    return total;
  }

  // Closes the pipe and waits for the child; its exit status.
  int finish() {
    if (readEnd_ >= 0) {
      ::close(readEnd_);
      readEnd_ = -1;
    }
    int status = 0;
    if (pid_ > 0) {
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    return status;
  }

 private:
  pid_t pid_ = -1;
  int readEnd_ = -1;
};

// Runs the process to its end (or the cap); the bytes it wrote. Throws
// when `accepted` is given and the process ends with another exit status.
std::size_t runProcess(const std::vector<std::string>& arguments, std::size_t cap,
                       const std::vector<int>& accepted = {}) {
  PeerProcess peer(arguments);
  const std::size_t bytes = peer.drain(cap);
  const int status = peer.finish();
  if (!accepted.empty() &&
      (!WIFEXITED(status) || std::find(accepted.begin(), accepted.end(), WEXITSTATUS(status)) == accepted.end()))
    throw std::runtime_error(arguments.front() + " failed (status " + std::to_string(status) + ")");
  return bytes;
}

// The peak resident memory (MB) of one more run, as GNU time reports it,
// or none without it. Not the child's own rusage: a child started from
// this process counts the memory of this process until its exec.
std::optional<double> peakMemoryMB(const std::vector<std::string>& arguments, std::size_t cap) {
  constexpr const char* kTime = "/usr/bin/time";
  if (::access(kTime, X_OK) != 0) return std::nullopt;
  const ScratchFolder folder;
  const std::string report = (folder.path() / "peak").string();
  std::vector<std::string> measured{kTime, "-f", "%M", "-o", report};
  measured.insert(measured.end(), arguments.begin(), arguments.end());
  runProcess(measured, cap);
  std::ifstream in(report);
  std::string line;
  std::optional<double> kilobytes;
  // A child stopped by the closed pipe adds a line before the figure.
  while (std::getline(in, line)) {
    try {
      kilobytes = std::stod(line);
    } catch (const std::exception&) {
    }
  }
  if (!kilobytes) return std::nullopt;
  return *kilobytes / 1024.0;
}

// Runs the process once per iteration; reports its output bytes and, from
// one more run, its peak memory.
void timeProcess(benchmark::State& state, const std::vector<std::string>& arguments, std::size_t cap,
                 const std::vector<int>& accepted = {}) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = runProcess(arguments, cap, accepted);
  state.counters["out_bytes"] = static_cast<double>(bytes);
  if (const auto peak = peakMemoryMB(arguments, cap)) state.counters["peak_rss_MB"] = *peak;
}

constexpr std::size_t kUncapped = static_cast<std::size_t>(-1) - 1;

#ifndef CORVANE_FILES_TOOL_PATH
#define CORVANE_FILES_TOOL_PATH "corvane-files-tool"
#endif

std::vector<std::string> toolCommand(const std::string& folder, std::string_view tool,
                                     const corvane::core::JSONValue& arguments) {
  return {CORVANE_FILES_TOOL_PATH, "--work", folder, "--tool", std::string(tool), "--args", arguments.jsonString(false)};
}

// Where a tree's benchmarks run, or why they cannot.
struct Tree {
  std::string root;
  std::string needle;
};

std::optional<Tree> treeNamed(std::string_view name, benchmark::State& state) {
  if (name == "generated") return Tree{generatedTree().root().string(), std::string(kGeneratedNeedle)};
  if (name == "big32") return Tree{bigFiles().root().string(), std::string(kGeneratedNeedle)};
  std::error_code error;
  if (!std::filesystem::is_directory("/usr/include", error)) {
    state.SkipWithError("/usr/include is missing");
    return std::nullopt;
  }
  return Tree{"/usr/include", std::string(kIncludeNeedle)};
}

template <typename Body>
void guarded(benchmark::State& state, Body body) {
  try {
    body();
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
  }
}

void grepCall(benchmark::State& state, std::string_view treeName) {
  guarded(state, [&] {
    auto tree = treeNamed(treeName, state);
    if (!tree) return;
    RunContext context(tree->root);
    std::size_t found = 0;
    for (auto _ : state) {
      auto matches = FileBackend::grep(tree->needle, "/", std::nullopt, context.get(), kGrepCollectLimit);
      found = matches.size();
      benchmark::DoNotOptimize(matches);
    }
    state.counters["lines"] = static_cast<double>(found);
  });
}

void grepOurs(benchmark::State& state, std::string_view treeName) {
  guarded(state, [&] {
    auto tree = treeNamed(treeName, state);
    if (!tree) return;
    timeProcess(state, toolCommand(tree->root, "grep", corvane::core::JSONValue::object({{"pattern", tree->needle}})),
                kUncapped);
  });
}

void grepPeer(benchmark::State& state, std::string_view treeName, bool gnu) {
  guarded(state, [&] {
    auto tree = treeNamed(treeName, state);
    if (!tree) return;
    const std::vector<std::string> arguments =
        gnu ? std::vector<std::string>{"grep", "-r", "-F", "-n", "-I", "--", tree->needle, tree->root}
            : std::vector<std::string>{"rg",   "-F", "-n", "--no-heading", "--no-ignore", "--color", "never",
                                       "--",   tree->needle, tree->root};
    timeProcess(state, arguments, kGrepCollectLimit);
  });
}

void globCall(benchmark::State& state, std::string_view treeName) {
  guarded(state, [&] {
    auto tree = treeNamed(treeName, state);
    if (!tree) return;
    RunContext context(tree->root);
    std::size_t found = 0;
    for (auto _ : state) {
      auto files = FileBackend::glob(std::string(kGlobPattern), std::string("/"), context.get());
      found = files.size();
      benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = static_cast<double>(found);
  });
}

void globOurs(benchmark::State& state, std::string_view treeName) {
  guarded(state, [&] {
    auto tree = treeNamed(treeName, state);
    if (!tree) return;
    timeProcess(state,
                toolCommand(tree->root, "glob", corvane::core::JSONValue::object({{"pattern", std::string(kGlobPattern)}})),
                kUncapped);
  });
}

void globPeer(benchmark::State& state, std::string_view treeName) {
  guarded(state, [&] {
    auto tree = treeNamed(treeName, state);
    if (!tree) return;
    timeProcess(state, {"find", tree->root, "-type", "f", "-name", std::string(kFindName)}, kUncapped);
  });
}

void diffCall(benchmark::State& state, std::string_view size) {
  guarded(state, [&] {
    const DiffPair& pair = diffPair(size);
    std::size_t hunks = 0;
    for (auto _ : state) {
      auto result = TextDiff::hunks(pair.oldText(), pair.newText());
      if (!result) {
        state.SkipWithError("the diff ran out of its time budget");
        return;
      }
      hunks = result->size();
      benchmark::DoNotOptimize(result);
    }
    state.counters["hunks"] = static_cast<double>(hunks);
  });
}

void diffOurs(benchmark::State& state, std::string_view size) {
  guarded(state, [&] {
    const DiffPair& pair = diffPair(size);
    timeProcess(state,
                {CORVANE_FILES_TOOL_PATH, "--work", pair.oldPath().parent_path().string(), "--diff",
                 (std::filesystem::path("/") / pair.oldPath().filename()).string(),
                 (std::filesystem::path("/") / pair.newPath().filename()).string()},
                kUncapped, {0});
  });
}

void diffPeer(benchmark::State& state, std::string_view size) {
  guarded(state, [&] {
    const DiffPair& pair = diffPair(size);
    // GNU diff ends with 1 when the files differ, 2 on trouble.
    timeProcess(state, {"diff", "-u", pair.oldPath().string(), pair.newPath().string()}, kUncapped, {0, 1});
  });
}

template <typename Function>
void add(const std::string& name, Function function) {
  benchmark::RegisterBenchmark(name.c_str(), function)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

const bool registered = [] {
  for (std::string_view tree :
       {std::string_view("generated"), std::string_view("usr-include"), std::string_view("big32")}) {
    const std::string grep = "Files/grep/" + std::string(tree);
    add(grep + "/ours", [tree](benchmark::State& state) { grepOurs(state, tree); });
    add(grep + "/peer", [tree](benchmark::State& state) { grepPeer(state, tree, false); });
    add(grep + "/peer-gnu", [tree](benchmark::State& state) { grepPeer(state, tree, true); });
    add("Files/grepCall/" + std::string(tree) + "/ours", [tree](benchmark::State& state) { grepCall(state, tree); });
    if (tree == "big32") continue;
    const std::string glob = "Files/glob/" + std::string(tree);
    add(glob + "/ours", [tree](benchmark::State& state) { globOurs(state, tree); });
    add(glob + "/peer", [tree](benchmark::State& state) { globPeer(state, tree); });
    add("Files/globCall/" + std::string(tree) + "/ours", [tree](benchmark::State& state) { globCall(state, tree); });
  }
  for (std::string_view size : {std::string_view("20k"), std::string_view("5MB")}) {
    const std::string name(size);
    add("Files/diff/" + name + "/ours", [size](benchmark::State& state) { diffOurs(state, size); });
    add("Files/diff/" + name + "/peer", [size](benchmark::State& state) { diffPeer(state, size); });
    add("Files/diffCall/" + name + "/ours", [size](benchmark::State& state) { diffCall(state, size); });
  }
  return true;
}();

}  // namespace
