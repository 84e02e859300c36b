#pragma once
// Moved to corvane/agent/runner/active_runs.h; kept while older branches merge.
#include "corvane/agent/runner/active_runs.h"
