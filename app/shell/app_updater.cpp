/*
 * Fetches and verifies the version manifest, downloads the package it names and hands the file
 * over, with the network work on worker threads. Workers do not touch the published state; they
 * post their results through gui_, where applyCheck or the download's closing task changes it and
 * emits changed. A successful check fills release_, which install needs before it can start. A
 * completed download stores the version as pending, and confirmPendingInstallation compares it
 * with the running version at the next start. The timer is rearmed after each scheduled pass.
 */
#include "shell/app_updater.h"

#include <QMetaObject>
#include <QSysInfo>

#include "corvane/core/http_client.h"
#include "corvane/core/update_manifest.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "ui/qt_conversions.h"

namespace corvane::app {

// What a check's worker hands to applyCheck. A present manifest means success; error is read only
// when there is none.
struct AppUpdater::CheckResult {
  std::optional<core::UpdateManifest> manifest;
  std::string error;
};

namespace {

QString optionalText(const std::optional<std::string>& value) {
  return value ? toQString(*value) : QString();
}

// The scheme and host of `url` (what a user recognises of a server), or the
// whole address when it has none.
std::string updateServerOf(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const auto end = url.find('/', scheme + 3);
  return end == std::string::npos ? url : url.substr(0, end);
}

}  // namespace

// Runs on the worker threads, so options_.text is called from there as well as from this object's
// own thread.
std::string AppUpdater::failureText(const std::exception& error, const std::string& address, bool download) const {
  // A rejected manifest or package says so in its own (fixed) words.
  if (dynamic_cast<const core::UpdateError*>(&error) != nullptr) return error.what();
  // Null for an exception of another type, which then keeps the general check or download text.
  const auto* http = dynamic_cast<const core::HttpError*>(&error);
  std::string_view key = download ? "LOCAL.DESKTOP.UPDATE.DOWNLOAD_FAILED" : "LOCAL.DESKTOP.UPDATE.CHECK_FAILED";
  if (http != nullptr && http->code() == core::HttpErrorCode::connectFailed) {
    key = "LOCAL.DESKTOP.UPDATE.SERVER_UNREACHABLE";
  } else if (http != nullptr &&
             (http->code() == core::HttpErrorCode::timedOut || http->code() == core::HttpErrorCode::idleTimeout)) {
    key = "LOCAL.DESKTOP.UPDATE.SERVER_TIMED_OUT";
  }
  return foundation::fillPlaceholders(text(key), {{"address", address}});
}

AppUpdater::AppUpdater(core::HttpClient& http, Options options, QObject* parent)
    : QObject(parent), http_(http), options_(std::move(options)) {
  // Each pass starts the timer again itself, so the wait can depend on when a check ends.
  schedule_.setSingleShot(true);
  connect(&schedule_, &QTimer::timeout, this, &AppUpdater::scheduledPass);
}

AppUpdater::~AppUpdater() {
  // Workers post back to this object; they end before it does.
  if (download_.joinable()) {
    download_.request_stop();
    download_.join();
  }
  // All checks are asked to stop before clear joins them one by one, so their endings overlap
  // instead of adding up.
  for (auto& check : checks_) check.thread.request_stop();
  checks_.clear();
}

QString AppUpdater::stateName() const {
  switch (state_) {
    case State::idle: return QStringLiteral("idle");
    case State::disabled: return QStringLiteral("disabled");
    case State::upToDate: return QStringLiteral("upToDate");
    case State::available: return QStringLiteral("available");
    case State::downloading: return QStringLiteral("downloading");
    case State::installerOpened: return QStringLiteral("installerOpened");
    case State::error: return QStringLiteral("error");
  }
  return {};
}

QString AppUpdater::latestVersionText() const { return optionalText(latestVersion_); }
QString AppUpdater::releaseDateText() const { return optionalText(releaseDate_); }
QString AppUpdater::errorText() const { return optionalText(error_); }
QString AppUpdater::currentVersionText() const { return toQString(options_.currentVersion); }
QString AppUpdater::downloadedFileText() const {
  return downloadedFile_ ? toQString(downloadedFile_->string()) : QString();
}

// Dismissal is tied to one version: after 1.2 is dismissed, a check that finds 1.3 brings the card
// back. An error shows only when a version is known, so a failed first check stays quiet.
bool AppUpdater::shouldShowCard() const {
  switch (state_) {
    case State::downloading:
      return true;
    case State::available:
    case State::installerOpened:
      return latestVersion_ != dismissedVersion_;
    case State::error:
      return latestVersion_.has_value() && latestVersion_ != dismissedVersion_;
    default:
      return false;
  }
}

std::string AppUpdater::text(std::string_view key) const {
  return options_.text ? options_.text(key) : std::string(key);
}

void AppUpdater::setState(State state) {
  state_ = state;
  Q_EMIT changed();
}

void AppUpdater::setIsBusy(std::function<bool()> isBusy) {
  // An empty function is replaced, because install calls isBusy_ without testing it and calling an
  // empty std::function throws.
  isBusy_ = isBusy ? std::move(isBusy) : [] { return false; };
  Q_EMIT changed();
}

void AppUpdater::setFixture(State state, std::optional<std::string> latest, std::optional<std::string> error,
                            std::optional<double> progress) {
  state_ = state;
  latestVersion_ = std::move(latest);
  error_ = std::move(error);
  progress_ = progress;
  Q_EMIT changed();
}

// During a download this returns without starting a check and without emitting checkFinished. A
// check the user asks for also lifts an earlier dismissal.
void AppUpdater::check(bool userInitiated) {
  if (state_ == State::downloading) return;
  if (userInitiated && dismissedVersion_) {
    dismissedVersion_.reset();
    Q_EMIT changed();
  }
  // Finished checks are joined here; running ones at destruction.
  std::erase_if(checks_, [](const CheckThread& check) { return check.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  checks_.push_back({done, std::jthread([this, done](std::stop_token stop) {
    // Shared, so whichever thread lets go of it last frees it in order.
    auto shared = std::make_shared<CheckResult>();
    CheckResult& result = *shared;
    try {
      core::HttpRequest request;
      // Plain joining, which relies on baseURL ending in "/".
      const std::string manifestURL = options_.baseURL + "version.json";
      request.url = options_.fetchAddress ? options_.fetchAddress(manifestURL) : manifestURL;
      request.timeout = std::chrono::seconds(15);
      request.headers = {{"Cache-Control", "no-cache"}};
      request.maxResponseBytes = 1u << 20;
      const core::HttpResponse response = http_.send(request, stop);
      if (response.status != 200) {
        // Redirects are not followed: a 3xx fails here with its code.
        result.error = "Versiecontrole mislukt (" + std::to_string(response.status) + ").";
      } else {
        // Verified against baseURL, not the address fetched, so redirecting the request through
        // fetchAddress does not change what the manifest must match.
        result.manifest = core::UpdateManifest::verify(response.body, options_.baseURL, options_.architecture,
                                                       options_.platform);
      }
    } catch (const std::exception& error) {
      result.error = failureText(error, options_.baseURL, false);
    }
    if (!stop.stop_requested()) {
      gui_.post([this, shared] { applyCheck(*shared); });
    }
    // Set last, after the result is posted, so joining a thread marked done in check hardly waits.
    done->store(true);
  })});
}

// A result that arrives during a download is dropped, keeping the release and state of that
// download, but checkFinished is still emitted so the schedule goes on. A failed check leaves
// latestVersion_ and release_ as they were.
void AppUpdater::applyCheck(const CheckResult& result) {
  if (state_ != State::downloading) {
    if (result.manifest) {
      const auto& manifest = *result.manifest;
      latestVersion_ = manifest.version();
      releaseDate_ = manifest.releaseDate();
      release_ = UpdateRelease{manifest.url(), manifest.sha512(), manifest.size()};
      // Only a strictly newer version is offered; an equal or older one counts as up to date.
      state_ = core::UpdateManifest::compareVersions(manifest.version(), options_.currentVersion) > 0
                   ? State::available
                   : State::upToDate;
      error_.reset();
    } else {
      error_ = result.error;
      state_ = State::error;
    }
    Q_EMIT changed();
  }
  Q_EMIT checkFinished();
}

void AppUpdater::install() {
  if (!release_) return;
  // The error state is accepted so that a failed or busy attempt can be repeated with the same
  // release_.
  if (state_ != State::available && state_ != State::error) return;
  if (isBusy_()) {
    error_ = text("DESKTOP_PREMIUM.UPDATE_BUSY");
    setState(State::error);
    return;
  }
  progress_.reset();
  setState(State::downloading);
  // The worker gets copies, since a later check may replace these members while it runs.
  const UpdateRelease release = *release_;
  const std::optional<std::string> version = latestVersion_;
  // Numbers this download so that tasks posted by an earlier one can be recognised and ignored.
  const unsigned number = ++downloadNumber_;
  // A thread that has finished stays joinable until it is joined.
  if (download_.joinable()) {
    download_.request_stop();
    download_.join();
  }
  download_ = std::jthread([this, release, version, number](std::stop_token stop) {
    UpdateDownloadOptions options = options_.download;
    options.onProgress = [this, number](double fraction) {
      gui_.post([this, number, fraction] {
        // Progress may arrive late; it counts only for the current download while that is still
        // running.
        if (number == downloadNumber_ && state_ == State::downloading) {
          progress_ = fraction;
          Q_EMIT changed();
        }
      });
    };
    std::optional<std::filesystem::path> file;
    std::optional<std::string> failure;
    bool cancelled = false;
    try {
      UpdateRelease fetched = release;
      // Only the address changes; the size and hash to check against stay those of the manifest.
      if (options_.fetchAddress) fetched.url = options_.fetchAddress(release.url);
      file = downloadUpdatePackage(http_, fetched, options, stop);
      // A cancel that comes just as the download completes still counts as a cancel.
      if (stop.stop_requested()) cancelled = true;
    } catch (const UpdateCancelled&) {
      cancelled = true;
    } catch (const std::exception& error) {
      failure = failureText(error, updateServerOf(release.url), true);
    }
    struct Outcome {
      std::optional<std::filesystem::path> file;
      std::optional<std::string> failure;
      std::optional<std::string> version;
    };
    auto outcome = std::make_shared<const Outcome>(Outcome{std::move(file), std::move(failure), version});
    gui_.post(
        [this, number, outcome, cancelled] {
          const auto& verified = outcome->file;
          const auto& problem = outcome->failure;
          const auto& handedVersion = outcome->version;
          // An outdated outcome changes nothing and emits no downloadFinished.
          if (number != downloadNumber_) return;
          if (cancelled) {
            // release_ is kept, so install can start again.
            state_ = State::available;
          } else if (problem) {
            error_ = problem;
            state_ = State::error;
          } else if (isBusy_()) {
            error_ = text("DESKTOP_PREMIUM.UPDATE_BUSY");
            state_ = State::error;
          } else {
            if (options_.settings != nullptr) {
              try {
                if (handedVersion) {
                  options_.settings->set(std::string(kPendingVersionKey), core::JSONValue(*handedVersion));
                } else {
                  // Without a version to confirm, an older pending entry must not be compared at
                  // the next start.
                  options_.settings->remove(kPendingVersionKey);
                }
              } catch (const std::exception&) {
                // The next start then cannot confirm the installation; the
                // verified file is still handed over.
              }
            }
            downloadedFile_ = verified;
            // Hands the file over; it is never run from here.
            if (options_.reveal) options_.reveal(*verified);
            state_ = State::installerOpened;
          }
          progress_.reset();
          Q_EMIT changed();
          Q_EMIT downloadFinished();
        });
  });
}

void AppUpdater::cancelDownload() {
  // Only asks the worker to stop; the state stays downloading until its outcome arrives.
  if (state_ == State::downloading && download_.joinable()) download_.request_stop();
}

void AppUpdater::later() {
  // Kept in memory only, so a dismissed version can show again after a restart.
  dismissedVersion_ = latestVersion_;
  Q_EMIT changed();
}

void AppUpdater::confirmPendingInstallation() {
  if (options_.settings == nullptr) return;
  const auto pending = options_.settings->string(kPendingVersionKey);
  if (!pending) return;
  // Running 1.2 with 1.3 pending means the installation did not happen; the entry stays and is
  // compared again at the next start. Running 1.3 or newer confirms it and removes the entry.
  if (core::UpdateManifest::compareVersions(options_.currentVersion, *pending) < 0) {
    latestVersion_ = *pending;
    error_ = text("LOCAL.DESKTOP.UPDATE.ERROR");
    state_ = State::error;
  } else {
    installationVerified_ = true;
    try {
      options_.settings->remove(kPendingVersionKey);
    } catch (const std::exception&) {
    }
  }
  Q_EMIT changed();
}

void AppUpdater::startAutomaticChecks(std::function<bool()> skip) {
  confirmPendingInstallation();
  skip_ = skip ? std::move(skip) : [] { return false; };
  schedule_.stop();
  if (!options_.automaticChecksAllowed) {
    setState(State::disabled);
    return;
  }
  schedule_.start(options_.firstCheckDelay);
}

void AppUpdater::scheduledPass() {
  // The download test matters here: check would return without checkFinished, and nothing would
  // rearm the timer.
  if (options_.policyAllowsAutomaticChecks && !skip_() && state_ != State::downloading) {
    // The next pass is timed from the end of this one's check, so a slow
    // answer never has a second check start beside it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &AppUpdater::checkFinished, this, [this, connection] {
      disconnect(*connection);
      if (options_.automaticChecksAllowed) schedule_.start(options_.checkInterval);
    });
    check(false);
    return;
  }
  // A skipped pass still rearms the timer, and the conditions are asked again one interval later.
  schedule_.start(options_.checkInterval);
}

std::string AppUpdater::architectureKey() {
  const QString cpu = QSysInfo::currentCpuArchitecture();
  if (cpu == QLatin1String("arm64") || cpu.startsWith(QLatin1String("arm"))) return "arm64";
  // Every other CPU name, such as "x86_64", ends up here.
  return "x64";
}

}  // namespace corvane::app
