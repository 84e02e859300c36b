#pragma once
// Moved to corvane/agent/model/model_request.h; kept while older branches merge.
#include "corvane/agent/model/model_request.h"
