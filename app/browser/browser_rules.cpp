/*
 * Holds the panel's rules for addresses, key names and captured page messages, apart from any
 * view. Addresses and key names are either turned into a complete value or refused with nothing,
 * never half accepted. A page message passes captureMessage(), which checks its types and cuts its
 * texts, before a CaptureLog merges repeats and limits the number of records. The grapheme
 * functions serve both sides, so an accented letter or an emoji counts as one character and is not
 * cut apart.
 */
#include "browser/browser_rules.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "ui/web_links.h"

namespace corvane::browser_ui {

namespace {

// Compared as whole names, so "localhost.example.com" is not local. QUrl::host() gives an IPv6
// address without its brackets.
const QStringList kLocalHosts = {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1"),
                                 QStringLiteral("[::1]")};

bool isWebScheme(const QString& scheme) { return scheme == u"http" || scheme == u"https"; }

// One row for each accepted spelling. Names are in lower case because keyStroke() lowers its input
// before comparing.
struct NamedKey {
  const char* name;
  int key;
  const char16_t* text;
};

// Text of a key as the page's input sees it; the cursor keys type nothing.
const NamedKey kNamedKeys[] = {
    {"enter", Qt::Key_Return, u"\r"},   {"return", Qt::Key_Return, u"\r"},   {"tab", Qt::Key_Tab, u"\t"},
    {"escape", Qt::Key_Escape, u"\x1b"}, {"esc", Qt::Key_Escape, u"\x1b"},    {"backspace", Qt::Key_Backspace, u"\b"},
    {"delete", Qt::Key_Delete, u"\x7f"}, {"del", Qt::Key_Delete, u"\x7f"},    {"space", Qt::Key_Space, u" "},
    {" ", Qt::Key_Space, u" "},          {"home", Qt::Key_Home, u""},         {"end", Qt::Key_End, u""},
    {"pageup", Qt::Key_PageUp, u""},     {"pagedown", Qt::Key_PageDown, u""}, {"arrowleft", Qt::Key_Left, u""},
    {"left", Qt::Key_Left, u""},         {"arrowright", Qt::Key_Right, u""},  {"right", Qt::Key_Right, u""},
    {"arrowdown", Qt::Key_Down, u""},    {"down", Qt::Key_Down, u""},         {"arrowup", Qt::Key_Up, u""},
    {"up", Qt::Key_Up, u""},             {"plus", Qt::Key_Plus, u"+"},
};

// Expects a name already in lower case.
std::optional<Qt::KeyboardModifier> modifierNamed(const QString& name) {
  if (name == u"shift") return Qt::ShiftModifier;
  if (name == u"control" || name == u"ctrl") return Qt::ControlModifier;
  if (name == u"alt" || name == u"option") return Qt::AltModifier;
  if (name == u"meta" || name == u"cmd" || name == u"command") return Qt::MetaModifier;
  return std::nullopt;
}

// Values of another type are not converted: the number 42 gives an empty text, not "42".
QString textOf(const QVariantMap& body, const char* key) {
  const QVariant v = body.value(QString::fromLatin1(key));
  return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

}  // namespace

std::optional<QUrl> BrowserAddresses::normalized(const QString& text) {
  QString address = text.trimmed();
  if (address.isEmpty() || address.size() > 4000) return std::nullopt;
  if (!address.contains(QStringLiteral("://"))) {
    // After the name only a port, a slash or the end may follow, so "localhost.example.com" does
    // not match and gets https.
    static const QRegularExpression loopback(QStringLiteral(R"(^(localhost|127\.0\.0\.1|\[::1\])(:\d+)?(/|$))"));
    address.prepend(loopback.match(address).hasMatch() ? QStringLiteral("http://") : QStringLiteral("https://"));
  }
  // Strict mode rejects malformed text that the tolerant mode would quietly repair into another
  // address.
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !isWebScheme(url.scheme().toLower()) || url.host().isEmpty()) return std::nullopt;
  if (!url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
  return url;
}

bool BrowserAddresses::isLocal(const QUrl& url) {
  if (!url.isValid() || !isWebScheme(url.scheme())) return false;
  const QString host = url.host().toLower();
  return !host.isEmpty() && kLocalHosts.contains(host);
}

std::optional<QString> BrowserAddresses::origin(const QUrl& url) {
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
  QString host = url.host();
  if (host.contains(u':')) host = u'[' + host + u']';
  QString origin = url.scheme() + QStringLiteral("://") + host;
  // The port is -1 when the address names none, and is then left out.
  if (url.port() >= 0) origin += u':' + QString::number(url.port());
  return origin;
}

bool BrowserAddresses::allowsNavigation(const QUrl& url, bool mainFrame) {
  return app::webViewAllowsNavigation(url, mainFrame);
}

// Reads names such as "Control+Shift+a": the last piece is the key, those before it are modifiers.
// The key is looked up as a named key, then as a function key, then as a single character.
std::optional<KeyStroke> keyStroke(const QString& name) {
  QStringList pieces;
  // A lone "+" is a key, not a separator. Names ending in "++" are not split and find no key; a
  // plus with a modifier is written "Control+plus".
  if (name.size() >= 2 && name.contains(u'+') && !name.endsWith(QStringLiteral("++"))) {
    pieces = name.split(u'+', Qt::SkipEmptyParts);
  } else {
    pieces = {name};
  }
  if (pieces.isEmpty()) return std::nullopt;
  KeyStroke stroke;
  const QString key = pieces.takeLast();
  for (const QString& piece : pieces) {
    const auto modifier = modifierNamed(piece.toLower());
    // One unknown modifier refuses the whole stroke, since pressing the key without it could do
    // something else.
    if (!modifier) return std::nullopt;
    stroke.modifiers |= *modifier;
  }
  const QString lower = key.toLower();
  for (const NamedKey& named : kNamedKeys) {
    if (lower == QLatin1String(named.name)) {
      stroke.key = named.key;
      stroke.text = QString::fromUtf16(named.text);
      return stroke;
    }
  }
  if (lower.size() >= 2 && lower.startsWith(u'f')) {
    bool ok = false;
    const int n = lower.mid(1).toInt(&ok);
    // Comparing with the number's own spelling refuses "f05". "f5" gives Key_F1 + 4; a plain "f"
    // is too short for this branch and is handled as a letter.
    if (ok && n >= 1 && n <= 24 && lower.mid(1) == QString::number(n)) {
      stroke.key = Qt::Key_F1 + (n - 1);
      return stroke;
    }
  }
  // "a" gives the key 0x41 and the text "a"; with Shift the text is "A" and the key the same. "ß"
  // becomes "SS" in upper case, two characters, so its key is unknown and only its text arrives.
  if (graphemeCount(key) == 1) {
    stroke.text = stroke.modifiers.testFlag(Qt::ShiftModifier) ? key.toUpper() : key;
    const QString upper = key.toUpper();
    // Letters and the other characters of the basic range carry their own
    // key, so shortcuts such as Control+a work; the rest arrive as text.
    stroke.key = upper.size() == 1 && upper.front().unicode() >= 0x20 && upper.front().unicode() < 0x7f
                     ? upper.front().unicode()
                     : int(Qt::Key_unknown);
    return stroke;
  }
  return std::nullopt;
}

QStringList graphemes(const QString& text) {
  QStringList parts;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    if (end > start) parts.append(text.mid(start, end - start));
    start = end;
  }
  return parts;
}

qsizetype graphemeCount(const QString& text) {
  qsizetype count = 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() != -1) {
    if (finder.position() > 0) ++count;
  }
  return count;
}

// Stops scanning once enough graphemes are seen. For "abc" a count of 2 ends at position 2 and
// gives "ab"; a count of 5 runs out after 3 and returns the whole text.
QString graphemePrefix(const QString& text, qsizetype count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype seen = 0;
  while (seen < count && finder.toNextBoundary() != -1) {
    if (finder.position() > 0) ++seen;
  }
  return seen < count ? text : text.left(finder.position());
}

// Merges a record into the entry with the same key text and otherwise adds it at the end. The
// first record has no "count"; its first repeat sets 2. A merged entry keeps its place and its
// other fields, so a later, different result for the same URL is not stored. Records without a
// text under the key count as equal.
void CaptureLog::append(QVariantMap record) {
  const auto keyText = [this](const QVariantMap& r) {
    const QVariant v = r.value(key_);
    return v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt;
  };
  const auto wanted = keyText(record);
  for (QVariant& entry : records_) {
    QVariantMap existing = entry.toMap();
    if (keyText(existing) != wanted) continue;
    existing.insert(QStringLiteral("count"), existing.value(QStringLiteral("count"), 1).toLongLong() + 1);
    // toMap() returned a copy, so the raised count has to be written back.
    entry = existing;
    return;
  }
  records_.append(record);
  // The oldest entries go first.
  if (records_.size() > kLimit) records_.remove(0, records_.size() - kLimit);
}

// Page messages can hold anything, so every field is checked by type, and a body without a text
// "kind" is dropped. "resource" gives a resource record; any other kind is a console record.
std::optional<CaptureMessage> captureMessage(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap body = value.toMap();
  if (body.value(QStringLiteral("kind")).typeId() != QMetaType::QString) return std::nullopt;
  const QString kind = body.value(QStringLiteral("kind")).toString();
  CaptureMessage message;
  if (kind == u"resource") {
    message.resource = true;
    const QVariant type = body.value(QStringLiteral("type"));
    const QString typeText = type.typeId() == QMetaType::QString ? type.toString() : QString();
    // The URL is cut before CaptureLog compares it, so two addresses that differ only after 300
    // graphemes share one entry. A failed script, stylesheet or main page marks the page as
    // affected; a failed image does not.
    message.record = {
        {QStringLiteral("type"), typeText.isNull() ? QStringLiteral("other") : typeText},
        {QStringLiteral("url"), graphemePrefix(textOf(body, "url"), 300)},
        {QStringLiteral("result"), graphemePrefix(textOf(body, "result"), 100)},
        {QStringLiteral("affectsPage"), typeText == u"script" || typeText == u"stylesheet" || typeText == u"mainFrame"},
    };
    return message;
  }
  const QVariant uncaught = body.value(QStringLiteral("uncaught"));
  // Kinds other than "warning" are recorded as errors. Only a real boolean true counts as
  // uncaught, not a text such as "true".
  message.record = {
      {QStringLiteral("level"), kind == u"warning" ? QStringLiteral("warning") : QStringLiteral("error")},
      {QStringLiteral("message"), graphemePrefix(textOf(body, "text"), 1000)},
      {QStringLiteral("uncaught"), uncaught.typeId() == QMetaType::Bool && uncaught.toBool()},
  };
  return message;
}

}  // namespace corvane::browser_ui
