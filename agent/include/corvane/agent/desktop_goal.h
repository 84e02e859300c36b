#pragma once
// Moved to corvane/agent/model/desktop_goal.h; kept while older branches merge.
#include "corvane/agent/model/desktop_goal.h"
