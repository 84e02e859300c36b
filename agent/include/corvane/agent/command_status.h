#pragma once
// Moved to corvane/agent/model/command_status.h; kept while older branches merge.
#include "corvane/agent/model/command_status.h"
