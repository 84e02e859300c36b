/*
 * Maps export formats to their texts and builds a file name from an answer's text. The name comes
 * from one line, which is stripped of marks, made fit for a file name, trimmed and shortened
 * before the extension is added. The functions keep no state between calls apart from the compiled
 * patterns.
 */
#include "rendering/message_exporter.h"

#include <QRegularExpression>
#include <QString>
#include <QTextBoundaryFinder>

namespace corvane::rendering {

std::string_view rawValue(HistoryExportFormat format) {
  switch (format) {
    case HistoryExportFormat::word: return "word";
    case HistoryExportFormat::powerpoint: return "powerpoint";
    case HistoryExportFormat::pdf: return "pdf";
  }
  // Reached only by a value outside the enumerators, which is treated as word, as in the two
  // functions below.
  return "word";
}

std::string_view fileExtension(HistoryExportFormat format) {
  switch (format) {
    case HistoryExportFormat::word: return "docx";
    case HistoryExportFormat::powerpoint: return "pptx";
    case HistoryExportFormat::pdf: return "pdf";
  }
  return "docx";
}

std::string_view shownName(HistoryExportFormat format) {
  switch (format) {
    case HistoryExportFormat::word: return "Word";
    case HistoryExportFormat::powerpoint: return "PowerPoint";
    case HistoryExportFormat::pdf: return "PDF";
  }
  return "Word";
}

std::optional<HistoryExportFormat> exportFormat(std::string_view raw) {
  // Compares against rawValue, so the two cannot drift apart, but a new format must be added to
  // this list as well. The match is exact: "pdf" is found, "PDF" and "docx" are not.
  for (auto format : {HistoryExportFormat::word, HistoryExportFormat::powerpoint, HistoryExportFormat::pdf}) {
    if (rawValue(format) == raw) return format;
  }
  return std::nullopt;
}

namespace {

// The first `count` characters as the user sees them: a letter with its
// accents or an emoji counts once, however many UTF-16 units it takes.
QString firstCharacters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (int seen = 0; seen < count; ++seen) {
    const qsizetype next = finder.toNextBoundary();
    // The text has fewer than `count` characters, so all of it is kept.
    if (next < 0) return text;
    end = next;
  }
  return text.left(end);
}

}  // namespace

std::string suggestedFileName(std::string_view response, HistoryExportFormat format, const std::string& fallback) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
  static const QRegularExpression marks(QStringLiteral("[#*_`>\\[\\]()]"));
  static const QRegularExpression unsafe(QStringLiteral("[/\\\\:?\"<>|]"));
  static const QRegularExpression edges(QStringLiteral("^[\\s\\p{Zs}]+|[\\s\\p{Zs}]+$"));
  const QString text = QString::fromUtf8(response.data(), static_cast<qsizetype>(response.size()));
  QString first;
  for (const QString& line : text.split(breaks)) {
    if (!line.isEmpty()) {
      first = line;
      break;
    }
  }
  // Marks go first: "## Plan: A/B" becomes " Plan: A/B", then " Plan- A-B", and the trim removes
  // the space the heading left. As ">" is already gone here, a quote mark never turns into "-".
  first.remove(marks);
  first.replace(unsafe, QStringLiteral("-"));
  first.remove(edges);
  // A first line of only marks or spaces, such as "###", ends up empty and gives the fallback;
  // later lines are not tried. The fallback is used as passed, neither cleaned nor shortened.
  std::string name = first.isEmpty() ? fallback : firstCharacters(first, 60).toStdString();
  return name + "." + std::string(fileExtension(format));
}

}  // namespace corvane::rendering
