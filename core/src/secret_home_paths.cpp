/*
 * Knows which files and folders below a home folder hold secrets. secretPathsInside turns the
 * relative names of secretHomePaths into the absolute paths that lie inside one folder, and
 * isSecretPath tests a path against such a list. The tests compare path text only, so links and
 * ".." must be resolved beforehand.
 */
#include "corvane/core/secret_home_paths.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace corvane::core {

namespace {

// The character after the prefix must be a slash: "/home/a/.ssh2" is not below "/home/a/.ssh". The
// root needs its own case because its slash is already part of the prefix.
bool atOrBelowFolder(std::string_view folder, std::string_view path) noexcept {
  if (folder == "/") return !path.empty() && path.front() == '/';
  if (path == folder) return true;
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

// Empty when the path does not exist or cannot be resolved. realpath allocates the result with
// malloc, so it is released with free.
std::string realPathOrEmpty(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

const std::vector<std::string>& secretHomePaths() {
  static const std::vector<std::string> paths{
      ".ssh", ".aws", ".azure", ".gnupg", ".kube", ".docker", ".netrc", ".config/gcloud", ".config/gh",
      ".password-store", ".mozilla", ".config/google-chrome", ".config/chromium", ".config/BraveSoftware",
      ".npmrc", ".yarnrc", ".pypirc", ".git-credentials", ".zsh_history", ".bash_history", ".python_history",
      ".node_repl_history",
      // What holds secrets on Linux besides: keyrings, NSS databases, mail
      // and other browser profiles, the X authority cookie.
      ".local/share/keyrings", ".pki", ".thunderbird", ".config/microsoft-edge", ".config/vivaldi",
      ".config/opera", ".var/app", ".Xauthority", ".config/Code/User/globalStorage", ".local/share/velmora",
      ".config/velmora", ".local/share/corvane", ".config/corvane", ".velmora",
      // Tokens and passwords of version control, package registries, clouds
      // and databases. A hidden file reads as empty, which each of these
      // tools takes as "nothing configured".
      ".config/git/credentials", ".config/git/config", ".gitconfig", ".cargo/credentials.toml",
      ".cargo/credentials", ".gem/credentials", ".yarnrc.yml", ".config/hub", ".config/glab-cli",
      ".config/containers/auth.json", ".terraform.d/credentials.tfrc.json", ".config/rclone", ".s3cfg", ".boto",
      ".vault-token", ".config/op", ".config/composer/auth.json", ".composer/auth.json",
      ".m2/settings-security.xml", ".pgpass", ".my.cnf", ".local/share/kwalletd"};
  return paths;
}

std::vector<std::string> secretPathsInside(const std::string& folder) {
  std::vector<std::string> secrets;
  const std::string home = homeFolder();
  if (home.empty() || home.front() != '/') return secrets;
  const std::string realHome = realPathOrEmpty(home);
  if (realHome.empty()) return secrets;
  // Goes on when the folder holds the home folder or lies in it; otherwise the list is empty.
  if (!atOrBelowFolder(folder, realHome) && !atOrBelowFolder(realHome, folder)) return secrets;
  const auto add = [&](std::string path) {
    // The folder itself is left out, so each entry lies strictly below it.
    if (path.empty() || path == folder || !atOrBelowFolder(folder, path)) return;
    if (std::find(secrets.begin(), secrets.end(), path) == secrets.end()) secrets.push_back(std::move(path));
  };
  for (const auto& relative : secretHomePaths()) {
    std::string written = realHome == "/" ? "/" + relative : realHome + "/" + relative;
    // Both names are kept when a secret is a link: with ".ssh" leading to "dots/ssh", the list
    // gets both. The written name is added even when nothing exists there yet. It goes second
    // because it is moved from.
    add(realPathOrEmpty(written));
    add(std::move(written));
  }
  return secrets;
}

bool isSecretPath(const std::vector<std::string>& secrets, std::string_view path) noexcept {
  for (const auto& secret : secrets)
    if (atOrBelowFolder(secret, path)) return true;
  return false;
}

}  // namespace corvane::core
