// The media cache of published content.

#include <gtest/gtest.h>

#include "admin/model/native_content_models.h"

namespace corvane::app::admin {
namespace {

TEST(PublishedMediaCacheTest, TheLeastRecentlyUsedGoFirstAndNothingOverTheBudgetIsKept) {
  PublishedMediaCache media(10);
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
