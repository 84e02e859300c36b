#pragma once

#include <filesystem>
#include <string_view>

namespace corvane::foundation {

// A folder of the user's own cache for the application's temporary files:
// $XDG_CACHE_HOME/corvane/<name>, else ~/.cache/corvane/<name>. It and
// "corvane" are made 0700 and must be real folders of this user, so no
// other user of the computer can read, plant or swap what is put there (a
// fixed name in the shared /tmp can be taken first by anyone). Throws
// std::filesystem::filesystem_error when there is no home folder or a level
// is a link or someone else's.
std::filesystem::path privateCacheFolder(std::string_view name);

// The root of the application's temporary copies (downloads to open,
// previews, exports before they are saved, uploads on their way):
// privateCacheFolder("temporary").
std::filesystem::path privateTemporaryRoot();

}  // namespace corvane::foundation
