/*
 * Counting and cutting go by grapheme cluster through the core Unicode functions, trimming goes
 * through QString, and both work on UTF-8 text.
 */
#include "lessons/lesson_text.h"

#include "corvane/core/unicode.h"

namespace corvane::lessons {

int graphemeCount(const QString& text) { return static_cast<int>(core::graphemeCount(text.toStdString())); }

QString graphemePrefix(const QString& text, int count) {
  // A negative count would become a huge size in the cast below, so it ends here with empty text.
  if (count <= 0) return {};
  return QString::fromStdString(core::firstGraphemes(text.toStdString(), static_cast<std::size_t>(count)));
}

std::string graphemePrefix(std::string_view text, int count) {
  if (count <= 0) return {};
  return core::firstGraphemes(text, static_cast<std::size_t>(count));
}

std::string trimmedText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

bool isBlank(std::string_view text) { return trimmedText(text).empty(); }

}  // namespace corvane::lessons
