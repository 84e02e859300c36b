#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace corvane::lessons {

// Lengths as the user sees them (core::graphemeCount): extended grapheme
// clusters, so an emoji made of several code points counts once.
int graphemeCount(const QString& text);
// The first `count` characters of `text` (the whole text when shorter).
QString graphemePrefix(const QString& text, int count);
std::string graphemePrefix(std::string_view text, int count);

// `text` without white space and line breaks at both ends.
std::string trimmedText(std::string_view text);
bool isBlank(std::string_view text);

}  // namespace corvane::lessons
