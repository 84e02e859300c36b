// edit_local_document: exact text replacements and pictures in an existing
// Word document or presentation, saved in place (the previous version to the
// trash) or as a new copy.
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_arguments.h"
#include "corvane/core/cancellation.h"
#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools/office_document_editor.h"
#include "corvane/office/tools/office_tool_arguments.h"
#include "corvane/office/tools/office_tools.h"
#include "corvane/office/tools/office_workspace.h"
#include "corvane/office/tools_office_error.h"
#include "office_schema.h"

namespace corvane::office {

namespace fs = std::filesystem;
using core::JSONValue;

namespace {

constexpr std::string_view kEditTool = "edit_local_document";
// The schema below repeats these two limits as 100 and 10, so the numbers have to change together.
// A longer list raises no error here: listMember stops at the limit and drops the rest.
constexpr std::size_t kMaxReplacements = 100;
constexpr std::size_t kMaxImages = 10;

// An array as it is, one object as a list of one, anything else as none;
// at most `limit` elements.
std::vector<JSONValue> listMember(const JSONValue& arguments, std::string_view key, std::size_t limit) {
  std::vector<JSONValue> out;
  const JSONValue* member = arguments.member(key);
  if (member == nullptr) return out;
  if (member->isArray()) {
    for (const JSONValue& element : *member->arrayValue()) {
      if (out.size() == limit) break;
      out.push_back(element);
    }
  } else if (member->isObject()) {
    out.push_back(*member);
  }
  return out;
}

// An absent member and one that is not a number both come back empty. The caller treats that as an
// error for expectedCount and as "no slide given" for slide.
std::optional<std::int64_t> intMember(const JSONValue& object, std::string_view key) {
  const JSONValue* member = object.member(key);
  if (member == nullptr || !member->isNumber()) return std::nullopt;
  return member->intValue();
}

}  // namespace

// Built once, on the first call, and kept for the life of the program, so the returned reference
// stays valid. Rules that depend on the file format, such as a slide number for each picture in a
// presentation, are not in the required lists; OfficeDocumentEditor::edit enforces them.
const JSONValue& OfficeTools::editDocumentSchema() {
  static const JSONValue value = schema::object(
      {
          {"source", schema::string()},
          {"path", schema::string("Omit to update the source document itself; give a new path to save a copy.")},
          {"replacements",
           schema::array(schema::object({{"oldText", schema::string(std::nullopt, 1)},
                                         {"newText", schema::string()},
                                         {"expectedCount", schema::integer(std::nullopt, 1, 10000)},
                                         {"slide", schema::integer(std::nullopt, 1)}},
                                        {"oldText", "newText", "expectedCount"}),
                         "Exact text replacements; may be empty when only images are added.", std::nullopt, 100)},
          {"images",
           schema::array(
               schema::object(
                   {{"path", schema::string("Image file in the workspace, e.g. /Velmora-QA/watercyclus.png", 2)},
                    {"slide", schema::integer("PowerPoint: slide number (required for PPTX).", 1)},
                    {"after", schema::string("Word: text of the paragraph after which the image goes.", 1)},
                    {"size", schema::string("Word: width of the image (default medium).", std::nullopt, std::nullopt,
                                            std::vector<std::string>{"small", "medium", "large"})},
                    {"description", schema::string("Alternative text for screen readers.", std::nullopt, 500)}},
                   {"path"}),
               std::nullopt, std::nullopt, 10)},
      },
      {"source"});
  return value;
}

DocumentImageInsertion OfficeTools::imageInsertion(const JSONValue& element, const OfficeWorkspace& workspace) {
  // An element that is not an object becomes an empty one, so it meets the same path check as an
  // object that lacks its path.
  const JSONValue object = element.isObject() ? element : JSONValue::object();
  const std::string path = agent::requiredStringArgument("path", object);
  // The picture is loaded right here, together with its description. Slide, after and size are
  // merely carried along; whether they fit the document format is decided by the editor.
  DocumentImageInsertion insertion{workspace.loadImage(path, object.string("description")), std::nullopt,
                                   std::nullopt, std::nullopt};
  insertion.slide = intMember(object, "slide");
  insertion.afterText = object.string("after");
  insertion.size = object.string("size");
  return insertion;
}

// Checks on the arguments and the file size come first, then the whole edit happens in memory, and
// create or replace comes last. An exception in an earlier step means that neither of these two is
// reached.
agent::ToolOutput OfficeTools::editDocument(const JSONValue& given, agent::ToolContext& context,
                                            const OfficeToolOptions& options) {
  const JSONValue arguments = OfficeToolArguments::repair(kEditTool, given);
  const auto source = arguments.string("source");
  if (!source) throw ToolsOfficeError(OfficeToolArguments::shapeError(kEditTool, {"source: Required"}));
  const auto path = arguments.string("path");
  const OfficeWorkspace workspace(context, options.trash);
  const OfficeFileFormat format = documentFormat(*source);
  if (format == OfficeFileFormat::pdf)
    throw ToolsOfficeError("Bestaande PDF-layout kan niet gericht worden bewerkt. Bewerk de bron en maak een nieuwe PDF.");

  // In place means that no path was given, or that it resolves to the same file as source. The
  // comparison is between resolved paths, not between the two strings as given.
  bool inPlace = !path.has_value();
  if (path) {
    const fs::path target = workspace.resolve(*path);
    inPlace = target == workspace.resolve(*source);
    if (!inPlace) {
      // The edit rewrites parts inside the package and converts nothing, so a Word document cannot
      // be saved under a presentation's name.
      if (documentFormat(*path) != format) throw ToolsOfficeError("Bron en bestemming moeten hetzelfde Office-formaat hebben.");
      workspace.newFileURL(*path);
    }
  }
  const fs::path file = workspace.existingFileURL(*source);
  // Refuses an oversized file before its content is read. If no size is available this check
  // passes, and the same limit is handed to readFile below.
  if (const auto size = workspace.fileSize(file);
      size && *size > static_cast<std::int64_t>(OfficeDocumentCheck::kMaxBytes))
    throw ToolsOfficeError("Document is groter dan 50 MB.");
  // This function does not test the stop token again, so the test stands before the costly part:
  // loading pictures, reading and editing.
  if (context.stopToken().stop_requested()) throw core::CancelledError();

  std::vector<DocumentReplacement> replacements;
  for (const JSONValue& element : listMember(arguments, "replacements", kMaxReplacements)) {
    const auto oldText = element.isObject() ? element.string("oldText") : std::nullopt;
    const auto newText = element.isObject() ? element.string("newText") : std::nullopt;
    const auto expected = element.isObject() ? intMember(element, "expectedCount") : std::nullopt;
    // One incomplete element rejects the whole call before anything is edited. An element that is
    // not an object ends up here too, since all three values stay empty.
    if (!oldText || !newText || !expected)
      throw ToolsOfficeError(OfficeToolArguments::shapeError(
          kEditTool, {"replacements[n]: oldText, newText and expectedCount are required"}));
    replacements.push_back({*oldText, *newText, *expected, intMember(element, "slide")});
  }
  std::vector<DocumentImageInsertion> images;
  for (const JSONValue& element : listMember(arguments, "images", kMaxImages))
    images.push_back(imageInsertion(element, workspace));

  const std::string bytes =
      workspace.readFile(file, static_cast<std::int64_t>(OfficeDocumentCheck::kMaxBytes), "Document is groter dan 50 MB.");
  // The editor works on the bytes and returns new ones; the file itself is not touched by this
  // call.
  const std::string edited = OfficeDocumentEditor::edit(bytes, format, replacements, images);

  std::string result;
  if (!inPlace) {
    result = workspace.create(*path, edited, format);
  } else {
    // The editor has already verified these bytes but returns no note, so verify runs again for
    // the text that replace takes. It runs before the lock is taken, which keeps the locked
    // section down to the replacement.
    const std::string note = OfficeDocumentCheck::verify(edited, format);
    workspace.withLock([&] { result = workspace.replace(file, *source, edited, note, format); });
  }
  return agent::ToolOutput::text(std::move(result));
}

}  // namespace corvane::office
