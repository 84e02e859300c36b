// The command grammar, rule checks and matching, the offered rules, the
// path normalisation, and the compiled-once patterns they rest on.
#include "corvane/commands/command_rules.h"

#include <re2/re2.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace corvane::commands {

using agent::CommandRule;
using agent::CommandRuleKind;
using agent::CommandRuleOption;

// Patterns are compiled from literals in the code, so one that RE2 rejects is a programming
// mistake and ends the process. RE2's own error log is switched off, which leaves the line on
// stderr as the single report.
Pattern::Pattern(std::string_view literal, bool caseInsensitive) {
  RE2::Options options;
  options.set_case_sensitive(!caseInsensitive);
  options.set_log_errors(false);
  regex_ = std::make_unique<re2::RE2>(re2::StringPiece(literal.data(), literal.size()), options);
  if (!regex_->ok()) {
    std::fprintf(stderr, "tools/commands/command_rules: bad pattern %.*s: %s\n",
                 static_cast<int>(literal.size()), literal.data(), regex_->error().c_str());
    std::abort();
  }
}

Pattern::~Pattern() = default;

bool Pattern::matches(std::string_view text) const {
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *regex_);
}

// An empty match gives an empty string, while no match gives nullopt, so callers can tell the two
// apart.
std::optional<std::string> Pattern::firstMatch(std::string_view text) const {
  re2::StringPiece match;
  if (!regex_->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, &match, 1)) {
    return std::nullopt;
  }
  return std::string(match.data(), match.size());
}

// Cuts the text into matched and unmatched pieces that, joined in order, give the text back. With
// "[\\d.]+$", "python3.11" becomes "python" (unmatched) and "3.11" (matched). An empty text yields
// no pieces unless the pattern matches emptiness.
std::vector<Pattern::Piece> Pattern::split(std::string_view text) const {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  while (at <= text.size()) {
    re2::StringPiece match;
    if (!regex_->Match(re2::StringPiece(text.data(), text.size()), at, text.size(), RE2::UNANCHORED, &match,
                       1)) {
      break;
    }
    const auto start = static_cast<std::size_t>(match.data() - text.data());
    if (start > at) pieces.push_back({std::string(text.substr(at, start - at)), false});
    pieces.push_back({std::string(match.data(), match.size()), true});
    at = start + match.size();
    // An empty match does not move the position forward, so one byte is copied as unmatched text
    // and stepped over. Without this step the same empty match would be found forever.
    if (match.empty()) {
      if (at < text.size()) pieces.push_back({std::string(text.substr(at, 1)), false});
      ++at;
    }
  }
  if (at < text.size()) pieces.push_back({std::string(text.substr(at)), false});
  return pieces;
}

// The replacement goes in literally: unlike an RE2 rewrite string, a backslash and digit in it
// have no special meaning.
std::string Pattern::replaceAll(std::string_view text, std::string_view with) const {
  std::string out;
  for (const auto& piece : split(text)) out += piece.isMatch ? std::string(with) : piece.text;
  return out;
}

std::string Pattern::removeAll(std::string_view text) const { return replaceAll(text, ""); }

std::size_t utf16Length(std::string_view text) noexcept {
  std::size_t units = 0;
  for (unsigned char c : text) {
    // Continuation bytes (10xxxxxx) add nothing. A lead byte from 0xF0 up starts a four-byte
    // character, which needs a surrogate pair in UTF-16, so it counts as two: C3 A9 gives 1, F0 9F
    // 98 80 gives 2.
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

namespace {

// Both ends of the text count as boundaries, so a text of n graphemes yields n + 1 offsets. The
// counting, prefix and suffix functions below rely on that.
std::vector<std::size_t> graphemeBounds(std::string_view text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::vector<std::size_t> bounds;  // byte offsets of every boundary
  // Without a break iterator each code point is treated as a grapheme. Cuts then still fall
  // between whole UTF-8 characters, though a combined sequence may be split.
  if (U_FAILURE(status)) {
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) bounds.push_back(i);
    }
    return bounds;
  }
  it->setText(u);
  // Map UTF-16 offsets to UTF-8 offsets.
  std::vector<std::size_t> byteAt;
  byteAt.reserve(static_cast<std::size_t>(u.length()) + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;
    byteAt.push_back(i);
    // The second entry stands for the low surrogate, which keeps the index into byteAt equal to
    // ICU's UTF-16 offset.
    if (c >= 0xF0) byteAt.push_back(i);
  }
  byteAt.push_back(text.size());
  for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next()) {
    const auto index = static_cast<std::size_t>(p);
    // ICU replaces ill-formed UTF-8 with substitute characters and may then count more units than
    // byteAt holds; such offsets are mapped to the end of the text.
    bounds.push_back(index < byteAt.size() ? byteAt[index] : text.size());
  }
  return bounds;
}

}  // namespace

std::size_t graphemeCount(std::string_view text) {
  if (text.empty()) return 0;
  return graphemeBounds(text).size() - 1;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
  const auto bounds = graphemeBounds(text);
  // At most count + 1 boundaries means at most count graphemes, so the text is returned whole. For
  // "abc" and a count of 2 the boundaries are 0, 1, 2, 3, and the cut at bounds[2] gives "ab".
  if (bounds.size() <= count + 1) return std::string(text);
  return std::string(text.substr(0, bounds[count]));
}

std::string graphemeSuffix(std::string_view text, std::size_t count) {
  const auto bounds = graphemeBounds(text);
  if (bounds.size() <= count + 1) return std::string(text);
  // Counts back from the last boundary: for "abc" and a count of 2, bounds[4 - 1 - 2] is 1, which
  // gives "bc".
  return std::string(text.substr(bounds[bounds.size() - 1 - count]));
}

// One of these names anywhere in a prefix rule makes isPrefixAllowed refuse it; exact rules are
// unaffected. Names are compared after executableName, so a new entry must be lower case, without
// a Windows suffix or trailing digits, to be found.
const std::vector<std::string>& CommandRules::shellLikeNames() {
  static const std::vector<std::string> names{
      "sh",     "bash",   "zsh",   "dash",       "ksh",     "fish",    "csh",        "tcsh",   "cmd",
      "cmd.exe", "powershell", "powershell.exe", "pwsh", "env", "sudo", "su",        "doas",   "xargs",
      "nohup",  "time",   "nice",  "timeout",    "watch",   "exec",    "eval",       "command", "builtin",
      "source", "osascript", "open", "start",    "ssh",     "scp",     "rsync",      "curl",   "wget",
      "find",   "awk",    "sed",   "node",       "deno",    "bun",     "python",     "python3", "py",
      "perl",   "ruby",   "php",   "lua",        "java",    "dotnet",  "rscript",    "npx",    "bunx",
      "pnpx",   "uvx",    "pipx",  "docker",     "podman",  "kubectl", "make",       "rm",     "mv",
      "cp",     "chmod",  "chown", "dd",         "ln",      "tee",     "git"};
  return names;
}

// Compared with the whole token as written, case included, in the positions after the program.
// Tokens with a leading dash are refused by isPrefixAllowed in any case, so the bare words are
// what this list adds.
const std::vector<std::string>& CommandRules::execFlags() {
  static const std::vector<std::string> flags{"exec",  "x",  "dlx", "eval",   "run-script-shell", "shell",
                                              "-c",    "-e", "--eval", "--exec", "-exec",          "--command"};
  return flags;
}

// Checked against the last token only: the prefix "npm run" would cover every script and is
// refused, while "npm run build" names one and may pass.
const std::vector<std::string>& CommandRules::runWords() {
  static const std::vector<std::string> words{"run", "run-script", "start"};
  return words;
}

namespace {

// ASCII only. Shell operators, expansions, globs, backslashes, tabs and line breaks are all left
// out, and so is every byte of a non-ASCII character.
bool allowedCharacter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.' || c == '/' || c == ':' || c == '=' || c == '@' || c == '_';
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Splits a command on spaces and refuses it whole, rather than in part, at the first character
// outside the grammar. Both quote kinds act alike: they only admit spaces and join neighbouring
// text, so a'b c' is the single token "ab c".
std::optional<std::vector<std::string>> CommandRules::tokenize(std::string_view command) {
  if (command.empty() || utf16Length(command) > kMaxCommandUnits) return std::nullopt;
  std::vector<std::string> tokens;
  std::string current;
  bool started = false;
  char quote = 0;
  for (const char ch : command) {
    const auto c = static_cast<unsigned char>(ch);
    if (quote == 0) {
      if (c == '\'' || c == '"') {
        quote = ch;
        // An opening quote already starts a token, so '' yields an empty argument, whereas a run
        // of spaces yields none.
        started = true;
      } else if (c == ' ') {
        if (started) tokens.push_back(std::move(current));
        // A moved-from string has an unspecified value, so it must be cleared before the next
        // token is collected.
        current.clear();
        started = false;
      } else if (allowedCharacter(c)) {
        current += ch;
        started = true;
      } else {
        return std::nullopt;
      }
    } else {
      if (ch == quote) {
        quote = 0;
      } else if (allowedCharacter(c) || c == ' ') {
        current += ch;
      } else {
        return std::nullopt;
      }
    }
  }
  if (quote != 0) return std::nullopt;
  if (started) tokens.push_back(std::move(current));
  if (tokens.empty() || tokens.size() > kMaxTokens) return std::nullopt;
  for (const auto& t : tokens) {
    if (utf16Length(t) > kMaxTokenUnits) return std::nullopt;
  }
  const std::string& first = tokens.front();
  // A leading NAME=value would be a variable assignment to a shell and not a program, and a
  // leading dash an option. Quoting does not exempt the first token from either check.
  if (first.empty() || first.find('=') != std::string::npos || first.front() == '-') return std::nullopt;
  return tokens;
}

// The reverse of tokenize. Single quotes are enough because tokenize never lets a quote character
// into a token.
std::string CommandRules::ruleText(const std::vector<std::string>& tokens) {
  std::string text;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) text += ' ';
    const bool quote = tokens[i].empty() || tokens[i].find(' ') != std::string::npos;
    text += quote ? "'" + tokens[i] + "'" : tokens[i];
  }
  return text;
}

bool CommandRules::isValidRule(CommandRuleKind kind, const std::vector<std::string>& tokens) {
  if (tokens.empty() || tokens.size() > kMaxTokens) return false;
  for (const auto& t : tokens) {
    if (utf16Length(t) > kMaxTokenUnits) return false;
  }
  // The round trip proves that the tokens could have come from a real command. A token "a;b" fails
  // to parse, and "a'b'" comes back as "ab", so both are refused.
  const auto again = tokenize(ruleText(tokens));
  if (!again || *again != tokens) return false;
  return kind == CommandRuleKind::exact || isPrefixAllowed(tokens);
}

// Returns the first rule in list order that fits. A command outside the grammar matches nothing.
std::optional<CommandRule> CommandRules::matchingRule(std::string_view command, const std::vector<CommandRule>& rules) {
  const auto tokens = tokenize(command);
  if (!tokens) return std::nullopt;
  for (const auto& rule : rules) {
    // Rules are checked again at each use, so one in the list that breaks the present limits or
    // prefix checks grants nothing.
    if (!isValidRule(rule.kind, rule.tokens)) continue;
    if (rule.kind == CommandRuleKind::exact) {
      if (*tokens == rule.tokens) return rule;
    } else if (tokens->size() >= rule.tokens.size() &&
               std::equal(rule.tokens.begin(), rule.tokens.end(), tokens->begin())) {
      // Whole tokens are compared, so the prefix "npm run test" covers "npm run test --watch" but
      // not "npm run tests". The size check comes first because std::equal would otherwise read
      // past the command's tokens.
      return rule;
    }
  }
  return std::nullopt;
}

CommandRuleOption makeCommandRuleOption(bool prefix, std::vector<std::string> tokens) {
  CommandRuleOption option;
  option.kind = prefix ? CommandRuleKind::prefix : CommandRuleKind::exact;
  option.tokens = std::move(tokens);
  return option;
}

// The exact command is always the first option; a prefix follows only if isPrefixAllowed accepts
// it.
std::vector<CommandRuleOption> CommandRules::ruleOptions(std::string_view command) {
  const auto tokens = tokenize(command);
  if (!tokens) return {};
  std::vector<CommandRuleOption> options{makeCommandRuleOption(false, *tokens)};
  static const Pattern word("^[A-Za-z][A-Za-z0-9_\\-.:]*$");
  // The prefix takes in up to two plain words after the program: "npm run build --watch" gives
  // three tokens, "cargo test --all" gives two. "ls -la" stays at one, which isPrefixAllowed
  // refuses.
  std::size_t length = 1;
  if (tokens->size() > 1 && word.matches((*tokens)[1])) {
    length = tokens->size() == 2 || !word.matches((*tokens)[2]) ? 2 : 3;
  }
  const std::vector<std::string> prefix(tokens->begin(), tokens->begin() + static_cast<std::ptrdiff_t>(length));
  if (isPrefixAllowed(prefix)) options.push_back(makeCommandRuleOption(true, prefix));
  return options;
}

// A lone program name is too broad for a prefix, so at least two tokens are needed.
bool CommandRules::isPrefixAllowed(const std::vector<std::string>& tokens) {
  if (tokens.size() < 2) return false;
  if (contains(runWords(), tokens.back())) return false;
  if (contains(shellLikeNames(), executableName(tokens.front()))) return false;
  // Later tokens are checked as program names too, since a launcher can take one as its argument:
  // "/usr/bin/Python3" is reduced to "python" and refused.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (contains(shellLikeNames(), executableName(t)) || contains(execFlags(), t) ||
        (!t.empty() && t.front() == '-')) {
      return false;
    }
  }
  return true;
}

std::string CommandRules::executableName(std::string_view token) {
  std::string name(token);
  // A token ending in a slash has no last component and is kept whole.
  if (const auto slash = name.rfind('/'); slash != std::string::npos && slash + 1 < name.size()) {
    name = name.substr(slash + 1);
  }
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  static const Pattern windows("\\.(exe|cmd|bat|com|ps1)$");
  static const Pattern version("[\\d.]+$");
  // The suffix must go first, because the version pattern is anchored at the end: "python3.11.exe"
  // becomes "python3.11" and then "python". In the other order the digits would remain.
  name = windows.removeAll(name);
  name = version.removeAll(name);
  return name;
}

// Works on the text alone, without touching the file system, so symbolic links are not followed. A
// relative path is read as starting at the root: "a/./b//../c" becomes "/a/c", and an empty path
// becomes "/".
std::string CommandRules::normalizedPath(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view piece = path.substr(at, end - at);
    if (piece == "..") {
      // A ".." at the root has nothing to remove and is dropped, so the result cannot climb above
      // "/".
      if (!kept.empty()) kept.pop_back();
    } else if (!piece.empty() && piece != ".") {
      kept.push_back(piece);
    }
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  std::string out = "/";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return out;
}

}  // namespace corvane::commands
