#pragma once
// Moved to corvane/agent/model/provider_bridge.h; kept while older branches merge.
#include "corvane/agent/model/provider_bridge.h"
