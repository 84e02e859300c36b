#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "corvane/commands/child_process.h"
#include "corvane/git/git_runner.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::git::testsupport {

using corvane::testing::readFile;
using corvane::testing::writeFile;

// A work folder, a private runtime folder and a runner for them.
struct GitFixture {
  testing::TempDir temp;
  std::filesystem::path work;
  std::filesystem::path runtime;
  std::shared_ptr<GitSupportFolder> support;
  GitRunner runner;

  explicit GitFixture(bool allowFile = true, const std::string& host = "github.com") {
    work = std::filesystem::canonical(temp.path()) / "work";
    runtime = std::filesystem::canonical(temp.path()) / "runtime";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    support = std::make_shared<GitSupportFolder>(runtime, host);
    runner.installation = *GitInstallation::locate("/usr/bin");
    runner.support = support;
    runner.workspaceRoot = work.string();
    runner.allowFileProtocol = allowFile;
  }

  // Plain git outside the runner, for setting fixtures up.
  std::string plainGit(const std::filesystem::path& dir, const std::vector<std::string>& args) const {
    std::vector<std::string> all{"-c", "user.name=Fixture", "-c", "user.email=fixture@example.com",
                                 "-c", "init.defaultBranch=main", "-c", "protocol.file.allow=always"};
    all.insert(all.end(), args.begin(), args.end());
    const auto r = commands::ChildProcess::run(
        "/usr/bin/git", all,
        {{"PATH", "/usr/bin:/bin"}, {"HOME", support->home().string()}, {"GIT_CONFIG_NOSYSTEM", "1"},
         {"GIT_CONFIG_GLOBAL", "/dev/null"}},
        dir.string(), std::chrono::seconds(60));
    if (r.exitCode != 0) throw std::runtime_error("fixture git failed: " + r.stderrText);
    return r.stdoutText;
  }
};

}  // namespace corvane::git::testsupport
