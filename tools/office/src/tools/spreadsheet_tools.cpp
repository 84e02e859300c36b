// The spreadsheet tools: create_local_spreadsheet, edit_local_spreadsheet
// and query_spreadsheet, with the readers of their chart, format and layout
// arguments.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_arguments.h"
#include "corvane/core/cancellation.h"
#include "corvane/office/spreadsheet/spreadsheet_query.h"
#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools/office_tool_arguments.h"
#include "corvane/office/tools/office_tools.h"
#include "corvane/office/tools/office_workspace.h"
#include "corvane/office/tools_office_error.h"
#include "office_schema.h"

namespace corvane::office {

namespace fs = std::filesystem;
using core::JSONValue;

namespace {

// Turns the JSON arguments of three model-callable tools into typed input for the workbook code
// and runs them against the user's workspace. The schema functions describe the accepted
// arguments; each handler then repairs what it was given, checks path and extension, reads the
// arguments through the small reader functions and passes the result to createWorkbook,
// editWorkbook or a SpreadsheetQuery. Malformed input leaves a reader as an exception or as an
// entry in a shared problem list that the create handler throws in one go. The two writing
// handlers build the complete new workbook in memory before they touch the target file, so an
// error on the way leaves that file as it was.
constexpr std::string_view kCreate = "create_local_spreadsheet";
constexpr std::string_view kEdit = "edit_local_spreadsheet";
constexpr std::string_view kQuery = "query_spreadsheet";

// Being noreturn lets callers dereference an optional or pointer right after a guard that ends in
// this call, as cellChange does with its cell.
[[noreturn]] void shapeError(std::string_view tool, std::vector<std::string> problems) {
  throw ToolsOfficeError(OfficeToolArguments::shapeError(tool, problems));
}

// The lower-cased extension of the path's last component, without its dot.
std::string extensionOf(std::string_view path) {
  // Works on a copy with backslashes turned into slashes, so a Windows-style path splits into
  // components on every platform: "Map\Cijfers.XLSX" gives "xlsx".
  std::string text(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  const std::string name = fs::path(text).filename().string();
  const std::size_t dot = name.rfind('.');
  // A name without a dot, or whose only dot comes first, has no extension: ".xlsx" gives "" and is
  // therefore refused by each handler. A name ending in a dot also gives "", through the empty
  // substr below.
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = name.substr(dot + 1);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which the bytes of non-ASCII names can be where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// An array: its elements; an object: a list of that one; otherwise none.
std::vector<JSONValue> listOf(const JSONValue* value) {
  // An absent argument arrives here as a null pointer and counts as an empty list, so callers can
  // loop over the result without checking first. A bare object is accepted as a list of one, which
  // forgives a model that forgot the brackets.
  if (value == nullptr) return {};
  if (const auto* array = value->arrayValue()) return *array;
  if (value->isObject()) return {*value};
  return {};
}

// Gives nullopt for an absent member and for one of another type, such as the string "true", so
// that an explicit false stays distinct from "not given".
std::optional<bool> boolMember(const JSONValue& object, std::string_view key) {
  const JSONValue* member = object.member(key);
  if (member == nullptr || !member->isBool()) return std::nullopt;
  return member->boolValue();
}

// Takes the first line by value so that a handler can move its status line in; with no notes it
// comes back unchanged, without a trailing newline.
std::string joinedLines(std::string first, const std::vector<std::string>& notes) {
  for (const auto& note : notes) first += "\n" + note;
  return first;
}

// The object form lets a cell be marked explicitly as a formula; parseRow also takes a string that
// begins with "=" as one. Keep the alternatives here in step with the branches there.
JSONValue cellSchema() {
  return schema::anyOf({schema::plain("string"), schema::plain("number"), schema::plain("boolean"),
                        schema::plain("null"), schema::object({{"formula", schema::plain("string")}}, {"formula"})});
}

}  // namespace

// ---- Schemas

const JSONValue& OfficeTools::chartsSchema() {
  // Built once on first use and returned by reference. The create and edit schemas both embed it,
  // and as a function-local static it is sure to be ready when they ask for it, whichever is
  // called first. The enum of types is repeated in chartInput and the maximum of 10 in
  // parseSheetExtras, so change them together.
  static const JSONValue value = schema::array(
      schema::object(
          {
              {"type", schema::string("column = vertical bars, bar = horizontal bars.", std::nullopt, std::nullopt,
                                      std::vector<std::string>{"column", "bar", "line", "pie"})},
              {"sheet", schema::string("Sheet with the data (the chart goes there too); default the first sheet.")},
              {"title", schema::string(std::nullopt, std::nullopt, 200)},
              {"categoryColumn", schema::string("Column with the labels, by header text or letter, e.g. \"Klas\".")},
              {"valueColumns",
               schema::array(schema::plain("string"),
                             "Columns with the numbers, e.g. [\"Rekenen\",\"Taal\"]. Rows run from the header to "
                             "the first empty label.",
                             std::nullopt, 12)},
              {"dataRange", schema::string("Instead: a block with labels in its first column and series names in "
                                           "its first row, e.g. \"A1:C4\". Without both: every number column of "
                                           "the table.")},
              {"anchor", schema::string("Top-left cell of the chart, e.g. \"H2\"; default beside the data.")},
          },
          {"type"}),
      "Native Excel charts of the data in this workbook.", std::nullopt, 10);
  return value;
}

const JSONValue& OfficeTools::formatsSchema() {
  // Only the range is required, matching formatInput, which leaves every other field unset when it
  // is absent. The maximum of 100 is checked again in parseSheetExtras.
  static const JSONValue value = schema::array(
      schema::object(
          {
              {"sheet", schema::string()},
              {"range", schema::string("Cells, e.g. \"B2:F20\", \"A1\" or a whole column \"E:E\".")},
              {"numberFormat", schema::string("euro, percent, percent1, decimal1, decimal2, integer, thousands, "
                                              "date, or an Excel format code such as \"0.0\".")},
              {"bold", schema::plain("boolean")},
              {"italic", schema::plain("boolean")},
              {"fontColor", schema::string("Hex colour, e.g. \"C62828\".")},
              {"fill", schema::string("Background hex colour, e.g. \"E8F5E9\".")},
              {"align", schema::string(std::nullopt, std::nullopt, std::nullopt,
                                       std::vector<std::string>{"left", "center", "right"})},
              {"wrap", schema::plain("boolean")},
          },
          {"range"}),
      std::nullopt, std::nullopt, 100);
  return value;
}

const JSONValue& OfficeTools::layoutSchema() {
  // The lambda allows several statements while the static is still initialised once. It is needed
  // because columnWidths has free keys, the column letters, so its schema describes the values
  // through additionalProperties instead of naming properties.
  static const JSONValue value = [] {
    JSONValue widths = JSONValue::object({{"type", "object"}});
    widths["additionalProperties"] = JSONValue::object({{"type", "number"}, {"exclusiveMinimum", 0}, {"maximum", 255}});
    widths["description"] = JSONValue("Width in characters per column letter, e.g. {\"A\": 24}.");
    return schema::array(
        schema::object({
            {"sheet", schema::string()},
            {"columnWidths", std::move(widths)},
            {"freeze", schema::string("First scrolling cell: \"A2\" keeps row 1 visible, \"B2\" also column A.")},
        }),
        std::nullopt, std::nullopt, 20);
  }();
  return value;
}

const JSONValue& OfficeTools::createLocalSpreadsheetSchema() {
  static const JSONValue value = schema::object(
      {
          {"path", schema::string("New file path ending in .xlsx, e.g. /Cijfers/rekenen.xlsx")},
          {"sheets",
           schema::array(schema::object(
                             {
                                 {"name", schema::string("Sheet name (no \\ / ? * [ ] :)", 1, 31)},
                                 {"rows", schema::array(JSONValue::object({{"type", "array"}, {"items", cellSchema()}}),
                                                        std::nullopt, std::nullopt, 10000)},
                             },
                             {"name", "rows"}),
                         std::nullopt, 1, 20)},
          {"charts", chartsSchema()},
          {"formats", formatsSchema()},
          {"layout", layoutSchema()},
      },
      {"path", "sheets"});
  return value;
}

const JSONValue& OfficeTools::editLocalSpreadsheetSchema() {
  // Only source is required: a call may carry just charts, formats or layout, in which case the
  // handler ends up with an empty list of changes.
  static const JSONValue value = schema::object(
      {
          {"source", schema::string()},
          {"path", schema::string("Omit to update the workbook itself; give a new .xlsx path to save a copy.")},
          {"changes",
           schema::array(schema::object(
                             {
                                 {"sheet", schema::string("Sheet name; default the first sheet.")},
                                 {"cell", schema::string("Cell address, e.g. B3")},
                                 {"value", schema::anyOf({schema::plain("string"), schema::plain("number"),
                                                          schema::plain("boolean"), schema::plain("null")})},
                                 {"formula", schema::string("Formula such as =AVERAGE(B2:D2)")},
                             },
                             {"cell"}),
                         std::nullopt, std::nullopt, 2000)},
          {"charts", chartsSchema()},
          {"formats", formatsSchema()},
          {"layout", layoutSchema()},
      },
      {"source"});
  return value;
}

const JSONValue& OfficeTools::querySpreadsheetSchema() {
  static const JSONValue value = [] {
    // The operator and value schemas are shared by filters and countWhere, so both accept the same
    // conditions. Neither lists value as required, since "empty" and "notEmpty" have nothing to
    // compare with.
    const JSONValue op =
        schema::string(std::nullopt, std::nullopt, std::nullopt,
                       std::vector<std::string>{"=", "!=", "<", "<=", ">", ">=", "contains", "empty", "notEmpty"});
    const JSONValue queryValue = schema::anyOf({schema::plain("string"), schema::plain("number")});
    const JSONValue strings = schema::plain("string");
    return schema::object(
        {
            {"path", schema::string("Workspace path, e.g. /cijfers.xlsx")},
            {"sheet", schema::string("Sheet name; default the first sheet.")},
            {"filters",
             schema::array(schema::object({{"column", strings}, {"op", op}, {"value", queryValue}}, {"column", "op"}),
                           "Keep only rows that match all filters, e.g. {column:\"Klas\", op:\"=\", value:\"Groep "
                           "7\"}.",
                           std::nullopt, 20)},
            {"countWhere",
             schema::object(
                 {
                     {"columns", schema::array(strings, std::nullopt, 1, 50)},
                     {"op", op},
                     {"value", queryValue},
                     {"atLeast", schema::integer("Keep only rows with at least this many matching columns.", 0)},
                     {"as", schema::string("Name of the count column (default \"aantal\").")},
                 },
                 {"columns", "op"},
                 "Per row: how many of these columns meet the condition, e.g. columns:[\"Rekenen\",\"Taal\"], "
                 "op:\"<\", value:5.5, atLeast:2.")},
            {"groupBy", schema::array(strings, "Group rows by these columns, e.g. [\"Klas\"].", std::nullopt, 5)},
            {"aggregates",
             schema::array(schema::object({{"fn", schema::string(std::nullopt, std::nullopt, std::nullopt,
                                                                 std::vector<std::string>{"avg", "sum", "count", "min",
                                                                                          "max", "median", "stdev"})},
                                           {"column", strings},
                                           {"columns", schema::array(strings, std::nullopt, std::nullopt, 50)},
                                           {"as", strings}},
                                          {"fn"}),
                           "E.g. {fn:\"avg\", columns:[\"Rekenen\",\"Taal\"]}; per group when groupBy is set.",
                           std::nullopt, 50)},
            {"columns", schema::array(strings, "Columns to show for row results; default all.", std::nullopt, 50)},
            {"sort",
             schema::array(schema::object({{"column", strings}, {"descending", schema::plain("boolean")}}, {"column"}),
                           std::nullopt, std::nullopt, 5)},
            {"limit", schema::integer("Default 50 rows.", 1, 1000)},
        },
        {"path"});
  }();
  return value;
}

// ---- Readers

std::optional<std::vector<InputCell>> OfficeTools::parseRow(const JSONValue& row, std::vector<std::string>& problems) {
  // Reads one row into typed cells. A row that is not a list is reported in problems and gives
  // nullopt, while a cell of an unexpected kind does not fail the row.
  const auto* cells = row.arrayValue();
  if (cells == nullptr) {
    // The text carries a literal "n" instead of the real indexes, so that many bad rows yield
    // identical messages, which the create handler then folds into one.
    problems.push_back(
        "sheets[n].rows[n]: expected array (each row is a list of cell values, e.g. [\"Rekenen\", 6.51, 7.63])");
    return std::nullopt;
  }
  std::vector<InputCell> out;
  out.reserve(cells->size());
  for (const JSONValue& cell : *cells) {
    // The flag is fetched in the initialiser but dereferenced only once isBool has confirmed that
    // it holds a value.
    if (const auto flag = cell.boolValue(); cell.isBool()) {
      out.push_back(InputCell::ofValue(CellValue::boolean(*flag)));
    } else if (cell.isNumber()) {
      out.push_back(InputCell::ofValue(CellValue::number(*cell.numberValue())));
    } else if (const std::string* text = cell.stringValue()) {
      // A string of more than one character starting with "=" is a formula and is stored without
      // that sign: "=SUM(A1:A3)" becomes "SUM(A1:A3)". A lone "=" stays ordinary text, as there
      // would be no formula left.
      if (text->size() > 1 && text->front() == '=') {
        out.push_back(InputCell::ofFormula(text->substr(1)));
      } else {
        out.push_back(InputCell::ofValue(CellValue::string(*text)));
      }
    } else if (const auto formula = cell.isObject() ? cell.string("formula") : std::nullopt) {
      // Both spellings in the object form end up the same: "=B2*2" and "B2*2" are each stored as
      // "B2*2".
      out.push_back(InputCell::ofFormula(formula->starts_with("=") ? formula->substr(1) : *formula));
    } else {
      // JSON null lands here, and so do nested lists and objects without a formula. They become
      // empty cells rather than being skipped, so the cells after them keep their column.
      out.push_back(InputCell::ofValue(CellValue::null()));
    }
  }
  return out;
}

std::optional<InputSheet> OfficeTools::parseSheet(const JSONValue& sheet, std::size_t index,
                                                  std::vector<std::string>& problems) {
  const auto name = sheet.isObject() ? sheet.string("name") : std::nullopt;
  const JSONValue* rows = sheet.member("rows");
  // An empty rows list passes this check and gives a sheet without rows; only a missing name, or
  // rows that are absent or not a list, is reported.
  if (!name || rows == nullptr || !rows->isArray()) {
    problems.push_back("sheets[" + std::to_string(index) + "]: name and rows are required");
    return std::nullopt;
  }
  InputSheet out{*name, {}};
  for (const JSONValue& row : *rows->arrayValue()) {
    // A bad row is left out, which would move the rows below it up by one. That never reaches a
    // workbook, because parseRow has then added a problem and the create handler throws before
    // building anything.
    if (auto cells = parseRow(row, problems)) out.rows.push_back(std::move(*cells));
  }
  return out;
}

// Reads one change and throws on the first one without a cell address, unlike parseSheet, which
// collects its problems.
CellChange OfficeTools::cellChange(const JSONValue& change) {
  const auto cell = change.isObject() ? change.string("cell") : std::nullopt;
  if (!cell) shapeError(kEdit, {"changes[n].cell: Required"});
  CellChange out;
  out.cell = *cell;
  // An explicit null is stored as a null cell value, whereas an absent value leaves the field at
  // its default. A list or object matches no branch and is treated as absent.
  if (const JSONValue* value = change.member("value")) {
    if (value->isBool()) {
      out.value = CellValue::boolean(*value->boolValue());
    } else if (value->isNumber()) {
      out.value = CellValue::number(*value->numberValue());
    } else if (value->isString()) {
      out.value = CellValue::string(*value->stringValue());
    } else if (value->isNull()) {
      out.value = CellValue::null();
    }
  }
  // The formula is handed on exactly as given, with its leading "=" if it has one; the stripping
  // that parseRow does is not done here.
  out.sheet = change.string("sheet");
  out.formula = change.string("formula");
  return out;
}

ChartInput OfficeTools::chartInput(const JSONValue& chart) {
  // The transparent comparator allows lookups by string_view or literal without building a string.
  // The names must match the enum in chartsSchema.
  static const std::set<std::string, std::less<>> types = {"column", "bar", "line", "pie"};
  const auto type = chart.isObject() ? chart.string("type") : std::nullopt;
  if (!type || types.count(*type) == 0) throw ToolsOfficeError("Gebruik als grafiektype column, bar, line of pie.");
  ChartInput out;
  out.type = *type;
  out.sheet = chart.string("sheet");
  out.dataRange = chart.string("dataRange");
  out.categoryColumn = chart.string("categoryColumn");
  out.anchor = chart.string("anchor");
  // An overlong title is cut to the 200 that the schema allows instead of failing the whole call.
  if (const auto title = chart.string("title")) out.title = graphemePrefix(*title, 200);
  // Without a list the field keeps its default, so "not given" stays different from "given".
  // Elements that are not strings are dropped silently.
  if (const JSONValue* columns = chart.member("valueColumns"); columns != nullptr && columns->isArray()) {
    std::vector<std::string> names;
    for (const JSONValue& column : *columns->arrayValue()) {
      if (const std::string* text = column.stringValue()) names.push_back(*text);
    }
    out.valueColumns = std::move(names);
  }
  return out;
}

FormatInput OfficeTools::formatInput(const JSONValue& format) {
  FormatInput out;
  // The range is the one field fetched as a required argument; the rest are read as optional and
  // merely stay unset.
  out.range = agent::requiredStringArgument("range", format);
  out.sheet = format.string("sheet");
  out.numberFormat = format.string("numberFormat");
  out.fontColor = format.string("fontColor");
  out.fill = format.string("fill");
  out.align = format.string("align");
  out.bold = boolMember(format, "bold");
  out.italic = boolMember(format, "italic");
  out.wrap = boolMember(format, "wrap");
  return out;
}

SheetLayoutInput OfficeTools::layoutInput(const JSONValue& layout) {
  SheetLayoutInput out;
  // Anything but an object yields an empty layout instead of an error.
  if (!layout.isObject()) return out;
  out.sheet = layout.string("sheet");
  out.freeze = layout.string("freeze");
  if (const JSONValue* widths = layout.member("columnWidths"); widths != nullptr && widths->isObject()) {
    std::vector<std::pair<std::string, double>> pairs;
    for (const auto& [key, value] : *widths->objectValue()) {
      // Zero stands for a width that could not be read. The pair is still added, so the column
      // stays in the list with width 0.
      double width = 0;
      if (value.isNumber()) {
        width = *value.numberValue();
      } else if (const std::string* text = value.stringValue()) {
        // strtod skips leading white space by itself, so it is refused here first: " 24" gives 0,
        // where "24" gives 24. The test for empty text has to come before front().
        if (!text->empty() && !std::isspace(static_cast<unsigned char>(text->front()))) {
          char* end = nullptr;
          const double parsed = std::strtod(text->c_str(), &end);
          // Accepts the number only when it uses up the whole text. For "24px" parsing stops after
          // "24", the end pointers differ and the width stays 0.
          if (end == text->c_str() + text->size()) width = parsed;
        }
      }
      pairs.emplace_back(key, width);
    }
    // Sorting makes the result independent of the order in which the JSON object yields its keys.
    // The order is plain text order, so "AA" comes before "B".
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.columnWidths = std::move(pairs);
  }
  return out;
}

OfficeTools::SheetExtras OfficeTools::parseSheetExtras(const JSONValue& arguments, std::string_view toolName) {
  SheetExtras out;
  // Reads the three lists in a fixed order, charts first, and the first bad chart or format
  // throws.
  for (const JSONValue& chart : listOf(arguments.member("charts"))) out.charts.push_back(chartInput(chart));
  for (const JSONValue& format : listOf(arguments.member("formats"))) out.formats.push_back(formatInput(format));
  for (const JSONValue& layout : listOf(arguments.member("layout"))) out.layouts.push_back(layoutInput(layout));
  // The maximums repeat those in the three schemas, because the arguments may not have been held
  // to them. The check follows the reading, so a list that is both too long and malformed reports
  // the malformed element.
  if (out.charts.size() > 10 || out.formats.size() > 100 || out.layouts.size() > 20)
    shapeError(toolName, {"charts: at most 10, formats: at most 100, layout: at most 20"});
  return out;
}

// ---- Handlers

agent::ToolOutput OfficeTools::createLocalSpreadsheet(const JSONValue& given, agent::ToolContext& context,
                                                      const OfficeToolOptions& options) {
  const JSONValue arguments = OfficeToolArguments::repair(kCreate, given);
  const auto path = arguments.string("path");
  // Points into the repaired arguments above, which must therefore stay alive and unmodified for
  // the rest of the handler.
  const JSONValue* sheets = arguments.member("sheets");
  if (!path || sheets == nullptr || !sheets->isArray() || sheets->arrayValue()->empty())
    shapeError(kCreate, {"path and sheets (1 to 20 sheets with name and rows) are required"});

  const OfficeWorkspace workspace(context, options.trash);
  if (extensionOf(*path) != "xlsx") throw ToolsOfficeError("Gebruik de extensie .xlsx.");
  // Decides between the two endings below: with a value, the call replaces that existing file;
  // without one, it creates a new file.
  const std::optional<fs::path> target = workspace.ownedFileURL(*path);

  std::vector<std::string> problems;
  std::vector<InputSheet> read;
  const auto& entries = *sheets->arrayValue();
  // All sheets are read even after a problem, so the model gets every complaint in one reply and
  // can correct them together.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (auto sheet = parseSheet(entries[i], i, problems)) read.push_back(std::move(*sheet));
  }
  if (!problems.empty()) {
    // std::unique removes only neighbouring duplicates, so the sort has to come first. Three rows
    // that are not lists leave one message, while messages naming different sheet indexes all
    // remain.
    std::sort(problems.begin(), problems.end());
    problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
    shapeError(kCreate, problems);
  }
  const SheetExtras extras = parseSheetExtras(arguments, kCreate);
  const WorkbookResult workbook = createWorkbook(read, "1565C0", extras.charts, extras.formats, extras.layouts);

  std::string line;
  if (target) {
    // The note is worked out before the lock is taken, so that the lock covers only the
    // replacement itself.
    const std::string note = OfficeDocumentCheck::verify(workbook.bytes, OfficeFileFormat::xlsx);
    workspace.withLock([&] { line = workspace.replace(*target, *path, workbook.bytes, note, OfficeFileFormat::xlsx); });
  } else {
    line = workspace.create(*path, workbook.bytes, OfficeFileFormat::xlsx);
  }
  return agent::ToolOutput::text(joinedLines(std::move(line), workbook.summary));
}

agent::ToolOutput OfficeTools::editLocalSpreadsheet(const JSONValue& given, agent::ToolContext& context,
                                                    const OfficeToolOptions& options) {
  const JSONValue arguments = OfficeToolArguments::repair(kEdit, given);
  const auto source = arguments.string("source");
  if (!source) shapeError(kEdit, {"source: Required"});
  const auto destination = arguments.string("path");

  const OfficeWorkspace workspace(context, options.trash);
  if (extensionOf(*source) != "xlsx") throw ToolsOfficeError("Alleen .xlsx-werkmappen kunnen zo worden bewerkt.");
  // Without a path, or with one that resolves to the source itself, the workbook is updated in
  // place; any other path means saving a copy and leaving the source alone.
  bool inPlace = true;
  if (destination) {
    const fs::path to = workspace.resolve(*destination);
    const fs::path from = workspace.resolve(*source);
    // The comparison uses resolved paths rather than the given texts, so two spellings that
    // resolve alike count as the same file. The destination's extension needs checking only when
    // they differ, as the source's has passed already.
    if (to != from) {
      if (extensionOf(*destination) != "xlsx") throw ToolsOfficeError("De bestemming moet ook .xlsx zijn.");
      // The result is not used; the call is here so that a destination it rejects ends the edit
      // before the source is read.
      workspace.newFileURL(*destination);
      inPlace = false;
    }
  }
  const fs::path file = workspace.existingFileURL(*source);
  constexpr std::string_view tooLarge = "Werkmap is groter dan 50 MB.";
  // Turns an oversized file away without reading it. The size may be unknown, and then the same
  // limit passed to readFile below has to catch it.
  if (const auto size = workspace.fileSize(file); size && *size > OfficeWorkspace::kMaxReadBytes)
    throw ToolsOfficeError(std::string(tooLarge));
  // Last chance to stop cheaply, before the file is read and the workbook rebuilt.
  if (context.stopToken().stop_requested()) throw core::CancelledError();

  std::vector<CellChange> changes;
  // The changes are read before the file, so a malformed one costs no file access.
  for (const JSONValue& change : listOf(arguments.member("changes"))) changes.push_back(cellChange(change));
  const std::string bytes = workspace.readFile(file, OfficeWorkspace::kMaxReadBytes, tooLarge);
  const SheetExtras extras = parseSheetExtras(arguments, kEdit);
  const WorkbookResult edited = editWorkbook(bytes, changes, extras.charts, extras.formats, extras.layouts);

  std::string line;
  if (inPlace) {
    const std::string note = OfficeDocumentCheck::verify(edited.bytes, OfficeFileFormat::xlsx);
    workspace.withLock([&] { line = workspace.replace(file, *source, edited.bytes, note, OfficeFileFormat::xlsx); });
  } else {
    line = workspace.create(*destination, edited.bytes, OfficeFileFormat::xlsx);
  }
  return agent::ToolOutput::text(joinedLines(std::move(line), edited.summary));
}

agent::ToolOutput OfficeTools::querySpreadsheet(const JSONValue& given, agent::ToolContext& context) {
  const JSONValue arguments = OfficeToolArguments::repair(kQuery, given);
  const auto path = arguments.string("path");
  if (!path) shapeError(kQuery, {"path: Required"});
  // Built without the trash option that the writing tools pass, since this handler only reads.
  const OfficeWorkspace workspace(context);
  static const std::set<std::string, std::less<>> accepted = {"xlsx", "xlsm", "xls", "ods", "csv", "tsv"};
  const std::string extension = extensionOf(*path);
  if (accepted.count(extension) == 0)
    throw ToolsOfficeError("Alleen .xlsx, .xls, .ods en .csv kunnen zo worden bevraagd.");
  const fs::path file = workspace.existingFileURL(*path);
  constexpr std::string_view tooLarge = "Bestand is groter dan 50 MB.";
  if (const auto size = workspace.fileSize(file); size && *size > OfficeWorkspace::kMaxReadBytes)
    throw ToolsOfficeError(std::string(tooLarge));
  if (context.stopToken().stop_requested()) throw core::CancelledError();

  // Declared outside the try block because it is needed after it; only the parsing is guarded, so
  // errors from loading or running the query pass through unchanged.
  SpreadsheetQuery query;
  try {
    query = SpreadsheetQuery::parse(arguments);
  } catch (const ToolsOfficeError& error) {
    // Wraps the parser's message in the same form as the other argument errors, with the tool's
    // name, so the model sees it as a mistake in its call.
    shapeError(kQuery, {error.message()});
  }
  const std::string bytes = workspace.readFile(file, OfficeWorkspace::kMaxReadBytes, tooLarge);
  // The query has to be parsed first, since it names the sheet to load. The format is passed as a
  // dotted, lower-case extension, so "Cijfers.CSV" is loaded as ".csv".
  const SheetTable table = loadSheetTable(bytes, "." + extension, query.sheet);
  return agent::ToolOutput::text(query.run(table));
}

}  // namespace corvane::office
