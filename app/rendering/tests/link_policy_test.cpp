#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rendering/link_policy.h"

namespace corvane::rendering {
namespace {

namespace fs = std::filesystem;
using Kind = LinkDecision::Kind;

class LinkPolicy : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("corvane-links-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "work" / "docs");
    fs::create_directories(base_ / "other");
    std::ofstream(base_ / "work" / "docs" / "my notes.md") << "x";
    std::ofstream(base_ / "other" / "secret.txt") << "x";
    fs::create_symlink(base_ / "other" / "secret.txt", base_ / "work" / "escape.txt");
    folders_ = {base_ / "work"};
  }
  void TearDown() override { fs::remove_all(base_); }

  LinkDecision decide(const std::string& url, bool canOpen = true) { return decideLink(url, canOpen, folders_); }
  std::string inWork(const std::string& rest) { return fs::canonical(base_ / "work").string() + rest; }

  fs::path base_;
  std::vector<fs::path> folders_;
};

TEST_F(LinkPolicy, WebAndMailOpenDirectlyEvenWithFiles) {
  EXPECT_EQ(decide("https://example.org/a").kind, Kind::OpenDirectly);
  EXPECT_EQ(decide("http://example.org").kind, Kind::OpenDirectly);
  EXPECT_EQ(decide("HTTPS://example.org").kind, Kind::OpenDirectly);
  EXPECT_EQ(decide("mailto:a@b.org").kind, Kind::OpenDirectly);
}

TEST_F(LinkPolicy, OtherSchemesAskFirst) {
  for (const char* url : {"file:///etc/passwd", "ssh://host", "vscode://open?x", "Workspace:/docs/a.md"}) {
    const LinkDecision decision = decide(url);
    EXPECT_EQ(decision.kind, Kind::AskFirst) << url;
    EXPECT_EQ(decision.target, url);
  }
}

TEST_F(LinkPolicy, WorkspaceLinksOpenFilesInsideTheFolder) {
  EXPECT_EQ(decide("workspace:/docs/my%20notes.md"), (LinkDecision{Kind::OpenWorkspaceFile, inWork("/docs/my notes.md")}));
  // Twice encoded: decoded twice.
  EXPECT_EQ(decide("workspace:/docs/my%2520notes.md").kind, Kind::OpenWorkspaceFile);
  // A bare absolute path, inside the folder by its full path.
  EXPECT_EQ(decide(inWork("/docs/my%20notes.md")).kind, Kind::OpenWorkspaceFile);
}

TEST_F(LinkPolicy, RefusesWhatLeavesTheFolder) {
  EXPECT_EQ(decide("workspace:/../other/secret.txt").kind, Kind::Refuse);
  EXPECT_EQ(decide("workspace:/docs/%2e%2e/%2e%2e/other/secret.txt").kind, Kind::Refuse);
  EXPECT_EQ(decide("workspace:/escape.txt").kind, Kind::Refuse);  // a symbolic link out
  EXPECT_EQ(decide((base_ / "other" / "secret.txt").string()).kind, Kind::Refuse);
  EXPECT_EQ(decide("workspace:/docs").kind, Kind::Refuse);  // a folder, not a file
  EXPECT_EQ(decide("workspace:/missing.md").kind, Kind::Refuse);
  EXPECT_EQ(decideLink("workspace:/docs/my%20notes.md", true, {}).kind, Kind::Refuse);
}

TEST_F(LinkPolicy, RelativeLinksOpenNothing) {
  EXPECT_EQ(decide("docs/my notes.md").kind, Kind::Refuse);
  EXPECT_EQ(decide("#anchor").kind, Kind::Refuse);
}

TEST_F(LinkPolicy, WithoutFilesAPathAsksFirst) {
  const LinkDecision decision = decide("/docs/a.md", false);
  EXPECT_EQ(decision.kind, Kind::AskFirst);
  EXPECT_EQ(decision.target, "file:///docs/a.md");
}

}  // namespace
}  // namespace corvane::rendering
