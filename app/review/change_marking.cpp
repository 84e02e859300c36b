/*
 * Compares two texts token by token and renders the result as HTML. diffTokens cuts each text into
 * words and whitespace runs, markedChanges weaves the removed and inserted tokens into one
 * sequence, and markedHtml wraps that in styled spans. All cutting goes through characterEnds, so
 * no surrogate pair or combining sequence is split.
 */
#include "review/change_marking.h"

#include <set>
#include <string>

#include <QTextBoundaryFinder>

#include "corvane/files/text_diff.h"

namespace corvane::review {
namespace {

// The end offsets of the user-perceived characters of a text.
std::vector<qsizetype> characterEnds(const QString& text) {
  // Offsets count UTF-16 units: "e" with a combining accent followed by "x" gives 2 and 3. The
  // finder answers -1 past the last boundary, which ends the loop, and an empty text gives no
  // offsets.
  std::vector<qsizetype> ends;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.toStart();
  for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) ends.push_back(next);
  return ends;
}

bool isWhitespace(const QString& text, qsizetype at) {
  // Two units are enough for a surrogate pair; only the first code point decides the class of the
  // whole character.
  const char32_t first = QStringView(text).mid(at, 2).toUcs4().value(0);
  return QChar::isSpace(first);
}

QString escaped(const QString& text) {
  // Escaping has to come first, or the inserted <br/> tags would be escaped as well.
  QString out = text.toHtmlEscaped();
  out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
  return out;
}

}  // namespace

QStringList diffTokens(const QString& text) {
  QStringList tokens;
  qsizetype runStart = 0;
  qsizetype start = 0;
  bool runSpace = false;
  for (const qsizetype end : characterEnds(text)) {
    const bool space = isWhitespace(text, start);
    // The first character has no run before it; without the start > 0 test a text with leading
    // whitespace would begin with an empty token. For "a  b" the class changes at offsets 1 and 3,
    // which gives "a", two spaces and, after the loop, "b".
    if (start > 0 && space != runSpace) {
      tokens.push_back(text.mid(runStart, start - runStart));
      runStart = start;
    }
    runSpace = space;
    start = end;
  }
  if (start > runStart) tokens.push_back(text.mid(runStart, start - runStart));
  return tokens;
}

std::vector<MarkedRun> markedChanges(const QString& old, const QString& now) {
  const QStringList oldTokens = diffTokens(old);
  const QStringList newTokens = diffTokens(now);
  std::vector<std::string> a;
  std::vector<std::string> b;
  for (const QString& t : oldTokens) a.push_back(t.toStdString());
  for (const QString& t : newTokens) b.push_back(t.toStdString());

  // Offsets of removed old tokens and of inserted new tokens.
  std::set<qsizetype> removed;
  std::set<qsizetype> inserted;
  const auto script = files::TextDiff::diff(a, b);  // no budget: always an answer
  qsizetype i = 0;
  qsizetype j = 0;
  for (const auto& component : script.value_or(std::vector<files::TextDiff::Component>{})) {
    // The script carries tokens, not positions, so i and j count along: a removed token moves only
    // the old side, an inserted one only the new side, a common one both.
    for (std::size_t n = 0; n < component.lines.size(); ++n) {
      if (component.removed) {
        removed.insert(i++);
      } else if (component.added) {
        inserted.insert(j++);
      } else {
        ++i;
        ++j;
      }
    }
  }

  std::vector<MarkedRun> runs;
  i = 0;
  j = 0;
  const qsizetype oldCount = oldTokens.size();
  const qsizetype newCount = newTokens.size();
  // For "a b" against "a c" the last token of each side is marked. Two common tokens pass, then
  // "b" comes out as removed and "c" as inserted. Inserting leaves i where it is, because no old
  // token was used up.
  while (true) {
    while (i < oldCount && removed.contains(i)) runs.push_back({MarkedRun::Kind::removed, oldTokens[i++]});
    if (i >= oldCount && j >= newCount) break;
    if (j < newCount) {
      if (inserted.contains(j)) {
        runs.push_back({MarkedRun::Kind::inserted, newTokens[j++]});
        continue;
      }
      runs.push_back({MarkedRun::Kind::unchanged, newTokens[j]});
    }
    ++i;
    ++j;
  }
  return runs;
}

QString markedHtml(const std::vector<MarkedRun>& runs) {
  QString html = QStringLiteral("<div style=\"white-space: pre-wrap;\">");
  for (const MarkedRun& run : runs) {
    switch (run.kind) {
      case MarkedRun::Kind::unchanged:
        html += escaped(run.text);
        break;
      case MarkedRun::Kind::removed:
        html += QStringLiteral(
                    "<span style=\"text-decoration: line-through; color: #d70015; "
                    "background-color: rgba(255, 59, 48, 0.12);\">") +
                escaped(run.text) + QStringLiteral("</span>");
        break;
      case MarkedRun::Kind::inserted:
        html += QStringLiteral(
                    "<span style=\"text-decoration: underline; color: #248a3d; "
                    "background-color: rgba(52, 199, 89, 0.12);\">") +
                escaped(run.text) + QStringLiteral("</span>");
        break;
    }
  }
  return html + QStringLiteral("</div>");
}

QString withoutFirstCharacter(const QString& text) {
  const auto ends = characterEnds(text);
  return ends.empty() ? QString() : text.mid(ends.front());
}

QString firstCharacters(const QString& text, qsizetype count) {
  // Past this test count is positive, so the casts to an unsigned type cannot wrap.
  if (count <= 0) return {};
  const auto ends = characterEnds(text);
  if (static_cast<std::size_t>(count) >= ends.size()) return text;
  return text.left(ends[static_cast<std::size_t>(count) - 1]);
}

}  // namespace corvane::review
