#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace corvane::review {

// One run of the marked text between two versions of an answer.
struct MarkedRun {
  enum class Kind { unchanged, removed, inserted };
  Kind kind = Kind::unchanged;
  QString text{};

  friend bool operator==(const MarkedRun&, const MarkedRun&) = default;
};

// The words and whitespace runs of a text: maximal runs of user-perceived
// characters of one class (whitespace or not). Joined they give the text
// back; an empty text has none.
QStringList diffTokens(const QString& text);

// The new text with the changes against the old one marked token by token:
// at each place the removed tokens first, then the inserted ones, then the
// common token (always taken from the new text). The edit script is a
// shortest one over the tokens.
std::vector<MarkedRun> markedChanges(const QString& old, const QString& now);

// The marked runs as rich text for a text view: removed runs struck through
// in red, inserted runs underlined in green, each on a light tint of its
// colour; whitespace and line breaks kept.
QString markedHtml(const std::vector<MarkedRun>& runs);

// Drops the first user-perceived character of a text.
QString withoutFirstCharacter(const QString& text);
// The first `count` user-perceived characters of a text.
QString firstCharacters(const QString& text, qsizetype count);

}  // namespace corvane::review
