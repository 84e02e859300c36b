#include "admin/values/branding_appearance.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(BrandingAppearanceTest, LuminanceAndContrast) {
  EXPECT_DOUBLE_EQ(*brandingRelativeLuminance("#ffffff"), 1.0);
  EXPECT_DOUBLE_EQ(*brandingRelativeLuminance("#000000"), 0.0);
  EXPECT_DOUBLE_EQ(*brandingContrastRatio("#FFFFFF", "#000000"), 21.0);
  for (const char* text : {"#fff", "ffffff", "#ffffff ", "wit"}) EXPECT_FALSE(brandingRelativeLuminance(text)) << text;
  EXPECT_EQ(brandingReadableColor("#777777", "#ffffff"), "#000000");
  EXPECT_EQ(brandingReadableColor("#000000", "geen kleur"), "#ffffff");
}

TEST(BrandingAppearanceTest, WithoutBrandingTheLightAndDarkDefaults) {
  const NativeBrandingAppearance light(JSONValue::object(), JSONValue::object(), "School", false);
  EXPECT_EQ(light.background, "#e3f2fd");
  EXPECT_EQ(light.accent, "#e3f2fd");
  EXPECT_EQ(light.text, "#1b1b1b");
  EXPECT_EQ(light.titleColor, "#0d47a1");
  EXPECT_EQ(light.onAccent, "#0d47a1");
  EXPECT_EQ(light.primary, "#145ea8");
  EXPECT_EQ(light.warning, "#b32727");
  EXPECT_EQ(light.title, "School");
  const NativeBrandingAppearance dark(JSONValue::object(), JSONValue::object(), "", true);
  EXPECT_EQ(dark.background, "#131313");
  EXPECT_EQ(dark.text, "#e2e2e2");
  EXPECT_EQ(dark.titleColor, "#e3f2fd");
  EXPECT_EQ(dark.primary, "#75ace4");
  EXPECT_EQ(dark.warning, "#e68c8c");
}

TEST(BrandingAppearanceTest, ValuesFallBackToTheInheritedBranding) {
  const auto inherited = JSONValue::object({{"primaryColor", "#123456"}, {"title", "Bestuur"}});
  EXPECT_EQ(brandingValue("primaryColor", "#1976d2", JSONValue::object({{"primaryColor", "blauw"}}), inherited), "#123456");
  EXPECT_EQ(brandingValue("primaryColor", "#1976d2", JSONValue::object({{"primaryColor", " #abcdef "}}), inherited), "#abcdef");
  EXPECT_EQ(brandingValue("primaryColor", "#1976d2", JSONValue::object(), JSONValue::object()), "#1976d2");
  const NativeBrandingAppearance spaces(JSONValue::object({{"title", "   "}, {"primaryColorLightTheme", "#eeeeee"}}), inherited,
                                        "School", false);
  EXPECT_EQ(spaces.title, "Bestuur");
  EXPECT_EQ(spaces.primary, "#eeeeee");  // a set light primary is used as it is
}

}  // namespace
}  // namespace corvane::app::admin
