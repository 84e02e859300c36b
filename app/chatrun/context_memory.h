#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::chatrun {

// One line of at most `limit` UTF-16 code units: white space runs become one
// space, and a longer text is cut and ends in "…". A null `value` gives "".
std::string compactText(const backend::DocumentValue* value, std::size_t limit);

// The work context a local run gets in its system prompt: the chat record's
// "contextMemory" (document, sources, wishes and decisions) and the chat's
// work notes ("documenten" records, any order; sorted here). Empty when
// there is nothing to say.
std::string contextMemoryText(const backend::DocumentData& chat, std::vector<backend::DocumentData> notes);

}  // namespace corvane::chatrun
