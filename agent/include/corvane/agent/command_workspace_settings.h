#pragma once
// Moved to corvane/agent/runtime/command_workspace_settings.h; kept while older branches merge.
#include "corvane/agent/runtime/command_workspace_settings.h"
