// Its own test program: libcurl reads SSLKEYLOGFILE once, when it is first
// initialised, so no other test of this process may have used HTTP before.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "corvane/core/http_client.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::core {
namespace {

TEST(TlsKeyLog, ReleasedBuildsIgnoreSslKeyLogFile) {
#ifndef NDEBUG
  GTEST_SKIP() << "debug builds keep SSLKEYLOGFILE as a debugging aid";
#else
  corvane::testing::TempDir dir;
  const auto keyLog = dir / "keys.log";
  ::setenv("SSLKEYLOGFILE", keyLog.c_str(), 1);
  corvane::testing::LoopbackServer server;
  server.route("GET", "/", corvane::testing::LoopbackServer::respond(200, "ok"));
  HttpClient client;
  HttpRequest request;
  request.url = server.url("/");
  EXPECT_EQ(client.send(request).body, "ok");
  EXPECT_FALSE(std::filesystem::exists(keyLog));
  EXPECT_EQ(std::getenv("SSLKEYLOGFILE"), nullptr) << "child processes would inherit it";
#endif
}

}  // namespace
}  // namespace corvane::core
