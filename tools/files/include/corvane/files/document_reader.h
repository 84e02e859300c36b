#pragma once

#include "corvane/agent/environment/tool_services.h"

namespace corvane::files {

// The document reader as the file backend uses it: the context's
// `services().documents()`, asked before a file is read as text.
using DocumentReader = agent::DocumentReading;

}  // namespace corvane::files
