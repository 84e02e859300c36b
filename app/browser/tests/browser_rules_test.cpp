#include <gtest/gtest.h>

#include "browser/browser_rules.h"

namespace corvane::browser_ui {
namespace {

TEST(BrowserAddressesTest, TheAddressBarTextBecomesAWebAddressOrNothing) {
  const struct {
    QString text;
    QString expected;  // empty: none
  } cases[] = {
      {"localhost:3000", "http://localhost:3000"},
      {"127.0.0.1", "http://127.0.0.1"},
      {"[::1]:8080/x", "http://[::1]:8080/x"},
      {"example.org/a", "https://example.org/a"},
      {"LOCALHOST:3000", "https://LOCALHOST:3000"},  // the loopback rule is case-sensitive
      {"  \n localhost:5173/app \n", "http://localhost:5173/app"},
      {"ftp://localhost/x", ""},
      {"file:///etc/passwd", ""},
      {"https://user:secret@example.org/", ""},
      {"https://user@example.org/", ""},
      {"   ", ""},
      {"http://", ""},
  };
  for (const auto& c : cases) {
    const auto url = BrowserAddresses::normalized(c.text);
    EXPECT_EQ(url ? url->toString() : QString(), c.expected.isEmpty() ? QString() : QUrl(c.expected).toString())
        << c.text.toStdString();
  }
  const QString prefix = QStringLiteral("example.org/");
  EXPECT_TRUE(BrowserAddresses::normalized(prefix + QString(4000 - prefix.size(), u'a')));
  EXPECT_FALSE(BrowserAddresses::normalized(prefix + QString(4001 - prefix.size(), u'a')));
}

TEST(BrowserAddressesTest, OnlyThisComputersWebPagesAreLocalAndOriginsKeepTheirPort) {
  const struct {
    const char* url;
    bool local;
    const char* origin;  // empty: none
  } cases[] = {
      {"http://localhost:5173/a", true, "http://localhost:5173"},
      {"http://LOCALHOST/", true, "http://localhost"},  // the address itself lower-cases its host
      {"https://127.0.0.1/x", true, "https://127.0.0.1"},
      {"http://[::1]:8080/", true, "http://[::1]:8080"},
      {"http://127.0.0.2/", false, "http://127.0.0.2"},
      {"ftp://localhost/", false, "ftp://localhost"},
      {"https://example.org/", false, "https://example.org"},
      {"about:blank", false, ""},
  };
  for (const auto& c : cases) {
    const QUrl url(QString::fromLatin1(c.url));
    EXPECT_EQ(BrowserAddresses::isLocal(url), c.local) << c.url;
    const auto origin = BrowserAddresses::origin(url);
    EXPECT_EQ(origin.value_or(QString()).toStdString(), c.origin) << c.url;
  }
}

TEST(BrowserAddressesTest, PagesLoadOnlyOverTheWebAndFramesAlsoFromThePageItself) {
  const struct {
    const char* url;
    bool mainFrame;
    bool allowed;
  } cases[] = {
      {"https://example.org/", true, true}, {"HTTP://localhost/", true, true}, {"about:blank", true, false},
      {"about:blank", false, true},         {"data:text/html,x", false, true}, {"data:text/html,x", true, false},
      {"blob:http://localhost/1", false, true}, {"file:///etc/passwd", true, false}, {"file:///etc/passwd", false, false},
      {"mailto:a@example.org", true, false},    {"javascript:alert(1)", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BrowserAddresses::allowsNavigation(QUrl(QString::fromLatin1(c.url)), c.mainFrame), c.allowed)
        << c.url << " main " << c.mainFrame;
  }
}

TEST(KeyStrokeTest, KeyNamesBecomeKeysWithTheirTextAndModifiers) {
  const struct {
    QString name;
    bool known;
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {"Enter", true, Qt::Key_Return, "\r", {}},
      {"Control+Enter", true, Qt::Key_Return, "\r", Qt::ControlModifier},
      {"Shift+u", true, 'U', "U", Qt::ShiftModifier},
      {"Backspace", true, Qt::Key_Backspace, "\b", {}},
      {"ArrowLeft", true, Qt::Key_Left, "", {}},
      {"F5", true, Qt::Key_F5, "", {}},
      {"f24", true, Qt::Key_F24, "", {}},
      {"F25", false, 0, "", {}},
      {"+", true, '+', "+", {}},
      {"plus", true, Qt::Key_Plus, "+", {}},
      {"Shift++", false, 0, "", {}},
      {"Hyper+a", false, 0, "", {}},
      {"Meta+a", true, 'A', "a", Qt::MetaModifier},
      {QString::fromUtf8("é"), true, Qt::Key_unknown, QString::fromUtf8("é"), {}},
      {"word", false, 0, "", {}},
  };
  for (const auto& c : cases) {
    const auto stroke = keyStroke(c.name);
    ASSERT_EQ(stroke.has_value(), c.known) << c.name.toStdString();
    if (!stroke) continue;
    EXPECT_EQ(stroke->key, c.key) << c.name.toStdString();
    EXPECT_EQ(stroke->text, c.text) << c.name.toStdString();
    EXPECT_EQ(stroke->modifiers, c.modifiers) << c.name.toStdString();
  }
}

TEST(CaptureLogTest, RepeatsRaiseTheFirstRecordsCountAndTheLogKeepsTheLast30) {
  CaptureLog console(QStringLiteral("message"));
  console.append({{"level", "error"}, {"message", "boom"}});
  console.append({{"level", "warning"}, {"message", "boom"}});
  console.append({{"level", "error"}, {"message", "boom"}});
  ASSERT_EQ(console.records().size(), 1);
  EXPECT_EQ(console.records()[0].toMap().value("level").toString(), "error");
  EXPECT_EQ(console.records()[0].toMap().value("count").toLongLong(), 3);

  CaptureLog resources(QStringLiteral("url"));
  for (int i = 0; i < 31; ++i) resources.append({{"url", QStringLiteral("http://localhost/%1").arg(i)}});
  ASSERT_EQ(resources.records().size(), CaptureLog::kLimit);
  EXPECT_EQ(resources.records().front().toMap().value("url").toString(), "http://localhost/1");
}

TEST(CaptureLogTest, PageMessagesBecomeRecordsAndMisshapenOnesAreIgnored) {
  EXPECT_FALSE(captureMessage(QVariant(QStringLiteral("text"))));
  EXPECT_FALSE(captureMessage(QVariantMap{{"text", "no kind"}}));
  EXPECT_FALSE(captureMessage(QVariantMap{{"kind", 3}}));

  const auto log = captureMessage(QVariantMap{{"kind", "log"}, {"text", "x"}});
  ASSERT_TRUE(log);
  EXPECT_FALSE(log->resource);
  EXPECT_EQ(log->record.value("level").toString(), "error");
  EXPECT_EQ(log->record.value("uncaught").toBool(), false);

  const auto untyped = captureMessage(QVariantMap{{"kind", "resource"}, {"url", "http://localhost/a.png"}});
  ASSERT_TRUE(untyped && untyped->resource);
  EXPECT_EQ(untyped->record.value("type").toString(), "other");
  EXPECT_FALSE(untyped->record.value("affectsPage").toBool());
  const auto main = captureMessage(QVariantMap{{"kind", "resource"}, {"type", "mainFrame"}, {"result", "HTTP 404"}});
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->record.value("affectsPage").toBool());

  // Texts are cut to 1000 user-perceived characters, so two messages that
  // agree that far are one record.
  CaptureLog console(QStringLiteral("message"));
  const QString stem(1000, u'a');
  for (const QString& tail : {QStringLiteral("1"), QStringLiteral("2")}) {
    console.append(captureMessage(QVariantMap{{"kind", "error"}, {"text", stem + tail}})->record);
  }
  ASSERT_EQ(console.records().size(), 1);
  EXPECT_EQ(console.records()[0].toMap().value("message").toString().size(), 1000);
}

}  // namespace
}  // namespace corvane::browser_ui
