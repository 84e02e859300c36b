#pragma once
// Moved to corvane/agent/model/agent_plan.h; kept while older branches merge.
#include "corvane/agent/model/agent_plan.h"
