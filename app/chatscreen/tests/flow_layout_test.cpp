/*
 * Items are placed left to right in rows, and the resulting points and the total height are
 * checked against hand-computed values. Both functions must break rows at the same places,
 * otherwise a container would get a height that does not fit its items. The last table row and the
 * height test therefore use the same three sizes.
 */
#include "chatscreen/flow_layout.h"

#include <gtest/gtest.h>

namespace corvane::chatscreen {
namespace {

struct FlowCase {
  const char* name;
  FlowBounds bounds;
  std::vector<FlowSize> items;
  std::vector<FlowPoint> expected;
};

class FlowLayoutTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowLayoutTest, PlacesItemsInRows) {
  // The spacing of 4 applies between items of a row and between rows alike.
  EXPECT_EQ(placeFlow(GetParam().bounds, GetParam().items, 4), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowLayoutTest,
    ::testing::Values(
        FlowCase{"empty", {0, 0, 100, 50}, {}, {}},
        FlowCase{"one row", {10, 5, 100, 50}, {{30, 10}, {30, 10}}, {{10, 5}, {44, 5}}},
        // 30 + 4 + 66 = 100 ends exactly at the edge and stays.
        FlowCase{"ends at the edge", {0, 0, 100, 50}, {{30, 10}, {66, 10}}, {{0, 0}, {34, 0}}},
        // The spacing counts: 30 + 4 + 67 passes the edge by one point.
        FlowCase{"spacing counts", {0, 0, 100, 50}, {{30, 10}, {67, 10}}, {{0, 0}, {0, 14}}},
        FlowCase{"wide first item overflows", {0, 0, 100, 50}, {{150, 10}, {20, 10}}, {{0, 0}, {0, 14}}},
        FlowCase{"wide later item gets its own row", {0, 0, 100, 50}, {{20, 10}, {150, 8}, {20, 10}},
                 {{0, 0}, {0, 14}, {0, 26}}},
        // The next row starts below the tallest item of the row.
        FlowCase{"tallest item sets the row", {0, 0, 60, 50}, {{20, 10}, {20, 30}, {20, 10}}, {{0, 0}, {24, 0}, {0, 34}}}),
    [](const auto& testInfo) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the spaces must
      // go.
      std::string name = testInfo.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(FlowLayoutTest, HeightFollowsTheSameRows) {
  // At width 60 the first two items end at 44 and the third would end at 68, so it wraps: 30 + 4 +
  // 10 = 44.
  EXPECT_EQ(flowHeight(60, {{20, 10}, {20, 30}, {20, 10}}, 4), 44);
  EXPECT_EQ(flowHeight(60, {}, 4), 0);
}

}  // namespace
}  // namespace corvane::chatscreen
