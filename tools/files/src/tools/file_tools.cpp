/*
 * Defines the file tools an agent can call, turning each call's JSON arguments into work for
 * FileBackend and the result into text or content parts. A run function reads its arguments first
 * and answers a bad one with an error before the backend is reached. Listing, reading and
 * searching then go through guarded, which turns exceptions into error answers but lets
 * cancellation out, while writing and editing take refusals from the backend's return value. Long
 * lists and file texts are cut against kAnswerCap, measured in UTF-16 units. baseTools builds the
 * shared list once, and tools adds moving and trashing where they are allowed.
 */
#include "corvane/files/file_tools.h"

#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_arguments.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_change_journal.h"
#include "corvane/files/file_change_review.h"
#include "corvane/files/move_files_tool.h"
#include "corvane/files/trash_file_tool.h"
#include "corvane/files/root_policy.h"
#include "tools/utf16_text.h"

namespace corvane::files::FileTools {

namespace {

using agent::ToolOutput;
using core::JSONValue;

constexpr std::string_view kLsDescription =
    "Lists all files in a directory.\n"
    "\n"
    "This is useful for exploring the filesystem and finding the right file to read or edit.\n"
    "You should almost ALWAYS use this tool before using the read_file or edit_file tools.";

constexpr std::string_view kReadFileDescription =
    "Reads a file from the filesystem. Assume any path the user provides is valid; reading a missing "
    "file returns an error.\n"
    "\n"
    "Usage:\n"
    "- By default, it reads up to 100 lines starting from the beginning of the file. Use "
    "`offset`/`limit` to page through large files instead of reading them whole.\n"
    "- Results are returned with line numbers starting at `offset` + 1 (1 by default), then two "
    "spaces, then the source line. Never include these line-number prefixes when editing.\n"
    "- Lines over 5,000 characters are split with continuation markers (e.g. 5.1, 5.2); `limit` "
    "counts source lines, so continuation rows do not consume the budget.\n"
    "- Speculatively batch multiple `read_file` calls in one response when several files may be "
    "useful.\n"
    "- An empty file returns a system-reminder warning in place of contents.\n"
    "- Large tool results may be offloaded to a file; the tool message gives the path. Read that "
    "path here, paging with `offset`/`limit`.\n"
    "- Images (`.png`, `.jpg`, etc.), audio, video, and PDFs return multimodal content blocks.\n"
    "- For images and PDFs, pagination via `offset`/`limit` is text-only - supply `file_path` only.\n"
    "- Always read a file before editing it.";

constexpr std::string_view kWriteFileDescription =
    "Writes content to a file. Creates the file if it does not exist; replaces it entirely if it "
    "does.\n"
    "\n"
    "Usage:\n"
    "- Use this tool when you intend to create a new file or replace the whole file. You do not "
    "need to read the file first.\n"
    "- Prefer to edit existing files (with the edit_file tool) over creating new ones when possible.";

constexpr std::string_view kEditFileDescription =
    "Performs exact string replacements in files.\n"
    "\n"
    "Usage:\n"
    "- You must read the file before editing; this tool errors otherwise.\n"
    "- Preserve the exact indentation from the read output, and never include line-number prefixes "
    "in old_string or new_string.\n"
    "- Prefer editing an existing file over creating a new one.\n"
    "- Only use emojis if the user explicitly requests it.";

constexpr std::string_view kGlobDescription =
    "Find files matching a glob pattern, returning absolute paths.\n"
    "\n"
    "Supports `*` (any characters), `**` (any directories), `?` (single character), e.g. "
    "`**/*.py`, `*.txt`, `/subdir/**/*.md`.";

constexpr std::string_view kGrepDescription =
    "Search for a LITERAL text pattern across files (NOT regex).\n"
    "\n"
    "The pattern is matched verbatim: regex metacharacters are ordinary characters, not operators. "
    "To match any of several strings, run a separate grep for each; `grep(pattern=\"foo|bar\")` "
    "searches for the literal text \"foo|bar\", and `.*` or `\\.` match those characters "
    "literally.\n"
    "\n"
    "Returns matching files or content per `output_mode`. Offloaded large tool results live under "
    "the artifacts root (`/large_tool_results/` by default); grep that directory to search them "
    "when you do not know the exact path.";

// Grep stops collecting once this much matched text is in hand: more can
// only be cut away by the answer cap.
constexpr std::size_t kGrepCollectLimit = 2 * kAnswerCap;

// Files grep could not search are named after the answer (never left out
// silently), the first few of them by path.
constexpr std::size_t kNotSearchedNamed = 20;

// Gives an empty string when nothing was skipped, so callers can append the result
// unconditionally. With 23 paths the first 20 are named, followed by " and 3 more".
std::string notSearchedNote(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string note = "\n\nNot searched, as a line in it is longer than " +
                     std::to_string(FileBackend::kMaxGrepLineBytes) + " bytes: ";
  for (std::size_t i = 0; i < paths.size() && i < kNotSearchedNamed; ++i) note += (i == 0 ? "" : ", ") + paths[i];
  if (paths.size() > kNotSearchedNamed) note += " and " + std::to_string(paths.size() - kNotSearchedNamed) + " more";
  return note;
}

// Only spaces and tabs go. A trailing line break stays, and parseDecimal then refuses the text.
std::string trimSpacesAndTabs(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Rounds toward zero and clamps to the int64 range: 2.9 gives 2, -2.9 gives -2, and 1e30 gives the
// largest int64. The value must not be NaN, which would pass both range tests and make the cast
// undefined; integerArgument checks for finite values first.
std::int64_t truncated(double value) {
  double t = std::trunc(value);
  // As a double this literal is 2^63, one above the largest int64, so >= catches each value the
  // cast could not hold.
  if (t >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (t <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

// A decimal floating-point number in the C locale, the whole text.
std::optional<double> parseDecimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Hexadecimal floats, "inf" and "nan" are not decimal numbers here.
  for (char c : text) {
    bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  std::istringstream in(text);
  // A new stream takes the global locale, which may expect a comma as the decimal point, so the
  // classic one is set before reading.
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail() || !in.eof()) {
    // istringstream refuses out-of-range values; those are not finite.
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Pads on the left so that numbers line up at the right edge. A number wider than kLineNumberWidth
// is kept whole, not cut.
std::string label(std::string_view number) {
  std::string out;
  if (number.size() < kLineNumberWidth) out.assign(kLineNumberWidth - number.size(), ' ');
  out += number;
  return out;
}

// The common handling of a failed route of ls, read_file, glob and grep.
[[noreturn]] void rethrowCancellation() { throw core::CancelledError(); }

// Runs the route at once and turns its exceptions into an error answer made of prefix and
// errorText. Cancellation is the exception to this: it must leave the tool as CancelledError, so
// that a stopped run is not reported to the model as a failed file operation.
template <class Route>
ToolOutput guarded(agent::ToolContext& context, std::string_view prefix, std::string_view path,
                   Route&& route) {
  try {
    return route();
  } catch (const core::CancelledError&) {
    rethrowCancellation();
  } catch (const std::exception& error) {
    // Stopping can make the route fail with some other exception, so after a stop request a
    // failure of this kind also counts as cancellation.
    if (context.stopToken().stop_requested()) rethrowCancellation();
    return ToolOutput::text(std::string(prefix) + errorText(error, path), true);
  }
}

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again and the loop ends. The searched text must not be empty.
std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Where a write to `path` lands on disk when it will create the path's top
// folder in the work folder: the model most likely meant a host path such as
// "/abs/outside/file", which the tools read inside the work folder, and the
// answer must say where the file really went.
std::optional<std::string> newTopFolderTarget(const std::string& path, const agent::ToolContext& context) {
  // Must run before the write, because it tells a new top folder by its absence on disk. For
  // "/abs/outside/file" it looks for "abs" in the work folder and returns the file's host path
  // only if "abs" is not there yet. The result merely adds a hint to the answer, so each failure
  // here ends in nullopt and leaves the write to go ahead.
  try {
    const auto parts = FileBackend::components(path, context);
    // A single component is a file directly in the top folder, so no folder would be created for
    // it.
    if (parts.size() < 2 || !context.workspace()) return std::nullopt;
    const FileBackend::Location where = FileBackend::location(parts, context);
    if (where.isVirtual() || where.mount || where.components.size() < 2) return std::nullopt;
    struct ::stat status {};
    const std::string top = where.policy->canonical() + "/" + where.components.front();
    // Only ENOENT shows that the folder is absent. Another lstat error, such as a denied
    // permission, leaves the question open, and then no hint is given.
    if (::lstat(top.c_str(), &status) == 0 || errno != ENOENT) return std::nullopt;
    return where.hostPath();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::shared_ptr<const agent::AgentTool> makeTool(std::string_view name, std::string_view description,
                                                 JSONValue parameters, agent::ToolKind kind,
                                                 agent::FunctionTool::Body body) {
  return std::make_shared<const agent::FunctionTool>(
      agent::ToolDefinition{std::string(name), std::string(description), std::move(parameters)}, kind,
      std::move(body));
}

}  // namespace

// An absent defaultValue leaves the "default" key out, whereas a JSON null passed as defaultValue
// is written as a default of null.
JSONValue propertySchema(std::string_view type, std::string_view description,
                         std::optional<JSONValue> defaultValue) {
  JSONValue::Object schema{{"type", JSONValue(type)}, {"description", JSONValue(description)}};
  if (defaultValue) schema.set("default", std::move(*defaultValue));
  return schema;
}

// Declares arguments outside the properties as not allowed, and leaves the "required" key out
// altogether when no argument is required, as for ls.
JSONValue objectSchema(JSONValue::Object properties, const std::vector<std::string>& required) {
  JSONValue::Object schema{{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
  if (!required.empty()) schema.set("required", JSONValue(required));
  return schema;
}

std::optional<std::int64_t> integerArgument(std::string_view name, const JSONValue& arguments) {
  const JSONValue* value = arguments.member(name);
  if (value == nullptr) return std::nullopt;
  if (auto number = value->numberValue()) {
    if (!std::isfinite(*number)) return std::nullopt;
    return truncated(*number);
  }
  if (const std::string* text = value->stringValue()) {
    if (auto parsed = parseDecimal(trimSpacesAndTabs(*text))) return truncated(*parsed);
  }
  return std::nullopt;
}

// Splits the text at line breaks and writes each line as a padded number, a tab and the line.
// firstLine is the number of the first piece, so a page read from offset 100 starts with 101. The
// output has no line break at its end.
std::string numberLines(std::string_view text, std::int64_t firstLine) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // A closing line break leaves an empty last piece that is no line of its own: "a\nb\n" gives two
  // rows. For the same reason an empty text gives no rows, while blank lines inside the text keep
  // their numbers.
  if (pieces.back().empty()) pieces.pop_back();

  std::string out;
  bool first = true;
  auto addRow = [&](std::string_view rowLabel, std::string_view row) {
    if (!first) out += '\n';
    first = false;
    out += label(rowLabel);
    out += '\t';
    out += row;
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string number = std::to_string(firstLine + static_cast<std::int64_t>(i));
    std::string_view piece = pieces[i];
    if (utf16Length(piece) <= kLongLineSplit) {
      addRow(number, piece);
      continue;
    }
    std::u16string units = detail::toUTF16(piece);
    for (std::size_t k = 0; k * kLongLineSplit < units.size(); ++k) {
      std::u16string_view chunk = std::u16string_view(units).substr(k * kLongLineSplit, kLongLineSplit);
      addRow(k == 0 ? number : number + "." + std::to_string(k), detail::fromUTF16(chunk));
    }
  }
  return out;
}

// Joins the lines with line breaks and, when their summed length is above kAnswerCap, keeps only
// the leading ones and closes with kListTruncationLine. The joining line breaks are not part of
// the sum.
std::string joinOutputLines(const std::vector<std::string>& lines) {
  std::size_t total = 0;
  for (const auto& line : lines) total += utf16Length(line);
  std::size_t keep = lines.size();
  bool truncatedList = total > kAnswerCap;
  // Keeps the share of lines that the cap is of the total, which assumes lines of about average
  // length: 10 lines with twice the allowed length keep 5. The total is above the cap here, so the
  // division is never by zero and at least one line is dropped.
  if (truncatedList) keep = lines.size() * kAnswerCap / total;
  std::string out;
  for (std::size_t i = 0; i < keep; ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  if (truncatedList) {
    // One very long line can bring keep down to 0; the notice then stands alone, without a leading
    // line break.
    if (keep > 0) out += '\n';
    out += kListTruncationLine;
  }
  return out;
}

std::string errorText(const std::exception& error, std::string_view path) {
  // The specific types are tested first, since their own wording is wanted in place of what(). A
  // PathNotFound is worded with the path the caller passes in, which is the one the model asked
  // for, not a path on disk.
  if (auto failure = dynamic_cast<const agent::ToolFailure*>(&error)) return failure->message();
  if (dynamic_cast<const PathNotFound*>(&error) != nullptr)
    return notFoundText(path);
  return error.what();
}

// Lets read_file, write_file and edit_file accept "path" as another name for "file_path".
// Arguments that are no object, or that already hold "file_path", come back unchanged, so
// "file_path" wins when both are given.
JSONValue aliasedArguments(const JSONValue& arguments) {
  const JSONValue::Object* object = arguments.objectValue();
  if (object == nullptr || object->contains("file_path") || !object->contains("path")) return arguments;
  JSONValue::Object copy = *object;
  // The value is copied out before erase removes the member it lives in.
  JSONValue path = *copy.find("path");
  copy.erase("path");
  copy.set("file_path", std::move(path));
  return copy;
}

ToolOutput runLs(const JSONValue& arguments, agent::ToolContext& context) {
  std::string path;
  try {
    path = agent::ToolArguments("ls", arguments).string("path").value_or("");
  } catch (const agent::ToolFailure& failure) {
    return ToolOutput::text(failure.message(), true);
  }
  // An absent path and an empty one both mean the top folder.
  if (path.empty()) path = "/";
  return guarded(context, "Error listing files: ", path, [&] {
    auto entries = FileBackend::list(path, context);
    if (entries.empty()) return ToolOutput::text("No files found in " + path);
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& entry : entries) {
      // The size is shown only when it is above zero, so an empty file appears as its bare path,
      // like one whose size is reported as 0.
      if (entry.isDirectory)
        lines.push_back(entry.path + " (directory)");
      else if (entry.size > 0)
        lines.push_back(entry.path + " (" + std::to_string(entry.size) + " bytes)");
      else
        lines.push_back(entry.path);
    }
    return ToolOutput::text(joinOutputLines(lines));
  });
}

// Reads a page of a file, numbers its lines and cuts the answer to size. Documents and images
// leave early in the form the backend gives them; numbering and cutting apply to plain text only.
ToolOutput runReadFile(const JSONValue& rawArguments, agent::ToolContext& context) {
  JSONValue arguments = aliasedArguments(rawArguments);
  std::optional<std::string> path;
  std::int64_t offset = 0;
  std::int64_t limit = kDefaultLineCount;
  try {
    const agent::ToolArguments read("read_file", arguments);
    path = read.string("file_path");
    // A negative offset reads from the start, as it always has; a negative
    // limit has no meaning and is refused.
    offset = std::max<std::int64_t>(read.integer("offset").value_or(0), 0);
    limit = read.integer("limit", 0).value_or(kDefaultLineCount);
  } catch (const agent::ToolFailure& failure) {
    return ToolOutput::text("Error: " + failure.message(), true);
  }
  if (!path) return ToolOutput::text("Error: Missing required argument 'file_path'.", true);
  return guarded(context, "Error: ", *path, [&] {
    // Both casts rely on the reading above: offset was raised to at least 0 and a negative limit
    // was refused, so neither can wrap to a huge size.
    auto result = FileBackend::read(*path, static_cast<std::size_t>(offset), static_cast<std::size_t>(limit), context);
    switch (result.kind) {
      case FileBackend::ReadResult::Kind::document:
        return ToolOutput::text(std::move(result.text));
      case FileBackend::ReadResult::Kind::image:
        return ToolOutput::contentParts(std::move(result.parts));
      case FileBackend::ReadResult::Kind::text:
        break;
    }
    std::string_view text = result.text;
    // More pieces (split at "\n") than the limit: keep the first `limit`.
    if (limit == 0) {
      text = {};
    } else {
      // Counts line breaks and cuts in front of the one that ends the last allowed line. With
      // limit 2, "a\nb\nc" becomes "a\nb"; a text with fewer line breaks than the limit is left
      // whole.
      std::int64_t seen = 0;
      for (std::size_t at = 0;;) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) break;
        if (++seen == limit) {
          text = text.substr(0, end);
          break;
        }
        at = end + 1;
      }
    }
    std::string numbered = numberLines(text, offset + 1);
    if (utf16Length(numbered) >= kAnswerCap) {
      // The notice is filled in before measuring, because the path in it takes up part of the
      // room.
      std::string notice = replaceAll(std::string(kReadTruncationNotice), "{file_path}", *path);
      std::size_t noticeLength = utf16Length(notice);
      // The subtraction is unsigned, so a notice as long as the cap or longer must give 0 here
      // instead of wrapping. Otherwise the text gets what the notice leaves: a notice of 200 units
      // leaves kAnswerCap - 200.
      std::size_t room = noticeLength >= kAnswerCap ? 0 : kAnswerCap - noticeLength;
      return ToolOutput::text(detail::utf16Prefix(numbered, room) + notice);
    }
    return ToolOutput::text(std::move(numbered));
  });
}

// Missing content counts as an empty text, so such a call still writes. Only a missing path is
// refused here; other refusals come from the backend as a message.
ToolOutput runWriteFile(const JSONValue& rawArguments, agent::ToolContext& context) {
  JSONValue arguments = aliasedArguments(rawArguments);
  std::optional<std::string> path;
  std::string content;
  try {
    const agent::ToolArguments read("write_file", arguments);
    path = read.string("file_path");
    content = read.string("content").value_or("");
  } catch (const agent::ToolFailure& failure) {
    return ToolOutput::text(failure.message(), true);
  }
  if (!path) return ToolOutput::text("Missing required argument 'file_path'.", true);
  // Looked up before the write, since afterwards the new folder would exist and the hint would be
  // lost.
  const std::optional<std::string> landsAt = newTopFolderTarget(*path, context);
  if (auto refusal = FileBackend::write(*path, content, context)) return ToolOutput::text(std::move(*refusal), true);
  if (landsAt)
    return ToolOutput::text("Successfully wrote to '" + *path + "' inside the work folder, which is '" + *landsAt +
                            "' on disk. Paths are read inside the work folder; '/' is its top.");
  return ToolOutput::text("Successfully wrote to '" + *path + "'");
}

ToolOutput runEditFile(const JSONValue& rawArguments, agent::ToolContext& context) {
  JSONValue arguments = aliasedArguments(rawArguments);
  std::optional<std::string> path;
  std::optional<std::string> oldString;
  std::optional<std::string> newString;
  bool replaceAllOccurrences = false;
  try {
    const agent::ToolArguments read("edit_file", arguments);
    path = read.string("file_path");
    oldString = read.string("old_string");
    newString = read.string("new_string");
    replaceAllOccurrences = read.boolean("replace_all").value_or(false);
  } catch (const agent::ToolFailure& failure) {
    return ToolOutput::text(failure.message(), true);
  }
  if (!path) return ToolOutput::text("Missing required argument 'file_path'.", true);
  // Only absence is refused here. Empty strings go on to the backend, which also reports how many
  // occurrences were replaced.
  if (!oldString || !newString)
    return ToolOutput::text("Missing required arguments 'old_string' and 'new_string' (strings).", true);
  auto result = FileBackend::edit(*path, *oldString, *newString, replaceAllOccurrences, context);
  if (result.kind == FileBackend::EditResult::Kind::failed) return ToolOutput::text(std::move(result.message), true);
  return ToolOutput::text("Successfully replaced " + std::to_string(result.replacements) + " occurrence(s) in '" +
                          *path + "'");
}

ToolOutput runGlob(const JSONValue& arguments, agent::ToolContext& context) {
  std::string pattern;
  std::optional<std::string> pathArgument;
  try {
    const agent::ToolArguments read("glob", arguments);
    pattern = read.string("pattern").value_or("");
    pathArgument = read.string("path");
  } catch (const agent::ToolFailure& failure) {
    return ToolOutput::text(failure.message(), true);
  }
  std::optional<std::string> base;
  // An empty path is passed on as no base at all, not as "/", and so leaves the choice of the
  // starting folder to the backend.
  if (pathArgument && !pathArgument->empty()) base = *pathArgument;
  return guarded(context, "Error finding files: ", pathArgument.value_or("/"), [&] {
    // The answer names the files only: their sizes are not looked up.
    auto files = FileBackend::glob(pattern, base, context, false);
    if (files.empty()) return ToolOutput::text("No files found matching pattern '" + pattern + "'");
    std::vector<std::string> lines;
    lines.reserve(files.size());
    for (const auto& file : files) lines.push_back(file.path);
    return ToolOutput::text(joinOutputLines(lines));
  });
}

// Groups matches under a heading for their file and shows each with its line number. The pattern
// goes to the backend as it is, even when the argument is missing and the pattern is therefore
// empty.
ToolOutput runGrep(const JSONValue& arguments, agent::ToolContext& context) {
  std::string pattern;
  std::optional<std::string> pathArgument;
  std::optional<std::string> filter;
  try {
    const agent::ToolArguments read("grep", arguments);
    pattern = read.string("pattern").value_or("");
    pathArgument = read.string("path");
    // The schema allows null for this argument, so null is read as no filter and not as a wrong
    // type.
    filter = read.string("glob", agent::ToolArguments::Null::absent);
  } catch (const agent::ToolFailure& failure) {
    return ToolOutput::text(failure.message(), true);
  }
  std::string path = pathArgument.value_or("");
  if (path.empty()) path = "/";
  return guarded(context, "", pathArgument.value_or("/"), [&] {
    std::vector<std::string> notSearched;
    auto matches = FileBackend::grep(pattern, path, filter, context, kGrepCollectLimit, &notSearched);
    const std::string note = notSearchedNote(notSearched);
    if (matches.empty()) return ToolOutput::text("No matches found for pattern '" + pattern + "'" + note);
    std::vector<std::string> lines;
    lines.reserve(matches.size() + 1);
    const std::string* previous = nullptr;
    for (const auto& match : matches) {
      if (previous == nullptr || *previous != match.path) lines.push_back("\n" + match.path + ":");
      previous = &match.path;
      lines.push_back("  " + std::to_string(match.line) + ": " + match.text);
    }
    // The note is added after the cut, so a long list of matches cannot push out the names of the
    // files that were not searched.
    return ToolOutput::text(joinOutputLines(lines) + note);
  });
}

// Built on the first call and shared from then on; initialization of a local static is
// thread-safe. The argument names in the schemas must match those the run functions read, and the
// defaults shown here are only declared to the model: the run functions apply their own when an
// argument is missing.
const ToolList& baseTools() {
  static const ToolList tools = [] {
    using agent::ToolKind;
    ToolList list;
    list.push_back(makeTool(
        "ls", kLsDescription,
        objectSchema({{"path", propertySchema("string", "Directory path to list (default: /)", JSONValue("/"))}}, {}),
        ToolKind::readOnly, runLs));
    list.push_back(makeTool(
        "read_file", kReadFileDescription,
        objectSchema({{"file_path", propertySchema("string", "Absolute path to the file to read")},
                      {"offset", propertySchema("number", "Line offset to start reading from (0-indexed)", JSONValue(0))},
                      {"limit", propertySchema("number", "Maximum number of lines to read", JSONValue(100))}},
                     {"file_path"}),
        ToolKind::readOnly, runReadFile));
    list.push_back(makeTool(
        "write_file", kWriteFileDescription,
        objectSchema(
            {{"file_path",
              propertySchema("string", "Absolute path where the file should be written. Must be absolute, not relative.")},
             {"content",
              propertySchema("string", "The text content to write to the file. Defaults to empty.", JSONValue(""))}},
            {"file_path"}),
        ToolKind::tracked, runWriteFile));
    list.push_back(makeTool(
        "edit_file", kEditFileDescription,
        objectSchema({{"file_path", propertySchema("string", "Absolute path to the file to edit")},
                      {"old_string", propertySchema("string", "String to be replaced (must match exactly)")},
                      {"new_string", propertySchema("string", "String to replace with")},
                      {"replace_all", propertySchema("boolean", "Whether to replace all occurrences", JSONValue(false))}},
                     {"file_path", "old_string", "new_string"}),
        ToolKind::tracked, runEditFile));
    list.push_back(makeTool(
        "glob", kGlobDescription,
        objectSchema(
            {{"pattern",
              propertySchema("string", "Glob pattern to match files (e.g., '**/*.py', '*.txt', '/subdir/**/*.md')")},
             {"path", propertySchema("string", "Base directory to search from. Defaults to the backend's default root.")}},
            {"pattern"}),
        ToolKind::readOnly, runGlob));
    // Built by hand because propertySchema writes a single type, while this filter may be a string
    // or null. It is moved into the grep schema below and must not be used after that.
    JSONValue globFilter = JSONValue::object(
        {{"anyOf", JSONValue::array({JSONValue::object({{"type", "string"}}), JSONValue::object({{"type", "null"}})})},
         {"default", JSONValue()},
         {"description", "Optional glob pattern to filter files (e.g., '*.py')"}});
    list.push_back(makeTool(
        "grep", kGrepDescription,
        objectSchema({{"pattern", propertySchema("string", "Literal text pattern to search for (not regex)")},
                      {"path", propertySchema("string", "Base path to search from (default: /)", JSONValue("/"))},
                      {"glob", std::move(globFilter)}},
                     {"pattern"}),
        ToolKind::readOnly, runGrep));
    return list;
  }();
  return tools;
}

// Kept apart from baseTools because tools adds it only under certain conditions. The tool is
// created once, and callers share the same object.
const std::shared_ptr<const agent::AgentTool>& trashFileTool() {
  static const std::shared_ptr<const agent::AgentTool> tool = std::make_shared<const agent::FunctionTool>(
      trashFileDefinition(), agent::ToolKind::tracked,
      [](const JSONValue& arguments, agent::ToolContext& context) { return runTrashFile(arguments, context); });
  return tool;
}

const std::shared_ptr<const agent::AgentTool>& moveFilesTool() {
  static const std::shared_ptr<const agent::AgentTool> tool = std::make_shared<const agent::FunctionTool>(
      MoveFilesTool::definition(), agent::ToolKind::tracked,
      [](const JSONValue& arguments, agent::ToolContext& context) { return MoveFilesTool::run(arguments, context); });
  return tool;
}

// Moving and trashing need a work folder and are left out in plan mode or when disabled. The base
// tools are returned in all cases, write_file and edit_file among them, so plan mode has to be
// enforced for those elsewhere than in this list.
ToolList tools(bool hasWorkspace, bool planMode, bool disabled) {
  // This is a copy, so the additions below do not reach the shared list.
  ToolList list = baseTools();
  if (hasWorkspace && !planMode && !disabled) {
    list.push_back(moveFilesTool());
    list.push_back(trashFileTool());
  }
  return list;
}

// True only if there is at least one setting and each one is off. An entry is off as the text
// "disabled" or "hidden", or as an object whose "enabled" is false or one of these texts. So {"a":
// "hidden", "b": {"enabled": false}} gives true, and a single entry of another shape gives false.
// Missing or empty settings mean not disabled.
bool toolsDisabled(const JSONValue& toolSettings) {
  const JSONValue::Object* settings = toolSettings.objectValue();
  if (settings == nullptr || settings->empty()) return false;
  auto isOffText = [](const JSONValue& value) {
    const std::string* text = value.stringValue();
    return text != nullptr && (*text == "disabled" || *text == "hidden");
  };
  for (const auto& [name, value] : *settings) {
    if (isOffText(value)) continue;
    if (value.isObject()) {
      const JSONValue* enabled = value.member("enabled");
      if (enabled != nullptr && ((enabled->isBool() && !*enabled->boolValue()) || isOffText(*enabled))) continue;
    }
    return false;
  }
  return true;
}

std::shared_ptr<agent::FileChangeJournaling> journal(agent::RuntimeStore& store, std::optional<std::string> threadID) {
  return std::make_shared<FileChangeJournal>(store, std::move(threadID));
}

// The callback shares ownership of the host, so the host stays alive as long as the callback does.
// A null host is accepted here and leads to a TrashError only when something is to be moved to the
// trash.
FileChangeReview review(agent::RuntimeStore& store, agent::ActiveRuns* active,
                        std::shared_ptr<agent::AgentHost> host) {
  return FileChangeReview(store, active, [host = std::move(host)](const std::filesystem::path& url) {
    if (host == nullptr) throw agent::TrashError("Cannot move " + url.string() + " to the trash: there is no host.");
    host->trashItem(url);
  });
}

}  // namespace corvane::files::FileTools
