#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::core {

// The user's base folders the application keeps its own things under.
enum class UserHome {
  data,    // $XDG_DATA_HOME, else <home>/.local/share
  config,  // $XDG_CONFIG_HOME, else <home>/.config
  cache,   // $XDG_CACHE_HOME, else <home>/.cache
};

// One rule for every place that finds one of them: its XDG variable when
// that is an absolute path, else under `home` ($HOME) when that is an
// absolute path, else under `accountHome`, the home the password database
// names for the user, when that is absolute. Empty when none names one: the
// caller refuses then, and never falls back to the current folder or a
// folder others can write to (such as /tmp). Pass the values ("" = unset).
std::filesystem::path userHome(UserHome kind, std::string_view xdgHome, std::string_view home,
                               std::string_view accountHome = {});
// The same rule on this process's environment and, only when that names no
// absolute folder, its password database entry.
std::filesystem::path currentUserHome(UserHome kind);
// The XDG variable of a kind: "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME".
std::string_view userHomeVariable(UserHome kind) noexcept;
// Why currentUserHome(kind) found none, with what the user can do about it.
std::string noUserHomeMessage(UserHome kind);

// The user's home folder: $HOME when it is an absolute path, else the
// password database's entry when that is. Empty when neither names one.
std::string homeFolder();
// The password database's home folder of the user this process runs as
// (whatever $HOME says). Empty when it names none.
std::string accountHomeFolder();

}  // namespace corvane::core
