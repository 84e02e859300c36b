/*
 * Reads the XML of an Office chart into its type, series, colours, title and bar direction.
 * ChartData::parse takes the first chart and the first plot in it, and parseSeries fills each
 * series from the values cached in the XML, so no workbook is opened. A missing chart or plot
 * gives no result at all, while a missing or malformed point becomes an empty text or a zero.
 * displayName then describes the parsed chart in Dutch.
 */
#include "corvane/office/writers/chart_data.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <map>

#include "corvane/office/package/xml.h"

namespace corvane::office {
namespace {

constexpr std::string_view kC = xmlns::drawingChart;
constexpr std::string_view kA = xmlns::drawingMain;

// Takes an optional sign and then digits alone, over the whole text: "+5" gives 5, while "5.0", "
// 5" and "-" give nothing. A number too large for long long makes stoll throw and also gives
// nothing.
std::optional<long long> wholeNumber(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::size_t k = 0;
  if ((*text)[0] == '+' || (*text)[0] == '-') k = 1;
  if (k == text->size()) return std::nullopt;
  for (std::size_t i = k; i < text->size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>((*text)[i]))) return std::nullopt;
  try {
    return std::stoll(*text);
  } catch (...) {
    return std::nullopt;
  }
}

// The point caches below an element, at any depth: one entry per index.
std::vector<std::optional<std::string>> cacheValues(const XmlNode* element) {
  if (!element) return {};
  const auto points = xmlDescendants(element, "pt", kC);
  std::size_t length = points.size();
  const auto counts = xmlDescendants(element, "ptCount", kC);
  if (!counts.empty()) {
    if (const auto declared = wholeNumber(xmlAttribute(counts.front(), "val")); declared && *declared > 0)
      // A forged count must not decide the allocation: a cache lists its
      // points, so gaps beyond a generous bound are not kept.
      length = std::max<std::size_t>(length, static_cast<std::size_t>(std::min<long long>(*declared, 1'000'000)));
  }
  // Slots no point fills stay empty, so later values keep their index. A count of 4 with points at
  // 0 and 2 gives value, none, value, none.
  std::vector<std::optional<std::string>> out(length);
  for (std::size_t p = 0; p < points.size(); ++p) {
    // Without a readable idx the point's position counts. An index outside the list is skipped,
    // and of two points with the same index the later one wins.
    long long index = static_cast<long long>(p);
    if (const auto idx = wholeNumber(xmlAttribute(points[p], "idx"))) index = *idx;
    if (index < 0 || static_cast<std::size_t>(index) >= out.size()) continue;
    const XmlNode* v = xmlFirstChild(points[p], "v", kC);
    out[static_cast<std::size_t>(index)] = v ? std::optional<std::string>(xmlStringValue(v)) : std::nullopt;
  }
  return out;
}

// Prefers the first cached value and falls back on the drawing text below the element, which may
// be empty.
std::string seriesName(const XmlNode* tx) {
  const auto cache = cacheValues(tx);
  if (!cache.empty() && cache.front()) return *cache.front();
  return xmlTextRuns(tx, kA);
}

// strtod in the C locale over the whole text; blanks in front fail.
double numberOrZero(const std::optional<std::string>& text) {
  if (!text || text->empty() || std::isspace(static_cast<unsigned char>((*text)[0]))) return 0;
  // Created once and kept for the life of the process. Under a locale with a decimal comma, plain
  // strtod would stop after the 1 in "1.5" and the check below would turn it into 0.
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  char* end = nullptr;
  const double v = strtod_l(text->c_str(), &end, c);
  if (end != text->c_str() + text->size()) return 0;
  return v;
}

// Scatter and bubble charts hold their data in xVal and yVal, hence the second lookups. The
// made-up name counts from 1 and is used only if tx is absent. Categories and values are read
// apart and can differ in length.
ChartData::Series parseSeries(const XmlNode* ser, std::size_t position) {
  ChartData::Series s;
  const XmlNode* tx = xmlFirstChild(ser, "tx", kC);
  s.name = tx ? seriesName(tx) : "Reeks " + std::to_string(position + 1);
  const XmlNode* cat = xmlFirstChild(ser, "cat", kC);
  if (!cat) cat = xmlFirstChild(ser, "xVal", kC);
  for (const auto& e : cacheValues(cat)) s.categories.push_back(e.value_or(""));
  const XmlNode* val = xmlFirstChild(ser, "val", kC);
  if (!val) val = xmlFirstChild(ser, "yVal", kC);
  for (const auto& e : cacheValues(val)) s.values.push_back(numberOrZero(e));
  return s;
}

// Only a literal RGB value counts; a shape coloured through the theme alone gives nothing. The hex
// digits are put in upper case.
std::optional<std::string> explicitColor(const XmlNode* element) {
  const XmlNode* spPr = xmlFirstChild(element, "spPr", kC);
  if (!spPr) return std::nullopt;
  const auto colors = xmlDescendants(spPr, "srgbClr", kA);
  if (colors.empty()) return std::nullopt;
  auto val = xmlAttribute(colors.front(), "val");
  if (!val) return std::nullopt;
  for (auto& ch : *val) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return val;
}

}  // namespace

std::optional<ChartData> ChartData::parse(std::string_view data) {
  const auto doc = XmlDocument::tryParse(data);
  if (!doc || !doc->root()) return std::nullopt;
  const auto charts = xmlDescendants(doc->root(), "chart", kC);
  if (charts.empty()) return std::nullopt;
  const XmlNode* chart = charts.front();
  const auto plots = xmlDescendants(chart, "plotArea", kC);
  if (plots.empty()) return std::nullopt;
  const XmlNode* plot = nullptr;
  for (const XmlNode* child : xmlChildElements(plots.front())) {
    const std::string name = xmlLocalName(child);
    // The plot area also holds elements such as layout and axes, which the suffix passes over. In
    // a combined chart only the first plot is read. The length test keeps size() - 5 from wrapping
    // around.
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, "Chart") == 0) {
      plot = child;
      break;
    }
  }
  if (!plot) return std::nullopt;
  ChartData out;
  out.type = xmlLocalName(plot);
  const auto sers = xmlChildren(plot, "ser", kC);
  for (std::size_t i = 0; i < sers.size(); ++i) out.series.push_back(parseSeries(sers[i], i));
  // Lower case is needed to find "pie" in "ofPieChart" as well as in "pieChart".
  std::string lower = out.type;
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::vector<std::optional<std::string>> entries;
  // Pie and doughnut charts colour the points of their first series; other types have one colour
  // per series.
  if (lower.find("pie") != std::string::npos || lower.find("doughnut") != std::string::npos) {
    if (!sers.empty())
      for (const XmlNode* dPt : xmlChildren(sers.front(), "dPt", kC)) entries.push_back(explicitColor(dPt));
  } else {
    for (const XmlNode* ser : sers) entries.push_back(explicitColor(ser));
  }
  // Colours are kept for all entries or for none: if one of three series lacks an explicit colour,
  // colors stays unset.
  bool all = !entries.empty();
  for (const auto& e : entries) all = all && e.has_value();
  if (all) {
    out.colors.emplace();
    for (const auto& e : entries) out.colors->push_back(*e);
  }
  if (const XmlNode* title = xmlFirstChild(chart, "title", kC)) {
    const std::string text = xmlTextRuns(title, kA);
    if (!text.empty()) {
      out.title = text;
    } else if (out.series.size() == 1) {
      out.title = out.series.front().name;
    }
  }
  if (const XmlNode* dir = xmlFirstChild(plot, "barDir", kC)) out.horizontal = xmlAttribute(dir, "val") == "bar";
  return out;
}

// An unknown type is shown under its element name. A barChart titled Omzet gives: staafdiagram
// "Omzet".
std::string ChartData::displayName() const {
  static const std::map<std::string, std::string, std::less<>> names = {
      {"barChart", "staafdiagram"},       {"bar3DChart", "staafdiagram"},  {"lineChart", "lijndiagram"},
      {"line3DChart", "lijndiagram"},     {"pieChart", "cirkeldiagram"},   {"pie3DChart", "cirkeldiagram"},
      {"doughnutChart", "ringdiagram"},   {"areaChart", "vlakdiagram"},    {"area3DChart", "vlakdiagram"},
      {"scatterChart", "spreidingsdiagram"}, {"radarChart", "radardiagram"}, {"bubbleChart", "bellendiagram"}};
  const auto it = names.find(type);
  std::string out = it == names.end() ? type : it->second;
  if (title) out += " \"" + *title + "\"";
  return out;
}

}  // namespace corvane::office
