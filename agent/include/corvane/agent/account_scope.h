#pragma once
// Moved to corvane/agent/runtime/account_scope.h; kept while older branches merge.
#include "corvane/agent/runtime/account_scope.h"
