#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::agent {

// The approved work folder of a chat as the agent sees it: "/" is the work
// folder and "/project-folders/<name>/" the project's other folders. This is
// the boundary every file tool goes through: a path that would leave an
// approved folder is refused here, with a ToolFailure whose English text goes
// back to the model.
class Workspace {
 public:
  // Where one virtual path lies on the host.
  struct Resolved {
    std::filesystem::path base;  // the root, or the mount's folder
    std::filesystem::path url;   // the host location the path names
    std::string virtualPath;     // normalised, always starting with "/"
    bool isMount = false;        // under "/project-folders" (the listing included)

    friend bool operator==(const Resolved&, const Resolved&) = default;
  };

  // An open file descriptor, closed when the object goes.
  class OpenFile {
   public:
    explicit OpenFile(int fd) noexcept : fd_(fd) {}
    ~OpenFile();
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const noexcept { return fd_; }

   private:
    int fd_ = -1;
  };

  static constexpr std::string_view kMountPrefix = "/project-folders";
  static constexpr std::size_t kMaxPathCharacters = 1024;
  static constexpr std::size_t kMaxMountNameCharacters = 48;
  static constexpr std::string_view kFallbackMountName = "folder";

  // Root and mounts are taken in canonical form (links resolved; a folder
  // that does not exist is only cleaned of "." and ".."). Mount names are
  // kept as given: they are case-sensitive keys.
  explicit Workspace(const std::filesystem::path& root,
                     const std::map<std::string, std::filesystem::path>& mounts = {});

  // Mount names for a project's folders, in order: the folder's name
  // reduced to [A-Za-z0-9._-] after compatibility decomposition, at most 48
  // characters, "folder" when nothing is left, made unique ignoring case
  // with "-2", "-3", ...
  static std::map<std::string, std::filesystem::path> mounts(
      const std::vector<std::filesystem::path>& folders);

  const std::filesystem::path& root() const noexcept { return root_; }
  const std::map<std::string, std::filesystem::path>& mounts() const noexcept { return mounts_; }

  // The model's path text as a clean virtual path ("/a/b"). Refuses empty
  // and over-long texts, NUL, "~" and ".." pieces. An absolute host path
  // inside the root becomes the matching virtual path.
  std::string normalizedPath(std::string_view path) const;

  // The host location of a virtual path, checked to stay inside its folder.
  Resolved resolve(std::string_view path) const;

  // Throws unless `url`, with every link of its existing part resolved, lies
  // in `base`. A link that cannot be resolved (dangling, looping) is
  // refused: where it would lead cannot be checked.
  static void ensureInside(const std::filesystem::path& url, const std::filesystem::path& base);

  // Opens a resolved path with open(2) flags, resolving it again at open
  // time relative to its folder so that a link placed after resolve() (or any
  // ".." trick on the way) cannot lead the open outside. Throws ToolFailure.
  OpenFile open(const Resolved& resolved, int flags, unsigned mode = 0600) const;

  // Opens `relative` (clean, no "..") below the folder `base` one name at a
  // time without following any link: a link anywhere on the way is refused
  // as leading outside. open() uses it after resolving the links itself.
  static OpenFile openBeneath(const std::filesystem::path& base, const std::filesystem::path& relative,
                              int flags, unsigned mode = 0600);

  // A host location as a virtual path, or nullopt outside every folder.
  std::optional<std::string> virtualPath(const std::filesystem::path& url) const;

  friend bool operator==(const Workspace&, const Workspace&) = default;
  std::size_t hash() const noexcept;

 private:
  Resolved resolveChecked(std::string virtualPath, const std::filesystem::path& base,
                          std::string_view rest, bool isMount) const;

  std::filesystem::path root_;
  std::map<std::string, std::filesystem::path> mounts_;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::Workspace> {
  std::size_t operator()(const corvane::agent::Workspace& w) const noexcept { return w.hash(); }
};
