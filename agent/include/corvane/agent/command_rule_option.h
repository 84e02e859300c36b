#pragma once
// Moved to corvane/agent/runtime/command_rule_option.h; kept while older branches merge.
#include "corvane/agent/runtime/command_rule_option.h"
