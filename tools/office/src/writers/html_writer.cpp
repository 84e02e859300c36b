/*
 * Renders Markdown as one HTML page that carries its own style sheet. htmlDocument parses the text
 * into a flat run of blocks and writes them in order, rebuilding the nesting of lists and quotes
 * from the list data and quote flag on each block, with a stack that mirrors the tags still open.
 * inlineHTML turns the tokens of headings, paragraphs and table cells into markup. Text and link
 * targets pass through xmlEscaped before they join the output, and a new branch must do the same.
 */
#include "corvane/office/writers/html_writer.h"

#include <algorithm>
#include <vector>

#include "corvane/office/package/xml.h"
#include "corvane/office/writers/math_node.h"
#include "markdown_text.h"

namespace corvane::office {
namespace {

using TK = InlineToken::Kind;
using BK = DocumentBlock::Kind;

// Leaves html and body open; the return statement of htmlDocument writes their closing tags, so
// the two have to change together.
constexpr std::string_view kPrefix =
    "<!doctype html><html lang=\"nl\"><head><meta charset=\"utf-8\"><style>@page{size:A4;margin:25.4mm}body{font-"
    "family:Arial,Helvetica,sans-serif;font-size:11pt;color:#374151;line-height:1.45}h1{font-size:24pt;color:#"
    "1F2937;border-bottom:2px solid #1565C0;padding-bottom:4px}h2{font-size:16pt;color:#1565C0}h3,h4,h5,h6{color:#"
    "1F2937}table{border-collapse:collapse;width:100%;margin:8px 0}th{background:#1565C0;color:#fff;text-align:"
    "left}th,td{border:1px solid #E3E7ED;padding:5px 7px;vertical-align:top}tr:nth-child(odd) td{background:#"
    "F5F7FA}blockquote{background:#EEF4FA;border-left:4px solid #1565C0;margin:8px 0;padding:8px "
    "12px}pre{background:#F3F5F8;padding:8px;font-size:9pt;white-space:pre-wrap}code{background:#F1F3F5;font-"
    "family:'Courier New',monospace}img{max-width:100%;max-height:320px}li::marker{color:#1565C0;font-weight:bold}</"
    "style></head><body>";

// Mirrors one open ul or ol. The id tells apart two lists at the same level, and itemOpen records
// that an li still waits for its closing tag.
struct OpenHTMLList {
  std::int64_t id;
  bool ordered;
  bool itemOpen;
};

}  // namespace

std::string inlineHTML(const InlineTokens& tokens) {
  std::string out;
  // Per open link, whether it was written as an anchor: a target that is no
  // web or mail address stays text, its closing token writes nothing.
  std::vector<bool> anchors;
  for (const auto& t : tokens) {
    switch (t.kind) {
      case TK::text:
        out += xmlEscaped(t.text);
        break;
      case TK::code:
        out += "<code>" + xmlEscaped(t.text) + "</code>";
        break;
      case TK::math:
        out += "<i>" + xmlEscaped(markdown::trimBlanks(mathPlainText(t.text))) + "</i>";
        break;
      case TK::linkOpen:
        // A link that is not written gets an entry too, so that closing tokens pair up with their
        // own opening ones.
        anchors.push_back(isLinkURL(t.text));
        if (anchors.back())
          out += "<a href=\"" + xmlEscaped(t.text) + "\"" +
                 (t.title.empty() ? std::string() : " title=\"" + xmlEscaped(t.title) + "\"") + ">";
        break;
      case TK::linkClose:
        if (anchors.empty() || anchors.back()) out += "</a>";
        if (!anchors.empty()) anchors.pop_back();
        break;
      case TK::image:
        // An image becomes an img just when its data is embedded. A link address becomes an anchor
        // instead, so opening the page fetches no picture.
        if (t.text.rfind("data:image/", 0) == 0) {
          out += "<img src=\"" + xmlEscaped(t.text) + "\" alt=\"" + xmlEscaped(t.alt) + "\">";
        } else if (isLinkURL(t.text)) {
          out += "<a href=\"" + xmlEscaped(t.text) + "\">" + xmlEscaped(t.alt.empty() ? t.text : t.alt) + "</a>";
        } else {
          out += xmlEscaped(t.alt.empty() ? t.text : t.alt);
        }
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
        out += "<s>";
        break;
      case TK::strikeClose:
        out += "</s>";
        break;
      case TK::softBreak:
        out += " ";
        break;
      case TK::hardBreak:
        out += "<br>";
        break;
    }
  }
  return out;
}

std::string htmlDocument(std::string_view markdown) {
  const auto blocks = DocumentBlock::parse(markdown);
  std::string body;
  // The open lists, outermost first, each with whether an item is open; a
  // quote open at a list depth (the lists open when it began).
  std::vector<OpenHTMLList> stack;
  bool quoteOpen = false;
  std::size_t quoteDepth = 0;
  auto closeLists = [&](std::size_t depth) {
    while (stack.size() > depth) {
      if (stack.back().itemOpen) body += "</li>";
      body += stack.back().ordered ? "</ol>" : "</ul>";
      stack.pop_back();
    }
  };
  auto closeQuote = [&] {
    closeLists(quoteDepth);
    body += "</blockquote>";
    quoteOpen = false;
  };
  for (const auto& b : blocks) {
    // Levels count from zero: a block at level 1 wants two open lists, a block outside lists wants
    // none.
    const std::size_t wanted = b.list ? static_cast<std::size_t>(b.list->level + 1) : 0;
    // The depth the lists stay open to: another list at the block's own
    // level closes the one there.
    std::size_t keep = std::min(stack.size(), wanted);
    // With lists 1 and 2 open, a block of list 3 at level 1 gives wanted 2 and keep 2. The ids
    // differ, so keep drops to 1 and list 3 replaces list 2 inside list 1.
    if (b.list && keep == wanted && stack[keep - 1].id != b.list->id) keep = wanted - 1;
    // This has to come before closeLists(keep): a quote begun inside an item must end before the
    // tags of that item do.
    if (quoteOpen && (!b.quote || keep < quoteDepth)) closeQuote();
    closeLists(keep);
    // Opening the quote ahead of the loop below puts new lists inside it, and quoteDepth counts
    // just the lists that were open before.
    if (b.quote && !quoteOpen) {
      body += "<blockquote>";
      quoteOpen = true;
      quoteDepth = stack.size();
    }
    // Going from no list to level 1 writes ul in the first pass, then li and ul in the second, so
    // the inner list has an item to stand in.
    while (stack.size() < wanted) {
      // A list opened below an item's marker opens in that item.
      if (!stack.empty() && !stack.back().itemOpen) {
        body += "<li>";
        stack.back().itemOpen = true;
      }
      stack.push_back({b.list->id, b.list->ordered, false});
      body += b.list->ordered ? "<ol start=\"" + std::to_string(b.list->start) + "\">" : std::string("<ul>");
    }
    // The flag marks the first block of an item. Later blocks of the item lack it and join the li
    // that is still open.
    if (b.list && b.list->item) {
      if (stack.back().itemOpen) body += "</li>";
      body += "<li>";
      stack.back().itemOpen = true;
    }
    switch (b.kind) {
      case BK::heading: {
        const std::string level = std::to_string(b.level);
        body += "<h" + level + ">" + inlineHTML(b.inlines) + "</h" + level + ">";
        break;
      }
      case BK::paragraph:
        // A tight list's item text stands in its item without a paragraph
        // of its own, an empty item or quote holds nothing.
        if (b.inlines.empty()) break;
        // (a quote within the item holds paragraphs; a list within a quote
        // is tight as it is anywhere).
        if (b.list && b.list->tight && (!b.quote || quoteDepth < wanted)) {
          body += inlineHTML(b.inlines);
        } else {
          body += "<p>" + inlineHTML(b.inlines) + "</p>";
        }
        break;
      case BK::code:
        body += "<pre>" + xmlEscaped(b.text) + "</pre>";
        break;
      case BK::table:
        body += "<table>";
        for (std::size_t r = 0; r < b.rows.size(); ++r) {
          body += "<tr>";
          for (std::size_t c = 0; c < b.rows[r].size(); ++c) {
            // Rows may have more cells than there are alignments; the extra ones get 0, which adds
            // no style attribute.
            const char aligned = c < b.alignments.size() ? b.alignments[c] : 0;
            const std::string style = aligned == 'c'   ? " style=\"text-align:center\""
                                      : aligned == 'r' ? " style=\"text-align:right\""
                                      : aligned == 'l' ? " style=\"text-align:left\""
                                                       : "";
            const std::string tag = r == 0 ? "th" : "td";
            body += "<" + tag + style + ">" + inlineHTML(b.rows[r][c]) + "</" + tag + ">";
          }
          body += "</tr>";
        }
        body += "</table>";
        break;
      case BK::rule:
        body += "<hr>";
        break;
      case BK::pageBreak:
        body += "<div style=\"break-after: page\"></div>";
        break;
    }
  }
  // The quote goes first, as it may hold lists of its own; closeLists(0) then ends those around
  // it.
  if (quoteOpen) closeQuote();
  closeLists(0);
  return std::string(kPrefix) + body + "</body></html>";
}

}  // namespace corvane::office
