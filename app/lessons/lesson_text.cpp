#include "lessons/lesson_text.h"

#include <QTextBoundaryFinder>

namespace corvane::lessons {

int graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

QString graphemePrefix(const QString& text, int count) {
  if (count <= 0) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  while (finder.toNextBoundary() != -1) {
    if (++seen == count) return text.left(finder.position());
  }
  return text;
}

std::string graphemePrefix(std::string_view text, int count) {
  const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return graphemePrefix(whole, count).toStdString();
}

std::string trimmedText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

bool isBlank(std::string_view text) { return trimmedText(text).empty(); }

}  // namespace corvane::lessons
