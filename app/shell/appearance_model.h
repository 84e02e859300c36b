#pragma once

#include <future>
#include <optional>
#include <string_view>

#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::app {

// "light" and "dark" force a palette; every other stored value ("system",
// empty, unknown words) follows the desktop.
bool appearanceIsDark(std::string_view stored, bool desktopPrefersDark);

// The palette choice of both windows: the "native.appearance" setting, and
// where it leaves the choice to the system, the desktop portal's
// colour-scheme (Qt 6.4 has no colour-scheme API of its own). Without a
// portal the desktop counts as light. The portal is asked on a thread of its
// own, begun by the constructor (the session bus connection and the reply
// take a while); the first reader of `dark` waits for the answer. Where no
// session bus can be reached (none in the environment, no X11 display to
// launch one for) nothing is asked.
class AppearanceModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
  Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY darkChanged)

 public:
  static constexpr std::string_view kSettingKey = "native.appearance";

  // `settings` may be null (tests); `watchPortal` asks the session bus.
  AppearanceModel(foundation::SettingsStore* settings, bool watchPortal, QObject* parent = nullptr);

  bool dark() const noexcept;
  QString appearance() const;
  void setAppearance(const QString& value);
  void setDesktopPrefersDark(bool dark);

 Q_SIGNALS:
  void darkChanged();

 private Q_SLOTS:
  void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  struct PortalAnswer {
    bool connected = false;
    std::optional<bool> prefersDark;
  };
  void update();
  // Takes the portal's answer, once, and follows its changes from then on.
  void settle() const;

  foundation::SettingsStore* settings_;
  QString stored_ = QStringLiteral("system");
  mutable std::future<PortalAnswer> portalRead_;
  mutable bool desktopDark_ = false;
  mutable bool dark_ = false;
};

}  // namespace corvane::app
