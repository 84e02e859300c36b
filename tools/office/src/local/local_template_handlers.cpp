/*
 * Serves the calls with which administrators manage Word document templates: checking a template's
 * files, finding the placeholders of an uploaded document, and having a local model write a new
 * template. Each handler settles who the caller is and what they may do before it touches storage,
 * the database or the model. Analysis goes from the document's paragraphs to a flat list of
 * placeholders and from there to nested fields. Authoring passes one JSON draft between propose,
 * preview and save, and the last two render it through the same Markdown, so a preview shows what
 * a save would store. Refusals leave as FunctionsError.
 */
#include "corvane/office/local_template_handlers.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/base64.h"
#include "corvane/core/bytes.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/identifiers.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/office/writers/package_parts.h"
#include "package/ooxml_names.h"

namespace corvane::office {
namespace {

using backend::DocumentValue;
using backend::FieldPath;
using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

// Bounds both the ids of one adopt call and the templates a tenant or school may list. The two
// refusal messages spell the number out, so they change with it.
constexpr std::size_t kMostTemplates = 100;
// Counted per level: a loop's inner fields have a count of their own.
constexpr std::size_t kMostTemplateFields = 100;
// 8 MiB (8 × 1,048,576), handed to storage as the limit of the read when a document is analysed.
constexpr std::uint64_t kMostTemplateBytes = 8'388'608;
// In characters; proposeTemplate turns it into a limit in bytes.
constexpr std::size_t kMostInstructionCharacters = 10'000;
constexpr std::string_view kWordType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// Being noreturn, it can end a function that has a result, as in authorTemplate, and code after a
// check may count on what was checked.
[[noreturn]] void refuseTemplateCall(FunctionsErrorCode code, const std::string& message) {
  throw FunctionsError(code, message);
}

// The checked scope of a template call: the caller's tenant and, for a
// school's templates, the school.
struct TemplateCallScope {
  std::string uid;
  std::string tenant;
  std::string school;  // empty: the tenant's own templates
};

TemplateCallScope templateCallScope(const JSONValue& data, const backend::CallContext& context) {
  // The order matters: a caller first, then well-formed identifiers, then the caller's tie to that
  // tenant, then the role. The identifiers become path segments later on, so nothing may use them
  // before this check.
  const auto& caller = backend::requireCaller(context);
  const auto tenant = data.string("tenant");
  const auto school = data.string("schoolId");
  if (!tenant || !foundation::isSafeIdentifier(*tenant) || (school && !foundation::isSafeIdentifier(*school)))
    refuseTemplateCall(FunctionsErrorCode::invalidArgument, "A valid tenant (and school) is required.");
  backend::requireCallerIn(context, *tenant);
  // A claim counts only when it is true. With a schoolId, admin, badmin or super will do; without
  // one the templates are the whole tenant's and admin alone is refused.
  const bool board = context.claims.flag("badmin") == true || context.claims.flag("super") == true;
  const bool administrator = board || context.claims.flag("admin") == true;
  if (school ? !administrator : !board)
    refuseTemplateCall(FunctionsErrorCode::permissionDenied, "Only administrators change document templates.");
  return {caller.uid, *tenant, school.value_or("")};
}

// The closing slash is part of the rule: analyseWordTemplate tests paths against this prefix, and
// without it a folder whose name merely starts with "files" would match too.
std::string tenantFilesFolder(const std::string& tenant) { return "tenantDocs/" + tenant + "/adminDocs/files/"; }

// --- the files' adoption and release

JSONValue adoptTemplateFiles(backend::LocalBackend& backend, const JSONValue& data, const backend::CallContext& context) {
  // This call only checks and writes nothing. One refused id fails the whole call, so success
  // speaks for the complete list; an empty list succeeds.
  const TemplateCallScope scope = templateCallScope(data, context);
  const JSONValue* ids = data.member("fileIds");
  if (ids == nullptr || !ids->isArray() || ids->arrayValue()->size() > kMostTemplates)
    refuseTemplateCall(FunctionsErrorCode::invalidArgument, "fileIds is a list of at most 100 ids.");
  for (const auto& id : *ids->arrayValue()) {
    const std::string* text = id.stringValue();
    if (text == nullptr || !foundation::isSafeIdentifier(*text))
      refuseTemplateCall(FunctionsErrorCode::invalidArgument, "A file id is not valid.");
    // A file of another tenant is no template file of this one.
    const auto record = backend.trustedDatabase().get(backend::DocumentPath::fromSegments({"bestanden", *text}),
                                                      backend::Source::defaultSource, context.stop);
    // Only a locale that is text and names another tenant is refused. An id without a record, or a
    // record without a locale, passes.
    const DocumentValue* locale = record.exists() ? record.get(FieldPath::fromSegments({"_fl_meta_", "locale"})) : nullptr;
    if (locale != nullptr && locale->stringValue() != nullptr && *locale->stringValue() != scope.tenant)
      refuseTemplateCall(FunctionsErrorCode::permissionDenied, "A file belongs to another tenant.");
  }
  return JSONValue::object({{"success", true}});
}

// --- the analysis of a Word file into template fields

struct FoundPlaceholder {
  // 0 is a plain value, '%' an image, '#' opens a loop and '/' closes it.
  char sign = 0;  // 0, '%', '#' or '/'
  std::string name;
};

// Shared by the search in a document and the check of a model's field names, so both accept the
// same names. Bytes of non-ASCII letters are not among them: "{naïef}" is no placeholder.
bool isPlaceholderNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// The placeholders of one paragraph's text, in order.
void placeholdersOfText(const std::string& text, std::vector<FoundPlaceholder>& out) {
  std::size_t at = 0;
  while ((at = text.find('{', at)) != std::string::npos) {
    std::size_t start = at + 1;
    // Both {name} and {{name}} count, but the closing braces must match the opening ones:
    // "{{name}" yields nothing.
    const bool doubled = start < text.size() && text[start] == '{';
    if (doubled) ++start;
    char sign = 0;
    if (start < text.size() && (text[start] == '%' || text[start] == '#' || text[start] == '/')) sign = text[start++];
    std::size_t end = start;
    while (end < text.size() && isPlaceholderNameCharacter(text[end])) ++end;
    const bool closed = end < text.size() && text[end] == '}' &&
                        (!doubled || (end + 1 < text.size() && text[end + 1] == '}'));
    // A name has 1 to 100 characters. In "{{#items}}" the name runs from 3 to 8, both closing
    // braces are there, so '#' with "items" is stored and the search goes on at 10.
    if (closed && end > start && end - start <= 100) {
      out.push_back({sign, text.substr(start, end - start)});
      at = end + (doubled ? 2 : 1);
    } else {
      // Resumes just after the brace and sign, not after the text read, so that a stray brace
      // hides nothing: in "{a {b}" the first try fails at the space and the second finds b. As
      // start lies beyond at, the loop always moves on.
      at = start;
    }
  }
}

// Changes A to Z only and leaves other bytes alone, so UTF-8 text stays intact whatever the
// locale.
std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The title is made from the name: "start_date" becomes "Start date". The name itself stays as
// written, since it has to match the placeholder in the document.
JSONValue templateField(const std::string& name, const char* type) {
  std::string title = name;
  for (char& c : title)
    if (c == '_' || c == '-' || c == '.') c = ' ';
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
  return JSONValue::object({{"name", name}, {"title", title}, {"type", type}});
}

// The fields of `found` from `at` up to the end of the loop `until` (or the
// end), each name once per level.
JSONValue fieldsOfPlaceholders(const std::vector<FoundPlaceholder>& found, std::size_t& at, const std::string& until,
                               int depth) {
  // The position `at` is shared with the nested calls: each one consumes its loop up to and
  // including the closing sign, and the caller goes on behind it. For {#items} {name} {/items}
  // {date} the result is an array field "items" holding "name", followed by "date".
  JSONValue fields = JSONValue::array();
  std::set<std::string> seen;
  while (at < found.size()) {
    const FoundPlaceholder& item = found[at++];
    if (item.sign == '/') {
      // Placeholder names are never empty, so the outermost call, with an empty `until`, does not
      // stop here. A closing sign for another loop is passed over, and a loop that is never closed
      // takes everything that is left.
      if (item.name == until) break;
      continue;
    }
    // Passes over the surplus instead of stopping, because the closing sign of this level must
    // still be reached for the caller to resume at the right place.
    if (fields.arrayValue()->size() >= kMostTemplateFields) continue;
    const bool known = !seen.insert(item.name).second;
    if (item.sign == '#') {
      // Read even when the name is already known: the nested call moves `at` past the repeated
      // loop, whose contents would otherwise land in this level. Recursion stops at depth 5; from
      // there a loop gets no inner fields and its placeholders count for the level around it.
      JSONValue inner = depth < 5 ? fieldsOfPlaceholders(found, at, item.name, depth + 1) : JSONValue::array();
      if (known) continue;
      JSONValue field = templateField(item.name, "array");
      field["fields"] = std::move(inner);
      fields.push_back(std::move(field));
      continue;
    }
    if (known) continue;
    const std::string lower = lowerAscii(item.name);
    // The image sign goes before the name. Otherwise a name containing "datum" or "date" in any
    // case gives a date, so "Geboortedatum" is a date and "naam" is text.
    const char* type = item.sign == '%' ? "image"
                       : lower.find("datum") != std::string::npos || lower.find("date") != std::string::npos ? "date"
                                                                                                            : "text";
    fields.push_back(templateField(item.name, type));
  }
  return fields;
}

JSONValue wordTemplateFields(const std::string& bytes) {
  std::optional<ZipPackage> package;
  try {
    package = ZipPackage::read(bytes);
  } catch (const std::exception&) {
    refuseTemplateCall(FunctionsErrorCode::invalidArgument, "The file is not a Word document.");
  }
  // Other zip packages open just as well; the main document part is what marks a Word document.
  if (!package->contains("word/document.xml"))
    refuseTemplateCall(FunctionsErrorCode::invalidArgument, "The file is not a Word document.");
  // The body comes first, so its fields lead the list and a name repeated in a header or footer
  // adds nothing. The first entry is also the one that must be readable.
  std::vector<std::string> parts{"word/document.xml"};
  for (const auto& name : package->names())
    if ((name.starts_with("word/header") || name.starts_with("word/footer")) && name.ends_with(".xml")) parts.push_back(name);
  // One list for all parts, which makes names unique over the document as a whole and not per
  // part.
  std::vector<FoundPlaceholder> found;
  for (const auto& part : parts) {
    const auto text = package->text(part);
    auto document = text ? XmlDocument::tryParse(*text) : std::nullopt;
    if (!document) {
      // Without the body there is nothing to analyse, while an unreadable header or footer only
      // loses its own placeholders.
      if (part == parts.front()) refuseTemplateCall(FunctionsErrorCode::invalidArgument, "The file is not a Word document.");
      continue;
    }
    // Word splits a placeholder over runs; a paragraph's text joins them.
    for (XmlNode* paragraph : xmlDescendants(document->root(), "p", detail::kWordMain)) {
      std::string joined;
      for (XmlNode* run : xmlDescendants(paragraph, "t", detail::kWordMain)) joined += xmlStringValue(run);
      placeholdersOfText(joined, found);
    }
  }
  std::size_t at = 0;
  return fieldsOfPlaceholders(found, at, std::string(), 0);
}

JSONValue analyseWordTemplate(backend::LocalBackend& backend, const JSONValue& data, const backend::CallContext& context) {
  const auto& caller = backend::requireCaller(context);
  const auto tenant = data.string("tenant");
  const auto fileId = data.string("fileId");
  if (!tenant || !foundation::isSafeIdentifier(*tenant) || !fileId || !foundation::isSafeIdentifier(*fileId))
    refuseTemplateCall(FunctionsErrorCode::invalidArgument, "A valid tenant and fileId are required.");
  backend::requireCallerIn(context, *tenant);
  // Unlike templateCallScope, this takes no school: any of the three administrator claims will do,
  // because the record below must be the caller's own anyway.
  if (context.claims.flag("admin") != true && context.claims.flag("badmin") != true && context.claims.flag("super") != true)
    refuseTemplateCall(FunctionsErrorCode::permissionDenied, "Only administrators analyse document templates.");
  const auto record = backend.trustedDatabase().get(backend::DocumentPath::fromSegments({"bestanden", *fileId}),
                                                    backend::Source::defaultSource, context.stop);
  if (!record.exists()) refuseTemplateCall(FunctionsErrorCode::notFound, "No file record with this id.");
  const JSONValue fields = backend::documentDataToJSON(*record.data);
  const JSONValue* meta = fields.member("_fl_meta_");
  // Only the user who created the file record may have it analysed, and only under the tenant it
  // was stored for. A record without this metadata is refused as well.
  if (meta == nullptr || meta->string("createdBy") != caller.uid || meta->string("locale") != *tenant)
    refuseTemplateCall(FunctionsErrorCode::permissionDenied, "No such file of this user.");
  const std::string folder = fields.string("storagePath").value_or("");
  const std::string file = fields.string("file").value_or("");
  // Both values come from the record and are joined into one storage path, so the folder has to
  // lie under this tenant's prefix without "..", and the name may not add a folder. Nothing is put
  // between them: the folder brings its own closing slash.
  if (!folder.starts_with(tenantFilesFolder(*tenant)) || folder.find("..") != std::string::npos ||
      file.find('/') != std::string::npos || file.empty())
    refuseTemplateCall(FunctionsErrorCode::permissionDenied, "The file is not one of the tenant's administration files.");
  const core::Bytes bytes = backend.storage().getBytes(folder + file, kMostTemplateBytes, context.stop);
  return JSONValue::object({{"fields", wordTemplateFields(std::string(bytes.begin(), bytes.end()))}});
}

// --- writing templates with the local model

bool isBlankTemplateText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The draft of a model answer: its name, description, paragraphs and
// fields in their forms; none when the answer holds no name.
std::optional<JSONValue> draftOfAnswer(const std::string& answer) {
  std::optional<JSONValue> parsed;
  // Tries the answer as it stands, then the stretch from its first '{' to its last '}'. An answer
  // such as: Here it is: {"name":"Brief"} Good luck! fails as a whole and is read on the second
  // try.
  for (const auto& candidate : {answer, [&] {
         const auto open = answer.find('{');
         const auto close = answer.rfind('}');
         return open == std::string::npos || close == std::string::npos || close < open
                    ? std::string()
                    : answer.substr(open, close - open + 1);
       }()}) {
    try {
      parsed = JSONValue::parse(candidate);
      break;
    } catch (const std::exception&) {
    }
  }
  // Valid JSON that is no object, such as a list or a bare string, ends the first try with success
  // and is refused here.
  if (!parsed || !parsed->isObject()) return std::nullopt;
  const auto name = parsed->string("name");
  if (!name || isBlankTemplateText(*name)) return std::nullopt;
  JSONValue paragraphs = JSONValue::array();
  if (const JSONValue* list = parsed->member("paragraphs"); list != nullptr && list->isArray()) {
    for (const auto& item : *list->arrayValue()) {
      // A paragraph may come as plain text or as an object with "text". Both get the object form,
      // which is the one draftMarkdown reads.
      if (const auto* text = item.stringValue()) {
        paragraphs.push_back(JSONValue::object({{"text", *text}}));
      } else if (const auto member = item.string("text")) {
        paragraphs.push_back(JSONValue::object({{"text", *member}}));
      }
    }
  }
  JSONValue fields = JSONValue::array();
  if (const JSONValue* list = parsed->member("fields"); list != nullptr && list->isArray()) {
    for (const auto& item : *list->arrayValue()) {
      const auto fieldName = item.string("name");
      if (!fieldName || fieldName->empty() || fields.arrayValue()->size() >= kMostTemplateFields) continue;
      // A name with other characters could never be found again by placeholdersOfText, so such a
      // field is dropped and the rest of the draft is kept.
      if (!std::all_of(fieldName->begin(), fieldName->end(), isPlaceholderNameCharacter)) continue;
      JSONValue field = templateField(*fieldName, "text");
      // Starts from the title derived from the name and replaces it only by one that is not blank
      // and at most 200 bytes long.
      if (const auto title = item.string("title"); title && !isBlankTemplateText(*title) && title->size() <= 200)
        field["title"] = *title;
      // Any other type leaves the field as "text". "boolean" is accepted although the instruction
      // to the model names only the other three.
      if (const auto type = item.string("type"); type && (*type == "text" || *type == "comment" || *type == "date" ||
                                                         *type == "boolean"))
        field["type"] = *type;
      fields.push_back(std::move(field));
    }
  }
  return JSONValue::object({{"name", *name},
                            {"description", parsed->string("description").value_or("")},
                            {"paragraphs", std::move(paragraphs)},
                            {"fields", std::move(fields)}});
}

constexpr std::string_view kAuthoringInstruction =
    "You write Word document templates for a school or organisation. Reply with one JSON object only: "
    "{\"name\": short title, \"description\": one sentence, \"paragraphs\": [{\"text\": paragraph}], "
    "\"fields\": [{\"name\": placeholder_name, \"title\": question, \"type\": \"text\"|\"date\"|\"comment\"}]}. "
    "Write each placeholder in a paragraph as {placeholder_name}. Write in the language of the instruction.";

JSONValue proposeTemplate(const JSONValue& data, const backend::CallContext& context,
                          const foundation::LocalHandlerServices& services) {
  const std::string prompt = data.string("prompt").value_or("");
  // The size is in bytes and a UTF-8 character takes at most four, so 40,000 bytes leave room for
  // any instruction of 10,000 characters.
  if (isBlankTemplateText(prompt) || prompt.size() > 4 * kMostInstructionCharacters)
    refuseTemplateCall(FunctionsErrorCode::invalidArgument, "An instruction of 1 to 10,000 characters is required.");
  std::string user = prompt;
  // With a draft the same call revises instead of starting anew: the model sees the present
  // template as JSON behind the instruction.
  if (const JSONValue* draft = data.member("draft"); draft != nullptr && draft->isObject())
    user += "\n\nChange this template:\n" + draft->jsonString();
  // The client is there without a check, because registerLocalTemplateHandlers offers this action
  // only when there is one.
  const std::string answer = foundation::askLocalModel(*services.ollama, services.defaultModel,
                                                       std::string(kAuthoringInstruction), user, context.stop, {}, true);
  const auto draft = draftOfAnswer(answer);
  if (!draft) refuseTemplateCall(FunctionsErrorCode::unavailable, "The model gave no template.");
  // A source given by the services goes first, which lets a caller decide the ids; otherwise they
  // are random. Each proposal gets a new revision and nothing is stored.
  core::UuidSource& ids = services.uuids != nullptr ? *services.uuids : core::UuidSource::random();
  return JSONValue::object({{"revision", ids.next()}, {"draft", *draft}});
}

// The draft as Markdown for the Word writer: its name as the title, the
// description and every paragraph.
std::string draftMarkdown(const JSONValue& draft) {
  // The empty line after each piece keeps them separate paragraphs. The name "Brief" with one
  // paragraph "Beste {naam}" gives "# Brief", an empty line and "Beste {naam}"; placeholders pass
  // through as plain text. Texts are not escaped, so Markdown in them stays Markdown.
  std::string markdown = "# " + draft.string("name").value_or("") + "\n\n";
  if (const auto description = draft.string("description"); description && !isBlankTemplateText(*description))
    markdown += "*" + *description + "*\n\n";
  if (const JSONValue* paragraphs = draft.member("paragraphs"); paragraphs != nullptr && paragraphs->isArray())
    for (const auto& paragraph : *paragraphs->arrayValue())
      if (const auto text = paragraph.string("text")) markdown += *text + "\n\n";
  return markdown;
}

// The result points into `data` and is valid only as long as that lives.
const JSONValue& requiredDraft(const JSONValue& data) {
  const JSONValue* draft = data.member("draft");
  if (draft == nullptr || !draft->isObject() || isBlankTemplateText(draft->string("name").value_or("")))
    refuseTemplateCall(FunctionsErrorCode::invalidArgument, "A draft with a name is required.");
  return *draft;
}

// The template's file name: the draft's name without the characters a file
// name may not hold, at most 120 bytes.
std::string templateFileName(const std::string& name) {
  std::string cleaned;
  for (const char c : name) {
    // The cast keeps bytes of 0x80 and up, which may be negative as char, from being taken for
    // control characters.
    const bool refused = static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    cleaned += refused ? '_' : c;
  }
  // A cut may not split a UTF-8 character, so the end moves back while the first byte left out is
  // a continuation byte. With a two-byte character at 119 and 120, the end goes from 120 to 119
  // and the whole character is dropped.
  std::size_t end = std::min<std::size_t>(cleaned.size(), 120);
  while (end > 0 && end < cleaned.size() && (static_cast<unsigned char>(cleaned[end]) & 0xC0) == 0x80) --end;
  cleaned.resize(end);
  if (cleaned.find_first_not_of(" ._") == std::string::npos) cleaned = "Word";
  return cleaned + ".docx";
}

JSONValue saveTemplateDraft(backend::LocalBackend& backend, const TemplateCallScope& scope, const JSONValue& data,
                            const backend::CallContext& context, const std::string& application) {
  const JSONValue& draft = requiredDraft(data);
  const auto templateId = data.string("templateId");
  if (templateId && !foundation::isSafeIdentifier(*templateId))
    refuseTemplateCall(FunctionsErrorCode::invalidArgument, "The template id is not valid.");
  foundation::FlamelinkStore records(backend, scope.uid, scope.tenant);
  // A tenant's list lives in its document in the main database, a school's in the "scholen"
  // database. The read, the check and the transaction below all use this one pair of database and
  // reference.
  backend::DocumentDatabase& database = scope.school.empty() ? backend.database() : records.database("scholen");
  const backend::DocumentPath reference = scope.school.empty()
                                              ? backend::DocumentPath::fromSegments({"tenants", scope.tenant})
                                              : backend::DocumentPath::fromSegments({"scholen", scope.school});
  // Checked before anything is written, so an unknown tenant or school leaves no stray document in
  // storage.
  if (!database.get(reference, backend::Source::defaultSource, context.stop).exists())
    refuseTemplateCall(FunctionsErrorCode::notFound, "No such tenant or school.");

  // The document first, then its file record, then the list names it.
  const std::string id = templateId.value_or(core::UuidSource::random().next());
  const std::string fileName = templateFileName(draft.string("name").value_or(""));
  const std::string folder = tenantFilesFolder(scope.tenant) + id + "/";
  // For tenant "demo", id "t1" and name "Brief" the document goes to
  // tenantDocs/demo/adminDocs/files/t1/t1-Brief.docx.
  const std::string file = id + "-" + fileName;
  const std::string bytes = DocxWriter({}, application).document(draftMarkdown(draft));
  backend::UploadOptions upload;
  upload.contentType = std::string(kWordType);
  backend.storage().putBytes(folder + file, core::byteView(bytes), upload, context.stop);
  // Holds what analyseWordTemplate asks of a record: the creator, the tenant as locale, a folder
  // under the tenant's prefix and a name without a slash. Changing one of these here would make
  // saved templates impossible to analyse.
  const JSONValue fileRecord = JSONValue::object(
      {{"id", id},
       {"contentType", std::string(kWordType)},
       {"isGegenereerd", true},
       {"file", file},
       {"storagePath", folder},
       {"tenant", scope.tenant},
       {"visibility", "admin"},
       {"type", "files"},
       {"status", "afgerond"},
       {"_fl_meta_", JSONValue::object({{"createdBy", scope.uid}, {"docId", id}, {"locale", scope.tenant}})}});
  backend.trustedDatabase().commit(
      backend::WriteBatch().set(backend::DocumentPath::fromSegments({"bestanden", id}), backend::documentDataFromJSON(fileRecord)),
      context.stop);

  // Taken once outside the transaction, so a new entry has equal createdAt and updatedAt, however
  // often the body runs.
  const DocumentValue now(backend::Timestamp::fromTimePoint(std::chrono::system_clock::now()));
  const JSONValue* fields = draft.member("fields");
  // The list is one array value that is written back whole. Reading and writing it in one
  // transaction keeps two saves at the same time from erasing each other's entry.
  database.runTransaction(
      [&](backend::Transaction& transaction) {
        const auto snapshot = transaction.get(reference);
        const DocumentValue* stored =
            snapshot.exists() ? snapshot.get(FieldPath::fromSegments({"branding", "documentTemplates"})) : nullptr;
        DocumentValue::Array list = stored != nullptr && stored->arrayValue() != nullptr ? *stored->arrayValue()
                                                                                         : DocumentValue::Array{};
        DocumentValue::Map entry;
        auto existing = std::find_if(list.begin(), list.end(), [&](const DocumentValue& item) {
          const DocumentValue* itemId = item.member("id");
          return itemId != nullptr && itemId->stringValue() != nullptr && *itemId->stringValue() == id;
        });
        // Starts from the stored entry, so that keys not set below, such as enabled, visualType,
        // surveyJson and createdAt, survive a new save.
        if (existing != list.end() && existing->mapValue() != nullptr) entry = *existing->mapValue();
        if (existing == list.end()) {
          // The limit holds for new entries only; an existing template can still be saved when the
          // list is full.
          if (list.size() >= kMostTemplates) refuseTemplateCall(FunctionsErrorCode::failedPrecondition, "100 templates at most.");
          entry["visualType"] = DocumentValue("overig");
          entry["enabled"] = DocumentValue(true);
          entry["createdAt"] = now;
          entry["surveyJson"] = DocumentValue(DocumentValue::Map{});
        }
        entry["id"] = DocumentValue(id);
        entry["name"] = DocumentValue(draft.string("name").value_or(""));
        entry["description"] = DocumentValue(draft.string("description").value_or(""));
        entry["fileName"] = DocumentValue(fileName);
        entry["fileUrl"] = DocumentValue("");
        entry["storagePath"] = DocumentValue(folder + file);
        entry["fields"] = DocumentValue::fromJSON(fields != nullptr && fields->isArray() ? *fields : JSONValue::array());
        entry["updatedAt"] = now;
        if (existing != list.end()) {
          *existing = DocumentValue(std::move(entry));
        } else {
          list.emplace_back(std::move(entry));
        }
        // Names two field paths, so the rest of the branding and of the document stays as it is.
        transaction.update(reference, {{FieldPath::fromSegments({"branding", "documentTemplates"}), DocumentValue(list)},
                                       {FieldPath::fromSegments({"_fl_meta_", "lastModifiedBy"}), DocumentValue(scope.uid)}});
      },
      {}, context.stop);
  return JSONValue::object({{"success", true}, {"id", id}});
}

JSONValue authorTemplate(backend::LocalBackend& backend, const JSONValue& data, const backend::CallContext& context,
                         const foundation::LocalHandlerServices& services, const std::string& application) {
  // Stands before the choice of action, so propose and preview ask for the same rights as save
  // although they store nothing.
  const TemplateCallScope scope = templateCallScope(data, context);
  const std::string action = data.string("action").value_or("");
  if (action == "propose") return proposeTemplate(data, context, services);
  if (action == "preview") {
    const std::string bytes = DocxWriter({}, application).document(draftMarkdown(requiredDraft(data)));
    return JSONValue::object({{"sampleBase64", core::base64Encode(std::string_view(bytes))}});
  }
  if (action == "save") return saveTemplateDraft(backend, scope, data, context, application);
  refuseTemplateCall(FunctionsErrorCode::invalidArgument, "action is propose, preview or save.");
}

}  // namespace

void registerLocalTemplateHandlers(backend::LocalBackend& backend, const foundation::LocalHandlerServices& services) {
  auto& functions = backend.localFunctions();
  // The handlers keep a reference to the backend, which therefore has to outlive them.
  functions.registerHandler("adoptDocumentTemplateFiles", [&backend](const JSONValue& data, const backend::CallContext& context) {
    return adoptTemplateFiles(backend, data, context);
  });
  // Releasing changes nothing in the local backend; the call still checks the caller's rights
  // before it reports success.
  functions.registerHandler("releaseDocumentTemplateFiles", [](const JSONValue& data, const backend::CallContext& context) {
    (void)templateCallScope(data, context);
    return JSONValue::object({{"success", true}});
  });
  functions.registerHandler("analyseerWordTemplate", [&backend](const JSONValue& data, const backend::CallContext& context) {
    return analyseWordTemplate(backend, data, context);
  });
  // Without a model client the function is not registered at all. The handler holds its own copy
  // of the services, but the client and the id source they point to must stay alive.
  if (services.ollama != nullptr) {
    const std::string application(applicationName());
    functions.registerHandler("authorDocumentTemplateWithAi",
                              [&backend, services, application](const JSONValue& data, const backend::CallContext& context) {
                                return authorTemplate(backend, data, context, services, application);
                              });
  }
}

}  // namespace corvane::office
