#pragma once
// Moved to corvane/agent/model/desktop_command.h; kept while older branches merge.
#include "corvane/agent/model/desktop_command.h"
