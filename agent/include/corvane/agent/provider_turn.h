#pragma once
// Moved to corvane/agent/model/provider_turn.h; kept while older branches merge.
#include "corvane/agent/model/provider_turn.h"
