#pragma once
// Moved to corvane/agent/model/provider_transport.h; kept while older branches merge.
#include "corvane/agent/model/provider_transport.h"
