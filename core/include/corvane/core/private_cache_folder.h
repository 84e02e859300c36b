#pragma once

#include <filesystem>
#include <string_view>

namespace corvane::core {

// The name of the application's own folders under the cache and
// configuration homes.
inline constexpr std::string_view kApplicationFolderName = "corvane";

// The application's cache folder: $XDG_CACHE_HOME/corvane when the variable
// is an absolute path, otherwise <home>/.cache/corvane; empty when neither
// gives one. Pass the variables' values ("" = unset).
std::filesystem::path applicationCacheFolder(std::string_view xdgCacheHome, std::string_view home);

// A folder of the user's own cache for the application's temporary files:
// applicationCacheFolder(...)/<name> for this process's environment. It and
// "corvane" are made 0700 and must be real folders of this user, so no
// other user of the computer can read, plant or swap what is put there (a
// fixed name in the shared /tmp can be taken first by anyone). Throws
// std::filesystem::filesystem_error when there is no home folder or a level
// is a link or someone else's.
std::filesystem::path privateCacheFolder(std::string_view name);

// The root of the application's temporary copies (downloads to open,
// previews, exports before they are saved, uploads on their way, objects
// read through a file): privateCacheFolder("temporary"). Every module puts
// its temporary copies of the user's data below it, in a folder or file of
// a unique name, and removes them after use.
std::filesystem::path privateTemporaryRoot();

}  // namespace corvane::core
