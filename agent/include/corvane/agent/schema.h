#pragma once
// Moved to corvane/agent/model/schema.h; kept while older branches merge.
#include "corvane/agent/model/schema.h"
