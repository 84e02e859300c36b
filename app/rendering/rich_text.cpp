/*
 * Turns an answer's Markdown into a flat list of styled runs and writes those out as plain text,
 * as HTML and, together with richRtf, onto the clipboard. markdownRichText reads a syntax tree and
 * RichConverter walks it depth first, so the writers see only runs and no Markdown. A run with
 * styled set to false marks the step from one block to the next, and the HTML and RTF writers
 * treat it as a break rather than as text.
 */
#include "rendering/rich_text.h"

#include <algorithm>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <cstdio>

#include "corvane/core/shared_library.h"
#include "corvane/core/web_link.h"
#include "corvane/core/markdown_tree.h"
#include "rendering/inline_markdown.h"
#include "rendering/rtf_writer.h"

namespace corvane::rendering {

namespace {

using core::MarkdownNode;
using NodeKind = core::MarkdownNode::Kind;

// Levels outside 1 to 6 are clamped, so 0 gives 22. Levels 5 and 6 get the standard size and stand
// out only by the bold that block() adds.
double headingSize(int level) {
  switch (std::clamp(level, 1, 6)) {
    case 1: return 22;
    case 2: return 18;
    case 3: return 15;
    case 4: return 14;
    default: return 13;
  }
}

// Walks the Markdown tree into runs: one line feed between blocks, each
// list item's marker once, before its first block (an empty item is its
// marker alone; an item that starts with another item carries both).
class RichConverter {
 public:
  std::vector<RichRun> runs;

  void children(const MarkdownNode& parent) {
    for (const MarkdownNode& child : parent.children) block(child);
  }

 private:
  std::string marker_;  // the markers still to be written
  // True once the current block has written something. A block sets it back to false at its end,
  // which makes the next write() start with a line feed.
  bool inBlock_ = false;

  void block(const MarkdownNode& node) {
    RichRun style;
    switch (node.kind) {
      case NodeKind::Heading:
        style.pointSize = headingSize(node.level);
        style.bold = true;
        [[fallthrough]];
      case NodeKind::Paragraph:
      // Each cell is a block of its own, so the cells of one table row are separated by line
      // feeds.
      case NodeKind::TableCell:
        inlines(node, style);
        inBlock_ = false;
        break;
      case NodeKind::Code:
      case NodeKind::Html: {
        std::string code = node.literal;
        if (!code.empty() && code.back() == '\n') code.pop_back();
        if (node.kind == NodeKind::Code) {
          style.pointSize = RichRun::kStandardSize - 1;
          style.monospace = true;
        }
        write(std::move(code), style);
        inBlock_ = false;
        break;
      }
      case NodeKind::List: {
        int ordinal = node.start;
        for (const MarkdownNode& item : node.children) {
          // Remembers the length of the markers still owed by outer items. When an item opens with
          // a numbered list, "• " is still waiting as "1. " is added, and the first text comes out
          // as "• 1. a".
          const std::size_t before = marker_.size();
          marker_ += node.ordered ? std::to_string(ordinal++) + ". " : std::string("\u2022 ");
          if (item.task) marker_ += *item.task ? "\u2611 " : "\u2610 ";
          children(item);
          // An item without text is still an item: its marker alone.
          if (marker_.size() > before) {
            std::string alone = marker_;
            while (!alone.empty() && alone.back() == ' ') alone.pop_back();
            // write() puts marker_ in front of a block's first text, so it is cleared beforehand;
            // otherwise the marker would appear twice.
            marker_.clear();
            write(std::move(alone), RichRun{});
            inBlock_ = false;
          }
          // Written text empties marker_, which may then be shorter than before; the min keeps
          // resize() from padding it with null characters.
          marker_.resize(std::min(marker_.size(), before));
        }
        break;
      }
      default: children(node); break;
    }
  }

  void inlines(const MarkdownNode& parent, const RichRun& style) {
    for (const MarkdownNode& node : parent.children) {
      RichRun inner = style;
      switch (node.kind) {
        case NodeKind::Text:
        case NodeKind::InlineHtml: write(node.literal, style); break;
        case NodeKind::InlineCode:
          inner.monospace = true;
          inner.bold = false;
          inner.italic = false;
          write(node.literal, inner);
          break;
        case NodeKind::SoftBreak: write(" ", style); break;
        // Stays inside a styled run, unlike the separator made in write(), so a line break within
        // a block can be told from a new block.
        case NodeKind::LineBreak: write("\n", style); break;
        case NodeKind::Strong:
          inner.bold = true;
          inlines(node, inner);
          break;
        case NodeKind::Emphasis:
          inner.italic = true;
          inlines(node, inner);
          break;
        case NodeKind::Strikethrough:
          inner.strike = true;
          inlines(node, inner);
          break;
        case NodeKind::Link:
          inner.link = node.url;
          inlines(node, inner);
          break;
        default: inlines(node, inner); break;
      }
    }
  }

  // Empty text is ignored, so it neither uses up a waiting marker nor adds a line feed. The marker
  // joins the first run and takes its style: "- **a**" becomes one bold run "• a".
  void write(std::string text, const RichRun& style) {
    if (text.empty()) return;
    if (!inBlock_ && !runs.empty()) {
      RichRun lineFeed;
      lineFeed.text = "\n";
      lineFeed.styled = false;
      runs.push_back(lineFeed);
    }
    RichRun run = style;
    if (!inBlock_) {
      run.text = marker_ + text;
      marker_.clear();
    } else {
      run.text = std::move(text);
    }
    inBlock_ = true;
    runs.push_back(std::move(run));
  }
};

}  // namespace

std::vector<RichRun> markdownRichText(std::string_view markdown) {
  if (markdown.empty()) return {};
  // Without cmark-gfm the answer is its text as written: copying still
  // gives the whole answer, read aloud reads it.
  MarkdownNode document;
  try {
    document = core::readMarkdownTree(markdown);
  } catch (const core::LibraryUnavailable& e) {
    // The initialiser of a local static runs once, so only the first failure is printed, however
    // often conversion is tried.
    static const bool said = [&e] {
      std::fprintf(stderr, "corvane: Markdown is kept as plain text: %s\n", e.what());
      return true;
    }();
    (void)said;
    RichRun asWritten;
    asWritten.text = std::string(markdown);
    return {asWritten};
  }
  RichConverter converter;
  converter.children(document);
  return std::move(converter.runs);
}

// Includes the list markers and the line feeds between blocks, so changing either in RichConverter
// shifts character positions counted on this text.
std::string richPlainText(const std::vector<RichRun>& runs) {
  std::string text;
  for (const RichRun& run : runs) text += run.text;
  return text;
}

std::string richHtml(const std::vector<RichRun>& runs) {
  // pre-wrap keeps the spaces and line feeds inside runs, which HTML would otherwise collapse.
  std::string html = "<html><body><div style=\"white-space: pre-wrap;\">";
  for (const RichRun& run : runs) {
    if (!run.styled) {
      html += "<br/>";
      continue;
    }
    std::string style = "font-size:" + std::to_string(static_cast<int>(run.pointSize)) + "pt;";
    if (run.bold) style += "font-weight:bold;";
    if (run.italic) style += "font-style:italic;";
    if (run.strike) style += "text-decoration:line-through;";
    if (run.monospace) style += "font-family:monospace;";
    std::string piece = "<span style=\"" + style + "\">" + escapeHtml(run.text) + "</span>";
    // Pasted elsewhere, only a web or mail link may stay a link.
    if (core::isWebLink(run.link)) piece = "<a href=\"" + escapeHtml(run.link) + "\">" + piece + "</a>";
    html += piece;
  }
  html += "</div></body></html>";
  return html;
}

void copyMarkdownToClipboard(const QString& markdown) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // Created without a parent: setMimeData() below hands it to the clipboard, which then owns it.
  auto* data = new QMimeData;
  data->setText(markdown);
  const std::vector<RichRun> runs = markdownRichText(markdown.toStdString());
  data->setHtml(QString::fromStdString(richHtml(runs)));
  // Word processors paste RTF; both names are in use for it.
  const QByteArray rtf = QByteArray::fromStdString(richRtf(runs));
  data->setData(QStringLiteral("text/rtf"), rtf);
  data->setData(QStringLiteral("application/rtf"), rtf);
  clipboard->setMimeData(data);
}

}  // namespace corvane::rendering
