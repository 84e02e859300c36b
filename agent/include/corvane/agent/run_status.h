#pragma once
// Moved to corvane/agent/model/run_status.h; kept while older branches merge.
#include "corvane/agent/model/run_status.h"
