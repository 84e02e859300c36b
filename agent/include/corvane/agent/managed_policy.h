#pragma once
// Moved to corvane/agent/environment/managed_policy.h; kept while older branches merge.
#include "corvane/agent/environment/managed_policy.h"
