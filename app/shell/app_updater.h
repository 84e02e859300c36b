#pragma once

#include <atomic>
#include <exception>
#include <filesystem>
#include <vector>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QObject>
#include <QString>
#include <QTimer>

#include "corvane/core/http_client.h"
#include "shell/update_download.h"
#include "ui/gui_tasks.h"

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::app {

// The process's self-updater: reads the version manifest from the update
// folder, publishes what it found, downloads and verifies a package the
// user accepts and hands the verified file to the user (its folder opens in
// the file manager); it never runs what it downloaded.
class AppUpdater final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString state READ stateName NOTIFY changed)
  Q_PROPERTY(QString latestVersion READ latestVersionText NOTIFY changed)
  Q_PROPERTY(QString releaseDate READ releaseDateText NOTIFY changed)
  Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed)
  Q_PROPERTY(double progress READ progressValue NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool installationVerified READ installationVerified NOTIFY changed)
  Q_PROPERTY(bool shouldShowCard READ shouldShowCard NOTIFY changed)
  Q_PROPERTY(QString currentVersion READ currentVersionText CONSTANT)
  Q_PROPERTY(QString downloadedFile READ downloadedFileText NOTIFY changed)

 public:
  enum class State { idle, disabled, upToDate, available, downloading, installerOpened, error };

  struct Options {
    // The update folder (https, ending in "/"); also the manifest's trusted base.
    std::string baseURL;
    // The address actually requested for an update address; the identity
    // unless a test points the https addresses at a loopback server.
    std::function<std::string(const std::string&)> fetchAddress;
    std::string currentVersion = "0";
    std::string platform = "linux";
    std::string architecture = "x64";
    UpdateDownloadOptions download;
    // Where the pending version lives; may be null (tests).
    foundation::SettingsStore* settings = nullptr;
    // Opens the verified file's folder for the user.
    std::function<void(const std::filesystem::path& file)> reveal;
    // Localised texts.
    std::function<std::string(std::string_view key)> text;
    // Automatic checks: whether this installation checks by itself (a
    // system-wide install or VELMORA_UPDATE_CHECKS=1) and whether the managed
    // policy allows it.
    bool automaticChecksAllowed = false;
    bool policyAllowsAutomaticChecks = true;
    std::chrono::milliseconds firstCheckDelay{5'000};
    std::chrono::milliseconds checkInterval{14'400'000};
  };

  static constexpr std::string_view kPendingVersionKey = "native.pendingUpdateVersion";

  AppUpdater(core::HttpClient& http, Options options, QObject* parent = nullptr);
  ~AppUpdater() override;

  State state() const noexcept { return state_; }
  QString stateName() const;
  QString latestVersionText() const;
  QString releaseDateText() const;
  bool hasProgress() const noexcept { return progress_.has_value(); }
  double progressValue() const noexcept { return progress_.value_or(0.0); }
  QString errorText() const;
  bool installationVerified() const noexcept { return installationVerified_; }
  bool shouldShowCard() const;
  QString currentVersionText() const;
  QString downloadedFileText() const;
  const std::optional<std::string>& latestVersion() const noexcept { return latestVersion_; }
  const std::optional<std::string>& error() const noexcept { return error_; }
  const std::optional<UpdateRelease>& release() const noexcept { return release_; }

  // Whether an update may not start now (agent runs active).
  void setIsBusy(std::function<bool()> isBusy);

  Q_INVOKABLE void check(bool userInitiated);
  Q_INVOKABLE void install();
  Q_INVOKABLE void cancelDownload();
  Q_INVOKABLE void later();
  // Confirms a pending installation, then starts the schedule (or disables).
  void startAutomaticChecks(std::function<bool()> skip);

  // For tests and the screens: a state set directly (fixtures).
  void setFixture(State state, std::optional<std::string> latest, std::optional<std::string> error = {},
                  std::optional<double> progress = {});

  // "x64" or "arm64" for this CPU.
  static std::string architectureKey();
  // "linux".
  static constexpr std::string_view kPlatform = "linux";

 Q_SIGNALS:
  void changed();
  void checkFinished();
  void downloadFinished();

 private:
  struct CheckResult;
  void applyCheck(const CheckResult& result);
  void confirmPendingInstallation();
  void scheduledPass();
  void setState(State state);
  std::string text(std::string_view key) const;
  // What the user reads of a failed check or download, in the interface
  // language: a rejected manifest or package in its own words, a server
  // that cannot be reached or does not answer named by `address`, any other
  // failure as the check or the download not succeeding. Never the
  // transport's own (English) text.
  std::string failureText(const std::exception& error, const std::string& address, bool download) const;

  core::HttpClient& http_;
  Options options_;
  State state_ = State::idle;
  std::optional<std::string> latestVersion_;
  std::optional<std::string> releaseDate_;
  std::optional<double> progress_;
  std::optional<std::string> error_;
  bool installationVerified_ = false;
  std::optional<std::string> dismissedVersion_;
  std::optional<UpdateRelease> release_;
  std::optional<std::filesystem::path> downloadedFile_;
  std::function<bool()> isBusy_ = [] { return false; };
  std::function<bool()> skip_ = [] { return false; };
  unsigned downloadNumber_ = 0;
  std::jthread download_;
  struct CheckThread {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::vector<CheckThread> checks_;
  QTimer schedule_;
  GuiTasks gui_{this};
};

}  // namespace corvane::app
