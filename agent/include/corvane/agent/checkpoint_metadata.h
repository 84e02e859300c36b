#pragma once
// Moved to corvane/agent/model/checkpoint_metadata.h; kept while older branches merge.
#include "corvane/agent/model/checkpoint_metadata.h"
