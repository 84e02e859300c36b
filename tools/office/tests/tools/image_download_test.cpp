/*
 * Checks the rules for saving an image from the internet: https only, no local address at any hop,
 * a limit on redirects and a cap on the size. The address and URL tests work on strings alone, the
 * download tests play back scripted answers, and the fetchOnce tests use sockets on this machine.
 * ImageFetchResponse joins the two layers: fetchOnce makes one request and hands back status,
 * location and body, and download judges these and asks for the next hop. Loopback is itself
 * refused, so a test that needs a real answer puts its own resolver and address check in
 * ImageFetchSettings.
 */
#include "corvane/office/tools/image_download.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "corvane/core/http_client.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/testing/loopback_http_server.h"

namespace corvane::office {
namespace {

// Also the answer for a name that resolves to nothing, not just for one that resolves to a local
// address.
const std::string localMessage = "Afbeeldingen van het lokale netwerk kunnen niet worden opgeslagen.";
const std::string httpsOnly = "Alleen https-afbeeldingen van het internet kunnen worden opgeslagen.";
const std::string tooLarge = "De afbeelding is groter dan 15 MB.";

// Turns a refusal into its text so that it can be compared in one line. Only ToolsOfficeError is
// caught; another exception passes through and fails the test. The text returned when nothing is
// thrown equals none of the messages, so a call that wrongly succeeds fails the comparison too.
template <typename Call>
std::string refusal(Call&& call) {
  try {
    call();
  } catch (const ToolsOfficeError& error) {
    return error.message();
  }
  return "(no refusal)";
}

struct AddressCase {
  const char* host;
  bool refused;
};

class PrivateAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PrivateAddressTest, JudgesTheLiteral) {
  EXPECT_EQ(ImageDownload::isPrivateAddress(GetParam().host), GetParam().refused)
      << GetParam().host;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PrivateAddressTest,
    ::testing::Values(
        AddressCase{"127.0.0.1", true}, AddressCase{"10.1.2.3", true},
        AddressCase{"0.0.0.0", true}, AddressCase{"100.64.0.1", true},
        AddressCase{"100.127.255.255", true}, AddressCase{"100.128.0.1", false},
        AddressCase{"169.254.169.254", true}, AddressCase{"172.16.0.1", true},
        AddressCase{"172.31.0.1", true}, AddressCase{"172.32.0.1", false},
        AddressCase{"192.168.1.1", true}, AddressCase{"192.0.2.1", true},
        AddressCase{"198.18.0.1", true}, AddressCase{"198.19.1.1", true},
        AddressCase{"198.20.0.1", false}, AddressCase{"224.0.0.1", true},
        AddressCase{"255.255.255.255", true}, AddressCase{"8.8.8.8", false},
        AddressCase{"::", true}, AddressCase{"::1", true}, AddressCase{"0:0:0:0:0:0:0:1", true},
        AddressCase{"fd00::1", true}, AddressCase{"fc00::1", true}, AddressCase{"fe80::1", true},
        AddressCase{"fe80::1%eth0", true}, AddressCase{"FEBF::1", true},
        AddressCase{"fec0::1", true}, AddressCase{"feff::1", true}, AddressCase{"ff02::1", true},
        AddressCase{"::ffff:192.168.1.1", true}, AddressCase{"::ffff:127.0.0.1", true},
        AddressCase{"::ffff:7f00:1", true}, AddressCase{"::ffff:a00:1", true},
        AddressCase{"::ffff:808:808", false}, AddressCase{"::127.0.0.1", true},
        AddressCase{"::8.8.8.8", true}, AddressCase{"64:ff9b::7f00:1", true},
        AddressCase{"64:ff9b::808:808", true}, AddressCase{"2002:7f00:1::1", true},
        AddressCase{"2001:db8::1", false}, AddressCase{"2606:4700::1111", false},
        AddressCase{"example.com", false}, AddressCase{"1.2.3", false},
        AddressCase{"10.x.0.1", false}));

TEST(ImageDownloadUrl, AcceptsOnlyHttpsWithAHostAndNoUser) {
  EXPECT_NO_THROW(ImageDownload::validatedUrl("https://images.example/cat.png"));
  EXPECT_EQ(refusal([] { ImageDownload::validatedUrl("http://images.example/cat.png"); }),
            httpsOnly);
  // A user name in the URL gets the same message as a wrong scheme, even though the scheme here is
  // right.
  EXPECT_EQ(refusal([] { ImageDownload::validatedUrl("https://u:p@images.example/a.png"); }),
            httpsOnly);
  EXPECT_EQ(refusal([] { ImageDownload::validatedUrl("ftp://images.example/a.png"); }), httpsOnly);
  EXPECT_EQ(refusal([] { ImageDownload::validatedUrl("not a url"); }),
            "Ongeldige afbeeldings-URL.");
}

TEST(ImageDownloadUrl, RefusesLocalHostsBeforeAnyLookup) {
  for (const char* url : {"https://127.0.0.1/a.png", "https://[::1]/a.png",
                          "https://LOCALHOST/a.png", "https://10.1.2.3/a.png",
                          "https://0.0.0.0/a.png", "https://[::ffff:192.168.1.1]/a.png",
                          "https://[fec0::1]/a.png", "https://[64:ff9b::a00:1]/a.png"}) {
    // Each URL has https and a host and so passes validatedUrl. The expected message can then come
    // only from rejectLocalHost, which is given the validated result.
    EXPECT_EQ(refusal([&] { ImageDownload::rejectLocalHost(ImageDownload::validatedUrl(url)); }),
              localMessage)
        << url;
  }
  EXPECT_NO_THROW(ImageDownload::rejectLocalHost("https://[2001:db8::1]/a.png"));
}

// A fetch that plays back answers and records the URLs it was asked for.
struct ScriptedFetch {
  std::vector<ImageFetchResponse> answers;
  std::vector<std::string> asked;
  // The returned function holds a pointer to this object, so the ScriptedFetch must stay alive and
  // in place while a download uses it.
  ImageFetch function() {
    return [this](const std::string& url, std::stop_token) {
      asked.push_back(url);
      // The URL is recorded first, so asked.size() already counts this request and request n gets
      // answers[n - 1]. One request too many throws a runtime_error, which the tests do not catch
      // as a refusal, so it cannot pass for one.
      if (asked.size() > answers.size()) throw std::runtime_error("unexpected request");
      return answers[asked.size() - 1];
    };
  }
};

ImageFetchResponse redirectTo(std::string location) { return {302, std::move(location), {}}; }

// One scripted download. The number of requests matters as much as the outcome: a redirect to a
// refused address must be turned down before that address is asked for, so toLoopback stops at 1.
struct DownloadCase {
  const char* name;
  std::vector<ImageFetchResponse> answers;
  std::string expected;  // the body, or the refusal
  bool refused;
  std::size_t requests;
};

class DownloadTest : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadTest, FollowsAndJudges) {
  ScriptedFetch fetch{GetParam().answers, {}};
  std::string outcome;
  bool refused = false;
  try {
    outcome = ImageDownload::download("https://images.example/start.png", fetch.function());
  } catch (const ToolsOfficeError& error) {
    outcome = error.message();
    refused = true;
  }
  // Body and refusal text both land in outcome, so this flag is what tells them apart.
  EXPECT_EQ(refused, GetParam().refused);
  // EXPECT_EQ would print both strings on a failure, and for exactCap that is a body of
  // maxImageBytes. The comparison is done by hand and only the first 200 characters are shown.
  EXPECT_TRUE(outcome == GetParam().expected) << outcome.substr(0, 200);
  EXPECT_EQ(fetch.asked.size(), GetParam().requests);
}

// The largest body that must still pass; one more byte makes the overCap case.
const std::string exactCap(ImageDownload::maxImageBytes, 'x');

// Three redirects and the image take 4 requests. In fourthRedirect the fourth answer is a redirect
// again, so the download stops after 4 requests and /e is never asked for. The scheme and address
// rules apply to a redirect target as they do to the first URL. overCap shows that download checks
// the size itself, since the scripted fetch sets no limit.
INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadTest,
    ::testing::Values(
        DownloadCase{"ok", {{200, {}, "png"}}, "png", false, 1},
        DownloadCase{"threeRedirects",
                     {redirectTo("/b"), redirectTo("/c"), redirectTo("/d"), {200, {}, "png"}},
                     "png", false, 4},
        DownloadCase{"fourthRedirect",
                     {redirectTo("/b"), redirectTo("/c"), redirectTo("/d"), redirectTo("/e")},
                     "Te veel doorverwijzingen.", true, 4},
        DownloadCase{"toHttp", {redirectTo("http://images.example/x")}, httpsOnly, true, 1},
        DownloadCase{"toLoopback", {redirectTo("https://127.0.0.1/x")}, localMessage, true, 1},
        DownloadCase{"toMappedHex", {redirectTo("https://[::ffff:7f00:1]/x")}, localMessage,
                     true, 1},
        DownloadCase{"noLocation", {{302, std::nullopt, {}}},
                     "De afbeelding kon niet worden gedownload.", true, 1},
        DownloadCase{"notFound", {{404, {}, "gone"}},
                     "De afbeelding kon niet worden gedownload (404).", true, 1},
        DownloadCase{"notHttp", {{0, {}, "?"}}, "De afbeelding kon niet worden gedownload (0).",
                     true, 1},
        DownloadCase{"exactCap", {{200, {}, exactCap}}, exactCap, false, 1},
        DownloadCase{"overCap", {{200, {}, exactCap + "y"}}, tooLarge, true, 1}),
    [](const ::testing::TestParamInfo<DownloadCase>& answer) {
      return std::string(answer.param.name);
    });

TEST(ImageDownloadRedirect, ResolvesARelativeLocationAgainstTheCurrentUrl) {
  // The location is resolved against /dir/a.png: a.png drops off, ".." leaves dir, and
  // /other/b.png remains on the same host.
  ScriptedFetch fetch{{redirectTo("../other/b.png"), {200, {}, "png"}}, {}};
  EXPECT_EQ(ImageDownload::download("https://images.example/dir/a.png", fetch.function()), "png");
  // An ASSERT, because the next line reads asked[1] and would run past the end if no second
  // request was made.
  ASSERT_EQ(fetch.asked.size(), 2u);
  EXPECT_EQ(fetch.asked[1], "https://images.example/other/b.png");
}

// A listening socket on ::1 that can tell whether anyone connected.
class Ipv6Listener {
 public:
  // Without IPv6 on the machine one of these calls fails and port() stays 0, which tells the test
  // to skip this part. A socket that was opened but not bound is still closed by the destructor.
  Ipv6Listener() {
    fd_ = socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 4) != 0) {
      return;
    }
    // The address was bound with port 0, which lets the kernel pick a free port. getsockname reads
    // back the chosen one, in network byte order.
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin6_port);
  }
  ~Ipv6Listener() {
    if (fd_ >= 0) close(fd_);
  }
  std::uint16_t port() const { return port_; }
  // A connect that happened has completed in the kernel by the time the
  // client call returned, so a non-blocking accept sees it.
  bool anyoneConnected() {
    // The socket is non-blocking, so with nobody waiting accept returns -1 at once instead of
    // hanging the test. A connection that is found is taken from the queue, so a second call would
    // not report it again.
    const int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return false;
    close(client);
    return true;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

TEST(ImageFetchOnce, RefusesLoopbackServersWithoutConnecting) {
  corvane::testing::LoopbackServer server;
  server.setFallback(corvane::testing::LoopbackServer::respond(200, "png"));
  Ipv6Listener v6;
  core::HttpClient client;
  ImageFetchSettings plainHttp;
  // With http allowed as well, the plain server URL cannot be refused for its scheme, and the
  // message has to come from the address check.
  plainHttp.schemes = "http,https";
  const std::string v4 = "https://127.0.0.1:" + std::to_string(server.port()) + "/a.png";
  EXPECT_EQ(refusal([&] { ImageDownload::fetchOnce(client, v4, {}, plainHttp); }), localMessage);
  EXPECT_EQ(refusal([&] { ImageDownload::fetchOnce(client, server.url("/a.png"), {}, plainHttp); }),
            localMessage);
  EXPECT_EQ(server.requestCount(), 0u);
  if (v6.port() != 0) {
    const std::string url = "https://[::1]:" + std::to_string(v6.port()) + "/a.png";
    EXPECT_EQ(refusal([&] { ImageDownload::fetchOnce(client, url, {}, plainHttp); }),
              localMessage);
    // This listener speaks no HTTP and counts no requests; it notices a bare connect, so the
    // refusal must come before the socket is opened.
    EXPECT_FALSE(v6.anyoneConnected());
  }
}

TEST(ImageFetchOnce, RefusesANameWithAnyLocalAnswerOrNone) {
  core::HttpClient client;
  for (const std::vector<std::string>& answer :
       {std::vector<std::string>{"127.0.0.1"}, std::vector<std::string>{"8.8.8.8", "10.0.0.5"},
        std::vector<std::string>{"2606:4700::1111", "::1"}, std::vector<std::string>{}}) {
    ImageFetchSettings settings;
    // The stub keeps these cases away from real DNS. It refers to answer, which lives as long as
    // this turn of the loop and so through the call.
    settings.resolve = [&](const std::string&) { return answer; };
    EXPECT_EQ(refusal([&] {
                ImageDownload::fetchOnce(client, "https://images.example/a.png", {}, settings);
              }),
              localMessage);
  }
}

// The stub resolver answers the check with the address it allows and any
// later lookup with another one: the request must reach the checked address,
// with the name looked up once.
TEST(ImageFetchOnce, ConnectsOnlyToTheCheckedAddress) {
  corvane::testing::LoopbackServer server;
  server.setFallback(corvane::testing::LoopbackServer::respond(200, "png-bytes",
                                                      {{"Content-Type", "image/png"}}));
  std::atomic<int> lookups = 0;
  ImageFetchSettings settings;
  settings.schemes = "http";
  settings.resolve = [&](const std::string& host) {
    EXPECT_EQ(host, "rebind.test");
    return std::vector<std::string>{lookups++ == 0 ? "127.0.0.1" : "192.0.2.1"};
  };
  // The test's check lets its own loopback server through and nothing else.
  settings.isRefused = [](std::string_view address) {
    return address != "127.0.0.1" && ImageDownload::isPrivateAddress(address);
  };
  core::HttpClient client;
  const std::string url = "http://rebind.test:" + std::to_string(server.port()) + "/a.png";
  const ImageFetchResponse response = ImageDownload::fetchOnce(client, url, {}, settings);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "png-bytes");
  EXPECT_EQ(lookups.load(), 1);
  ASSERT_EQ(server.requestCount(), 1u);
  // The connection goes to the checked address, but the Host header still carries the name and
  // port from the URL, which a server with several sites needs.
  EXPECT_EQ(server.requests()[0].header("Host").value_or(""),
            "rebind.test:" + std::to_string(server.port()));
  EXPECT_EQ(server.requests()[0].header("Accept").value_or(""), "image/*");
  // Built from the current brand instead of a fixed text, so the test holds for whichever brand is
  // built.
  EXPECT_EQ(server.requests()[0].header("User-Agent").value_or(""),
            std::string(foundation::appTitle(foundation::currentDesktopBrand())) + "-Desktop");
}

class LoopbackFetch : public ::testing::Test {
 protected:
  ImageFetchResponse fetch(const std::string& path) {
    ImageFetchSettings settings;
    settings.schemes = "http";
    settings.resolve = [](const std::string&) { return std::vector<std::string>{"127.0.0.1"}; };
    settings.isRefused = [](std::string_view address) {
      return address != "127.0.0.1" && ImageDownload::isPrivateAddress(address);
    };
    return ImageDownload::fetchOnce(
        client_, "http://images.test:" + std::to_string(server_.port()) + path, {}, settings);
  }
  corvane::testing::LoopbackServer server_;
  core::HttpClient client_;
};

TEST_F(LoopbackFetch, HandsARedirectBackWithoutFollowing) {
  server_.route("GET", "/r", corvane::testing::LoopbackServer::respond(302, "moved", {{"Location", "/b"}}));
  const ImageFetchResponse response = fetch("/r");
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.location.value_or(""), "/b");
  // The server did send "moved", but the body of a redirect is not handed on. The location is
  // returned as it was sent, still relative, because resolving it is the work of download.
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(server_.requestCount(), 1u);
}

TEST_F(LoopbackFetch, EnforcesTheSizeCap) {
  server_.route("GET", "/exact",
                corvane::testing::LoopbackServer::respond(200, std::string(ImageDownload::maxImageBytes, 'x')));
  server_.route("GET", "/over", corvane::testing::LoopbackServer::respond(
                                    200, std::string(ImageDownload::maxImageBytes + 1, 'x')));
  // Declares 20 MB and sends almost nothing: refused on the head alone.
  const auto declared = [](const corvane::testing::LoopbackRequest&, corvane::testing::LoopbackResponseWriter& w) {
    // writeRaw lets the header claim 20971520 bytes, which is 20 x 1024 x 1024 and above the 15 MB
    // cap, while two are sent. The status is 404, yet the size refusal is expected, so the
    // declared length is judged whatever the status.
    w.writeRaw("HTTP/1.1 404 Not Found\r\nContent-Length: 20971520\r\n\r\nxx");
    w.closeConnection();
  };
  server_.route("GET", "/declared", declared);
  // The cap itself is allowed: a body of exactly maxImageBytes arrives whole, and one byte more is
  // refused.
  EXPECT_EQ(fetch("/exact").body.size(), ImageDownload::maxImageBytes);
  EXPECT_EQ(refusal([&] { fetch("/over"); }), tooLarge);
  EXPECT_EQ(refusal([&] { fetch("/declared"); }), tooLarge);
}

TEST_F(LoopbackFetch, ReturnsAnErrorStatusForTheDownloadToJudge) {
  server_.route("GET", "/missing", corvane::testing::LoopbackServer::respond(404, "no"));
  // fetchOnce does not throw on an error status. It returns the number, and download turns it into
  // the message with the code, as in the notFound case.
  EXPECT_EQ(fetch("/missing").status, 404);
}

}  // namespace
}  // namespace corvane::office
