/*
 * Declares the fixed-size table of route rows that the group lookups are built from.
 */
#pragma once

#include <array>
#include <cstddef>

#include "corvane/foundation/function_groups.h"

namespace corvane::foundation::detail {

inline constexpr std::size_t kRouteCount = 198;
extern const std::array<FunctionGroupRoute, kRouteCount> kFunctionGroupRouteRows;

}  // namespace corvane::foundation::detail
