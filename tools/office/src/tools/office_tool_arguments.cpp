/*
 * Brings tool arguments that are nearly right into the expected form and words the reply for those
 * that are not. repair unpacks arguments sent as JSON text and then applies the fixes for the
 * named tool: documents are handled here, spreadsheets by the repair functions of another header.
 * shapeError lists the problems and adds a working example call. The path, number and list helpers
 * work on text alone and keep no state; the only shared data is the constant table of examples.
 */
#include "corvane/office/tools/office_tool_arguments.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>

#include "spreadsheet_argument_repair.h"

namespace corvane::office {
namespace {

using core::JSONValue;

// Covers the tab and every Unicode space separator, so a no-break space goes too. Line breaks are
// control characters and stay.
bool isTrimmable(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Whether `pattern` (ICU syntax) finds a match in `text`.
bool matches(std::string_view pattern, std::string_view text, bool caseInsensitive = false) {
  // ICU calls do nothing once the status holds an error, so one variable serves the whole chain. A
  // pattern that does not compile counts as no match.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
      caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, status));
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString subject =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
  if (U_FAILURE(status)) return false;
  const bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

// Keyed by tool name; std::less<> lets find take a string_view without building a string. The raw
// strings use the delimiter j because formulas such as "=AVERAGE(B2:B9)" contain the characters
// that would end a plain raw string. An example has to follow its tool's schema, as shapeError
// tells the caller to copy it.
const std::map<std::string, std::string, std::less<>>& exampleCalls() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"create_local_spreadsheet",
       R"j({"path":"/analyse.xlsx","sheets":[{"name":"Gemiddelden","rows":[["Vak","Klas A","Klas B"],["Vak 1",7.1,6.8],["Vak 2",6.4,7.2]]}],"charts":[{"type":"column","sheet":"Gemiddelden","title":"Gemiddelde per vak"}]})j"},
      {"edit_local_spreadsheet",
       R"j({"source":"/cijfers.xlsx","changes":[{"cell":"B3","value":7.5},{"cell":"B10","formula":"=AVERAGE(B2:B9)"}]})j"},
      {"query_spreadsheet",
       R"j({"path":"/cijfers.xlsx","groupBy":["Klas"],"aggregates":[{"fn":"avg","columns":["*"]}]} or {"path":"/cijfers.xlsx","countWhere":{"columns":["*"],"op":"<","value":5.5,"atLeast":2},"columns":["Leerling","Klas"]})j"},
      {"create_local_document", R"j({"path":"/brief.docx","content":"# Titel\n\nTekst van de brief."})j"},
      {"edit_local_document",
       R"j({"source":"/brief.docx","replacements":[{"oldText":"oude tekst","newText":"nieuwe tekst","expectedCount":1}]})j"},
  };
  return table;
}

// Gives the path a leading slash and, when it has no extension, ".docx": "brief" becomes
// "/brief.docx". The text is then taken from the first alias holding a string, in the order
// listed, unless "content" is already there.
void repairDocument(JSONValue::Object& arguments) {
  OfficeToolArguments::normalizePath(arguments, "path", ".docx");
  for (const char* alias : {"markdown", "text", "body", "contents"}) {
    if (arguments.contains("content")) break;
    const JSONValue* value = arguments.find(alias);
    if (value == nullptr || !value->isString()) continue;
    // Copied before the erase, since value points into the object that is about to change.
    JSONValue moved = *value;
    arguments.erase(alias);
    arguments.set("content", std::move(moved));
  }
}

}  // namespace

// ICU's UTF-8 macros cast in C style.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
std::string OfficeToolArguments::trimmed(std::string_view text) {
  // Works on code points from both ends, because a space separator can take several bytes in
  // UTF-8. Ill-formed bytes give a negative code point and stop the trimming, so they stay in the
  // result.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !isTrimmable(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c = 0;
    // The lower bound is start, so text made up of spaces alone ends with start equal to end and
    // gives an empty string.
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !isTrimmable(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}
#pragma GCC diagnostic pop

// Takes the arguments by value and hands back the repaired copy. Anything that is still no object
// after the unpacking is returned unchanged, and a tool name without a branch gets the unpacking
// only.
JSONValue OfficeToolArguments::repair(std::string_view toolName, JSONValue arguments) {
  if (const std::string* text = arguments.stringValue()) {
    // Only an object is a repaired form; other JSON text comes back as sent.
    if (auto parsed = JSONValue::tryParse(*text); parsed && parsed->isObject()) {
      arguments = std::move(*parsed);
    }
  }
  JSONValue::Object* object = arguments.mutableObject();
  if (object == nullptr) return arguments;
  if (toolName == "create_local_document") {
    repairDocument(*object);
  } else if (toolName == "create_local_spreadsheet") {
    repair::repairCreateSpreadsheet(*object);
  } else if (toolName == "edit_local_spreadsheet") {
    repair::repairEditSpreadsheet(*object);
  } else if (toolName == "query_spreadsheet") {
    repair::repairQueryArguments(*object);
  }
  return arguments;
}

std::string OfficeToolArguments::shapeError(std::string_view toolName,
                                            const std::vector<std::string>& problems) {
  std::string reply = "the arguments for " + std::string(toolName) +
                      " do not have the right shape, so nothing was done.\n";
  if (!problems.empty()) {
    reply += "Problems:\n";
    // Five problems at most are shown; with eight, the last three are dropped without a remark.
    const std::size_t shown = std::min<std::size_t>(problems.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
      if (i > 0) reply += "\n";
      reply += "- " + problems[i];
    }
    reply += "\n";
  }
  reply += "Send the call again in exactly this shape (with your own values):\n";
  const auto& table = exampleCalls();
  if (const auto example = table.find(toolName); example != table.end()) reply += example->second;
  return reply;
}

// Moves the first usable alias to key, then trims the path, adds the leading slash and, if asked,
// the extension. With ".xlsx", " cijfers " becomes "/cijfers.xlsx". An existing key wins over the
// aliases, even when its value is not a string; such a value is left alone.
void OfficeToolArguments::normalizePath(JSONValue::Object& arguments, std::string_view key,
                                        std::optional<std::string_view> extension) {
  for (const char* alias : {"file_path", "filePath", "filename", "fileName", "file", "name"}) {
    if (arguments.contains(key)) break;
    const JSONValue* value = arguments.find(alias);
    if (value == nullptr || !value->isString()) continue;
    // "name" is often a title; only a file name with an extension is a path.
    if (std::string_view(alias) == "name" && !matches(R"(\.\w{2,5}$)", *value->stringValue())) {
      continue;
    }
    JSONValue moved = *value;
    arguments.erase(alias);
    arguments.set(std::string(key), std::move(moved));
  }
  JSONValue* path = arguments.find(key);
  if (path == nullptr || !path->isString()) return;
  std::string text = trimmed(*path->stringValue());
  if (!text.starts_with("/")) text.insert(0, "/");
  // An ending of two to five letters or digits counts as an extension in either case, so "/A.PDF"
  // is kept as it is.
  if (extension && !matches(R"(\.[a-z0-9]{2,5}$)", text, true)) text += *extension;
  *path = JSONValue(std::move(text));
}

// Accepts a plain decimal with a point or a comma, such as "7,5" or "-0.25", and no leading zeros
// as in "007".
bool OfficeToolArguments::isNumberText(std::string_view text) {
  const std::string value = trimmed(text);
  if (!matches(R"(^-?(0|[1-9]\d*)([.,]\d+)?$)", value)) return false;
  // Refuses forms whose meaning or spelling a number would lose: "1,234" may be a thousands group,
  // and "7.10" would come back as 7.1. "7.0" passes, as the second pattern needs a digit between
  // the point and the final zero.
  if (matches(R"(,\d{3}$)", value) || matches(R"(\.\d+0$)", value)) return false;
  std::string dotted = value;
  for (char& c : dotted) {
    if (c == ',') c = '.';
  }
  double number = 0;
  // from_chars reads a point as the decimal sign whatever the locale, hence the replacement above.
  // The whole text must be consumed.
  const auto [ptr, ec] = std::from_chars(dotted.data(), dotted.data() + dotted.size(), number);
  return ec == std::errc() && ptr == dotted.data() + dotted.size() && std::isfinite(number);
}

// Turns "a, b;;c" into ["a","b","c"]: both separators count, and pieces that are empty after
// trimming vanish. A value that is not text is returned as it came, while an empty text gives an
// empty list.
JSONValue OfficeToolArguments::splitTextList(const JSONValue& value) {
  const std::string* text = value.stringValue();
  if (text == nullptr) return value;
  JSONValue::Array pieces;
  std::size_t start = 0;
  while (start <= text->size()) {
    const std::size_t end = std::min(text->find_first_of(",;", start), text->size());
    std::string piece = trimmed(std::string_view(*text).substr(start, end - start));
    if (!piece.empty()) pieces.emplace_back(std::move(piece));
    // After the last piece end equals the size, so start passes it and the loop stops.
    start = end + 1;
  }
  return JSONValue(std::move(pieces));
}

}  // namespace corvane::office
