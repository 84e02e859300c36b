#pragma once

#include "chatscreen/texts.h"
#include "workspace/workspace_services.h"

namespace corvane::chatscreen::fixtures {

// The screen's texts in English, as a user with that interface language sees them.
inline TextLookup english() { return workspace::WorkspaceTexts::inLanguage("en").text; }

}  // namespace corvane::chatscreen::fixtures
