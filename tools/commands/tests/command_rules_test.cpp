// The command grammar, rule checks and offers, matching, names and paths.
#include "corvane/commands/command_rules.h"

#include <gtest/gtest.h>

namespace corvane::commands {
namespace {

using agent::CommandRule;
using agent::CommandRuleKind;
using Tokens = std::vector<std::string>;

// Checks the command grammar and the rules built on it. Splitting into tokens comes first: a
// command it refuses is offered no rule and matches none. Offers turn the tokens into an exact
// rule and, for some programs, a shorter prefix rule; matching compares a command's tokens with
// stored rules and passes over prefixes that are too broad. Tables drive the grammar and offer
// tests, while the helpers for names, paths and text lengths are checked on their own at the end.
struct TokenCase {
  std::string command;
  std::optional<Tokens> tokens;
};

class TokenizeTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeTest, FollowsTheGrammar) {
  // Both sides are optional, so one comparison covers a refusal as well as the exact tokens.
  EXPECT_EQ(CommandRules::tokenize(GetParam().command), GetParam().tokens) << GetParam().command;
}

// Quotes join with the text around them: a"b c"d becomes the single token "ab cd". An empty
// argument is kept, but not as the program name. Shell characters are refused even inside quotes,
// as in "a;b", and so are a leading assignment, a leading option, tabs, newlines and non-ASCII
// text.
INSTANTIATE_TEST_SUITE_P(
    Grammar, TokenizeTest,
    ::testing::Values(
        TokenCase{"ls -la src", Tokens{"ls", "-la", "src"}},
        TokenCase{"echo \"hello world\"", Tokens{"echo", "hello world"}},
        TokenCase{"ls ''", Tokens{"ls", ""}}, TokenCase{"  a   b  ", Tokens{"a", "b"}},
        TokenCase{"a\"b c\"d", Tokens{"ab cd"}}, TokenCase{"npm i @scope/pkg@1.2.3", Tokens{"npm", "i", "@scope/pkg@1.2.3"}},
        TokenCase{"FOO=1 npm test", std::nullopt}, TokenCase{"-rf x", std::nullopt},
        TokenCase{"'' ls", std::nullopt}, TokenCase{"", std::nullopt}, TokenCase{"   ", std::nullopt},
        TokenCase{"echo 'a\"b'", std::nullopt}, TokenCase{"echo \"open", std::nullopt},
        TokenCase{"ls\twc", std::nullopt}, TokenCase{"ls\nrm x", std::nullopt}, TokenCase{"ls | wc", std::nullopt},
        TokenCase{"ls; rm x", std::nullopt}, TokenCase{"a && b", std::nullopt}, TokenCase{"a > f", std::nullopt},
        TokenCase{"a < f", std::nullopt}, TokenCase{"echo $HOME", std::nullopt}, TokenCase{"echo `id`", std::nullopt},
        TokenCase{"ls *.txt", std::nullopt}, TokenCase{"ls ?", std::nullopt}, TokenCase{"cat ~/x", std::nullopt},
        TokenCase{"echo {a,b}", std::nullopt}, TokenCase{"echo a\\ b", std::nullopt},
        TokenCase{"echo !x", std::nullopt}, TokenCase{"echo #x", std::nullopt}, TokenCase{"echo 50%", std::nullopt},
        TokenCase{"echo (x)", std::nullopt}, TokenCase{"echo [x]", std::nullopt},
        TokenCase{"echo it's", std::nullopt}, TokenCase{"echo caf\xC3\xA9", std::nullopt},
        TokenCase{"echo \"$(id)\"", std::nullopt}, TokenCase{"echo \"a;b\"", std::nullopt}));

TEST(TokenizeLimitsTest, CountsAndLengths) {
  // The loop adds 63 words to the first one, giving exactly 64 tokens, the most that is accepted;
  // one more is refused below.
  std::string many = "a";
  for (int i = 1; i < 64; ++i) many += " a";
  EXPECT_TRUE(CommandRules::tokenize(many));
  EXPECT_FALSE(CommandRules::tokenize(many + " a"));
  EXPECT_FALSE(CommandRules::tokenize("x " + std::string(8000 - 1, 'a')));
  // A single token may have 1024 characters; the next line shows 1025 refused.
  EXPECT_TRUE(CommandRules::tokenize("x " + std::string(1024, 'a')));
  EXPECT_FALSE(CommandRules::tokenize("x " + std::string(1025, 'a')));
}

struct OfferCase {
  std::string command;
  // Empty when the command should get an exact rule and no prefix.
  std::optional<Tokens> prefix;
};

class RuleOptionsTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(RuleOptionsTest, OffersExactAndSafePrefix) {
  const auto options = CommandRules::ruleOptions(GetParam().command);
  // Stops the test here, because the next lines index the first option.
  ASSERT_FALSE(options.empty());
  EXPECT_EQ(options[0].kind, CommandRuleKind::exact);
  EXPECT_EQ(options[0].tokens, *CommandRules::tokenize(GetParam().command));
  if (GetParam().prefix) {
    ASSERT_EQ(options.size(), 2U);
    EXPECT_EQ(options[1].kind, CommandRuleKind::prefix);
    EXPECT_EQ(options[1].tokens, *GetParam().prefix);
  } else {
    EXPECT_EQ(options.size(), 1U);
  }
}

// A prefix drops what follows the part that decides what runs: "npm run lint fix" keeps three
// tokens, since "npm run" alone would cover every script. Interpreters and runners such as
// python3, make and npx get only the exact rule.
INSTANTIATE_TEST_SUITE_P(Offers, RuleOptionsTest,
                         ::testing::Values(OfferCase{"npm test --watch", Tokens{"npm", "test"}},
                                           OfferCase{"npm run", std::nullopt},
                                           OfferCase{"cargo test", Tokens{"cargo", "test"}},
                                           OfferCase{"npm run lint fix", Tokens{"npm", "run", "lint"}},
                                           OfferCase{"git status", std::nullopt},
                                           OfferCase{"python3 app.py", std::nullopt},
                                           OfferCase{"make build", std::nullopt},
                                           OfferCase{"npx vite", std::nullopt},
                                           OfferCase{"npm exec foo", std::nullopt},
                                           OfferCase{"ls", std::nullopt}));

// Kept out of the table because the test body there requires at least one option and dereferences
// the tokens.
TEST(RuleOptionsTest, NothingForAnUntokenisableCommand) { EXPECT_TRUE(CommandRules::ruleOptions("ls | wc").empty()); }

CommandRule rule(CommandRuleKind kind, Tokens tokens, std::string id = "r") {
  return CommandRule{std::move(id), kind, std::move(tokens), 0};
}

TEST(MatchingRuleTest, PrefixAndExact) {
  // Prefixes compare whole tokens, so "npm tests" does not match, nor does "npm", which is shorter
  // than the rule. The version with ";" fails because it cannot be split into tokens.
  const std::vector<CommandRule> prefix{rule(CommandRuleKind::prefix, {"npm", "test"})};
  EXPECT_TRUE(CommandRules::matchingRule("npm test", prefix));
  EXPECT_TRUE(CommandRules::matchingRule("npm test --watch", prefix));
  EXPECT_FALSE(CommandRules::matchingRule("npm tests", prefix));
  EXPECT_FALSE(CommandRules::matchingRule("npm", prefix));
  EXPECT_FALSE(CommandRules::matchingRule("npm test; rm -rf /", prefix));
  const std::vector<CommandRule> exact{rule(CommandRuleKind::exact, {"npm", "test"})};
  EXPECT_TRUE(CommandRules::matchingRule("npm test", exact));
  EXPECT_FALSE(CommandRules::matchingRule("npm test --watch", exact));
}

TEST(MatchingRuleTest, StoredUnsafePrefixIsNeverUsed) {
  // As a prefix, "bash build.sh" would admit any further arguments. It comes first in the list yet
  // is passed over, so the exact rule "b" is found; with --x added, neither rule applies.
  const std::vector<CommandRule> rules{rule(CommandRuleKind::prefix, {"bash", "build.sh"}, "a"),
                                       rule(CommandRuleKind::exact, {"bash", "build.sh"}, "b")};
  const auto found = CommandRules::matchingRule("bash build.sh", rules);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "b");
  EXPECT_FALSE(CommandRules::matchingRule("bash build.sh --x", rules));
}

TEST(IsValidRuleTest, RepresentableAndPrefixSafe) {
  EXPECT_TRUE(CommandRules::isValidRule(CommandRuleKind::exact, {"echo", "hello world"}));
  // No accepted command can yield a token containing "|", so such a rule could never match.
  EXPECT_FALSE(CommandRules::isValidRule(CommandRuleKind::exact, {"echo", "a|b"}));
  EXPECT_FALSE(CommandRules::isValidRule(CommandRuleKind::exact, {}));
  // Prefixes are refused when the second token is an option or a subcommand that can start
  // arbitrary code, while "npm test" is accepted.
  EXPECT_FALSE(CommandRules::isValidRule(CommandRuleKind::prefix, {"npm", "-g"}));
  EXPECT_FALSE(CommandRules::isValidRule(CommandRuleKind::prefix, {"npm", "exec"}));
  EXPECT_FALSE(CommandRules::isValidRule(CommandRuleKind::prefix, {"npm", "start"}));
  EXPECT_FALSE(CommandRules::isValidRule(CommandRuleKind::prefix, {"yarn", "node"}));
  EXPECT_TRUE(CommandRules::isValidRule(CommandRuleKind::prefix, {"npm", "test"}));
}

TEST(ExecutableNameTest, StripsFolderCaseExtensionAndVersion) {
  // The folder goes, the name becomes lower case and the version 3.12 is cut, leaving "python".
  EXPECT_EQ(CommandRules::executableName("/usr/bin/Python3.12"), "python");
  EXPECT_EQ(CommandRules::executableName("pwsh.EXE"), "pwsh");
  EXPECT_EQ(CommandRules::executableName("bash5"), "bash");
  // Nothing follows the last slash, so the text is returned whole instead of as an empty name.
  EXPECT_EQ(CommandRules::executableName("dir/"), "dir/");
}

TEST(NormalizedPathTest, Lexical) {
  // Relative input is read as if it started at the root; "b" is cancelled by the ".." after it.
  EXPECT_EQ(CommandRules::normalizedPath("a/./b/../c"), "/a/c");
  // A parent step at the root stays at the root.
  EXPECT_EQ(CommandRules::normalizedPath("/../x"), "/x");
  EXPECT_EQ(CommandRules::normalizedPath(""), "/");
  EXPECT_EQ(CommandRules::normalizedPath("//a//b/"), "/a/b");
}

TEST(TextLengthTest, UnitsAndGraphemes) {
  // The emoji is four bytes in UTF-8 but a surrogate pair in UTF-16: 1 + 2 = 3 units, yet only two
  // graphemes with the "a".
  EXPECT_EQ(utf16Length("a\xF0\x9F\x98\x80"), 3U);
  EXPECT_EQ(graphemeCount("a\xF0\x9F\x98\x80"), 2U);
  EXPECT_EQ(graphemeCount("e\xCC\x81x"), 2U);
  // The letter and its combining accent count as one grapheme, so a prefix of two keeps four bytes
  // and never splits them.
  EXPECT_EQ(graphemePrefix("e\xCC\x81xy", 2), "e\xCC\x81x");
  EXPECT_EQ(graphemeSuffix("abcd", 2), "cd");
}

}  // namespace
}  // namespace corvane::commands
