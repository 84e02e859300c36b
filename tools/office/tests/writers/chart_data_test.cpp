/*
 * Checks how the chart part of an Office file is read into a ChartData: type, series, colours,
 * title and a name to show. Small XML fragments are wrapped into a whole chart part, parsed, and
 * compared field by field. Input that is no XML, or has no chart in its plot area, must give an
 * empty result.
 */
#include <gtest/gtest.h>

#include "corvane/office/writers/chart_data.h"

namespace corvane::office {
namespace {

// The title goes before the plot area, and both namespaces are declared here so that fragments can
// use the c: and a: prefixes freely.
std::string part(const std::string& plot, const std::string& title = "") {
  return "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>" +
         title + "<c:plotArea><c:layout/>" + plot + "</c:plotArea></c:chart></c:chartSpace>";
}

std::string series(const std::string& inner) { return "<c:ser>" + inner + "</c:ser>"; }

TEST(ChartData, PointCaches) {
  // Points are placed by idx, not by order. Categories have no idx 2, which leaves an empty
  // string, and idx -1 is dropped. For values, "1,5" is no number and becomes 0, the later point
  // at idx 2 wins with -4.5, and the list is filled with 0 to the four categories, although its
  // own count says 2.
  const auto chart = ChartData::parse(part(
      "<c:barChart><c:barDir val=\"bar\"/>" +
      series("<c:cat><c:strRef><c:strCache><c:ptCount val=\"4\"/><c:pt idx=\"0\"><c:v>a</c:v></c:pt><c:pt "
             "idx=\"1\"><c:v>b</c:v></c:pt><c:pt idx=\"3\"><c:v>d</c:v></c:pt><c:pt "
             "idx=\"-1\"><c:v>x</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache><c:ptCount "
             "val=\"2\"/><c:pt idx=\"0\"><c:v>1,5</c:v></c:pt><c:pt idx=\"1\"><c:v>1e3</c:v></c:pt><c:pt "
             "idx=\"2\"><c:v> 4</c:v></c:pt><c:pt idx=\"2\"><c:v>-4.5</c:v></c:pt></c:numCache></c:numRef></c:val>") +
      series("") + series("") + "</c:barChart><c:lineChart>" + series("") + "</c:lineChart>"));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->type, "barChart");
  EXPECT_TRUE(chart->horizontal);
  // Three, not four: the series of the lineChart that follows is not added to the first chart.
  ASSERT_EQ(chart->series.size(), 3u);
  EXPECT_EQ(chart->series[0].categories, (std::vector<std::string>{"a", "b", "", "d"}));
  EXPECT_EQ(chart->series[0].values, (std::vector<double>{0, 1000, -4.5, 0}));
  // A series without a name is numbered from 1, so index 2 becomes 3.
  EXPECT_EQ(chart->series[2].name, "Reeks 3");
  EXPECT_FALSE(chart->colors);
  EXPECT_FALSE(chart->title);
  EXPECT_EQ(chart->displayName(), "staafdiagram");
}

TEST(ChartData, ColoursTitlesAndRefusals) {
  const std::string fill = "<c:spPr><a:solidFill><a:srgbClr val=\"4472c4\"/></a:solidFill></c:spPr>";
  // The title element holds no text, so the name of the only series serves as title. The point
  // colours come out in upper case.
  const auto pie = ChartData::parse(part(
      "<c:pieChart>" +
          series("<c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>Omzet</c:v></c:pt></c:strCache></c:strRef></c:tx>"
                 "<c:dPt>" + fill + "</c:dPt><c:dPt>" + fill + "</c:dPt><c:dPt>" + fill + "</c:dPt>") +
          "</c:pieChart>",
      "<c:title><c:overlay val=\"0\"/></c:title>"));
  ASSERT_TRUE(pie);
  ASSERT_TRUE(pie->colors);
  EXPECT_EQ(*pie->colors, (std::vector<std::string>{"4472C4", "4472C4", "4472C4"}));
  EXPECT_EQ(pie->title, "Omzet");
  EXPECT_EQ(pie->displayName(), "cirkeldiagram \"Omzet\"");
  EXPECT_FALSE(ChartData::parse("not xml"));
  EXPECT_FALSE(ChartData::parse(part("")));
  const auto odd = ChartData::parse(part("<c:surfaceChart/>"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->displayName(), "surfaceChart");
  // A forged point count does not make a billion entries.
  const auto forged = ChartData::parse(part(
      "<c:barChart>" + series("<c:val><c:numCache><c:ptCount val=\"999999999999\"/></c:numCache></c:val>") +
      "</c:barChart>"));
  ASSERT_TRUE(forged);
  EXPECT_LE(forged->series[0].values.size(), 1'000'000u);
}

}  // namespace
}  // namespace corvane::office
