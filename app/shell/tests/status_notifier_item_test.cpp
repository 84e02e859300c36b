// The tray icon against a scripted panel on the test's own session bus (run
// under dbus-run-session): a watcher that records the items announced to
// it, with or without a host, and a host that reads and clicks the item.
#include "shell/status_notifier_item.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "corvane/core/secret_store.h"
#include "corvane/testing/temp_dir.h"
#include "shell/corvane_application.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app {
namespace {

// The scripted watcher claims this name and watcherOnBus() asks for it. A bus name has one primary
// owner at a time, so a real panel on the same bus would make the claim fail.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The panel's watcher, on a connection of its own (as another process
// would be). hostRegistered says whether a host draws its items.
class ScriptedWatcher final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  // Connecting under a name already in use hands back the existing connection, so the counter
  // gives every watcher a name of its own: "watcher-1", then "watcher-2" after a restart.
  // connectionName_ must stay declared before bus_, which is initialised from it.
  explicit ScriptedWatcher(bool withHost)
      : connectionName_(QStringLiteral("watcher-%1").arg(++made_)),
        bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)),
        host_(withHost) {
    // The object is exported before the name is claimed, so an item that reacts to the name's
    // appearance finds something that answers its calls.
    bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                            QDBusConnection::ExportAllProperties);
    // False when another connection holds the name. Tests assert claimed() so that this shows up
    // as such and not as a timeout further on.
    claimed_ = bus_.registerService(kWatcher);
  }
  // Giving up the name is what tells an item that the panel went away. The connection is then
  // dropped by name, because Qt keeps named connections in a global table beyond the life of this
  // object.
  ~ScriptedWatcher() override {
    bus_.unregisterService(kWatcher);
    bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(connectionName_);
  }

  bool claimed() const { return claimed_; }
  QStringList items() const { return items_; }
  bool hostRegistered() const { return host_; }
  int protocolVersion() const { return 0; }
  // The property changes before the signal goes out, so an item that reads
  // IsStatusNotifierHostRegistered on hearing the signal gets the new value.
  void setHost(bool registered) {
    host_ = registered;
    if (registered) {
      Q_EMIT StatusNotifierHostRegistered();
    } else {
      Q_EMIT StatusNotifierHostUnregistered();
    }
  }

 public slots:
  // Names are kept in order of arrival, duplicates included. Comparing items() with a one-entry
  // list therefore also shows that the item did not announce itself twice.
  void RegisterStatusNotifierItem(const QString& service) {
    items_.push_back(service);
    Q_EMIT StatusNotifierItemRegistered(service);
  }
  void RegisterStatusNotifierHost(const QString&) { setHost(true); }

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierHostRegistered();
  void StatusNotifierHostUnregistered();

 private:
  static inline int made_ = 0;
  QString connectionName_;
  QDBusConnection bus_;
  bool host_;
  bool claimed_ = false;
  QStringList items_;
};

// The panel's host: reads and clicks an item over the bus, waiting for
// each answer with the event loop running (the item answers from it).
class ScriptedHost {
 public:
  // The connection name is fixed, so keep one ScriptedHost alive at a time: a second would share
  // this connection, and whichever is destroyed first would close it for both.
  ScriptedHost() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"))) {}
  ~ScriptedHost() { QDBusConnection::disconnectFromBus(QStringLiteral("host")); }

  // The bus timeout (5000 ms) is shorter than the wait (6000 ms), so an item that stays silent
  // ends as an error reply the caller can print, before the wait itself gives up. Integers in the
  // arguments travel as D-Bus int32, so {10, 20} is sent with signature "ii".
  QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                    const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"), interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = bus_.asyncCall(message, 5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 6000));
    return pending.reply();
  }
  QDBusMessage click(const QString& service, const QString& method, const QVariantList& arguments) {
    return call(service, QStringLiteral("org.kde.StatusNotifierItem"), method, arguments);
  }
  // Get answers with one variant, which is unwrapped here to the value inside. An error or an
  // empty reply gives an invalid QVariant, which reads as an empty string and so fails the text
  // comparisons.
  QVariant property(const QString& service, const QString& name) {
    const QDBusMessage reply = call(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.kde.StatusNotifierItem"), name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
  }
  QDBusConnection& bus() { return bus_; }

 private:
  QDBusConnection bus_;
};

// The icon is plain opaque red because that makes its bytes easy to check after the trip over the
// bus: alpha ff, red ff, green 00, blue 00.
StatusNotifierItem::Appearance appearance() {
  QPixmap red(16, 16);
  red.fill(QColor(255, 0, 0));
  return {.id = QStringLiteral("velmora"),
          .title = QStringLiteral("Velmora"),
          .iconName = QStringLiteral("velmora"),
          .icon = QIcon(red),
          .toolTip = QStringLiteral("Velmora Desktop")};
}

// What the host hears of the item's signals.
class HostListener final : public QObject {
  Q_OBJECT
 public:
  int titles = 0;
  QStringList statuses;
 public slots:
  void title() { ++titles; }
  void status(const QString& status) { statuses.push_back(status); }
};

class StatusNotifierItemTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp also keeps the test body from running, so none of these tests fails
  // merely because there is no bus.
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  }
  // A failed query counts as no watcher; the value is read only from a valid reply.
  static bool watcherOnBus() {
    const auto owned = QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcher);
    return owned.isValid() && owned.value();
  }
};

// Registration runs through the event loop, so the test waits for available() before it looks at
// the watcher's list or reads a property.
TEST_F(StatusNotifierItemTest, AnnouncesItselfAndShowsItsNameIconAndToolTip) {
  ScriptedWatcher watcher(true);
  ASSERT_TRUE(watcher.claimed());
  StatusNotifierItem item(appearance());
  ASSERT_TRUE(item.serviceName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")))
      << item.serviceName().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.available(); }, 5000));
  EXPECT_EQ(watcher.items(), QStringList{item.serviceName()});

  ScriptedHost host;
  const QString service = item.serviceName();
  EXPECT_EQ(host.property(service, "Category").toString(), "ApplicationStatus");
  EXPECT_EQ(host.property(service, "Id").toString(), "velmora");
  EXPECT_EQ(host.property(service, "Title").toString(), "Velmora");
  EXPECT_EQ(host.property(service, "Status").toString(), "Active");
  EXPECT_EQ(host.property(service, "IconName").toString(), "velmora");
  EXPECT_FALSE(host.property(service, "ItemIsMenu").toBool());

  // a(iiay): each picture's size, then ARGB in network byte order.
  const QDBusArgument pixmaps = host.property(service, "IconPixmap").value<QDBusArgument>();
  int count = 0;
  bool sawRed = false;
  pixmaps.beginArray();
  while (!pixmaps.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray data;
    pixmaps.beginStructure();
    pixmaps >> width >> height >> data;
    pixmaps.endStructure();
    ++count;
    // Four bytes a pixel with no row padding, so a 16 by 16 picture carries 1024 bytes.
    EXPECT_EQ(data.size(), width * height * 4);
    if (data.size() >= 4) {
      // In network order the first red pixel is ff ff 00 00; the same pixel in little-endian order
      // would be 00 00 ff ff and fail. The casts matter where char is signed, since 0xff would
      // then compare as -1. With several pictures the last one with data decides.
      sawRed = static_cast<unsigned char>(data[0]) == 0xff && static_cast<unsigned char>(data[1]) == 0xff &&
               data[2] == 0 && data[3] == 0;
    }
  }
  pixmaps.endArray();
  EXPECT_GT(count, 0);
  EXPECT_TRUE(sawRed);

  // (sa(iiay)ss): icon name, pictures, title, text.
  const QDBusArgument tip = host.property(service, "ToolTip").value<QDBusArgument>();
  QString tipIcon;
  QString tipTitle;
  QString tipText;
  // The fields can be read only in sequence, so the pictures are walked and dropped just to reach
  // the two strings behind them. Leaving that loop out would put the title's read on the wrong
  // element.
  tip.beginStructure();
  tip >> tipIcon;
  tip.beginArray();
  while (!tip.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray data;
    tip.beginStructure();
    tip >> width >> height >> data;
    tip.endStructure();
  }
  tip.endArray();
  tip >> tipTitle >> tipText;
  tip.endStructure();
  EXPECT_EQ(tipTitle, "Velmora Desktop");
}

// One host call with the number of activations it should cause: one if `brings` is set, otherwise
// none.
struct Click {
  const char* method;
  QVariantList arguments;
  bool brings;
};

TEST_F(StatusNotifierItemTest, EveryClickButTheWheelBringsTheWindow) {
  ScriptedWatcher watcher(true);
  StatusNotifierItem item(appearance());
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.available(); }, 5000));
  QSignalSpy activated(&item, &StatusNotifierItem::activated);
  ScriptedHost host;
  const Click clicks[] = {
      {"Activate", {10, 20}, true},
      {"SecondaryActivate", {10, 20}, true},
      {"ContextMenu", {10, 20}, true},
      {"Scroll", {120, QStringLiteral("vertical")}, false},
  };
  // The spy adds up over the whole loop, so each click is judged by the difference: the count goes
  // 0 to 1, 2 and 3, and Scroll must leave it at 3. Scroll still has to get a proper reply, not an
  // error.
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.method);
    const int before = static_cast<int>(activated.count());
    const QDBusMessage reply = host.click(item.serviceName(), QString::fromLatin1(click.method), click.arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(activated.count() - before, click.brings ? 1 : 0);
  }
}

TEST_F(StatusNotifierItemTest, AnnouncesItselfAgainToARestartedWatcher) {
  auto watcher = std::make_unique<ScriptedWatcher>(true);
  StatusNotifierItem item(appearance());
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.available(); }, 5000));

  watcher.reset();  // the panel went away
  // Waiting for the loss first keeps the later wait honest; otherwise it could pass on the
  // availability left from the old watcher.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !item.available(); }, 5000));

  watcher = std::make_unique<ScriptedWatcher>(true);
  ASSERT_TRUE(watcher->claimed());
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.available(); }, 5000));
  // The new watcher began with an empty list, so this entry can come only from a second
  // announcement, made under the same service name as before.
  EXPECT_EQ(watcher->items(), QStringList{item.serviceName()});
}

TEST_F(StatusNotifierItemTest, WithoutAWatcherThereIsNoTrayAndNoError) {
  // Watchers of earlier tests must have released the name by now, or the item would find a panel
  // after all.
  ASSERT_FALSE(watcherOnBus());
  // Installed before the item is made, so that warnings from its constructor are caught too.
  testing::WarningCollector warnings;
  StatusNotifierItem item(appearance());
  EXPECT_FALSE(item.serviceName().isEmpty());  // ready for a panel that comes later
  QTest::qWait(200);                           // the bus's refusal has come back
  EXPECT_FALSE(item.available());
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();

  // A watcher whose host comes later: available only from then on.
  ScriptedWatcher watcher(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.items().size() == 1; }, 5000));
  // The registration has arrived, but the item may still be asking about the host. A fixed pause
  // is used because there is no event to wait for when something should not happen.
  QTest::qWait(100);
  EXPECT_FALSE(item.available());
  watcher.setHost(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.available(); }, 5000));
  watcher.setHost(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !item.available(); }, 5000));
}

TEST_F(StatusNotifierItemTest, TellsTheHostOfANewTitleAndStatus) {
  ScriptedWatcher watcher(true);
  StatusNotifierItem item(appearance());
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.available(); }, 5000));
  ScriptedHost host;
  HostListener listener;
  // Both subscriptions are in place before the item changes, since a signal sent earlier would be
  // lost. NewTitle is received without an argument and only counted, so the text is read back as a
  // property below; NewStatus carries the new status itself.
  for (const auto& [signal, slot] : {std::pair{"NewTitle", SLOT(title())}, std::pair{"NewStatus", SLOT(status(QString))}}) {
    ASSERT_TRUE(host.bus().connect(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
                                   QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(signal),
                                   &listener, slot));
  }
  item.setStatus(StatusNotifierItem::Status::needsAttention);
  item.setTitle(QStringLiteral("Velmora (2)"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return listener.titles == 1 && !listener.statuses.isEmpty(); }, 5000));
  EXPECT_EQ(listener.statuses, QStringList{"NeedsAttention"});
  EXPECT_EQ(host.property(item.serviceName(), "Status").toString(), "NeedsAttention");
  EXPECT_EQ(host.property(item.serviceName(), "Title").toString(), "Velmora (2)");
}

// The application's own tray icon: closing the window keeps the app, and a
// click on the icon brings the window back.
TEST_F(StatusNotifierItemTest, TheApplicationsIconBringsBackItsClosedWindow) {
  ScriptedWatcher watcher(true);
  corvane::testing::TempDir temp;
  // The test's home, keeping the bus this test runs on.
  const auto home = temp.path();
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ::setenv("CORVANE_ALLOW_FILE_KEYSTORE", "1", 1);
  UiThreadPoster poster;
  // Declared before the application, which gets a plain pointer to it, so that it is destroyed
  // after the application.
  core::MemorySecretStore secrets;  // no keyring started on the test's bus
  CorvaneApplication::Options options;
  options.settingsFile = home / "config" / "settings.json";
  options.enableSession = false;
  options.secrets = &secrets;
  CorvaneApplication app(options);
  QQmlApplicationEngine engine;
  ASSERT_TRUE(app.start(engine));
  // The icon comes after the window's first frame.
  ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.items().size() == 1; }, 10000));
  app.window()->close();
  // The window must really be hidden here, or the visibility check after the click would prove
  // nothing.
  ASSERT_FALSE(app.window()->isVisible());

  ScriptedHost host;
  const QDBusMessage reply = host.click(watcher.items().constFirst(), QStringLiteral("Activate"), {0, 0});
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // Checked without another wait: the window has to be visible by the time the reply to Activate
  // is in.
  EXPECT_TRUE(app.window()->isVisible());
  EXPECT_EQ(host.property(watcher.items().constFirst(), "ToolTip").isValid(), true);
}

// Outside the fixture, so it runs without a session bus too. The connection name was never opened,
// which yields a disconnected connection. The service name stays empty here, unlike the case of a
// working bus without a watcher.
TEST(StatusNotifierItemWithoutBus, IsQuietlyUnavailable) {
  StatusNotifierItem item(appearance(), QDBusConnection(QStringLiteral("none")));
  EXPECT_FALSE(item.available());
  EXPECT_TRUE(item.serviceName().isEmpty());
  item.setTitle(QStringLiteral("x"));  // nothing happens, nothing throws
}

}  // namespace
}  // namespace corvane::app

#include "status_notifier_item_test.moc"
