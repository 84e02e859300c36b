#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/files/file_backend.h"
#include "corvane/files/root_policy.h"

// Where a tool's path leads and how its file is opened for reading: one rule
// for the run's tools and for a work folder outside any run. Nothing here
// binds ICU: the caller says how two names compare.
namespace corvane::files::detail {

// "/" followed by the components joined with "/"; "/" for none.
std::string joinedComponents(const std::vector<std::string>& components);

// The path's components below the work folder `root` (given also in its
// real spelling when that differs), refusing a path that is not absolute
// there or climbs out. `root` null: the path's own components.
std::vector<std::string> componentsUnder(std::string_view path, const std::filesystem::path* root);

// Whether two names are one name.
using NameEquivalence = bool (*)(std::string_view, std::string_view);

// The location of the components in the work folder `root` with the
// project folders `mounts`: the run's virtual files under their top-level
// names, a project folder under "/project-folders/<name>/", the disk
// otherwise. Throws ToolFailure for an unknown project folder.
FileBackend::Location locationUnder(const std::vector<std::string>& components, const std::filesystem::path& root,
                                    const std::map<std::string, std::filesystem::path>& mounts,
                                    NameEquivalence sameName);

// Opens a disk location's file for reading (see file_opening.cpp); `real`
// and `status` describe what was opened. Throws ToolFailure.
FileDescriptor openForReading(const std::string& path, const FileBackend::Location& where, std::string& real,
                              struct ::stat& status);

}  // namespace corvane::files::detail
