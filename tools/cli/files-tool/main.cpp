// corvane-files-tool: runs one call of a read-only file tool in a work
// folder, as a run would, and prints its answer; or prints the journal's
// line diff of two files of the folder. A whole process around one tool
// call, so the tools can be timed beside the command-line tools that do
// the same work.
//
//   corvane-files-tool --work DIR --tool NAME [--args JSON]
//   corvane-files-tool --work DIR --diff OLD NEW
//
// --tool runs ls, read_file, glob or grep with the JSON object of --args
// (default {}) and prints one JSON line {"tool", "status": "success" or
// "error", "content"}; the exit status is 0 for a success and 1 for an
// error answer. The tool reaches only the work folder: its paths are the
// folder's, "/" being the folder itself, and a path that leads outside is
// refused as in a run. The tools that change files are not offered: their
// changes belong in a run's journal.
//
// --diff prints the unified hunks (three lines of context) of the change
// from OLD to NEW, both paths of the work folder read under the same
// rules, with "---"/"+++" headers; nothing when they are equal. Exit status
// 1 when a file cannot be read or the diff runs out of the journal's time
// budget.
//
// Exit status 64 for a wrong command line (arguments that are not a JSON
// object included), 2 when the folder cannot be used.
//
// This program itself only reads the command line and diffs paths of
// ASCII, with the C library alone bound; everything else is handed whole to
// the library of the tool calls beside it (tool_calls.h), loaded then.
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "command_line.h"
#include "corvane/files/file_backend.h"
#include "tool_calls.h"
#include "unified_diff.h"

namespace {

using namespace corvane;
using files_tool::Options;

void writeError(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void writeOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

bool isASCII(std::string_view text) noexcept {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A file's bytes mapped rather than read: no copy and no fresh memory for
// them, which in a process this short cost more than the diff itself.
class MappedText {
 public:
  explicit MappedText(const files::FileBackend::OpenedFile& file) : size_(file.size) {
    if (size_ == 0) return;
    void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.descriptor.get(), 0);
    if (at == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "cannot map a file to diff");
    data_ = at;
  }
  ~MappedText() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;

  std::string_view text() const noexcept {
    return data_ == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(data_), size_);
  }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// A mapped file cut short by someone else while it is diffed ends the
// process with this error instead of a crash.
void fileCutShort(int) {
  static constexpr char kMessage[] = "corvane-files-tool: a file changed while it was read\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  ::_exit(1);
}

// The diff when both paths are ASCII; none to hand the command over.
std::optional<int> plainDiff(const Options& o) {
  const auto& [oldPath, newPath] = *o.diff;
  if (!isASCII(oldPath) || !isASCII(newPath)) return std::nullopt;
  std::error_code error;
  // The tool calls word this refusal (the folder quoted as a path prints).
  if (!std::filesystem::is_directory(o.work, error)) return std::nullopt;
  const std::filesystem::path work = std::filesystem::canonical(o.work);
  std::optional<files::FileBackend::OpenedFile> oldFile;
  std::optional<files::FileBackend::OpenedFile> newFile;
  const std::string* reading = &oldPath;
  try {
    oldFile = files::FileBackend::openASCIIPath(oldPath, work);
    reading = &newPath;
    newFile = files::FileBackend::openASCIIPath(newPath, work);
  } catch (const files::PathNotFound&) {
    writeError("corvane-files-tool: " + files::notFoundText(*reading) + "\n");
    return 1;
  } catch (const std::exception& e) {
    writeError(std::string("corvane-files-tool: ") + e.what() + "\n");
    return 1;
  }
  struct sigaction cutShort {};
  cutShort.sa_handler = fileCutShort;
  ::sigemptyset(&cutShort.sa_mask);
  ::sigaction(SIGBUS, &cutShort, nullptr);
  const MappedText before(*oldFile);
  const MappedText after(*newFile);
  const auto text = files_tool::unifiedDiff(oldPath, newPath, before.text(), after.text());
  if (!text) {
    writeError("corvane-files-tool: the diff ran out of its time budget\n");
    return 1;
  }
  writeOut(*text);
  return 0;
}

// The library of the tool calls from this program's own folder (never a
// path from outside), running the whole command.
int handOver(int argc, char** argv) {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self) {
    writeError("corvane-files-tool: cannot find its own folder\n");
    return files_tool::kFolderStatus;
  }
  std::string library(self, static_cast<std::size_t>(length));
  library.erase(library.rfind('/') + 1);
  library += CORVANE_FILES_TOOL_CALLS_LIBRARY;
  void* handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
  const auto entry = handle == nullptr ? nullptr
                                       : reinterpret_cast<CorvaneFilesToolCallsEntry>(
                                             ::dlsym(handle, CORVANE_FILES_TOOL_CALLS_ENTRY));
  if (entry == nullptr) {
    const char* why = ::dlerror();
    writeError("corvane-files-tool: cannot load its tool calls: " + std::string(why != nullptr ? why : library) +
               "\n");
    return files_tool::kFolderStatus;
  }
  return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  std::string problem;
  const auto options = files_tool::parse(argc, argv, problem);
  if (!options) {
    writeError(files_tool::usageText(problem));
    return files_tool::kUsageStatus;
  }
  if (options->diff) {
    try {
      if (const auto status = plainDiff(*options)) {
        std::fflush(stdout);
        return *status;
      }
    } catch (const std::exception& e) {
      writeError(std::string("corvane-files-tool: ") + e.what() + "\n");
      return files_tool::kFolderStatus;
    }
  }
  return handOver(argc, argv);
}
