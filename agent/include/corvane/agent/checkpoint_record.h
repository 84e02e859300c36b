#pragma once
// Moved to corvane/agent/runtime/checkpoint_record.h; kept while older branches merge.
#include "corvane/agent/runtime/checkpoint_record.h"
