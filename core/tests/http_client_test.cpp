#include "corvane/core/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <thread>

#include "corvane/testing/file_text.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::core {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackRequest;
using testing::LoopbackResponseWriter;
using testing::LoopbackServer;

// Long enough that a call returning before it ends was clearly cut short.
constexpr auto kLongStall = 10s;
constexpr auto kWellBeforeStallEnds = 5s;

using testing::readFile;
using testing::writeFile;

HttpErrorCode errorCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const HttpError& error) {
    std::cerr << "  (HttpError: " << error.what() << ")\n";
    return error.code();
  }
  ADD_FAILURE() << "expected an HttpError";
  return HttpErrorCode::transport;
}

// A port on which nothing listens: bound once to reserve a number, then
// released without listen().
std::uint16_t unusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class HttpClientTest : public ::testing::Test {
 protected:
  HttpRequest request(std::string method, std::string_view path) const {
    HttpRequest r;
    r.method = std::move(method);
    r.url = server.url(path);
    return r;
  }

  std::vector<std::string> collectLines(const HttpRequest& r, HttpResponse* response = nullptr) {
    std::vector<std::string> lines;
    HttpResponse result = client.streamLines(r, {}, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
    if (response != nullptr) *response = result;
    return lines;
  }

  LoopbackServer server;
  HttpClient client;
};

TEST_F(HttpClientTest, PostSendsHeadersAndBodyAndReturnsTheResponse) {
  server.route("POST", "/echo", [](const LoopbackRequest& r, LoopbackResponseWriter& w) {
    w.sendResponse(201, {{"X-Reply", "yes"}, {"Content-Type", "text/plain"}}, "got:" + r.body);
  });
  HttpRequest r = request("POST", "/echo?a=1&b=two");
  r.headers = {{"X-Test", "value 1"}, {"Content-Type", "application/json"}};
  r.body = R"({"k":"v"})";

  const HttpResponse response = client.send(r);

  EXPECT_EQ(response.status, 201);
  EXPECT_TRUE(response.ok());
  EXPECT_EQ(response.body, R"(got:{"k":"v"})");
  EXPECT_EQ(response.header("x-reply"), "yes");
  EXPECT_EQ(response.header("CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(response.header("X-Missing"), std::nullopt);

  const auto received = server.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/echo");
  EXPECT_EQ(received[0].query, "a=1&b=two");
  EXPECT_EQ(received[0].header("x-test"), "value 1");
  EXPECT_EQ(received[0].header("Content-Type"), "application/json");
  EXPECT_EQ(received[0].body, R"({"k":"v"})");
}

TEST_F(HttpClientTest, MethodsReachTheServerAsGiven) {
  for (const char* method : {"GET", "DELETE", "PUT", "PATCH"}) {
    server.route(method, "/m", LoopbackServer::respond(200, method));
    HttpRequest r = request(method, "/m");
    if (std::string_view(method) == "PUT") r.body = "payload";
    EXPECT_EQ(client.send(r).body, method);
  }
  const auto received = server.requests();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[2].method, "PUT");
  EXPECT_EQ(received[2].body, "payload");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponsesNotErrors) {
  for (const int status : {400, 404, 500, 503}) {
    server.route("GET", "/fail",
                 LoopbackServer::respond(status, "reason " + std::to_string(status)));
    const HttpResponse response = client.send(request("GET", "/fail"));
    EXPECT_EQ(response.status, status);
    EXPECT_FALSE(response.ok());
    EXPECT_EQ(response.body, "reason " + std::to_string(status));
  }
}

TEST_F(HttpClientTest, RedirectsAreNotFollowed) {
  server.route("GET", "/old", LoopbackServer::respond(302, "", {{"Location", "/new"}}));
  server.route("GET", "/new", LoopbackServer::respond(200, "moved"));
  const HttpResponse response = client.send(request("GET", "/old"));
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.header("location"), "/new");
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(HttpClientTest, GzipBodiesAreDecoded) {
  static const std::string kGzip(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\x57\x48\x2b\xca\xcf\x55\x48"
      "\x54\x48\xaf\xca\x2c\x50\x48\xca\x4f\xa9\x04\x00\x9e\xd1\xc8\x4f\x16\x00\x00\x00",
      42);
  server.route("GET", "/z", LoopbackServer::respond(200, kGzip, {{"Content-Encoding", "gzip"}}));
  EXPECT_EQ(client.send(request("GET", "/z")).body, "hello from a gzip body");
  EXPECT_TRUE(server.requests()[0].header("Accept-Encoding").has_value());
}

TEST_F(HttpClientTest, ResponseOverMaxResponseBytesFailsWithResponseTooLarge) {
  server.route("GET", "/big", LoopbackServer::respond(200, std::string(2000, 'x')));
  HttpRequest r = request("GET", "/big");
  r.maxResponseBytes = 2000;
  EXPECT_EQ(client.send(r).body.size(), 2000u);
  r.maxResponseBytes = 1999;
  EXPECT_EQ(errorCodeOf([&] { client.send(r); }), HttpErrorCode::responseTooLarge);
}

TEST_F(HttpClientTest, StreamLinesJoinsLinesSplitAcrossChunksAndStripsCrLf) {
  server.route("GET", "/lines", [](const LoopbackRequest&, LoopbackResponseWriter& w) {
    w.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
    for (const char* chunk : {"{\"a\":1}\r\n{\"b\"", ":2}\n\r", "\n", "x\ny", "z\r\nlast"}) {
      w.writeChunk(chunk);
    }
    w.finishChunked();
  });
  const auto lines = collectLines(request("GET", "/lines"));
  EXPECT_EQ(lines, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}", "", "x", "yz", "last"}));
}

TEST_F(HttpClientTest, StreamLinesDeliversTheHeadBeforeTheFirstLine) {
  server.route("POST", "/api/chat", LoopbackServer::ndjson({"one", "two", "three"}, 5ms));
  std::vector<std::string> events;
  HttpRequest r = request("POST", "/api/chat");
  r.body = "{}";
  const HttpResponse response = client.streamLines(
      r,
      [&](const HttpResponse& head) {
        events.push_back("head " + std::to_string(head.status) + " " +
                         head.header("content-type").value_or("?"));
      },
      [&](std::string_view line) {
        events.emplace_back(line);
        return true;
      });
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(events,
            (std::vector<std::string>{"head 200 application/x-ndjson", "one", "two", "three"}));
}

TEST_F(HttpClientTest, StreamLinesStopsEarlyWithoutErrorWhenTheReaderReturnsFalse) {
  server.route("GET", "/many", LoopbackServer::ndjson({"1", "2", "3", "4"}, 20ms));
  std::vector<std::string> lines;
  const HttpResponse response =
      client.streamLines(request("GET", "/many"), {}, [&](std::string_view line) {
        lines.emplace_back(line);
        return lines.size() < 2;
      });
  EXPECT_TRUE(response.ok());
  EXPECT_EQ(lines, (std::vector<std::string>{"1", "2"}));
}

TEST_F(HttpClientTest, StreamingErrorStatusReturnsTheBodyCutToMaxErrorBodyBytes) {
  server.route("GET", "/err", LoopbackServer::respond(500, std::string(5000, 'e') + "\n"));
  HttpRequest r = request("GET", "/err");
  r.maxErrorBodyBytes = 100;
  int headStatus = 0;
  bool gotLine = false;
  const HttpResponse response = client.streamLines(
      r, [&](const HttpResponse& head) { headStatus = static_cast<int>(head.status); },
      [&](std::string_view) { return gotLine = true; });
  EXPECT_EQ(headStatus, 500);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, std::string(100, 'e'));
  EXPECT_FALSE(gotLine);
}

TEST_F(HttpClientTest, StreamedLineOverMaxLineBytesFailsWithLineTooLong) {
  server.route("GET", "/long", LoopbackServer::ndjson({"short", std::string(65, 'l')}));
  HttpRequest r = request("GET", "/long");
  r.maxLineBytes = 64;
  EXPECT_EQ(errorCodeOf([&] { collectLines(r); }), HttpErrorCode::lineTooLong);
  // The same line without its ending, as the last line of the body.
  server.route("GET", "/tail", [](const LoopbackRequest&, LoopbackResponseWriter& w) {
    w.sendResponse(200, {}, std::string(65, 't'));
  });
  r.url = server.url("/tail");
  EXPECT_EQ(errorCodeOf([&] { collectLines(r); }), HttpErrorCode::lineTooLong);
}

TEST_F(HttpClientTest, StreamPassesRawChunksAndAReceiverExceptionComesBackToTheCaller) {
  server.route("GET", "/raw", LoopbackServer::ndjson({"a", "b"}));
  std::string body;
  HttpBodySink sink;
  sink.onData = [&](std::string_view chunk) {
    body.append(chunk);
    return true;
  };
  EXPECT_TRUE(client.stream(request("GET", "/raw"), sink).ok());
  EXPECT_EQ(body, "a\nb\n");

  sink.onData = [](std::string_view) -> bool { throw std::runtime_error("receiver failed"); };
  EXPECT_THROW(client.stream(request("GET", "/raw"), sink), std::runtime_error);
}

TEST_F(HttpClientTest, StallingServerFailsWithIdleTimeoutNotCancelled) {
  server.route("GET", "/stall", LoopbackServer::stall(kLongStall));
  HttpRequest r = request("GET", "/stall");
  r.idleTimeout = 200ms;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(errorCodeOf([&] { collectLines(r); }), HttpErrorCode::idleTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, kWellBeforeStallEnds);
}

TEST_F(HttpClientTest, DataArrivingInTimeKeepsTheIdleTimerFromFiring) {
  server.route("GET", "/slow", LoopbackServer::ndjson({"1", "2", "3", "4", "5"}, 60ms));
  HttpRequest r = request("GET", "/slow");
  r.idleTimeout = 2s;  // far above the gaps, well below the whole stream
  EXPECT_EQ(collectLines(r).size(), 5u);
}

TEST_F(HttpClientTest, WholeRequestTimeoutFailsWithTimedOut) {
  server.route("GET", "/stall", LoopbackServer::stall(kLongStall));
  HttpRequest r = request("GET", "/stall");
  r.timeout = 300ms;
  r.idleTimeout = 5s;
  EXPECT_EQ(errorCodeOf([&] { client.send(r); }), HttpErrorCode::timedOut);
}

TEST_F(HttpClientTest, CancellingFromAnotherThreadEndsAStalledTransferPromptly) {
  std::promise<void> stalled;
  server.route("GET", "/stall", LoopbackServer::stall(kLongStall, [&] { stalled.set_value(); }));
  std::stop_source stop;
  std::jthread canceller([&] {
    stalled.get_future().wait();
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  const HttpErrorCode code = errorCodeOf([&] {
    client.streamLines(
        request("GET", "/stall"), {}, [](std::string_view) { return true; }, stop.get_token());
  });
  EXPECT_EQ(code, HttpErrorCode::cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, kWellBeforeStallEnds);
}

TEST_F(HttpClientTest, AlreadyCancelledTokenSendsNothing) {
  server.route("GET", "/x", LoopbackServer::respond(200, "x"));
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(errorCodeOf([&] { client.send(request("GET", "/x"), stop.get_token()); }),
            HttpErrorCode::cancelled);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpClientTest, NothingListeningFailsWithConnectFailed) {
  HttpRequest r;
  r.url = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/";
  EXPECT_EQ(errorCodeOf([&] { client.send(r); }), HttpErrorCode::connectFailed);
}

TEST_F(HttpClientTest, ErrorMessagesLeaveOutQueryAndCredentials) {
  HttpRequest r;
  r.url = "http://user:hunter2@127.0.0.1:" + std::to_string(unusedPort()) +
          "/v1/doc?key=SECRETKEY#frag";
  try {
    client.send(r);
    ADD_FAILURE() << "expected connectFailed";
  } catch (const HttpError& error) {
    const std::string message = error.what();
    EXPECT_EQ(error.code(), HttpErrorCode::connectFailed);
    EXPECT_NE(message.find("/v1/doc"), std::string::npos) << message;
    EXPECT_EQ(message.find("SECRETKEY"), std::string::npos) << message;
    EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  }
}

TEST_F(HttpClientTest, ServerClosingMidBodyIsATransportErrorNotSuccess) {
  server.route("GET", "/short", [](const LoopbackRequest&, LoopbackResponseWriter& w) {
    w.writeRaw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
    w.closeConnection();
  });
  server.route("GET", "/chunks", [](const LoopbackRequest&, LoopbackResponseWriter& w) {
    w.startChunked(200);
    w.writeChunk("line one\nline tw");
    w.closeConnection();
  });
  EXPECT_EQ(errorCodeOf([&] { client.send(request("GET", "/short")); }), HttpErrorCode::transport);
  std::vector<std::string> lines;
  EXPECT_EQ(errorCodeOf([&] {
              client.streamLines(request("GET", "/chunks"), {}, [&](std::string_view line) {
                lines.emplace_back(line);
                return true;
              });
            }),
            HttpErrorCode::transport);
  // The broken last line is not passed on as if the body had ended.
  EXPECT_EQ(lines, std::vector<std::string>{"line one"});
}

TEST_F(HttpClientTest, MalformedResponseIsATransportError) {
  server.route("GET", "/junk", [](const LoopbackRequest&, LoopbackResponseWriter& w) {
    w.writeRaw("this is not HTTP at all\r\n\r\n");
  });
  EXPECT_EQ(errorCodeOf([&] { client.send(request("GET", "/junk")); }), HttpErrorCode::transport);
}

TEST_F(HttpClientTest, InvalidRequestsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::function<void(HttpRequest&)> change;
  };
  const std::vector<Case> cases = {
      {"header value with a line break",
       [](HttpRequest& r) {
         r.headers = {{"X-A", "1\r\nX-B: 2"}};
       }},
      {"header name with a space",
       [](HttpRequest& r) {
         r.headers = {{"X A", "1"}};
       }},
      {"method with a space", [](HttpRequest& r) { r.method = "GET /x"; }},
      {"file scheme", [](HttpRequest& r) { r.url = "file:///etc/passwd"; }},
      {"ftp scheme", [](HttpRequest& r) { r.url = "ftp://127.0.0.1/x"; }},
      {"empty url", [](HttpRequest& r) { r.url.clear(); }},
      {"missing body file",
       [](HttpRequest& r) {
         r.method = "POST";
         r.bodyFile = "/nonexistent/corvane/body.bin";
       }},
  };
  server.setFallback(LoopbackServer::respond(200, "should not be reached"));
  for (const auto& c : cases) {
    HttpRequest r = request("GET", "/x");
    c.change(r);
    EXPECT_EQ(errorCodeOf([&] { client.send(r); }), HttpErrorCode::invalidRequest) << c.name;
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpClientTest, UploadsABodyFileAndReportsProgressUpToTheTotal) {
  corvane::testing::TempDir dir;
  std::string content;
  for (int i = 0; content.size() < (3u << 20); ++i) content += std::to_string(i) + ",";
  writeFile(dir / "upload.bin", content);
  server.route("POST", "/upload", [](const LoopbackRequest& r, LoopbackResponseWriter& w) {
    w.sendResponse(200, {}, std::to_string(r.body.size()));
  });

  HttpRequest r = request("POST", "/upload");
  r.bodyFile = dir / "upload.bin";
  r.headers = {{"Content-Type", "application/octet-stream"}};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  r.onUploadProgress = [&](std::uint64_t sent, std::uint64_t total) {
    progress.emplace_back(sent, total);
  };
  const HttpResponse response = client.send(r);

  EXPECT_EQ(response.body, std::to_string(content.size()));
  EXPECT_EQ(server.requests().at(0).body, content);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(),
            std::make_pair(std::uint64_t{content.size()}, std::uint64_t{content.size()}));
  for (std::size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GE(progress[i].first, progress[i - 1].first);
  }
}

TEST_F(HttpClientTest, DownloadWritesThePrivateFileAndReportsProgress) {
  corvane::testing::TempDir dir;
  const std::string content(200'000, 'd');
  server.route("GET", "/file", LoopbackServer::respond(200, content));
  const auto destination = dir / "model.bin";
  std::uint64_t lastReceived = 0;
  std::uint64_t lastTotal = 0;
  const HttpResponse response = client.download(request("GET", "/file"), destination, {},
                                                [&](std::uint64_t received, std::uint64_t total) {
                                                  lastReceived = received;
                                                  lastTotal = total;
                                                });
  EXPECT_TRUE(response.ok());
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(readFile(destination), content);
  EXPECT_EQ(lastReceived, content.size());
  EXPECT_EQ(lastTotal, content.size());
  struct stat info {};
  ASSERT_EQ(::stat(destination.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(HttpClientTest, FailedDownloadLeavesNoFileAndKeepsAnExistingOne) {
  corvane::testing::TempDir dir;
  server.route("GET", "/broken", [](const LoopbackRequest&, LoopbackResponseWriter& w) {
    w.writeRaw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial");
    w.closeConnection();
  });
  server.route("GET", "/missing", LoopbackServer::respond(404, "not here"));

  const auto fresh = dir / "fresh.bin";
  EXPECT_EQ(errorCodeOf([&] { client.download(request("GET", "/broken"), fresh); }),
            HttpErrorCode::transport);
  EXPECT_FALSE(std::filesystem::exists(fresh));

  const auto existing = dir / "existing.bin";
  writeFile(existing, "old content");
  EXPECT_EQ(errorCodeOf([&] { client.download(request("GET", "/broken"), existing); }),
            HttpErrorCode::transport);
  const HttpResponse notFound = client.download(request("GET", "/missing"), existing);
  EXPECT_EQ(notFound.status, 404);
  EXPECT_EQ(notFound.body, "not here");
  EXPECT_EQ(readFile(existing), "old content");

  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(HttpClientTest, ParallelCallsOnSeveralThreadsAllSucceed) {
  server.setFallback(
      [](const LoopbackRequest& r, LoopbackResponseWriter& w) { w.sendResponse(200, {}, r.path); });
  std::atomic<int> good{0};
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 6; ++i) {
      threads.emplace_back([&, i] {
        const std::string path = "/p" + std::to_string(i);
        if (client.send(request("GET", path)).body == path) ++good;
      });
    }
  }
  EXPECT_EQ(good.load(), 6);
}

TEST_F(HttpClientTest, ChunkedRequestBodyReachesTheServerDecoded) {
  corvane::testing::TempDir dir;
  const std::string content(100'000, 'c');
  writeFile(dir / "body.bin", content);
  server.route("POST", "/chunked", LoopbackServer::respond(204, ""));
  HttpRequest r = request("POST", "/chunked");
  r.bodyFile = dir / "body.bin";
  r.headers = {{"Transfer-Encoding", "chunked"}};
  EXPECT_EQ(client.send(r).status, 204);
  const auto received = server.requests().at(0);
  EXPECT_EQ(received.header("transfer-encoding"), "chunked");
  EXPECT_EQ(received.body, content);
}

// The scripted server itself: later modules' tests lean on these behaviours.
TEST_F(HttpClientTest, LoopbackServerAnswers404WithoutARouteAnd500ForAFailingHandler) {
  server.route("GET", "/throws", [](const LoopbackRequest&, LoopbackResponseWriter&) {
    throw std::runtime_error("handler broke");
  });
  server.route("GET", "/silent", [](const LoopbackRequest&, LoopbackResponseWriter&) {});
  EXPECT_EQ(client.send(request("GET", "/nowhere")).status, 404);
  EXPECT_EQ(client.send(request("GET", "/throws")).status, 500);
  EXPECT_EQ(client.send(request("GET", "/silent")).status, 500);
  EXPECT_EQ(server.handlerErrors(), std::vector<std::string>{"handler broke"});
  EXPECT_TRUE(server.waitForRequests(3));
}

TEST(LoopbackServerTest, DestructorWakesAStalledHandlerAndTheClientSeesAnError) {
  auto server = std::make_unique<LoopbackServer>();
  std::promise<void> stalled;
  server->route("GET", "/stall", LoopbackServer::stall(kLongStall, [&] { stalled.set_value(); }));
  HttpClient client;
  HttpRequest r;
  r.url = server->url("/stall");
  std::optional<HttpErrorCode> clientError;
  std::jthread call([&] { clientError = errorCodeOf([&] { client.send(r); }); });
  stalled.get_future().wait();
  const auto started = std::chrono::steady_clock::now();
  server.reset();
  call.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, kWellBeforeStallEnds);
  EXPECT_EQ(clientError, HttpErrorCode::transport);
}

TEST(TempDirTest, CreatesAUniqueFolderAndRemovesItWithItsContent) {
  std::filesystem::path kept;
  {
    corvane::testing::TempDir first;
    corvane::testing::TempDir second;
    kept = first.path();
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(first.path().filename().string().starts_with("corvane-test-"));
    EXPECT_EQ(first.path().parent_path(), "/tmp");
    std::filesystem::create_directories(first / "a" / "b");
    writeFile(first / "a" / "b" / "file.txt", "x");
    std::filesystem::permissions(
        first / "a", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(HttpClientStaticTest, PercentEncodeKeepsOnlyUnreservedCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a/b?c=d&e#f", "a%2Fb%3Fc%3Dd%26e%23f"},
      {"100%+", "100%25%2B"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("\0\x7F", 2), "%00%7F"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(HttpClient::percentEncode(input), expected) << input;
  }
}

TEST(HttpClientStaticTest, HeaderLookupIgnoresCaseAndReturnsTheFirstMatch) {
  HttpResponse response;
  response.headers = {{"Set-Cookie", "a"}, {"set-cookie", "b"}, {"ETag", "\"x\""}};
  EXPECT_EQ(response.header("SET-COOKIE"), "a");
  EXPECT_EQ(response.header("etag"), "\"x\"");
  EXPECT_EQ(response.header("Etag2"), std::nullopt);
}

// A pinned name connects to the pinned address without a lookup (the name
// does not exist), and turning the proxy off bypasses the one the
// environment names. Each test runs in its own process, so the variable does
// not leak into other tests.
TEST(HttpClientPinning, ConnectsToThePinnedAddressDirectlyOrThroughTheProxy) {
  LoopbackServer target;
  target.setFallback(LoopbackServer::respond(200, "direct"));
  LoopbackServer proxy;
  proxy.setFallback(LoopbackServer::respond(200, "proxied"));
  ASSERT_EQ(setenv("http_proxy", proxy.baseUrl().c_str(), 1), 0);
  ASSERT_EQ(unsetenv("no_proxy"), 0);
  ASSERT_EQ(unsetenv("NO_PROXY"), 0);

  HttpClient client;
  HttpRequest request;
  const std::string port = std::to_string(target.port());
  request.url = "http://pinned.invalid:" + port + "/a";
  request.pinnedAddresses = {"pinned.invalid:" + port + ":127.0.0.1"};
  EXPECT_EQ(client.send(request).body, "proxied");
  request.useProxy = false;
  EXPECT_EQ(client.send(request).body, "direct");
  ASSERT_EQ(target.requestCount(), 1u);
  EXPECT_EQ(target.requests()[0].header("Host"), "pinned.invalid:" + port);
  unsetenv("http_proxy");
}

TEST(HttpClientPinning, RefusesMalformedEntriesAndSchemesOutsideTheList) {
  HttpClient client;
  HttpRequest request;
  request.url = "http://127.0.0.1:9/";
  request.pinnedAddresses = {"-pinned.invalid:80"};
  try {
    client.send(request);
    FAIL() << "a removal entry was accepted";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.code(), HttpErrorCode::invalidRequest);
  }
  request.pinnedAddresses.clear();
  request.allowedSchemes = "https";
  EXPECT_THROW(client.send(request), HttpError);
}

}  // namespace
}  // namespace corvane::core
