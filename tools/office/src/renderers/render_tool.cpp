// The tool "render_local_document": from a work-folder path to a PDF in
// ".render/<name>/" (the office suite in its sandbox, else our own
// renderers), then to page images and the answer.

#include "corvane/office/renderers/render_tool.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stop_token>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/core/sha.h"
#include "corvane/office/drawing/office_drawing.h"
#include "corvane/office/renderers/office_process.h"
#include "corvane/office/renderers/render_result.h"
#include "corvane/office/renderers/sheet_renderer.h"
#include "corvane/office/renderers/slide_renderer.h"
#include "corvane/office/tools/office_workspace.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/docx_renderer.h"
#include "renderers/render_folder.h"
#include "renderers/renderer_files.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;

const char* const kUseWorkspacePath = "Gebruik een werkmappad, bijvoorbeeld /presentatie.pptx.";
const char* const kInsideWorkspace = "Het pad moet een bestand binnen de actieve werkmap zijn.";
const char* const kNoWorkspace = "Er is geen actieve werkmap; kies eerst een map voor dit gesprek.";
const char* const kSymlink = "Het bestand is een symbolische koppeling; die wordt niet gerenderd.";
const char* const kOutsideWorkFolder = "Het bestand verwijst buiten de werkmap.";
const char* const kRenderFolderLink = ".render is een symbolische koppeling; die wordt niet gebruikt.";
const char* const kRenderFolderOutside = "De rendermap verwijst buiten de werkmap.";
const char* const kDamaged =
    "LibreOffice kan dit bestand niet openen: het is beschadigd of geen geldig Office-bestand. Dat gebeurt vaak als "
    "een script de XML in het bestand herschreef. Repareer het niet: maak het opnieuw vanuit de bron of het sjabloon.";
const char* const kSuiteNote = " (met LibreOffice; Microsoft Office kan op details afwijken)";
const char* const kOwnNote =
    " (met de ingebouwde weergave van de app, omdat LibreOffice niet ge\u00efnstalleerd is: lettertypen, terugloop "
    "en grafieken kunnen iets afwijken van Office; met LibreOffice is de weergave getrouwer)";
const char* const kDescription =
    "Look at a Word, PowerPoint, Excel or PDF file in the workspace the way a reader sees it: it is converted to a "
    "PDF and page images (in /.render/), with LibreOffice when it is installed and otherwise with the app's "
    "built-in renderer; the result says which one, and lists layout warnings such as text that does not fit. The "
    "page images are shown to you. For a PowerPoint it also lists the slide layouts with their placeholders, so a "
    "template needs no inspection script. Use it once on a template before building, and after creating or "
    "editing a document to check cut-off or overlapping text, empty slides, images, charts and layout; then fix "
    "what is wrong. Leave out firstPage/lastPage to see the first 10 pages at once; use firstPage only for page 11 "
    "onwards. The images of every render in this turn stay visible, so never render the same unchanged file twice. "
    "Never run soffice or libreoffice with a command: it does not work in the sandbox.";

const std::vector<std::string> kAccepted = {".docx", ".pptx", ".xlsx", ".odt", ".odp",
                                            ".ods",  ".doc",  ".ppt",  ".xls", ".pdf"};

bool ownRenderer(const std::string& extension) {
  return extension == ".docx" || extension == ".pptx" || extension == ".xlsx";
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

using renderers::join;

// The text after the last "." of the last piece, when there is one.
std::string pathExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// A file-system failure, worded without the host path (the model knows the
// file by its work-folder path).
[[noreturn]] void fileFailure(int error, const std::string& shownPath) {
  if (error == ENOENT || error == ENOTDIR) throw ToolsOfficeError("Bestand niet gevonden: " + shownPath);
  throw ToolsOfficeError(shownPath + ": " + std::strerror(error));
}

// The first line of a message, at most 160 characters (not bytes).
std::string firstLine(const std::string& message) {
  const std::string line = message.substr(0, message.find('\n'));
  std::size_t end = 0;
  for (int count = 0; end < line.size() && count < 160; ++count) {
    ++end;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
  }
  return line.substr(0, end);
}

void writeFile(const fs::path& path, const std::string& bytes, const char* failure) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw ToolsOfficeError(failure);
}

// The office suite's folder for one conversion, removed when it ends.
struct SuiteFolder {
  fs::path path;
  ~SuiteFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Converts the copy `name` of the held output folder with the office suite
// and writes the PDF into that folder. The suite writes by path, so it works
// on a copy in a new folder of its own outside the work folder (a path into
// the work folder could be swapped for a link while it runs); only our own
// write, by descriptor, puts the PDF in place. Returns the PDF's name.
std::string convertBeside(const std::string& soffice, const renderers::RenderFolder& folder, const std::string& name,
                          std::stop_token stop, std::chrono::milliseconds timeout) {
  const auto bytes = renderers::readFileAt(folder.outputDescriptor(), name);
  if (!bytes) throw ToolsOfficeError("Het bestand kon niet worden gelezen.");
  const SuiteFolder suite{OfficeProcess::makeWorkFolder()};
  writeFile(suite.path / name, *bytes, "Het bestand kon niet worden voorbereid.");
  const fs::path made = OfficeProcess::convertToPDF(soffice, suite.path / name, suite.path, stop, timeout);
  const auto pdf = renderers::readFileBytes(made);
  if (!pdf) throw ToolsOfficeError(kDamaged);
  folder.write(made.filename().string(), *pdf, "De PDF kon niet worden opgeslagen.");
  return made.filename().string();
}

struct OwnRendering {
  std::string pdf;
  std::vector<std::string> warnings;
  std::vector<std::string> chartLines;
};

OwnRendering renderOwn(const std::string& extension, const std::string& bytes) {
  if (extension == ".docx") {
    auto rendered = DocxRenderer::open(bytes).render();
    return {std::move(rendered.pdf), std::move(rendered.warnings), {}};
  }
  if (extension == ".pptx") {
    auto rendered = drawSlides(bytes);
    return {std::move(rendered.pdf), std::move(rendered.warnings), {}};
  }
  auto rendered = drawSheets(bytes);
  return {std::move(rendered.pdf), std::move(rendered.warnings), std::move(rendered.charts)};
}

std::optional<std::int64_t> pageArgument(const JSONValue& arguments, std::string_view key) {
  const JSONValue* value = arguments.member(key);
  if (!value) return std::nullopt;
  return value->intValue();
}

// The document to render, opened through the office tools' own view of the
// work folder (OfficeWorkspace::openExisting).
files::FileDescriptor openRenderSource(agent::ToolContext& context, const fs::path& real) {
  return OfficeWorkspace(context).openExisting(real);
}

}  // namespace

std::string sanitizedRenderName(const std::string& joined) {
  const std::string ext = pathExtension(joined);
  const std::string dotExt = ext.empty() ? std::string() : "." + ext;
  const std::string stem = joined.substr(0, joined.size() - dotExt.size());
  std::string cleaned;
  bool inRun = false;
  for (const char c : stem) {
    const bool safe = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    if (safe) {
      cleaned += c;
      inRun = false;
    } else if (!inRun) {
      cleaned += '_';
      inRun = true;
    }
  }
  const auto first = cleaned.find_first_not_of('_');
  cleaned = first == std::string::npos ? std::string() : cleaned.substr(first, cleaned.find_last_not_of('_') - first + 1);
  if (cleaned.empty()) cleaned = "document";
  if (cleaned + lower(dotExt) == joined) return joined;
  return cleaned + "-" + core::sha256Hex(joined).substr(0, 8) + lower(dotExt);
}

const JSONValue& renderDocumentParameters() {
  // No other members, like the other office tools' schemas.
  static const JSONValue schema = JSONValue::object(
      {{"type", "object"},
       {"additionalProperties", false},
       {"properties",
        JSONValue::object(
            {{"path", JSONValue::object({{"type", "string"},
                                         {"description", "Workspace path of the file, e.g. /presentatie.pptx."}})},
             {"firstPage", JSONValue::object({{"type", "integer"}, {"minimum", 1}})},
             {"lastPage", JSONValue::object({{"type", "integer"}, {"minimum", 1}})}})},
       {"required", JSONValue::array({"path"})}});
  return schema;
}

JSONValue renderLocalDocument(const JSONValue& given, agent::ToolContext& context, const RenderToolOptions& options) {
  // 1. Arguments given as JSON text are read as such.
  JSONValue arguments = given;
  if (given.isString()) {
    if (auto parsed = JSONValue::tryParse(*given.stringValue())) arguments = std::move(*parsed);
  }

  // 2. The path: a work-folder path, every piece a plain name.
  const JSONValue* pathValue = arguments.member("path");
  if (!pathValue || !pathValue->isString() || !pathValue->stringValue()->starts_with("/") ||
      pathValue->stringValue()->find('\0') != std::string::npos)
    throw ToolsOfficeError(kUseWorkspacePath);
  const std::string pathArgument = *pathValue->stringValue();
  std::string path = pathArgument;
  for (auto& c : path)
    if (c == '\\') c = '/';
  std::vector<std::string> pieces;
  for (std::size_t start = 1;;) {
    const auto slash = path.find('/', start);
    pieces.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  for (const auto& piece : pieces)
    if (piece.empty() || piece == ".." || piece == "~" || piece == ".render") throw ToolsOfficeError(kInsideWorkspace);

  // 3. The work folder.
  if (!context.workspace()) throw ToolsOfficeError(kNoWorkspace);
  const agent::Workspace& workspace = *context.workspace();
  const fs::path root = workspace.root();

  // 4. File and extension.
  fs::path file = root;
  for (const auto& piece : pieces)
    if (piece != ".") file /= piece;
  const std::string extension = "." + lower(pathExtension(pieces.back()));
  if (std::find(kAccepted.begin(), kAccepted.end(), extension) == kAccepted.end())
    throw ToolsOfficeError("Alleen " + join(kAccepted, ", ") + " kunnen worden gerenderd.");

  // 5. The file itself: no link, and really inside the work folder.
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) fileFailure(errno, pathArgument);
  if (S_ISLNK(info.st_mode)) throw ToolsOfficeError(kSymlink);
  if (!S_ISREG(info.st_mode)) throw ToolsOfficeError("Bestand niet gevonden: " + pathArgument);
  const fs::path resolvedFile = OfficeProcess::canonicalPath(file.string());
  if (!workspace.virtualPath(resolvedFile)) throw ToolsOfficeError(kOutsideWorkFolder);
  // Held open from here on, opened beneath its approved folder with no link
  // on the way: a folder swapped for a link since the check above cannot
  // make the copy read a file outside.
  const files::FileDescriptor source = openRenderSource(context, resolvedFile);

  // 6. The office suite; it runs only inside its sandbox.
  std::optional<std::string> soffice;
  if (extension != ".pdf") {
    if (options.soffice) {
      soffice = options.soffice();
    } else {
      const char* pathVariable = std::getenv("PATH");
      soffice = OfficeProcess::locateSoffice(pathVariable ? std::optional<std::string>(pathVariable) : std::nullopt);
    }
    if (!soffice && !ownRenderer(extension))
      throw ToolsOfficeError("Zonder LibreOffice kan de app alleen .docx, .pptx en .xlsx zelf weergeven, geen " +
                             extension +
                             ". De gebruiker kan LibreOffice installeren via https://www.libreoffice.org/download/.");
  }

  // 7. The page window: at most ten pages, without overflow for huge numbers.
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() - 9;
  const std::int64_t firstPage = std::clamp<std::int64_t>(pageArgument(arguments, "firstPage").value_or(1), 1, kLargest);
  const std::int64_t lastPage = std::min(pageArgument(arguments, "lastPage").value_or(firstPage + 9), firstPage + 9);

  // 8. The render folder must not be a link (opening it in step 10 checks
  // again, without a gap).
  const fs::path renderFolder = root / ".render";
  if (::lstat(renderFolder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) throw ToolsOfficeError(kRenderFolderLink);

  // 9. The output name and folder.
  std::vector<std::string> named;
  for (const auto& piece : pieces) named.push_back(piece);
  const std::string outputName = sanitizedRenderName(join(named, "_"));

  // 10. The first change to the work folder. From here on the render folder
  // and the output folder are held open, and every file in them is made,
  // written and removed by name beneath them: a process in the work folder
  // that swaps either for a link cannot turn a removal or a write to a
  // folder outside.
  context.prepareSideEffect();
  auto folder = renderers::RenderFolder::open(root);
  folder.replaceOutput(outputName);

  // 11. The folder must lie inside, as the system knows the folder held; the
  // source is copied into it.
  const fs::path realOutput = folder.outputPath();
  if (!workspace.virtualPath(realOutput)) throw ToolsOfficeError(kRenderFolderOutside);
  const fs::path copy = realOutput / outputName;
  folder.copyFrom(source.get(), resolvedFile.filename().string(), outputName);
  const std::string stem = fs::path(outputName).stem().string();
  fs::path pdf = realOutput / (stem + ".pdf");

  // 12-14. The route.
  std::string engineNote;
  std::vector<std::string> warnings;
  std::vector<std::string> chartLines;
  bool havePDF = extension == ".pdf";
  if (extension == ".pdf") {
    pdf = copy;
  } else {
    bool own = !soffice;
    if (soffice) {
      engineNote = kSuiteNote;
      try {
        if (extension == ".xlsx") {
          // Whole rows per page; the source file itself is never changed.
          const auto bytes = renderers::readFileAt(folder.outputDescriptor(), outputName);
          if (!bytes) throw ToolsOfficeError("Het bestand kon niet worden gelezen.");
          folder.write(outputName, OfficeProcess::prepareWorkbookForPDF(*bytes),
                       "Het bestand kon niet worden voorbereid.");
        }
        pdf = realOutput / convertBeside(OfficeProcess::canonicalPath(*soffice), folder, outputName,
                                         context.stopToken(), options.conversionTimeout);
        havePDF = true;
      } catch (const ToolsOfficeError& error) {
        if (!ownRenderer(extension) || error.message() == kDamaged || context.stopToken().stop_requested()) throw;
        warnings.push_back("LibreOffice gaf een fout (" + firstLine(error.message()) +
                           "); de ingebouwde weergave is gebruikt.");
        own = true;
      }
    }
    if (own) {
      const auto bytes = renderers::readFileAt(folder.outputDescriptor(), outputName);
      if (!bytes) throw ToolsOfficeError("Het bestand kon niet worden gelezen.");
      auto rendered = renderOwn(extension, *bytes);
      folder.write(pdf.filename().string(), rendered.pdf, "De PDF kon niet worden opgeslagen.");
      havePDF = true;
      for (auto& warning : rendered.warnings) warnings.push_back(std::move(warning));
      chartLines = std::move(rendered.chartLines);
      engineNote = kOwnNote;
    }
  }
  // 15.
  if (!havePDF) throw ToolsOfficeError(kDamaged);

  RenderResultInput input;
  input.pathArgument = pathArgument;
  input.firstPage = firstPage;
  input.lastPage = lastPage;
  input.pdf = pdf;
  input.outputFolder = realOutput;
  input.extension = extension;
  input.sourceCopy = copy;
  input.outputFolderDescriptor = folder.outputDescriptor();
  input.engineNote = engineNote;
  input.warnings = std::move(warnings);
  input.chartLines = std::move(chartLines);
  input.describePages = options.describePages;
  input.renderImageBlocks = options.renderImageBlocks;
  input.virtualPath = [&workspace](const fs::path& url) { return workspace.virtualPath(url); };
  input.layoutCatalogue = [](const std::string& bytes) { return layoutCatalogue(bytes); };
  return renderResult(input);
}

std::shared_ptr<const agent::AgentTool> renderDocumentTool(RenderToolOptions options) {
  agent::ToolDefinition definition{"render_local_document", kDescription, renderDocumentParameters()};
  return std::make_shared<agent::FunctionTool>(
      std::move(definition), agent::ToolKind::repeatable,
      [options = std::move(options)](const JSONValue& arguments, agent::ToolContext& context) {
        JSONValue answer = renderLocalDocument(arguments, context, options);
        if (answer.isArray()) return agent::ToolOutput::contentParts(std::move(*answer.mutableArray()));
        return agent::ToolOutput{std::move(answer), false, false};
      });
}

}  // namespace corvane::office
