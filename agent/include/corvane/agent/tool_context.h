#pragma once
// Moved to corvane/agent/environment/tool_context.h; kept while older branches merge.
#include "corvane/agent/environment/tool_context.h"
