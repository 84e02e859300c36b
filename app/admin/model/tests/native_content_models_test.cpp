// The content items' localised fields and the media cache of published
// content.

#include <gtest/gtest.h>

#include "admin/model/native_content_models.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(NativeContentItemTest, AFieldIsReadInTheItemsLanguageWithItsFallbacks) {
  const JSONValue data = JSONValue::parse(R"({
    "titel": "Welkom",
    "translations": {"en": {"titel": "Welcome"}, "de": {"titel": ""}, "fr": {"titel": "Bienvenue"},
                     "tr": {"titel": 7}, "xx": "not a map"}
  })");
  struct Case {
    const char* language;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"nl", "Welkom"},           // the original
      {"", "Welkom"},             // no language: Dutch
      {"-BE", "Welkom"},          // nothing before the dash: Dutch
      {"en-GB", "Welcome"},       // the region is not read
      {"fr", "Bienvenue"},        // its own translation
      {"de", "Welcome"},          // an empty one: English for German readers
      {"tr", "Welkom"},           // not text, and no English fallback for Turkish
      {"xx", "Welkom"},           // a translation entry that is no map
  };
  for (const auto& c : cases) {
    NativeContentItem item{"n1", "lokaal", NativeContentKind::news, data, c.language};
    EXPECT_EQ(item.localizedValue("titel"), c.expected) << c.language;
  }
  NativeContentItem untitled{"n2", "lokaal", NativeContentKind::video, JSONValue::object({{"titel", 3}}), "fr"};
  EXPECT_EQ(untitled.localizedValue("titel"), "");
}

TEST(NativeContentMediaTest, TheLeastRecentlyUsedGoFirstAndNothingOverTheBudgetIsKept) {
  NativeContentMedia media(10);
  media.store("a", "1234");
  media.store("b", "1234");
  EXPECT_EQ(media.find("a"), std::optional<std::string>("1234"));  // a is now the most recent
  media.store("c", "1234");                                        // b goes
  EXPECT_FALSE(media.find("b").has_value());
  EXPECT_TRUE(media.find("a").has_value());
  EXPECT_TRUE(media.find("c").has_value());
  EXPECT_EQ(media.size(), 8u);
  media.store("a", "12");  // replaced, not added
  EXPECT_EQ(media.size(), 6u);
  media.store("huge", std::string(11, 'x'));
  EXPECT_FALSE(media.find("huge").has_value());
  EXPECT_EQ(media.size(), 6u);
  media.clear();
  EXPECT_EQ(media.size(), 0u);
  EXPECT_FALSE(media.find("c").has_value());
}

}  // namespace
}  // namespace corvane::app::admin
