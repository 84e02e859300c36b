// The readable column margin and the localised navigation titles.
#include <gtest/gtest.h>

#include <cmath>

#include "chatmodel/readable_width.h"

namespace corvane::chatmodel {
namespace {

TEST(ReadableWidth, Margin) {
  EXPECT_EQ(readableWidthMargin(1000), 120);
  EXPECT_EQ(readableWidthMargin(700), 0);
  EXPECT_EQ(readableWidthMargin(0), 0);
  EXPECT_EQ(readableWidthMargin(760), 0);
  EXPECT_EQ(readableWidthMargin(std::nan("")), 0);
}

TEST(NavigationTitles, LooksUpByLocaleWithFallback) {
  const NavigationTitles titles(std::string(CORVANE_CHATMODEL_TEST_DATA) + "/strings", "nl");
  EXPECT_EQ(titles.title("ADMIN.ASSISTENTEN.TITLE", "Admin", "en"), "Assistants");
  // A locale with a region part and no folder of its own falls back.
  EXPECT_EQ(titles.title("ADMIN.ASSISTENTEN.TITLE", "Admin", "en_GB"), "Assistenten");
  EXPECT_EQ(titles.title("SYSTEM_LOGBOOK.TITLE", "Admin", "en"), "SYSTEM_LOGBOOK.TITLE");
  EXPECT_EQ(titles.title("SCHOOL_BUDGET.PAGE_TITLE", "Tenant", "nl"), "SCHOOL_BUDGET.PAGE_TITLE");
  // A table name that would leave the folder is never read.
  EXPECT_EQ(titles.title("ADMIN.ASSISTENTEN.TITLE", "../Admin", "nl"), "ADMIN.ASSISTENTEN.TITLE");
}

}  // namespace
}  // namespace corvane::chatmodel
