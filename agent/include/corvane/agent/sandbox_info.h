#pragma once
// Moved to corvane/agent/environment/sandbox_info.h; kept while older branches merge.
#include "corvane/agent/environment/sandbox_info.h"
