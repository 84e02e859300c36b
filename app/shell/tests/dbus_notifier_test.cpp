// The notifier against a real session bus (run under dbus-run-session)
// with python3-dbusmock's notification daemon.
#include "shell/dbus_notifier.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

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
  ASSERT_TRUE(notifier.available());
  std::vector<std::string> opened;
  notifier.setActivationHandler([&](const std::string& chat) { opened.push_back(chat); });

  // dbusmock answers with increasing ids; a replace keeps the id it was given.
  notifier.show("chat-a", "Verslag", "Je taak is klaar.");
  const uint original = notifier.notificationId("chat-a");
  notifier.show("chat-a", "Verslag", "Je taak is mislukt.");
  EXPECT_EQ(notifier.notificationId("chat-a"), original);
  notifier.show("chat-b", "Ander", "Je taak is klaar.");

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
