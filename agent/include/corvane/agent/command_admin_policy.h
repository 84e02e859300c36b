#pragma once
// Moved to corvane/agent/environment/command_admin_policy.h; kept while older branches merge.
#include "corvane/agent/environment/command_admin_policy.h"
