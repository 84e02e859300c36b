#pragma once

#include <filesystem>
#include <string_view>

namespace corvane::core {

// The name of the application's own folders under the cache and
// configuration homes.
inline constexpr std::string_view kApplicationFolderName = "corvane";

// The application's cache folder: "corvane" under the cache home of
// userHome(UserHome::cache, ...) (user_home.h); empty when the values give
// none. Pass the variables' values ("" = unset).
std::filesystem::path applicationCacheFolder(std::string_view xdgCacheHome, std::string_view home);

// A folder of the user's own cache for the application's temporary files:
// <cache home>/corvane/<name>, the cache home by currentUserHome (the
// environment, else the password database's home; never the current folder). It and
// "corvane" are made 0700 and must be real folders of this user, so no
// other user of the computer can read, plant or swap what is put there (a
// fixed name in the shared /tmp can be taken first by anyone). Throws
// std::filesystem::filesystem_error when neither names a home folder or a level
// is a link or someone else's.
std::filesystem::path privateCacheFolder(std::string_view name);

// The root of the application's temporary copies (downloads to open,
// previews, exports before they are saved, uploads on their way, objects
// read through a file): privateCacheFolder("temporary"). Every module puts
// its temporary copies of the user's data below it, in a folder or file of
// a unique name, and removes them after use.
std::filesystem::path privateTemporaryRoot();

}  // namespace corvane::core
