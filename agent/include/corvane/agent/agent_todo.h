#pragma once
// Moved to corvane/agent/model/agent_todo.h; kept while older branches merge.
#include "corvane/agent/model/agent_todo.h"
