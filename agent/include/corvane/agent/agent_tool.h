#pragma once
// Moved to corvane/agent/model/agent_tool.h; kept while older branches merge.
#include "corvane/agent/model/agent_tool.h"
