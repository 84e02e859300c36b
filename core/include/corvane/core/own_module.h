#pragma once

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::core {

// A module library of our own (built with the program, holding code that
// binds large system libraries), loaded on first use instead of at start.
// Unlike a system library it is opened by its full path: beside the
// executable first, then in the build's folder. It has one C entry point
// returning a plain table of functions; a table from another build is
// refused by its version.
template <class Table>
struct OwnModuleLoad {
  const Table* table = nullptr;
  // Why no table was found (the last folder's reason), when none was.
  std::string problem;
};

namespace detail {
// Opens `path` (never unloaded: what such libraries set up, GLib's types or
// OpenSSL's global state, cannot be) and finds `entry`; nullptr with
// `problem` set when either fails.
void* ownModuleEntry(const std::string& path, const char* entry, std::string& problem);
}  // namespace detail

// Loads `library` from the first of `folders` that has a usable one.
// `mismatch(table)` (table may be null) says why a table is not the one this
// program needs, or nothing when it is.
template <class Table, class Mismatch>
OwnModuleLoad<Table> loadOwnModule(const std::vector<std::filesystem::path>& folders, std::string_view library,
                                   const char* entryName, Mismatch mismatch) {
  OwnModuleLoad<Table> loaded;
  loaded.problem = std::string(library) + " not found";
  for (const auto& folder : folders) {
    const std::string path = (folder / library).string();
    void* found = detail::ownModuleEntry(path, entryName, loaded.problem);
    if (found == nullptr) continue;
    using Entry = const Table* (*)();
    Entry entry = nullptr;
    static_assert(sizeof found == sizeof entry);
    std::memcpy(&entry, &found, sizeof entry);
    const Table* table = entry();
    if (const std::optional<std::string> why = mismatch(table)) {
      loaded.problem = path + ": " + *why;
      continue;
    }
    loaded.table = table;
    loaded.problem.clear();
    return loaded;
  }
  return loaded;
}

// Where our module libraries are looked for: the executable's folder, then
// `buildFolder` when there is one (tests and runs from the build tree).
std::vector<std::filesystem::path> ownModuleFolders(const char* buildFolder);

}  // namespace corvane::core
