#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::rendering {

// What activating a link in an answer does. Answers are written by a model,
// so a link is outside input: only web and mail links open (handed to the
// system), and a link to a file of the work folder opens only a file that
// really lies inside one of the chat's approved folders. Every other target
// ("javascript:", "file:", "data:", a relative path, ...) opens nothing.
struct LinkDecision {
  enum class Kind {
    OpenDirectly,       // http, https, mailto: hand to the system
    OpenWorkspaceFile,  // `target` is the canonical path of the file
    Refuse,             // nothing to open, or a path outside the folders
  };
  Kind kind = Kind::Refuse;
  std::string target;
  friend bool operator==(const LinkDecision&, const LinkDecision&) = default;
};

// `canOpenFiles` says whether the screen can open work-folder files;
// `approvedFolders` are the chat's folders. A link "workspace:/path" or a
// bare "/path" (percent escapes decoded twice, the second time only when
// that decodes cleanly) names a file by its absolute path or by its path
// inside an approved folder.
LinkDecision decideLink(std::string_view url, bool canOpenFiles,
                        const std::vector<std::filesystem::path>& approvedFolders);

// Whether an answer shows the target as a link at all: a web or mail
// address (core::isWebLink), or a file link ("workspace:" or an absolute
// path) that decideLink may open. Any other target is shown as its text, so
// it can be neither clicked nor copied as a link.
bool isShownAsLink(std::string_view url);

}  // namespace corvane::rendering
