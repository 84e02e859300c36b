#pragma once
// Moved to corvane/agent/model/tool_kind.h; kept while older branches merge.
#include "corvane/agent/model/tool_kind.h"
