/*
 * Turns what an MCP server sends into what the agent takes: tool names limited to a small ASCII
 * set, and results as one text or as a list of text and image parts. toolResultOutput walks the
 * content items, gathers neighbouring texts into a run and sends each finished run through
 * limitToolText, which cuts the middle out of text over the limit. Text sizes are counted in
 * UTF-16 code units, so ICU does the conversion and finds the character boundaries. uniqueToolName
 * records each name it hands out in the caller's set, so its answers depend on earlier calls.
 */
#include "corvane/integrations/mcp/mcp_tool_text.h"

#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace corvane::integrations {
namespace {

std::u16string toUTF16(std::string_view text) {
  std::u16string out;
  if (text.empty()) return out;
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
  // The first call has no buffer and only measures, so ICU reports an overflow as a matter of
  // course. The status must be reset, because ICU functions return at once when handed a failed
  // one.
  status = U_ZERO_ERROR;
  out.resize(static_cast<std::size_t>(length));
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), length, &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  // The buffer is exactly full, with no room for a terminator; ICU gives only a warning for that,
  // which U_FAILURE does not count.
  if (U_FAILURE(status)) throw std::runtime_error("text conversion failed");
  return out;
}

// Measures and then fills, as toUTF16 does; an unpaired surrogate comes out as U+FFFD.
std::string toUTF8(std::u16string_view text) {
  std::string out;
  if (text.empty()) return out;
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(nullptr, 0, &length, reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  status = U_ZERO_ERROR;
  out.resize(static_cast<std::size_t>(length));
  u_strToUTF8WithSub(out.data(), length, &length, reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error("text conversion failed");
  return out;
}

// The next scalar of UTF-8 text at `i` (advanced past it); a malformed byte
// reads as one U+FFFD.
char32_t nextScalar(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The high bits of the lead byte give the length: 0xE2 starts with 1110, so 3. A continuation
  // byte such as 0x82 matches no pattern and gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return lead < 0x80 ? lead : 0xFFFD;
  }
  // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, leaving 2; the loop then
  // makes 0x82 and finally 0x20AC.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead is consumed, so the bytes after it are read afresh: C3 41 gives U+FFFD and
      // then 'A'.
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += length;
  return c;
}

struct BreakCloser {
  void operator()(UBreakIterator* iterator) const noexcept { ubrk_close(iterator); }
};

}  // namespace

std::string limitToolText(std::string_view text) {
  if (text.size() <= kToolTextLimit) return std::string(text);  // bytes bound code units
  const std::u16string units = toUTF16(text);
  const std::size_t n = units.size();
  // Text may exceed the limit in bytes yet fit in code units, since a three-byte character is one
  // unit. It is then returned with its original bytes, not the converted ones.
  if (n <= kToolTextLimit) return std::string(text);

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, BreakCloser> characters(
      ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(n), &status));
  if (U_FAILURE(status)) throw std::runtime_error("character boundaries unavailable");
  // The last boundary at or before the head limit, the first at or after the
  // tail's start: a character made of several code units is never split.
  int32_t headEnd = ubrk_preceding(characters.get(), static_cast<int32_t>(kToolTextHead) + 1);
  if (headEnd == UBRK_DONE) headEnd = 0;
  // Both searches leave out the offset they are given, so the + 1 above and the - 1 here let a
  // boundary exactly at the limit count. For a tail starting at 100, the search runs from 99 and
  // can return 100.
  int32_t tailStart = ubrk_following(characters.get(), static_cast<int32_t>(n - kToolTextTail) - 1);
  // UBRK_DONE is negative, and as a size_t it would make the tail's substr throw. With no boundary
  // found, the tail is empty, just as the head is above.
  if (tailStart == UBRK_DONE) tailStart = static_cast<int32_t>(n);

  std::string out = toUTF8(std::u16string_view(units).substr(0, static_cast<std::size_t>(headEnd)));
  out += "\n\n[Tool output truncated: ";
  out += std::to_string(n - kToolTextLimit);
  out += " characters omitted. Narrow the query.]\n\n";
  out += toUTF8(std::u16string_view(units).substr(static_cast<std::size_t>(tailStart)));
  return out;
}

// Each scalar yields exactly one ASCII byte, so "café 2" becomes "caf__2" and the result is never
// longer than the input.
std::string sanitizedToolNamePart(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = nextScalar(text, i);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    out.push_back(keep ? static_cast<char>(c) : '_');
  }
  return out;
}

// Distinct inputs can meet in one name: "a.b" and "a b" both become "a_b". uniqueToolName can tell
// such names apart.
std::string agentToolName(std::string_view serverID, std::string_view toolName) {
  return sanitizedToolNamePart(serverID) + "__" + sanitizedToolNamePart(toolName);
}

namespace {

// The beginning of `text` of at most `bytes`, ending on a character boundary.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes) {
  // This return also keeps text[bytes] in range below. The loop looks at the first byte to be
  // dropped: for "aé" cut at 2 that is a continuation byte, so the cut moves back to 1 and leaves
  // "a".
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string uniqueToolName(std::string_view name, std::string_view identity, std::set<std::string>& taken) {
  // The first caller to bring a fitting name keeps it unchanged; a later one with the same name
  // gets a tag.
  if (name.size() <= kMaxOfferedToolNameLength && !taken.count(std::string(name))) {
    taken.emplace(name);
    return std::string(name);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a: stable across runs and builds
  // Hashing `identity` rather than `name` lets tools that share a name get different tags.
  for (const char c : identity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string tag = "_";
  // Writes all eight hex digits, leading zeros included, so the tag is always nine bytes:
  // 0x00ab12cd gives "_00ab12cd".
  for (int shift = 28; shift >= 0; shift -= 4) tag.push_back(kDigits[(hash >> shift) & 0xF]);
  std::string candidate = std::string(utf8Prefix(name, kMaxOfferedToolNameLength - tag.size())) + tag;
  // The name is cut again from the original on each try, so that a longer ending such as
  // "_00ab12cd_2" still fits the limit.
  for (int n = 2; taken.count(candidate); ++n) {
    const std::string more = tag + "_" + std::to_string(n);
    candidate = std::string(utf8Prefix(name, kMaxOfferedToolNameLength - more.size())) + more;
  }
  taken.insert(candidate);
  return candidate;
}

namespace {

// A missing member and one that is not a string both give null. The pointer refers into `object`
// and must not outlive it.
const std::string* resultTextMember(const OrderedJSON& object, std::string_view key) {
  const OrderedJSON* value = object.member(key);
  return value ? value->stringValue() : nullptr;
}

// What one content part says as text; nothing for an image (kept as an
// image) and for a part that cannot be read.
std::optional<std::string> resultPartText(const OrderedJSON& item, const std::string& type) {
  if (type == "text") {
    if (const std::string* text = resultTextMember(item, "text")) return *text;
    return std::nullopt;
  }
  if (type == "resource_link") {
    const std::string* uri = resultTextMember(item, "uri");
    if (!uri) return std::nullopt;
    const std::string* name = resultTextMember(item, "name");
    std::string out = "Resource link: " + (name ? *name : *uri) + "\nURI: " + *uri;
    if (const std::string* mimeType = resultTextMember(item, "mimeType")) out += "\nType: " + *mimeType;
    return out;
  }
  if (type == "resource") {
    const OrderedJSON* resource = item.member("resource");
    if (!resource || !resource->objectValue()) return std::nullopt;
    if (const std::string* text = resultTextMember(*resource, "text")) return *text;
    const std::string* uri = resultTextMember(*resource, "uri");
    const std::string* mimeType = resultTextMember(*resource, "mimeType");
    // A resource without text needs a URI or a blob to be mentioned at all.
    if (!uri && !resultTextMember(*resource, "blob")) return std::nullopt;
    return "[Embedded resource " + (uri ? *uri : std::string("without a URI")) +
           (mimeType ? " (" + *mimeType + ")" : std::string()) + ": binary content, not shown]";
  }
  if (type == "audio") {
    const std::string* mimeType = resultTextMember(item, "mimeType");
    return "[Audio" + (mimeType ? " (" + *mimeType + ")" : std::string()) + ": not shown]";
  }
  return std::nullopt;
}

core::JSONValue resultTextPart(std::string text) {
  core::JSONValue::Object part;
  part.set("type", core::JSONValue("text"));
  // The limit applies to each part, so texts separated by images are each measured on their own.
  part.set("text", core::JSONValue(limitToolText(text)));
  return core::JSONValue(std::move(part));
}

}  // namespace

agent::ToolOutput toolResultOutput(const OrderedJSON& result) {
  const OrderedJSON* content = result.objectValue() ? result.member("content") : nullptr;
  // `items` may refer to this empty array, so it has to live as long as the loop below.
  const OrderedJSON::Array none;
  const OrderedJSON::Array& items = content && content->arrayValue() ? *content->arrayValue() : none;

  core::JSONValue::Array parts;
  std::string run;        // texts since the last image
  bool anyText = false;   // a text came before `run`
  bool images = false;
  const auto flush = [&] {
    if (run.empty()) return;
    parts.push_back(resultTextPart(std::move(run)));
    // A moved-from string has an unspecified value, so it is emptied before more text is added.
    run.clear();
    anyText = true;
  };
  for (const auto& item : items) {
    const std::string* type = item.objectValue() ? resultTextMember(item, "type") : nullptr;
    if (!type) continue;
    if (*type == "image") {
      const std::string* data = resultTextMember(item, "data");
      const std::string* mimeType = resultTextMember(item, "mimeType");
      // An incomplete image is skipped before the flush, so the texts around it stay in one run.
      if (!data || !mimeType) continue;
      // The texts gathered so far must go in first, to keep the parts in the server's order.
      flush();
      core::JSONValue::Object url;
      url.set("url", core::JSONValue("data:" + *mimeType + ";base64," + *data));
      core::JSONValue::Object part;
      part.set("type", core::JSONValue("image_url"));
      part.set("image_url", core::JSONValue(std::move(url)));
      parts.emplace_back(std::move(part));
      images = true;
      continue;
    }
    std::optional<std::string> text = resultPartText(item, *type);
    if (!text) continue;
    // The separator also crosses an image: "a", image, "b" gives the texts "a" and "\n\nb".
    if (!run.empty() || anyText) run += "\n\n";
    run += *text;
  }
  flush();

  agent::ToolOutput output;
  const OrderedJSON* isError = result.objectValue() ? result.member("isError") : nullptr;
  output.isError = isError && isError->boolValue() && *isError->boolValue();
  if (images) {
    output.content = core::JSONValue(std::move(parts));
    return output;
  }
  // Without images, flush ran only once, after the loop, so there is at most one part and its text
  // can stand alone.
  if (!parts.empty()) {
    output.content = parts.front()["text"];
    return output;
  }
  if (const OrderedJSON* structured = result.objectValue() ? result.member("structuredContent") : nullptr) {
    const std::string compact = structured->compactText();
    // A null counts as absent. The JSON string "null" keeps its quotes in compact text, so it is
    // not mistaken for one.
    if (compact != "null") {
      output.content = core::JSONValue(limitToolText(compact));
      return output;
    }
  }
  output.content = core::JSONValue(output.isError ? std::string(kEmptyToolErrorText) : std::string());
  return output;
}

}  // namespace corvane::integrations
