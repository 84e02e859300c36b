#pragma once
// Moved to corvane/agent/model/agent_timeline_step.h; kept while older branches merge.
#include "corvane/agent/model/agent_timeline_step.h"
