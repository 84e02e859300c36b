/*
 * Turns Markdown text into a tree of MarkdownNode values by walking cmark's parse with its enter
 * and exit events. readMarkdownTree keeps two stacks in step during the walk: the nodes being
 * filled, and whether each entered container got a node. cmarkNodeKind sorts each cmark node,
 * plainNode copies its fields, and the children are added as later events arrive. Apart from this
 * walk, codeLanguage picks the language word out of a code block's info text.
 */
#include "corvane/core/markdown_tree.h"

#include <cstdint>
#include <cstring>

#include "corvane/core/cmark_library.h"

namespace corvane::core {
namespace {

using Kind = MarkdownNode::Kind;

// The node's kind; none for a kind the readers do not know (its children
// then lie in its parent).
std::optional<Kind> cmarkNodeKind(const CmarkLibrary& c, cmark_node* node) {
  switch (c.nodeGetType(node)) {
    case CMARK_NODE_DOCUMENT: return Kind::Document;
    case CMARK_NODE_BLOCK_QUOTE: return Kind::Quote;
    case CMARK_NODE_LIST: return Kind::List;
    case CMARK_NODE_ITEM: return Kind::Item;
    case CMARK_NODE_PARAGRAPH: return Kind::Paragraph;
    case CMARK_NODE_HEADING: return Kind::Heading;
    case CMARK_NODE_CODE_BLOCK: return Kind::Code;
    case CMARK_NODE_HTML_BLOCK: return Kind::Html;
    case CMARK_NODE_THEMATIC_BREAK: return Kind::Rule;
    case CMARK_NODE_TEXT: return Kind::Text;
    case CMARK_NODE_SOFTBREAK: return Kind::SoftBreak;
    case CMARK_NODE_LINEBREAK: return Kind::LineBreak;
    case CMARK_NODE_CODE: return Kind::InlineCode;
    case CMARK_NODE_HTML_INLINE: return Kind::InlineHtml;
    case CMARK_NODE_EMPH: return Kind::Emphasis;
    case CMARK_NODE_STRONG: return Kind::Strong;
    case CMARK_NODE_LINK: return Kind::Link;
    case CMARK_NODE_IMAGE: return Kind::Image;
    default: break;
  }
  // Extension nodes get their type numbers when the extension is registered, so there is no
  // constant for the switch and the type name has to tell them apart.
  const char* name = c.nodeGetTypeString(node);
  if (!name) return std::nullopt;
  if (std::strcmp(name, "table") == 0) return Kind::Table;
  // Header and body rows share one kind; plainNode reads the name again to set the header flag.
  if (std::strcmp(name, "table_header") == 0 || std::strcmp(name, "table_row") == 0) return Kind::TableRow;
  if (std::strcmp(name, "table_cell") == 0) return Kind::TableCell;
  if (std::strcmp(name, "strikethrough") == 0) return Kind::Strikethrough;
  return std::nullopt;
}

// Nodes the iterator enters only (no exit event).
bool isLeafNode(Kind kind) {
  // A container kind listed here would get no entry in the walk's stack, and its exit would then
  // pop the entry of an outer node.
  switch (kind) {
    case Kind::Code:
    case Kind::Html:
    case Kind::Rule:
    case Kind::Text:
    case Kind::SoftBreak:
    case Kind::LineBreak:
    case Kind::InlineCode:
    case Kind::InlineHtml: return true;
    default: return false;
  }
}

// Building a std::string from a null pointer is undefined, so a missing value becomes an empty
// string.
std::string cmarkText(const char* value) { return value ? value : ""; }

// Fills only the fields that belong to the kind and leaves the rest at their defaults. The
// children stay empty here, since the walk adds them.
MarkdownNode plainNode(const CmarkLibrary& c, cmark_node* node, Kind kind) {
  MarkdownNode out;
  out.kind = kind;
  switch (kind) {
    case Kind::Code:
      out.info = cmarkText(c.nodeGetFenceInfo(node));
      {
        int length = 0, offset = 0;
        char character = 0;
        out.fenced = c.nodeGetFenced(node, &length, &offset, &character) != 0;
      }
      out.literal = cmarkText(c.nodeGetLiteral(node));
      break;
    case Kind::Html:
    case Kind::Text:
    case Kind::InlineCode:
    case Kind::InlineHtml: out.literal = cmarkText(c.nodeGetLiteral(node)); break;
    case Kind::Heading: out.level = c.nodeGetHeadingLevel(node); break;
    case Kind::List:
      out.ordered = c.nodeGetListType(node) == CMARK_ORDERED_LIST;
      out.start = out.ordered ? c.nodeGetListStart(node) : 1;
      out.parenDelimiter = c.nodeGetListDelim(node) == CMARK_PAREN_DELIM;
      out.tight = c.nodeGetListTight(node) != 0;
      break;
    case Kind::Item:
      // The task list extension renames an item with a checkbox to "tasklist". An ordinary item
      // keeps the default task value.
      if (const char* name = c.nodeGetTypeString(node); name && std::strcmp(name, "tasklist") == 0)
        out.task = c.tasklistItemChecked(node);
      break;
    case Kind::Link:
    case Kind::Image:
      out.url = cmarkText(c.nodeGetUrl(node));
      out.title = cmarkText(c.nodeGetTitle(node));
      break;
    case Kind::Table: {
      const std::uint16_t columns = c.tableColumns(node);
      const std::uint8_t* aligned = c.tableAlignments(node);
      for (std::uint16_t k = 0; k < columns; ++k) {
        // There is one byte per column. Whatever is not l, c or r, or a null array, becomes zero,
        // so the list still has one entry for each column.
        const char a = aligned ? static_cast<char>(aligned[k]) : '\0';
        out.alignments.push_back(a == 'l' || a == 'c' || a == 'r' ? a : '\0');
      }
      break;
    }
    case Kind::TableRow: {
      const char* name = c.nodeGetTypeString(node);
      out.header = name && std::strcmp(name, "table_header") == 0;
      break;
    }
    default: break;
  }
  return out;
}

}  // namespace

MarkdownNode readMarkdownTree(std::string_view markdown) {
  const CmarkLibrary& c = cmarkLibrary();
  MarkdownNode root;
  const CmarkDocument document = parseCmark(markdown);
  if (!document) return root;
  // The nodes being filled, innermost last, and per entered container
  // whether it has a node of its own there.
  std::vector<MarkdownNode*> open{&root};
  std::vector<bool> pushed;
  cmark_iter* iter = c.iterNew(document.get());
  bool first = true;
  for (cmark_event_type event; (event = c.iterNext(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = c.iterGetNode(iter);
    // The document is the root itself and gets no entry in pushed, which is why its exit finds
    // that stack empty.
    if (first) {  // the document itself
      first = false;
      continue;
    }
    if (event == CMARK_EVENT_EXIT) {
      if (pushed.empty()) continue;  // the document's own exit
      // A container without a node of its own left open as it was, so only its pushed entry goes.
      if (pushed.back()) open.pop_back();
      pushed.pop_back();
      continue;
    }
    const std::optional<Kind> kind = cmarkNodeKind(c, node);
    if (kind && isLeafNode(*kind)) {
      open.back()->children.push_back(plainNode(c, node, *kind));
      continue;
    }
    // Beyond the depth limit quotes, lists and inline spans give no nodes of
    // their own; the blocks of text (and a created list's items) always do.
    const bool nestable = kind == Kind::Quote || kind == Kind::List || kind == Kind::Emphasis ||
                          kind == Kind::Strong || kind == Kind::Strikethrough || kind == Kind::Link ||
                          kind == Kind::Image || (kind == Kind::Item && open.back()->kind != Kind::List);
    // The size of open counts the root. With a limit of 3, three nested quotes get nodes and open
    // grows to 4; a fourth gets none, and its paragraphs go to the third.
    const bool own = kind.has_value() && (!nestable || open.size() <= kMaxMarkdownDepth);
    if (own) {
      open.back()->children.push_back(plainNode(c, node, *kind));
      // The pointer stays valid because children are added only to the innermost open node: the
      // vector that holds this node cannot grow until the node is popped.
      open.push_back(&open.back()->children.back());
    }
    pushed.push_back(own);
  }
  c.iterFree(iter);
  return root;
}

// For "  cpp title=x" begin is 2 and end is 5, which gives "cpp". Blank text gives an empty
// string.
std::string codeLanguage(std::string_view info) {
  const std::size_t begin = info.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = info.find_first_of(" \t", begin);
  return std::string(info.substr(begin, end == std::string_view::npos ? end : end - begin));
}

}  // namespace corvane::core
