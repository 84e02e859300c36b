#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>
#include <QUrl>

#include "admin/accounts/account_file_rules.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::files {
class CloudFilePreview;
}

namespace corvane::app::admin {

// The file previews of the account screens: a file that the backend names
// by an address (the inspection's files) or by its record in "bestanden"
// (an exported document among the administrator's own files) is fetched
// into a private local copy and shown in the files area's quick-look
// preview. Only addresses on the cloud storage's download host, or the
// embedded backend's own content files, are fetched; the copy's folder
// goes when the preview closes. Failures end in `error`; nothing throws.
class AccountFileService final : public QObject {
  Q_OBJECT
  // The local copy being previewed; empty when none.
  Q_PROPERTY(QUrl previewURL READ previewURL NOTIFY changed)
  Q_PROPERTY(bool previewLoading READ previewLoading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // The quick-look pane's model (a files::CloudFilePreview); null when none.
  Q_PROPERTY(QObject* preview READ preview NOTIFY changed)

 public:
  using Download = std::function<int(const std::string& url, const std::filesystem::path& file, std::stop_token)>;
  struct Setup {
    backend::Backend* backend = nullptr;
    std::string tenant;
    std::string owner;  // the administrator's uid
    // Throws when the administrator may no longer fetch files (signed out,
    // another user, access withdrawn); asked before and after each fetch.
    std::function<void()> guard;
    std::function<std::string(std::string_view key)> text;
    // Where the copies go (the system's temporary folder when empty).
    std::filesystem::path temporaryRoot;
    // Fetches an https address into a file and gives the HTTP status;
    // empty: the HTTP client, https only.
    Download download;
    std::uint64_t maxBytes = kPreviewMaxBytes;
  };

  explicit AccountFileService(Setup setup, QObject* parent = nullptr);
  ~AccountFileService() override;

  QUrl previewURL() const { return previewURL_; }
  bool previewLoading() const { return loading_; }
  QString error() const { return error_; }
  QObject* preview() const;
  files::CloudFilePreview* previewModel() const { return preview_.get(); }

  // The file at `url` under `name`. Ignored while a preview is fetched;
  // `done` runs once it has ended either way (not when ignored).
  void openPreview(const QString& url, const QString& name, std::function<void()> done = {});
  // The administrator's own stored file of that id (its record read from
  // the server and checked first).
  void previewStoredFile(const std::string& fileId, std::function<void()> done = {});
  // The preview closed: no address, the copy removed.
  Q_INVOKABLE void closePreview();
  void setError(const QString& error);

 Q_SIGNALS:
  void changed();

 private:
  struct Copy {
    std::filesystem::path folder;
    std::filesystem::path file;
    std::string name;
  };
  template <class Fetch>
  void fetch(Fetch work, std::function<void()> done);
  Copy newCopy(std::string_view name) const;
  void requireOwner() const;
  std::optional<std::filesystem::path> embeddedStoreFolder(std::stop_token stop) const;
  void show(Copy copy);
  void removeCopy();

  Setup setup_;
  QUrl previewURL_;
  bool loading_ = false;
  QString error_;
  std::optional<Copy> copy_;
  std::unique_ptr<files::CloudFilePreview> preview_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

// Keeps the `loading` flag of `page` (an account screen whose own service
// `files` is) set while the preview that `open(ended)` starts is fetched:
// `ended` clears it, told in the page's changed(), once the preview is there
// or has failed, while `current()` still holds; when no preview is fetched
// once `open` returns, the flag is cleared at once.
template <class Current, class Open>
void loadingWhilePreviewed(AccountFileService& files, AdminScreenState& page, bool& loading, Current current,
                           Open open) {
  AdminScreenState* target = &page;
  bool* flag = &loading;
  open([target, flag, current] {
    if (!current()) return;
    *flag = false;
    Q_EMIT target->changed();
  });
  if (!files.previewLoading()) {
    loading = false;
    Q_EMIT page.changed();
  }
}

}  // namespace corvane::app::admin
