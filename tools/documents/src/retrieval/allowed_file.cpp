#include "corvane/documents/allowed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/documents/local_attachments.h"
#include "corvane/files/root_policy.h"

namespace corvane::documents {

namespace {

constexpr const char* kOutside = "Bestandspad valt buiten de expliciet toegestane mappen.";

agent::ToolFailure missing(const std::filesystem::path& location) {
  return agent::ToolFailure("Het bestand bestaat niet (meer): " + location.filename().string() + ".");
}

}  // namespace

AllowedFile::AllowedFile(std::filesystem::path location, int descriptor, struct stat info)
    : location_(std::move(location)),
      descriptor_(new int(descriptor),
                  [](int* fd) {
                    if (*fd >= 0) ::close(*fd);
                    delete fd;
                  }),
      info_(info) {}

core::Bytes AllowedFile::read(std::size_t limit) const {
  return files::readAll(*descriptor_, limit);
}

AllowedFile openAllowedFile(const std::string& path, const std::vector<std::string>& allowedFolders) {
  const std::filesystem::path location = std::filesystem::path(path).lexically_normal();
  std::error_code ec;
  if (!std::filesystem::exists(location, ec)) throw missing(location);
  std::string real;
  try {
    real = files::realPath(location.string());
  } catch (const files::PathNotFound&) {
    throw missing(location);
  }
  for (const auto& folder : allowedFolders) {
    std::string canonical;
    try {
      canonical = files::realPath(folder);
    } catch (const std::exception&) {
      continue;
    }
    if (!LocalAttachments::isInside(canonical, real)) continue;
    std::optional<files::RootPolicy> policy;
    try {
      policy.emplace(canonical);
    } catch (const std::exception&) {
      continue;
    }
    if (policy->hides(real)) throw agent::ToolFailure(std::string(files::refusal::kSecretHomePath));
    files::FileDescriptor fd = policy->tryOpenBeneath(real, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (!fd.valid()) {
      const int error = errno;
      if (error == ENOENT || error == ENOTDIR) throw missing(location);
      if (error == ELOOP || error == EXDEV) throw agent::ToolFailure(kOutside);
      throw agent::ToolFailure(files::systemErrorText(error));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw agent::ToolFailure(files::systemErrorText(errno));
    // Reads block from here on; the non-blocking open only kept a FIFO from
    // hanging the open itself.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return AllowedFile(std::filesystem::path(real), fd.release(), info);
  }
  throw agent::ToolFailure(kOutside);
}

}  // namespace corvane::documents
