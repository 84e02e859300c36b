/*
 * Checks how a desktop brand is read from text, which Firebase project it selects, and how backend
 * addresses follow from that project. The brand tests go from strict raw-value parsing to the
 * lenient info-value reading, then to the config of a brand with overrides from a SettingsStore.
 * The addressing tests fill a BackendEnvironment, pass an optional emulator host and compare with
 * firebaseConfig instead of literal project IDs, so a changed ID needs no edit here. The tests
 * share no state, and the settings test writes in its own temporary directory.
 */
#include "corvane/foundation/desktop_brand.h"

#include <gtest/gtest.h>

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

TEST(DesktopBrand, RawValuesMatchExactly) {
  EXPECT_EQ(rawValue(DesktopBrand::public_), "public");
  EXPECT_EQ(desktopBrandFromRawValue("corporate"), DesktopBrand::corporate);
  // Strict parsing neither folds case nor trims, so both spellings give no brand at all instead of
  // a fallback.
  EXPECT_FALSE(desktopBrandFromRawValue("Corporate").has_value());
  EXPECT_FALSE(desktopBrandFromRawValue(" school").has_value());
  EXPECT_EQ(kAllDesktopBrands.size(), 3u);
}

TEST(DesktopBrand, InfoValueResolutionIsLenientOnlyForBlanksAndCase) {
  // The fallback is school: empty text, a number, a missing value and an unknown word end there.
  // Spaces and tabs around a name are trimmed but a newline is not, so "  Corporate\t" gives
  // corporate while "corporate\n" falls back to school.
  const std::pair<std::optional<JSONValue>, DesktopBrand> cases[] = {
      {JSONValue("  Corporate\t"), DesktopBrand::corporate},
      {JSONValue("PUBLIC"), DesktopBrand::public_},
      {JSONValue("school"), DesktopBrand::school},
      {JSONValue(""), DesktopBrand::school},
      {JSONValue(7), DesktopBrand::school},
      {std::nullopt, DesktopBrand::school},
      {JSONValue("corporate\n"), DesktopBrand::school},
      {JSONValue("enterprise"), DesktopBrand::school},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value ? value->jsonString() : "missing");
    // A null pointer stands for a missing value.
    EXPECT_EQ(desktopBrandFromInfoValue(value ? &*value : nullptr), expected);
  }
}

TEST(DesktopBrand, ProjectsAreDistinctAndSettingsOverrideFieldByField) {
  EXPECT_NE(firebaseConfig(DesktopBrand::school).projectID, firebaseConfig(DesktopBrand::corporate).projectID);
  EXPECT_NE(firebaseConfig(DesktopBrand::corporate).apiKey, firebaseConfig(DesktopBrand::public_).apiKey);
  for (const auto brand : kAllDesktopBrands) {
    const auto config = firebaseConfig(brand);
    EXPECT_EQ(config.apiKey.size(), 39u);
    EXPECT_EQ(config.appID.size(), 41u);
    EXPECT_EQ(config.appleAppID.size(), 41u);
    // Must stop the test here, because the next check dereferences the optional.
    ASSERT_TRUE(config.macAppleAppID.has_value());
    EXPECT_EQ(config.macAppleAppID->size(), 41u);
  }
  corvane::testing::TempDir dir;
  SettingsStore settings(dir / "settings.json");
  // The key carries the brand, so this overrides one field of one brand: the corporate apiKey and
  // the school projectID must still come from the built-in configs.
  settings.set("backend.corporate.projectID", "acme-corp");
  const auto config = firebaseConfig(DesktopBrand::corporate, &settings);
  EXPECT_EQ(config.projectID, "acme-corp");
  EXPECT_EQ(config.apiKey, firebaseConfig(DesktopBrand::corporate).apiKey);
  EXPECT_EQ(firebaseConfig(DesktopBrand::school, &settings).projectID, firebaseConfig(DesktopBrand::school).projectID);
}

struct ProjectCase {
  std::optional<std::string> host;
  std::optional<std::string> preview;
  DesktopBrand expected;
};

TEST(BackendAddressing, PreviewProductCountsOnlyWithAnEmulatorHostAndExactValue) {
  const ProjectCase cases[] = {
      {std::nullopt, "corporate", DesktopBrand::public_},
      {"localhost", "corporate", DesktopBrand::corporate},
      {"localhost", "Corporate", DesktopBrand::public_},
      {"localhost", " corporate", DesktopBrand::public_},
      {"localhost", std::nullopt, DesktopBrand::public_},
      {"localhost", "school", DesktopBrand::school},
  };
  for (const auto& c : cases) {
    BackendEnvironment environment;
    // With public_ as the environment's own brand, a case that expects public_ shows that the
    // preview value was ignored. For example, "corporate" without a host stays public_, and with
    // "localhost" it becomes corporate.
    environment.brand = DesktopBrand::public_;
    environment.previewProduct = c.preview;
    EXPECT_EQ(backendProjectID(environment, c.host), firebaseConfig(c.expected).projectID)
        << c.host.value_or("-") << " " << c.preview.value_or("-");
  }
}

TEST(BackendAddressing, FunctionsBaseURLForHostedAndEmulatedFunctions) {
  BackendEnvironment environment;
  environment.brand = DesktopBrand::corporate;
  const auto project = firebaseConfig(DesktopBrand::corporate).projectID;
  EXPECT_EQ(backendFunctionsBaseURL(environment, std::nullopt),
            "https://europe-west1-" + project + ".cloudfunctions.net");
  EXPECT_EQ(backendFunctionsBaseURL(environment, "127.0.0.1", 0),
            "http://127.0.0.1:5001/" + project + "/europe-west1");
  // The last argument is added to port 5001, so 2 gives 5003. Emulated addresses carry project and
  // region in the path, hosted ones in the host name.
  EXPECT_EQ(backendFunctionsBaseURL(environment, "127.0.0.1", 2),
            "http://127.0.0.1:5003/" + project + "/europe-west1");
}

}  // namespace
}  // namespace corvane::foundation
