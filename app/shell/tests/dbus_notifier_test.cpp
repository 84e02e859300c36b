// The notifier against a real session bus (run under dbus-run-session)
// with python3-dbusmock's notification daemon.
#include "shell/dbus_notifier.h"
#include "shell/logind_keep_awake.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace corvane::app {
namespace {

class DBusNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    mock.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QStringLiteral("notification_daemon")});
    ASSERT_TRUE(mock.waitForStarted(5000));
    for (int i = 0; i < 200; ++i) {
      const auto owned = QDBusConnection::sessionBus().interface()->isServiceRegistered(
          QStringLiteral("org.freedesktop.Notifications"));
      if (owned.isValid() && owned.value()) return;
      QTest::qWait(25);
    }
    FAIL() << "the mock notification daemon did not appear: " << mock.readAllStandardError().toStdString();
  }
  void TearDown() override {
    if (mock.state() != QProcess::NotRunning) {
      mock.terminate();
      mock.waitForFinished(3000);
    }
  }

  QProcess mock;
};

TEST_F(DBusNotifierTest, ReplacesPerChatAndOpensTheChatOnTheDefaultAction) {
  DBusNotifier notifier(QStringLiteral("Velmora"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.answered(); }, 5000));
  ASSERT_TRUE(notifier.available());
  std::vector<std::string> opened;
  notifier.setActivationHandler([&](const std::string& chat) { opened.push_back(chat); });
  const auto sent = [&](const std::string& chat) {
    return QTest::qWaitFor([&] { return !notifier.sending(chat); }, 5000);
  };

  // dbusmock answers with increasing ids; a replace keeps the id it was given.
  notifier.show("chat-a", "Verslag", "Je taak is klaar.");
  ASSERT_TRUE(sent("chat-a"));
  const uint original = notifier.notificationId("chat-a");
  notifier.show("chat-a", "Verslag", "Je taak is mislukt.");
  ASSERT_TRUE(sent("chat-a"));
  EXPECT_EQ(notifier.notificationId("chat-a"), original);
  notifier.show("chat-b", "Ander", "Je taak is klaar.");
  ASSERT_TRUE(sent("chat-b"));

  // The service keeps one notification per chat: the second of chat-a
  // replaced the first (same id), chat-b has its own.
  const uint first = notifier.notificationId("chat-a");
  EXPECT_NE(first, 0u);
  EXPECT_NE(notifier.notificationId("chat-b"), 0u);
  EXPECT_NE(notifier.notificationId("chat-b"), first);

  // Emit ActionInvoked for chat-a's notification (id 1) from the mock.
  QDBusMessage emitSignal = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
  emitSignal << QStringLiteral("org.freedesktop.Notifications") << QStringLiteral("ActionInvoked")
             << QStringLiteral("us") << QVariantList{QVariant::fromValue(first), QStringLiteral("default")};
  const QDBusMessage emitted = QDBusConnection::sessionBus().call(emitSignal);
  ASSERT_EQ(emitted.type(), QDBusMessage::ReplyMessage) << emitted.errorMessage().toStdString();
  for (int i = 0; i < 100 && opened.empty(); ++i) QTest::qWait(20);
  EXPECT_EQ(opened, std::vector<std::string>{"chat-a"});
}

const QString kHungNotifications = QStringLiteral("org.freedesktop.Notifications");

// A notification service that takes calls and answers only when told, on
// a connection of its own (as another process would be) but on this
// test's thread: while the caller waited for an answer it could not even
// receive the call.
class HungNotifications final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  HungNotifications() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hung"))) {
    bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots);
    // A mock of an earlier test may still be letting the name go.
    for (int i = 0; i < 200 && !claimed_; ++i) {
      claimed_ = bus_.registerService(kHungNotifications);
      if (!claimed_) QTest::qWait(25);
    }
  }
  ~HungNotifications() override {
    bus_.unregisterService(kHungNotifications);
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("hung"));
  }
  bool claimed() const { return claimed_; }
  void answer(int call, uint id) { bus_.send(calls[call].createReply(QVariant::fromValue(id))); }

  std::vector<QDBusMessage> calls;

 public Q_SLOTS:
  uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
              const QVariantMap&, int, const QDBusMessage& message) {
    message.setDelayedReply(true);
    calls.push_back(message);
    return 0;
  }

 private:
  QDBusConnection bus_;
  bool claimed_ = false;
};

TEST(DBusNotifierWithAHungService, SendsWithoutWaitingAndAChatsNextOneWaitsForItsId) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  HungNotifications service;
  ASSERT_TRUE(service.claimed());
  DBusNotifier notifier(QStringLiteral("Velmora"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.answered(); }, 5000));
  ASSERT_TRUE(notifier.available());

  // show returns with its call on the way; this thread's event loop runs
  // on, so the service (on this thread) receives it, and other chats'
  // notifications go out while the first is unanswered.
  notifier.show("chat-a", "Verslag", "Je taak is klaar.");
  EXPECT_TRUE(notifier.sending("chat-a"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 1; }, 5000));
  notifier.show("chat-a", "Verslag", "Je taak is mislukt.");
  notifier.show("chat-a", "Verslag", "Je taak is weer klaar.");
  notifier.show("chat-b", "Ander", "Je taak is klaar.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 2; }, 5000));
  EXPECT_EQ(service.calls[1].arguments().at(3).toString(), QStringLiteral("Ander"));
  EXPECT_TRUE(notifier.sending("chat-a"));
  EXPECT_EQ(notifier.notificationId("chat-a"), 0u);

  // Once the first is answered, only the newest waiting one of chat-a is
  // sent, replacing the answered id.
  service.answer(0, 41);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 3; }, 5000));
  EXPECT_EQ(notifier.notificationId("chat-a"), 41u);
  const QList<QVariant> replacing = service.calls[2].arguments();
  EXPECT_EQ(replacing.at(1).toUInt(), 41u);
  EXPECT_EQ(replacing.at(4).toString(), QStringLiteral("Je taak is weer klaar."));
}

// logind's manager that answers Inhibit only when told, on this thread.
class HungLogind final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  HungLogind() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hung-logind"))) {
    bus_.registerObject(QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::ExportAllSlots);
    for (int i = 0; i < 200 && !claimed_; ++i) {
      claimed_ = bus_.registerService(QStringLiteral("org.freedesktop.login1"));
      if (!claimed_) QTest::qWait(25);
    }
  }
  ~HungLogind() override {
    bus_.unregisterService(QStringLiteral("org.freedesktop.login1"));
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("hung-logind"));
  }
  bool claimed() const { return claimed_; }
  void answer(int call, int fd) {
    bus_.send(calls[call].createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
  }

  std::vector<QDBusMessage> calls;

 public Q_SLOTS:
  QDBusUnixFileDescriptor Inhibit(const QString&, const QString&, const QString&, const QString&,
                                  const QDBusMessage& message) {
    message.setDelayedReply(true);
    calls.push_back(message);
    return {};
  }

 private:
  QDBusConnection bus_;
  bool claimed_ = false;
};

TEST(LogindHung, AcquireDoesNotWaitAndALockGrantedAfterTheReleaseIsLetGo) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  HungLogind logind;
  ASSERT_TRUE(logind.claimed());
  LogindKeepAwake keepAwake(QStringLiteral("Velmora"), QDBusConnection::sessionBus());
  keepAwake.acquire("Velmora: taak loopt");
  EXPECT_TRUE(keepAwake.held());
  EXPECT_FALSE(keepAwake.locked());
  keepAwake.acquire("Velmora: taak loopt");  // asked already: asks nothing more
  ASSERT_TRUE(QTest::qWaitFor([&] { return logind.calls.size() == 1; }, 5000));
  keepAwake.release();
  EXPECT_FALSE(keepAwake.held());

  // The lock comes after the release: the app closes its copy, so the
  // write end of the pipe is closed everywhere and the read end hangs up.
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  logind.answer(0, ends[1]);
  ::close(ends[1]);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        pollfd readEnd{ends[0], POLLIN, 0};
        return ::poll(&readEnd, 1, 0) == 1 && (readEnd.revents & POLLHUP) != 0;
      },
      5000));
  ::close(ends[0]);
  EXPECT_FALSE(keepAwake.held());
  EXPECT_FALSE(keepAwake.locked());
}

TEST(DBusNotifierWithoutBus, IsQuietlyUnavailable) {
  DBusNotifier notifier(QStringLiteral("Velmora"), QDBusConnection(QStringLiteral("none")));
  EXPECT_FALSE(notifier.available());
  notifier.show("chat", "t", "b");  // nothing happens, nothing throws
}

}  // namespace
}  // namespace corvane::app

#include <QSignalSpy>

#include "shell/logind_keep_awake.h"

namespace corvane::app {
namespace {

// logind's manager, mocked on the session bus of this test.
class LogindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    mock.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                                    QStringLiteral("--session"), QStringLiteral("--template"),
                                                    QStringLiteral("logind")});
    ASSERT_TRUE(mock.waitForStarted(5000));
    for (int i = 0; i < 200; ++i) {
      const auto owned =
          QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1"));
      if (owned.isValid() && owned.value()) return;
      QTest::qWait(25);
    }
    FAIL() << "the mock logind did not appear";
  }
  void TearDown() override {
    if (mock.state() != QProcess::NotRunning) {
      mock.terminate();
      mock.waitForFinished(3000);
    }
  }
  QProcess mock;
};

TEST_F(LogindTest, HoldsAnInhibitorAndReportsSleepAndWake) {
  LogindKeepAwake keepAwake(QStringLiteral("Velmora"), QDBusConnection::sessionBus());
  keepAwake.acquire("Velmora: taak loopt");
  EXPECT_TRUE(keepAwake.held());
  ASSERT_TRUE(QTest::qWaitFor([&] { return keepAwake.locked(); }, 5000));
  EXPECT_TRUE(keepAwake.held());
  keepAwake.release();
  EXPECT_FALSE(keepAwake.held());

  QSignalSpy sleeping(&keepAwake, &LogindKeepAwake::aboutToSleep);
  QSignalSpy woke(&keepAwake, &LogindKeepAwake::woke);
  for (const bool going : {true, false}) {
    QDBusMessage emitSignal = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    emitSignal << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep")
               << QStringLiteral("b") << QVariantList{going};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(emitSignal);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
  for (int i = 0; i < 100 && woke.isEmpty(); ++i) QTest::qWait(20);
  EXPECT_EQ(sleeping.count(), 1);
  EXPECT_EQ(woke.count(), 1);
}

TEST(LogindWithoutBus, IsQuietlyOff) {
  LogindKeepAwake keepAwake(QStringLiteral("Velmora"), QDBusConnection(QStringLiteral("none")));
  keepAwake.acquire("reason");
  EXPECT_FALSE(keepAwake.held());
}

}  // namespace
}  // namespace corvane::app

#include "dbus_notifier_test.moc"
