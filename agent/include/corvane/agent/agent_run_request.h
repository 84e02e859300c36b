#pragma once
// Moved to corvane/agent/runner/agent_run_request.h; kept while older branches merge.
#include "corvane/agent/runner/agent_run_request.h"
