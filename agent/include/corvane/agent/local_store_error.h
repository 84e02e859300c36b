#pragma once
// Moved to corvane/agent/runtime/local_store_error.h; kept while older branches merge.
#include "corvane/agent/runtime/local_store_error.h"
