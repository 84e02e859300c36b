#pragma once
// Moved to corvane/agent/environment/file_change_operation.h; kept while older branches merge.
#include "corvane/agent/environment/file_change_operation.h"
