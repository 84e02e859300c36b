/*
 * Reads the agreement form out of its JSON definition and decides whether a filled-in form may be
 * signed. Elements are collected page by page, texts are resolved per language, and answers keyed
 * by element name are put into the html texts. agreementIsComplete brings the smaller checks
 * together: date, length, trimming and PNG signature. The same tolerant reading serves the stored
 * documents and their attachments, where data of the wrong shape gives an empty result instead of
 * an exception. The functions keep no state between calls.
 */
#include "admin/agreements/agreement_form.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include "corvane/core/base64.h"

namespace corvane::app::admin::agreements {
namespace {

using core::JSONValue;

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The objects of an array of objects; none when it is anything else.
std::vector<NativeAgreementElement> objectsOf(const JSONValue* value) {
  // One entry that is not an object empties the whole result, so callers never work with part of a
  // list.
  std::vector<NativeAgreementElement> out;
  if (value == nullptr || !value->isArray()) return out;
  for (const auto& entry : *value->arrayValue()) {
    if (!entry.isObject()) return {};
    out.push_back({entry});
  }
  return out;
}

// The search goes on behind the inserted text, so a replacement that contains `from` ("&" in
// "&amp;") is not replaced again. An empty `from` would match everywhere and never end, hence the
// early return.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string escapeAnswer(std::string value) {
  // The ampersand has to go first: after "<" had become "&lt;", a later pass for "&" would turn it
  // into "&amp;lt;".
  replaceAll(value, "&", "&amp;");
  replaceAll(value, "<", "&lt;");
  replaceAll(value, ">", "&gt;");
  replaceAll(value, "\"", "&quot;");
  return value;
}

// The code point starting at `at` and its length in bytes; a malformed
// sequence is one byte of its own.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  // The mask keeps the payload bits of the lead byte, and each further byte adds six. For C3 A9
  // the length is 2, C3 & 1F gives 3, and (3 << 6) | 29 gives E9, which is "é".
  char32_t point = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    point = (point << 6) | (next & 0x3F);
  }
  return {point, length};
}

// Covers the Unicode spaces beyond ASCII too, such as the no-break space A0. The zero-width space
// 200B is outside the range and stays in the text.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::string NativeAgreementElement::id() const { return data.string("name").value_or(""); }
std::string NativeAgreementElement::type() const { return data.string("type").value_or(""); }

std::vector<NativeAgreementElement> pageElements(const JSONValue& page) { return objectsOf(page.member("elements")); }

std::vector<NativeAgreementElement> agreementElements(const JSONValue& definition) {
  std::vector<NativeAgreementElement> out;
  for (const auto& page : objectsOf(definition.member("pages"))) {
    auto elements = pageElements(page.data);
    out.insert(out.end(), elements.begin(), elements.end());
  }
  return out;
}

std::string localizedFormText(const JSONValue* value, std::string_view language) {
  if (value == nullptr) return {};
  if (const auto* text = value->stringValue()) return *text;
  const auto* map = value->objectValue();
  if (map == nullptr) return {};
  // The whole map is checked before any lookup, which is why the entry found below can be
  // dereferenced without another test.
  for (const auto& [key, entry] : *map)
    if (!entry.isString()) return {};
  // A language of "nl-NL" looks up "nl". An empty language is no error, since substr(0, 2) of an
  // empty view is just empty.
  for (const std::string_view key : {language.substr(0, 2), std::string_view("default"), std::string_view("nl")})
    if (const auto* entry = map->find(key)) return *entry->stringValue();
  return {};
}

std::string fillAnswerPlaceholders(std::string html, const AgreementAnswers& answers) {
  // A name without an entry in `answers` keeps its placeholder, while an entry with an empty text
  // removes it.
  for (const auto& [name, value] : answers) replaceAll(html, "{" + name + "}", escapeAnswer(value));
  return html;
}

bool isAgreementDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Digits are checked before any number is built, so signs and blanks cannot get into the
  // arithmetic.
  for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  const auto number = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  // The month must be known to be 1 to 12 before it serves as an index into kDays.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // For 2023-02-29 the last day is kDays[1], 28, and the date is refused; 2024-02-29 passes
  // because 2024 is a leap year.
  const int last = month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
  return day <= last;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto [point, length] = codePointAt(text, at);
    // Code points above FFFF take a surrogate pair. An emoji such as 1F600 is four bytes of UTF-8
    // and counts as two units.
    units += point > 0xFFFF ? 2 : 1;
    at += length;
  }
  return units;
}

std::string trimmedText(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    const auto [point, length] = codePointAt(text, begin);
    if (!isWhiteSpace(point)) break;
    begin += length;
  }
  while (end > begin) {
    // Back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The code point found must end exactly at `end`; otherwise the tail is malformed and trimming
    // stops there. For 61 C2 A0 the step back reaches C2, which decodes to A0 with length 2, so
    // both bytes go and "a" remains.
    const auto [point, length] = codePointAt(text, start);
    if (start + length != end || !isWhiteSpace(point)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

bool isAgreementSignature(core::ByteView bytes) {
  // The size test comes first, so std::equal never reads past the end of a short input.
  return bytes.size() > kPngSignature.size() && bytes.size() <= kMaxAgreementImageBytes &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

bool agreementIsComplete(const std::vector<NativeAgreementElement>& elements, const AgreementAnswers& answers,
                         const std::optional<core::ByteView>& signature) {
  if (elements.empty()) return false;
  std::set<std::string> names;
  // Answers are looked up by name, so two elements sharing one would share an answer. Elements
  // without a name all have the empty id, so two of them already count as a duplicate.
  for (const auto& element : elements) names.insert(element.id());
  if (names.size() != elements.size()) return false;
  if (std::count_if(elements.begin(), elements.end(), [](const auto& e) { return e.type() == "signaturepad"; }) != 1)
    return false;
  static const std::set<std::string, std::less<>> kKinds{"html", "text", "signaturepad", "image"};
  for (const auto& element : elements)
    if (!kKinds.contains(element.type())) return false;
  if (!signature || !isAgreementSignature(*signature)) return false;
  for (const auto& element : elements) {
    if (element.type() != "text") continue;
    const auto found = answers.find(element.id());
    const std::string answer = found == answers.end() ? std::string() : found->second;
    // Length is measured on the answer as typed, while the required check below uses the trimmed
    // text: three blanks count as three units but not as an answer.
    if (utf16Length(answer) > kMaxAgreementAnswerUnits) return false;
    if (element.data.flag("isRequired") == std::optional<bool>(true) && trimmedText(answer).empty()) return false;
    // An empty date passes here; if the element is required, the line above has already refused
    // it.
    if (element.data.string("inputType") == std::optional<std::string>("date") && !answer.empty() &&
        !isAgreementDate(answer))
      return false;
  }
  return true;
}

std::optional<core::Bytes> imageLinkBytes(std::string_view link) {
  if (!link.starts_with(kPngDataLinkPrefix)) return std::nullopt;
  auto bytes = core::base64Decode(link.substr(kPngDataLinkPrefix.size()));
  // The limit applies to the decoded bytes, not to the longer base64 text.
  if (!bytes || bytes->size() > kMaxAgreementImageBytes) return std::nullopt;
  return bytes;
}

std::string AgreementDocument::title() const { return data.string("reference").value_or(id); }

std::vector<AgreementDocument> agreementDocumentList(const JSONValue* value) {
  std::vector<AgreementDocument> out;
  if (value == nullptr || !value->isArray()) return out;
  // The first pass only validates, so a list with a single foreign entry gives no documents at
  // all.
  for (const auto& entry : *value->arrayValue())
    if (!entry.isObject()) return out;
  std::set<std::string> seen;
  for (const auto& entry : *value->arrayValue()) {
    const auto id = entry.string("id");
    // The order of the tests matters: `seen` takes only usable ids, and insert reports false for a
    // repeated one, which keeps the first record.
    if (!id || id->empty() || !seen.insert(*id).second) continue;
    out.push_back({*id, entry});
  }
  return out;
}

std::vector<JSONValue> agreementAttachments(const JSONValue& data) {
  for (const char* key : {"attachments", "document_attachments"}) {
    const auto* list = data.member(key);
    if (list == nullptr || !list->isArray()) continue;
    const auto& entries = *list->arrayValue();
    // An empty "attachments" list passes all_of and is returned as it is, so
    // "document_attachments" is not consulted then.
    if (std::all_of(entries.begin(), entries.end(), [](const JSONValue& e) { return e.isObject(); }))
      return std::vector<JSONValue>(entries.begin(), entries.end());
  }
  return {};
}

}  // namespace corvane::app::admin::agreements
