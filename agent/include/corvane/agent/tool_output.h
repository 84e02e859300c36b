#pragma once
// Moved to corvane/agent/model/tool_output.h; kept while older branches merge.
#include "corvane/agent/model/tool_output.h"
