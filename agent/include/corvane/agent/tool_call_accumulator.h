#pragma once
// Moved to corvane/agent/model/tool_call_accumulator.h; kept while older branches merge.
#include "corvane/agent/model/tool_call_accumulator.h"
