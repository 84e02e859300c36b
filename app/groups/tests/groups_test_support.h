#pragma once

namespace corvane::groups::fixtures {

// The school the embedded backend signs the test teacher in to.
inline constexpr const char* kTenant = "lokaal";

}  // namespace corvane::groups::fixtures
