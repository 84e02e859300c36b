#pragma once
// Moved to corvane/agent/environment/workspace_locks.h; kept while older branches merge.
#include "corvane/agent/environment/workspace_locks.h"
