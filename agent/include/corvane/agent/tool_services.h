#pragma once
// Moved to corvane/agent/environment/tool_services.h; kept while older branches merge.
#include "corvane/agent/environment/tool_services.h"
