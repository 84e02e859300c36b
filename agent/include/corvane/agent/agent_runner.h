#pragma once
// Moved to corvane/agent/runner/agent_runner.h; kept while older branches merge.
#include "corvane/agent/runner/agent_runner.h"
