/*
 * Maps the virtual paths a model uses onto host folders and opens files without leaving them.
 * resolve() normalizes the input, picks the root or a named mount as base and checks where the
 * links lead; open() repeats that check and then walks down from the base by descriptor. The root
 * and mounts are made canonical at construction, which the prefix comparisons in the checks rely
 * on. virtualPath() goes the other way, from host path to virtual path. Refusals are thrown as
 * ToolFailure.
 */
#include "corvane/agent/environment/workspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/secret_home_paths.h"
#include "corvane/core/unicode.h"
#include "environment/environment_texts.h"
#include "text_units.h"

namespace corvane::agent {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(std::string_view text) { throw ToolFailure(std::string(text)); }

// Lexically clean, absolute, without a trailing slash (except "/").
fs::path standardized(const fs::path& path) {
  fs::path p = path.is_absolute() ? path : fs::absolute(path);
  // Normalizing can leave a trailing slash, and then filename() would be empty, which would break
  // both the walk up in resolvedLocation() and the mount names.
  p = p.lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

std::optional<fs::path> realPath(const fs::path& path) {
  // With a null buffer realpath() allocates the result itself, so it has to go back through
  // free().
  std::unique_ptr<char, decltype(&std::free)> out(::realpath(path.c_str(), nullptr), &std::free);
  if (!out) return std::nullopt;
  return fs::path(out.get());
}

// A folder that cannot be resolved, for instance because it does not exist yet, keeps its cleaned
// lexical path.
fs::path canonicalFolder(const fs::path& folder) {
  if (auto real = realPath(folder)) return *real;
  return standardized(folder);
}

bool entryExists(const fs::path& path) {
  struct stat st {};
  // lstat: a dangling link is an entry too; it must not be skipped on the
  // way up, or a write through it would land wherever it points.
  return ::lstat(path.c_str(), &st) == 0;
}

// The character after the base must be a slash, so "/work/app2" is not below "/work/app". The base
// "/" needs its own case because it already ends in that slash.
bool isAtOrBelow(const std::string& path, const std::string& base) {
  if (path == base) return true;
  if (base == "/") return !path.empty() && path.front() == '/';
  return path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
         path[base.size()] == '/';
}

// The host path with links of its existing part resolved and the rest (names
// not yet on disk) appended as is. Nullopt when the existing part cannot be
// resolved.
std::optional<fs::path> resolvedLocation(const fs::path& url) {
  fs::path existing = standardized(url);
  std::vector<fs::path> missing;
  while (!entryExists(existing) && existing != existing.root_path()) {
    // Names are collected from the end: for "/work/new/a.txt" with only "/work" on disk this
    // gathers "a.txt", then "new", and the reverse loop below appends them as "new/a.txt".
    missing.push_back(existing.filename());
    existing = existing.parent_path();
  }
  auto real = realPath(existing);
  // A dangling link stops the walk up as an existing entry and fails here, which checkedLocation()
  // turns into a refusal.
  if (!real) return std::nullopt;
  fs::path out = *real;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) out /= *it;
  return out;
}

fs::path checkedLocation(const fs::path& url, const fs::path& base) {
  auto location = resolvedLocation(url);
  if (!location || !isAtOrBelow(location->string(), base.string())) fail(texts::kOutsideApprovedFolder);
  // The home folder's secrets stay out of reach even where the approved
  // folder holds them.
  if (core::isSecretPath(core::secretPathsInside(base.string()), location->string())) fail(texts::kSecretHomePath);
  return *location;
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". The views point into `path`, which must
// outlive them.
std::vector<std::string_view> splitPieces(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Joins the pieces from index `from` on. No pieces left gives "/", so the result always starts
// with a slash.
std::string joinedVirtual(const std::vector<std::string_view>& pieces, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < pieces.size(); ++i) {
    out += '/';
    out += pieces[i];
  }
  return out.empty() ? std::string("/") : out;
}

// Splits accented letters into a base letter and a combining mark, so the ASCII filter in
// mountBaseName() keeps the letter. Text that is not valid UTF-8, or that ICU cannot handle, comes
// back unchanged.
std::string compatibilityDecomposed(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status) || !core::isValidUTF8(text)) return text;
  icu::UnicodeString decomposed = nfkd->normalize(icu::UnicodeString::fromUTF8(text), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  decomposed.toUTF8String(out);
  return out;
}

bool isMountNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Lowering ASCII is enough here, as mountBaseName() keeps only ASCII letters.
std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Derives a mount name from the folder's last component. "Münster" decomposes to "Mu", a combining
// mark and "nster", and becomes "Mu-nster"; "Café" loses the trailing dash and becomes "Cafe".
std::string mountBaseName(const fs::path& folder) {
  std::string name = standardized(folder).filename().string();
  name = compatibilityDecomposed(name);
  // Every run of other characters (bytes of multi-byte characters included)
  // becomes one "-".
  std::string cleaned;
  bool inRun = false;
  for (char c : name) {
    if (isMountNameChar(c)) {
      cleaned += c;
      inRun = false;
    } else if (!inRun) {
      cleaned += '-';
      inRun = true;
    }
  }
  // Trimming dots as well as dashes keeps "." and ".." from becoming mount names; a name with
  // nothing else in it takes the fallback.
  std::size_t first = cleaned.find_first_not_of("-.");
  if (first == std::string::npos) return std::string(Workspace::kFallbackMountName);
  std::size_t last = cleaned.find_last_not_of("-.");
  cleaned = cleaned.substr(first, last - first + 1);
  if (cleaned.size() > Workspace::kMaxMountNameCharacters) {
    // Only ASCII is left at this point, so cutting by bytes cannot split a character.
    cleaned.resize(Workspace::kMaxMountNameCharacters);
  }
  return cleaned;
}

}  // namespace

Workspace::OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, which the destructor skips, so each descriptor has one owner.
Workspace::OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Workspace::OpenFile& Workspace::OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Workspace::Workspace(const fs::path& root, const std::map<std::string, fs::path>& mounts)
    : root_(canonicalFolder(root)) {
  // Links are resolved once here, because later checks compare these folders with realpath()
  // results as plain strings.
  for (const auto& [name, folder] : mounts) mounts_.emplace(name, canonicalFolder(folder));
}

std::map<std::string, fs::path> Workspace::mounts(const std::vector<fs::path>& folders) {
  std::map<std::string, fs::path> out;
  std::set<std::string> used;
  for (const auto& folder : folders) {
    const std::string base = mountBaseName(folder);
    std::string name = base;
    // Names that differ only in case count as taken: "/x/Docs" and "/y/docs" become "Docs" and
    // "docs-2". The order of `folders` therefore decides who keeps the plain name.
    for (int suffix = 2; used.count(lowered(name)) != 0; ++suffix) {
      name = base + "-" + std::to_string(suffix);
    }
    used.insert(lowered(name));
    out[name] = folder;
  }
  return out;
}

// Turns model input into a clean virtual path without touching the disk. With the root
// "/work/app", both "src/./a.txt" and "/work/app/src/a.txt" become "/src/a.txt"; the root itself
// becomes "/".
std::string Workspace::normalizedPath(std::string_view input) const {
  std::string_view trimmed = detail::trimWhitespaceAndNewlines(input);
  // A NUL byte would cut the path short in the system calls, so what was checked and what was
  // opened could differ.
  if (trimmed.empty() || trimmed.find('\0') != std::string_view::npos ||
      !core::isValidUTF8(trimmed) || detail::characterCount(trimmed) > kMaxPathCharacters) {
    fail(texts::kInvalidPath);
  }
  std::string path(trimmed);
  for (char& c : path) {
    // Has to come before the split, or a parent step written with backslashes would pass as part
    // of a name.
    if (c == '\\') c = '/';
  }
  const std::string rootPath = root_.string();
  if (path == rootPath) {
    path.clear();
  } else if (rootPath != "/" && path.size() > rootPath.size() &&
             path.compare(0, rootPath.size(), rootPath) == 0 && path[rootPath.size()] == '/') {
    path.erase(0, rootPath.size());
  }
  if (!path.empty() && path.front() == '~') fail(texts::kHomeDirectoryPath);

  std::vector<std::string_view> kept;
  for (std::string_view piece : splitPieces(path)) {
    if (piece == ".") continue;
    // Refused even where it would stay inside, as in "/a/../b": dropping "a" lexically can name
    // another place than the disk does when "a" is a link.
    if (piece == "..") fail(texts::kParentDirectoryPath);
    kept.push_back(piece);
  }
  return joinedVirtual(kept);
}

Workspace::Resolved Workspace::resolve(std::string_view path) const {
  std::string v = normalizedPath(path);
  // The bare prefix has no host folder of its own, so the root stands in as base and location.
  if (v == kMountPrefix) return Resolved{root_, root_, v, true};

  const std::string mountPrefix = std::string(kMountPrefix) + "/";
  if (v.compare(0, mountPrefix.size(), mountPrefix) == 0) {
    std::vector<std::string_view> pieces = splitPieces(v);
    // Normalizing removed trailing slashes, so a name follows the prefix here. It is copied
    // because the pieces are views into `v`.
    const std::string name(pieces.at(1));
    auto mount = mounts_.find(name);
    if (mount == mounts_.end()) {
      std::string message(texts::kUnknownProjectFolder);
      bool first = true;
      for (const auto& entry : mounts_) {
        if (!first) message += ", ";
        first = false;
        message += mountPrefix + entry.first + "/";
      }
      message += ".";
      fail(message);
    }
    // Built as its own string before `v` is moved in the next call, since the move may invalidate
    // the views.
    std::string rest = joinedVirtual(pieces, 2);
    return resolveChecked(std::move(v), mount->second, rest, true);
  }
  return resolveChecked(v, root_, v, false);
}

Workspace::Resolved Workspace::resolveChecked(std::string virtualPath, const fs::path& base,
                                              std::string_view rest, bool isMount) const {
  // The leading slash must go: appending an absolute path to `base` with operator/ would replace
  // the base altogether.
  fs::path url = rest == "/" ? base : base / fs::path(std::string(rest.substr(1)));
  ensureInside(url, base);
  // Carries the location as named, with links unresolved, so open() has to check it again when it
  // is used.
  return Resolved{base, std::move(url), std::move(virtualPath), isMount};
}

void Workspace::ensureInside(const fs::path& url, const fs::path& base) {
  checkedLocation(url, base);
}

Workspace::OpenFile Workspace::open(const Resolved& resolved, int flags, unsigned mode) const {
  // Resolve the links once, then walk the link-free result one name at a
  // time without following anything: a link that appears after the check
  // (or a folder swapped for one) stops the walk instead of being followed.
  const fs::path location = checkedLocation(resolved.url, resolved.base);
  // Both paths are canonical and the first lies at or below the second, so the relative path only
  // leads down; for the base itself it is ".".
  return openBeneath(resolved.base, location.lexically_relative(resolved.base), flags, mode);
}

// Opens each folder relative to the descriptor of the one before, so renaming a parent meanwhile
// cannot redirect the walk. `base` must already be link-free, because O_NOFOLLOW covers only the
// last component of a path.
Workspace::OpenFile Workspace::openBeneath(const fs::path& base, const fs::path& relative, int flags,
                                           unsigned mode) {
  auto failOpen = [&](int error) -> OpenFile {
    // ELOOP is what O_NOFOLLOW reports for a link as the last name, so it is told as leaving the
    // folder rather than as a plain open error.
    if (error == ELOOP) fail(texts::kOutsideApprovedFolder);
    throw ToolFailure("Could not open " + relative.string() + ": " + std::strerror(error));
  };

  std::vector<std::string> names;
  for (const auto& piece : relative) {
    if (piece == "..") fail(texts::kParentDirectoryPath);
    if (piece != "." && !piece.empty()) names.push_back(piece.string());
  }

  OpenFile dir(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (dir.fd() < 0) return failOpen(errno);
  if (names.empty()) {
    // An O_PATH descriptor cannot be read, so the base is opened again through "." with the
    // caller's flags.
    OpenFile self(::openat(dir.fd(), ".", flags | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (self.fd() < 0) return failOpen(errno);
    return self;
  }
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    OpenFile next(::openat(dir.fd(), names[i].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (next.fd() < 0) {
      // Saved first because fstatat() below can overwrite errno.
      int error = errno;
      struct stat st {};
      // O_DIRECTORY can make a link fail with ENOTDIR, the same error a regular file gives, so the
      // entry is looked at again to tell the two apart.
      if (::fstatat(dir.fd(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        fail(texts::kOutsideApprovedFolder);
      }
      return failOpen(error);
    }
    // The move assignment closes the parent's descriptor, so the walk does not pile up handles on
    // deep paths.
    dir = std::move(next);
  }
  OpenFile file(::openat(dir.fd(), names.back().c_str(), flags | O_CLOEXEC | O_NOFOLLOW,
                         static_cast<mode_t>(mode)));
  if (file.fd() < 0) return failOpen(errno);
  return file;
}

// Existing paths are compared after resolving links, others by their cleaned text. The root is
// tried before the mounts, so a file in a mount that lies inside the root gets its root path.
std::optional<std::string> Workspace::virtualPath(const fs::path& url) const {
  const std::string p = [&] {
    if (auto real = realPath(url)) return real->string();
    return standardized(url).string();
  }();
  const std::string rootPath = root_.string();
  if (p == rootPath) return std::string("/");
  // With the root "/work", "/work/a/b" gives "/a/b". The root "/" removes nothing, or the leading
  // slash would be lost.
  if (isAtOrBelow(p, rootPath)) return p.substr(rootPath == "/" ? 0 : rootPath.size());
  for (const auto& [name, folder] : mounts_) {
    const std::string mountPath = folder.string();
    if (isAtOrBelow(p, mountPath)) {
      return std::string(kMountPrefix) + "/" + name + p.substr(p == mountPath ? p.size() : mountPath.size());
    }
  }
  return std::nullopt;
}

std::size_t Workspace::hash() const noexcept {
  std::size_t h = std::hash<std::string>{}(root_.string());
  // The map iterates in name order, so equal workspaces hash alike however their mounts were
  // inserted.
  for (const auto& [name, folder] : mounts_) {
    h = h * 31 + std::hash<std::string>{}(name);
    h = h * 31 + std::hash<std::string>{}(folder.string());
  }
  return h;
}

}  // namespace corvane::agent
