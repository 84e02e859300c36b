/*
 * Writes bytes to a newly named file in the user's private temporary folder, and deletes such a
 * file again without reporting an error. The bytes go through QSaveFile, so the final name appears
 * only once the commit succeeds; a failed open, write or commit cancels the save and throws. The
 * returned file belongs to the caller, who has to remove it.
 */
#include "admin/branding/private_temp_file.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include <QSaveFile>

#include "corvane/core/uuid.h"
#include "corvane/foundation/private_cache_folder.h"

namespace corvane::app::admin {

std::filesystem::path writePrivateTempFile(std::string_view prefix, std::string_view extension, core::ByteView bytes) {
  std::string id = core::randomUuid();
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // In the user's own cache folder: in the shared /tmp another user of the
  // computer could read the file or take its name first.
  const std::filesystem::path file =
      foundation::privateTemporaryRoot() / (std::string(prefix) + id + "." + std::string(extension));
  QSaveFile out(QString::fromStdString(file.string()));
  const auto fail = [&] {
    out.cancelWriting();
    throw std::filesystem::filesystem_error("the temporary file could not be written", file,
                                            std::make_error_code(std::errc::io_error));
  };
  if (!out.open(QIODevice::WriteOnly)) fail();
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const auto size = static_cast<qint64>(bytes.size());
  // An empty view skips the write, so its possibly null data pointer is not used, and the commit
  // still produces an empty file.
  if (size > 0 && out.write(reinterpret_cast<const char*>(bytes.data()), size) != size) fail();
  if (!out.commit()) fail();
  return file;
}

void removeQuietly(const std::filesystem::path& file) noexcept {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace corvane::app::admin
