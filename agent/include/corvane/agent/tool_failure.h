#pragma once
// Moved to corvane/agent/model/tool_failure.h; kept while older branches merge.
#include "corvane/agent/model/tool_failure.h"
