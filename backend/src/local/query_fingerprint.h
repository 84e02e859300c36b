#pragma once

#include <cstdint>

#include "corvane/backend/query.h"

namespace corvane::backend::local {

// A hash of everything Query's == compares: equal queries always have equal
// fingerprints, so the database's lists of recent queries compare a number
// first and only the queries that share it in full.
std::uint64_t queryFingerprint(const Query& query) noexcept;

}  // namespace corvane::backend::local
