#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>
#include <QUrl>

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::app {

namespace onboarding {

inline constexpr std::string_view kCompletedKey = "native.desktopOnboardingCompleted";

// True when a marker of the earlier desktop application says its first run
// was finished: "<dataHome>/<folder>/desktop-onboarding.json" for the
// edition's folder, then "velmora"; only a regular file (no link) of at most
// 4096 bytes whose "completed" is true counts.
bool legacyCompleted(const std::filesystem::path& dataHome, std::string_view editionFolder);

// The first-run rule: not after it was completed, not with a default work
// folder, not when the earlier application completed it (which is then
// recorded).
bool shouldShow(foundation::SettingsStore& settings, bool hasDefaultWorkFolder,
                const std::function<bool()>& legacy);

}  // namespace onboarding

// The onboarding sheet's model: the default work folder shown, the error of
// the last folder choice, and the two actions.
class OnboardingModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool visible READ visible NOTIFY changed)
  Q_PROPERTY(QString defaultFolder READ defaultFolder NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // Where the folder dialog opens: the default work folder, else the home
  // folder.
  Q_PROPERTY(QUrl dialogFolder READ dialogFolder NOTIFY changed)

 public:
  struct Services {
    foundation::SettingsStore* settings = nullptr;
    // Approves the folder and makes it the default; throws with the user's
    // message. Returns the default folder afterwards.
    std::function<std::optional<std::string>(const std::string& path)> chooseWorkFolder;
    std::function<std::optional<std::string>()> defaultFolder;
  };

  explicit OnboardingModel(Services services, QObject* parent = nullptr);

  bool visible() const noexcept { return visible_; }
  QString defaultFolder() const;
  QString error() const { return error_; }
  QUrl dialogFolder() const;

  void setVisible(bool visible);
  Q_INVOKABLE void pickWorkFolder(const QString& path);
  Q_INVOKABLE void finish();

 Q_SIGNALS:
  void changed();

 private:
  Services services_;
  bool visible_ = false;
  QString error_;
};

}  // namespace corvane::app
