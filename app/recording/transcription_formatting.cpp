// The view's formatting of the transcription model: lengths and playback
// times, the audio part a transcript plays, the Markdown editor's buttons,
// a speaker's colour, a title's length in characters and byte sizes.
#include "recording/transcription_model.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "recording/transcription_shared.h"

namespace corvane::recording_app {

// Turns raw values into what the view shows, without changing the model. Odd input falls back to a
// usable result instead of an error: a bad time becomes zero, a bad text range the end of the
// text. markdownFormat edits nothing in place but returns the new text and caret for the editor to
// apply.
QString TranscriptionModel::durationText(double seconds) const { return QString::fromStdString(clockText(seconds)); }

QString TranscriptionModel::playbackTimeText(double seconds) const {
  // NaN, infinity and negatives become 0 before the cast, which is undefined for values out of
  // range. Minutes are not split into hours: 3725.9 gives 62:05.
  const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

int TranscriptionModel::preferredPartIndex(const QVariant& list) const {
  const QStringList urls = list.toStringList();
  // Matches "a_final.m4a" and "a_FINAL_2.m4a", but not "finale.m4a".
  static const QRegularExpression finalPart(QStringLiteral("(?:final_full|_final(?:\\.|_))"),
                                            QRegularExpression::CaseInsensitiveOption);
  for (int i = 0; i < urls.size(); ++i) {
    // Decoded first, so that an underscore written as %5F is also found.
    if (QUrl::fromPercentEncoding(urls[i].toUtf8()).contains(finalPart)) return i;
  }
  // Also the answer for an empty list, so 0 does not prove that a part exists.
  return 0;
}

QVariantMap TranscriptionModel::markdownFormat(const QString& text, int start, int end, const QString& format,
                                              int level) const {
  // An invalid range turns into an insertion at the end of the text.
  if (start < 0 || end < start || end > text.size()) start = end = static_cast<int>(text.size());
  const QString selected = text.mid(start, end - start);
  QString markup;
  if (format == QStringLiteral("bold")) {
    markup = QStringLiteral("**") + (selected.isEmpty() ? QStringLiteral("vet") : selected) + QStringLiteral("**");
  } else if (format == QStringLiteral("italic")) {
    markup = QStringLiteral("*") + (selected.isEmpty() ? QStringLiteral("cursief") : selected) + QStringLiteral("*");
  } else if (format == QStringLiteral("heading")) {
    const int n = std::clamp(level, 1, 6);
    // A Markdown heading must begin its line, so a newline goes in front unless the selection
    // already starts one.
    const bool ownLine = start == 0 || text.at(start - 1) == QLatin1Char('\n');
    markup = (ownLine ? QString() : QStringLiteral("\n")) + QString(n, QLatin1Char('#')) + QLatin1Char(' ') +
             (selected.isEmpty() ? QStringLiteral("Kop %1").arg(n) : selected) + QStringLiteral("\n\n");
  } else {
    return {{QStringLiteral("text"), text}, {QStringLiteral("caret"), end}};
  }
  QString changed = text;
  changed.replace(start, end - start, markup);
  // The caret lands behind the markup: bold on the "b" of "abc" gives "a**b**c" with the caret at
  // 6.
  return {{QStringLiteral("text"), changed},
          {QStringLiteral("caret"), std::min(static_cast<int>(start + markup.size()), static_cast<int>(changed.size()))}};
}

int TranscriptionModel::graphemeCount(const QString& text) const {
  // An emoji built from several code units counts once; empty text has no next boundary and gives
  // 0.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

int TranscriptionModel::speakerColorIndex(const QString& label) const {
  const QList<uint> scalars = label.toUcs4();
  QString numerals;
  bool asciiOnly = true;
  unsigned long long sum = 0;
  for (const uint c : scalars) {
    sum += c;
    if (QChar::isNumber(static_cast<char32_t>(c))) {
      numerals += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
      // isNumber also accepts characters such as "²"; one of these sends the whole label to the
      // sum below.
      if (c < '0' || c > '9') asciiOnly = false;
    }
  }
  if (!numerals.isEmpty() && asciiOnly) {
    bool ok = false;
    const qlonglong n = numerals.toLongLong(&ok);
    // Numbers count from 1, so 1 and 9 both give 0; the added 8 keeps 0 from going negative and
    // gives 7. Digits too large for the type fall through to the sum.
    if (ok) return static_cast<int>(((n - 1) % 8 + 8) % 8);
  }
  return static_cast<int>(sum % 8);
}

QString TranscriptionModel::sizeText(double bytes) const {
  // Negative sizes and NaN become 0. Units step by 1024, so 1536 bytes show as one and a half
  // kilobytes.
  return dateLocale().formattedDataSize(static_cast<qint64>(std::max(0.0, bytes)), 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace corvane::recording_app
