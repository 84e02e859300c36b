#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/model/tool_output.h"
#include "corvane/core/json_value.h"
#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/spreadsheet/cell_formats.h"
#include "corvane/office/spreadsheet/spreadsheet_charts.h"
#include "corvane/office/spreadsheet/workbook_editor.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/tools/image_download.h"
#include "corvane/office/tools/office_document_editor.h"
#include "corvane/office/tools/office_result_text.h"
#include "corvane/office/writers/package_parts.h"

namespace corvane::agent {
class ToolContext;
}

namespace corvane::office {

class OfficeWorkspace;

// An image attached to the chat: its name and its data URL.
struct ChatImage {
  std::string name;
  std::string url;
};

// What the application hands to every office tool. Tools copy it when they
// are built; every function may be called from any thread at once.
struct OfficeToolOptions {
  // The chat's images, oldest first.
  std::function<std::vector<ChatImage>(agent::ToolContext&)> chatImages;
  // The office suite's program, or nothing (the render tool's business).
  std::function<std::optional<std::string>()> soffice;
  bool describePages = false;
  bool renderImageBlocks = true;
  // create_local_document may let the host render a PDF from HTML.
  bool pdfViaHost = true;
  std::function<std::optional<std::string>()> pythonInterpreter;
  // One image request of save_image_to_workspace; empty: a direct https
  // request to the checked address.
  ImageFetch fetchImage;
  // Moves a replaced file to the trash; empty: the host's trash.
  std::function<void(const std::filesystem::path&)> trash;
  // The product name written into a document's properties: the edition the
  // host runs.
  std::string application{applicationName()};
};

// The service of an agent host that renders an HTML page as PDF bytes
// (empty or thrown: not available).
class HtmlPdfRendering {
 public:
  virtual ~HtmlPdfRendering() = default;
  virtual std::string pdfFromHTML(const std::string& html) = 0;
};

// The office agent tools. Handlers repair and read their arguments, check
// them in a fixed order, build the bytes in memory, check them and only then
// save through the office workspace. Every refusal is a ToolsOfficeError.
class OfficeTools {
 public:
  OfficeTools() = delete;

  // The office tools of a turn, in their fixed order.
  static std::vector<std::shared_ptr<const agent::AgentTool>> tools(const OfficeToolOptions& options);

  // ---- Handlers
  static agent::ToolOutput createDocument(const core::JSONValue& arguments, agent::ToolContext& context,
                                          const OfficeToolOptions& options);
  static agent::ToolOutput editDocument(const core::JSONValue& arguments, agent::ToolContext& context,
                                        const OfficeToolOptions& options);
  // One element of edit_local_document's "images", its picture loaded.
  static DocumentImageInsertion imageInsertion(const core::JSONValue& element, const OfficeWorkspace& workspace);
  static agent::ToolOutput createLocalSpreadsheet(const core::JSONValue& arguments, agent::ToolContext& context,
                                                  const OfficeToolOptions& options);
  static agent::ToolOutput editLocalSpreadsheet(const core::JSONValue& arguments, agent::ToolContext& context,
                                                const OfficeToolOptions& options);
  static agent::ToolOutput querySpreadsheet(const core::JSONValue& arguments, agent::ToolContext& context);
  static agent::ToolOutput saveImage(const core::JSONValue& arguments, agent::ToolContext& context,
                                     const OfficeToolOptions& options);

  // ---- Parameter schemas, built once
  static const core::JSONValue& createDocumentSchema();
  static const core::JSONValue& editDocumentSchema();
  static const core::JSONValue& createLocalSpreadsheetSchema();
  static const core::JSONValue& editLocalSpreadsheetSchema();
  static const core::JSONValue& querySpreadsheetSchema();
  static const core::JSONValue& saveImageSchema();
  static const core::JSONValue& chartsSchema();
  static const core::JSONValue& formatsSchema();
  static const core::JSONValue& layoutSchema();

  // ---- Readers
  static std::optional<InputSheet> parseSheet(const core::JSONValue& sheet, std::size_t index,
                                              std::vector<std::string>& problems);
  static std::optional<std::vector<InputCell>> parseRow(const core::JSONValue& row, std::vector<std::string>& problems);
  static CellChange cellChange(const core::JSONValue& change);
  static ChartInput chartInput(const core::JSONValue& chart);
  static FormatInput formatInput(const core::JSONValue& format);
  static SheetLayoutInput layoutInput(const core::JSONValue& layout);
  struct SheetExtras {
    std::vector<ChartInput> charts;
    std::vector<FormatInput> formats;
    std::vector<SheetLayoutInput> layouts;
  };
  static SheetExtras parseSheetExtras(const core::JSONValue& arguments, std::string_view toolName);
  // "docx", "pptx" or "pdf" by the path's extension.
  static OfficeFileFormat documentFormat(std::string_view path);

  // The images attached to the run's chat as the runtime store keeps them;
  // none when they cannot be read.
  static std::vector<ChatImage> storedChatImages(agent::ToolContext& context);

  // The attachment a requested name means, newest first; nothing when none
  // or several different names fit.
  static std::optional<ChatImage> matchAttachment(std::string_view name, const std::vector<ChatImage>& images);
};

}  // namespace corvane::office
