#include "admin/values/branding_values.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(BrandingValuesTest, Validity) {
  struct Case {
    const char* values;
    bool valid;
  };
  const Case cases[] = {
      {R"({})", true},
      {R"({"primaryColor": "#1976d2", "title": "De Linde", "websiteUrl": "https://linde.nl"})", true},
      {R"({"primaryColour": "#1976d2"})", false},
      {R"({"primaryColor": "blue"})", false},
      {R"({"websiteUrl": "ftp://linde.nl"})", false},
      {R"({"allowSchoolBranding": "true"})", false},
      {R"({"allowSchoolBranding": true, "logoDarkBackgroundTransparent": false})", true},
      {R"({"logoCandidates": [{"id": "a", "url": "https://x.nl/l.png", "origin": "upload", "treatment": "original"}]})", false},
      {R"({"logoCandidates": [{"id": "a", "url": "https://x.nl/l.png", "origin": "upload", "treatment": "original", "warnings": []}]})", true},
      {R"({"logoCandidates": [{"id": "a", "url": "https://x.nl/l.png", "origin": "automatic", "treatment": "dark", "warnings": ["small"]}]})", true},
      {R"({"logoCandidates": [{"id": "a", "url": "https://x.nl/l.png", "origin": "upload", "treatment": "light", "warnings": []}]})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(brandingValuesAreValid(JSONValue::parse(c.values)), c.valid) << c.values;
  JSONValue many = JSONValue::array();
  for (int i = 0; i < 101; ++i)
    many.push_back(JSONValue::object({{"id", std::to_string(i)}, {"url", "https://x.nl/" + std::to_string(i)},
                                      {"origin", "upload"}, {"treatment", "original"}, {"warnings", JSONValue::array()}}));
  EXPECT_FALSE(brandingValuesAreValid(JSONValue::object({{"logoCandidates", many}})));
  EXPECT_FALSE(brandingValuesAreValid(JSONValue::object({{"title", std::string(201, 'x')}})));
}

TEST(BrandingValuesTest, PreparingAnUploadUpdatesItAndAddsTheTreatedVariants) {
  const auto current = JSONValue::parse(R"([{"id": "u", "url": "https://x.nl/u.png", "origin": "upload", "treatment": "original", "warnings": ["review"]}])");
  const auto prepared = current.arrayValue()->front();
  const auto returned = JSONValue::parse(R"([
    {"id": "u-o", "url": "https://x.nl/u-o.png", "sourceUrl": "https://x.nl/u.png", "treatment": "original", "transparent": true, "warnings": ["small"]},
    {"id": "u-t", "url": "https://x.nl/u-t.png", "sourceUrl": "https://x.nl/u.png", "treatment": "transparent", "warnings": []}])");
  const auto merged = mergedLogoCandidates(current, prepared, returned);
  ASSERT_EQ(merged.arrayValue()->size(), 2u);
  EXPECT_EQ(*merged.arrayValue()->at(0).member("transparent"), JSONValue(true));
  EXPECT_EQ(*merged.arrayValue()->at(0).member("warnings"), JSONValue::parse(R"(["review", "small"])"));
  EXPECT_EQ(*merged.arrayValue()->at(1).member("id"), JSONValue("u-t"));
}

TEST(BrandingValuesTest, AWebsiteLogoIsReplacedByAllVariantsAndRepeatsAreDropped) {
  const auto current = JSONValue::parse(R"([{"id": "w", "url": "https://x.nl/w.png", "origin": "website", "treatment": "original", "warnings": []}])");
  const auto prepared = current.arrayValue()->front();
  const auto returned = JSONValue::parse(R"([
    {"id": "w-o", "url": "https://store/w-o.png", "sourceUrl": "https://x.nl/w.png", "treatment": "original", "warnings": []},
    {"id": "w-d", "url": "https://store/w-d.png", "sourceUrl": "https://x.nl/w.png", "treatment": "dark", "warnings": []},
    {"id": "w-d2", "url": "https://store/w-d2.png", "sourceUrl": "https://x.nl/w.png", "treatment": "dark", "warnings": []},
    {"id": "w-o", "url": "https://store/other.png", "treatment": "transparent", "warnings": []}])");
  const auto merged = mergedLogoCandidates(current, prepared, returned);
  std::vector<std::string> ids;
  for (const auto& c : *merged.arrayValue()) ids.push_back(*c.member("id")->stringValue());
  EXPECT_EQ(ids, (std::vector<std::string>{"w-o", "w-d"}));
}

}  // namespace
}  // namespace corvane::app::admin
