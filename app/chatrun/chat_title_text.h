#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::chatrun {

// The text rules of chat titles and of a chat's search text ("zoekTekst").
// "Character" means a user-perceived character (an extended grapheme
// cluster) throughout; all texts are UTF-8.

inline constexpr std::size_t kTitleLimit = 30;
inline constexpr std::size_t kTitlePromptLimit = 4000;  // what the local model sees of the prompt
inline constexpr std::size_t kSearchWordLimit = 800;
inline constexpr std::string_view kFallbackTitle = "Chat";

// A model's title answer without surrounding quotes, markdown marks and
// repeated whitespace.
std::string cleanTitleText(std::string_view text);
// "<uuid>_verslag_klas-3b.docx" becomes "Verslag klas 3b"; any other text
// is returned unchanged.
std::string readableStoredFileName(std::string_view text);
// At most `limit` characters, cut at the last space when that keeps at
// least half of the limit.
std::string truncateAtWordBoundary(std::string_view text, std::size_t limit);
// The title derived from a prompt when no model made one ("Chat" at worst).
std::string promptTitle(std::string_view prompt);
// Lower case, accents dropped, every non-letter/number a single space:
// the form search queries and chats are compared in.
std::string normalizedSearchText(std::string_view text);
// The previous search text's words first, then new words of the title,
// prompt and answer; no repeats, no one-character words, 800 words at most.
std::string chatSearchText(const std::optional<std::string>& previous, std::string_view title,
                           std::string_view prompt, std::string_view answer);
// The first `count` characters of a text.
std::string firstCharacters(std::string_view text, std::size_t count);

}  // namespace corvane::chatrun
