#include "corvane/core/web_link.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::core {
namespace {

struct LinkCase {
  std::string target;
  bool web;
};

// Targets a model could write into an answer, and whether each may be a
// live link.
const LinkCase kLinkCases[] = {
    {"https://example.org/a?b=c#d", true},
    {"http://example.org", true},
    {"HTTPS://EXAMPLE.ORG", true},
    {"HtTp://example.org", true},
    {"mailto:a@b.org", true},
    {"MAILTO:a@b.org", true},
    {"https://例え.jp/パス", true},
    {"javascript:alert(1)", false},
    {"JaVaScRiPt:alert(1)", false},
    {" javascript:alert(1)", false},
    {"\tjavascript:alert(1)", false},
    {"java\tscript:alert(1)", false},
    {"java\nscript:alert(1)", false},
    {"java\rscript:alert(1)", false},
    {std::string("java\0script:alert(1)", 21), false},
    {"&#106;avascript:alert(1)", false},
    {"&#x6A;avascript:alert(1)", false},
    {"%6Aavascript:alert(1)", false},
    {"java%73cript:alert(1)", false},
    {"javascript%3Aalert(1)", false},
    {"vbscript:msgbox(1)", false},
    {"VBScript:msgbox(1)", false},
    {"data:text/html,<script>alert(1)</script>", false},
    {"data:text/html;base64,PHNjcmlwdD4=", false},
    {"file:///etc/passwd", false},
    {"FILE:///etc/passwd", false},
    {"ftp://example.org/x", false},
    {"ssh://host", false},
    {"vscode://open?x", false},
    {"httpx://example.org", false},
    {"https-evil:x", false},
    {"http", false},
    {"https:", false},
    {" https://example.org", false},
    {"https://example.org/a b", false},
    {"https://example.org/a?b=\"c\"", true},
    {"//example.org/x", false},
    {"/etc/passwd", false},
    {"docs/a.md", false},
    {"#anchor", false},
    {":https", false},
    {"", false},
};

TEST(WebLinkTest, OnlyWebAndMailAddressesAreLinks) {
  for (const LinkCase& c : kLinkCases) EXPECT_EQ(isWebLink(c.target), c.web) << '"' << c.target << '"';
}

// A link from outside input opens at once only where its text is its own
// web address; any other is confirmed with its target shown first.
TEST(WebLinkTest, OnlyALinkShownAsItsOwnWebAddressOpensWithoutAsking) {
  struct Case {
    const char* target;
    const char* text;
    bool direct;
  };
  const Case cases[] = {
      {"https://example.org/verslag", "https://example.org/verslag", true},
      {"https://example.org/verslag", "  https://example.org/verslag\n", true},
      {"http://www.example.org", "www.example.org", true},
      {"HTTPS://example.org", "HTTPS://example.org", true},
      // Text naming another place, or something else.
      {"https://evil.example/login", "https://school.example/login", false},
      {"https://evil.example/login", "het rooster", false},
      {"https://evil.example/", "https://evil.example", false},
      {"http://evil.example", "evil.example", false},
      {"https://www.example.org", "www.example.org", false},
      // A text the view does not know.
      {"https://example.org/verslag", "", false},
      // Not a web page: a mail link always asks; other schemes never open.
      {"mailto:docent@example.org", "mailto:docent@example.org", false},
      {"mailto:docent@example.org", "docent@example.org", false},
      {"file:///etc/passwd", "file:///etc/passwd", false},
      {"javascript:alert(1)", "javascript:alert(1)", false},
      {" https://example.org", " https://example.org", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opensWithoutAsking(c.target, c.text), c.direct) << '"' << c.target << "\" shown as \"" << c.text << '"';
  }
}

}  // namespace
}  // namespace corvane::core
