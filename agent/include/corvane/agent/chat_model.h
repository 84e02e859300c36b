#pragma once
// Moved to corvane/agent/model/chat_model.h; kept while older branches merge.
#include "corvane/agent/model/chat_model.h"
