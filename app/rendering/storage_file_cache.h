#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

namespace corvane::rendering {

// Local copies of stored files (attachments, generated images, exports),
// downloaded once per storage path: a second request while the first is
// under way waits for it, and a finished copy that still exists is handed
// out again. Copies live in a per-user cache folder (0700), one private
// folder per download, never in the shared temporary folder; folders older
// than `maxAge` are removed when the cache starts. Downloads run on worker
// threads this object owns; results arrive on the GUI thread.
class StorageFileCache : public QObject {
  Q_OBJECT

 public:
  // Blocking: copies the object at the storage path into the folder and
  // returns the file's path; throws on failure.
  using Downloader = std::function<std::filesystem::path(const std::string& storagePath,
                                                         const std::filesystem::path& folder, std::stop_token stop)>;
  struct Result {
    std::optional<std::filesystem::path> file;
    std::string error;  // set when `file` is absent
  };
  using Callback = std::function<void(const Result&)>;

  StorageFileCache(Downloader downloader, std::filesystem::path root = defaultRoot(),
                   std::chrono::hours maxAge = std::chrono::hours(24 * 7), QObject* parent = nullptr);
  ~StorageFileCache() override;

  // <cache home>/corvane/files, the cache home by
  // foundation::currentHome(UserHome::cache): throws FoundationError when
  // there is none.
  static std::filesystem::path defaultRoot();
  // A new private folder for one download or export.
  std::filesystem::path newFolder();

  void fetch(const std::string& storagePath, Callback done);
  const std::filesystem::path& root() const { return root_; }

 private:
  void finish(const std::string& storagePath, Result result);

  Downloader downloader_;
  std::filesystem::path root_;
  std::map<std::string, std::filesystem::path> finished_;
  std::map<std::string, std::vector<Callback>> inFlight_;
  std::mutex threadsMutex_;
  std::vector<std::jthread> threads_;
};

}  // namespace corvane::rendering
