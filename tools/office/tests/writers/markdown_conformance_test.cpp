// The CommonMark conformance examples through the office writers' reading
// of Markdown: each example's blocks written back as the HTML CommonMark
// writes, compared with the HTML the example expects as CommonMark's runner
// normalises it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

#include "corvane/office/writers/document_block.h"
#include "corvane/testing/commonmark_html.h"

namespace corvane::office {
namespace {

using BK = DocumentBlock::Kind;
using TK = InlineToken::Kind;

// Works in one pass over the input, so the ampersands it writes are not escaped again: "a<b & c"
// becomes "a&lt;b &amp; c". Apostrophes stay as they are.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A link target as CommonMark's writer puts it in an attribute.
std::string href(std::string_view url) {
  // The percent sign is in this list, so a target that is already encoded keeps "%20" instead of
  // becoming "%2520". Brackets and backslashes are not in it and get encoded.
  static constexpr std::string_view safe = "-_.+!*(),%#@?=;:/$~'";
  std::string out;
  for (const char c : url) {
    // std::isalnum is undefined for negative values, and a negative char would also print as more
    // than two hex digits.
    const auto u = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (std::isalnum(u) || (u < 0x80 && safe.find(c) != std::string_view::npos && c != '&')) {
      out += c;
    } else {
      // Room for the percent sign, two digits and the terminator. Encoding goes byte by byte, so a
      // two-byte UTF-8 letter such as C3 A4 gives "%C3%A4".
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    }
  }
  return out;
}

// The tokens are a flat stream and each is written as it comes, so the tags nest correctly only
// when the opens and closes in the stream do. A link's label is the run of tokens between its open
// and its close.
std::string inlineHtml(const InlineTokens& tokens) {
  std::string out;
  for (const auto& t : tokens) {
    // There is no default branch: a token kind without a case here would silently vanish from the
    // output.
    switch (t.kind) {
      case TK::text:
        out += escaped(t.text);
        break;
      case TK::code:
        out += "<code>" + escaped(t.text) + "</code>";
        break;
      // Formulas come out between \( and \) whichever delimiters the source used, as the token
      // does not record them.
      case TK::math:
        out += "\\(" + escaped(t.text) + "\\)";
        break;
      case TK::strongOpen:
        out += "<strong>";
        break;
      case TK::strongClose:
        out += "</strong>";
        break;
      case TK::emOpen:
        out += "<em>";
        break;
      case TK::emClose:
        out += "</em>";
        break;
      case TK::strikeOpen:
        out += "<del>";
        break;
      case TK::strikeClose:
        out += "</del>";
        break;
      case TK::linkOpen:
        out +=
            "<a href=\"" + href(t.text) + "\"" + (t.title.empty() ? "" : " title=\"" + escaped(t.title) + "\"") + ">";
        break;
      case TK::linkClose:
        out += "</a>";
        break;
      // For a picture the token's text is the address and the label is already flat, so the alt
      // needs escaping but no nested markup.
      case TK::image:
        out += "<img src=\"" + href(t.text) + "\" alt=\"" + escaped(t.alt) + "\"" +
               (t.title.empty() ? "" : " title=\"" + escaped(t.title) + "\"") + " />";
        break;
      case TK::softBreak:
        out += "\n";
        break;
      case TK::hardBreak:
        out += "<br />\n";
        break;
    }
  }
  return out;
}

// The blocks as HTML: lists from the blocks' list marks, quotes
// from consecutive quoted blocks; blocks without a list mark at the margin.
std::string blocksHtml(const std::vector<DocumentBlock>& blocks) {
  // A list that is open at this point of the output. The vector is a stack whose index is the
  // nesting level, outermost first.
  struct Open {
    std::int64_t id;
    bool ordered;
    // Whether an <li> of this list is open and still needs its closing tag.
    bool item;
  };
  std::vector<Open> lists;
  // One flag is enough, since a block says that it is quoted but not how deeply.
  bool quote = false;
  std::string out;
  auto closeQuote = [&] {
    if (quote) out += "</blockquote>\n";
    quote = false;
  };
  // Expects an open list. A quote inside the item must be closed before the item, and the item
  // before its list, or the tags would cross.
  auto closeList = [&] {
    closeQuote();
    if (lists.back().item) out += "</li>\n";
    out += lists.back().ordered ? "</ol>\n" : "</ul>\n";
    lists.pop_back();
  };
  for (const auto& b : blocks) {
    // The number of lists that must be open around this block: level 0 needs one, and a block
    // outside lists needs none, which makes the loop below close them all.
    const std::size_t depth = b.list ? static_cast<std::size_t>(b.list->level) + 1 : 0;
    // Compares with the lists as the previous block left them. A new item ends the quote too, so
    // two quoted items in a row get a <blockquote> each, inside their own <li>.
    if (quote && (!b.quote || (b.list && b.list->item) || depth != lists.size())) closeQuote();
    // Besides deeper lists this closes one at the same depth with another id, as when "-" changes
    // to "+". The id is read only when a list is open at a depth equal to this block's, so depth
    // is at least 1 and b.list is set.
    while (lists.size() > depth || (!lists.empty() && lists.size() == depth && lists.back().id != b.list->id))
      closeList();
    if (b.list) {
      while (lists.size() < depth) {
        // A list may stand only inside an item, so a parent without an open one gets it here, as
        // happens when a block starts more than one level deeper.
        if (!lists.empty() && !lists.back().item) {
          out += "<li>\n";
          lists.back().item = true;
        }
        // The expected HTML leaves out the start attribute when numbering begins at 1.
        out += b.list->ordered ? (b.list->start == 1 ? std::string("<ol>\n")
                                                     : "<ol start=\"" + std::to_string(b.list->start) + "\">\n")
                               : std::string("<ul>\n");
        lists.push_back({b.list->id, b.list->ordered, false});
      }
      // A block that does not begin an item adds no tag here and simply continues the item that is
      // open.
      if (b.list->item) {
        if (lists.back().item) out += "</li>\n";
        out += "<li>";
        lists.back().item = true;
      }
    }
    // Opened after the list tags, so the quote lies within the item, never around the list.
    if (b.quote && !quote) {
      out += "<blockquote>\n";
      quote = true;
    }
    // Paragraphs of a tight list lose their <p>, except inside a quote, where they keep it. This
    // must be worked out after the quote has been opened above.
    const bool tight = b.list && b.list->tight && !quote;
    switch (b.kind) {
      case BK::heading:
        out += "<h" + std::to_string(b.level) + ">" + inlineHtml(b.inlines) + "</h" + std::to_string(b.level) + ">\n";
        break;
      case BK::paragraph:
        if (b.quote && b.inlines.empty()) break;  // an empty quote
        // An item that begins with code or a quote has an empty first paragraph standing for its
        // marker. It must not turn into an empty <p>, even in a loose list.
        if (tight || (b.list && b.list->item && b.inlines.empty())) {
          out += inlineHtml(b.inlines) + "\n";
        } else {
          out += "<p>" + inlineHtml(b.inlines) + "</p>\n";
        }
        break;
      case BK::code:
        // The block's text has no final line feed, so one is put back, but not for an empty block,
        // whose tags stay adjacent.
        out += "<pre><code>" + escaped(b.text) + (b.text.empty() ? "" : "\n") + "</code></pre>\n";
        break;
      case BK::rule:
        out += "<hr />\n";
        break;
      case BK::table:
        out += "<table>\n";
        for (std::size_t r = 0; r < b.rows.size(); ++r) {
          out += "<tr>\n";
          for (const auto& cell : b.rows[r]) {
            const char* tag = r == 0 ? "th" : "td";
            out += std::string("<") + tag + ">" + inlineHtml(cell) + "</" + tag + ">\n";
          }
          out += "</tr>\n";
        }
        out += "</table>\n";
        break;
      case BK::pageBreak:
        break;
    }
  }
  // Needed for a quote outside lists: closeList() closes a quote as well, but does not run when no
  // list is open.
  closeQuote();
  while (!lists.empty()) closeList();
  return out;
}

// Examples the flat document model cannot carry, or where the office keeps
// a rule of its own, with the reason.
const std::map<int, std::string>& officeExceptions() {
  // Built once, on first use, and then shared by reference. A number added twice would keep the
  // later reason.
  static const std::map<int, std::string> exceptions = [] {
    std::map<int, std::string> e;
    auto add = [&](std::initializer_list<int> numbers, const char* reason) {
      for (const int n : numbers) e[n] = reason;
    };
    add({21, 31, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163,
         164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181,
         182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 201, 308, 309, 344, 474, 475, 476, 490,
         493, 523, 535, 612, 613, 614, 615, 616, 622, 624, 627, 628, 629, 630, 631, 642, 643},
        "HTML: the document model carries no HTML, so it is written as its text");
    add({118}, "white space at the end of the text goes before it is read (normalizedMarkdown)");
    add({24, 34, 142, 143, 144, 146}, "a code block's language is not carried: the writers set all code alike");
    add({235, 242, 250, 251, 252, 259, 260, 292, 293},
        "a block is marked as quoted, not how deeply, nor where one quote ends and the next begins, nor whether "
        "the quote holds the list or the list the quote");
    add({12}, "\\[ ... \\] is a display formula, set aside before the Markdown is read");
    add({601, 605, 607, 610, 611}, "bare web and mail addresses are linked (GitHub's autolink extension)");
    add({28}, "cmark-gfm 0.29 still decodes numeric references of eight digits");
    return e;
  }();
  return exceptions;
}

TEST(MarkdownConformance, OfficeReadsTheCommonMarkExamples) {
  const auto examples = corvane::testing::commonMarkExamples();
  // The exceptions go by example number, so another set of examples would make them point at the
  // wrong ones. The test stops here rather than report nonsense.
  ASSERT_EQ(examples.size(), 652u);
  std::set<int> failing;
  std::string report;
  for (const auto& example : examples) {
    // Both sides pass through the same normalisation, so only differences that survive it count as
    // failures.
    const std::string got = corvane::testing::normalisedHtml(blocksHtml(DocumentBlock::parse(example.markdown)));
    const std::string want = corvane::testing::normalisedHtml(example.html);
    if (got == want) continue;
    // Listed exceptions are recorded as failing too; only unlisted ones go into the report. The
    // check below relies on that.
    failing.insert(example.number);
    if (!officeExceptions().contains(example.number)) {
      report += "example " + std::to_string(example.number) + " (" + example.section +
                ")\n  markdown: " + example.markdown + "\n  expected: " + want + "\n  got:      " + got + "\n";
    }
  }
  std::string passing;
  // A listed example that now reads as expected fails the test as well, so the list has to shrink
  // when the reading improves.
  for (const auto& [number, reason] : officeExceptions())
    if (!failing.contains(number)) passing += " " + std::to_string(number);
  std::printf("CommonMark examples: %zu of %zu as expected, %zu listed exceptions\n", examples.size() - failing.size(),
              examples.size(), officeExceptions().size());
  // Mismatches are gathered and checked once, so a single run shows them all.
  EXPECT_TRUE(report.empty()) << report;
  EXPECT_TRUE(passing.empty()) << "listed as exceptions but read as expected:" << passing;
}

}  // namespace
}  // namespace corvane::office
