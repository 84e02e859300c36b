/*
 * Decides whether the first-run sheet is due and backs the sheet itself. shouldShow asks the
 * stored setting, then the default folder, then the legacy check; OnboardingModel passes the
 * user's folder choice to its services and stores the same setting on finish. Failures to save are
 * swallowed, so they never keep the user in the sheet.
 */
#include "shell/onboarding.h"

#include <fstream>
#include <sstream>

#include <QDir>

#include "corvane/core/json_value.h"
#include "corvane/foundation/settings_store.h"
#include "ui/qt_conversions.h"

namespace corvane::app {

namespace onboarding {

bool legacyCompleted(const std::filesystem::path& dataHome, std::string_view editionFolder) {
  // A marker that is missing, unreadable, malformed or not completed only moves the search on to
  // the next folder.
  for (const std::string_view folder : {editionFolder, std::string_view("velmora")}) {
    const auto marker = dataHome / folder / "desktop-onboarding.json";
    std::error_code error;
    // symlink_status does not follow a link at the marker's path, so a link fails the regular-file
    // test.
    const auto status = std::filesystem::symlink_status(marker, error);
    if (error || !std::filesystem::is_regular_file(status)) continue;
    const auto size = std::filesystem::file_size(marker, error);
    if (error || size > 4096) continue;
    std::ifstream in(marker, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    try {
      const auto json = core::JSONValue::parse(text.str());
      const core::JSONValue* completed = json.member("completed");
      if (completed != nullptr && completed->boolValue() == true) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

bool shouldShow(foundation::SettingsStore& settings, bool hasDefaultWorkFolder, const std::function<bool()>& legacy) {
  const auto done = settings.get(kCompletedKey);
  if (done && done->boolValue() == true) return false;
  if (hasDefaultWorkFolder) return false;
  // Asked last, so the legacy check runs only when neither the setting nor a default folder has
  // decided.
  if (legacy && legacy()) {
    try {
      // If this save fails the answer is still no, and the next call asks the legacy check again.
      settings.set(std::string(kCompletedKey), core::JSONValue(true));
    } catch (const std::exception&) {
    }
    return false;
  }
  return true;
}

}  // namespace onboarding

OnboardingModel::OnboardingModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

QString OnboardingModel::defaultFolder() const {
  if (!services_.defaultFolder) return {};
  const auto folder = services_.defaultFolder();
  return folder ? toQString(*folder) : QString();
}

void OnboardingModel::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Cleared on showing and on hiding, so the sheet never opens with an old error.
  error_.clear();
  Q_EMIT changed();
}

QUrl OnboardingModel::dialogFolder() const {
  const QString folder = defaultFolder();
  return QUrl::fromLocalFile(folder.isEmpty() ? QDir::homePath() : folder);
}

void OnboardingModel::pickWorkFolder(const QString& path) {
  if (path.isEmpty() || !services_.chooseWorkFolder) return;
  try {
    services_.chooseWorkFolder(toStdString(path));
    error_.clear();
  } catch (const std::exception& failure) {
    error_ = toQString(failure.what());
  }
  // Sent after a failure too, because either the folder or the error may have changed.
  Q_EMIT changed();
}

void OnboardingModel::finish() {
  if (services_.settings != nullptr) {
    try {
      services_.settings->set(std::string(onboarding::kCompletedKey), core::JSONValue(true));
    } catch (const std::exception&) {
    }
  }
  setVisible(false);
}

}  // namespace corvane::app
