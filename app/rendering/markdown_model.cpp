#include "rendering/markdown_model.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include <QQmlEngine>

#include "chatmodel/markdown_block.h"
#include "corvane/core/web_link.h"
#include "chatmodel/notifying_property.h"
#include "rendering/inline_text.h"
#include "rendering/link_policy.h"
#include "rendering/math_renderer.h"
#include "rendering/message_view_model.h"
#include "ui/speed_marks.h"
#include "ui/web_links.h"

namespace corvane::rendering {

namespace {

using chatmodel::MarkdownBlock;
using chatmodel::assignIfChanged;

constexpr double kFormulaSize = 14.0;
// A quote's bar and the space after it.
constexpr int kQuoteIndent = 13;

// A formula's picture from MathRenderer; none while it is still being
// typeset, its key then added to `waiting`: it shows as its LaTeX until
// MathRenderer says it is ready.
auto formulaPictures(bool dark, std::vector<std::string>* waiting) {
  return [dark, waiting](const chatmodel::MathSegment& segment) -> std::optional<FormulaPicture> {
    auto image = MathRenderer::shared().request(segment.value, segment.display, dark, kFormulaSize);
    if (!image) {
      if (waiting) waiting->push_back(MathRenderer::cacheKey(segment.display, kFormulaSize, dark, segment.value));
      return std::nullopt;
    }
    return FormulaPicture{
        "image://" + MathImageProvider::providerName().toStdString() + "/" +
            MathImageProvider::imageId(segment.display, kFormulaSize, dark, segment.value).toStdString(),
        image->width, image->height};
  };
}

// `waiting` collects the keys of the formulas still being typeset.
QVariantMap inlineMap(const std::string& text, bool dark, std::vector<std::string>* waiting) {
  const InlineHtml html = inlineHtml(text, dark, formulaPictures(dark, waiting));
  return {{"html", QString::fromStdString(html.html)}, {"hasDisplayMath", html.hasDisplayMath}};
}

QVariantMap contentMap(const InlineContent& content, bool dark, std::vector<std::string>* waiting) {
  const InlineHtml html = inlineHtml(content, dark, formulaPictures(dark, waiting));
  return {{"html", QString::fromStdString(html.html)}, {"hasDisplayMath", html.hasDisplayMath}};
}

// Header tinted at 10 %, odd rows clear, other even rows at 4 %.
double rowTint(std::size_t row) {
  if (row == 0) return 0.10;
  return row % 2 == 1 ? 0.0 : 0.04;
}

}  // namespace

MarkdownModel::MarkdownModel(QObject* parent) : QObject(parent) {
  connect(&MathRenderer::shared().events(), &FormulaEvents::finished, this, &MarkdownModel::formulaFinished);
}

void MarkdownModel::formulaFinished(const QString& key) {
  const std::string finished = key.toStdString();
  bool affected = false;
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    if (std::find(waiting_[i].begin(), waiting_[i].end(), finished) == waiting_[i].end()) continue;
    stale_[i] = true;
    affected = true;
  }
  if (!affected || rebuildQueued_) return;
  // Formulas of one answer tend to arrive together: one rebuild for them.
  rebuildQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    rebuildQueued_ = false;
    rebuild();
  }, Qt::QueuedConnection);
}

void MarkdownModel::componentComplete() {
  if (app::speedMarksOn()) {
    static std::int64_t made = 0;
    app::speedMark("markdownView", ++made);
  }
  FormulaImages::install(qmlEngine(this));
  // A Markdown view is about to show an answer: the typesetter's process
  // starts now, in parallel, rather than at the answer's first formula.
  MathRenderer::shared().prepare();
}

void MarkdownModel::setSource(const QString& source) {
  if (!answerOf_) assignSource(source);
}

void MarkdownModel::assignSource(const QString& source) {
  if (assignIfChanged(source_, source)) {
    emit sourceChanged();
    rebuild();
  }
}

void MarkdownModel::setAnswerOf(QObject* view) {
  if (answerOf_ == view) return;
  if (answerOf_) disconnect(answerOf_, nullptr, this, nullptr);
  answerOf_ = view;
  if (auto* message = qobject_cast<MessageViewModel*>(view)) {
    connect(message, &MessageViewModel::answerChanged, this, &MarkdownModel::followAnswer);
  }
  emit answerOfChanged();
  followAnswer();
}

void MarkdownModel::followAnswer() {
  if (auto* message = qobject_cast<MessageViewModel*>(answerOf_.data())) assignSource(message->answerMarkdown());
}

void MarkdownModel::setDark(bool dark) {
  if (assignIfChanged(dark_, dark)) {
    emit darkChanged();
    parsed_.clear();  // every block's colours change
    rebuild();
  }
}

void MarkdownModel::setCanOpenFiles(bool can) {
  if (assignIfChanged(canOpenFiles_, can)) emit canOpenFilesChanged();
}

void MarkdownModel::setApprovedFolders(const QStringList& folders) {
  if (assignIfChanged(approvedFolders_, folders)) emit approvedFoldersChanged();
}

void MarkdownModel::rebuild() {
  app::speedMark("markdownRebuild", source_.size());
  // A streamed answer grows at its end: the reader reads again only its
  // last blocks, from `kept` on; `before` gets what stood there.
  const std::string source = source_.toStdString();
  std::vector<AnswerBlock> before;
  std::size_t kept = 0;
  if (auto read = reader_.read(source, parsed_, before)) kept = *read;
  else before = std::exchange(parsed_, splitAnswerBlocks(source));
  const std::vector<AnswerBlock>& parsed = parsed_;
  const auto shown = static_cast<std::size_t>(blocks_.size());
  QVariantList blocks;
  blocks.reserve(static_cast<qsizetype>(parsed.size()));
  std::vector<bool> changed(parsed.size(), true);
  std::vector<std::vector<std::string>> waiting(parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    // A block is kept unless its text changed or a formula it waited for
    // has been typeset since.
    const bool same = i < kept || (i - kept < before.size() && parsed[i] == before[i - kept]);
    if (same && i < shown && i < stale_.size() && !stale_[i]) {
      blocks.push_back(blocks_[static_cast<qsizetype>(i)]);
      waiting[i] = std::move(waiting_[i]);
      changed[i] = false;
    } else {
      blocks.push_back(blockMap(parsed[i], dark_, &waiting[i]));
    }
  }
  waiting_ = std::move(waiting);
  stale_.assign(parsed.size(), false);
  blocks_ = std::move(blocks);
  blockList_.assign(viewRows(changed), changed);
  emit blocksChanged();
}

QVariantList MarkdownModel::viewRows(const std::vector<bool>& changed) {
  const QVariantList& shown = blockList_.rows();
  const auto count = static_cast<std::size_t>(blocks_.size());
  // Lists of blocks that are gone, or no longer tables, go with the frame's
  // end: a view may still hold them until its delegate is let go.
  for (std::size_t i = 0; i < cellLists_.size(); ++i) {
    const bool table = i < count && blocks_[static_cast<qsizetype>(i)].toMap().value("kind") == QLatin1String("table");
    if (cellLists_[i] && !table) {
      cellLists_[i]->deleteLater();
      cellLists_[i].clear();
    }
  }
  cellLists_.resize(count);
  QVariantList rows;
  rows.reserve(blocks_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = static_cast<qsizetype>(i);
    if (!changed[i]) {
      rows.push_back(shown[at]);
      continue;
    }
    QVariantMap row = blocks_[at].toMap();
    if (row.value("kind") != QLatin1String("table")) {
      rows.push_back(row);
      continue;
    }
    if (!cellLists_[i]) cellLists_[i] = new MarkdownCellList(this);
    cellLists_[i]->setCells(row.take("cells").toList());
    // Still told as changed, so the view measures the table again.
    row["cellList"] = QVariant::fromValue<QObject*>(cellLists_[i].data());
    rows.push_back(row);
  }
  return rows;
}

std::vector<AnswerBlock> MarkdownModel::answerBlocks(const std::string& source) {
  if (auto read = readAnswerBlocks(source)) return std::move(*read);
  return splitAnswerBlocks(source);
}

QVariantList MarkdownModel::blocksOf(const QString& source, bool dark) {
  QVariantList list;
  for (const AnswerBlock& block : answerBlocks(source.toStdString())) list.push_back(blockMap(block, dark, nullptr));
  return list;
}

QVariantMap MarkdownModel::blockMap(const AnswerBlock& block, bool dark, std::vector<std::string>* waiting) {
  QVariantMap map = blockMap(block.block, dark, waiting);
  const QString kind = map["kind"].toString();
  // A block inside a list item stands under the item's text (an item draws
  // its own marker's indent), and right of a bar for each quote it lies in;
  // a quote's bar stands where the quote starts. A bar that runs on from
  // the block before covers the gap between them.
  int items = 0;
  int quotes = 0;
  QVariantList bars;
  for (const BlockContainer& container : block.containers) {
    if (container.kind == BlockContainer::Kind::Item) ++items;
    if (container.kind != BlockContainer::Kind::Quote) continue;
    const std::size_t at = static_cast<std::size_t>(quotes);
    const bool runsOn = at < block.quoteRunsOn.size() && block.quoteRunsOn[at];
    bars.push_back(QVariantMap{{"x", (items > 0 ? 18 * items + 4 : 0) + kQuoteIndent * quotes}, {"runsOn", runsOn}});
    ++quotes;
  }
  const int inset = (kind != "listItem" && block.depth > 0 ? 18 * block.depth + 4 : 0) + kQuoteIndent * quotes;
  if (inset > 0) map["inset"] = inset;
  if (!bars.isEmpty()) map["bars"] = bars;
  // Items of one tight list stand close; another list stands apart.
  map["gap"] = block.closeToPrevious ? 4 : 10;
  if (block.task) map["task"] = *block.task ? "done" : "open";
  if (block.inlines.empty()) return map;
  if (kind == "table") {
    QVariantList cells = map["cells"].toList();
    const int columns = map["columns"].toInt();
    for (qsizetype i = 0; i < cells.size() && static_cast<std::size_t>(i) < block.inlines.size(); ++i) {
      QVariantMap cell = cells[i].toMap();
      const QVariantMap read = contentMap(block.inlines[static_cast<std::size_t>(i)], dark, waiting);
      cell["html"] = read["html"];
      cell["hasDisplayMath"] = read["hasDisplayMath"];
      const std::size_t column = columns > 0 ? static_cast<std::size_t>(i % columns) : 0;
      const char align = column < block.alignments.size() ? block.alignments[column] : '\0';
      cell["align"] = align == 'c' ? "center" : align == 'r' ? "right" : "left";
      cells[i] = cell;
    }
    map["cells"] = cells;
  } else if (kind != "code" && kind != "divider") {
    const QVariantMap read = contentMap(block.inlines.front(), dark, waiting);
    map["html"] = read["html"];
    map["hasDisplayMath"] = read["hasDisplayMath"];
  }
  return map;
}

QVariantMap MarkdownModel::blockMap(const MarkdownBlock& block, bool dark) { return blockMap(block, dark, nullptr); }

QVariantMap MarkdownModel::blockMap(const MarkdownBlock& block, bool dark, std::vector<std::string>* waiting) {
  QVariantMap map;
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, MarkdownBlock::Paragraph>) {
          map = inlineMap(value.text, dark, waiting);
          map["kind"] = "paragraph";
        } else if constexpr (std::is_same_v<T, MarkdownBlock::Heading>) {
          map = inlineMap(value.text, dark, waiting);
          map["kind"] = "heading";
          map["level"] = value.level;
          map["fontSize"] = value.level == 1 ? 22 : value.level == 2 ? 19 : 16;
          map["topPadding"] = value.level <= 2 ? 6 : 2;
        } else if constexpr (std::is_same_v<T, MarkdownBlock::Code>) {
          map["kind"] = "code";
          map["language"] = QString::fromStdString(value.language);
          map["code"] = QString::fromStdString(value.code);
        } else if constexpr (std::is_same_v<T, MarkdownBlock::Quote>) {
          map = inlineMap(value.text, dark, waiting);
          map["kind"] = "quote";
        } else if constexpr (std::is_same_v<T, MarkdownBlock::ListItem>) {
          map = inlineMap(value.text, dark, waiting);
          map["kind"] = "listItem";
          map["marker"] = QString::fromStdString(value.marker);
          map["indent"] = 18 * value.level;
        } else if constexpr (std::is_same_v<T, MarkdownBlock::Table>) {
          map["kind"] = "table";
          std::size_t columns = 0;
          for (const auto& row : value.rows) columns = std::max(columns, row.size());
          // The cells in reading order, for one grid: each carries its
          // row's tint and whether its row is the last (the view reads the
          // block as a script value with every token of a streamed table,
          // so nothing is in it twice).
          QVariantList flat;
          for (std::size_t r = 0; r < value.rows.size(); ++r) {
            for (std::size_t c = 0; c < columns; ++c) {
              // A short row leaves its missing cells empty.
              QVariantMap cell = inlineMap(c < value.rows[r].size() ? value.rows[r][c] : std::string(), dark, waiting);
              cell["header"] = r == 0;
              cell["tint"] = rowTint(r);
              cell["lastRow"] = r + 1 == value.rows.size();
              flat.push_back(cell);
            }
          }
          map["cells"] = flat;
          map["columns"] = static_cast<int>(columns);
        } else {
          map["kind"] = "divider";
        }
      },
      block.value);
  return map;
}

void MarkdownBlockList::assign(const QVariantList& blocks, const std::vector<bool>& changed) {
  assignByPosition(blocks, changed);
}

void MarkdownCellList::setCells(const QVariantList& cells) {
  std::vector<bool> changed(static_cast<std::size_t>(cells.size()));
  for (qsizetype i = 0; i < cells.size() && i < rows_.size(); ++i) changed[static_cast<std::size_t>(i)] = rows_[i] != cells[i];
  assignByPosition(cells, changed);
}

void MarkdownModel::activateLink(const QString& url, QObject* from) {
  std::vector<std::filesystem::path> folders;
  for (const QString& folder : approvedFolders_) folders.emplace_back(folder.toStdString());
  const LinkDecision decision = decideLink(url.toStdString(), canOpenFiles_, folders);
  switch (decision.kind) {
    case LinkDecision::Kind::OpenDirectly: {
      // Opened at once only where each link to it shows its own web
      // address; otherwise the window asks first, showing the target.
      const std::vector<std::string> texts = shownTextsOfLink(parsed_, decision.target);
      const bool direct = !texts.empty() && std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return core::opensWithoutAsking(decision.target, text);
      });
      if (direct) {
        opener_->open(QUrl(QString::fromStdString(decision.target)));
      } else {
        (void)app::WebLinks::shared().open(QString::fromStdString(decision.target), QString(), from);
      }
      break;
    }
    case LinkDecision::Kind::OpenWorkspaceFile:
      emit workspaceFileRequested(QString::fromStdString(decision.target));
      break;
    case LinkDecision::Kind::Refuse:
      break;
  }
}

}  // namespace corvane::rendering
