#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace corvane::files {

// A compiled, case-sensitive regular expression for converted glob patterns.
// Matching runs in time linear in the text whatever the pattern (no
// backtracking), so "**/**/..." cannot blow up. Copies share the compiled
// program; matching is thread-safe.
class PathMatcher {
 public:
  // Compiles a regular expression (callers anchor it). Throws
  // agent::ToolFailure when it does not compile.
  static PathMatcher compile(const std::string& expression);

  // "^" + the converted glob + "$", compiled.
  static PathMatcher fromGlob(std::string_view glob);

  // True when the expression matches somewhere in the text.
  bool matches(std::string_view text) const;

  const std::string& expression() const noexcept;

 private:
  struct Program;
  explicit PathMatcher(std::shared_ptr<const Program> program) : program_(std::move(program)) {}
  std::shared_ptr<const Program> program_;
};

}  // namespace corvane::files
