#pragma once

#include <sys/stat.h>

#include <functional>
#include <stop_token>
#include <string>

namespace corvane::files::detail {

// Visitor of the walk: the start folder's handle (entries can be opened
// beneath it by their relative path), the host path, the path relative to
// the start, and the entry's status (links not followed).
using WalkVisitor =
    std::function<void(int startFd, const std::string& host, const std::string& relative, const struct ::stat&)>;

// The depth-first walk shared by the glob walk and the line search: names
// in name order, links neither visited nor entered, unreadable folders
// skipped, cancellation checked once per folder (core::CancelledError).
void walkBeneathStart(const std::string& start, int maxDepth, bool unlimited, bool skipIgnored,
                      const WalkVisitor& visit, const std::stop_token& stop);

}  // namespace corvane::files::detail
