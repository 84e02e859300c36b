#include "shell/appearance_model.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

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
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (watchPortal && bus.isConnected()) {
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                       QStringLiteral("Read"));
    read << kAppearanceGroup << kColorScheme;
    const QDBusMessage reply = bus.call(read, QDBus::Block, 1000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      desktopDark_ = unwrapScheme(reply.arguments().constFirst()) == 1;  // 1 = prefer dark
    }
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  }
  dark_ = appearanceIsDark(toStdString(stored_), desktopDark_);
}

QString AppearanceModel::appearance() const { return stored_; }

void AppearanceModel::setAppearance(const QString& value) {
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
