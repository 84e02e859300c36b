#pragma once
// Moved to corvane/agent/model/uncertain_tool_call.h; kept while older branches merge.
#include "corvane/agent/model/uncertain_tool_call.h"
