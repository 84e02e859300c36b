/*
 * Condenses a Gmail API message into the flat JSON summary the model reads. The summary takes its
 * headers from the top payload, while body text and attachment names come from recursive walks
 * through the nested MIME parts. Body data is decoded from URL-safe base64, and HTML is reduced to
 * plain text by a fixed series of replacements. Missing members yield empty or null values instead
 * of errors, so one odd message does not spoil a whole batch.
 */
#include "corvane/integrations/connectors/gmail_messages.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "corvane/core/base64.h"
#include "corvane/core/icu_strings.h"
#include "corvane/integrations/connectors/google_connector.h"
#include "corvane/integrations/tools/text_cut.h"

namespace corvane::integrations::gmail {
namespace {

using core::JSONValue;

// Counted in UTF-16 code units, the measure cutText uses; the shortening marker comes on top.
constexpr std::size_t kBodyUnits = 16000;

std::string stringMember(const JSONValue* value, std::string_view key) {
  return value ? value->string(key).value_or("") : std::string();
}

}  // namespace

// The wanted name must be passed in lower case, because only the header's own name is lowered
// before the comparison. The first match wins, and a match without a value gives an empty string.
// The root locale keeps the lowering independent of the machine's language: under Turkish rules
// the "I" in "ID" would not become a plain "i".
std::string headerValue(std::string_view name, const JSONValue* headers) {
  if (headers == nullptr || !headers->isArray()) return {};
  for (const JSONValue& header : *headers->arrayValue()) {
    const auto headerName = header.string("name");
    if (!headerName) continue;
    icu::UnicodeString lower = core::icuString(*headerName);
    lower.toLower(icu::Locale::getRoot());
    if (core::utf8String(lower) == name) return header.string("value").value_or("");
  }
  return {};
}

// Maps the URL-safe alphabet back to the standard one and rebuilds the padding, which senders may
// leave out. "SGk" has three characters, gets one "=" and decodes to "Hi". Input that does not
// decode gives an empty string, which callers treat as no text.
std::string base64URLDecoded(std::string_view text) {
  std::string standard;
  for (char c : text) {
    if (c == '=') continue;
    standard += c == '-' ? '+' : c == '_' ? '/' : c;
  }
  while (standard.size() % 4 != 0) standard += '=';
  const auto bytes = core::base64Decode(standard);
  if (!bytes) return {};
  return core::utf8String(
      core::icuString(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
}

std::string htmlToText(std::string_view html) {
  // The order matters. Style and script blocks go first, with their contents, as the general tag
  // pattern would remove just their tags and leave the code as text. Line breaks and paragraph
  // ends become newlines before that pattern would turn them into spaces. Entities follow the
  // tags, so "&lt;b&gt;" survives as the visible text "<b>". Runs of blanks and newlines are
  // collapsed last, when the earlier steps have produced them.
  static const std::pair<const char*, const char*> steps[] = {
      {"(?is)<style\\b[^>]*>.*?</style>", " "}, {"(?is)<script\\b[^>]*>.*?</script>", " "},
      {"(?i)<br\\s*/?>", "\n"},                {"(?i)</p>", "\n"},
      {"<[^>]+>", " "},                        {"(?i)&nbsp;", " "},
      {"(?i)&amp;", "&"},                      {"(?i)&lt;", "<"},
      {"(?i)&gt;", ">"},                       {"(?i)&quot;", "\""},
      {"(?i)&#39;", "'"},                      {"[ \\t]+", " "},
      {"\\n{3,}", "\n\n"}};
  icu::UnicodeString u = core::icuString(html);
  for (const auto& [pattern, replacement] : steps) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString(pattern, -1, US_INV), u, 0, status);
    // A step that fails is skipped and the text so far goes on to the next one.
    if (U_FAILURE(status)) continue;
    // Literal replacement: "$" and "\" in it have no meaning.
    icu::UnicodeString literal = icu::UnicodeString(replacement, -1, US_INV);
    icu::UnicodeString quoted;
    for (int32_t i = 0; i < literal.length(); ++i) {
      if (literal[i] == u'$' || literal[i] == u'\\') quoted.append(u'\\');
      quoted.append(literal[i]);
    }
    icu::UnicodeString next = matcher.replaceAll(quoted, status);
    if (U_SUCCESS(status)) u = next;
  }
  return GoogleConnector::cutText(trimmedText(core::utf8String(u)), kBodyUnits);
}

// Searches depth first. A part's own plain text comes before its children, and its own HTML is the
// last resort. Among children the first one with text wins, whatever its type, so an empty plain
// part followed by an HTML part yields the HTML text.
std::string bodyText(const JSONValue* part) {
  if (part == nullptr || part->isNull()) return {};
  const std::string type = part->string("mimeType").value_or("");
  const JSONValue* body = part->member("body");
  const std::string data = stringMember(body, "data");
  if (type == "text/plain" && !data.empty()) return GoogleConnector::cutText(base64URLDecoded(data), kBodyUnits);
  if (const auto* parts = part->member("parts"); parts && parts->isArray()) {
    for (const JSONValue& child : *parts->arrayValue()) {
      std::string text = bodyText(&child);
      if (!text.empty()) return text;
    }
  }
  if (type == "text/html" && !data.empty()) return htmlToText(base64URLDecoded(data));
  return {};
}

// Collects file names in document order, the part itself before its children. Parts without a file
// name, such as the message text, add nothing, and duplicates are kept.
std::vector<std::string> attachmentNames(const JSONValue* part) {
  std::vector<std::string> out;
  if (part == nullptr || part->isNull()) return out;
  if (const auto name = part->string("filename"); name && !name->empty()) out.push_back(*name);
  if (const auto* parts = part->member("parts"); parts && parts->isArray()) {
    for (const JSONValue& child : *parts->arrayValue()) {
      for (auto& name : attachmentNames(&child)) out.push_back(std::move(name));
    }
  }
  return out;
}

JSONValue messageSummary(const JSONValue& message) {
  const JSONValue* payload = message.member("payload");
  const JSONValue* headers = payload ? payload->member("headers") : nullptr;
  const std::string snippet = message.string("snippet").value_or("");
  std::string body = bodyText(payload);
  // The snippet stands in when no part held readable text, for example in a message that is just
  // an attachment.
  if (body.empty()) body = snippet;
  JSONValue attachments = JSONValue::array();
  for (const auto& name : attachmentNames(payload)) attachments.push_back(name);
  const JSONValue* id = message.member("id");
  const JSONValue* threadId = message.member("threadId");
  const JSONValue* labels = message.member("labelIds");
  // An absent id or threadId becomes null and absent labels an empty array, so the summary has the
  // same members for each message.
  return JSONValue::object({{"id", id ? *id : JSONValue()},
                            {"threadId", threadId ? *threadId : JSONValue()},
                            {"subject", headerValue("subject", headers)},
                            {"from", headerValue("from", headers)},
                            {"to", headerValue("to", headers)},
                            {"cc", headerValue("cc", headers)},
                            {"date", headerValue("date", headers)},
                            {"snippet", snippet},
                            {"body", body},
                            {"labels", labels ? *labels : JSONValue::array()},
                            {"attachments", attachments}});
}

}  // namespace corvane::integrations::gmail
