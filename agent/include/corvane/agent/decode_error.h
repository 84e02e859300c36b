#pragma once
// Moved to corvane/agent/model/decode_error.h; kept while older branches merge.
#include "corvane/agent/model/decode_error.h"
