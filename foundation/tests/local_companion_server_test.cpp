#include "corvane/foundation/local_companion_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

class CompanionServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path() / "data";
    config.clock = &clock_;
    backend_ = backend::LocalBackend::open(config);
    signIn_ = std::make_unique<LocalSignIn>(*backend_, clock_);
    signIn_->seed();
  }

  core::HttpResponse get(const std::string& url) {
    core::HttpRequest request;
    request.url = url;
    return http_.send(request);
  }

  core::ManualClock clock_;
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<LocalSignIn> signIn_;
  core::HttpClient http_;
};

// Threads starting servers together share one load of the library.
TEST(CompanionServerModule, IsLoadedOnceAcrossThreads) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const CompanionServerModule*> seen(kThreads, nullptr);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        seen[static_cast<std::size_t>(i)] = &companionServerModule();
      });
    }
  }
  ASSERT_NE(seen[0], nullptr);
  EXPECT_NE(seen[0]->table, nullptr) << seen[0]->problem;
  for (const auto* module : seen) EXPECT_EQ(module, seen[0]);
}

// A server ended straight after it was made (its thread may still be
// loading the library, or not yet serving) ends, and its port is free again.
TEST_F(CompanionServerTest, EndsAtOnceAtAnyPointOfItsStart) {
  for (int round = 0; round < 20; ++round) {
    const int port = LocalCompanionServer(*signIn_).port();
    EXPECT_GT(port, 0);
    LocalCompanionServer again(*signIn_, port);
    EXPECT_EQ(again.port(), port);
  }
}

bool mapped(const std::filesystem::path& file) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(file.string()) != std::string::npos) return true;
  }
  return false;
}

// The HTTP library is loaded by the first connection, not by making the
// server: a start that never shows the sign-in page never loads it.
TEST_F(CompanionServerTest, LoadsItsLibraryWithTheFirstConnection) {
  std::optional<std::filesystem::path> library;
  for (const auto& folder : companionServerFolders()) {
    if (std::filesystem::exists(folder / kCompanionServerLibrary)) library = folder / kCompanionServerLibrary;
    if (library) break;
  }
  ASSERT_TRUE(library) << "the library is built beside the tests";
  // A copy of its own, so that another test's load does not count.
  const auto folder = dir_.path() / "modules";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(*library, folder / kCompanionServerLibrary);
  LocalCompanionServer server(*signIn_, 0, {folder});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(mapped(folder / kCompanionServerLibrary)) << "loaded before anyone connected";
  const auto response = get(server.tenantListURL());
  EXPECT_EQ(response.status, 200) << response.body;
  EXPECT_TRUE(mapped(folder / kCompanionServerLibrary));
}

TEST_F(CompanionServerTest, AnswersOnlyItsOwnPages) {
  LocalCompanionServer server(*signIn_);
  struct Case {
    std::string path;
    int status;
  };
  const Case cases[] = {
      {"/listPublicLoginTenants?env=production", 200},
      {"/desktop-koppelen?status=done", 200},
      {"/desktop-koppelen?status=cancelled", 200},
      {"/desktop-koppelen", 400},
      {"/elsewhere", 404},
      {"/desktop-koppelen/more", 404},
  };
  for (const Case& c : cases) {
    const auto response = get(server.origin() + c.path);
    EXPECT_EQ(response.status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(response.header("Cache-Control").value_or(""), "no-store") << c.path;
    }
  }
}

TEST_F(CompanionServerTest, SignInPageOpensOnlyForTheAppsOwnRequest) {
  LocalCompanionServer server(*signIn_);
  const std::string token(43, 'a');
  const std::string longValue(1000, '7');  // well past any real value, well within the server's address limit
  const auto ask = [&](const std::string& port, const std::string& state) {
    return "/desktop-koppelen?port=" + port + "&state=" + state + "&challenge=" + token;
  };
  struct Case {
    std::string path;
    int status;
  };
  const Case cases[] = {
      {ask("5000", token), 200},
      {ask("65535", "A-z_0" + std::string(38, 'b')), 200},
      {ask("0", token), 400},
      {ask("65536", token), 400},
      {ask("050000", token), 400},
      {ask(longValue, token), 400},
      {ask("5000", token + "a"), 400},
      {ask("5000", std::string(42, 'a') + "."), 400},
      {ask("5000", longValue), 400},
  };
  for (const Case& c : cases) EXPECT_EQ(get(server.origin() + c.path).status, c.status) << c.path.substr(0, 60);
}

struct MissingLibrary {
  const char* label;
  enum { noFolder, emptyFolder, otherLibrary } where;  // otherLibrary: a file of that name that is not it
  const char* says;
};

class MissingCompanionLibrary : public CompanionServerTest, public ::testing::WithParamInterface<MissingLibrary> {};

// Without its library the server still listens, and every request gets a
// clear answer instead of waiting for ever.
TEST_P(MissingCompanionLibrary, EveryRequestIsAnsweredWithTheReason) {
  const auto folder = dir_.path() / "modules";
  std::filesystem::create_directories(folder);
  if (GetParam().where == MissingLibrary::otherLibrary)
    std::filesystem::create_symlink(CORVANE_TEST_OTHER_LIBRARY, folder / kCompanionServerLibrary);
  std::vector<std::filesystem::path> folders;
  if (GetParam().where != MissingLibrary::noFolder) folders.push_back(folder);
  LocalCompanionServer server(*signIn_, 0, folders);
  for (const std::string& url : {server.tenantListURL(), server.origin() + "/desktop-koppelen"}) {
    const auto response = get(url);
    EXPECT_EQ(response.status, 503) << url;
    EXPECT_NE(response.body.find("the local sign-in page is unavailable"), std::string::npos) << response.body;
    EXPECT_NE(response.body.find(kCompanionServerLibrary), std::string::npos) << response.body;
    EXPECT_NE(response.body.find(GetParam().says), std::string::npos) << response.body;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingCompanionLibrary,
                         ::testing::Values(MissingLibrary{"NowhereToLook", MissingLibrary::noFolder, "not found"},
                                           MissingLibrary{"NotThere", MissingLibrary::emptyFolder,
                                                          "cannot open shared object file"},
                                           MissingLibrary{"AnotherLibrary", MissingLibrary::otherLibrary,
                                                          "no entry point"}),
                         [](const ::testing::TestParamInfo<MissingLibrary>& named) {
                           return std::string(named.param.label);
                         });

}  // namespace
}  // namespace corvane::foundation
