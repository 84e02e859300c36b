/*
 * Turns a typed repository address into a checked, normalized RemoteTarget, and turns git's own
 * words into text for the user. RemoteTarget::parse refuses bad input by throwing a ToolFailure,
 * whose message gitFailureMessage later passes through unchanged; other errors are sorted by
 * phrases found in their text. withoutSecrets rewrites addresses through shownAddress and then
 * applies the shared patterns from secretContentPatterns. Nothing is kept between calls except the
 * compiled expressions.
 */
#include "corvane/git/remote_target.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "corvane/agent/model/tool_failure.h"
#include "git_text.h"
#include "secret_patterns.h"

namespace corvane::git {

namespace {

using detail::lower;

using detail::trimmed;

// Characters a URL may hold as written (RFC 3986), "%" included.
bool urlCharacter(char c) {
  // The cast matters: std::isalnum is undefined for a negative char, which a byte above 127 can
  // be.
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

}  // namespace

std::string exampleAddress(const std::string& sourceHost) { return "https://" + sourceHost + "/name/project.git"; }

RemoteTarget RemoteTarget::parse(const std::string& address, bool allowFileRemotes, const std::string& sourceHost) {
  using agent::ToolFailure;
  const std::string invalid = "This is not a valid address. Use an https address such as " + exampleAddress(sourceHost) + ".";
  const std::string notRepository = "This is not a valid repository address.";
  const std::string text = trimmed(address);
  const auto colon = text.find(':');
  // A colon at position 0 is refused here, so the scheme below has at least one character.
  if (text.empty() || colon == std::string::npos || colon == 0 || !std::all_of(text.begin(), text.end(), urlCharacter)) {
    throw ToolFailure(invalid);
  }
  const std::string scheme = lower(text.substr(0, colon));
  if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
      !std::all_of(scheme.begin(), scheme.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; })) {
    throw ToolFailure(invalid);
  }
  std::string rest = text.substr(colon + 1);
  std::string authority;
  bool hasAuthority = rest.rfind("//", 0) == 0;
  if (hasAuthority) {
    rest = rest.substr(2);
    const auto end = rest.find_first_of("/?#");
    authority = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
  }
  std::string path = rest.substr(0, rest.find_first_of("?#"));
  const std::string tail = rest.substr(path.size());
  if (scheme == "file" && allowFileRemotes) {
    if (!authority.empty() || path.empty() || !tail.empty()) throw ToolFailure(notRepository);
    return {"file://" + path, "", false};
  }
  if (scheme != "https") {
    throw ToolFailure("Only https addresses are supported (for example " + exampleAddress(sourceHost) + ").");
  }
  if (authority.find('@') != std::string::npos) throw ToolFailure("The address must not contain a user name or password.");
  std::string host = authority;
  std::string port;
  // An IPv6 host has colons of its own, so the port is looked for after the "]": "[::1]:8443"
  // gives host "[::1]" and port ":8443".
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string::npos) throw ToolFailure(invalid);
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
  } else if (const auto p = host.find(':'); p != std::string::npos) {
    port = host.substr(p);
    host = host.substr(0, p);
  }
  // The port still starts with its colon here, so "h.org:" leaves nothing after it and is invalid.
  // The limit of five digits also keeps std::stoi below from overflowing.
  if (!port.empty()) {
    port = port.substr(1);
    if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        port.size() > 5) {
      throw ToolFailure(invalid);
    }
  }
  // Host names ignore case, paths may not, so only the host is lowered.
  host = lower(host);
  // A query or fragment marker with nothing after it counts as empty.
  const bool tailEmpty = tail.empty() || tail == "?" || tail == "#" || tail == "?#";
  if (host.empty() || !tailEmpty) throw ToolFailure(notRepository);
  // Going through a number drops leading zeros, so "08443" becomes ":8443", and the https default
  // 443 disappears.
  const std::string portText = port.empty() || std::stoi(port) == 443 ? std::string() : ":" + std::to_string(std::stoi(port));
  if (path.empty()) path = "/";
  // The port takes part in the comparison: with source host "localhost:8443", "localhost" on
  // another port is a different host.
  return {"https://" + host + portText + path, host, host + portText == lower(sourceHost)};
}

std::string shownAddress(std::string_view address) {
  std::string text(address);
  if (const auto scheme = text.find("://"); scheme != std::string::npos) {
    const auto start = scheme + 3;
    const auto end = text.find_first_of("/?#", start);
    // Searching backwards from the end of the authority finds its last "@", so a password holding
    // an "@" goes whole, while an "@" in the path stays.
    const auto at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at != std::string::npos && at >= start) text.erase(start, at + 1 - start);
    // A query or fragment carries what a server was given along (an
    // "access_token=…"), never the repository itself.
    if (const auto tail = text.find_first_of("?#", start); tail != std::string::npos) text.erase(tail);
    return text;
  }
  // The short form "[user@]host:path": a user before the host, which a ":"
  // follows; a local path (a "/" first) has none.
  const auto at = text.rfind('@', text.find('/'));
  if (at != std::string::npos && text.find(':', at) < text.find('/', at)) {
    text.erase(0, at + 1);
    if (const auto tail = text.find_first_of("?#"); tail != std::string::npos) text.erase(tail);
  }
  return text;
}

std::string withoutSecrets(std::string_view text) {
  // Every address in the text, shown as shownAddress shows it: one with a
  // scheme up to a space or quote, and the short form "user[:pw]@host:path".
  static const RE2 address(
      "([A-Za-z][A-Za-z0-9+.\\-]*://[^\\s'\"<>]*|[^\\s'\"<>@/:]+(?::[^\\s'\"<>@/]*)?@[A-Za-z0-9.\\-]+:[^\\s'\"<>]*)");
  // git's complaints about a configuration value quote it after the word
  // "value" (or "variable"), now and then after the key it belongs to:
  // "bad boolean config value 'X' for 'k'", "invalid value for 'k': 'X'",
  // "Unknown value for 'k' config variable: 'X'", or unquoted after a
  // colon: "malformed value for k: X".
  static const std::string lead =
      "(?i)(\\b(?:value|variable)(?: for (?:config )?(?:'[^'\\n]*'|[^\\s':]*\\.[^\\s':]+)(?: config variable)?)?";
  // The text in lead opens capture group 1 and leaves it open; both expressions close it just
  // before the value. A change to the brackets in lead must keep that balance.
  static const RE2 quotedValue(lead + "(?:: ?| ))'[^'\\n]*'");
  static const RE2 unquotedValue(lead + ": )[^'\\n][^\\n]*");
  std::string out;
  {
    re2::StringPiece rest(text.data(), text.size());
    re2::StringPiece found;
    // found points into the same buffer as rest, so the pointer difference is the length of the
    // plain text before the match. A match is never empty, so the loop moves forward each time.
    while (RE2::PartialMatch(rest, address, &found)) {
      out.append(rest.data(), static_cast<std::size_t>(found.data() - rest.data()));
      out += shownAddress(std::string_view(found.data(), found.size()));
      rest.remove_prefix(static_cast<std::size_t>(found.data() - rest.data()) + found.size());
    }
    out.append(rest.data(), rest.size());
  }
  // Group 1 is put back and only the value goes: "invalid value for 'k': 'X'" becomes "invalid
  // value for 'k': '…'". The unquoted pass next skips it, since it refuses a quote as first
  // character.
  RE2::GlobalReplace(&out, quotedValue, "\\1'…'");
  RE2::GlobalReplace(&out, unquotedValue, "\\1…");
  for (const auto& pattern : secretContentPatterns()) RE2::GlobalReplace(&out, *pattern, "[hidden]");
  return out;
}

// The first matching group of phrases decides the answer, so the order of the checks is part of
// the behaviour. They are compared in lower case, so new phrases must be written that way.
std::string gitFailureMessage(const std::exception& error, const std::optional<RemoteTarget>& target,
                              const std::string& sourceHost) {
  if (const auto* failure = dynamic_cast<const agent::ToolFailure*>(&error)) return failure->message();
  const std::string text = error.what();
  const std::string l = lower(text);
  const auto any = [&](std::initializer_list<const char*> phrases) {
    return std::any_of(phrases.begin(), phrases.end(), [&](const char* p) { return l.find(p) != std::string::npos; });
  };
  if (any({"authentication failed", "could not read username", "could not read password", "terminal prompts disabled",
           "returned error: 401", "returned error: 403", "invalid username or password", "permission to",
           "access denied"})) {
    if (target && target->github) {
      return "GitHub refused access. Connect GitHub in the desktop settings (Settings > Desktop > GitHub) and check "
             "that this account may use the repository.";
    }
    return "The server refused access. Only public repositories work for addresses outside " + sourceHost + ".";
  }
  // git puts the address between "repository '" and "' not found", so the two halves are searched
  // separately.
  if (any({"repository not found", "returned error: 404", "does not appear to be a git repository"}) ||
      (l.find("repository '") != std::string::npos && l.find("' not found") != std::string::npos)) {
    return "The repository was not found. Check the address (and, for a private repository, the GitHub connection).";
  }
  if (any({"[rejected]", "non-fast-forward", "(fetch first)", "updates were rejected"})) {
    return "The online version has changes that are not here yet. Run git_pull first, then push again.";
  }
  if (any({"would be overwritten by", "untracked working tree files would be"})) {
    return "Local changes would be overwritten. Commit them first.";
  }
  // "conflict" is a broad word; the narrower groups above get their turn first.
  if (any({"conflict", "automatic merge failed", "not possible to fast-forward", "refusing to merge unrelated histories",
           "divergent branches"})) {
    return "The online changes and the changes here touch the same files, so they cannot be combined automatically. "
           "Ask the user which version to keep.";
  }
  std::string out = trimmed(text);
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a character's
  // start. If one fills bytes 999 to 1001, cut goes from 1000 to 999 and the character is dropped
  // whole.
  if (out.size() > 1000) {
    std::size_t cut = 1000;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

}  // namespace corvane::git
