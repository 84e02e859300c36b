/*
 * Assembles the list of office tools an agent can call, pairing each name and description with a
 * parameter schema and a handler. The handlers are thin lambdas that forward the arguments and the
 * context, and the tools that need options share one constant copy of them. The descriptions are
 * the instructions a caller goes by, so they state limits and habits that the handlers' behaviour
 * has to match. Separately, storedChatImages looks up the images attached to the current chat and
 * treats a failed lookup as having none.
 */
#include "corvane/office/tools/office_tools.h"
#include "corvane/office/renderers/render_tool.h"

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/runtime/runtime_store.h"

namespace corvane::office {

namespace {

// The pieces are joined by the compiler without anything between them, so each line has to end in
// its own space. The slide limits and layout hints are only text here; a change in how slides are
// made has to be repeated in these words. The rule about replacing a file of the same chat matches
// the distinction OfficeWorkspace::ownedFileURL draws.
constexpr const char* kCreateDocument =
    "Create a local Word DOCX, PowerPoint PPTX presentation or PDF from Markdown, with headings, tables, lists, "
    "formulas and embedded data-URL images. In Word a blockquote (> text) becomes a highlighted note box: use it "
    "for a notice or reminder that must stand out. Formulas go between $\u2026$ with no space just inside the "
    "dollar signs (\"$2/6 + 3/6 =$ ____\", not \"$2/6 + 3/6 = $\"). A PDF cannot be edited afterwards: for a "
    "change, create it again from the corrected Markdown. Saves inside the active approved workspace; never "
    "overwrites a file this chat did not create. No cloud export or document server. PPTX slides: the first "
    "heading becomes the title slide only when another heading follows it directly (e.g. \"# Title\" then \"## "
    "Slide\"); otherwise a title slide with the document title is added before it. Every following heading starts "
    "exactly one slide. Text that does not fit (about 10 lines of 22 pt) continues on an extra slide with the same "
    "title, so keep 3\u20136 short bullets per slide. The result lists the slides; if the count differs from what "
    "was asked, shorten or merge content and create the file under a new name instead of repeating the same "
    "attempt. Images: put a workspace image in with ![description](/folder/image.png) (save generated or found "
    "images first with save_image_to_workspace); remote image URLs stay links. PPTX layouts: a slide with an image "
    "and text puts the picture beside the text; a few short bullets get larger text. Choose another layout with a "
    "hint at the end of the slide heading: \"## Kopje {two_columns}\" (columns start at ### subheadings), "
    "\"{steps}\" (2\u20136 list items as numbered cards), \"{statement}\" (one big sentence), \"{section}\" "
    "(divider slide), \"{picture}\", \"{bullets}\". Vary layouts in a deck. style: colours (hex or a name such as "
    "donkerblauw, oranje, groen), font; PPTX theme light/dark; DOCX cover page (with a logo placeholder or a "
    "workspace logo) and a real table of contents. Creating a file again that you already created in this chat "
    "(same path) replaces it; do not leave a superseded copy under another name. PDF requires Electron. Parent "
    "directory must exist. Office validation checks structure, not visual layout.";

// Tells the caller when to leave path out: that updates the document itself and sends the previous
// version to the trash, which is the order of work in OfficeWorkspace::replace. The advice to read
// the source first goes with expectedCount, since the caller has to know how often a text occurs.
constexpr const char* kEditDocument =
    "Edit exact text in an existing local DOCX or PPTX, including table cells and text split across formatted runs, "
    "while retaining images, styles, themes and layouts. Without path (or with path equal to source) the document "
    "itself is updated and its previous version goes to the system trash; this is the normal choice when the user "
    "asks to change the document. With a different path a new copy is saved. Set expectedCount for every "
    "replacement; mismatches abort without saving. Optional slide is the PPTX slide part number. Replacement text "
    "inherits the first matched run style. Matches cannot span paragraphs. Read source with read_file first. images "
    "places workspace images (save generated or found images first with save_image_to_workspace): in PowerPoint on "
    "the given slide, in the right column beside the text; in Word as a centred paragraph after the paragraph "
    "containing \"after\" (or at the end). For several targeted changes, put them all in one call; to add or remove "
    "slides or sections, create a new version with create_local_document instead. This does not convert or edit "
    "PDFs and does not visually verify Office layout.";

// Describes a row as a list of cells, the same form as the example call that
// OfficeToolArguments::shapeError sends back. The two texts should change together, or a caller is
// corrected towards a form this description does not mention.
constexpr const char* kCreateSpreadsheet =
    "Create a new Excel workbook (.xlsx) in the active workspace. Each sheet is a list of rows; a row is a list of "
    "cells: a number, text, true/false, null, or a formula in English Excel syntax starting with \"=\" (e.g. "
    "\"=AVERAGE(B2:D2)\"; \";\" is accepted as separator). Use real numbers, not text, for values. Round averages "
    "and other fractions for display, e.g. \"=ROUND(AVERAGE(B2:D2),1)\" for grades. The first row is the header "
    "(bold, coloured, frozen); column widths fit the content. Formula results are filled in for previews and Excel "
    "recalculates on open. Optional: charts (native, editable Excel charts), formats (number formats, bold, colours "
    "per range) and layout (column widths, freeze panes). Never overwrites another file; creating a workbook again "
    "that you already created in this chat (same path) replaces it.";

// Addresses are per cell, so the caller finds the next empty row itself; that is why reading the
// workbook first is asked for.
constexpr const char* kEditSpreadsheet =
    "Change cells in an existing Excel workbook (.xlsx): set a value (number, text, true/false, null to clear) or a "
    "formula (\"=\u2026\" in English Excel syntax) per cell address. Can also add native charts, formats (number "
    "formats, bold, colours) and layout (column widths, freeze panes). Styles, other sheets, existing charts and "
    "everything else stay as they are. Without path (or path equal to source) the workbook itself is updated and "
    "its previous version goes to the system trash. To add rows, write to the next empty row. Read the workbook "
    "first (read_file shows its sheets and cells). Put all changes in one call.";

// The ban on calculating yourself is there to steer the caller to this tool, as answers worked out
// from the text of a sheet may be wrong. The example of grades below 5.5 corresponds to countWhere
// with atLeast 2 in the example call.
constexpr const char* kQuerySpreadsheet =
    "Compute exact answers from a spreadsheet (.xlsx, .xls, .ods, .csv): averages, sums, counts, minimum/maximum "
    "per group, filtered rows, and rows where at least N columns meet a condition (e.g. two or more grades below "
    "5.5). Never calculate averages or counts yourself: call this tool. Columns are named by their header text (or "
    "letter). Returns a small table.";

// Names three origins for an image: an attachment of the chat, a generated file id and an https
// URL. The stored path can differ from the requested one, hence the instruction to use the path in
// the result.
constexpr const char* kSaveImage =
    "Save an image into the active workspace, to place it in a local Word or PowerPoint document or on a web page. "
    "attachment is the name of an image the user attached to this chat (the name after \"Attached image:\"); "
    "source is the file id that generate_images reported in this session, or the https URL of an image found with "
    "search_images. The image is stored as PNG or JPEG (scaled to at most 2400 px) under the path the result "
    "reports; use that path. Missing folders are created. Never overwrites; choose a new file name.";

}  // namespace

// Gives the name and URL of each image the store has for the thread. Without a store, or when the
// lookup throws, the list is empty, so a caller cannot tell a failure from a chat without images.
std::vector<ChatImage> OfficeTools::storedChatImages(agent::ToolContext& context) {
  if (context.store() == nullptr) return {};
  try {
    // The context's own thread id goes first; the id from the scope is used only when that one is
    // absent.
    const std::string thread = context.threadID().value_or(context.scope().threadID());
    std::vector<ChatImage> out;
    for (auto& [name, url] : context.store()->attachedImages(thread)) out.push_back({name, url});
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<std::shared_ptr<const agent::AgentTool>> OfficeTools::tools(const OfficeToolOptions& given) {
  // Each tool keeps its own copy: later changes to the caller's options do
  // not reach tools already built.
  const auto options = std::make_shared<const OfficeToolOptions>(given);
  using agent::FunctionTool;
  using agent::ToolKind;
  // Several of these names are also compared in OfficeToolArguments::repair and are keys of its
  // example table. Renaming a tool here alone would switch off its repairs and its example without
  // any error.
  std::vector<std::shared_ptr<const agent::AgentTool>> out;
  // The lambda holds a shared pointer by value, so the options live as long as any tool that uses
  // them, also after this function has returned.
  out.push_back(std::make_shared<FunctionTool>(
      agent::ToolDefinition{"create_local_document", kCreateDocument, createDocumentSchema()}, ToolKind::tracked,
      [options](const core::JSONValue& arguments, agent::ToolContext& context) {
        return createDocument(arguments, context, *options);
      }));
  out.push_back(std::make_shared<FunctionTool>(
      agent::ToolDefinition{"edit_local_document", kEditDocument, editDocumentSchema()}, ToolKind::tracked,
      [options](const core::JSONValue& arguments, agent::ToolContext& context) {
        return editDocument(arguments, context, *options);
      }));
  // Saving tools are marked tracked, in contrast to the query tool below, which is marked
  // readOnly.
  out.push_back(std::make_shared<FunctionTool>(
      agent::ToolDefinition{"create_local_spreadsheet", kCreateSpreadsheet, createLocalSpreadsheetSchema()},
      ToolKind::tracked, [options](const core::JSONValue& arguments, agent::ToolContext& context) {
        return createLocalSpreadsheet(arguments, context, *options);
      }));
  out.push_back(std::make_shared<FunctionTool>(
      agent::ToolDefinition{"edit_local_spreadsheet", kEditSpreadsheet, editLocalSpreadsheetSchema()},
      ToolKind::tracked, [options](const core::JSONValue& arguments, agent::ToolContext& context) {
        return editLocalSpreadsheet(arguments, context, *options);
      }));
  // The lambda captures nothing because querySpreadsheet takes no options; it works from the
  // arguments and the context alone.
  out.push_back(std::make_shared<FunctionTool>(
      agent::ToolDefinition{"query_spreadsheet", kQuerySpreadsheet, querySpreadsheetSchema()}, ToolKind::readOnly,
      [](const core::JSONValue& arguments, agent::ToolContext& context) {
        return querySpreadsheet(arguments, context);
      }));
  // Comes with the document tools because their descriptions send the caller here first: an image
  // has to be a workspace file before it can be placed.
  out.push_back(std::make_shared<FunctionTool>(
      agent::ToolDefinition{"save_image_to_workspace", kSaveImage, saveImageSchema()}, ToolKind::tracked,
      [options](const core::JSONValue& arguments, agent::ToolContext& context) {
        return saveImage(arguments, context, *options);
      }));
  // Built by its own factory and given just three of the options, copied from the caller's object.
  // A new option that rendering needs has to be added to RenderToolOptions and passed here too.
  out.push_back(renderDocumentTool(RenderToolOptions{given.soffice, given.describePages, given.renderImageBlocks}));
  return out;
}

}  // namespace corvane::office
