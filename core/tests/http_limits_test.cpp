// What the HTTP client refuses or keeps apart: loopback calls never go
// through a proxy, compressed bodies cannot grow without bound, downloads
// hold to their size, a FIFO body does not hang the caller, and error texts
// of unparseable URLs show no user information.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

#include "corvane/core/http_client.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "secret_test_support.h"

namespace corvane::core {
namespace {

using testing::LoopbackRequest;
using testing::LoopbackResponseWriter;
using testing::LoopbackServer;
using testing_support::ScopedEnvironment;

// Returns nullopt when the call finishes normally. Only HttpError is caught, so another exception
// type escapes and fails the test instead of passing as "no error". `message` is written only when
// an HttpError arrives.
std::optional<HttpErrorCode> errorOf(const std::function<void()>& call, std::string* message = nullptr) {
  try {
    call();
  } catch (const HttpError& error) {
    if (message != nullptr) *message = error.what();
    return error.code();
  }
  return std::nullopt;
}

// `copies` times `piece`, gzip-compressed: a few kilobytes on the wire that
// unpack to many megabytes.
std::string gzipOfRepeated(std::string_view piece, std::size_t copies) {
  // Zeroing also clears the allocator fields, which deflateInit2 reads; null there selects zlib's
  // own allocator.
  z_stream z{};
  // Window bits 31 are 15 for the largest window plus 16 for a gzip wrapper instead of the zlib
  // one.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out;
  char buffer[1 << 16];
  // Drains deflate into `out`. A completely filled buffer may mean more output is waiting, so the
  // loop repeats until space is left over; by then the current input is used up as well.
  auto pump = [&](int flush) {
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  };
  std::string block;
  // Input is fed in blocks of 1024 pieces, so `copies` is in effect rounded up to a multiple of
  // 1024. With 65536 copies of 1 KiB, a 1 MiB block goes through 64 times.
  for (std::size_t i = 0; i < 1024; ++i) block += piece;
  for (std::size_t done = 0; done < copies; done += 1024) {
    // deflate advances next_in and lowers avail_in, so both are set again for each round over the
    // same block.
    z.next_in = reinterpret_cast<Bytef*>(block.data());
    z.avail_in = static_cast<uInt>(block.size());
    pump(Z_NO_FLUSH);
  }
  // Writes what deflate still holds back and the gzip trailer; without it the stream would be
  // truncated.
  pump(Z_FINISH);
  deflateEnd(&z);
  return out;
}

using testing::readFile;

// Counts direct entries of any kind, subfolders included, without descending into them.
std::size_t filesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

class HttpLimitsTest : public ::testing::Test {
 protected:
  HttpRequest request(std::string_view path) const {
    HttpRequest r;
    r.url = server.url(path);
    return r;
  }

  LoopbackServer server;
  HttpClient client;
};

// ---------------------------------------------------------------------------
// Proxies

class ProxyTest : public HttpLimitsTest {
 protected:
  // The base fixture is built first, so `server` already exists here. The two different bodies let
  // a test tell which route a call took.
  ProxyTest() {
    proxy.setFallback(LoopbackServer::respond(200, "through the proxy"));
    server.setFallback(LoopbackServer::respond(200, "direct"));
  }

  LoopbackServer proxy;
  // Must stay declared after `proxy`, whose address it reads. `client` is older still, as a base
  // member, so these tests rely on it picking up the proxy settings after its construction.
  ScopedEnvironment httpProxy{"http_proxy", proxy.baseUrl()};
  // A no-proxy list inherited from the shell could exempt the hosts under test, so both spellings
  // are overridden.
  ScopedEnvironment upperNoProxy{"NO_PROXY", std::nullopt};
  ScopedEnvironment lowerNoProxy{"no_proxy", std::nullopt};
};

TEST_F(ProxyTest, LoopbackAddressesNeverGoThroughTheProxy) {
  const std::string port = std::to_string(server.port());
  for (const char* host : {"127.0.0.1", "localhost"}) {
    HttpRequest r;
    r.url = std::string("http://") + host + ":" + port + "/api/chat";
    r.body = "prompt";
    r.method = "POST";
    EXPECT_EQ(client.send(r).body, "direct") << host;
  }
  // Nothing listens on [::1] here: the call must fail to connect rather
  // than be handed to the proxy.
  HttpRequest v6;
  v6.url = "http://[::1]:" + port + "/api/chat";
  const auto v6Error = errorOf([&] { client.send(v6); });
  if (v6Error) {
    EXPECT_EQ(*v6Error, HttpErrorCode::connectFailed);
  }
  // The two calls in the loop make up the server's count of 2; the [::1] call may add to neither
  // count.
  EXPECT_EQ(proxy.requestCount(), 0u);
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ProxyTest, OtherHostsUseTheProxyUnlessTheUsersNoProxyListNamesThem) {
  HttpRequest r;
  // The .invalid domain is reserved and does not resolve, so an answer can only come from the
  // proxy, and a direct attempt has to fail.
  r.url = "http://models.corvane.invalid/api/tags";
  EXPECT_EQ(client.send(r).body, "through the proxy");
  ASSERT_EQ(proxy.requestCount(), 1u);

  ScopedEnvironment listed("no_proxy", "example.org,models.corvane.invalid");
  EXPECT_EQ(errorOf([&] { client.send(r); }), HttpErrorCode::connectFailed);
  EXPECT_EQ(proxy.requestCount(), 1u);
}

// ---------------------------------------------------------------------------
// Streams and downloads

constexpr std::size_t kBombCopies = 64 * 1024;  // 64 Ki copies of 1 KiB: 64 MiB unpacked

TEST_F(HttpLimitsTest, CompressedStreamIsCutAtMaxStreamBytes) {
  const std::string bomb = gzipOfRepeated(std::string(1023, 'x') + "\n", kBombCopies);
  // Keeps the wire size below the 4 MiB cap, so the refusal can only come from counting unpacked
  // bytes.
  ASSERT_LT(bomb.size(), 1u << 20);
  server.route("GET", "/stream", LoopbackServer::respond(200, bomb, {{"Content-Encoding", "gzip"}}));
  HttpRequest r = request("/stream");
  r.maxStreamBytes = 4u << 20;
  std::uint64_t seen = 0;
  const auto error = errorOf([&] {
    client.streamLines(r, {}, [&](std::string_view line) {
      // The 1 stands for the newline: 1023 + 1 is 1024 per line, so 4096 lines come to exactly 4
      // MiB.
      seen += line.size() + 1;
      return true;
    });
  });
  EXPECT_EQ(error, HttpErrorCode::responseTooLarge);
  EXPECT_LE(seen, r.maxStreamBytes);
  // Lines must have been delivered before the cap struck; a refusal at the outset would not do.
  EXPECT_GT(seen, 0u);
}

TEST_F(HttpLimitsTest, OneEventOfManyDataLinesIsCappedInACompressedEventStream) {
  // Every line is short; the one event they make is 64 MiB.
  const std::string bomb = gzipOfRepeated("data: " + std::string(1017, 'e') + "\n", kBombCopies);
  server.route("GET", "/events",
               LoopbackServer::respond(200, bomb,
                                       {{"Content-Type", "text/event-stream"},
                                        {"Content-Encoding", "gzip"}}));
  // Joined data counts against this cap: 1030 lines give 1030 * 1017 + 1029 = 1048539 bytes, and
  // the next would pass 1048576.
  ServerSentEventParser parser(1u << 20);
  std::size_t events = 0;
  std::string message;
  const auto error = errorOf(
      [&] {
        client.streamLines(request("/events"), {}, [&](std::string_view line) {
          // An HttpError thrown by feedLine has to travel out through streamLines to reach
          // errorOf.
          if (parser.feedLine(line)) ++events;
          return true;
        });
      },
      &message);
  EXPECT_EQ(error, HttpErrorCode::responseTooLarge) << message;
  // The body holds no blank line, so no event is ever completed.
  EXPECT_EQ(events, 0u);
}

TEST(ServerSentEventLimits, EventDataOverTheCapThrowsAndTheNextEventStartsClean) {
  ServerSentEventParser parser(10);
  EXPECT_FALSE(parser.feedLine("data: 12345"));
  EXPECT_FALSE(parser.feedLine("data: 1234"));  // 5 + "\n" + 4 = 10: still fits
  try {
    // One more newline and one more byte would make 10 + 1 + 1 = 12, over the cap of 10.
    parser.feedLine("data: x");
    ADD_FAILURE() << "an event over the cap was accepted";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.code(), HttpErrorCode::responseTooLarge);
  }
  EXPECT_FALSE(parser.feedLine(""));  // the refused event is gone
  EXPECT_FALSE(parser.feedLine("data: ok"));
  // The blank line completes the event. Leftovers of the refused one would show up in front of
  // "ok".
  const auto event = parser.feedLine("");
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->data, "ok");
}

TEST_F(HttpLimitsTest, DownloadAsksForIdentityAndStoresACompressedBodyUndecoded) {
  corvane::testing::TempDir dir;
  const std::string bomb = gzipOfRepeated(std::string(1024, 'z'), kBombCopies);
  server.route("GET", "/file", LoopbackServer::respond(200, bomb, {{"Content-Encoding", "gzip"}}));
  const auto destination = dir / "file.bin";
  EXPECT_TRUE(client.download(request("/file"), destination).ok());
  EXPECT_EQ(server.requests().at(0).header("Accept-Encoding"), "identity");
  // Compares with the compressed bytes; a decoded file would be 64 MiB of 'z'.
  EXPECT_EQ(readFile(destination), bomb);
}

TEST_F(HttpLimitsTest, DownloadOverTheCapOrOffTheKnownSizeLeavesNoFile) {
  corvane::testing::TempDir dir;
  const std::string content(100'000, 'd');
  server.route("GET", "/file", LoopbackServer::respond(200, content));
  struct Case {
    const char* name;
    std::uint64_t maxStreamBytes;
    std::optional<std::uint64_t> expected;
    std::optional<HttpErrorCode> error;
  };
  // An empty `expected` means no size is known in advance. Where one is given, the cap of 1 GiB is
  // far above the 100000 bytes served, so the known size alone decides: 99999 is exceeded, 100001
  // is never reached.
  const Case cases[] = {
      {"under the cap", content.size(), std::nullopt, std::nullopt},
      {"exactly the known size", 1u << 30, content.size(), std::nullopt},
      {"over the cap", content.size() - 1, std::nullopt, HttpErrorCode::responseTooLarge},
      {"more than the known size", 1u << 30, content.size() - 1, HttpErrorCode::responseTooLarge},
      {"less than the known size", 1u << 30, content.size() + 1, HttpErrorCode::transport},
  };
  for (const Case& c : cases) {
    // Each case has its own file name, so a file from an earlier case cannot distort the existence
    // check.
    const auto destination = dir / c.name;
    HttpRequest r = request("/file");
    r.maxStreamBytes = c.maxStreamBytes;
    r.expectedBytes = c.expected;
    EXPECT_EQ(errorOf([&] { client.download(r, destination); }), c.error) << c.name;
    EXPECT_EQ(std::filesystem::exists(destination), !c.error.has_value()) << c.name;
  }
  // Only the two successful cases may leave an entry in the folder.
  EXPECT_EQ(filesIn(dir.path()), 2u);  // no temporary file stays behind
}

// ---------------------------------------------------------------------------
// Body files and URLs

TEST_F(HttpLimitsTest, FifoOrFolderAsBodyFileFailsAtOnceWithoutSending) {
  corvane::testing::TempDir dir;
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  server.setFallback(LoopbackServer::respond(200, "should not be reached"));
  for (const auto& body : {fifo, dir.path()}) {
    HttpRequest r = request("/upload");
    r.method = "PUT";
    r.bodyFile = body;
    r.timeout = std::chrono::seconds(2);
    std::string message;
    // Blocking here (a FIFO without writer) would hang the test.
    EXPECT_EQ(errorOf([&] { client.send(r); }, &message), HttpErrorCode::invalidRequest) << message;
    // Unparseable URLs give invalidRequest too, so the text has to show that the body file was the
    // cause.
    EXPECT_NE(message.find("regular file"), std::string::npos) << message;
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpUrlErrors, UnparseableUrlsShowOnlySchemeAndHost) {
  HttpClient client;
  struct Case {
    const char* url;
    const char* shown;
  };
  // The awkward parts sit before the host: a slash inside the password, a space in the user name,
  // and two @ signs of which the last one precedes the host. Without a scheme, nothing of the
  // input is shown.
  const Case cases[] = {
      {"https://user:pa/ss@host.example/path?key=1", "https://host.example"},
      {"https://us er:secret@host.example/", "https://host.example"},
      {"https://a@b:c@[bad/x", "https://[bad"},
      {"not a url with secret", "(not a URL)"},
  };
  for (const Case& c : cases) {
    HttpRequest r;
    r.url = c.url;
    std::string message;
    EXPECT_EQ(errorOf([&] { client.send(r); }, &message), HttpErrorCode::invalidRequest) << c.url;
    EXPECT_EQ(message, std::string("invalid URL \"") + c.shown + "\"") << c.url;
    for (const char* secret : {"pa/ss", "secret", "user", "key="}) {
      EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace corvane::core
