#pragma once
// Moved to corvane/agent/runtime/runtime_store.h; kept while older branches merge.
#include "corvane/agent/runtime/runtime_store.h"
