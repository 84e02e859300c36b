#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>

#include "../office_test_files.h"

namespace corvane::office::testing {

// A folder in the temp folder, removed with everything in it when the
// object goes.
class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("writers-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path file(const std::string& name, const std::string& bytes) const {
    const auto p = path_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a shell command of the test's own making (paths from TempFolder),
// with its output and exit status.
inline CommandResult run(const std::string& command) {
  CommandResult result;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return result;
}

inline bool haveCommand(const std::string& name) { return run("command -v " + name + " >/dev/null").status == 0; }

#ifdef WRITERS_TEST_DATA
inline std::string writersData(const std::string& name) { return readFile(std::string(WRITERS_TEST_DATA) + "/" + name); }

#endif

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

#ifdef WRITERS_SCREENSHOTS

// Where the tests leave pictures of rendered pages for a person to look at.
inline std::filesystem::path screenshotFolder() {
  std::filesystem::path p(WRITERS_SCREENSHOTS);
  std::filesystem::create_directories(p);
  return p;
}

// Draws `pdf`'s pages with `pdftoppm` (its `options` beside "-png") as
// <name>-<page>.png in the screenshot folder and returns the first page's
// bytes. The pages are drawn in a folder of their own and each moved in
// whole, so a copy of the test running at the same time never reads or
// removes another's picture half made.
inline std::string shootPages(const std::filesystem::path& pdf, const std::string& name, const std::string& options) {
  const TempFolder drawn;
  run("pdftoppm -png " + options + " " + quoted(pdf) + " " + quoted(drawn.path() / name));
  const std::string first = readFile((drawn.path() / (name + "-1.png")).string());
  const std::string mine = drawn.path().filename().string();
  for (const auto& page : std::filesystem::directory_iterator(drawn.path())) {
    // Copied beside its place first: the rename into it is one step.
    const auto beside = screenshotFolder() / ("." + page.path().filename().string() + "." + mine);
    std::error_code ec;
    std::filesystem::copy_file(page.path(), beside, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(beside, screenshotFolder() / page.path().filename(), ec);
  }
  return first;
}
#endif

}  // namespace corvane::office::testing
