#pragma once

#include <filesystem>

namespace corvane::foundation {

// A downloaded file in a folder of its own (0700) inside the system
// temporary folder. The folder and everything in it are removed when the
// object goes. Move-only.
class TemporaryDownload {
 public:
  TemporaryDownload(std::filesystem::path folder, std::filesystem::path file) noexcept
      : folder_(std::move(folder)), file_(std::move(file)) {}
  ~TemporaryDownload();
  TemporaryDownload(TemporaryDownload&& other) noexcept;
  TemporaryDownload& operator=(TemporaryDownload&& other) noexcept;
  TemporaryDownload(const TemporaryDownload&) = delete;
  TemporaryDownload& operator=(const TemporaryDownload&) = delete;

  const std::filesystem::path& path() const noexcept { return file_; }
  const std::filesystem::path& folder() const noexcept { return folder_; }

 private:
  void removeFolder() noexcept;
  std::filesystem::path folder_;
  std::filesystem::path file_;
};

}  // namespace corvane::foundation
