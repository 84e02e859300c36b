/*
 * Checks what a click on a link may do. decideLink takes the address, whether files can be opened
 * here, and the work folders, and answers with a kind and a target: open directly, open a file in
 * a work folder, or refuse. isShownAsLink looks at the address alone, so a link can be shown and
 * still be refused when clicked. The files are real ones in a temporary folder, because the answer
 * depends on what exists and where symbolic links lead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rendering/link_policy.h"

namespace corvane::rendering {
namespace {

namespace fs = std::filesystem;
using Kind = LinkDecision::Kind;

class LinkPolicy : public ::testing::Test {
 protected:
  // One file lies inside the work folder and one outside it, with a symbolic link from inside to
  // the outer one. Both files exist, so a refusal of the outer one is about its place.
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
  // The policy answers with the resolved path, and the temporary folder may itself lie behind a
  // symbolic link, so the expected path is resolved too. canonical throws unless the folder
  // exists.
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

// Targets that could run something once handed to the desktop, also when
// dressed up to look like something else: none opens, with files or without.
const char* const kTargetsThatOpenNothing[] = {
    "javascript:alert(1)",
    "JaVaScRiPt:alert(1)",
    " javascript:alert(1)",
    "java\tscript:alert(1)",
    "java\nscript:alert(1)",
    "&#106;avascript:alert(1)",
    "%6Aavascript:alert(1)",
    "javascript%3Aalert(1)",
    "vbscript:msgbox(1)",
    "data:text/html;base64,PHNjcmlwdD4=",
    "file:///etc/passwd",
    "FILE:///etc/passwd",
    " https://example.org",
    "ftp://example.org/x",
    "ssh://host",
    "vscode://open?x",
    "Workspace:/docs/a.md",
    " workspace:/docs/my%20notes.md",
};

TEST_F(LinkPolicy, OtherSchemesOpenNothing) {
  for (const char* url : kTargetsThatOpenNothing) {
    for (const bool canOpen : {true, false}) {
      const LinkDecision decision = decide(url, canOpen);
      EXPECT_EQ(decision.kind, Kind::Refuse) << url << " " << canOpen;
      // A refusal carries no target, so a caller that ignores the kind has no address to open.
      EXPECT_EQ(decision.target, "") << url;
    }
  }
}

// Being shown promises nothing about opening: /docs/a.md counts as a link here, yet is refused
// below when files cannot be opened.
TEST_F(LinkPolicy, OnlyWebMailAndFileLinksAreShownAsLinks) {
  for (const char* url : kTargetsThatOpenNothing) EXPECT_FALSE(isShownAsLink(url)) << url;
  for (const char* url : {"docs/my notes.md", "#anchor", ""}) EXPECT_FALSE(isShownAsLink(url)) << url;
  for (const char* url : {"https://example.org/a", "HTTP://example.org", "mailto:a@b.org", "workspace:/docs/a.md",
                          "/docs/a.md"})
    EXPECT_TRUE(isShownAsLink(url)) << url;
}

// The path after workspace: starts at the work folder, and %20 is decoded to a blank. With %2520
// the first pass gives %20 and the second the blank.
TEST_F(LinkPolicy, WorkspaceLinksOpenFilesInsideTheFolder) {
  EXPECT_EQ(decide("workspace:/docs/my%20notes.md"), (LinkDecision{Kind::OpenWorkspaceFile, inWork("/docs/my notes.md")}));
  // Twice encoded: decoded twice.
  EXPECT_EQ(decide("workspace:/docs/my%2520notes.md").kind, Kind::OpenWorkspaceFile);
  // A bare absolute path, inside the folder by its full path.
  EXPECT_EQ(decide(inWork("/docs/my%20notes.md")).kind, Kind::OpenWorkspaceFile);
}

TEST_F(LinkPolicy, RefusesWhatLeavesTheFolder) {
  EXPECT_EQ(decide("workspace:/../other/secret.txt").kind, Kind::Refuse);
  // %2e%2e decodes to "..", so the check has to come after decoding: two steps up from docs lead
  // out of work.
  EXPECT_EQ(decide("workspace:/docs/%2e%2e/%2e%2e/other/secret.txt").kind, Kind::Refuse);
  EXPECT_EQ(decide("workspace:/escape.txt").kind, Kind::Refuse);  // a symbolic link out
  EXPECT_EQ(decide((base_ / "other" / "secret.txt").string()).kind, Kind::Refuse);
  EXPECT_EQ(decide("workspace:/docs").kind, Kind::Refuse);  // a folder, not a file
  EXPECT_EQ(decide("workspace:/missing.md").kind, Kind::Refuse);
  // The file exists, but without a work folder there is nothing it could be inside.
  EXPECT_EQ(decideLink("workspace:/docs/my%20notes.md", true, {}).kind, Kind::Refuse);
}

// The first target does exist under the work folder, and is still refused for being relative.
TEST_F(LinkPolicy, RelativeLinksOpenNothing) {
  EXPECT_EQ(decide("docs/my notes.md").kind, Kind::Refuse);
  EXPECT_EQ(decide("#anchor").kind, Kind::Refuse);
}

TEST_F(LinkPolicy, WithoutFilesAPathOpensNothing) {
  // Not handed to the desktop as a file: URL either.
  EXPECT_EQ(decide("/docs/a.md", false), (LinkDecision{Kind::Refuse, {}}));
  // This file opens when canOpen is true, so the flag alone makes the difference.
  EXPECT_EQ(decide(inWork("/docs/my%20notes.md"), false), (LinkDecision{Kind::Refuse, {}}));
  EXPECT_EQ(decide("workspace:/docs/my%20notes.md", false), (LinkDecision{Kind::Refuse, {}}));
}

}  // namespace
}  // namespace corvane::rendering
