// Plain text, HTML and rich text (RTF, legacy Word) into one page each.

#include <cctype>

#include "readers.h"
#include "rtf_reader.h"
#include "text_util.h"

namespace corvane::documents::readers {

namespace {

// Turns plain text, HTML and rich text into a single page numbered 1. HTML passes through a fixed
// chain: scripts and styles go first, then line-breaking tags, other tags, entities and finally
// white space. That order matters, since the general tag pass would turn a break tag into a mere
// space. Rich text is converted by rtfPlainText, after which its various line ends are brought
// down to line feeds.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts keep bytes above 0x7F from becoming negative, which std::tolower does not accept.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i)
    if (equalsIgnoringCase(text.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

bool isSpaceClass(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Step 1: script and style elements, whole, to one space.
std::string dropScripts(std::string_view in) {
  std::string out;
  std::size_t pos = 0;
  while (pos < in.size()) {
    const std::size_t lt = in.find('<', pos);
    if (lt == std::string_view::npos) break;
    std::string_view tag;
    // Only the start of the tag is compared, so attributes may follow the name. Near the end of
    // the input substr gives a shorter piece, which then fails the size test.
    if (equalsIgnoringCase(in.substr(lt + 1, 6), "script")) tag = "</script>";
    else if (equalsIgnoringCase(in.substr(lt + 1, 5), "style")) tag = "</style>";
    if (tag.empty()) {
      out.append(in.substr(pos, lt + 1 - pos));
      pos = lt + 1;
      continue;
    }
    const std::size_t close = findIgnoringCase(in, tag, lt + 1);
    // Without a closing tag only the '<' is copied and the scan goes on behind it, so the text
    // after an unclosed script tag is kept.
    if (close == std::string_view::npos) {
      out.append(in.substr(pos, lt + 1 - pos));
      pos = lt + 1;
      continue;
    }
    out.append(in.substr(pos, lt - pos));
    out.push_back(' ');
    pos = close + tag.size();
  }
  out.append(in.substr(std::min(pos, in.size())));
  return out;
}

// Step 2: <br>, <br/>, </p>, </div>, </li>, </hN>, </tr> to a line break.
std::size_t breakTagLength(std::string_view s) {
  // Gives the length of the break tag at the start of s, or 0 if there is none. "<br />" gives 6;
  // "<br class=x>" gives 0 and becomes a space in step 3.
  if (equalsIgnoringCase(s.substr(0, 3), "<br")) {
    std::size_t i = 3;
    while (i < s.size() && isSpaceClass(s[i])) ++i;
    if (i < s.size() && s[i] == '/') ++i;
    if (i < s.size() && s[i] == '>') return i + 1;
    return 0;
  }
  if (s.substr(0, 2) != "</") return 0;
  for (std::string_view name : {"p", "div", "li", "tr"}) {
    // The '>' must follow the name at once, so "</pre>" is not taken for "</p>". "</div>" gives 3
    // + 3 = 6.
    if (equalsIgnoringCase(s.substr(2, name.size()), name) && s.size() > 2 + name.size() && s[2 + name.size()] == '>')
      return 3 + name.size();
  }
  if (s.size() >= 5 && (s[2] == 'h' || s[2] == 'H') && std::isdigit(static_cast<unsigned char>(s[3])) && s[4] == '>')
    return 5;
  return 0;
}

}  // namespace

std::string htmlText(std::string_view html) {
  std::string a = dropScripts(html);
  std::string b;
  b.reserve(a.size());
  for (std::size_t i = 0; i < a.size();) {
    if (a[i] == '<') {
      if (const std::size_t n = breakTagLength(std::string_view(a).substr(i))) {
        b.push_back('\n');
        i += n;
        continue;
      }
    }
    b.push_back(a[i++]);
  }
  // Step 3: any other tag (at least one character inside) to one space.
  std::string c;
  c.reserve(b.size());
  for (std::size_t i = 0; i < b.size();) {
    // "<>" and a '<' with no '>' after it are not tags here and stay as text.
    if (b[i] == '<' && i + 1 < b.size() && b[i + 1] != '>') {
      const std::size_t gt = b.find('>', i + 1);
      if (gt != std::string::npos) {
        c.push_back(' ');
        i = gt + 1;
        continue;
      }
    }
    c.push_back(b[i++]);
  }
  // Entities are decoded once the tags are gone, so "&lt;b&gt;" ends as the visible text "<b>" and
  // is not removed as a tag. "&nbsp;" becomes an ordinary space and so collapses with its
  // neighbours below.
  c = text::replaceAll(c, "&nbsp;", " ");
  c = text::replaceAll(c, "&amp;", "&");
  c = text::replaceAll(c, "&lt;", "<");
  c = text::replaceAll(c, "&gt;", ">");
  const std::string& d = c;
  // Collapse runs of spaces and tabs to one space.
  std::string e;
  e.reserve(d.size());
  bool run = false;
  for (char ch : d) {
    if (ch == ' ' || ch == '\t') {
      if (!run) e.push_back(' ');
      run = true;
    } else {
      e.push_back(ch);
      run = false;
    }
  }
  // Step 9: a white-space run holding three or more line feeds, from its first
  // line feed to its last, becomes one empty line.
  std::string out;
  out.reserve(e.size());
  std::size_t i = 0;
  while (i < e.size()) {
    if (!isSpaceClass(e[i])) {
      out.push_back(e[i++]);
      continue;
    }
    std::size_t j = i;
    while (j < e.size() && isSpaceClass(e[j])) ++j;
    const std::string_view run2 = std::string_view(e).substr(i, j - i);
    std::size_t feeds = 0;
    for (char ch : run2) feeds += ch == '\n';
    // Two line feeds already make one empty line and stay as they are. Carriage returns between
    // the first and last feed go as well: three CRLF pairs become one CR and two line feeds.
    if (feeds >= 3) {
      const std::size_t first = run2.find('\n');
      const std::size_t last = run2.rfind('\n');
      out.append(run2.substr(0, first));
      out.append("\n\n");
      out.append(run2.substr(last + 1));
    } else {
      out.append(run2);
    }
    i = j;
  }
  return out;
}

void readPlainText(core::ByteView bytes, std::string_view key, Extraction& extraction) {
  std::string t = text::lossyUTF8(core::charView(bytes));
  if (key == ".html" || key == ".htm") t = htmlText(t);
  // These bytes are U+FEFF in UTF-8. htmlText copies them unchanged, so the mark is still in front
  // after the HTML conversion.
  if (text::startsWith(t, "\xEF\xBB\xBF")) t.erase(0, 3);
  extraction.pages.push_back({1, LocalPageSource::plainText, std::move(t), std::nullopt, std::nullopt});
}

// Builds the error without throwing it; the caller throws. The description is cut by prefixScalars
// at 200.
LocalDocumentError unreadable(std::string_view prefix, std::string_view description) {
  return LocalDocumentError(std::string(prefix) + text::prefixScalars(description, 200),
                            LocalDocumentErrorCode::unreadable);
}

namespace {

void addRichTextPage(std::string plain, Extraction& extraction) {
  // U+FFFC, the placeholder character for an embedded object, has no text of its own and is
  // removed.
  std::string t = text::replaceAll(plain, "\xEF\xBF\xBC", "");
  // CRLF has to go before the lone CR, or each CRLF would become two line feeds. Of the two
  // separators after that, U+2028 becomes a line break and U+2029 an empty line.
  t = text::replaceAll(t, "\r\n", "\n");
  t = text::replaceAll(t, "\r", "\n");
  t = text::replaceAll(t, "\xE2\x80\xA8", "\n");
  t = text::replaceAll(t, "\xE2\x80\xA9", "\n\n");
  extraction.pages.push_back({1, LocalPageSource::office, normalizedDocumentText(t), std::nullopt, std::nullopt});
  extraction.warnings.emplace_back(kVisualNotReviewed);
}

}  // namespace

void readRichText(core::ByteView bytes, Extraction& extraction) {
  std::string plain;
  try {
    plain = rtfPlainText(core::charView(bytes));
  } catch (const RtfError& e) {
    throw unreadable(kOpenPrefix, e.what());
  }
  addRichTextPage(std::move(plain), extraction);
}

}  // namespace corvane::documents::readers
