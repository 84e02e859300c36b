#pragma once
// Moved to corvane/agent/runtime/command_approval_mode.h; kept while older branches merge.
#include "corvane/agent/runtime/command_approval_mode.h"
