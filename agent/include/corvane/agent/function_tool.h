#pragma once
// Moved to corvane/agent/model/function_tool.h; kept while older branches merge.
#include "corvane/agent/model/function_tool.h"
