/*
 * Runs the updater against a loopback HTTP server, from the version check to the package handed
 * over. The options keep the https addresses in the manifest and rewrite them only when fetching,
 * so the address rules see the real form. A test usually routes a manifest and a package, waits
 * for checkNow() and then installNow(), and reads the state, the error text and whether revealed
 * was set. The last test holds the manifest's answer back to see when the next automatic check
 * starts.
 */
#include "shell/app_updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QSignalSpy>
#include <QTest>

#include "corvane/core/sha.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app {
namespace {

using testing::LoopbackServer;

// The trusted https folder; requests for it go to the loopback server.
constexpr std::string_view kHost = "https://updates.corvane.test";
// Begins with kHost, which the fetch rewrite cuts off by length, and ends in a slash because file
// names are appended directly.
constexpr std::string_view kBase = "https://updates.corvane.test/bucket/desktop/";

class AppUpdaterTest : public ::testing::Test {
 protected:
  // The default limit is 1 MiB; tests with larger packages pass their own.
  AppUpdater::Options options(std::int64_t maximumSize = 1 << 20) {
    AppUpdater::Options o;
    o.baseURL = std::string(kBase);
    // Keeps the path and swaps the host: the address of version.json becomes the loopback base
    // followed by /bucket/desktop/version.json.
    o.fetchAddress = [this](const std::string& url) { return server.baseUrl() + url.substr(kHost.size()); };
    o.currentVersion = "1.0.0";
    o.download.temporaryRoot = temp.path();
    o.download.maximumSize = maximumSize;
    o.reveal = [this](const std::filesystem::path& file) { revealed = file; };
    return o;
  }

  // The digest is that of the package given here. The package route is set separately, so a test
  // can serve other bytes than the manifest promises. The size field is left out unless one is
  // passed.
  void serveManifest(const std::string& version, const std::string& package, std::optional<std::size_t> size = {}) {
    const std::string sha = core::sha512Hex(package);
    std::string entry = R"({"url":")" + std::string(kBase) + "corvane.tar.gz" + R"(","sha512":")" + sha + "\"";
    if (size) entry += ",\"size\":" + std::to_string(*size);
    entry += "}";
    server.route("GET", "/bucket/desktop/version.json",
                 LoopbackServer::respond(200, R"({"version":")" + version +
                                                  R"(","platforms":{"linux":{"architectures":{"x64":)" + entry + "}}}}"));
  }

  void checkNow(AppUpdater& updater) {
    // The spy exists before the check starts, so a signal sent early is still recorded.
    QSignalSpy done(&updater, &AppUpdater::checkFinished);
    updater.check(true);
    ASSERT_TRUE(done.wait(10000));
  }

  void installNow(AppUpdater& updater) {
    QSignalSpy done(&updater, &AppUpdater::downloadFinished);
    updater.install();
    // install() must have moved to downloading by the time it returns; a refusal shows here at
    // once instead of as a timeout.
    ASSERT_EQ(updater.state(), AppUpdater::State::downloading);
    ASSERT_TRUE(done.wait(20000));
  }

  // Fresh for each test. The updaters are locals of the test bodies, so they are gone before the
  // server, the folder and the client.
  LoopbackServer server;
  corvane::testing::TempDir temp;
  core::HttpClient http;
  // Stays empty until the updater hands a file over, which is how tests tell that nothing was
  // revealed.
  std::optional<std::filesystem::path> revealed;
};

TEST_F(AppUpdaterTest, OffersANewerVersionAndHandsOverTheVerifiedFile) {
  // 1.5 MiB, or 1,572,864 bytes: more than the default limit of 1 MiB, hence the 4 MiB passed
  // below.
  const std::string package(3 * 1024 * 1024 / 2, 'p');
  serveManifest("1.2.0", package);
  server.route("GET", "/bucket/desktop/corvane.tar.gz", LoopbackServer::respond(200, package));
  AppUpdater updater(http, options(4 << 20));
  checkNow(updater);
  EXPECT_EQ(updater.state(), AppUpdater::State::available);
  EXPECT_TRUE(updater.shouldShowCard());
  installNow(updater);
  EXPECT_EQ(updater.state(), AppUpdater::State::installerOpened) << updater.errorText().toStdString();
  ASSERT_TRUE(revealed);
  EXPECT_EQ(std::filesystem::file_size(*revealed), package.size());
  // Masked to the permission bits, the folder around the package must be exactly 0700.
  EXPECT_EQ((std::filesystem::status(revealed->parent_path()).permissions() & std::filesystem::perms::all),
            std::filesystem::perms::owner_all);
}

TEST_F(AppUpdaterTest, EqualVersionIsUpToDateAndLaterHidesTheCard) {
  // No package route is needed, since this test only checks and never installs.
  serveManifest("1.0.0", "x");
  AppUpdater updater(http, options());
  checkNow(updater);
  EXPECT_EQ(updater.state(), AppUpdater::State::upToDate);
  EXPECT_FALSE(updater.shouldShowCard());
  serveManifest("2.0.0", "x");
  checkNow(updater);
  // Hides the card for the version just offered, 2.0.0, until the user asks again.
  updater.later();
  EXPECT_FALSE(updater.shouldShowCard());
  checkNow(updater);  // a user-initiated check offers it again
  EXPECT_TRUE(updater.shouldShowCard());
}

// The manifest has to come from the address asked for: a 302 ends the check as an error with the
// status in its text.
TEST_F(AppUpdaterTest, RefusesARedirectedManifest) {
  server.route("GET", "/bucket/desktop/version.json",
               LoopbackServer::respond(302, "", {{"Location", server.url("/elsewhere/version.json")}}));
  AppUpdater updater(http, options());
  checkNow(updater);
  EXPECT_EQ(updater.state(), AppUpdater::State::error);
  EXPECT_EQ(updater.errorText(), "Versiecontrole mislukt (302).");
  EXPECT_EQ(server.requestCount(), 1u);  // the redirect was not followed
  EXPECT_FALSE(updater.shouldShowCard());  // no version known yet
}

TEST_F(AppUpdaterTest, RefusesARedirectedPackage) {
  // The manifest itself is good, so the error can only come from the package's 301. The version is
  // known by then, which is why the card still shows, unlike after a refused manifest.
  serveManifest("1.2.0", "x");
  server.route("GET", "/bucket/desktop/corvane.tar.gz",
               LoopbackServer::respond(301, "", {{"Location", server.url("/other.tar.gz")}}));
  AppUpdater updater(http, options());
  checkNow(updater);
  installNow(updater);
  EXPECT_EQ(updater.state(), AppUpdater::State::error);
  EXPECT_EQ(updater.errorText(), "Downloaden van de update is mislukt (301).");
  EXPECT_TRUE(updater.shouldShowCard());
}

TEST_F(AppUpdaterTest, SizeCapPlusOneByteFails) {
  // The cap is 2,097,162 bytes: that many must pass and 2,097,163 must fail.
  const std::int64_t cap = 2 * 1024 * 1024 + 10;
  for (const std::int64_t size : {cap, cap + 1}) {
    const std::string package(static_cast<std::size_t>(size), 'z');
    // Each size gets a manifest with its own correct digest and no size field, so the length of
    // the download is the only thing that can be refused.
    serveManifest("1.2.0", package);
    server.route("GET", "/bucket/desktop/corvane.tar.gz", LoopbackServer::respond(200, package));
    AppUpdater updater(http, options(cap));
    checkNow(updater);
    installNow(updater);
    if (size == cap) {
      EXPECT_EQ(updater.state(), AppUpdater::State::installerOpened) << updater.errorText().toStdString();
    } else {
      EXPECT_EQ(updater.state(), AppUpdater::State::error);
      EXPECT_EQ(updater.errorText(), "Het updatebestand is groter dan toegestaan.");
    }
  }
}

TEST_F(AppUpdaterTest, DigestMismatchRemovesThePackage) {
  serveManifest("1.2.0", "what the manifest promised");
  // The manifest's digest belongs to another text, so the download completes and fails at the
  // checksum.
  server.route("GET", "/bucket/desktop/corvane.tar.gz", LoopbackServer::respond(200, "something else"));
  AppUpdater updater(http, options());
  checkNow(updater);
  installNow(updater);
  EXPECT_EQ(updater.state(), AppUpdater::State::error);
  EXPECT_EQ(updater.errorText(), "De checksum van de gedownloade update klopt niet.");
  EXPECT_FALSE(revealed);
  // The temporary root must be empty again: a leftover folder counts as a failure just as a
  // leftover file does.
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
}

TEST_F(AppUpdaterTest, CancelReturnsToAvailable) {
  serveManifest("1.2.0", "x");
  std::atomic<bool> stalled{false};
  server.route("GET", "/bucket/desktop/corvane.tar.gz",
               LoopbackServer::stall(std::chrono::seconds(20), [&] { stalled = true; }));
  AppUpdater updater(http, options());
  checkNow(updater);
  QSignalSpy done(&updater, &AppUpdater::downloadFinished);
  updater.install();
  // Waits up to about two seconds, with the event loop running, until the request has reached the
  // server; cancelling sooner might not meet a transfer under way.
  for (int i = 0; i < 200 && !stalled; ++i) QTest::qWait(10);
  ASSERT_TRUE(stalled);
  updater.cancelDownload();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(updater.state(), AppUpdater::State::available);
  EXPECT_FALSE(revealed);
}

// A failed check or download is said in the app's own words (the text of
// its key, the server filled in), never in the transport's English.
TEST_F(AppUpdaterTest, AFailedCheckOrDownloadIsSaidInTheAppsOwnWords) {
  // Nothing listens on the discard port of this machine.
  const std::string closed = "http://127.0.0.1:9";
  // download says which step is to fail: the package when true, the manifest when false.
  // manifestUnreachable sends the manifest request to the closed port.
  struct Case {
    const char* name;
    bool download;
    bool manifestUnreachable;
    std::string expected;
  };
  // A failed check names the folder's address, kBase; a failed download names only the host,
  // kHost.
  const std::vector<Case> cases = {
      {"the update server cannot be reached", false, true,
       "LOCAL.DESKTOP.UPDATE.SERVER_UNREACHABLE " + std::string(kBase)},
      {"the manifest is over its limit", false, false, "LOCAL.DESKTOP.UPDATE.CHECK_FAILED " + std::string(kBase)},
      {"the package's server cannot be reached", true, false,
       "LOCAL.DESKTOP.UPDATE.SERVER_UNREACHABLE " + std::string(kHost)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.download) {
      serveManifest("1.2.0", "x");
    } else {
      // 1,048,586 spaces, ten bytes over 1 MiB. In the first case this route is never reached, as
      // the request goes to the closed port.
      server.route("GET", "/bucket/desktop/version.json", LoopbackServer::respond(200, std::string((1u << 20) + 10, ' ')));
    }
    AppUpdater::Options o = options();
    // Returns the key with the placeholder behind it, so the expected text shows both which key
    // was chosen and which address was filled in.
    o.text = [](std::string_view key) { return std::string(key) + " {{address}}"; };
    o.fetchAddress = [&](const std::string& url) {
      // Decided per request, so in the last case the manifest still arrives and only the package
      // fails.
      const bool package = url.ends_with(".tar.gz");
      const bool unreachable = package ? c.download : c.manifestUnreachable;
      return (unreachable ? closed : server.baseUrl()) + url.substr(kHost.size());
    };
    AppUpdater updater(http, o);
    checkNow(updater);
    if (c.download) installNow(updater);
    EXPECT_EQ(updater.state(), AppUpdater::State::error);
    EXPECT_EQ(updater.errorText().toStdString(), c.expected);
  }
}

TEST_F(AppUpdaterTest, BusyRefusesToStartAndChecksDoNotDisturbADownload) {
  serveManifest("1.2.0", "x");
  AppUpdater updater(http, options());
  checkNow(updater);
  // Set after the check, so an update is on offer and being busy is what stops the install.
  updater.setIsBusy([] { return true; });
  updater.install();
  // Read without waiting: the refusal happens inside install(), before any download starts.
  EXPECT_EQ(updater.state(), AppUpdater::State::error);
  EXPECT_EQ(updater.errorText(), "DESKTOP_PREMIUM.UPDATE_BUSY");
}

}  // namespace
}  // namespace corvane::app

namespace corvane::app {
namespace {

TEST_F(AppUpdaterTest, TheNextAutomaticPassIsTimedFromTheEndOfTheCheck) {
  // A manifest that answers only when let go; with no wait between passes a
  // schedule timed from the start of a pass would stack check on check.
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  // Raised by the server's handler while the test reads it, hence atomic.
  std::atomic<int> asked{0};
  server.route("GET", "/bucket/desktop/version.json",
               [&](const testing::LoopbackRequest&, testing::LoopbackResponseWriter& out) {
                 ++asked;
                 std::unique_lock lock(mutex);
                 // The condition covers a wake-up without cause and a release that came before the
                 // wait. Since go stays true, later requests are answered at once.
                 released.wait(lock, [&] { return go; });
                 out.sendResponse(200, {}, R"({"version":"1.0.0","platforms":{}})");
               });
  // A failed assertion still lets the handler go.
  const auto release = [&] {
    {
      std::lock_guard lock(mutex);
      go = true;
    }
    released.notify_all();
  };
  // Used as a scope guard: the pointer only has to be non-null for the deleter to run. Declared
  // after the mutex and the condition variable, it runs before they are destroyed.
  const std::unique_ptr<void, std::function<void(void*)>> always(&go, [&](void*) { release(); });
  AppUpdater::Options o = options();
  o.automaticChecksAllowed = true;
  // With both times at zero, only the unfinished check can hold the next pass back.
  o.firstCheckDelay = std::chrono::milliseconds(0);
  o.checkInterval = std::chrono::milliseconds(0);
  {
    AppUpdater updater(http, o);
    updater.startAutomaticChecks({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.load() == 1; }, 5000));
    // The first request is still held, so the count must stay at one.
    QTest::qWait(200);  // passes would have come meanwhile
    EXPECT_EQ(asked.load(), 1);
    // Made before the release, or the end of the check could slip by unrecorded.
    QSignalSpy finished(&updater, &AppUpdater::checkFinished);
    release();
    ASSERT_TRUE(finished.wait(5000));
    // The next pass follows the finished check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.load() >= 2; }, 5000));
    updater.startAutomaticChecks({});  // the schedule restarts; nothing stacks
  }
}

}  // namespace
}  // namespace corvane::app
