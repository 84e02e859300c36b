// Its own test program, run with a library path on which "libcurl.so.4" is
// not libcurl: what every caller sees when the system's libcurl cannot be
// used. Nothing in this process may link libcurl itself.

#include <gtest/gtest.h>

#include <string>

#include "corvane/core/curl_library.h"
#include "corvane/core/http_client.h"
#include "corvane/testing/loopback_http_server.h"

namespace corvane::core {
namespace {

void expectUnavailable(const HttpError& e) {
  const std::string message = e.what();
  EXPECT_EQ(e.code(), HttpErrorCode::transport);
  EXPECT_NE(message.find("HTTP is unavailable"), std::string::npos) << message;
  EXPECT_NE(message.find("libcurl.so.4 has no function curl_global_init"), std::string::npos) << message;
}

TEST(WithoutCurl, ARequestFailsWithTheReasonEachTimeAndNothingElseBreaks) {
  corvane::testing::LoopbackServer server;
  server.route("GET", "/", corvane::testing::LoopbackServer::respond(200, "ok"));
  HttpClient client;
  HttpRequest request;
  request.url = server.url("/");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      client.send(request);
      ADD_FAILURE() << "a request went through without libcurl";
    } catch (const HttpError& e) {
      expectUnavailable(e);
    }
  }
}

TEST(WithoutCurl, TheTableIsRefusedWithTheSameReason) {
  try {
    curlLibrary();
    ADD_FAILURE() << "libcurl's table without libcurl";
  } catch (const HttpError& e) {
    expectUnavailable(e);
  }
}

}  // namespace
}  // namespace corvane::core
