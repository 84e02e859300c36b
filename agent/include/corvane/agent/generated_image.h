#pragma once
// Moved to corvane/agent/model/generated_image.h; kept while older branches merge.
#include "corvane/agent/model/generated_image.h"
