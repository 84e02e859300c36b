#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"
#include "settings/export_redaction.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::agent {
class RuntimeStore;
}

namespace corvane::settings {

// The program of the office suite: the fixed install places of Linux
// packages ("/opt/libreoffice*" in name order), then "soffice" and
// "libreoffice" in each PATH folder, first executable file wins.
std::optional<std::string> locateOfficeSuite(const std::optional<std::string>& pathVariable,
                                             const std::function<bool(const std::string&)>& isExecutable);
bool isExecutableFile(const std::string& path);

// The version and build this program was configured with.
std::string appVersion();
std::string appBuild();
// "x64", "arm64", or the compiler's own name of another processor.
std::string processorArchitecture();


// The support report of this installation: edition, version, build,
// platform, architecture and which optional tools were found. No user,
// tenant, path or stage status.
// The alert of the Advanced tab as a text key: an unreadable managed policy
// first, else a runtime store that keeps nothing on disk, else none ("").
std::string advancedAlertKey(bool policyInvalid, bool storeVolatile);

core::JSONValue supportReport(foundation::DesktopBrand brand, const std::vector<std::pair<std::string, bool>>& tools);

// Writes `bytes` to `file` through a temporary file in its folder that
// replaces it, owner read/write only. The temporary file is made new
// (anonymous where the file system allows, else under a random name that
// must not exist), so no link or file planted in a shared folder is
// followed or written; a link at `file` itself is replaced, not followed.
// False on any failure, with nothing left behind.
bool writePrivateFile(const std::filesystem::path& file, const std::string& bytes);

// The diagnostics of the Advanced tab: the checks of the local set-up (the
// sign-in, the school session's tenant, the document database within ten
// seconds), the optional tools and the office suite, and the three files
// it writes into a folder the user picks: the diagnostics report, the
// support bundle and the export of the account's local data.
class DesktopDiagnostics final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantMap chain READ chainMap NOTIFY changed)
  Q_PROPERTY(QVariantList tools READ toolList NOTIFY changed)
  Q_PROPERTY(QString libreOffice READ libreOfficeText NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
  Q_PROPERTY(bool restarting READ restarting NOTIFY changed)
  Q_PROPERTY(QString alert READ alertText NOTIFY changed)
  Q_PROPERTY(QString checkedAt READ checkedAtText NOTIFY changed)
  Q_PROPERTY(QString appVersion READ appVersionText CONSTANT)
  Q_PROPERTY(QString appBuild READ appBuildText CONSTANT)
  Q_PROPERTY(QString legacyDataFolder READ legacyDataFolderText NOTIFY changed)

 public:
  struct Tool {
    std::string command;
    std::optional<std::string> path;
    friend bool operator==(const Tool&, const Tool&) = default;
  };

  struct Services {
    backend::Backend* backend = nullptr;
    agent::RuntimeStore* store = nullptr;
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
    std::string projectID;
    // The number of agent runs of the window that are running or waiting.
    std::function<int()> activeRuns;
    // The one folder dialog: calls back with the chosen folder, or none.
    std::function<void(std::function<void(const std::optional<std::string>&)>)> chooseFolder;
    std::map<std::string, std::string> environment;
    std::filesystem::path home;
    // Where the earlier application kept its data (the user's data folder).
    std::filesystem::path dataHome;
    // The outcome of an export or a refused restart as a message key.
    std::function<void(const std::string& key)> notify;
    // What the local runtime restarts while no run is active: its local MCP
    // servers, the approved folders and the local models. None: nothing.
    std::function<void()> restartRuntime;
    // Whether the managed policy file is there but unusable (none: the
    // process's policy) and whether the runtime store keeps nothing on disk
    // (none: the store's own answer).
    std::function<bool()> policyInvalid;
    std::function<bool()> storeVolatile;
    // Shows a folder selected in the desktop's file manager. None: the
    // folder opens in the default file viewer.
    std::function<void(const std::filesystem::path&)> reveal;
  };

  DesktopDiagnostics(Services services, QObject* parent = nullptr);
  ~DesktopDiagnostics() override;

  void setContext(std::optional<app::session::SignedInContext> context);

  // The checks; the cloud stage finishes later, on its own thread.
  Q_INVOKABLE void run();
  // The three files, each into a folder the dialog gives.
  Q_INVOKABLE void exportDiagnostics();
  Q_INVOKABLE void exportSupportBundle();
  Q_INVOKABLE void exportData();
  Q_INVOKABLE void revealLegacyFolder();
  // Refused with the "busy" notice while agent runs are active (false);
  // otherwise restarts the local runtime with `restarting` set meanwhile and
  // runs the checks again afterwards (true).
  Q_INVOKABLE bool restartRuntime();

  // Without the dialog: the written file or folder, none on failure.
  std::optional<std::filesystem::path> writeDiagnostics(const std::filesystem::path& folder) const;
  std::optional<std::filesystem::path> writeSupportBundle(const std::filesystem::path& folder) const;
  std::optional<std::filesystem::path> writeDataExport(const std::filesystem::path& folder);
  std::optional<std::filesystem::path> legacyDataFolder() const;

  const std::map<std::string, std::string>& chain() const { return chain_; }
  const std::vector<Tool>& tools() const { return tools_; }
  QVariantMap chainMap() const;
  QVariantList toolList() const;
  QString libreOfficeText() const { return QString::fromStdString(libreOffice_.value_or("")); }
  bool running() const { return running_; }
  bool exporting() const { return exporting_; }
  bool restarting() const { return restarting_; }
  QString alertText() const;
  QString checkedAtText() const { return checkedAt_; }
  QString appVersionText() const { return QString::fromStdString(appVersion()); }
  QString appBuildText() const { return QString::fromStdString(appBuild()); }
  QString legacyDataFolderText() const;

 signals:
  void changed();

 private:
  void finishCloud(std::uint64_t run, const std::string& state);
  void report(const std::optional<std::filesystem::path>& written);
  void chooseThen(std::function<void(const std::filesystem::path&)> write);

  Services services_;
  std::optional<app::session::SignedInContext> context_;
  std::map<std::string, std::string> chain_;
  std::vector<Tool> tools_;
  std::optional<std::string> libreOffice_;
  bool running_ = false;
  bool exporting_ = false;
  bool restarting_ = false;
  QString checkedAt_;
  std::uint64_t run_ = 0;
  std::vector<std::jthread> probes_;  // the cloud reads; joined on destruction
};

}  // namespace corvane::settings
