#pragma once
// Moved to corvane/agent/model/ollama_chat_model.h; kept while older branches merge.
#include "corvane/agent/model/ollama_chat_model.h"
