/*
 * Compiles a regular expression, or a glob translated into one, with RE2 and tests texts against
 * the result.
 */
#include "corvane/files/path_matcher.h"

#include <re2/re2.h>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/files/glob_pattern.h"

namespace corvane::files {

struct PathMatcher::Program {
  std::string expression;
  std::unique_ptr<RE2> regex;
};

PathMatcher PathMatcher::compile(const std::string& expression) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_case_sensitive(true);
  // Patterns come from the model; a generous budget still bounds the
  // compiled program.
  options.set_max_mem(64 << 20);
  auto program = std::make_shared<Program>();
  program->expression = expression;
  program->regex = std::make_unique<RE2>(expression, options);
  // RE2 reports a bad expression through ok() instead of throwing, so without this test a broken
  // matcher would be handed out.
  if (!program->regex->ok())
    throw agent::ToolFailure("Invalid glob pattern: " + program->regex->error());
  return PathMatcher(std::move(program));
}

PathMatcher PathMatcher::fromGlob(std::string_view glob) {
  return compile("^" + FileTools::globRegex(glob) + "$");
}

bool PathMatcher::matches(std::string_view text) const {
  // PartialMatch accepts a hit anywhere in the text; matching the whole text depends on the
  // anchors that fromGlob puts around the expression.
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *program_->regex);
}

const std::string& PathMatcher::expression() const noexcept { return program_->expression; }

}  // namespace corvane::files
