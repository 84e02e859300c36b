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

}  // namespace corvane::core
