#pragma once
// Moved to corvane/agent/environment/command_remember.h; kept while older branches merge.
#include "corvane/agent/environment/command_remember.h"
