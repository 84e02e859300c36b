#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/runtime/command_rule.h"
#include "corvane/agent/runtime/command_rule_kind.h"
#include "corvane/agent/runtime/command_rule_option.h"

namespace re2 {
class RE2;
}

namespace corvane::commands {

// A regular expression made once from a literal and kept for the life of
// the process. A literal that does not compile is a programming error and
// stops the process.
class Pattern {
 public:
  explicit Pattern(std::string_view literal, bool caseInsensitive = false);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // A match anywhere in the text.
  bool matches(std::string_view text) const;
  // The first match, if any.
  std::optional<std::string> firstMatch(std::string_view text) const;
  // Every match removed.
  std::string removeAll(std::string_view text) const;
  // Every match replaced by `with` (no group references).
  std::string replaceAll(std::string_view text, std::string_view with) const;
  // The matches and the texts between them, in order; `isMatch` tells which.
  struct Piece {
    std::string text;
    bool isMatch;
  };
  std::vector<Piece> split(std::string_view text) const;

 private:
  std::unique_ptr<re2::RE2> regex_;
};

// Number of UTF-16 code units of a UTF-8 text.
std::size_t utf16Length(std::string_view text) noexcept;
// Number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);
// The first `count` user-perceived characters.
std::string graphemePrefix(std::string_view text, std::size_t count);
// The last `count` user-perceived characters.
std::string graphemeSuffix(std::string_view text, std::size_t count);

// The small command-line grammar of saved rules: plain words and simple
// quotes, nothing a shell would expand or chain. A command that does not
// fit can still run, but never matches or becomes a rule.
struct CommandRules {
  CommandRules() = delete;

  static constexpr std::size_t kMaxCommandUnits = 8000;
  static constexpr std::size_t kMaxTokens = 64;
  static constexpr std::size_t kMaxTokenUnits = 1024;

  static const std::vector<std::string>& shellLikeNames();
  static const std::vector<std::string>& execFlags();
  static const std::vector<std::string>& runWords();

  // The tokens, or nothing when the text uses any shell syntax (pipes,
  // redirections, substitutions, variables, globs, separators, escapes,
  // control characters, non-ASCII) or breaks a limit.
  static std::optional<std::vector<std::string>> tokenize(std::string_view command);
  // Tokens joined with spaces; empty tokens and tokens with a space quoted.
  static std::string ruleText(const std::vector<std::string>& tokens);
  static bool isValidRule(agent::CommandRuleKind kind, const std::vector<std::string>& tokens);
  static std::optional<agent::CommandRule> matchingRule(std::string_view command,
                                                        const std::vector<agent::CommandRule>& rules);
  static std::vector<agent::CommandRuleOption> ruleOptions(std::string_view command);
  static bool isPrefixAllowed(const std::vector<std::string>& tokens);
  static std::string executableName(std::string_view token);
  // Lexical: "." dropped, ".." removes the previous piece; always absolute.
  static std::string normalizedPath(std::string_view path);
};

agent::CommandRuleOption makeCommandRuleOption(bool prefix, std::vector<std::string> tokens);

}  // namespace corvane::commands
