// The static web server on raw sockets: the Host check, methods, 301s,
// traversal (percent-encoded too), hidden names, links out of the folder,
// content types, HEAD, live-reload injection and events after a save, the
// head limit, the idle time-out and the caps.
#include "corvane/commands/static_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "corvane/testing/temp_dir.h"

namespace corvane::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Returns a connected socket that the caller must close. A failed connect marks the test as failed
// but still returns the descriptor, because EXPECT_EQ does not end the function.
int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The fields are seconds and microseconds, so each recv gives up after 5 s. Without it a server
  // that keeps the connection open would hang the test program.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

// Loops because send may take only part of the data. A failed send ends it without a report: the
// overlong-head test may lose its connection halfway, and judges by what it reads back.
void sendAll(int fd, const std::string& data) {
  std::size_t at = 0;
  while (at < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the whole test program.
    const ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// End of stream, an error and the receive time-out all end the loop alike, so an empty result
// alone does not tell a closed connection from a silent one.
std::string readUntilClosed(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// Reads until `needle` arrived (or the 5 s receive time-out).
std::string readUntil(int fd, const std::string& needle) {
  std::string out;
  char buffer[4096];
  // Searches everything received so far, so a needle split over two recv calls is still found. The
  // result can also hold bytes that came after the needle.
  while (out.find(needle) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

struct Reply {
  std::string raw, head, body;
  int status = 0;
  std::string header(const std::string& name) const {
    // The leading line break ties the match to the start of a header line, so the status line is
    // never matched. The name is compared with its exact case.
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    // The 4 covers the line break before the name and the colon and space after it: for Location
    // the value starts 8 + 4 = 12 characters past the match.
    const auto start = at + name.size() + 4;
    // parse cuts the head before the blank line, so the last header has no line break after it.
    // find then gives npos, and the huge count makes substr stop at the end of the head.
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

Reply parse(std::string raw) {
  Reply r;
  r.raw = raw;
  // Without a blank line the whole answer becomes the head and the body stays empty.
  const auto blank = raw.find("\r\n\r\n");
  r.head = raw.substr(0, blank);
  r.body = blank == std::string::npos ? "" : raw.substr(blank + 4);
  // "HTTP/1.1 " is 9 characters long, so the three status digits sit at 9 to 11. An answer of 12
  // characters or fewer, such as a connection closed without a reply, keeps status 0.
  if (raw.size() > 12) r.status = std::stoi(raw.substr(9, 3));
  return r;
}

class StaticServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The site is a subfolder of the temporary folder, which leaves room beside it for files that
    // must not be served. The canonical path keeps links in the temporary path itself out of the
    // tests.
    root = fs::canonical(dir.path()) / "site";
    fs::create_directories(root / "quiz");
    fs::create_directories(root / ".git");
    fs::create_directories(root / "node_modules");
    write("index.html", "<html><BODY>home</BODY></html>");
    write("quiz/index.html", "<p>quiz</p>");
    write("app.js", "console.log(1)");
    write("logo.PNG", "png");
    write("data.unknownext", "x");
    write(".git/config", "[core]");
    write(".env", "SECRET=1");
    std::ofstream(fs::canonical(dir.path()) / "outside.txt") << "outside";
    // The link's own name lies inside the site while its target lies outside, so a check on the
    // requested path alone would let it through.
    fs::create_symlink(fs::canonical(dir.path()) / "outside.txt", root / "link.txt");
  }
  // Replaces an existing file. The temporary stream closes at the end of the statement, so the
  // text is in the file before the next step runs.
  void write(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }

  // Not part of SetUp, so that a test can first add files and choose its limits. The log callback
  // and the tests share logLines under logMutex.
  void serve(bool liveReload, StaticServer::Limits limits = {}) {
    server = StaticServer::start(root.string(), liveReload, [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      logLines.push_back(line);
    }, limits);
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(server->port()); }

  // Without hostLine the correct Host is sent, an empty string leaves the header out, and other
  // text is sent as the complete header line. The reply is read until the connection closes, so
  // this does not suit an event stream.
  Reply get(const std::string& target, const std::string& method = "GET", std::optional<std::string> hostLine = {}) {
    const int fd = connectTo(server->port());
    const std::string h = hostLine ? *hostLine : "Host: " + host();
    sendAll(fd, method + " " + target + " HTTP/1.1\r\n" + (h.empty() ? "" : h + "\r\n") + "\r\n");
    const auto r = parse(readUntilClosed(fd));
    ::close(fd);
    return r;
  }

  testing::TempDir dir;
  fs::path root;
  std::unique_ptr<StaticServer> server;
  std::mutex logMutex;
  std::vector<std::string> logLines;
};

TEST_F(StaticServerTest, ServesTheIndexWithOrderedHeaders) {
  serve(false);
  EXPECT_EQ(server->url(), "http://127.0.0.1:" + std::to_string(server->port()) + "/");
  const auto r = get("/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "<html><BODY>home</BODY></html>");
  // Compares the complete head, so an added, missing or reordered header fails. The length is 6 +
  // 6 + 4 + 7 + 7 = 30 bytes.
  EXPECT_EQ(r.head,
            "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nContent-Type: text/html; "
            "charset=utf-8\r\nContent-Length: 30\r\nConnection: close");
}

TEST_F(StaticServerTest, HostMustNameThisAddressAndPort) {
  serve(false);
  const std::string port = std::to_string(server->port());
  // Letter case and spaces around the value do not matter, but the port does: the list below
  // refuses the right address without a port or with another one.
  EXPECT_EQ(get("/", "GET", "Host:   LOCALHOST:" + port + "  ").status, 200);
  for (const std::string& bad : std::vector<std::string>{"Host: 127.0.0.1", "Host: 127.0.0.1:1", "Host: [::1]:" + port,
                                                         "", "Host: evil.example:" + port}) {
    const auto r = get("/", "GET", bad);
    EXPECT_EQ(r.status, 403) << bad;
    EXPECT_EQ(r.body, "") << bad;
  }
}

TEST_F(StaticServerTest, OnlyGetAndHead) {
  serve(false);
  const auto r = get("/", "POST");
  EXPECT_EQ(r.raw, "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // A wrong Host on a refused method gives 403 and not 405, which fixes the order of the two
  // checks.
  EXPECT_EQ(get("/", "POST", "Host: 127.0.0.1:1").status, 403);
}

TEST_F(StaticServerTest, FolderWithoutSlashIsRedirected) {
  serve(false);
  const auto r = get("/quiz?x=1");
  EXPECT_EQ(r.status, 301);
  // The query is dropped from the target. The closing slash matters because a browser resolves the
  // page's relative links against it.
  EXPECT_EQ(r.header("Location"), "/quiz/");
  EXPECT_EQ(get("/quiz/").body, "<p>quiz</p>");
  EXPECT_EQ(get("/quiz/index.html").status, 200);
}

TEST_F(StaticServerTest, NeverServesOutsideOrHidden) {
  serve(false);
  // The escapes stand for a dot (%2e), a slash (%2F), a backslash (%5c) and a zero byte (%00); %zz
  // is not valid hex. All get the same answer as a missing file, so a reply does not reveal that a
  // hidden file exists.
  for (const char* target : {"/../outside.txt", "/%2e%2e/outside.txt", "/%2E%2E%2Foutside.txt", "/quiz/%2e%2e/%2e%2e/outside.txt",
                             "/.git/config", "/%2egit/config", "/.env", "/quiz%5c..%5c..%5coutside.txt", "/app.js%00",
                             "/link.txt", "/%zz", "/missing.html"}) {
    const auto r = get(target);
    EXPECT_EQ(r.status, 404) << target;
    EXPECT_EQ(r.body, "Not found") << target;
  }
  std::lock_guard lock(logMutex);
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "404 /.git/config"), logLines.end());
}

// A second name of a file outside the folder (a hard link) is not served,
// and a pipe put in place of a page does not hold the server: both answer
// 404 and the next request is served.
TEST_F(StaticServerTest, NeverServesAHardLinkOrAPipe) {
  fs::create_hard_link(fs::canonical(dir.path()) / "outside.txt", root / "hard.txt");
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
  ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0644), 0);
  serve(false);
  for (const char* target : {"/hard.txt", "/pipe.txt"}) {
    const auto r = get(target);
    EXPECT_EQ(r.status, 404) << target;
    EXPECT_EQ(r.body.find("outside"), std::string::npos) << target;
  }
  EXPECT_EQ(get("/app.js").body, "console.log(1)");
}

// A folder of the site swapped for a link to a folder outside, back and
// forth, while its file is asked for: the file inside or 404, never the
// one outside.
TEST_F(StaticServerTest, AFolderSwappedForALinkNeverServesTheFileOutside) {
  const fs::path outside = fs::canonical(dir.path()) / "elders";
  fs::create_directories(outside);
  std::ofstream(outside / "id.txt") << "OUTSIDE-SECRET";
  fs::create_directories(root / "sub");
  write("sub/id.txt", "inside");
  // The link starts under another name. RENAME_EXCHANGE swaps the two names in one step, so "sub"
  // exists at every moment, as the real folder or as the link.
  fs::create_directory_symlink(outside, root / "wissel");
  serve(false);
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    // The flag normally ends the loop; the count bounds it as well.
    for (int i = 0; i < 5'000'000 && !done; ++i)
      ::renameat2(AT_FDCWD, (root / "sub").c_str(), AT_FDCWD, (root / "wissel").c_str(), RENAME_EXCHANGE);
  });
  std::string leaked;
  // Many requests are needed to hit the moment between a path check and the opening of the file.
  // The loop stops at the first leak and keeps the raw answer for the failure message.
  for (int i = 0; i < 1500 && leaked.empty(); ++i) {
    const auto r = get("/sub/id.txt");
    if (r.body.find("OUTSIDE-SECRET") != std::string::npos) leaked = r.raw;
  }
  // Must come before join, which would otherwise wait for the remaining swaps.
  done = true;
  swapper.join();
  EXPECT_EQ(leaked, "");
}

TEST_F(StaticServerTest, ContentTypesAndHead) {
  serve(false);
  EXPECT_EQ(get("/app.js?v=2#top").header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(get("/logo.PNG").header("Content-Type"), "image/png");
  EXPECT_EQ(get("/data.unknownext").header("Content-Type"), "application/octet-stream");
  const auto head = get("/app.js", "HEAD");
  EXPECT_EQ(head.status, 200);
  // HEAD reports the length GET would send, the 14 bytes of "console.log(1)", with no body after
  // it.
  EXPECT_EQ(head.header("Content-Length"), "14");
  EXPECT_EQ(head.body, "");
}

TEST_F(StaticServerTest, LiveReloadInjectsBeforeTheLastBodyTag) {
  serve(true);
  const std::string script =
      "<script>(()=>{const s=new EventSource(\"/__velmora_live_reload\");s.addEventListener('reload',()=>location.reload());})();</script>";
  const auto r = get("/");
  // The page holds </BODY> in capitals, so the tag is found regardless of case and comes back in
  // small letters. The quiz page below has no such tag and gets the script at its end.
  EXPECT_EQ(r.body, "<html><BODY>home" + script + "</body></html>");
  EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
  EXPECT_EQ(get("/quiz/").body, "<p>quiz</p>" + script);
  const auto head = get("/", "HEAD");
  EXPECT_EQ(head.header("Content-Length"), std::to_string(r.body.size()));
  EXPECT_EQ(head.body, "");
}

TEST_F(StaticServerTest, WithoutLiveReloadTheEventPathIsOrdinary) {
  serve(false);
  EXPECT_EQ(get(StaticServer::kLiveReloadPath).status, 404);
  EXPECT_EQ(get("/").body, "<html><BODY>home</BODY></html>");
}

TEST_F(StaticServerTest, SavingAFileSendsOneReload) {
  serve(true);
  const int fd = connectTo(server->port());
  sendAll(fd, "GET /__velmora_live_reload HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
  // Waiting for the greeting ensures that the stream is open before the file changes, and takes
  // the greeting out of what the next read returns.
  const auto hello = readUntil(fd, ": connected\n\n");
  EXPECT_NE(hello.find("Content-Type: text/event-stream"), std::string::npos);
  write("index.html", "<p>changed</p>");
  const auto event = readUntil(fd, "\n\n");
  EXPECT_EQ(event, "event: reload\ndata: {}\n\n");
  ::close(fd);
}

TEST_F(StaticServerTest, ChangesInHiddenFoldersAndNodeModulesSendNoReload) {
  serve(true, StaticServer::Limits{30s, 64, 16, 50ms});
  const int fd = connectTo(server->port());
  // Replaces the 5 s of connectTo by 0.6 s. Silence is the expected result here, so the test
  // always waits this time out.
  timeval tv{0, 600000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sendAll(fd, "GET /__velmora_live_reload HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
  readUntil(fd, ": connected\n\n");
  write("node_modules/x.js", "1");
  write(".git/HEAD", "ref");
  EXPECT_EQ(readUntil(fd, "\n\n"), "");
  ::close(fd);
}

TEST_F(StaticServerTest, OverlongHeadIsDroppedWithoutAnswer) {
  serve(false);
  const int fd = connectTo(server->port());
  // No blank line is sent, so the head never ends and only its size can make the server give up.
  sendAll(fd, "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a'));
  EXPECT_EQ(readUntilClosed(fd), "");
  ::close(fd);
}

TEST_F(StaticServerTest, IdleConnectionsTimeOut) {
  serve(false, StaticServer::Limits{200ms, 64, 16, 150ms});
  const int fd = connectTo(server->port());
  sendAll(fd, "GET / HTTP/1.1\r\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readUntilClosed(fd), "");
  // The bound lies below the client's own 5 s time-out, so passing shows that the server closed
  // the connection.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  ::close(fd);
}

TEST_F(StaticServerTest, ConnectionsAndReloadStreamsAreCapped) {
  // Two connections and one reload stream are allowed; the 30 s idle time keeps b and c open
  // throughout.
  serve(true, StaticServer::Limits{30s, 2, 1, 150ms});
  const int a = connectTo(server->port());
  const int b = connectTo(server->port());
  sendAll(a, "GET /__velmora_live_reload HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
  readUntil(a, ": connected\n\n");
  // Stream a no longer counts as a request connection, so this one fits beside b and gets a real
  // 503 for the stream cap. It is closed again before c connects.
  const auto second = get(StaticServer::kLiveReloadPath);
  EXPECT_EQ(second.status, 503);
  const int c = connectTo(server->port());
  const int d = connectTo(server->port());
  // b and c are idle request connections: the cap of two turns d away.
  EXPECT_EQ(readUntilClosed(d), "");
  for (int fd : {a, b, c, d}) ::close(fd);
}

TEST_F(StaticServerTest, MissingFolderAndStop) {
  EXPECT_THROW(StaticServer::start((root / "nope").string(), false, nullptr), ToolFailureMessage);
  serve(false);
  server->stop();
  EXPECT_TRUE(server->wait());
}

}  // namespace
}  // namespace corvane::commands
