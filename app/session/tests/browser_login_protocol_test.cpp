/*
 * Checks the text side of the browser sign-in without opening a socket: making tokens and
 * challenges, normalising origins, building the page address, and turning a raw request into a
 * reply. The decide() cases tie these together, since a request is judged against the expected
 * state and, when that matches, answered with a redirect built from the origin.
 */
#include "session/browser_login_protocol.h"

#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace corvane::app::session::browser_login {
namespace {

// Repeated letters give a state of the same 43-character length as a real token, while keeping the
// expected strings predictable.
const std::string kState(43, 's');
const std::string kOrigin = "https://web.example";

TEST(BrowserLoginProtocolTest, TokensAndChallenge) {
  // 43 characters is what 32 bytes take in unpadded base64url: 256 bits at 6 bits each, rounded
  // up.
  const std::regex shape("^[A-Za-z0-9_-]{43}$");
  const auto a = randomToken();
  EXPECT_TRUE(std::regex_match(a, shape));
  EXPECT_NE(a, randomToken());
  // RFC 7636 appendix B.
  EXPECT_EQ(codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(BrowserLoginProtocolTest, Origins) {
  // A null `out` means the origin must be refused. Accepted ones lose path, query and fragment,
  // get a lower-case scheme and keep the host's capitals. Plain http passes only for the loopback
  // hosts listed here; example.com over http does not.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"https://Web.Example/path?q=1#f", "https://Web.Example"},
               {"HTTPS://web.example:8443/x", "https://web.example:8443"},
               {"http://localhost:5000", "http://localhost:5000"},
               {"http://127.0.0.1", "http://127.0.0.1"},
               {"http://[::1]:80", "http://[::1]:80"},
               {"http://example.com", nullptr},
               {"ftp://example.com", nullptr},
               {"not a url", nullptr},
               {"https://", nullptr}};
  for (const auto& c : cases) {
    const auto normalized = normalizedOrigin(c.in);
    if (c.out == nullptr) EXPECT_FALSE(normalized) << c.in;
    else EXPECT_EQ(normalized.value_or("<none>"), c.out) << c.in;
  }
}

TEST(BrowserLoginProtocolTest, LongOriginsAreReadWithoutOverflowingTheStack) {
  // One mebibyte per part, enough to exhaust the stack of a matcher that recurses per character.
  // The cases also fix the port rules: "0443" becomes 443, 65535 is accepted, 65536 is refused,
  // and a million nines must be refused without overflowing a number.
  constexpr std::size_t kLong = 1 << 20;
  const std::string longName(kLong, 'a');
  const struct {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"https://" + longName, "https://" + longName},
      {"https://web.example/" + longName, "https://web.example"},
      {"https://web.example:0443?" + longName, "https://web.example:443"},
      {"http://[::1]#" + longName, "http://[::1]"},
      {"https://web.example/" + longName + "\n", std::nullopt},
      {"https://web.example:" + longName, std::nullopt},
      {"https://web.example:" + std::string(kLong, '9'), std::nullopt},
      {"https://web.example:65536", std::nullopt},
      {"http://localhost:65535/" + longName, "http://localhost:65535"},
      {longName + "://web.example", std::nullopt},
  };
  // Prints just the first 24 characters on failure, as an input can be over a million long.
  for (const auto& c : cases) EXPECT_EQ(normalizedOrigin(c.in), c.out) << c.in.substr(0, 24);
}

TEST(BrowserLoginProtocolTest, ConstantTimeEquals) {
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
  // Two empty strings count as unequal, so an absent secret on both sides can never pass as a
  // match.
  EXPECT_FALSE(constantTimeEquals("", ""));
}

TEST(BrowserLoginProtocolTest, PageAddress) {
  // The tenant is trimmed before it goes into the address; one that is only blanks is left out
  // entirely, as the next check shows.
  EXPECT_EQ(signInPageURL("https://w.example", 5123, "S", "C", std::string("  lokaal\t")),
            "https://w.example/desktop-koppelen?port=5123&state=S&challenge=C&tenant=lokaal");
  EXPECT_EQ(signInPageURL("https://w.example", 1, "S", "C", std::string("   ")),
            "https://w.example/desktop-koppelen?port=1&state=S&challenge=C");
}

// Compared byte for byte, including the closing blank line. Location is present only on the
// redirect and comes after the common headers.
TEST(BrowserLoginProtocolTest, RepliesAreExact) {
  EXPECT_EQ(reply(Status::notFound),
            "HTTP/1.1 404 Not Found\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(reply(Status::badRequest),
            "HTTP/1.1 400 Bad Request\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(reply(Status::found, "https://w/desktop-koppelen?status=done"),
            "HTTP/1.1 302 Found\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n"
            "Location: https://w/desktop-koppelen?status=done\r\n\r\n");
}

// An empty `expected` means no state is being awaited, and an empty `location` means the reply is
// no redirect.
struct RequestCase {
  std::string request;
  std::optional<std::string> expected;
  Status status;
  const char* location;
  bool hasCode;
};

class DecideTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(DecideTest, Decides) {
  const auto& c = GetParam();
  const auto decision = decide(c.request, c.expected, kOrigin);
  EXPECT_EQ(decision.status, c.status) << c.request;
  EXPECT_EQ(decision.location, c.location) << c.request;
  EXPECT_EQ(decision.code.has_value(), c.hasCode) << c.request;
  // Only a redirect ends the wait, whether it reports done or cancelled. Stray requests answered
  // with 404 or 400 leave the listener open for the real callback.
  EXPECT_EQ(decision.endsWait, c.status == Status::found);
}

const std::string kCode(43, 'C');
// The checks run in order: method and path (404), then state (400), then code. A wrong last
// character in the state gives 400 even with a good code, while a matching state with a bad code
// gives a "cancelled" redirect. "%2B" stands for "+", which would complete 43 characters but lies
// outside the token alphabet. The last case is accepted: 21 + 2 + 20 = 43 valid characters, with
// extra spaces after GET allowed.
INSTANTIATE_TEST_SUITE_P(
    Requests, DecideTest,
    ::testing::Values(
        RequestCase{"GET /other HTTP/1.1\r\n\r\n", kState, Status::notFound, "", false},
        RequestCase{"POST /callback?state=" + kState + " HTTP/1.1\r\n\r\n", kState, Status::notFound, "", false},
        RequestCase{"get /callback?state=" + kState + " HTTP/1.1\r\n\r\n", kState, Status::notFound, "", false},
        RequestCase{"", kState, Status::notFound, "", false},
        RequestCase{"GET /callback?state=" + kState.substr(0, 42) + "t&code=" + kCode + " HTTP/1.1\r\n", kState,
                    Status::badRequest, "", false},
        RequestCase{"GET /callback?code=" + kCode + " HTTP/1.1\r\n", kState, Status::badRequest, "", false},
        RequestCase{"GET /callback?state=" + kState + "&code=" + kCode + " HTTP/1.1\r\n", std::nullopt,
                    Status::badRequest, "", false},
        RequestCase{"GET /callback?state=" + kState + "&code=abc HTTP/1.1\r\n", kState, Status::found,
                    "https://web.example/desktop-koppelen?status=cancelled", false},
        RequestCase{"GET /callback?state=" + kState + "&code=" + kCode + "D HTTP/1.1\r\n", kState, Status::found,
                    "https://web.example/desktop-koppelen?status=cancelled", false},
        RequestCase{"GET /callback?state=" + kState + "&code=" + kCode.substr(0, 42) + "%2B HTTP/1.1\r\n", kState,
                    Status::found, "https://web.example/desktop-koppelen?status=cancelled", false},
        RequestCase{"GET   /callback?state=" + kState + "&code=" + std::string(21, 'a') + "-_" + std::string(20, '9') +
                        " HTTP/1.1\r\nHost: x\r\n\r\n",
                    kState, Status::found, "https://web.example/desktop-koppelen?status=done", true}));

}  // namespace
}  // namespace corvane::app::session::browser_login
