/*
 * Rewrites HTML into one comparable form and loads the conformance examples from JSON.
 * normalisedHtml scans for comments, declarations and tags, and passes these and the text between
 * them, in document order, to a Normaliser that appends to its output. The Normaliser remembers
 * the last piece and tag name, because whether white space counts depends on what came before it.
 * Character references are decoded and escaped again, so different spellings of one character
 * compare equal.
 */
#include "corvane/testing/commonmark_html.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "corvane/core/json_value.h"
#include "corvane/testing/file_text.h"

namespace corvane::testing {

namespace {

constexpr std::string_view kSpace = " \t\n\r\f\v";

// Compares exactly, so the name must already be lower case, as tagAt delivers it.
bool isBlockTag(std::string_view tag) {
  static const char* const tags[] = {
      "article", "header", "aside", "hgroup", "blockquote", "hr", "iframe", "body", "li", "map", "button",
      "object", "canvas", "ol", "caption", "output", "col", "p", "colgroup", "pre", "dd", "progress", "div",
      "section", "dl", "table", "td", "dt", "tbody", "embed", "textarea", "fieldset", "tfoot", "figcaption",
      "th", "figure", "thead", "footer", "tr", "form", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "video",
      "script", "style"};
  return std::any_of(std::begin(tags), std::end(tags), [tag](const char* t) { return tag == t; });
}

// Encodes by range: U+210B takes the three-byte branch and becomes E2 84 8B. Values must not
// exceed 0x10FFFF, which reference() ensures for numeric input.
std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string escapedChar(char32_t cp) {
  switch (cp) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    default: return utf8(cp);
  }
}

// A character reference at `at` ("&name;", "&#n;", "&#xh;"): its code
// point and length; named references other than the four markup ones and a
// few common ones stay as written.
std::optional<std::pair<char32_t, std::size_t>> reference(std::string_view s, std::size_t at) {
  const std::size_t semi = s.find(';', at);
  if (semi == std::string_view::npos || semi - at > 32) return std::nullopt;
  const std::string_view body = s.substr(at + 1, semi - at - 1);
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    // Eight hexadecimal digits fill exactly 32 bits, so the limit keeps the sum below from
    // overflowing. For "&#x22;" the digits are "22", the value is 34 and the length returned is 6.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    char32_t value = 0;
    for (char c : digits) {
      const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                           : -1;
      if (d < 0) return std::nullopt;
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    // Zero, surrogates and values past the end of Unicode become U+FFFD, the replacement
    // character.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    return std::pair{value, semi - at + 1};
  }
  static const std::pair<const char*, char32_t> names[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"nbsp", 0xA0}, {"copy", 0xA9}, {"AElig", 0xC6},
      {"Dcaron", 0x10E}, {"frac34", 0xBE}, {"HilbertSpace", 0x210B}, {"DifferentialD", 0x2146},
      {"ClockwiseContourIntegral", 0x2232}, {"ngE", 0x2267}, {"ouml", 0xF6}, {"auml", 0xE4}};
  for (const auto& [name, cp] : names) {
    if (body == name) return std::pair{cp, semi - at + 1};
  }
  return std::nullopt;
}

// Text with its character references resolved and the markup characters
// written as references.
std::string resolvedText(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      if (auto ref = reference(s, i)) {
        // Decoding and escaping in one step makes "&#34;" and a bare quotation mark both come out
        // as "&quot;". An ampersand that starts no known reference is copied as it stands.
        out += escapedChar(ref->first);
        i += ref->second;
        continue;
      }
    }
    if (s[i] == '<' || s[i] == '>' || s[i] == '"') {
      out += escapedChar(static_cast<unsigned char>(s[i++]));
      continue;
    }
    out += s[i++];
  }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Tag {
  std::string name;
  bool end = false;
  bool selfClosing = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> attributes;
};

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

// A start or end tag at `at`, with its length.
std::optional<std::pair<Tag, std::size_t>> tagAt(std::string_view s, std::size_t at) {
  // The caller guarantees that s[at] is "<". An empty result means no complete tag starts here,
  // and the caller then treats the "<" as text.
  std::size_t i = at + 1;
  Tag tag;
  if (i < s.size() && s[i] == '/') {
    tag.end = true;
    ++i;
  }
  if (i >= s.size() || !std::isalpha(static_cast<unsigned char>(s[i]))) return std::nullopt;
  const std::size_t nameStart = i;
  while (i < s.size() && isNameChar(s[i])) ++i;
  tag.name = lower(s.substr(nameStart, i - nameStart));
  while (i < s.size()) {
    while (i < s.size() && kSpace.find(s[i]) != std::string_view::npos) ++i;
    if (i >= s.size()) return std::nullopt;
    // The length runs from "<" through ">": for "<br>" at 0, i is 3 and the length 4.
    if (s[i] == '>') return std::pair{tag, i + 1 - at};
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>') {
      tag.selfClosing = true;
      return std::pair{tag, i + 2 - at};
    }
    const std::size_t keyStart = i;
    // A slash ends the name only when ">" follows; elsewhere it is part of the name, so "<a/b>"
    // has an attribute "/b".
    while (i < s.size() && kSpace.find(s[i]) == std::string_view::npos && s[i] != '=' && s[i] != '>' &&
           !(s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>'))
      ++i;
    // Reached when "=" stands where a name should start. Without this return the loop would make
    // no progress.
    if (i == keyStart) return std::nullopt;
    std::string key = lower(s.substr(keyStart, i - keyStart));
    // Looks ahead with j so that white space around "=" is accepted. Without an "=", i stays just
    // after the name and the next round skips the space.
    std::size_t j = i;
    while (j < s.size() && kSpace.find(s[j]) != std::string_view::npos) ++j;
    if (j < s.size() && s[j] == '=') {
      ++j;
      while (j < s.size() && kSpace.find(s[j]) != std::string_view::npos) ++j;
      if (j >= s.size()) return std::nullopt;
      std::string value;
      if (s[j] == '"' || s[j] == '\'') {
        // Searching for the same quotation mark lets the value hold ">", white space and the other
        // kind of quote.
        const std::size_t close = s.find(s[j], j + 1);
        if (close == std::string_view::npos) return std::nullopt;
        value = std::string(s.substr(j + 1, close - j - 1));
        i = close + 1;
      } else {
        const std::size_t valueStart = j;
        while (j < s.size() && kSpace.find(s[j]) == std::string_view::npos && s[j] != '>') ++j;
        // An unquoted value ends only at white space or ">", so "<a href=x/>" gives "x/" and is
        // not self-closing.
        value = std::string(s.substr(valueStart, j - valueStart));
        i = j;
      }
      tag.attributes.emplace_back(std::move(key), std::move(value));
    } else {
      // No value is kept apart from an empty one: the first prints as the bare name, the second
      // with ="" after it.
      tag.attributes.emplace_back(std::move(key), std::nullopt);
    }
  }
  return std::nullopt;
}

// The attribute value as the runner writes it: references resolved, then
// the markup characters escaped.
std::string attributeValue(std::string_view value) {
  // Decodes everything before escaping, so nothing is decoded twice: "&amp;lt;" becomes "&lt;" and
  // is written as "&amp;lt;" again.
  std::string plain;
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] == '&') {
      if (auto ref = reference(value, i)) {
        plain += utf8(ref->first);
        i += ref->second;
        continue;
      }
    }
    plain += value[i++];
  }
  std::string out;
  for (char c : plain) {
    if (c == '&' || c == '<' || c == '>' || c == '"') {
      out += escapedChar(static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

// Takes the pieces of a document in order and appends each to output, trimming by the state left
// by the previous piece. One object serves one document, since nothing resets that state.
class Normaliser {
 public:
  std::string output;

  void data(std::string_view raw) {
    std::string text = resolvedText(raw);
    // At the very start last_ is StartTag but lastTag_ is empty, which is no block tag, so leading
    // text keeps its white space.
    const bool afterTag = last_ == Last::EndTag || last_ == Last::StartTag;
    const bool afterBlockTag = afterTag && isBlockTag(lastTag_);
    // Newlines straight after a br tag are dropped, but other white space there stays.
    if (afterTag && lastTag_ == "br") text.erase(0, text.find_first_not_of('\n') == std::string::npos ? text.size() : text.find_first_not_of('\n'));
    if (afterBlockTag && !inPre_) {
      const std::size_t begin = text.find_first_not_of(kSpace);
      // After a block start tag only the front is trimmed, since inline content may follow the
      // text. After a block end tag both sides go, so the newline in "</p>\n<p>" vanishes.
      if (last_ == Last::StartTag) {
        text = begin == std::string::npos ? std::string() : text.substr(begin);
      } else {
        const std::size_t end = text.find_last_not_of(kSpace);
        text = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
      }
    }
    output += text;
    last_ = Last::Data;
  }

  void tag(const Tag& t) {
    if (t.end) {
      if (t.name == "pre") inPre_ = false;
      // Drops white space before a closing block tag. If output is all white space, npos + 1 wraps
      // to 0 and everything is erased. In "x\n</code></pre>" the newline survives, because code is
      // not a block tag and output then ends in ">".
      if (isBlockTag(t.name)) output.erase(output.find_last_not_of(kSpace) + 1);
      output += "</" + t.name + ">";
      lastTag_ = t.name;
      last_ = Last::EndTag;
      return;
    }
    if (t.name == "pre") inPre_ = true;
    output += "<" + t.name;
    auto attributes = t.attributes;
    // Sorts by name, then by value, with a missing value before a present one.
    std::sort(attributes.begin(), attributes.end());
    for (const auto& [key, value] : attributes) {
      output += " " + key;
      if (value) output += "=\"" + attributeValue(*value) + "\"";
    }
    output += ">";
    lastTag_ = t.name;
    // A self-closing tag is printed without its slash and counts as ended, so text after "<hr/>"
    // is trimmed on both sides.
    last_ = t.selfClosing ? Last::EndTag : Last::StartTag;
  }

  void verbatim(std::string_view text) {
    output += text;
    // Other is neither tag state, so text after a comment or declaration is not trimmed.
    last_ = Last::Other;
  }

 private:
  enum class Last { StartTag, EndTag, Data, Other };
  Last last_ = Last::StartTag;
  std::string lastTag_;
  bool inPre_ = false;
};

}  // namespace

std::string normalisedHtml(std::string_view html) {
  Normaliser n;
  std::size_t i = 0;
  // Start of the text not yet handed over; flush passes on everything from here to the markup just
  // found.
  std::size_t text = 0;
  auto flush = [&](std::size_t end) {
    if (end > text) n.data(html.substr(text, end - text));
  };
  while (i < html.size()) {
    if (html[i] != '<') {
      ++i;
      continue;
    }
    const std::string_view rest = html.substr(i);
    std::size_t length = 0;
    // The longer openings are tested before the general "<!", which would end a comment at its
    // first ">".
    if (rest.starts_with("<!--")) {
      // Starts after the four opening characters, so the dashes in "<!-->" do not also close the
      // comment.
      const std::size_t end = rest.find("-->", 4);
      if (end != std::string_view::npos) length = end + 3;
    } else if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = rest.find("]]>");
      if (end != std::string_view::npos) length = end + 3;
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      const std::size_t end = rest.find('>');
      if (end != std::string_view::npos) length = end + 1;
    }
    // Zero means no such construct or one never closed; the "<" then goes on to tagAt.
    if (length) {
      flush(i);
      n.verbatim(rest.substr(0, length));
      i += length;
      text = i;
      continue;
    }
    if (auto tag = tagAt(html, i)) {
      flush(i);
      n.tag(tag->first);
      i += tag->second;
      text = i;
      continue;
    }
    // This "<" begins no markup, so it stays in the pending text and is later written as "&lt;".
    ++i;
  }
  flush(html.size());
  return n.output;
}

std::vector<CommonMarkExample> commonMarkExamples(const std::string& path) {
  const core::JSONValue json = core::JSONValue::parse(readFile(path));
  const auto* array = json.arrayValue();
  if (!array) throw std::runtime_error(path + ": not a list of examples");
  std::vector<CommonMarkExample> examples;
  for (const core::JSONValue& item : *array) {
    CommonMarkExample e;
    // Missing members fall back to 0 or empty text, so an incomplete entry still yields an
    // example.
    e.number = static_cast<int>(item.integer("example").value_or(0));
    e.section = item.string("section").value_or("");
    e.markdown = item.string("markdown").value_or("");
    e.html = item.string("html").value_or("");
    examples.push_back(std::move(e));
  }
  return examples;
}

std::vector<CommonMarkExample> commonMarkExamples() { return commonMarkExamples(CORVANE_COMMONMARK_EXAMPLES); }

}  // namespace corvane::testing
