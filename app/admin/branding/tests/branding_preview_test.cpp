// The preview's contrast of body text on background (the relative
// luminance ratio, with known pairs), the ratio's written form, the values
// the editor starts from and the reset.
#include "admin/branding/branding_preview.h"

#include <gtest/gtest.h>

#include "admin/values/branding_appearance.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(BrandingPreview, KnownColourPairsGiveTheirContrastRatio) {
  struct Case {
    const char* a;
    const char* b;
    double ratio;
  };
  const Case cases[] = {
      {"#000000", "#ffffff", 21.0}, {"#FFFFFF", "#000000", 21.0}, {"#777777", "#777777", 1.0},
      {"#1b1b1b", "#e3f2fd", 15.08}, {"#e2e2e2", "#131313", 14.34}, {"#767676", "#ffffff", 4.54},
      {"#ff0000", "#ffffff", 4.00},  {"#0000ff", "#ffffff", 8.59},
  };
  for (const auto& c : cases) {
    const auto ratio = brandingContrastRatio(c.a, c.b);
    ASSERT_TRUE(ratio) << c.a << " " << c.b;
    // The expected ratios are rounded to two decimals, so half a unit of the last one is the
    // tolerance.
    EXPECT_NEAR(*ratio, c.ratio, 0.005) << c.a << " " << c.b;
  }
  // A short code or a colour name gives no ratio at all, so callers have to test the result before
  // they use it.
  EXPECT_FALSE(brandingContrastRatio("#abc", "#ffffff"));
  EXPECT_FALSE(brandingContrastRatio("zwart", "#ffffff"));
}

// Empty values fall back to the default colours: #1b1b1b on #e3f2fd gives 15.08 in the light theme
// and #e2e2e2 on #131313 gives 14.34 in the dark one. The dark case with #1b1b1b as text stays on
// the default #131313 and drops to 1.08. In the last case the inherited text equals the default
// light background, hence 1.0; ignoring the inherited value would give 15.08.
TEST(BrandingPreview, TheContrastLineJudgesBodyTextAgainstTheThemesBackground) {
  struct Case {
    const char* values;
    const char* inherited;
    bool dark;
    double ratio;
    bool low;
  };
  const Case cases[] = {
      {R"({})", R"({})", false, 15.08, false},
      {R"({})", R"({})", true, 14.34, false},
      {R"({"lightBackgroundAccentColor": "#ffffff", "textColorLightTheme": "#000000"})", R"({})", false, 21.0, false},
      {R"({"lightBackgroundAccentColor": "#336699", "textColorLightTheme": "#336699"})", R"({})", false, 1.0, true},
      {R"({"textColorDarkTheme": "#1b1b1b"})", R"({})", true, 1.08, true},
      // A short code is skipped: the default text colour is painted.
      {R"({"textColorLightTheme": "#abc"})", R"({})", false, 15.08, false},
      // A school's empty value takes the tenant's.
      {R"({"textColorLightTheme": ""})", R"({"textColorLightTheme": "#e3f2fd"})", false, 1.0, true},
  };
  for (const auto& c : cases) {
    const auto contrast = brandingContrast(JSONValue::parse(c.values), JSONValue::parse(c.inherited), c.dark);
    ASSERT_TRUE(contrast) << c.values;
    EXPECT_NEAR(contrast->ratio, c.ratio, 0.005) << c.values;
    EXPECT_EQ(contrast->low, c.low) << c.values;
  }
}

// Two neighbouring greys enclose the limit: on white, #767676 gives 4.54 and #777777 gives 4.48.
// The second must not be rounded up to 4.5 before it is judged.
TEST(BrandingPreview, TheThresholdIsFourAndAHalfInclusive) {
  // #767676 on white is just above 4.5; #777777 just below.
  EXPECT_FALSE(brandingContrast(JSONValue::parse(R"({"lightBackgroundAccentColor": "#ffffff", "textColorLightTheme": "#767676"})"),
                                JSONValue::object(), false)
                   ->low);
  EXPECT_TRUE(brandingContrast(JSONValue::parse(R"({"lightBackgroundAccentColor": "#ffffff", "textColorLightTheme": "#777777"})"),
                               JSONValue::object(), false)
                  ->low);
}

// The ratio is rounded to two decimals and padded to them, so 21 becomes "21,00". The language
// decides between point and comma.
TEST(BrandingPreview, TheRatioIsWrittenWithTwoDigitsInTheLocalesForm) {
  EXPECT_EQ(brandingRatioText(15.0812, "en"), "15.08:1");
  EXPECT_EQ(brandingRatioText(15.0812, "nl"), "15,08:1");
  EXPECT_EQ(brandingRatioText(21, "de"), "21,00:1");
}

TEST(BrandingPreview, StoredLogosBecomeExistingCandidatesOnce) {
  // Both slots hold the same address, so one entry joins the stored candidate and the list has
  // two. The new entry goes to the end and uses its address as its id.
  const JSONValue values = brandingEditorValues(JSONValue::parse(R"({"branding": {
      "logoLightBackground": "https://s.nl/logo.png", "logoDarkBackground": "https://s.nl/logo.png",
      "logoCandidates": [{"id": "c1", "url": "https://s.nl/andere.png"}]}})"));
  const auto& candidates = *values.member("logoCandidates")->arrayValue();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[1], JSONValue::parse(R"({"id": "https://s.nl/logo.png", "url": "https://s.nl/logo.png",
      "origin": "existing", "treatment": "original", "warnings": []})"));
  // Already a candidate: nothing added.
  const JSONValue known = brandingEditorValues(JSONValue::parse(
      R"({"branding": {"logoLightBackground": "https://s.nl/a.png", "logoCandidates": [{"id": "x", "url": "https://s.nl/a.png"}]}})"));
  // The match is made on the address: the stored candidate has the id "x" and still counts as the
  // same logo.
  EXPECT_EQ(known.member("logoCandidates")->arrayValue()->size(), 1u);
  // No branding at all: only an empty list.
  EXPECT_EQ(brandingEditorValues(JSONValue::parse(R"({"titel": "A"})")),
            JSONValue::parse(R"({"logoCandidates": []})"));
}

TEST(BrandingPreview, TheResetClearsTheIdentityAndLogosButNotTheSchoolSwitch) {
  JSONValue values = JSONValue::parse(R"({"title": "A", "primaryColor": "#111111", "allowSchoolBranding": true,
      "logoDarkBackgroundTransparent": true, "logoCandidates": [{"id": "x"}]})");
  const auto changed = resetBrandingIdentity(values);
  // The input has only five keys, so the 16 entries include fields that were absent before. A
  // field added to the reset changes this number.
  EXPECT_EQ(changed.size(), 16u);
  EXPECT_EQ(values.string("title"), "");
  EXPECT_EQ(values.string("primaryColor"), "");
  EXPECT_EQ(values.string("logoDarkBackground"), "");
  // The transparency switch goes back to false together with the dark logo it describes.
  EXPECT_EQ(values.flag("logoDarkBackgroundTransparent"), false);
  EXPECT_EQ(*values.member("logoCandidates"), JSONValue::array());
  EXPECT_EQ(values.flag("allowSchoolBranding"), true);
}

TEST(BrandingPreview, ADetectionFillsOnlyDetectedTextsAndOffersAtMostFourNewLogos) {
  JSONValue values = JSONValue::parse(R"({"title": "Oud", "primaryColor": "#111111",
      "logoLightBackground": "https://s.nl/licht.png",
      "logoCandidates": [{"id": "https://s.nl/a.png", "url": "https://s.nl/a.png"}]})");
  // The old warning is there to show that a detection replaces the list instead of adding to it.
  std::vector<std::string> warnings{"oud"};
  // The answer mixes usable and unusable parts. The empty title, the number as tertiaryColor and
  // the number among the warnings are skipped, and logoUrl does not count because logoUrls is
  // present. The limit of four applies before repeats are dropped: a, b, b and c are looked at,
  // and d is left out although only two logos are new.
  const auto changed = mergeDetectedBranding(values, JSONValue::parse(R"({
      "title": "", "primaryColor": "#0a3d62", "tertiaryColor": 7, "websiteUrl": "https://s.nl",
      "logoLightBackground": "https://elders.nl/x.png",
      "warnings": ["Geen donker logo gevonden", 3],
      "logoUrls": ["https://s.nl/a.png", "https://s.nl/b.png", "https://s.nl/b.png", "https://s.nl/c.png",
                   "https://s.nl/d.png"],
      "logoUrl": "https://s.nl/genegeerd.png"})"), warnings);
  // Only keys that were really taken over are reported, with logoCandidates last.
  EXPECT_EQ(changed, (std::vector<std::string>{"websiteUrl", "primaryColor", "logoCandidates"}));
  EXPECT_EQ(values.string("title"), "Oud");                                   // empty never clears
  EXPECT_EQ(values.string("logoLightBackground"), "https://s.nl/licht.png");  // slots only by choice
  EXPECT_EQ(values.string("primaryColor"), "#0a3d62");
  EXPECT_EQ(warnings, (std::vector<std::string>{"Geen donker logo gevonden"}));
  const auto& candidates = *values.member("logoCandidates")->arrayValue();
  // Of the first four, a.png is known and b.png repeats: b and c join.
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[1], JSONValue::parse(R"({"id": "https://s.nl/b.png", "url": "https://s.nl/b.png",
      "sourceUrl": "https://s.nl/b.png", "origin": "website", "treatment": "original", "warnings": []})"));
  EXPECT_EQ(candidates[2].string("url"), "https://s.nl/c.png");

  // One address when there is no list; nothing usable still rewrites the list.
  JSONValue single = JSONValue::object();
  mergeDetectedBranding(single, JSONValue::parse(R"({"logoUrl": "https://s.nl/e.png"})"), warnings);
  EXPECT_EQ(single.member("logoCandidates")->arrayValue()->size(), 1u);
  // This answer had no warnings, so the one from the detection before is cleared.
  EXPECT_TRUE(warnings.empty());
  JSONValue none = JSONValue::object();
  // The candidate list is reported as changed even when the detection found no logo.
  EXPECT_EQ(mergeDetectedBranding(none, JSONValue::parse(R"({"logoUrls": []})"), warnings),
            (std::vector<std::string>{"logoCandidates"}));
}

}  // namespace
}  // namespace corvane::app::admin
