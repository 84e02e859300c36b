#pragma once
// Moved to corvane/agent/model/recursion_approval.h; kept while older branches merge.
#include "corvane/agent/model/recursion_approval.h"
