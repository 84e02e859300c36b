#include "shell/appearance_model.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <cstdlib>
#include <future>

#include "corvane/core/session_bus.h"
#include "corvane/foundation/settings_store.h"
#include "ui/qt_conversions.h"

namespace corvane::app {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal answers a variant, sometimes wrapped once more.
uint unwrapScheme(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  return value.toUInt();
}

// Whether Qt's bus library can reach a session bus: one the environment
// names or the runtime folder holds, or on X11 one it launches for the
// display (which Qt's own accessibility bridge then does anyway). Without
// one there is no portal to ask, and asking would still start the bus
// connection's thread while the window loads.
bool sessionBusReachable() {
  if (core::sessionBusPlace()) return true;
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

}  // namespace

bool appearanceIsDark(std::string_view stored, bool desktopPrefersDark) {
  if (stored == "light") return false;
  if (stored == "dark") return true;
  return desktopPrefersDark;
}

AppearanceModel::AppearanceModel(foundation::SettingsStore* settings, bool watchPortal, QObject* parent)
    : QObject(parent), settings_(settings) {
  if (settings_ != nullptr) {
    if (const auto value = settings_->string(kSettingKey)) stored_ = toQString(*value);
  }
  dark_ = appearanceIsDark(toStdString(stored_), desktopDark_);
  if (!watchPortal || !sessionBusReachable()) return;
  portalRead_ = std::async(std::launch::async, [] {
    PortalAnswer answer;
    QDBusConnection bus = QDBusConnection::sessionBus();
    answer.connected = bus.isConnected();
    if (!answer.connected) return answer;
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                       QStringLiteral("Read"));
    read << kAppearanceGroup << kColorScheme;
    const QDBusMessage reply = bus.call(read, QDBus::Block, 1000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      answer.prefersDark = unwrapScheme(reply.arguments().constFirst()) == 1;  // 1 = prefer dark
    }
    return answer;
  });
}

void AppearanceModel::settle() const {
  if (!portalRead_.valid()) return;
  const PortalAnswer answer = portalRead_.get();
  if (answer.prefersDark) desktopDark_ = *answer.prefersDark;
  dark_ = appearanceIsDark(toStdString(stored_), desktopDark_);
  if (answer.connected) {
    // The receiver is this model; only the waiting readers are const.
    QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"),
                                          const_cast<AppearanceModel*>(this),
                                          SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  }
}

bool AppearanceModel::dark() const noexcept {
  settle();
  return dark_;
}

QString AppearanceModel::appearance() const { return stored_; }

void AppearanceModel::setAppearance(const QString& value) {
  settle();
  if (value == stored_) return;
  stored_ = value;
  if (settings_ != nullptr) {
    try {
      settings_->set(std::string(kSettingKey), core::JSONValue(toStdString(value)));
    } catch (const std::exception&) {
      // The choice holds for this run even when it cannot be stored.
    }
  }
  update();
  Q_EMIT darkChanged();
}

void AppearanceModel::setDesktopPrefersDark(bool dark) {
  settle();
  desktopDark_ = dark;
  update();
}

void AppearanceModel::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group == kAppearanceGroup && key == kColorScheme) setDesktopPrefersDark(unwrapScheme(value.variant()) == 1);
}

void AppearanceModel::update() {
  const bool dark = appearanceIsDark(toStdString(stored_), desktopDark_);
  if (dark == dark_) return;
  dark_ = dark;
  Q_EMIT darkChanged();
}

}  // namespace corvane::app
