// create_local_document: a Word, PowerPoint or PDF file from Markdown.
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cctype>
#include <memory>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/office/drawing/office_drawing.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools/office_tool_arguments.h"
#include "corvane/office/tools/office_tools.h"
#include "corvane/office/tools/office_workspace.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/document_style.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/office/writers/html_writer.h"
#include "corvane/office/writers/pptx_writer.h"
#include "office_schema.h"

namespace corvane::office {

namespace fs = std::filesystem;
using core::JSONValue;

namespace {

constexpr std::string_view kCreateTool = "create_local_document";

// For text of nothing but whitespace the first loop already removes everything, so the second has
// nothing to do and the result is empty. The unsigned parameter keeps isspace defined for UTF-8
// bytes above 127.
std::string trimmedSpace(std::string text) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && space(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// Removes a leading "# <title>" line when it repeats the cover's title.
std::string withoutRepeatedTitle(const std::string& markdown, const std::string& title) {
  UErrorCode status = U_ZERO_ERROR;
  // The pattern accepts blank lines before a level-one heading and needs a newline after it, so
  // Markdown that is just a title is kept. "## Plan" does not match, because a space or tab must
  // follow the first #.
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(R"(^\s*#[ \t]+(.+)\n)"), 0, status));
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(markdown);
  // The matcher refers to text without copying it, so text has to stay alive and unchanged until
  // the last call on the matcher.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
  if (U_FAILURE(status) || !matcher->lookingAt(status)) return markdown;
  std::string matched;
  matcher->group(status).toUTF8String(matched);
  // The whole match is used here: "\n# Plan\n" is trimmed to "# Plan", loses its #, and is trimmed
  // again to "Plan" for the comparison.
  std::string heading = trimmedSpace(matched);
  if (!heading.empty()) heading.erase(0, 1);
  if (trimmedSpace(heading) != trimmedSpace(title)) return markdown;
  std::string rest;
  text.tempSubString(matcher->end(status)).toUTF8String(rest);
  return rest;
}

// A missing style, or one that is not an object, gives the defaults. The cover and the table of
// contents are not read here but in the Word branch of createDocument.
DocumentStyle readStyle(const JSONValue* style) {
  DocumentStyle out;
  if (style == nullptr || !style->isObject()) return out;
  if (auto color = style->string("primaryColor")) out.primaryColor = normalizedDocumentColor(*color);
  if (auto color = style->string("accentColor")) out.accentColor = normalizedDocumentColor(*color);
  if (auto font = style->string("font")) out.font = graphemePrefix(*font, 60);
  // Comparing with an optional makes a missing theme simply false; any value other than "dark"
  // means light.
  out.dark = style->string("theme") == std::optional<std::string>("dark");
  return out;
}

// Tries the host's HTML renderer first, if the option is on and the host implements that
// interface; the cast gives null otherwise. An empty result or an exception leads on to the
// built-in composer, so a host failure alone does not fail the tool.
std::string pdfBytes(const std::string& markdown, agent::ToolContext& context, const OfficeToolOptions& options) {
  if (options.pdfViaHost) {
    if (auto* rendering = dynamic_cast<HtmlPdfRendering*>(context.host().get())) {
      try {
        std::string bytes = rendering->pdfFromHTML(htmlDocument(markdown));
        if (!bytes.empty()) return bytes;
      } catch (const std::exception&) {
        // The built-in composer below makes the PDF instead.
      }
    }
  }
  // The layout width must match the page below: an A4 page of 595.28 points less two margins of 72
  // leaves 451.28. Change one and the other has to follow.
  const AttributedDocument document = attributedDocument(markdown, "Helvetica", 451.28);
  const auto pdf = composePdf(document, pageNumberLabel, PDFComposer::Page{595.28, 841.89, 72});
  if (!pdf) throw ToolsOfficeError("PDF kan niet worden gemaakt.");
  return *pdf;
}

}  // namespace

// Picks the format from the last extension, ignoring case: "Plan.v2.DOCX" is a Word document.
// Excel names are refused with a pointer to the spreadsheet tools, so this function does not
// return xlsx.
OfficeFileFormat OfficeTools::documentFormat(std::string_view path) {
  std::string name = fs::path(std::string(path)).filename().string();
  const std::size_t dot = name.rfind('.');
  // A name such as ".docx" has its dot at position 0 and counts as having no extension, so it is
  // refused.
  std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "xlsx")
    throw ToolsOfficeError("Gebruik voor Excel create_local_spreadsheet of edit_local_spreadsheet.");
  if (extension == "docx") return OfficeFileFormat::docx;
  if (extension == "pptx") return OfficeFileFormat::pptx;
  if (extension == "pdf") return OfficeFileFormat::pdf;
  throw ToolsOfficeError("Kies .docx, .pptx of .pdf.");
}

// Built on the first call and shared afterwards, so the returned reference stays valid. The length
// limits appear again in readStyle and createDocument, which shorten style texts but refuse
// content that is too long; keep both sides in step.
const JSONValue& OfficeTools::createDocumentSchema() {
  static const JSONValue value = schema::object(
      {
          {"path", schema::string()},
          {"content", schema::string(std::nullopt, 1, 2'000'000)},
          {"style",
           schema::object({
               {"primaryColor",
                schema::string("Main colour: titles, table headers, title slide. Hex (1F3A5F) or a colour name.")},
               {"accentColor", schema::string("Second colour: accent lines, bullets, page numbers, level-3 headings.")},
               {"font", schema::string("Font family, e.g. Calibri or Verdana.", std::nullopt, 60)},
               {"theme", schema::string("PPTX: dark slides with light text.", std::nullopt, std::nullopt,
                                        std::vector<std::string>{"light", "dark"})},
               {"cover",
                schema::object(
                    {
                        {"title", schema::string("Default: the document title (first # heading).", std::nullopt, 200)},
                        {"subtitle", schema::string(std::nullopt, std::nullopt, 300)},
                        {"lines",
                         schema::array(schema::string(std::nullopt, std::nullopt, 200),
                                       "Small lines under the title, e.g. school, date, class.", std::nullopt, 6)},
                        {"logo", schema::string("Workspace image path of the logo, or \"placeholder\" for an empty "
                                                "logo frame (default).")},
                    },
                    {}, "DOCX: a cover page before the content.")},
               {"toc", schema::anyOf({schema::plain("boolean"), schema::string(std::nullopt, std::nullopt, 80)},
                                     "DOCX: a real table of contents (true, or its title).")},
           })},
      },
      {"path", "content"});
  return value;
}

// Checks the arguments, builds the whole file in memory, and hands it to the workspace as the last
// step. An error while the document is being composed therefore comes before the call that creates
// or replaces the target.
agent::ToolOutput OfficeTools::createDocument(const JSONValue& given, agent::ToolContext& context,
                                              const OfficeToolOptions& options) {
  const JSONValue arguments = OfficeToolArguments::repair(kCreateTool, given);
  const auto path = arguments.string("path");
  const auto content = arguments.string("content");
  // Empty content is refused here, while an empty path is left to documentFormat, which finds no
  // extension in it.
  if (!path || !content || content->empty())
    throw ToolsOfficeError(
        OfficeToolArguments::shapeError(kCreateTool, {"path and content (Markdown) are required strings"}));
  if (displayLength(*content) > 2'000'000)
    throw ToolsOfficeError(OfficeToolArguments::shapeError(kCreateTool, {"content: at most 2,000,000 characters"}));

  const OfficeWorkspace workspace(context, options.trash);
  const OfficeFileFormat format = documentFormat(*path);
  // A value here means that an existing file will be replaced at the end; without one a new file
  // is created.
  const std::optional<fs::path> target = workspace.ownedFileURL(*path);
  std::string markdown = workspace.inlineImages(*content);
  // This points into arguments, so arguments must live as long as the cover and the table of
  // contents are still being read.
  const JSONValue* styleMember = arguments.member("style");
  DocumentStyle style = readStyle(styleMember);

  std::string bytes;
  switch (format) {
    case OfficeFileFormat::pptx: {
      std::optional<std::string> light;
      if (style.primaryColor) {
        const RGB rgb = rgbFromHex(*style.primaryColor);
        // Mixes 15% of the main colour with 85% white, since 0.85 * 255 = 216.75. For 1F3A5F red
        // goes from 31 to 221.4, green from 58 to 225.45 and blue from 95 to 231.
        light = hexFromRGB(0.15 * rgb.red + 216.75, 0.15 * rgb.green + 216.75, 0.15 * rgb.blue + 216.75);
      }
      PptxWriter writer(style, light, options.application);
      writer.build(markdown);
      bytes = writer.packageData(documentTitle(markdown));
      break;
    }
    case OfficeFileFormat::pdf:
      bytes = pdfBytes(markdown, context, options);
      break;
    case OfficeFileFormat::docx:
    // The xlsx label completes the switch; documentFormat has already thrown for such a path.
    case OfficeFileFormat::xlsx: {
      if (const JSONValue* cover = styleMember != nullptr ? styleMember->member("cover") : nullptr;
          cover != nullptr && cover->isObject()) {
        DocumentStyle::Cover made;
        const auto title = cover->string("title");
        // A missing or empty title falls back to the document's own. This has to happen before the
        // heading is removed from the Markdown below.
        made.title = title && !title->empty() ? graphemePrefix(*title, 200) : documentTitle(markdown);
        // Without a path, or with "placeholder", the logo stays unset and no image is loaded.
        if (const auto logo = cover->string("logo"); logo && *logo != "placeholder" && !logo->empty())
          made.logo = workspace.loadImage(*logo, std::string("Logo"));
        if (const auto subtitle = cover->string("subtitle")) made.subtitle = graphemePrefix(*subtitle, 300);
        if (const JSONValue* lines = cover->member("lines"); lines != nullptr && lines->isArray()) {
          for (const JSONValue& line : *lines->arrayValue()) {
            // The limit counts accepted lines, so an entry that is not a string is skipped without
            // using one of the six places.
            if (made.lines.size() == 6) break;
            if (const std::string* text = line.stringValue()) made.lines.push_back(graphemePrefix(*text, 200));
          }
        }
        // Otherwise the title would stand on the cover and again above the text. It must come
        // before the move, which may leave made.title empty.
        markdown = withoutRepeatedTitle(markdown, made.title);
        style.cover = std::move(made);
      }
      // True gives the standard heading and false gives no table of contents. A string becomes the
      // heading itself, unless it is blank, in which case the standard heading is used.
      if (const JSONValue* toc = styleMember != nullptr ? styleMember->member("toc") : nullptr) {
        if (toc->boolValue() == std::optional<bool>(true)) {
          style.toc = "Inhoudsopgave";
        } else if (const std::string* text = toc->stringValue()) {
          const std::string heading = trimmedSpace(*text);
          style.toc = heading.empty() ? std::string("Inhoudsopgave") : graphemePrefix(heading, 80);
        }
      }
      // The writer is created after the cover and the table of contents have been added to style,
      // so that it receives them.
      DocxWriter writer(style, options.application);
      bytes = writer.document(markdown);
      break;
    }
  }

  std::string result;
  if (target) {
    // The check works on the finished bytes before the lock is taken, so the lock is held just for
    // the replacement. Its note goes along to replace().
    const std::string note = OfficeDocumentCheck::verify(bytes, format);
    workspace.withLock([&] { result = workspace.replace(*target, *path, bytes, note, format); });
  } else {
    result = workspace.create(*path, bytes, format);
  }
  return agent::ToolOutput::text(std::move(result));
}

}  // namespace corvane::office
