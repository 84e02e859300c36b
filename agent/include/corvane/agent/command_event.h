#pragma once
// Moved to corvane/agent/model/command_event.h; kept while older branches merge.
#include "corvane/agent/model/command_event.h"
