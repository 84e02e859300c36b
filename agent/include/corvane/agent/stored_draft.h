#pragma once
// Moved to corvane/agent/runtime/stored_draft.h; kept while older branches merge.
#include "corvane/agent/runtime/stored_draft.h"
