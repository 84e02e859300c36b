/*
 * Turns office documents, PDFs and images on local disk into plain text and returns slices of that
 * text as numbered rows for a model. A read checks extension, range and file kind first, then goes
 * through extract, which hands the cache a key and a callable that runs the extractor. The chosen
 * lines come back behind a status header, and the tool overload numbers them and reports progress
 * to its context. Key, header and numbering depend on each other: the options that shape the text
 * are part of the key, and the header must not add a line or the numbers would shift.
 */
#include "corvane/documents/document_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/ollama_chat_model.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/documents/document_extractor.h"
#include "corvane/documents/vision.h"
#include "retrieval/utf16_text.h"

namespace corvane::documents {

namespace {

// Once the first test has passed, both sides are present or both are absent, so testing a alone is
// enough before the two dereferences. Two absent values count as equal.
bool sameVision(const std::optional<LocalVisionOptions>& a, const std::optional<LocalVisionOptions>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->model == b->model && a->mode == b->mode && a->maxCalls == b->maxCalls);
}

// Folds ASCII letters only, which keeps the result independent of the locale. The dot stays:
// "Report.PDF" gives ".pdf", the form used in the extension lists.
std::string lowerExtension(const std::filesystem::path& url) {
  std::string ext = url.extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Without a precision argument, to_chars writes the shortest text that parses back to the same
// double, so different times give different key text. That form needs at most 24 characters, well
// within the buffer.
std::string shortest(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

// The nanoseconds become a fraction of a millisecond: 1 second plus 500000 nanoseconds gives
// 1000.5.
double modifiedMs(const struct stat& info) {
  return static_cast<double>(info.st_mtim.tv_sec) * 1000.0 + static_cast<double>(info.st_mtim.tv_nsec) / 1e6;
}

// The views point into the caller's text, which must stay alive and unchanged while they are used.
// The result is never empty: "" gives one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
}

DocumentReader::ReadOutcome error(std::string text) {
  return {DocumentReader::ReadOutcome::Kind::error, std::move(text)};
}

}  // namespace

bool LocalDocumentReadOptions::operator==(const LocalDocumentReadOptions& other) const {
  return ocr == other.ocr && imagesAsText == other.imagesAsText && sameVision(vision, other.vision) &&
         languages == other.languages;
}

// A dynamic_cast of a null pointer gives null, so having no model and having a model of another
// class take the same path: images are not read as text, vision stays unset and visionMode is
// ignored.
LocalDocumentReadOptions LocalDocumentReadOptions::forModel(const agent::ChatModel* model,
                                                            std::optional<LocalOCRMode> ocr,
                                                            std::optional<LocalVisionMode> visionMode) {
  LocalDocumentReadOptions options;
  options.ocr = ocr.value_or(LocalOCRMode::automatic);
  const auto* local = dynamic_cast<const agent::OllamaChatModel*>(model);
  options.imagesAsText = local != nullptr;
  if (local != nullptr && local->supportsVision())
    options.vision = makeVisionOptions(local->identifier(), visionMode.value_or(LocalVisionMode::images));
  return options;
}

// The cache must not be null, because extractWith calls through it without a test.
DocumentReader::DocumentReader(LocalDocumentReadOptions options, std::shared_ptr<VisionTranscribing> visionReader,
                               std::shared_ptr<DocumentExtractionCache> cache)
    : options_(std::move(options)), visionReader_(std::move(visionReader)), cache_(std::move(cache)) {}

// Entries need lower case and a leading dot, since canRead compares them with the output of
// lowerExtension.
const std::vector<std::string>& DocumentReader::documentExtensions() {
  static const std::vector<std::string> extensions = {".docx", ".pptx", ".pdf", ".xlsx", ".xls", ".odt",
                                                      ".odp",  ".ods",  ".rtf", ".doc",  ".ppt"};
  return extensions;
}

const std::vector<std::string>& DocumentReader::imageExtensions() {
  static const std::vector<std::string> extensions = {".png", ".jpg", ".jpeg", ".webp", ".tif",
                                                      ".tiff", ".gif", ".bmp", ".heic", ".heif"};
  return extensions;
}

// Judges by name alone and does not touch the disk. An image is accepted only when imagesAsText is
// set, so the answer for the same ".png" can differ between two readers.
bool DocumentReader::canRead(const std::filesystem::path& url) const {
  const std::string ext = lowerExtension(url);
  if (ext.empty()) return false;
  auto in = [&](const std::vector<std::string>& set) { return std::find(set.begin(), set.end(), ext) != set.end(); };
  return in(documentExtensions()) || (options_.imagesAsText && in(imageExtensions()));
}

// Size and modification time are in the key so that an edited file gets a new one. The parts are
// joined by a NUL, which cannot occur in a path, so "a" before "bc" never looks like "ab" before
// "c". Absent vision leaves two empty parts, which keeps every part at its own position.
std::string DocumentReader::cacheKey(const std::string& path, std::int64_t size, double modified) const {
  std::string languages;
  for (std::size_t i = 0; i < options_.languages.size(); ++i)
    languages += (i ? "+" : "") + std::string(rawValue(options_.languages[i]));
  const std::string parts[] = {path,
                               std::to_string(size),
                               shortest(modified),
                               std::string(rawValue(options_.ocr)),
                               options_.vision ? options_.vision->model : "",
                               options_.vision ? std::string(rawValue(options_.vision->mode)) : "",
                               languages};
  std::string key;
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    if (i) key.push_back('\0');
    key += parts[i];
  }
  return key;
}

// Shared tail of both extract overloads, which differ only in how they build the key and reach the
// bytes. The callable handed to the cache holds this, so the reader must stay alive for as long as
// that callable may run.
LocalDocumentResult DocumentReader::extractWith(const std::string& key, const std::string& fileName,
                                                std::function<LocalDocumentResult(LocalDocumentExtractionOptions)> run,
                                                const ProgressCallback& onProgress, std::stop_token stop) const {
  DocumentExtractionCache::ProgressCallback wrapped;
  // An absent callback must stay absent: a lambda around an empty function would test as set and
  // throw when called.
  if (onProgress)
    wrapped = [onProgress, fileName](const LocalDocumentProgress& p) { onProgress(DocumentReadProgress{fileName, p}); };
  // The extraction follows the stop token that the cache passes in, while the caller's own token
  // goes to the cache.
  auto read = [this, fileName, run = std::move(run)](const DocumentExtractionCache::ProgressCallback& report,
                                                     std::stop_token extractionStop) {
    LocalDocumentExtractionOptions o;
    o.fileName = fileName;
    o.ocr = options_.ocr;
    o.languages = options_.languages;
    o.timeout = 900;
    o.maxBytes = kMaxBytes;
    o.vision = options_.vision;
    o.visionReader = visionReader_;
    o.onProgress = report;
    o.stop = extractionStop;
    return run(std::move(o));
  };
  return cache_->value(key, std::move(wrapped), std::move(read), stop);
}

LocalDocumentResult DocumentReader::extract(const std::filesystem::path& url, const ProgressCallback& onProgress,
                                            std::stop_token stop) const {
  struct stat info {};
  // stat follows links, so size and time are those of the target while the path in the key is the
  // one given. The system_error thrown here is not turned into an error outcome by read.
  if (::stat(url.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category(), url.string());
  const std::string key = cacheKey(url.string(), static_cast<std::int64_t>(info.st_size), modifiedMs(info));
  return extractWith(
      key, url.filename().string(),
      [url](LocalDocumentExtractionOptions o) { return LocalDocumentExtractor::extractFile(url, std::move(o)); },
      onProgress, stop);
}

LocalDocumentResult DocumentReader::extract(const AllowedFile& file, const ProgressCallback& onProgress,
                                            std::stop_token stop) const {
  const auto& info = file.info();
  // Refuses a file of known excessive size before a key is made or the cache is asked.
  if (info.st_size > kMaxBytes) throw LocalDocumentExtractor::tooLargeError(kMaxBytes);
  const std::string key = cacheKey(file.location().string(), static_cast<std::int64_t>(info.st_size), modifiedMs(info));
  return extractWith(
      key, file.name(),
      [file](LocalDocumentExtractionOptions o) {
        // One byte above the limit is requested because the file may have grown since its info was
        // taken. Getting kMaxBytes + 1 bytes proves it is too large, while exactly kMaxBytes is
        // still accepted.
        const core::Bytes bytes = file.read(static_cast<std::size_t>(kMaxBytes) + 1);
        if (static_cast<std::int64_t>(bytes.size()) > kMaxBytes) throw LocalDocumentExtractor::tooLargeError(kMaxBytes);
        return LocalDocumentExtractor::extractData(bytes, std::move(o));
      },
      onProgress, stop);
}

// The offset counts lines from zero and limit is a number of lines. An extension that canRead
// refuses throws, whereas a bad range, a bad path or a failed extraction comes back as an error
// outcome with its message.
DocumentReader::ReadOutcome DocumentReader::read(const std::filesystem::path& url, int offset, int limit,
                                                 const ProgressCallback& onProgress, std::stop_token stop) const {
  if (!canRead(url)) throw agent::ToolFailure(url.filename().string() + " is geen document dat lokaal wordt uitgelezen.");
  if (offset < 0 || limit < 1) return error("Gebruik een niet-negatieve regeloffset en een positieve regellimiet.");
  std::error_code ec;
  // Looks through links, which turns away dangling links and links to directories.
  const auto followed = std::filesystem::status(url, ec);
  if (ec || !std::filesystem::exists(followed) || std::filesystem::is_directory(followed))
    return error("Het gekozen pad is geen bestand.");
  // Looks at the entry itself, so a pipe or socket with a document's name is refused before it is
  // opened.
  const auto own = std::filesystem::symlink_status(url, ec);
  if (ec || !(std::filesystem::is_regular_file(own) || std::filesystem::is_symlink(own)))
    return error("Het gekozen pad is geen bestand.");
  const auto size = std::filesystem::file_size(url, ec);
  if (!ec && size > static_cast<std::uintmax_t>(kMaxBytes))
    return error("Dit document is groter dan de lokale leeslimiet van 50 MB. De inhoud is niet gelezen.");

  LocalDocumentResult result;
  // Only extraction errors become an outcome; other exceptions pass to the caller.
  try {
    result = extract(url, onProgress, stop);
  } catch (const LocalDocumentError& e) {
    return error(e.message() + " De inhoud is niet gelezen.");
  }
  // These lines are views into result.text, so result must be neither changed nor moved from until
  // the text is built.
  const auto lines = splitLines(result.text);
  const auto total = static_cast<std::int64_t>(lines.size());
  if (offset >= total)
    return error("Regeloffset " + std::to_string(offset) + " valt buiten de uitgelezen tekst (" +
                 std::to_string(total) + " regels).");
  const std::int64_t end = static_cast<std::int64_t>(offset) + limit;
  const std::int64_t last = std::min(end, total);
  std::string status =
      end < total ? "Gedeeltelijk gelezen: regels " + std::to_string(offset + 1) + "-" + std::to_string(last) + " van " +
                        std::to_string(total) + ". Lees verder met offset=" + std::to_string(last) +
                        "; baseer conclusies over het hele document pas op alle delen."
                  : "Gelezen: regels " + std::to_string(offset + 1) + "-" + std::to_string(last) + " van " +
                        std::to_string(total) + ".";
  std::string warnings;
  for (std::size_t i = 0; i < result.warnings.size(); ++i) warnings += (i ? " " : "") + result.warnings[i];
  // The header ends in a space, not a line break, so it shares a row with the first line read.
  // That keeps row 1 of this text equal to document line offset + 1 when numberedToolText counts.
  std::string text = "[" + status + " " + warnings + "] ";
  for (std::int64_t i = offset; i < last; ++i) {
    if (i > offset) text.push_back('\n');
    text += lines[static_cast<std::size_t>(i)];
  }
  return {ReadOutcome::Kind::content, std::move(text)};
}

std::string DocumentReader::read(const std::filesystem::path& url, const std::string& path, int offset, int limit,
                                 agent::ToolContext& context) {
  const auto outcome = read(
      url, offset, limit,
      [&context](const DocumentReadProgress& p) {
        context.emitEvent(agent::AgentEvent::documentProgress(
            p.fileName, std::string(rawValue(p.progress.stage)),
            p.progress.page ? std::optional<std::int64_t>(*p.progress.page) : std::nullopt,
            p.progress.totalPages ? std::optional<std::int64_t>(*p.progress.totalPages) : std::nullopt,
            p.progress.progress));
      },
      context.stopToken());
  if (outcome.kind == ReadOutcome::Kind::error) return "Error: " + outcome.text;
  return numberedToolText(outcome.text, offset, limit, path);
}

// Lengths are in UTF-16 units, and the pieces joined together give the line again. A line that
// fits, even an empty one, comes back as one piece, so each line keeps at least one row.
std::vector<std::string> DocumentReader::splitLineIntoChunks(std::string_view line, std::size_t maxUnits) {
  if (utf16::length(line) <= maxUnits) return {std::string(line)};
  std::vector<std::string> pieces;
  const std::u16string text = utf16::fromUTF8(line);
  std::u16string_view rest = text;
  while (!rest.empty()) {
    std::u16string_view piece = utf16::prefixWithin(rest, maxUnits);
    if (piece.empty()) {
      // One character longer than a row: it makes a row of its own.
      std::size_t n = 1;
      while (n < rest.size() && utf16::prefixWithin(rest, n).empty()) ++n;
      // The budget has grown until a first whole character fits. An empty piece would remove
      // nothing from rest and the loop would not end.
      piece = utf16::prefixWithin(rest, n);
    }
    pieces.push_back(utf16::toUTF8(piece));
    rest.remove_prefix(piece.size());
  }
  return pieces;
}

std::string DocumentReader::numberedToolText(std::string_view text, int offset, int limit, const std::string& path) {
  auto lines = splitLines(text);
  if (limit >= 0 && lines.size() > static_cast<std::size_t>(limit)) lines.resize(static_cast<std::size_t>(limit));
  // Drops one empty line at the end, so "a\n" gives a single row.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string number = std::to_string(static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(i) + 1);
    const auto pieces = splitLineIntoChunks(lines[i], kMaxRowUnits);
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      const std::string label = j == 0 ? number : number + "." + std::to_string(j);
      if (!first) out.push_back('\n');
      first = false;
      // The test also keeps the unsigned subtraction from wrapping for labels longer than six.
      if (label.size() < 6) out.append(6 - label.size(), ' ');
      out += label;
      out.push_back('\t');
      out += pieces[j];
    }
  }
  if (utf16::length(out) >= kMaxToolUnits) {
    std::string notice =
        "\n\n[Output was truncated due to size limits. The file content is very large. Consider reformatting the "
        "file to make it easier to navigate. For example, if this is JSON, use execute(command='jq . {file_path}') "
        "to pretty-print it with line breaks. For other formats, you can use appropriate formatting tools to split "
        "long lines.]";
    std::size_t at = notice.find("{file_path}");
    while (at != std::string::npos) {
      notice.replace(at, 11, path);
      // Resumes behind the inserted path; otherwise a path that itself contains the placeholder
      // would be replaced without end.
      at = notice.find("{file_path}", at + path.size());
    }
    // The notice counts toward the limit, so its length is taken after the path is filled in and
    // subtracted from the room for rows.
    out = utf16::prefixWithin(out, kMaxToolUnits - utf16::length(notice)) + notice;
  }
  return out;
}

}  // namespace corvane::documents
