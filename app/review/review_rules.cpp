/*
 * Turns plain review data into what is shown or sent: the status text after a revert, the numbered
 * rows of a hunk, the feedback prompt and a few answers about paths and comment texts. The
 * functions share no state and do not call one another, so they can be used in any order. Wording
 * in the user's language comes in through the caller's lookup, or as a ready header.
 */
#include "review/review_rules.h"

#include "review/change_marking.h"

namespace corvane::review {

using files::RevertOutcome;

std::string revertSummary(const std::vector<files::RevertResult::File>& files, const TextLookup& texts) {
  const auto any = [&](RevertOutcome outcome) {
    for (const auto& file : files) {
      if (file.outcome == outcome) return true;
    }
    return false;
  };
  // One rolled-back file decides the whole text, then one failed file: with two reverted files and
  // one failed, the counts below are not shown.
  if (any(RevertOutcome::rolledBack)) return texts("DESKTOP_CHANGE_REVIEW.FAILED_ROLLED_BACK", {});
  if (any(RevertOutcome::failed)) return texts("DESKTOP_CHANGE_REVIEW.FAILED", {});
  const auto count = [&](std::initializer_list<RevertOutcome> outcomes) {
    int n = 0;
    for (const auto& file : files) {
      for (RevertOutcome outcome : outcomes) n += file.outcome == outcome ? 1 : 0;
    }
    return n;
  };
  // The order here is the order in the sentence. Reverted and recreated share a part, so one of
  // each reads as REVERTED with count 2.
  const struct {
    std::initializer_list<RevertOutcome> outcomes;
    const char* key;
  } parts[] = {
      {{RevertOutcome::reverted, RevertOutcome::recreated}, "DESKTOP_CHANGE_REVIEW.REVERTED"},
      {{RevertOutcome::trashed}, "DESKTOP_CHANGE_REVIEW.TRASHED"},
      {{RevertOutcome::kept}, "DESKTOP_CHANGE_REVIEW.KEPT"},
      {{RevertOutcome::conflict}, "DESKTOP_CHANGE_REVIEW.CONFLICTS"},
      {{RevertOutcome::unavailable}, "DESKTOP_CHANGE_REVIEW.UNAVAILABLE"},
  };
  std::string out;
  for (const auto& part : parts) {
    const int n = count(part.outcomes);
    if (n < 1) continue;
    if (!out.empty()) out += ' ';
    out += texts(part.key, {{"count", std::to_string(n)}});
  }
  // Reached with an empty list too, which therefore reads as nothing reverted.
  return out.empty() ? texts("DESKTOP_CHANGE_REVIEW.NOTHING_REVERTED", {}) : out;
}

std::vector<DiffRow> diffRows(std::int64_t oldStart, std::int64_t newStart, const std::vector<std::string>& lines) {
  std::vector<DiffRow> rows;
  rows.reserve(lines.size());
  auto oldNumber = static_cast<int>(oldStart);
  auto newNumber = static_cast<int>(newStart);
  for (const std::string& line : lines) {
    const QString full = QString::fromStdString(line);
    // An empty line has no marker to read and becomes a context row, advancing both numbers.
    const QChar prefix = full.isEmpty() ? QLatin1Char(' ') : full.front();
    const QString text = withoutFirstCharacter(full);
    // From 1 and 1, the lines " a", "-b", "+c", " d" get old/new numbers 1/1, 2/none, none/2 and
    // 3/3.
    if (prefix == QLatin1Char('+')) {
      rows.push_back({QStringLiteral("+"), std::nullopt, newNumber++, text});
    } else if (prefix == QLatin1Char('-')) {
      rows.push_back({QStringLiteral("-"), oldNumber++, std::nullopt, text});
    } else {
      rows.push_back({QStringLiteral(" "), oldNumber++, newNumber++, text});
    }
  }
  return rows;
}

QString feedbackPrompt(const std::vector<LineComment>& comments, const std::string& header) {
  if (comments.empty()) return {};
  QStringList lines{QString::fromStdString(header)};
  int number = 0;
  for (const LineComment& comment : comments) {
    lines.push_back(QString());
    // Path and location go in with one call, so a "%3" inside a path is not taken for a
    // placeholder.
    lines.push_back(QStringLiteral("%1. %2 (%3):")
                        .arg(++number)
                        .arg(QString::fromStdString(comment.path), QString::fromStdString(comment.location)));
    for (std::size_t i = 0; i < comment.quote.size() && i < kFeedbackQuoteLines; ++i)
      lines.push_back(QStringLiteral("> ") + QString::fromStdString(comment.quote[i]));
    lines.push_back(QString::fromStdString(comment.text));
  }
  // The limit covers the joined text, header included, so the last comments are the ones cut.
  return firstCharacters(lines.join(QLatin1Char('\n')), kFeedbackLimit);
}

bool passesFilter(const std::string& path, const QString& filter) {
  return filter.isEmpty() || QString::fromStdString(path).contains(filter, Qt::CaseInsensitive);
}

QString lastPathComponent(const std::string& path) {
  // "/a/b//" becomes "/a/b" and gives "b"; the size check keeps "/" itself from becoming empty.
  QString text = QString::fromStdString(path);
  while (text.size() > 1 && text.endsWith(QLatin1Char('/'))) text.chop(1);
  const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
  return slash < 0 || text.size() == 1 ? text : text.mid(slash + 1);
}

bool isBlankComment(const QString& text) {
  for (const QChar c : text) {
    // QChar::isSpace also accepts line breaks, so they are excepted by hand: " \t" is blank, "\n"
    // is not.
    if (c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0x2028) &&
        c != QChar(0x2029) && c != QChar(0x0b) && c != QChar(0x0c) && c != QChar(0x85))
      continue;
    return false;
  }
  return true;
}

}  // namespace corvane::review
