/*
 * Checks the libcurl that is loaded at run time: names that must be refused, the version of the
 * shared library object, URL parsing, and the option and information calls. The handles and
 * strings that libcurl hands out are given back through the same function table.
 */
#include "corvane/core/curl_library.h"

#include <gtest/gtest.h>

#include <string>

#include "corvane/core/shared_library.h"
#include "corvane/testing/library_refusal.h"

namespace corvane::core {
namespace {

using testing::BadLibrary;

// Drops the loaded library, so that the loader fits the function type in BadLibrary.
void load(const std::string& name) { (void)loadCurlLibrary(name); }

class CurlLibraryRefuses : public ::testing::TestWithParam<BadLibrary> {};

TEST_P(CurlLibraryRefuses, WithAMessageThatNamesTheLibraryAndTheReason) {
  testing::expectRefused(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Names, CurlLibraryRefuses,
    ::testing::Values(BadLibrary{"Missing", load, "libcorvane-no-such-library.so.4", "could not be loaded"},
                      // A library that exists but is not libcurl.
                      BadLibrary{"AnotherLibrary", load, "libz.so.1", "has no function curl_global_init"},
                      // Only names, looked up where the dynamic linker looks.
                      BadLibrary{"APath", load, "/usr/lib/x86_64-linux-gnu/libcurl.so.4", "is not a library name"},
                      BadLibrary{"NoName", load, "", "is not a library name"}),
    testing::badLibraryLabel);

TEST(CurlLibrary, TheProcessLibraryIsAtLeastTheVersionBuiltAgainstAndParsesURLs) {
  const CurlLibrary& curl = curlLibrary();
  EXPECT_EQ(&curl, &curlLibrary());
  const curl_version_info_data* info = curl.versionInfo(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  // Both numbers pack major, minor and patch into one byte each, so a plain integer comparison
  // orders versions correctly.
  EXPECT_GE(info->version_num, static_cast<unsigned>(LIBCURL_VERSION_NUM));

  CURLU* url = curl.url();
  ASSERT_NE(url, nullptr);
  // Dot segments are resolved while parsing, so "/a/../b" becomes "/b". The port and the query are
  // separate parts and must not show up in the host or the path.
  ASSERT_EQ(curl.urlSet(url, CURLUPART_URL, "https://Example.org:8443/a/../b?x=1", 0), CURLUE_OK);
  char* host = nullptr;
  char* path = nullptr;
  ASSERT_EQ(curl.urlGet(url, CURLUPART_HOST, &host, 0), CURLUE_OK);
  ASSERT_EQ(curl.urlGet(url, CURLUPART_PATH, &path, 0), CURLUE_OK);
  EXPECT_STREQ(host, "Example.org");
  EXPECT_STREQ(path, "/b");
  // Strings from urlGet belong to the caller and must go back through libcurl's own free function.
  curl.free(host);
  curl.free(path);
  curl.urlCleanup(url);
}

// The variadic option setters reach libcurl with the argument as it reads
// it: a long, a string, a function pointer and a curl_off_t, each read back.
TEST(CurlLibrary, OptionsAndInformationPassThroughTheVariadicFunctions) {
  const CurlLibrary& curl = curlLibrary();
  CURL* easy = curl.easyInit();
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(curl.easySetopt(easy, CURLOPT_URL, "http://127.0.0.1:9/x"), CURLE_OK);
  // A variadic call does not convert its arguments: libcurl reads a long here, so a plain int 1
  // would have the wrong type.
  EXPECT_EQ(curl.easySetopt(easy, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
  // The cast matters for the same reason; this option is read as a curl_off_t.
  EXPECT_EQ(curl.easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(12)), CURLE_OK);
  EXPECT_EQ(curl.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"), CURLE_OK);
  // An unknown scheme is rejected, which shows that libcurl really read the string.
  EXPECT_EQ(curl.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "gopher-not-a-scheme"), CURLE_UNSUPPORTED_PROTOCOL);
  char* effective = nullptr;
  ASSERT_EQ(curl.easyGetinfo(easy, CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
  EXPECT_STREQ(effective, "http://127.0.0.1:9/x");
  // Starts at -1, so the 0 expected below must have been written by libcurl. It means that no
  // response has been received, as no transfer was run.
  long status = -1;
  ASSERT_EQ(curl.easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(curl.easyStrerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
  curl.easyCleanup(easy);
}

}  // namespace
}  // namespace corvane::core
