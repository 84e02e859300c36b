#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/gio_library.h"
#include "corvane/core/secret_library.h"

namespace corvane::core {
namespace {

// Threads that first need GIO and libsecret at the same moment share one
// load of each, and each can use them straight away.
TEST(GlibLibrariesConcurrency, ThreadsAskingTogetherGetTheOneLoadedLibraries) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const GioLibrary*> gios(kThreads, nullptr);
  std::vector<const SecretLibrary*> secrets(kThreads, nullptr);
  std::vector<std::string> mimes(kThreads);
  std::vector<std::string> values(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        const auto at = static_cast<std::size_t>(i);
        start.arrive_and_wait();
        // Half ask for libsecret first, half for GIO.
        if (i % 2 == 0) secrets[at] = &secretLibrary();
        const GioLibrary& gio = gioLibrary();
        gios[at] = &gio;
        if (i % 2 != 0) secrets[at] = &secretLibrary();
        gboolean uncertain = FALSE;
        std::unique_ptr<gchar, decltype(&g_free)> type(gio.contentTypeGuess("a.pdf", nullptr, 0, &uncertain),
                                                       &g_free);
        if (type) {
          std::unique_ptr<gchar, decltype(&g_free)> mime(gio.contentTypeGetMimeType(type.get()), &g_free);
          if (mime) mimes[at] = mime.get();
        }
        const std::string text = "secret " + std::to_string(i);
        SecretValue* value = secrets[at]->valueNew(text.data(), static_cast<gssize>(text.size()), "text/plain");
        gsize length = 0;
        const gchar* read = secrets[at]->valueGet(value, &length);
        values[at].assign(read, length);
        secrets[at]->valueUnref(value);
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(gios[at], gios[0]);
    EXPECT_EQ(secrets[at], secrets[0]);
    EXPECT_EQ(mimes[at], "application/pdf");
    EXPECT_EQ(values[at], "secret " + std::to_string(i));
  }
}

}  // namespace
}  // namespace corvane::core
