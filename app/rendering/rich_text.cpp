#include "rendering/rich_text.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <cstdio>

#include "corvane/core/shared_library.h"
#include "corvane/core/web_link.h"
#include "corvane/core/cmark_library.h"
#include "rendering/inline_markdown.h"
#include "rendering/rtf_writer.h"

namespace corvane::rendering {

namespace {

using core::CmarkLibrary;
using core::cmarkLibrary;

bool isBlock(const CmarkLibrary& c, cmark_node* node) {
  const cmark_node_type type = c.nodeGetType(node);
  if (type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING || type == CMARK_NODE_CODE_BLOCK ||
      type == CMARK_NODE_HTML_BLOCK)
    return true;
  const char* name = c.nodeGetTypeString(node);
  return name && std::strcmp(name, "table_cell") == 0;
}

double headingSize(int level) {
  switch (std::clamp(level, 1, 6)) {
    case 1: return 22;
    case 2: return 18;
    case 3: return 15;
    case 4: return 14;
    default: return 13;
  }
}

class Converter {
 public:
  explicit Converter(const CmarkLibrary& c) : c_(c) {}

  std::vector<RichRun> runs;

  void text(cmark_node* node, std::string content) {
    if (content.empty()) return;
    // The innermost block is the run's identity; its ancestors give the font
    // and the list marker.
    cmark_node* block = node;
    while (block && !isBlock(c_, block)) block = c_.nodeParent(block);
    RichRun run;
    run.text = std::move(content);
    std::string prefix;
    const bool newBlock = block != nullptr && (suppress_ || block != previous_);
    bool headingOrCodeSeen = false;
    for (cmark_node* part = block; part; part = c_.nodeParent(part)) {
      const cmark_node_type type = c_.nodeGetType(part);
      if (!headingOrCodeSeen && type == CMARK_NODE_HEADING) {
        run.pointSize = headingSize(c_.nodeGetHeadingLevel(part));
        run.bold = true;
        headingOrCodeSeen = true;
      } else if (!headingOrCodeSeen && type == CMARK_NODE_CODE_BLOCK) {
        run.pointSize = RichRun::kStandardSize - 1;
        run.monospace = true;
        headingOrCodeSeen = true;
      } else if (type == CMARK_NODE_ITEM && newBlock && prefix.empty()) {
        cmark_node* list = c_.nodeParent(part);
        if (list && c_.nodeGetListType(list) == CMARK_ORDERED_LIST) {
          int ordinal = c_.nodeGetListStart(list);
          for (cmark_node* sibling = c_.nodePrevious(part); sibling; sibling = c_.nodePrevious(sibling)) ++ordinal;
          prefix = std::to_string(ordinal) + ". ";
        } else {
          prefix = "\u2022 ";
        }
      }
    }
    for (cmark_node* inl = c_.nodeParent(node); inl && inl != block; inl = c_.nodeParent(inl)) {
      const cmark_node_type type = c_.nodeGetType(inl);
      if (type == CMARK_NODE_STRONG) run.bold = true;
      if (type == CMARK_NODE_EMPH) run.italic = true;
      if (const char* name = c_.nodeGetTypeString(inl); name && std::strcmp(name, "strikethrough") == 0) run.strike = true;
      if (type == CMARK_NODE_LINK && run.link.empty()) {
        const char* url = c_.nodeGetUrl(inl);
        run.link = url ? url : "";
      }
    }
    if (c_.nodeGetType(node) == CMARK_NODE_CODE) {
      run.monospace = true;
      run.bold = false;
      run.italic = false;
    }
    if (!suppress_ && (block == nullptr || block != previous_)) {
      RichRun lineFeed;
      lineFeed.text = "\n";
      lineFeed.styled = false;
      runs.push_back(lineFeed);
    }
    run.text = prefix + run.text;
    runs.push_back(std::move(run));
    previous_ = block;
    suppress_ = block == nullptr;
  }

 private:
  const CmarkLibrary& c_;
  cmark_node* previous_ = nullptr;
  bool suppress_ = true;
};

}  // namespace

std::vector<RichRun> markdownRichText(std::string_view markdown) {
  if (markdown.empty()) return {};
  // Without cmark-gfm the answer is its text as written, as when it cannot
  // be parsed: copying still gives the whole answer, read aloud reads it.
  const CmarkLibrary* loaded = nullptr;
  try {
    loaded = &cmarkLibrary();
  } catch (const core::LibraryUnavailable& e) {
    static const bool said = [&e] {
      std::fprintf(stderr, "corvane: Markdown is kept as plain text: %s\n", e.what());
      return true;
    }();
    (void)said;
    RichRun asWritten;
    asWritten.text = std::string(markdown);
    return {asWritten};
  }
  const CmarkLibrary& c = *loaded;
  const core::CmarkDocument document = core::parseCmark(markdown);
  if (!document) return {RichRun{std::string(markdown), RichRun::kStandardSize, false, false, false, "", false, false}};

  Converter converter(c);
  cmark_iter* iterator = c.iterNew(document.get());
  for (cmark_event_type event; (event = c.iterNext(iterator)) != CMARK_EVENT_DONE;) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = c.iterGetNode(iterator);
    const cmark_node_type type = c.nodeGetType(node);
    const char* literal = c.nodeGetLiteral(node);
    if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_HTML_INLINE) {
      converter.text(node, literal ? literal : "");
    } else if (type == CMARK_NODE_CODE_BLOCK || type == CMARK_NODE_HTML_BLOCK) {
      std::string code = literal ? literal : "";
      if (!code.empty() && code.back() == '\n') code.pop_back();
      converter.text(node, code);
    } else if (type == CMARK_NODE_SOFTBREAK) {
      converter.text(node, " ");
    } else if (type == CMARK_NODE_LINEBREAK) {
      converter.text(node, "\n");
    }
  }
  c.iterFree(iterator);
  return std::move(converter.runs);
}

std::string richPlainText(const std::vector<RichRun>& runs) {
  std::string text;
  for (const RichRun& run : runs) text += run.text;
  return text;
}

std::string richHtml(const std::vector<RichRun>& runs) {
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
