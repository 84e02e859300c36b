#pragma once
// Moved to corvane/agent/model/remote_chat_model.h; kept while older branches merge.
#include "corvane/agent/model/remote_chat_model.h"
