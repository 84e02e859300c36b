/*
 * Opens a file under a root folder for a later change and refuses it when its path or kind could
 * lead the change elsewhere. open builds an Expected from root and path, compares it with what the
 * policy resolves, and returns the descriptor, stat data and content, or Missing. confirm takes
 * that Opened later and checks that the same path still leads to the same unchanged file. A
 * malformed path or unusable root gives unavailable; the other refusals give conflict.
 */
#include "corvane/files/verified_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "corvane/agent/model/tool_failure.h"

namespace corvane::files {

namespace {

// Indexed by the numeric value of ReviewFailureCode, so the order here must follow the enum.
constexpr std::string_view kFailureTexts[] = {"unavailable", "conflict"};

// Empty pieces are dropped, so "/a//b/" gives "a/b". A relative path, a backslash, a NUL, "." or
// "..", or a path with no pieces such as "/" is refused.
std::string joinedComponents(const std::string& path) {
  if (path.empty() || path.front() != '/') throw ReviewFailure::unavailable();
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) {
    throw ReviewFailure::unavailable();
  }
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (pieces.empty()) throw ReviewFailure::unavailable();
  std::string joined;
  for (const auto& piece : pieces) {
    if (piece == "." || piece == "..") throw ReviewFailure::unavailable();
    if (!joined.empty()) joined += "/";
    joined += piece;
  }
  return joined;
}

RootPolicy policyFor(const std::string& root) {
  try {
    return RootPolicy(std::filesystem::path(root));
  } catch (const std::exception&) {
    throw ReviewFailure::unavailable();
  }
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

ReviewFailure::ReviewFailure(ReviewFailureCode code)
    : TypedError(code, std::string(kFailureTexts[static_cast<int>(code)])) {}

// host keeps the root as given while expected uses its canonical form, so a link in the root
// itself is no mismatch.
VerifiedFile::Expected::Expected(const std::string& root, const std::string& path)
    : host(root + "/" + joinedComponents(path)), policy(policyFor(root)) {
  expected = policy.canonical() + "/" + joinedComponents(path);
}

VerifiedFile::Opening VerifiedFile::open(const std::string& root, const std::string& path) {
  const Expected location(root, path);
  std::string resolved;
  try {
    resolved = location.policy.check(location.host);
  } catch (const PathNotFound&) {
    struct stat status {};
    // lstat does not follow links, so a dangling link here is a conflict rather than a missing
    // file.
    if (::lstat(location.host.c_str(), &status) == 0) throw ReviewFailure::conflict();
    return Missing{};
  } catch (const std::exception&) {
    throw ReviewFailure::conflict();
  }
  // Any link below the folder makes the resolved path differ.
  if (resolved != location.expected) throw ReviewFailure::conflict();

  Opened opened;
  try {
    opened.descriptor = location.policy.tryOpenBeneath(
        resolved, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
  } catch (const std::exception&) {
    throw ReviewFailure::conflict();
  }
  if (!opened.descriptor.valid()) throw ReviewFailure::conflict();
  // A second hard link would let the same content be changed under another name.
  if (::fstat(opened.descriptor.get(), &opened.info) != 0 || !S_ISREG(opened.info.st_mode) ||
      opened.info.st_nlink != 1) {
    throw ReviewFailure::conflict();
  }
  try {
    // Asking for one byte over the limit tells a file of exactly kContentLimit bytes from a longer
    // one.
    opened.current = readAll(opened.descriptor.get(), kContentLimit + 1);
  } catch (const std::exception&) {
    throw ReviewFailure::conflict();
  }
  if (opened.current.size() > kContentLimit) throw ReviewFailure::conflict();
  opened.canonical = std::move(resolved);
  return opened;
}

void VerifiedFile::confirm(const Opened& opened, const std::string& root,
                           const std::string& path) {
  const Expected location(root, path);
  struct stat status {};
  if (::lstat(opened.canonical.c_str(), &status) != 0) throw ReviewFailure::conflict();
  std::string resolved;
  try {
    resolved = location.policy.check(location.host);
  } catch (const std::exception&) {
    throw ReviewFailure::conflict();
  }
  if (resolved != opened.canonical) throw ReviewFailure::conflict();
  const struct stat& info = opened.info;
  // ctime also moves on changes that keep size and mtime, such as a chmod.
  if (status.st_dev != info.st_dev || status.st_ino != info.st_ino ||
      status.st_size != info.st_size || !sameTime(status.st_mtim, info.st_mtim) ||
      !sameTime(status.st_ctim, info.st_ctim) || status.st_nlink != 1) {
    throw ReviewFailure::conflict();
  }
}

}  // namespace corvane::files
