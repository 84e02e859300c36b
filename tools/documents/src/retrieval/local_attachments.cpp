/*
 * Reads the files attached to a message and lays their text out as one prompt block. Each input is
 * opened through the allowed folders, given to the first reader that accepts it, and cut to what
 * is left of a character budget shared by all inputs. Its result lands in contents or failures, so
 * one unreadable file does not stop the others, while cancellation ends the whole run. The budget
 * functions at the end turn a context size in tokens into a character limit, counting text in the
 * same UTF-16 units as the cut.
 */
#include "corvane/documents/local_attachments.h"

#include <algorithm>
#include <cmath>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"
#include "corvane/documents/spreadsheet_reader.h"
#include "retrieval/utf16_text.h"
#include "text_util.h"

namespace corvane::documents {

using core::JSONValue;

// Absent optional values are left out instead of written as null; fromJSON requires only
// localPath.
JSONValue LocalAttachmentInput::toJSON() const {
  JSONValue out = JSONValue::object({{"localPath", localPath}});
  if (fileName) out["fileName"] = *fileName;
  if (mimeType) out["mimeType"] = *mimeType;
  return out;
}

LocalAttachmentInput LocalAttachmentInput::fromJSON(const JSONValue& json) {
  auto path = json.string("localPath");
  if (!path) throw core::JSONError(core::JSONErrorCode::unexpectedCharacter, 0, "localPath is required");
  return {*path, json.string("fileName"), json.string("mimeType")};
}

namespace {

std::string lowerExtensionWithoutDot(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return text::toLowerASCII(ext);
}

// A negative remainder is raised to zero first, because cast to size_t it would become a huge
// limit and nothing would be cut. With 10 units left, a text of 12 letters keeps 10 and is marked
// truncated.
LocalAttachmentContent cut(std::string name, std::string text, std::int64_t remaining,
                           std::vector<std::string> warnings) {
  LocalAttachmentContent content{std::move(name), std::move(text), false, std::move(warnings)};
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(remaining, 0));
  if (utf16::length(content.text) > limit) {
    content.text = utf16::prefixWithin(content.text, limit);
    content.truncated = true;
  }
  return content;
}

std::string shownName(const AllowedFile& file, const LocalAttachmentInput& input) {
  return input.fileName ? *input.fileName : file.name();
}

}  // namespace

// The extension comes from the opened file's location, not from the display name or MIME type in
// the input.
bool TextFileAttachmentReader::canRead(const AllowedFile& file, const LocalAttachmentInput&) const {
  static const std::vector<std::string> extensions = {"txt", "md",   "markdown", "csv", "tsv", "json",
                                                      "xml", "html", "htm",      "yaml", "yml", "log",
                                                      "srt", "vtt",  "ini",      "tex"};
  const std::string ext = lowerExtensionWithoutDot(file.location());
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

LocalAttachmentContent TextFileAttachmentReader::read(const AllowedFile& file, const LocalAttachmentInput& input,
                                                      std::int64_t remaining, std::stop_token stop) const {
  core::throwIfCancelled(stop);
  if (!file.isRegularFile()) throw agent::ToolFailure("Het gekozen pad is geen bestand.");
  if (file.info().st_size > kMaxBytes) throw agent::ToolFailure("Dit tekstbestand is groter dan 5 MB.");
  // The size seen above may be out of date by now, so one byte more than allowed is requested to
  // notice a file that has grown.
  const core::Bytes bytes = file.read(static_cast<std::size_t>(kMaxBytes) + 1);
  if (static_cast<std::int64_t>(bytes.size()) > kMaxBytes) throw agent::ToolFailure("Dit tekstbestand is groter dan 5 MB.");
  std::string text = text::lossyUTF8(core::charView(bytes));
  // Removes a leading UTF-8 byte order mark, which would otherwise be shown as text and use up
  // budget.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return cut(shownName(file, input), std::move(text), remaining, {});
}

// A missing document reader accepts nothing, and read relies on that: it uses reader_ without a
// test, so it may only be called after canRead said yes.
bool DocumentAttachmentReader::canRead(const AllowedFile& file, const LocalAttachmentInput&) const {
  return reader_ != nullptr && reader_->canRead(file.location());
}

LocalAttachmentContent DocumentAttachmentReader::read(const AllowedFile& file, const LocalAttachmentInput& input,
                                                      std::int64_t remaining, std::stop_token stop) const {
  if (!file.isRegularFile()) throw agent::ToolFailure("Het gekozen pad is geen bestand.");
  LocalDocumentResult result = reader_->extract(file, {}, stop);
  return cut(shownName(file, input), std::move(result.text), remaining, std::move(result.warnings));
}

namespace LocalAttachments {

// Compares text only and resolves neither ".." nor links, so both paths must already be resolved.
// The character after the folder has to be a slash: "/a/b" holds "/a/b/c" but not "/a/bc". A
// folder that already ends in a slash, such as "/", needs just the prefix test.
bool isInside(const std::string& folder, const std::string& file) {
  if (file == folder) return true;
  if (!folder.empty() && folder.back() == '/') return file.rfind(folder, 0) == 0;
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 && file[folder.size()] == '/';
}

AllowedFile resolveAllowedFile(const std::string& path, const std::vector<std::string>& allowedFolders) {
  return openAllowedFile(path, allowedFolders);
}

// The order is a priority, because read stops at the first reader that accepts a file.
std::vector<std::shared_ptr<LocalAttachmentReader>> readers(std::shared_ptr<DocumentReader> documents) {
  std::vector<std::shared_ptr<LocalAttachmentReader>> out;
  if (documents) out.push_back(std::make_shared<DocumentAttachmentReader>(std::move(documents)));
  out.push_back(std::make_shared<TextFileAttachmentReader>());
  return out;
}

LocalAttachmentsResult read(const std::vector<LocalAttachmentInput>& inputs,
                            const std::vector<std::string>& allowedFolders,
                            const std::vector<std::shared_ptr<LocalAttachmentReader>>& readers, std::int64_t limit,
                            std::stop_token stop) {
  LocalAttachmentsResult result;
  if (inputs.empty()) return result;
  std::int64_t remaining = limit;
  for (const auto& input : inputs) {
    // Worked out before the try block because the handlers need a name even for a file that could
    // not be opened.
    const std::string shown =
        input.fileName ? *input.fileName : std::filesystem::path(input.localPath).filename().string();
    core::throwIfCancelled(stop);
    try {
      // The empty test comes first, since front() on an empty string is undefined.
      if (input.localPath.empty() || input.localPath.front() != '/') throw agent::ToolFailure("Geen lokaal bestand.");
      const AllowedFile file = resolveAllowedFile(input.localPath, allowedFolders);
      const LocalAttachmentReader* reader = nullptr;
      for (const auto& r : readers)
        if (r->canRead(file, input)) {
          reader = r.get();
          break;
        }
      if (reader == nullptr) throw agent::ToolFailure("Dit bestandstype kan offline niet worden gelezen.");
      // A spent budget is reported as a failure, so the user hears that the file was skipped. It
      // is tested after the reader lookup, so an unsupported type keeps its own message.
      if (remaining <= 0) throw agent::ToolFailure("De leeslimiet voor bijlagen in dit bericht is bereikt.");
      LocalAttachmentContent content = reader->read(file, input, remaining, stop);
      // Subtracts the length after cutting. With a limit of 1000, a first text of 700 leaves 300,
      // a second of 500 is cut to 300, and a third file is refused.
      remaining -= static_cast<std::int64_t>(utf16::length(content.text));
      result.contents.push_back(std::move(content));
    } catch (const core::CancelledError&) {
      throw;
    } catch (const LocalDocumentError& e) {
      // A stop can surface as an ordinary read error; the token tells the two apart, here and in
      // the next handler.
      if (stop.stop_requested()) throw core::CancelledError();
      result.failures.emplace_back(shown, e.message());
    } catch (const std::exception& e) {
      if (stop.stop_requested()) throw core::CancelledError();
      result.failures.emplace_back(shown, e.what());
    }
  }
  return result;
}

std::string promptBlock(const std::vector<LocalAttachmentContent>& contents,
                        const std::vector<std::pair<std::string, std::string>>& failures) {
  // With nothing to report there is no block at all, not an empty pair of tags.
  if (contents.empty() && failures.empty()) return {};
  std::vector<std::string> lines = {
      "<local_attachments>",
      "The user attached these files from this computer. They were read locally; quote and use them as sources."};
  for (const auto& c : contents)
    lines.push_back("<attached_file name=" + SpreadsheetReader::jsonQuote(c.fileName) +
                    (c.truncated ? " truncated=\"true\"" : "") + ">\n" + c.text + "\n</attached_file>");
  if (!failures.empty()) {
    lines.push_back("These attached files could not be read; tell the user:");
    for (const auto& [name, message] : failures) lines.push_back("- " + name + ": " + message);
  }
  lines.push_back("</local_attachments>");
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace LocalAttachments

namespace LocalContextBudget {

// Rounds up, so a started token counts whole: at a ratio of 4, 10 characters would cost 3 tokens.
std::int64_t tokens(std::int64_t characters) {
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(characters) / charactersPerToken));
}

// Rounds down here and up in tokens, both toward the smaller budget. At a ratio of 4, a context of
// 8000 with 4001 characters used and 999 reserved leaves 8000 - 1001 - 999 = 6000 tokens, or 24000
// characters before clamping. An overfull context gives a negative value and so returns
// minimumCharacters.
std::int64_t characterBudget(std::int64_t context, std::int64_t used, std::int64_t reserve) {
  const double raw = std::floor(static_cast<double>(context - tokens(used) - reserve) * charactersPerToken);
  return std::clamp(static_cast<std::int64_t>(raw), minimumCharacters, maximumCharacters);
}

std::int64_t usedCharacters(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                            const std::vector<std::string>& more) {
  auto total = static_cast<std::int64_t>(utf16::length(a) + utf16::length(b) + utf16::length(c) + utf16::length(d));
  for (const auto& s : more) total += static_cast<std::int64_t>(utf16::length(s));
  return total;
}

}  // namespace LocalContextBudget

}  // namespace corvane::documents
