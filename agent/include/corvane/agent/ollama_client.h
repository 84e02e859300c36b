#pragma once
// Moved to corvane/agent/model/ollama_client.h; kept while older branches merge.
#include "corvane/agent/model/ollama_client.h"
