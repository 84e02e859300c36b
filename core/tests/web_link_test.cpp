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

}  // namespace
}  // namespace corvane::core
