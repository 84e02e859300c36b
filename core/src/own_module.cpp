/*
 * Loads a module into the process, finds an entry point in it, and lists folders to look for
 * modules in.
 */
#include "corvane/core/own_module.h"

#include <dlfcn.h>

#include <system_error>

namespace corvane::core {

void* detail::ownModuleEntry(const std::string& path, const char* entry, std::string& problem) {
  // RTLD_NODELETE keeps the module mapped, so the entry stays valid though the handle is dropped.
  // RTLD_NOW makes unresolved functions fail here, not at a later call.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    const char* why = ::dlerror();
    problem = why != nullptr ? why : path + ": cannot be loaded";
    return nullptr;
  }
  void* found = ::dlsym(library, entry);
  if (found == nullptr) problem = path + ": no entry point " + entry;
  return found;
}

std::vector<std::filesystem::path> ownModuleFolders(const char* buildFolder) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) folders.push_back(executable.parent_path());
  if (buildFolder != nullptr) folders.emplace_back(buildFolder);
  return folders;
}

}  // namespace corvane::core
