/*
 * Works out where the application's settings, cache and data belong for the current user. The XDG
 * variable wins, then the home folder from HOME, then the one in the password database, and only
 * absolute paths count at each stage. userHome() decides from the values it is given, while
 * currentUserHome() gathers them from the system.
 */
#include "corvane/core/user_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::core {

namespace {

bool isAbsolute(std::string_view path) noexcept { return !path.empty() && path.front() == '/'; }

std::string_view environmentValue(const char* name) noexcept {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

struct HomeRule {
  std::string_view variable;  // its XDG variable
  std::string_view under;     // below a home folder
  std::string_view what;      // for the message
};

HomeRule homeRule(UserHome kind) noexcept {
  switch (kind) {
    case UserHome::config: return {"XDG_CONFIG_HOME", ".config", "settings"};
    case UserHome::cache: return {"XDG_CACHE_HOME", ".cache", "cached copies"};
    case UserHome::data: break;
  }
  return {"XDG_DATA_HOME", ".local/share", "data"};
}

}  // namespace

std::filesystem::path userHome(UserHome kind, std::string_view xdgHome, std::string_view home,
                               std::string_view accountHome) {
  const HomeRule rule = homeRule(kind);
  if (isAbsolute(xdgHome)) return std::filesystem::path(xdgHome);
  // An XDG folder is used as it is; a home folder gets the rule's tail, so /home/u becomes
  // /home/u/.cache for the cache.
  if (isAbsolute(home)) return std::filesystem::path(home) / rule.under;
  if (isAbsolute(accountHome)) return std::filesystem::path(accountHome) / rule.under;
  return {};
}

std::filesystem::path currentUserHome(UserHome kind) {
  // getenv needs a terminated string; data() gives one because each rule's variable is a literal.
  const std::string_view xdg = environmentValue(homeRule(kind).variable.data());
  const std::string_view home = environmentValue("HOME");
  // The password database only when the environment names no folder.
  const std::string account = isAbsolute(xdg) || isAbsolute(home) ? std::string() : accountHomeFolder();
  return userHome(kind, xdg, home, account);
}

std::string_view userHomeVariable(UserHome kind) noexcept { return homeRule(kind).variable; }

std::string noUserHomeMessage(UserHome kind) {
  const HomeRule rule = homeRule(kind);
  return "No folder for the application's " + std::string(rule.what) + ": " + std::string(rule.variable) +
         " and HOME name no absolute folder and the password database names no home folder for user id " +
         std::to_string(::getuid()) + ". Set HOME to the user's home folder and start again.";
}

std::string homeFolder() {
  if (const std::string_view home = environmentValue("HOME"); isAbsolute(home)) return std::string(home);
  std::string account = accountHomeFolder();
  return isAbsolute(account) ? account : std::string();
}

std::string accountHomeFolder() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, hence the fallback size.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  struct ::passwd entry {};
  struct ::passwd* found = nullptr;
  // A user with no entry is not an error to getpwuid_r: it returns 0 and leaves found null.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return {};
  // pw_dir points into the local buffer, so it is copied into the result before the buffer goes.
  return found->pw_dir;
}

}  // namespace corvane::core
