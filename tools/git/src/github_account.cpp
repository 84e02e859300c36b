/*
 * Checks a GitHub account's fields and settles which name and email a commit carries. The identity
 * read from the home directory's .gitconfig is the middle source: repository values come before
 * it, the signed-in account and then the system user name after it. Nothing is kept between calls
 * except compiled patterns.
 */
#include "corvane/git/github_account.h"

#include <re2/re2.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "corvane/commands/command_rules.h"
#include "git_text.h"

namespace corvane::git {

namespace {

using detail::trimSpaces;

bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

bool GitHubAccount::isUsable() const {
  // The anchors make PartialMatch() cover the whole login, so 39 characters pass and 40 fail.
  static const RE2 loginPattern("^[A-Za-z0-9-]{1,39}$");
  if (token.empty() || commands::graphemeCount(token) > 511) return false;
  return RE2::PartialMatch(login, loginPattern);
}

// With id 42 and login ada the local part is 42+ada; without an id it is just ada.
std::string GitHubAccount::noReplyEmail(const std::string& domain) const {
  return (id ? std::to_string(*id) + "+" : std::string()) + login + "@" + domain;
}

GitIdentity globalGitIdentity(const std::string& homeDirectory) {
  std::ifstream in(homeDirectory + "/.gitconfig", std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  GitIdentity identity;
  bool inUser = false;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    // Binary mode keeps the carriage return of a CRLF line, which could otherwise hide the closing
    // bracket or quote.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trimSpaces(line);
    if (!line.empty() && line.front() == '[') {
      // Dropping spaces makes [ user ] equal to [user]; a header with a subsection differs and
      // ends the section.
      std::string compact;
      for (const char c : line) {
        if (c != ' ') compact.push_back(c);
      }
      inUser = compact == "[user]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inUser || equals == std::string::npos) continue;
    const std::string key = trimSpaces(line.substr(0, equals));
    std::string value = trimSpaces(line.substr(equals + 1));
    // The size test keeps a lone quote from counting as both ends of a pair.
    if (value.size() > 1 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key == "name" && !identity.name) identity.name = value;
    if (key == "email" && !identity.email) identity.email = value;
  }
  return identity;
}

std::pair<std::string, std::string> resolveCommitIdentity(const std::optional<std::string>& repositoryName,
                                                          const std::optional<std::string>& repositoryEmail,
                                                          const GitIdentity& global,
                                                          const std::optional<GitHubAccount>& account,
                                                          const std::string& systemUserName) {
  // Name and email are chosen separately, so they can come from different sources. An empty string
  // counts as absent and falls through.
  std::string name;
  if (given(repositoryName)) {
    name = *repositoryName;
  } else if (given(global.name)) {
    name = *global.name;
  } else if (account) {
    name = account->login;
  } else {
    name = systemUserName;
  }
  std::string email;
  if (given(repositoryEmail)) {
    email = *repositoryEmail;
  } else if (given(global.email)) {
    email = *global.email;
  } else if (account) {
    email = account->noReplyEmail();
  } else {
    static const RE2 outside("[^A-Za-z0-9._-]");
    // "Ada Lane" becomes AdaLane, and a name with no accepted character becomes user, so the local
    // part is never empty.
    std::string user = systemUserName;
    RE2::GlobalReplace(&user, outside, "");
    email = (user.empty() ? std::string("user") : user) + "@" + kLocalNoReplyDomain;
  }
  return {name, email};
}

}  // namespace corvane::git
