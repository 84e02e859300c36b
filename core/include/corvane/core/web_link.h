#pragma once

#include <string_view>

namespace corvane::core {

// Whether a link target from outside input (a model's answer, a document)
// may become a live link: only a web ("http", "https") or mail ("mailto")
// address, its scheme in any letter case, written from the first character
// on, with something after the colon, and with no blank or control
// character anywhere. Everything else ("javascript:", "data:", "file:",
// relative paths, a scheme hidden behind a leading blank, a tab, an entity
// or a percent escape) is not a web link and is to be shown as text. The
// check is on the target exactly as it will be handed on: a caller that
// decodes entities or trims blanks asks about the result, and escapes the
// target for where it writes it.
bool isWebLink(std::string_view target);

// Whether a web link from outside input may open without the user first
// seeing where it leads: only an "http" or "https" address (isWebLink) that
// the link shows as itself. Its text is the target, or the target without
// the "http://" a bare "www." address is given; blanks around the text
// count for nothing. Every other link is to be confirmed with its target
// shown: a mail link (it starts a message in the mail program), a link
// whose text names another place or something else, and a link whose text
// the caller does not know (`shownText` empty).
bool opensWithoutAsking(std::string_view target, std::string_view shownText);

}  // namespace corvane::core
