/*
 * Turns the chart parts of an Office package into Markdown sections, working from the values
 * stored in the chart XML rather than from a drawing. The tables function selects the chart files
 * under a folder prefix, parses each one and passes its root to chartTable. That function gathers
 * the series, categories and axis titles and writes a table, or a bullet list of the chart's texts
 * when there are no values to tabulate. No state is shared between charts, and a chart that cannot
 * be read or has nothing to show is left out, so there may be fewer sections than chart files.
 */
#include <algorithm>
#include <map>

#include "corvane/documents/office_package.h"
#include "corvane/documents/office_readers.h"
#include "text_util.h"

namespace corvane::documents::OfficeCharts {

namespace {

std::string textOf(const XmlElement& e) {
  std::string out;
  for (const auto* t : e.descendants("t")) t->appendText(out);
  return out;
}

std::optional<long> decimal(std::string_view s) { return text::decimal(s, 12); }

// Turns indexed points into a dense list in which the position is the index. Points 0 and 2 alone
// give three entries with an empty one in the middle, so values stay in line with their
// categories. A null element gives an empty list.
std::vector<std::string> pointValues(const XmlElement* e) {
  if (e == nullptr) return {};
  std::map<long, std::string> points;
  for (const auto* pt : e->descendants("pt")) {
    const auto idx = pt->attribute("idx");
    const auto n = idx ? decimal(*idx) : std::nullopt;
    // The upper bound matters because the highest index sets the size of the list: 9999 gives
    // 10,000 entries at most. Points without a usable index are dropped.
    if (!n || *n < 0 || *n > 9999) continue;
    const auto* v = pt->firstChild("v");
    // When an index occurs twice the later point wins, and a point without a value still holds its
    // place as empty text.
    points[*n] = v != nullptr ? v->text() : std::string();
  }
  // This check must come before rbegin is read, as an empty map has no last element.
  if (points.empty()) return {};
  std::vector<std::string> out(static_cast<std::size_t>(points.rbegin()->first) + 1);
  for (auto& [i, v] : points) out[static_cast<std::size_t>(i)] = std::move(v);
  return out;
}

// Makes a text fit for one table cell: a pipe would start a new column and a line break would end
// the row.
std::string clean(std::string_view s) {
  return std::string(text::trimBlanks(text::collapseWhite(text::replaceAll(s, "|", "\\|"))));
}

}  // namespace

std::optional<std::string> chartTable(const XmlElement& root) {
  const auto* chart = root.firstChild("chart");
  if (chart == nullptr) return std::nullopt;
  std::string title;
  if (const auto* t = chart->firstChild("title")) title = std::string(text::trimBlanks(textOf(*t)));
  struct Series {
    std::string name;
    std::vector<std::string> values;
  };
  std::vector<Series> series;
  std::vector<std::string> categories;
  for (const auto* ser : chart->descendants("ser")) {
    Series s;
    if (const auto* tx = ser->firstChild("tx")) {
      const auto vs = tx->descendants("v");
      if (!vs.empty()) s.name = vs.front()->text();
    }
    auto cats = pointValues(ser->firstChild("cat"));
    s.values = pointValues(ser->firstChild("val"));
    // The table has a single category column, so the first series that has categories supplies it
    // for all the others.
    if (categories.empty() && !cats.empty()) categories = std::move(cats);
    series.push_back(std::move(s));
  }
  // The longest list sets the number of rows, so no value is lost when series differ in length;
  // the gaps are filled with empty cells below.
  std::size_t rows = categories.size();
  for (const auto& s : series) rows = std::max(rows, s.values.size());
  std::vector<std::string> axes;
  const auto plots = chart->descendants("plotArea");
  if (!plots.empty()) {
    for (std::string_view kind : {"catAx", "dateAx", "valAx"}) {
      const auto* axis = plots.front()->firstChild(kind);
      if (axis == nullptr) continue;
      if (const auto* t = axis->firstChild("title")) axes.push_back(textOf(*t));
    }
  }
  std::string body;
  if (rows >= 1 && !series.empty()) {
    body = "| Categorie | ";
    // A series without a name is numbered from one, so the second becomes "Reeks 2".
    for (std::size_t i = 0; i < series.size(); ++i) {
      if (i > 0) body += " | ";
      body += clean(series[i].name.empty() ? "Reeks " + std::to_string(i + 1) : series[i].name);
    }
    body += " |\n| --- | ";
    for (std::size_t i = 0; i < series.size(); ++i) body += i > 0 ? " | ---" : "---";
    body += " |";
    for (std::size_t r = 0; r < rows; ++r) {
      // A row past the last category gets its own number as label: with two categories, the row at
      // index 2 is labelled 3.
      body += "\n| " + clean(r < categories.size() ? categories[r] : std::to_string(r + 1)) + " | ";
      for (std::size_t i = 0; i < series.size(); ++i) {
        if (i > 0) body += " | ";
        body += clean(r < series[i].values.size() ? series[i].values[r] : std::string());
      }
      body += " |";
    }
  } else {
    // Without values to tabulate, each text found in the chart becomes a bullet, so labels are
    // still kept.
    for (const auto* t : chart->descendants("t")) {
      const std::string v = t->text();
      if (v.empty()) continue;
      if (!body.empty()) body += "\n";
      body += "- " + v;
    }
  }
  std::vector<std::string> axisLines;
  if (!axes.empty() && !axes[0].empty()) axisLines.push_back("- X-as: " + axes[0]);
  if (axes.size() >= 2 && !axes[1].empty()) axisLines.push_back("- Y-as: " + axes[1]);
  // Axis titles alone do not make a section; there has to be a title or a body.
  if (body.empty() && title.empty()) return std::nullopt;
  std::string out = "### Grafiek: " + (title.empty() ? std::string("Grafiek") : title) + "\n\n";
  if (!axisLines.empty()) {
    for (std::size_t i = 0; i < axisLines.size(); ++i) out += (i > 0 ? "\n" : "") + axisLines[i];
    out += "\n\n";
  }
  out += body;
  return OfficeMarkdown::normalize(out);
}

// Sections follow the order of the archive's entries, not the place of the charts in the document.
std::vector<std::string> tables(const ZipArchive& archive, std::string_view prefix) {
  const std::string folder = std::string(prefix) + "/charts/";
  std::vector<std::string> out;
  for (const auto& e : archive.entries()) {
    if (!text::startsWith(e.path, folder) || e.path.find("/_rels/") != std::string::npos) continue;
    const std::string last = text::toLowerASCII(e.path.substr(e.path.rfind('/') + 1));
    if (!text::startsWith(last, "chart") || !text::endsWith(text::toLowerASCII(e.path), ".xml")) continue;
    // A broken chart costs only its own section; the loop goes on with the next file.
    try {
      const auto doc = xmlDocumentFromData(archive.data(e));
      if (doc.root() == nullptr) continue;
      if (auto section = chartTable(*doc.root())) out.push_back(std::move(*section));
    } catch (const Error&) {
      continue;
    }
  }
  return out;
}

}  // namespace corvane::documents::OfficeCharts
