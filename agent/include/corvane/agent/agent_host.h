#pragma once
// Moved to corvane/agent/environment/agent_host.h; kept while older branches merge.
#include "corvane/agent/environment/agent_host.h"
