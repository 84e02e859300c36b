#pragma once
// Moved to corvane/agent/model/model_chunk.h; kept while older branches merge.
#include "corvane/agent/model/model_chunk.h"
