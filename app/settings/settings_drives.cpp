// The external drives of the connections tab: the user's links read once per
// load, switched and deleted, each change ending with its notice and a
// reload.

#include <algorithm>

#include <QUrl>

#include "corvane/backend/document_database.h"
#include "corvane/foundation/native_brand.h"
#include "settings/settings_model.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"

namespace corvane::settings {

namespace {

// Gives an empty text when the field is absent or holds something other than text; driveList takes
// that as the sign to fall back to the kind of drive.
std::string nameOf(const backend::DocumentData& data) {
  const auto found = data.find("naam");
  return found != data.end() && found->second.stringValue() != nullptr ? *found->second.stringValue() : std::string();
}

}  // namespace

// Only the role "leerling" hides the drives, also when it stands beside other roles; an account
// with no roles at all sees them.
bool SettingsModel::showsDrives() const {
  const auto roles = context_.roles();
  return std::find(roles.begin(), roles.end(), "leerling") == roles.end();
}

// A link without a name takes its kind as the title, and one without a folder name takes it as the
// detail, so a row with neither shows the kind twice. "name" stays empty then, so a reader can
// still tell that no name was set.
QVariantList SettingsModel::driveList() const {
  QVariantList rows;
  for (const auto& link : drives_) {
    const std::string kind = text(foundation::externalDriveTitleKey(link.data));
    const std::string name = nameOf(link.data);
    rows.push_back(QVariantMap{{"id", app::toQString(link.id)},
                               {"name", app::toQString(name)},
                               {"title", app::toQString(name.empty() ? kind : name)},
                               {"detail", app::toQString(foundation::externalDriveFolderName(link.data).value_or(kind))},
                               {"icon", app::toQString(foundation::externalDriveIcon(link.data))},
                               {"active", foundation::driveLinkActive(link.data)}});
  }
  return rows;
}

// Without a backend the list counts as loaded just as it stands, so nothing keeps waiting for it.
void SettingsModel::loadDrives() {
  if (services_.backend == nullptr) {
    drivesLoaded_ = true;
    Q_EMIT drivesChanged();
    return;
  }
  // The backend pointer and the uid are captured here, so the job does not read services_ or
  // context_ from the worker's thread.
  worker_->post([this, backend = services_.backend, uid = context_.uid](std::stop_token stop) {
    // Stays unset when the read throws, which keeps a failed read apart from an account with zero
    // links.
    std::optional<std::vector<foundation::DriveLink>> links;
    try {
      links = foundation::readDriveLinks(backend->database(), uid, stop);
    } catch (const std::exception&) {
      // told below; the list keeps what it had
    }
    app::postQueued(this, [this, links = std::move(links)]() mutable {
      if (links) {
        drives_ = std::move(*links);
      } else {
        showNotice("SETTINGS.EXTERNAL_DRIVE.MESSAGES.LOAD_ERROR");
      }
      // Set after a failed read too: loading is over either way, and the notice tells the
      // difference.
      drivesLoaded_ = true;
      Q_EMIT drivesChanged();
    });
  });
}

// Runs `change` on the worker and then shows one of the two notices. The list is read again even
// after a failure, so that it shows what is stored and not what was asked for. Without a backend
// there is only the error notice, with no reload.
void SettingsModel::changeDriveThen(std::function<void(backend::DocumentDatabase&, std::stop_token)> change,
                                    std::string okKey, std::string errorKey) {
  if (services_.backend == nullptr) {
    showNotice(errorKey);
    return;
  }
  worker_->post([this, backend = services_.backend, change = std::move(change), okKey = std::move(okKey),
                 errorKey = std::move(errorKey)](std::stop_token stop) {
    bool ok = true;
    try {
      change(backend->database(), stop);
    } catch (const std::exception&) {
      ok = false;
    }
    app::postQueued(this, [this, key = ok ? okKey : errorKey] {
      showNotice(key);
      loadDrives();
    });
  });
}

// The id is copied into the job, because the QString reference is good only during this call while
// the job runs later.
void SettingsModel::setDriveLinkActive(const QString& id, bool active) {
  changeDriveThen(
      [uid = context_.uid, id = id.toStdString(), active](backend::DocumentDatabase& database, std::stop_token stop) {
        foundation::writeDriveLinkActive(database, uid, id, active, stop);
      },
      "SETTINGS.EXTERNAL_DRIVE.MESSAGES.UPDATED", "SETTINGS.EXTERNAL_DRIVE.MESSAGES.SAVE_ERROR");
}

void SettingsModel::deleteDriveLink(const QString& id) {
  changeDriveThen(
      [uid = context_.uid, id = id.toStdString()](backend::DocumentDatabase& database, std::stop_token stop) {
        foundation::removeDriveLink(database, uid, id, stop);
      },
      "SETTINGS.EXTERNAL_DRIVE.MESSAGES.DELETED", "SETTINGS.EXTERNAL_DRIVE.MESSAGES.DELETE_ERROR");
}

// The address is built from the brand's web app, so it is checked before use: anything that does
// not parse strictly or is not https opens nothing.
void SettingsModel::openDriveSettings() {
  const std::string address = foundation::NativeBrand::current().webAppURL() + "/auth/settings";
  const QUrl url(app::toQString(address), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QStringLiteral("https") || !services_.openURL) return;
  services_.openURL(address);
}

}  // namespace corvane::settings
