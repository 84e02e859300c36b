#pragma once
// Moved to corvane/agent/environment/approval_center.h; kept while older branches merge.
#include "corvane/agent/environment/approval_center.h"
