/*
 * Finds out which regular files under a workspace root were created, removed or altered between
 * two moments. capture walks the tree and fills a map from path to file state, changedPaths merges
 * two such maps, and journal captures again and records every difference together with the state
 * held from the earlier walk. The earlier snapshot must therefore be taken before the work starts,
 * with keepTexts on if the old text is to reach the journal.
 */
#include "corvane/office/tools/work_folder_changes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/files/root_policy.h"

namespace corvane::office {

namespace fs = std::filesystem;

namespace {

std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

// Walks with an explicit stack rather than recursion, so the nesting of folders costs no call
// stack. Folders and entries that cannot be opened or read are skipped, and complete_ turns false
// once the depth or file limit leaves something out.
WorkFolderChanges WorkFolderChanges::capture(const agent::Workspace& workspace, bool keepTexts) {
  WorkFolderChanges out;
  const fs::path root = workspace.root();
  std::optional<files::RootPolicy> policy;
  if (keepTexts) {
    try {
      policy.emplace(root);
    } catch (const std::exception&) {
      keepTexts = false;
    }
  }
  std::size_t kept = 0;
  struct Pending {
    files::FileDescriptor folder;
    std::string relative;  // "" or "/a/b"
    std::size_t depth;
  };
  std::vector<Pending> pending;
  // The root has an empty relative path, so its files become "/a.txt" and those one folder down
  // "/a/b.txt".
  pending.push_back(
      {files::FileDescriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)), "", 0});
  while (!pending.empty()) {
    Pending current = std::move(pending.back());
    pending.pop_back();
    if (!current.folder.valid()) continue;
    // closedir closes the descriptor that fdopendir took over. Listing through a duplicate keeps
    // current.folder open for fstatat and openat, with its wrapper as sole owner.
    const int listing = ::dup(current.folder.get());
    if (listing < 0) continue;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
      ::close(listing);
      continue;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct ::stat status {};
      // The link itself is examined, not its target, so a symbolic link is neither folder nor
      // regular file below and the walk cannot loop through one.
      if (::fstatat(current.folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const std::string path = current.relative + "/" + name;
      if (S_ISDIR(status.st_mode)) {
        if (current.depth + 1 >= kMaxDepth) {
          out.complete_ = false;
          continue;
        }
        pending.push_back({files::FileDescriptor(::openat(current.folder.get(), name.c_str(),
                                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                           path, current.depth + 1});
        continue;
      }
      if (!S_ISREG(status.st_mode)) continue;
      if (out.files_.size() >= kMaxFiles) {
        out.complete_ = false;
        continue;
      }
      FileState state;
      state.size = static_cast<std::int64_t>(status.st_size);
      state.modified = nanoseconds(status.st_mtim);
      state.changed = nanoseconds(status.st_ctim);
      state.inode = status.st_ino;
      state.text.previewUnavailable = true;
      const auto size = static_cast<std::size_t>(status.st_size);
      // The budget is checked with the size from the file status, but kept grows by the length of
      // the text actually held.
      if (keepTexts && size <= files::FileChangeJournal::kPreviewLimit && kept + size <= kMaxKeptBytes) {
        // The leading slash has to go, because joining an absolute path to root would replace
        // root.
        state.text = files::FileChangeJournal::snapshot(root / path.substr(1), *policy);
        if (state.text.text) kept += state.text.text->size();
      }
      out.files_.emplace(path, std::move(state));
    }
    ::closedir(dir);
  }
  return out;
}

std::vector<std::string> WorkFolderChanges::changedPaths(const WorkFolderChanges& before,
                                                         const WorkFolderChanges& after) {
  std::vector<std::string> out;
  auto a = before.files_.begin();
  auto b = after.files_.begin();
  while (a != before.files_.end() || b != after.files_.end()) {
    // This merge needs both maps in ascending path order. With /a and /b before, and /b and /c
    // after, /a is removed, /b is compared and /c is created.
    if (b == after.files_.end() || (a != before.files_.end() && a->first < b->first)) {
      out.push_back((a++)->first);  // removed
    } else if (a == before.files_.end() || b->first < a->first) {
      out.push_back((b++)->first);  // created
    } else {
      const FileState& x = a->second;
      const FileState& y = b->second;
      // The change time also catches a write after which the modification time was set back, and
      // the inode a file replaced by another of the same name.
      if (x.size != y.size || x.modified != y.modified || x.changed != y.changed || x.inode != y.inode)
        out.push_back(a->first);
      ++a;
      ++b;
    }
  }
  return out;
}

std::size_t WorkFolderChanges::journal(const agent::ToolContext& context) const {
  const auto* journal = dynamic_cast<const files::FileChangeJournal*>(context.services().journal().get());
  if (journal == nullptr || !context.workspace()) return 0;
  const agent::Workspace& workspace = *context.workspace();
  // Only the old texts are needed for the journal, so the second walk reads no contents.
  const WorkFolderChanges now = capture(workspace, false);
  std::size_t recorded = 0;
  for (const std::string& path : changedPaths(*this, now)) {
    const auto noted = files_.find(path);
    // A file that did not exist before had no text.
    const files::PreviewSnapshot before =
        noted != files_.end() ? noted->second.text : files::PreviewSnapshot{std::nullopt, false};
    journal->recordMadeChange(workspace, workspace.root() / path.substr(1), path, before, context);
    ++recorded;
  }
  return recorded;
}

}  // namespace corvane::office
