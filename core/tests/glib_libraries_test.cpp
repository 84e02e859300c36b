// GIO and libsecret, loaded on first use: the loaders refuse what is not
// the library, and the process's tables call the real functions.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "corvane/core/gio_library.h"
#include "corvane/core/secret_library.h"
#include "corvane/core/shared_library.h"
#include "corvane/testing/library_refusal.h"

namespace corvane::core {
namespace {

using testing::BadLibrary;

void loadGio(const std::string& name) { loadGioLibrary(name); }
void loadSecret(const std::string& name) { loadSecretLibrary(name); }

class GlibLibraryRefuses : public ::testing::TestWithParam<BadLibrary> {};

TEST_P(GlibLibraryRefuses, WithAMessageThatNamesTheLibraryAndTheReason) {
  testing::expectRefused(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Names, GlibLibraryRefuses,
    ::testing::Values(
        BadLibrary{"GioMissing", loadGio, "libcorvane-no-such-gio.so.0", "could not be loaded"},
        // A library that exists but is not GIO: GObject and GLib lack GIO's own functions.
        BadLibrary{"GioIsGObject", loadGio, "libgobject-2.0.so.0", "has no function g_content_type_guess"},
        BadLibrary{"GioPath", loadGio, "/usr/lib/x86_64-linux-gnu/libgio-2.0.so.0", "is not a library name"},
        BadLibrary{"SecretMissing", loadSecret, "libcorvane-no-such-secret.so.0", "could not be loaded"},
        // GIO is what libsecret is built on, not libsecret.
        BadLibrary{"SecretIsGio", loadSecret, "libgio-2.0.so.0", "has no function secret_service_get_sync"},
        BadLibrary{"SecretNoName", loadSecret, "", "is not a library name"}),
    testing::badLibraryLabel);

TEST(GioLibrary, GuessesMimeTypesFromTheSharedDatabase) {
  const GioLibrary& gio = gioLibrary();
  EXPECT_EQ(&gio, &gioLibrary());
  gboolean uncertain = TRUE;
  std::unique_ptr<gchar, decltype(&g_free)> type(gio.contentTypeGuess("a.png", nullptr, 0, &uncertain), &g_free);
  ASSERT_NE(type, nullptr);
  std::unique_ptr<gchar, decltype(&g_free)> mime(gio.contentTypeGetMimeType(type.get()), &g_free);
  ASSERT_NE(mime, nullptr);
  EXPECT_STREQ(mime.get(), "image/png");
  EXPECT_NE(gio.dbusErrorQuark(), gio.ioErrorQuark());
}

// A value made and read through the table is libsecret's own.
TEST(SecretLibrary, MakesAndReadsASecretValue) {
  const SecretLibrary& secret = secretLibrary();
  EXPECT_EQ(&secret, &secretLibrary());
  const char bytes[] = {'k', '\0', 'y'};
  SecretValue* value = secret.valueNew(bytes, sizeof bytes, "application/octet-stream");
  ASSERT_NE(value, nullptr);
  gsize length = 0;
  const gchar* read = secret.valueGet(value, &length);
  EXPECT_EQ(std::string(read, length), std::string(bytes, sizeof bytes));
  secret.valueUnref(value);
  EXPECT_NE(secret.errorGetQuark(), 0u);
}

}  // namespace
}  // namespace corvane::core
