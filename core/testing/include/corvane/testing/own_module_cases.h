#pragma once

// Our own module libraries (the PDF engine, office drawing) are loaded from a
// folder on first use. These are the folders such a loader must turn down
// with its reason: nothing under the library's name, a file that is no
// library, another library without the entry point. Each module's test puts
// a case in place and checks its feature's own clear error.

#include <link.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "corvane/testing/file_text.h"

namespace corvane::testing {

struct MissingModule {
  std::string name;
  // Puts what the folder holds under the module's file name.
  std::function<void(const std::filesystem::path& library)> prepare;
  // Part of the reason the loader gives.
  std::string reason;
};

inline void PrintTo(const MissingModule& c, std::ostream* out) { *out << c.name; }

inline std::string missingModuleLabel(const ::testing::TestParamInfo<MissingModule>& named) {
  return named.param.name;
}

// `otherLibrary` is any real shared library without `entryPoint`.
inline std::vector<MissingModule> missingModuleCases(const std::string& entryPoint,
                                                     const std::filesystem::path& otherLibrary) {
  return {
      {"absent", [](const std::filesystem::path&) {}, "No such file"},
      {"notALibrary", [](const std::filesystem::path& library) { writeFile(library, std::string(200, 'x')); },
       "invalid ELF header"},
      {"noEntryPoint",
       [otherLibrary](const std::filesystem::path& library) {
         std::filesystem::create_symlink(otherLibrary, library);
       },
       "no entry point " + entryPoint},
  };
}

// Whether a library whose file name contains `part` is mapped in this process.
inline bool libraryMapped(const std::string& part) {
  struct Search {
    const std::string* part;
    bool found = false;
  } search{&part};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name != nullptr && std::string(info->dlpi_name).find(*s->part) != std::string::npos)
          s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

}  // namespace corvane::testing
