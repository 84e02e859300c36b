#pragma once

#include <optional>

#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <Qt>

namespace corvane::browser_ui {

// The address rules of the built-in browser: what the address bar loads,
// which pages count as this computer's and the origin text the agent's
// reads are bound to.
struct BrowserAddresses {
  BrowserAddresses() = delete;

  // The address bar's text as an address to load, or none: trimmed, at
  // most 4000 characters; without a scheme a loopback host gets http://,
  // anything else https://; only http(s) with a host and no user or
  // password.
  static std::optional<QUrl> normalized(const QString& text);
  // http or https to localhost, 127.0.0.1 or [::1] (host in any case).
  static bool isLocal(const QUrl& url);
  // scheme://host[:port] as written (no default port added); none without
  // scheme or host.
  static std::optional<QString> origin(const QUrl& url);
  // Whether a navigation may load: a page's own frames also take about,
  // data and blob addresses; the page itself only http and https.
  static bool allowsNavigation(const QUrl& url, bool mainFrame);
};

// One key press as the page should receive it.
struct KeyStroke {
  int key = 0;
  QString text;
  Qt::KeyboardModifiers modifiers;
};

// "Enter", "Shift+Tab", "Control+a", "F5", "ArrowLeft", "plus" or one
// character; none for an unknown name or modifier.
std::optional<KeyStroke> keyStroke(const QString& name);

// User-perceived characters of a text.
qsizetype graphemeCount(const QString& text);
QString graphemePrefix(const QString& text, qsizetype count);
QStringList graphemes(const QString& text);

// The console errors or failed requests of one page: a repeat of the same
// text (or address) only raises the first record's "count"; at most 30
// records, the oldest dropped first.
class CaptureLog {
 public:
  static constexpr qsizetype kLimit = 30;

  explicit CaptureLog(QString key) : key_(std::move(key)) {}
  void append(QVariantMap record);
  void clear() { records_.clear(); }
  const QVariantList& records() const { return records_; }
  // Put back after an agent's run: the earlier records, then the run's.
  void assign(QVariantList records) { records_ = std::move(records); }

 private:
  QString key_;
  QVariantList records_;
};

// A message of the page's capture script as a record: for kind "resource"
// a resource record, for any other kind a console record ("warning" only
// for kind "warning"). None for a message without a text "kind".
struct CaptureMessage {
  bool resource = false;
  QVariantMap record;
};
std::optional<CaptureMessage> captureMessage(const QVariant& body);

}  // namespace corvane::browser_ui
