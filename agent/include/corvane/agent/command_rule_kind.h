#pragma once
// Moved to corvane/agent/runtime/command_rule_kind.h; kept while older branches merge.
#include "corvane/agent/runtime/command_rule_kind.h"
