/*
 * Puts a tray item on the session bus and keeps track of whether a panel shows it. The constructor
 * exports the adaptor, takes a bus name and calls announce(); an accepted announcement leads to
 * readHost(), whose answer reaches setAvailable(). The same path runs again whenever the watcher
 * gets a new owner, and announcements_ numbers the rounds so that late replies of an earlier one
 * are dropped. Calls from the host come in through the adaptor, which reads the item's current
 * appearance and status and turns clicks into activated(). The setters store first and signal
 * afterwards, because the host reads the new value back.
 */
#include "shell/status_notifier_item.h"

#include <unistd.h>

#include <atomic>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QList>
#include <QtEndian>

namespace corvane::app::tray {

// One picture of the icon as the protocol carries it: 32-bit ARGB pixels
// in network byte order, row by row.
struct IconPixmap {
  int width = 0;
  int height = 0;
  QByteArray data;
};
using IconPixmapList = QList<IconPixmap>;

// The members stand in the order they are marshalled, so moving one means changing both operators
// and the D-Bus signature.
struct ToolTip {
  QString iconName;
  IconPixmapList pixmaps;
  QString title;
  QString text;
};

// The begin and end calls make this one D-Bus struct, (iiay), rather than three loose values. The
// reading operator must take the fields in the same order; qDBusRegisterMetaType needs both
// directions.
QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.data;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.data;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ToolTip& tip) {
  argument.beginStructure();
  argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ToolTip& tip) {
  argument.beginStructure();
  argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
  argument.endStructure();
  return argument;
}

}  // namespace corvane::app::tray

// Declared outside the namespace, as the macro requires, and ahead of the adaptor whose properties
// use these types.
Q_DECLARE_METATYPE(corvane::app::tray::IconPixmap)
Q_DECLARE_METATYPE(corvane::app::tray::ToolTip)

namespace corvane::app {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// Renders the icon once for each size it offers. A null icon gives an empty list, which leaves the
// host with the icon name alone.
tray::IconPixmapList pixmapsOf(const QIcon& icon) {
  tray::IconPixmapList pixmaps;
  if (icon.isNull()) return pixmaps;
  QList<QSize> sizes = icon.availableSizes();
  // An icon can be valid and still list no sizes, as a scalable one may; without these defaults it
  // would be sent as no picture at all.
  if (sizes.isEmpty()) sizes = {{16, 16}, {22, 22}, {32, 32}, {48, 48}};
  for (const QSize& size : sizes) {
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    // The measures come from the image, not from the size asked for, since QIcon may return a
    // smaller pixmap.
    tray::IconPixmap pixmap{image.width(), image.height(), QByteArray()};
    // Four bytes a pixel: 22 by 22 takes 1936 bytes. The cast comes first so that the product is
    // computed in qsizetype, not int.
    pixmap.data.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.data.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
      // On a little-endian machine the pixel 0xFF102030 lies in memory as 30 20 10 FF; the swap
      // makes it FF 10 20 30, alpha first. On a big-endian one it changes nothing.
      for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian(row[x]);
    }
    pixmaps.push_back(std::move(pixmap));
  }
  return pixmaps;
}

QString statusName(StatusNotifierItem::Status status) {
  switch (status) {
    case StatusNotifierItem::Status::passive: return QStringLiteral("Passive");
    case StatusNotifierItem::Status::needsAttention: return QStringLiteral("NeedsAttention");
    default: return QStringLiteral("Active");
  }
}

}  // namespace

// The item object the host reads and calls.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconName READ iconName)
  Q_PROPERTY(corvane::app::tray::IconPixmapList IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ none)
  Q_PROPERTY(corvane::app::tray::IconPixmapList OverlayIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionIconName READ none)
  Q_PROPERTY(corvane::app::tray::IconPixmapList AttentionIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ none)
  Q_PROPERTY(corvane::app::tray::ToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)

 public:
  // The item is the adaptor's parent, which is how Qt finds it for ExportAdaptors and what deletes
  // it.
  explicit StatusNotifierItemAdaptor(StatusNotifierItem& item) : QDBusAbstractAdaptor(&item), item_(item) {}

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return item_.appearance().id; }
  QString title() const { return item_.appearance().title; }
  QString status() const { return statusName(item_.status()); }
  int windowId() const { return 0; }
  QString iconName() const { return item_.appearance().iconName; }
  tray::IconPixmapList iconPixmap() const { return pixmapsOf(item_.appearance().icon); }
  QString none() const { return {}; }
  tray::IconPixmapList noPixmaps() const { return {}; }
  // The tooltip text travels in the title field; the pixmaps and the longer text stay empty.
  tray::ToolTip toolTip() const { return {item_.appearance().iconName, {}, item_.appearance().toolTip, QString()}; }
  bool itemIsMenu() const { return false; }

 public Q_SLOTS:
  // The host passes screen coordinates, which are not needed to report a click.
  void Activate(int, int) { Q_EMIT item_.activated(); }
  void SecondaryActivate(int, int) { Q_EMIT item_.activated(); }
  // No menu: the context click brings the window too.
  void ContextMenu(int, int) { Q_EMIT item_.activated(); }
  // Does nothing, but its presence gives the host's call a normal reply instead of an
  // unknown-method error.
  void Scroll(int, const QString&) {}

 Q_SIGNALS:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  // Properties are read through this reference at each request, so there is no second copy to keep
  // in step.
  StatusNotifierItem& item_;
};

StatusNotifierItem::StatusNotifierItem(Appearance appearance, QDBusConnection bus, QObject* parent)
    : QObject(parent), appearance_(std::move(appearance)), bus_(std::move(bus)) {
  // The types must be known to QtDBus before the object is exported, or the properties that use
  // them cannot be marshalled.
  qDBusRegisterMetaType<tray::IconPixmap>();
  qDBusRegisterMetaType<tray::IconPixmapList>();
  qDBusRegisterMetaType<tray::ToolTip>();
  // Leaves adaptor_ null and the name empty; the setters and the destructor check for exactly
  // that.
  if (!bus_.isConnected()) return;
  adaptor_ = new StatusNotifierItemAdaptor(*this);
  // The host reads the item at this path under the item's name, so a
  // connection serves one item.
  if (!bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors)) return;
  static std::atomic<int> made{0};
  // The counter is shared by the whole process: with pid 4242 the first item ends in -4242-1 and
  // the next in -4242-2.
  const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++made);
  if (!bus_.registerService(name)) {
    // Takes the export back here, because the destructor skips its cleanup when the name is empty.
    bus_.unregisterObject(kItemPath);
    return;
  }
  // Set only once both registrations hold, so a name that isn't empty means there is something to
  // undo.
  serviceName_ = name;
  // A panel that restarts brings a new watcher, which knows no items.
  watcher_ = new QDBusServiceWatcher(kWatcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& owner) {
            // An empty owner means the watcher left the bus. Any other owner is a new watcher,
            // also when it replaced the old one directly.
            if (!owner.isEmpty()) {
              announce();
              return;
            }
            watcherHasItem_ = false;
            setAvailable(false);
          });
  // Both signals lead to the same slot, which asks for the current state instead of counting
  // hosts.
  for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
    bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface, QString::fromLatin1(signal), this,
                 SLOT(hostsChanged()));
  }
  // The service watcher reports changes only, so a watcher that was already running has to be
  // addressed here.
  announce();
}

StatusNotifierItem::~StatusNotifierItem() {
  if (serviceName_.isEmpty()) return;
  bus_.unregisterService(serviceName_);
  bus_.unregisterObject(kItemPath);
}

void StatusNotifierItem::announce() {
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface,
                                                     QStringLiteral("RegisterStatusNotifierItem"));
  call << serviceName_;
  // Without a watcher the bus answers with an error at once; nothing waits.
  const int announcement = ++announcements_;
  // Being a child of the item, the pending call goes with it, and no reply can reach a deleted
  // object.
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, announcement](QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    if (announcement != announcements_) return;  // a newer watcher was announced to since
    watcherHasItem_ = !answer->isError();
    if (watcherHasItem_) {
      readHost();
    } else {
      setAvailable(false);
    }
  });
}

void StatusNotifierItem::hostsChanged() {
  // Before the watcher has accepted the item this can be skipped: acceptance itself calls
  // readHost().
  if (watcherHasItem_) readHost();
}

void StatusNotifierItem::readHost() {
  QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
  // Taken without raising it: a later announce() makes this read stale, while reads within one
  // round all count.
  const int announcement = announcements_;
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, announcement](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (announcement != announcements_) return;
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // The watcher may have left while the call was under way. That clears watcherHasItem_ but
    // leaves the number as it was, so the flag is checked again.
    setAvailable(watcherHasItem_ && !reply.isError() && reply.value().variant().toBool());
  });
}

void StatusNotifierItem::setAvailable(bool available) {
  if (available == available_) return;
  // Stored before the signal, so a listener that calls available() sees the new value. Repeats of
  // the same value stay silent.
  available_ = available;
  Q_EMIT availableChanged(available);
}

void StatusNotifierItem::setTitle(const QString& title) {
  if (title == appearance_.title) return;
  appearance_.title = title;
  if (adaptor_ != nullptr) Q_EMIT adaptor_->NewTitle();
}

void StatusNotifierItem::setIcon(const QString& iconName, const QIcon& icon) {
  // Signals at every call, as QIcon has no equality to test for an unchanged icon.
  appearance_.iconName = iconName;
  appearance_.icon = icon;
  if (adaptor_ != nullptr) Q_EMIT adaptor_->NewIcon();
}

void StatusNotifierItem::setStatus(Status status) {
  if (status == status_) return;
  status_ = status;
  // Unlike the other two signals sent here, this one carries the new value itself.
  if (adaptor_ != nullptr) Q_EMIT adaptor_->NewStatus(statusName(status));
}

}  // namespace corvane::app

#include "status_notifier_item.moc"
