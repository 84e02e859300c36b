#pragma once
// Moved to corvane/agent/runtime/thread_state.h; kept while older branches merge.
#include "corvane/agent/runtime/thread_state.h"
