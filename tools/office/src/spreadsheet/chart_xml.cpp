/*
 * Builds the complete DrawingML chart part as a string, for pie, line, bar and column charts.
 * chartXML writes the frame and puts the series, axes and legend in it; small helpers produce the
 * repeated fragments. Besides its cell references each series carries a cache of the values, so a
 * reader can draw the chart without calculating the sheet first. The schema fixes the order of the
 * elements, so the order of concatenation is part of the format.
 */
#include <cstddef>
#include <string>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/spreadsheet/spreadsheet_charts.h"

namespace corvane::office {
namespace {

constexpr const char* kPalette[] = {"1565C0", "F57C00", "2E7D32", "C62828", "6A1B9A", "00838F", "AD1457", "5D4037"};

// Wraps around after the last colour: index 8 gets the same blue as index 0.
std::string color(std::size_t i) { return kPalette[i % 8]; }
// Inserts the value unescaped, so it is meant for fixed words and numbers; free text has to go
// through chartXmlEscaped.
std::string val(const char* element, const std::string& v) { return std::string("<") + element + " val=\"" + v + "\"/>"; }
std::string fill(const std::string& rgb) { return "<a:solidFill><a:srgbClr val=\"" + rgb + "\"/></a:solidFill>"; }

std::string stringCacheXML(const std::vector<std::string>& texts) {
  std::string s = "<c:strCache>" + val("c:ptCount", std::to_string(texts.size()));
  for (std::size_t k = 0; k < texts.size(); ++k)
    s += "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>" + chartXmlEscaped(texts[k]) + "</c:v></c:pt>";
  return s + "</c:strCache>";
}

// An empty value gets no point but still counts: 5, nothing, 7 gives a ptCount of 3 with points 0
// and 2. That keeps later values beside their own categories.
std::string numberCacheXML(const std::vector<std::optional<double>>& values) {
  std::string s = "<c:numCache><c:formatCode>General</c:formatCode>" + val("c:ptCount", std::to_string(values.size()));
  for (std::size_t k = 0; k < values.size(); ++k)
    if (values[k])
      s += "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>" + spreadsheetNumberText(*values[k]) + "</c:v></c:pt>";
  return s + "</c:numCache>";
}

// Without a title autoTitleDeleted is set to 1, as a spreadsheet program may otherwise show a
// title of its own, such as the name of a single series. Sizes are in hundredths of a point, so
// 1400 is 14 points.
std::string titleXML(const std::optional<std::string>& title) {
  if (!title || title->empty()) return val("c:autoTitleDeleted", "1");
  return "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1400\" b=\"1\"/></a:pPr><a:r><a:rPr "
         "lang=\"nl-NL\" sz=\"1400\" b=\"1\"/><a:t>" +
         chartXmlEscaped(*title) + "</a:t></a:r></a:p></c:rich></c:tx>" + val("c:overlay", "0") + "</c:title>" +
         val("c:autoTitleDeleted", "0");
}

// A pie is one series, so its slices need their own colours; the white outline separates them.
std::string dataPointXML(std::size_t k) {
  return "<c:dPt>" + val("c:idx", std::to_string(k)) + val("c:bubble3D", "0") + "<c:spPr>" + fill(color(k)) + "<a:ln>" +
         fill("FFFFFF") + "</a:ln></c:spPr></c:dPt>";
}

// The index serves as idx, order and palette position, so series keep the order of the input. Any
// type other than line or pie gets the plain filled shape of bars and columns.
std::string seriesXML(const charts::Series& s, std::size_t i, std::string_view type) {
  const std::string n = std::to_string(i);
  std::string x = "<c:ser>" + val("c:idx", n) + val("c:order", n) + "<c:tx><c:strRef><c:f>" + chartXmlEscaped(s.nameRef) +
                  "</c:f>" + stringCacheXML({s.name}) + "</c:strRef></c:tx>";
  if (type == "line") {
    x += "<c:spPr><a:ln w=\"28575\" cap=\"rnd\">" + fill(color(i)) + "<a:round/></a:ln></c:spPr><c:marker>" +
         val("c:symbol", "circle") + val("c:size", "6") + "<c:spPr>" + fill(color(i)) + "</c:spPr></c:marker>";
  } else if (type == "pie") {
    // Goes by the number of categories, so a slice without a value gets its colour entry too.
    for (std::size_t k = 0; k < s.categories.size(); ++k) x += dataPointXML(k);
    // Labels show the percentage and nothing else; the number format rounds it to whole percents.
    x += "<c:dLbls><c:numFmt formatCode=\"0%\" sourceLinked=\"0\"/><c:spPr><a:noFill/><a:ln><a:noFill/></a:ln></c:spPr>" +
         val("c:showLegendKey", "0") + val("c:showVal", "0") + val("c:showCatName", "0") + val("c:showSerName", "0") +
         val("c:showPercent", "1") + val("c:showBubbleSize", "0") + val("c:showLeaderLines", "1") + "</c:dLbls>";
  } else {
    x += "<c:spPr>" + fill(color(i)) + "</c:spPr>" + val("c:invertIfNegative", "0");
  }
  x += "<c:cat><c:strRef><c:f>" + chartXmlEscaped(s.categoriesRef) + "</c:f>" + stringCacheXML(s.categories) +
       "</c:strRef></c:cat><c:val><c:numRef><c:f>" + chartXmlEscaped(s.valuesRef) + "</c:f>" + numberCacheXML(s.values) +
       "</c:numRef></c:val>";
  // Belongs after c:val in the schema's order, so it can't be written together with the other line
  // settings above.
  if (type == "line") x += val("c:smooth", "0");
  return x + "</c:ser>";
}

// The two axes refer to each other: crossing must be the id of the other one, as in the pair 10
// and 100 that chartXML passes. Kind becomes the element name, and everything except valAx gets
// the category settings.
std::string axisXML(const char* kind, int id, int crossing, const char* position) {
  const bool value = std::string_view(kind) == "valAx";
  std::string x = std::string("<c:") + kind + ">" + val("c:axId", std::to_string(id)) +
                  "<c:scaling><c:orientation val=\"minMax\"/></c:scaling>" + val("c:delete", "0") +
                  val("c:axPos", position);
  if (value) x += "<c:majorGridlines><c:spPr><a:ln w=\"9525\">" + fill("D9D9D9") + "</a:ln></c:spPr></c:majorGridlines>";
  x += "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/>" + val("c:majorTickMark", "out") +
       val("c:minorTickMark", "none") + val("c:tickLblPos", "nextTo") + val("c:crossAx", std::to_string(crossing)) +
       val("c:crosses", "autoZero");
  if (value) x += val("c:crossBetween", "between");
  else x += val("c:auto", "1") + val("c:lblAlgn", "ctr") + val("c:lblOffset", "100") + val("c:noMultiLvlLbl", "0");
  return x + "</c:" + kind + ">";
}

}  // namespace

// Writes the special characters as numeric references, so the result fits both element text and
// double-quoted attributes: A&B <1> becomes A&#38;B &#60;1&#62;. Other UTF-8 bytes are copied
// without validation.
std::string chartXmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      case '"': out += "&#34;"; break;
      default:
        // A control character (other than tab, line feed, carriage return)
        // or U+FFFE/U+FFFF would make the part unreadable.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        // Both code points take three bytes in UTF-8. Skipping two here and one in the loop's own
        // step drops the whole character.
        if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF' &&
            (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
          i += 2;
          break;
        }
        out.push_back(c);
    }
  }
  return out;
}

namespace charts {

// An unknown type gives a column chart. The title is optional and gets escaped on the way; the
// series are numbered by their position in the vector.
std::string chartXML(std::string_view type, const std::optional<std::string>& title, const std::vector<Series>& series) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:chartSpace "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
      val("c:roundedCorners", "0") + "<c:chart>" + titleXML(title) + "<c:plotArea><c:layout/>";
  std::string body;
  // Built once up front because the three chart elements place the same series between different
  // settings.
  for (std::size_t i = 0; i < series.size(); ++i) body += seriesXML(series[i], i, type);
  if (type == "pie") {
    x += "<c:pieChart>" + val("c:varyColors", "1") + body + val("c:firstSliceAng", "0") + "</c:pieChart>";
  } else if (type == "line") {
    x += "<c:lineChart>" + val("c:grouping", "standard") + val("c:varyColors", "0") + body + val("c:marker", "1") +
         val("c:axId", "10") + val("c:axId", "100") + "</c:lineChart>";
  } else {
    // The element is barChart for both directions; barDir decides. The two axId values must match
    // the ids given to axisXML below, or the plot has no axes to refer to.
    x += "<c:barChart>" + val("c:barDir", type == "bar" ? "bar" : "col") + val("c:grouping", "clustered") +
         val("c:varyColors", "0") + body + val("c:gapWidth", "150") + val("c:axId", "10") + val("c:axId", "100") +
         "</c:barChart>";
  }
  if (type != "pie") {
    // Horizontal bars swap the sides: categories go to the left and values to the bottom. A pie
    // has no axes at all.
    const bool horizontal = type == "bar";
    x += axisXML("catAx", 10, 100, horizontal ? "l" : "b") + axisXML("valAx", 100, 10, horizontal ? "b" : "l");
  }
  x += "</c:plotArea>";
  // A pie needs the legend to name its slices, even with one series. In the other types a single
  // series has nothing to be told apart from, so the legend starts at two.
  if (type == "pie" || series.size() >= 2)
    x += "<c:legend>" + val("c:legendPos", type == "pie" ? "r" : "b") + val("c:overlay", "0") + "</c:legend>";
  // With gap, the points that numberCacheXML leaves out appear as a break and not as zero.
  x += val("c:plotVisOnly", "1") + val("c:dispBlanksAs", "gap") + "</c:chart><c:spPr>" + fill("FFFFFF") +
       "<a:ln><a:noFill/></a:ln></c:spPr></c:chartSpace>";
  return x;
}

}  // namespace charts
}  // namespace corvane::office
