#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "corvane/core/user_home.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::foundation {

// Where the application keeps what is its own on this computer: each
// edition's data folder (the runtime database, the embedded backend, the
// data key in file-keystore mode) under the data home, and the settings
// folder under the configuration home. Everything that must find or guard
// these folders asks here, so a new place is named once. The cache folder
// holds copies of the user's files and is as private.

// The folder of one edition's data under the data home: "velmora-linux",
// "brixhold-linux", "tarnwick-linux".
std::string_view dataFolderName(DesktopBrand brand) noexcept;
// The folder of the settings under the configuration home: "corvane".
std::string_view settingsFolderName() noexcept;

// The non-throwing homes below take the same rule as requiredHome without
// the password database: empty when `xdg` and `home` name no absolute
// folder. Pass the variables' values ("" = unset).
std::filesystem::path dataHome(std::string_view xdgDataHome, std::string_view home);
// The user's base folders; the rule for them lives in core (user_home.h).
using UserHome = core::UserHome;

// core::currentUserHome for every place that finds one of them: its XDG
// variable when that is an absolute path, else under $HOME when $HOME is an
// absolute path, else under the home the password database names. Throws FoundationError (noDataHome) when none names one: the
// application's data, settings and cached copies are never kept in the
// current folder or a folder others can write to (such as /tmp) instead.
std::filesystem::path currentHome(UserHome kind);
// The same rule on given values ("" = unset): `accountHome` is the home
// folder the password database names for the user.
std::filesystem::path requiredHome(UserHome kind, std::string_view xdgHome, std::string_view home,
                                   std::string_view accountHome);
// currentHome(UserHome::data), and requiredHome for it.
std::filesystem::path currentDataHome();
std::filesystem::path requiredDataHome(std::string_view xdgDataHome, std::string_view home,
                                       std::string_view accountHome);

// $XDG_CONFIG_HOME when it is an absolute path, otherwise <home>/.config
// when <home> is; empty when neither gives one.
std::filesystem::path configHome(std::string_view xdgConfigHome, std::string_view home);

// $XDG_CACHE_HOME when it is an absolute path, otherwise <home>/.cache
// when <home> is; empty when neither gives one.
std::filesystem::path cacheHome(std::string_view xdgCacheHome, std::string_view home);
// The application's cache folder under the cache home (its temporary copies
// of the user's files, pasted pictures, previews): "corvane", as the
// settings folder is named.
std::filesystem::path cacheFolder(std::string_view xdgCacheHome, std::string_view home);

// Every edition's data folder, the settings folder and the cache folder for
// these homes, not only the running edition's: another edition's data is as
// private.
std::vector<std::filesystem::path> privateFolders(std::string_view xdgDataHome, std::string_view xdgConfigHome,
                                                  std::string_view xdgCacheHome, std::string_view home);

}  // namespace corvane::foundation
