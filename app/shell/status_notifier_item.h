#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace corvane::app {

class StatusNotifierItemAdaptor;

// The tray icon as a StatusNotifierItem on the session bus: the item owns
// the name "org.kde.StatusNotifierItem-<pid>-<n>", serves the item object
// at /StatusNotifierItem and announces itself to the
// org.kde.StatusNotifierWatcher, whose host (the panel) draws it. It has no
// menu: a click, a middle click and the context click all report
// activated(). Whenever a watcher appears (a panel restarting) the item
// announces itself again. Without a bus or a watcher it is quietly
// unavailable. Desktops with only the older XEmbed tray show no icon.
class StatusNotifierItem final : public QObject {
  Q_OBJECT

 public:
  enum class Status { passive, active, needsAttention };

  struct Appearance {
    QString id;        // the same in every session ("velmora")
    QString title;     // the application's name
    QString iconName;  // a themed icon name
    QIcon icon;        // for hosts without that themed icon; may be null
    QString toolTip;
  };

  explicit StatusNotifierItem(Appearance appearance, QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);
  ~StatusNotifierItem() override;

  // A watcher is on the bus, has the item and reports a host drawing it.
  bool available() const { return available_; }
  // The item's bus name; empty when it has none (no bus, name refused).
  QString serviceName() const { return serviceName_; }

  const Appearance& appearance() const { return appearance_; }
  Status status() const { return status_; }
  void setTitle(const QString& title);
  void setIcon(const QString& iconName, const QIcon& icon);
  void setStatus(Status status);

 Q_SIGNALS:
  // The host's click, middle click or context click.
  void activated();
  void availableChanged(bool available);

 private Q_SLOTS:
  // The watcher's host came or went.
  void hostsChanged();

 private:
  friend class StatusNotifierItemAdaptor;
  void announce();
  void readHost();
  void setAvailable(bool available);

  Appearance appearance_;
  Status status_ = Status::active;
  QDBusConnection bus_;
  QString serviceName_;
  StatusNotifierItemAdaptor* adaptor_ = nullptr;  // owned by this object
  QDBusServiceWatcher* watcher_ = nullptr;        // owned by this object
  bool available_ = false;
  bool watcherHasItem_ = false;
  // Replies to an earlier watcher's announcement are left unread.
  int announcements_ = 0;
};

}  // namespace corvane::app
