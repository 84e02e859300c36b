/*
 * Forwards the glob to FileTools::globRegex, so both share one conversion.
 */
#include "backend/glob_regex.h"

#include "corvane/files/glob_pattern.h"

namespace corvane::files::detail {

std::string globRegexBody(std::string_view glob) { return FileTools::globRegex(glob); }

}  // namespace corvane::files::detail
