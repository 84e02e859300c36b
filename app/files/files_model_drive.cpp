/*
 * Lists the user's drive links, sends stored files to a chosen one and handles the consent a
 * connector may ask for on the way. An upload runs file by file on a worker; when the connector
 * must be authorized first, the unsent files and the link are parked in driveConsent_. Declining
 * drops them, while continuing signs in through the browser and runs the upload again without a
 * second consent. The members are changed on the GUI thread through post; only the atomic cancel
 * flag is shared with the running sign-in.
 */
#include "files/files_model.h"

#include <algorithm>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/core/cancellation.h"
#include "files/files_model_support.h"
#include "rendering/url_opener.h"

namespace corvane::files {

using namespace files_model_detail;

// ---------------------------------------------------------- drive upload

QVariantList FilesModel::driveLinkRows() const {
  // The link's own name is the title when it has a text that is not empty; otherwise a translated
  // title for that sort of drive stands in.
  QVariantList rows;
  for (const auto& link : driveLinks_) {
    const auto name = link.data.find("naam");
    const std::string* named = name == link.data.end() ? nullptr : name->second.stringValue();
    const std::string title = named != nullptr && !named->empty() ? *named : t(externalDriveTitleKey(link.data));
    rows << QVariantMap{{"id", q(link.id)},
                        {"title", q(title)},
                        {"folder", q(externalDriveFolderName(link.data).value_or(std::string()))},
                        {"icon", q(externalDriveIcon(link.data))}};
  }
  return rows;
}

// Builds the dialog's texts on demand from the parked consent. The count covers only the files
// still to send: if the third of five needed consent, it is 3.
QVariantMap FilesModel::driveConsentView() const {
  if (!driveConsent_) return {};
  const std::string& provider = driveConsent_->required.provider;
  const std::string message = t("MCP.CONSENT.BRIEF_INTRO", {{"provider", provider}, {"app", services_.productName}}) +
                              "\n\n" + t("MCP.CONSENT.BRIEF_WRITE") + " " + t("MCP.CONSENT.FILES_UPLOAD") + ".\n\n" +
                              t("MCP.CONSENT.RETENTION");
  return {{"id", q(driveConsent_->id)},
          {"provider", q(provider)},
          {"title", q(t("MCP.CONSENT.TITLE", {{"provider", provider}}))},
          {"message", q(message)},
          {"continueText", q(t("MCP.CONSENT.CONTINUE", {{"provider", provider}}))},
          {"count", static_cast<int>(driveConsent_->items.size())}};
}

void FilesModel::setDriveAuthorizationCancelled(bool cancelled) {
  // exchange returns the previous value, so setting the same value again emits nothing.
  if (driveCancelled_->exchange(cancelled) == cancelled) return;
  Q_EMIT driveChanged();
}

void FilesModel::refreshDriveLinks() {
  // Students, and a model without backend or gateway, get an empty list at once. No job starts on
  // this path, so operationFinished is not emitted either.
  const bool student = std::find(services_.roles.begin(), services_.roles.end(), "leerling") != services_.roles.end();
  if (student || services_.backend == nullptr || services_.gateway == nullptr) {
    if (!driveLinks_.empty()) {
      driveLinks_.clear();
      Q_EMIT driveChanged();
    }
    return;
  }
  const std::string uid = services_.context.uid;
  jobs_.start([this, uid](std::stop_token stop) {
    std::vector<DriveLink> links;
    try {
      links = DriveUpload(*services_.backend, *services_.gateway).loadLinks(uid, stop);
    } catch (const std::exception&) {
      // A failed read replaces the earlier links with none instead of keeping a list that may be
      // out of date.
      links.clear();
    }
    post([this, links = std::move(links)]() mutable {
      driveLinks_ = std::move(links);
      Q_EMIT driveChanged();
      Q_EMIT operationFinished(QStringLiteral("driveLinks"));
    });
  });
}

// Looks only at the links already loaded and does not ask the backend.
bool FilesModel::prepareDriveUpload(const QStringList& ids) {
  if (ids.isEmpty()) return false;
  if (driveLinks_.empty()) {
    setAlert(q(t("BESTANDSBEHEER.DRIVE_NO_ACTIVE_CONNECTION")));
    return false;
  }
  return true;
}

void FilesModel::uploadToDrive(const QStringList& ids, const QString& linkId) {
  const auto link = std::find_if(driveLinks_.begin(), driveLinks_.end(),
                                 [&linkId](const DriveLink& candidate) { return candidate.id == s(linkId); });
  if (link == driveLinks_.end()) return;
  std::vector<CloudFileItem> items;
  for (const auto& id : ids) {
    if (const CloudFileItem* record = item(s(id))) items.push_back(*record);
  }
  // The link is passed by value, since driveLinks_ may be replaced by a refresh while the upload
  // runs.
  runDriveUpload(std::move(items), *link, true);
}

void FilesModel::runDriveUpload(std::vector<CloudFileItem> items, DriveLink link, bool allowConsent) {
  // One upload at a time, and none while a sign-in is open. The activity set below keeps the guard
  // closed until the result is posted.
  if (items.empty() || !activity_.isEmpty() || driveAuthorizing_) return;
  if (services_.backend == nullptr || services_.gateway == nullptr) return;
  setActivity(q(t("BESTANDSBEHEER.DRIVE_UPLOAD") + "\u2026"));
  jobs_.start([this, items = std::move(items), link = std::move(link), allowConsent](std::stop_token stop) {
    const DriveUpload drive(*services_.backend, *services_.gateway);
    std::size_t uploaded = 0;
    std::size_t failed = 0;
    std::optional<DriveConsent> consent;
    for (std::size_t index = 0; index < items.size(); ++index) {
      try {
        drive.upload(items[index], link.id, stop);
        ++uploaded;
      } catch (const DriveConnectRequired& required) {
        // The file that raised the request was not sent, so it is kept with those after it. With
        // four files and the request at index 1, one is uploaded and three wait for consent. When
        // consent is not allowed, the same three count as failed. Either way the loop ends, while
        // an ordinary error costs only its own file.
        if (allowConsent) {
          consent = DriveConsent{std::string(), required,
                                 std::vector<CloudFileItem>(items.begin() + static_cast<std::ptrdiff_t>(index), items.end()),
                                 link};
        } else {
          failed += items.size() - index;
        }
        break;
      } catch (const std::exception&) {
        ++failed;
      }
    }
    // The notice names the target folder if it has one, else the link's name, else nothing.
    std::string target;
    const auto folder = link.data.find("doelFolderNaam");
    const auto name = link.data.find("naam");
    if (folder != link.data.end() && folder->second.stringValue() && !folder->second.stringValue()->empty()) {
      target = *folder->second.stringValue();
    } else if (name != link.data.end() && name->second.stringValue()) {
      target = *name->second.stringValue();
    }
    post([this, uploaded, failed, consent = std::move(consent), target]() mutable {
      if (consent) {
        // The id is made here because newId is a member of the model and this part runs on the GUI
        // thread.
        consent->id = newId();
        driveConsent_ = std::move(consent);
        Q_EMIT driveChanged();
      } else if (failed > 0) {
        setAlert(q(t("BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL",
                     {{"success", std::to_string(uploaded)}, {"failed", std::to_string(failed)}})));
      } else {
        showNotice(q(t(uploaded == 1 ? "BESTANDSBEHEER.DRIVE_UPLOAD_SUCCESS_SINGLE"
                                     : "BESTANDSBEHEER.DRIVE_UPLOAD_SUCCESS_MULTIPLE",
                       {{"count", std::to_string(uploaded)}, {"target", target}})));
      }
      setActivity({});
      Q_EMIT operationFinished(QStringLiteral("driveUpload"));
    });
  });
}

void FilesModel::declineDriveConsent() {
  if (!driveConsent_) return;
  driveConsent_.reset();
  Q_EMIT driveChanged();
}

void FilesModel::continueDriveConsent() {
  if (!driveConsent_ || driveAuthorizing_ || services_.backend == nullptr || services_.gateway == nullptr) return;
  // Moving out of the optional leaves it engaged, so the reset is what makes the consent no longer
  // pending.
  DriveConsent consent = std::move(*driveConsent_);
  driveConsent_.reset();
  // A cancellation left from an earlier sign-in would end this one. The flag is cleared directly,
  // as the driveChanged below covers it.
  driveCancelled_->store(false);
  driveAuthorizing_ = true;
  Q_EMIT driveChanged();
  // The job holds its own share of the flag, so the worker reads it without touching the model's
  // member.
  jobs_.start([this, consent = std::move(consent), cancelled = driveCancelled_](std::stop_token stop) mutable {
    DriveUpload::SignIn signIn;
    // Called during authorize on the worker; the opener is used on the GUI thread, so the page is
    // posted there.
    signIn.openBrowser = [this](const std::string& url) {
      const QUrl page(q(url));
      post([this, page] {
        if (services_.opener != nullptr) services_.opener->open(page);
      });
    };
    signIn.cancelled = [cancelled] { return cancelled->load(); };
    signIn.pause = services_.drivePause;
    if (!signIn.pause) {
      signIn.pause = [](std::chrono::seconds wait, std::stop_token token) {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        // The predicate stays false, so the wait lasts the full time unless a stop request wakes
        // it. Nobody else notifies, which is why a local mutex and condition are enough. The
        // result is false after a stop.
        woken.wait_for(lock, token, wait, [] { return false; });
        return !token.stop_requested();
      };
    }
    signIn.now = services_.driveClock;
    enum class Outcome { signedIn, stopped, failed } outcome = Outcome::failed;
    try {
      DriveUpload(*services_.backend, *services_.gateway)
          .authorize(consent.required.provider, consent.required.scopes, services_.microsoftTenantId, signIn, stop);
      outcome = Outcome::signedIn;
    } catch (const core::CancelledError&) {
      // Cancelling is the user's or the model's own doing, so it gets no alert; other errors do.
      outcome = Outcome::stopped;
    } catch (const std::exception&) {
      outcome = Outcome::failed;
    }
    post([this, outcome, consent = std::move(consent)]() mutable {
      // Must come before runDriveUpload, which returns without doing anything while this is true.
      driveAuthorizing_ = false;
      Q_EMIT driveChanged();
      if (outcome == Outcome::signedIn) {
        // False keeps a connector that asks again from starting another round of consent; the
        // files left then count as failed.
        runDriveUpload(std::move(consent.items), std::move(consent.link), false);
      } else if (outcome == Outcome::failed) {
        // Nothing was sent in this round: with three files waiting, the alert says 0 succeeded and
        // 3 failed.
        setAlert(q(t("BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL",
                     {{"success", "0"}, {"failed", std::to_string(consent.items.size())}})));
      }
      // Marks the end of the sign-in only. An upload started above reports itself later as
      // "driveUpload".
      Q_EMIT operationFinished(QStringLiteral("driveSignIn"));
    });
  });
}

}  // namespace corvane::files
