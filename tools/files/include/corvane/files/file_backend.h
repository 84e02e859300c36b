#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/environment/file_change_operation.h"
#include "corvane/core/json_value.h"
#include "corvane/files/file_info.h"
#include "corvane/files/path_matcher.h"
#include "corvane/files/root_policy.h"

namespace corvane::agent {
class ToolContext;
class Workspace;
}

namespace corvane::files {

// The routing layer between the file tools and the file system. The model
// names files by absolute virtual paths: "/" is the work folder,
// "/project-folders/<name>/" a project folder, "/large_tool_results/" and
// "/conversation_history/" the run's virtual files. Without a work folder
// every path is a virtual file. Holds no state; every route takes the tool
// call's context.
//
// Routes run synchronously on the tool call's thread. Cancellation is the
// context's stop token: walks check it once per folder and throw
// core::CancelledError. Refusals are agent::ToolFailure (the model's
// answer), PathNotFound, or the root policy's refusals.
class FileBackend {
 public:
  FileBackend() = delete;

  static constexpr std::int64_t kMaxTextFileBytes = 52'428'800;
  static constexpr std::int64_t kMaxImageFileBytes = 52'428'800;
  // grep searches files of any size, streaming them; a file with a line
  // longer than this is not searched, and named as such.
  static constexpr std::int64_t kMaxGrepLineBytes = 10'485'760;
  static constexpr int kMaxImageSide = 1568;
  static constexpr int kJPEGQuality = 80;
  static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

  // Where a path lives: a virtual file of the run, or a folder on disk with
  // the path's components below it.
  struct Location {
    enum class Kind { virtualFile, disk };

    static Location makeVirtual(std::string path);
    static Location makeDisk(RootPolicy policy, std::vector<std::string> components,
                             std::optional<std::string> mount);

    Kind kind = Kind::virtualFile;
    std::string virtualPath;                 // virtualFile only
    std::optional<RootPolicy> policy;        // disk only
    std::vector<std::string> components;     // disk only
    std::optional<std::string> mount;        // disk only; absent for the work folder

    bool isVirtual() const noexcept { return kind == Kind::virtualFile; }
    // canonical + "/" + components (disk only).
    std::string hostPath() const;
  };

  struct ReadResult {
    enum class Kind { text, document, image };
    Kind kind = Kind::text;
    std::string text;                   // text and document
    std::vector<core::JSONValue> parts;  // image: one image part
  };

  struct EditResult {
    enum class Kind { replaced, failed };
    Kind kind = Kind::replaced;
    int replacements = 0;  // replaced
    std::string message;   // failed
  };

  // The exact-string replacement: edited (text, count) or rejected (message).
  struct EditOutcome {
    bool edited = false;
    std::string text;
    int replacements = 0;
    std::string message;
  };

  // Exactly one of the two is present.
  struct TrackedResult {
    std::optional<int> value;
    std::optional<std::string> error;
  };

  // Told the text a change is about to give the file, so the journal can
  // keep it (and undo the change after a crash in the middle).
  using Intent = std::function<void(std::string_view text)>;

  using Visitor = std::function<void(const std::string& host, const std::string& relative,
                                     const struct ::stat& status)>;

  // ---- Locations and reading
  static std::vector<std::string> components(std::string_view path, const agent::ToolContext& context);
  static Location location(const std::vector<std::string>& components, const agent::ToolContext& context);
  static ReadResult read(const std::string& path, std::size_t offset, std::size_t limit,
                         agent::ToolContext& context);
  // A file's bytes as they are (no decoding), read under the same rules as
  // read: inside its folder, no link on the way, a regular file with no
  // other name, at most kMaxTextFileBytes. Throws ToolFailure.
  static std::string readBytes(const std::string& path, agent::ToolContext& context);
  // The same for a path of `workspace` outside any run (no virtual files).
  static std::string readBytes(const std::string& path, const agent::Workspace& workspace);
  // A file opened for reading under the same rules, with its size (at
  // most kMaxTextFileBytes), for a program that reads it its own way.
  struct OpenedFile {
    FileDescriptor descriptor;
    std::size_t size = 0;
  };
  // The file of a path of ASCII only in the work folder `root` (canonical)
  // with no project folders, outside any run: its names are compared byte
  // for byte, as Unicode normalisation leaves ASCII unchanged, so nothing of
  // ICU is bound. None for a path with other characters: readBytes with the
  // folder's Workspace reads that one. Throws ToolFailure.
  static std::optional<OpenedFile> openASCIIPath(const std::string& path, const std::filesystem::path& root);
  // The image scaled to at most kMaxImageSide on its longest side, on white,
  // as JPEG. Throws ToolFailure.
  // The path is a real path, opened with no link on the way.
  static core::Bytes imageJPEGData(const std::filesystem::path& url);
  // The same for an open regular file; `name` words the refusal.
  static core::Bytes imageJPEGData(int descriptor, const std::string& name);
  // {"type": "image_url", "image_url": {"url": "data:image/jpeg;base64,..."}}
  static core::JSONValue imagePart(core::ByteView jpeg);

  // readBytes of a disk location.
  static std::string readBytesAt(const std::string& path, const Location& where);

  // ---- Writing and editing
  // Absent when written, otherwise the text for the model.
  static std::optional<std::string> write(const std::string& path, const std::string& content,
                                          agent::ToolContext& context);
  static EditResult edit(const std::string& path, const std::string& oldString,
                         const std::string& newString, bool replaceAll, agent::ToolContext& context);
  // Runs a disk change: the target, then (through the journal when the
  // context has one and a work folder) the side-effect hook and the
  // mutation. Turns every failure into `error`, except cancellation, which
  // is thrown as core::CancelledError.
  static TrackedResult performTracked(const std::function<std::string()>& target,
                                      agent::ToolContext& context, agent::FileChangeOperation operation,
                                      const std::string& virtualPath,
                                      const std::function<int(const std::string&, const Intent&)>& mutate);
  static std::string writeTarget(const RootPolicy& policy, const std::vector<std::string>& components);
  static std::string editTarget(const RootPolicy& policy, const std::vector<std::string>& components,
                                const std::string& path);
  static int editOnDisk(const RootPolicy& policy, const std::string& hostPath,
                        const std::string& displayPath, const std::string& oldString,
                        const std::string& newString, bool replaceAll, const Intent& intend = {});
  static void writeFile(const std::string& hostPath, const std::string& displayPath,
                        const std::string& content, const RootPolicy& policy);
  static EditOutcome applyEdit(std::string_view content, std::string_view oldString,
                               std::string_view newString, bool replaceAll);

  // ---- Listing and searching
  static std::vector<FileInfo> list(const std::string& path, const agent::ToolContext& context);
  // Without `withSizes` the files' sizes are left 0 and their status is
  // never taken (the glob tool answers with paths only).
  static std::vector<FileInfo> glob(const std::string& pattern, const std::optional<std::string>& path,
                                    const agent::ToolContext& context, bool withSizes = true);
  // `collectLimit` bounds memory over huge trees: once the collected
  // matches hold more than that many UTF-16 code units (paths and lines),
  // the search stops. Unlimited by default. The paths of files that were
  // not searched (a line longer than kMaxGrepLineBytes) go to `notSearched`
  // when given, in the order of the search.
  static std::vector<GrepMatch> grep(const std::string& pattern, const std::string& path,
                                     const std::optional<std::string>& glob,
                                     const agent::ToolContext& context,
                                     std::size_t collectLimit = kUnlimited,
                                     std::vector<std::string>* notSearched = nullptr);
  static std::vector<GrepMatch> grepOnDisk(const std::string& pattern, const std::string& start,
                                           const std::vector<std::string>& components,
                                           const std::optional<PathMatcher>& nameMatcher,
                                           const std::optional<std::string>& mount,
                                           std::stop_token stop, std::size_t collectLimit = kUnlimited,
                                           std::vector<std::string>* notSearched = nullptr);
  static void globOnDisk(const std::string& start, int maxDepth, bool unlimited, bool skipIgnored,
                         const PathMatcher& matcher, std::vector<FileInfo>& into,
                         const std::vector<std::string>& baseComponents,
                         const std::optional<std::string>& mount, std::stop_token stop = {},
                         bool withSizes = true);
  static void walk(const std::string& start, int maxDepth, bool unlimited, bool skipIgnored,
                   const Visitor& visit, std::stop_token stop = {});

  // ---- Virtual file store
  using VirtualFiles = std::map<std::string, std::string>;
  static std::vector<FileInfo> listVirtual(const VirtualFiles& files, std::string_view directory);
  static std::vector<FileInfo> globVirtual(const VirtualFiles& files, const PathMatcher& matcher,
                                           std::string_view base);
  static std::vector<GrepMatch> grepVirtual(const VirtualFiles& files, std::string_view pattern,
                                            std::string_view base,
                                            const std::optional<PathMatcher>& nameMatcher);
};

}  // namespace corvane::files
