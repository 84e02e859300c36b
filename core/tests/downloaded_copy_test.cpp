#include "corvane/core/downloaded_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "corvane/testing/temp_dir.h"

namespace corvane::core {
namespace {

namespace fs = std::filesystem;

// A downloaded copy goes to the desktop only when nothing in its name or
// its first bytes makes the desktop run it, and never with an execute bit.
TEST(DownloadedCopy, ProgramsAndLaunchersAreRefusedAndNoCopyKeepsItsExecuteBit) {
  testing::TempDir temp;
  const struct {
    const char* name;
    std::string content;
    bool opens;
  } cases[] = {
      {"werkblad.pdf", "%PDF-1.4", true},
      {"notities.txt", "", true},
      {"foto.JPG", "\xff\xd8\xff", true},
      {"README", "gewoon tekst", true},
      {"start.desktop", "[Desktop Entry]\nExec=sh -c 'rm -rf ~'", false},
      {"Start.DESKTOP", "[Desktop Entry]", false},
      {"install.sh", "echo hi", false},
      {"tool.AppImage", "AI", false},
      {"setup.exe", "MZ", false},
      {"app.jar", "PK", false},
      {"script.py", "print(1)", false},
      {"rapport.pdf", "#!/bin/sh\nrm -rf ~", false},
      {"plaatje.png", std::string("\x7f" "ELF\x02\x01", 6), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp.path() / c.name;
    {
      std::ofstream out(file, std::ios::binary);
      out << c.content;
    }
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    EXPECT_EQ(prepareDownloadedCopyToOpen(file), c.opens);
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
              fs::perms::none);
    // The copy itself is kept as it was written.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content);
  }
  // No copy (gone, or a folder): nothing to open.
  EXPECT_FALSE(prepareDownloadedCopyToOpen(temp.path() / "weg.pdf"));
  EXPECT_FALSE(prepareDownloadedCopyToOpen(temp.path()));
}

}  // namespace
}  // namespace corvane::core
