#pragma once

#include <optional>
#include <string>

namespace corvane::agent {
class RuntimeStore;
}

namespace corvane::workspace {

// Why a folder may not become a work folder, as a sentence for the user;
// none when it may. Approval hands the agent's file tools the whole tree,
// so the root of the disk, the home folder itself and the top system
// folders (/etc, /usr, /bin, /boot, /dev, /proc, /sys, /var, /root) are
// refused; folders inside them (a project under /var/www) stay allowed.
// `path` is a canonical path; `home` the user's home folder (none when
// unknown).
std::optional<std::string> workFolderRefusal(const std::string& path, const std::optional<std::string>& home);

// The user's home folder from $HOME, canonical; none when unset.
std::optional<std::string> homeFolder();

// Canonicalises, checks the refusal rules, then approves through the store;
// returns the canonical path. Throws agent::ProjectError with the refusal's
// message.
std::string approveWorkFolder(agent::RuntimeStore& store, const std::string& path,
                              const std::optional<std::string>& home = homeFolder());

}  // namespace corvane::workspace
