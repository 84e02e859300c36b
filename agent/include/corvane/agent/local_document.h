#pragma once
// Moved to corvane/agent/runtime/local_document.h; kept while older branches merge.
#include "corvane/agent/runtime/local_document.h"
