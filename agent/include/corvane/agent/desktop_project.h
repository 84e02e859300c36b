#pragma once
// Moved to corvane/agent/runtime/desktop_project.h; kept while older branches merge.
#include "corvane/agent/runtime/desktop_project.h"
