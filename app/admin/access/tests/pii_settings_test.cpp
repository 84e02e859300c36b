// The personal-data filter settings as the limits record holds them.
#include "admin/access/pii_settings.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(PiiSettingsTest, StoredSettingsReadWithTheirFallbacks) {
  struct Case {
    const char* data;
    bool active;
    const char* bsn;
    const char* medisch;
  };
  // A usable list replaces the fallbacks as a whole: a category it does not name reads "niets", as
  // medisch does in the third case, not "anonimiseren". The first of two bsn entries wins, an
  // action that is no string reads "niets", and a word such as "wissen" is kept. The last list,
  // with a 4 among its entries, counts as no list, so both fallbacks return. Only a boolean false
  // turns the filter off; "nee" leaves it on.
  for (const auto& c : std::vector<Case>{
           {"{}", true, "maskeren", "anonimiseren"},
           {R"({"ppiInstellingen": {"actief": false}})", false, "maskeren", "anonimiseren"},
           {R"({"ppiInstellingen": {"actief": "nee", "categorieen": [{"sleutel": "bsn", "actie": "blokkeren"}]}})", true,
            "blokkeren", "niets"},
           {R"({"ppiInstellingen": {"categorieen": [{"sleutel": "bsn", "actie": "anonimiseren"}, {"sleutel": "bsn", "actie": "blokkeren"}]}})",
            true, "anonimiseren", "niets"},
           {R"({"ppiInstellingen": {"categorieen": [{"sleutel": "bsn", "actie": 3}]}})", true, "niets", "niets"},
           {R"({"ppiInstellingen": {"categorieen": [{"sleutel": "bsn", "actie": "wissen"}]}})", true, "wissen", "niets"},
           {R"({"ppiInstellingen": {"categorieen": [{"sleutel": "bsn"}, 4]}})", true, "maskeren", "anonimiseren"},
       }) {
    const JSONValue data = JSONValue::parse(c.data);
    const auto settings = readPiiSettings(&data);
    EXPECT_EQ(settings.active, c.active) << c.data;
    EXPECT_EQ(settings.actions.at("bsn"), c.bsn) << c.data;
    EXPECT_EQ(settings.actions.at("medisch"), c.medisch) << c.data;
    EXPECT_EQ(settings.actions.size(), 12u);
  }
  EXPECT_EQ(readPiiSettings(nullptr).actions.at("email"), "niets");
}

TEST(PiiSettingsTest, ASaveWritesAllTwelveCategoriesInOrder) {
  const JSONValue data = JSONValue::parse(R"({"ppiInstellingen": {"categorieen": [{"sleutel": "onbekend", "actie": "x"},
      {"sleutel": "url", "actie": "wissen"}]}})");
  PiiSettings settings = readPiiSettings(&data);
  settings.active = false;
  const auto map = piiSettingsMap(settings);
  EXPECT_EQ(*map.member("actief"), JSONValue(false));
  const auto& list = *map.member("categorieen")->arrayValue();
  // An assert, because list[11] would run past the end of a shorter list. The stored "onbekend"
  // adds no thirteenth entry, and url moves from second in the store to its fixed place at index
  // 10.
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0], JSONValue::parse(R"({"sleutel": "email", "actie": "niets"})"));
  EXPECT_EQ(list[10], JSONValue::parse(R"({"sleutel": "url", "actie": "wissen"})"));  // kept unchanged
  EXPECT_EQ(list[11].string("sleutel"), "mac_adres");
}

}  // namespace
}  // namespace corvane::app::admin
