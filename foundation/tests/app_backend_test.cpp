/*
 * Checks that a configured backend keeps one Firestore database object per name and refuses names
 * outside the identifier rule. Each database test builds its own local backend over the fixture's
 * temporary folder and settings store, while the last test calls the identifier functions
 * directly.
 */
#include "corvane/foundation/app_backend.h"

#include <gtest/gtest.h>

#include "corvane/foundation/foundation_error.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/identifiers.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

class AppBackendTest : public ::testing::Test {
 protected:
  std::unique_ptr<AppBackend> configure() {
    AppBackendOptions options;
    options.brand = DesktopBrand::corporate;
    options.settings = &settings_;
    options.dataFolder = dir_ / "data";
    return AppBackend::configure(options);
  }
  corvane::testing::TempDir dir_;
  // Declared after dir_ because its initialiser needs that path. The backend options carry its
  // address, so it has to outlive the backend a test configures.
  SettingsStore settings_{dir_ / "settings.json"};
};

TEST_F(AppBackendTest, OneDatabaseInstancePerNameWithDefaultUnderItsKey) {
  auto app = configure();
  EXPECT_EQ(app->backend().kind(), "local");
  EXPECT_EQ(app->brand(), DesktopBrand::corporate);
  // Compares addresses, so a second, equal instance would fail.
  EXPECT_EQ(&app->firestoreDatabase(), &app->firestoreDatabase("(default)"));
  EXPECT_EQ(&app->firestoreDatabase("tenant-a"), &app->firestoreDatabase("tenant-a"));
  EXPECT_NE(&app->firestoreDatabase("tenant-a"), &app->firestoreDatabase());
}

TEST_F(AppBackendTest, UnsafeDatabaseNamesAreRefused) {
  auto app = configure();
  // "(other)" shows that the brackets in "(default)" are accepted for that exact name only.
  for (const char* name : {"", "../x", "a/b", "(other)", "t1 ", "tenant.db"}) {
    try {
      app->firestoreDatabase(std::string_view(name));
      ADD_FAILURE() << "accepted '" << name << "'";
    } catch (const FoundationError& e) {
      EXPECT_EQ(e.code(), FoundationErrorCode::invalidIdentifier);
    }
  }
  // All 129 characters are allowed ones, so only the length can cause this refusal.
  EXPECT_THROW(app->firestoreDatabase(std::string(129, 'a')), FoundationError);
  EXPECT_NO_THROW(app->firestoreDatabase("tenant-a1"));
}

TEST(Identifiers, OnlyLettersDigitsUnderscoreAndHyphen) {
  EXPECT_TRUE(isSafeIdentifier("Tenant_01-a"));
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a b", "ü", "a\n"}) EXPECT_FALSE(isSafeIdentifier(bad)) << bad;
  EXPECT_THROW(requireSafeIdentifier("x/y", "record id"), FoundationError);
}

}  // namespace
}  // namespace corvane::foundation
