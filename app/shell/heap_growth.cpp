#include "shell/heap_growth.h"

#include <malloc.h>

#include <climits>
#include <cstdio>

namespace corvane::app {

void setHeapGrowthStep(std::size_t step) {
  const int bytes = step > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(step);
  // A refusal leaves malloc as it was: slower to grow, nothing else.
  if (::mallopt(M_TOP_PAD, bytes) != 1) std::fprintf(stderr, "corvane: malloc kept its heap growth step\n");
}

}  // namespace corvane::app
