#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/markdown_block.h"
#include "rendering/markdown_document.h"
#include "rendering/url_opener.h"
#include "ui/map_list_model.h"

namespace corvane::rendering {

// The blocks of a MarkdownModel as a list model with the one role
// "modelData" (the block's map). A new source changes only the rows whose
// block changed and adds or drops rows at the end, so the view keeps the
// items of every block before the change: a streamed answer grows at its end
// without its earlier blocks being made again.
class MarkdownBlockList final : public app::MapListModel {
  Q_OBJECT

 public:
  using MapListModel::MapListModel;
  // `changed[i]`: whether row i differs from what it showed.
  void assign(const QVariantList& blocks, const std::vector<bool>& changed);
  const QVariantList& rows() const { return rows_; }
};

// The cells of a table block (its "cells", in reading order) for the
// table's grid. A new list updates the cells that changed and adds or drops
// cells at the end: a table streaming in keeps the cells it shows and makes
// only the new ones, instead of every cell for every token.
class MarkdownCellList : public app::MapListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList cells READ cells WRITE setCells)

 public:
  using MapListModel::MapListModel;
  const QVariantList& cells() const { return rows_; }
  void setCells(const QVariantList& cells);
};

// What MarkdownView draws: the blocks of `source` from the chat model's
// block splitter, each with its inline text as rich text, and the handling
// of the links in it (see link_policy.h). Recomputed whenever the source or
// the colour scheme changes; a block keeps its position, so its view stays.
class MarkdownModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  // A message view (MessageViewModel) whose answer is the source instead:
  // followed here, so a long streamed answer never passes through the
  // script engine with every token (its strings would drive the collector).
  Q_PROPERTY(QObject* answerOf READ answerOf WRITE setAnswerOf NOTIFY answerOfChanged)
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
  Q_PROPERTY(bool canOpenFiles READ canOpenFiles WRITE setCanOpenFiles NOTIFY canOpenFilesChanged)
  Q_PROPERTY(QStringList approvedFolders READ approvedFolders WRITE setApprovedFolders NOTIFY approvedFoldersChanged)
  Q_PROPERTY(QVariantList blocks READ blocks NOTIFY blocksChanged)
  // The same blocks as the view's list model (updated row by row), but for
  // a table's cells: in place of "cells" its row has "cellList", a
  // MarkdownCellList the model keeps for the table and updates cell by
  // cell. A token of a streamed table so reaches the view as the cells that
  // changed, not as the whole table made a script value again.
  Q_PROPERTY(QAbstractListModel* blockList READ blockList CONSTANT)

 public:
  explicit MarkdownModel(QObject* parent = nullptr);

  QString source() const { return source_; }
  // Ignored while the model follows a message view's answer.
  void setSource(const QString& source);
  QObject* answerOf() const { return answerOf_; }
  void setAnswerOf(QObject* view);
  bool dark() const { return dark_; }
  void setDark(bool dark);
  bool canOpenFiles() const { return canOpenFiles_; }
  void setCanOpenFiles(bool can);
  QStringList approvedFolders() const { return approvedFolders_; }
  void setApprovedFolders(const QStringList& folders);
  QVariantList blocks() const { return blocks_; }
  QAbstractListModel* blockList() { return &blockList_; }

  void classBegin() override {}
  // Installs the formula image provider in the view's engine.
  void componentComplete() override;

  void setUrlOpener(UrlOpener* opener) { opener_ = opener ? opener : &UrlOpener::system(); }

  // A link the user activated in one of the inline texts.
  Q_INVOKABLE void activateLink(const QString& url, QObject* from);
  Q_INVOKABLE void activateLink(const QString& url) { activateLink(url, nullptr); }

  // The blocks of a text as the view reads them (also for tests).
  static QVariantList blocksOf(const QString& source, bool dark);
  static QVariantMap blockMap(const chatmodel::MarkdownBlock& block, bool dark);
  // Also adds to `waiting` the keys of its formulas still being typeset.
  static QVariantMap blockMap(const chatmodel::MarkdownBlock& block, bool dark, std::vector<std::string>* waiting);
  static QVariantMap blockMap(const AnswerBlock& block, bool dark, std::vector<std::string>* waiting);
  // The blocks of an answer: read in full by cmark-gfm, or split by lines
  // when it cannot be loaded.
  static std::vector<AnswerBlock> answerBlocks(const std::string& source);

 Q_SIGNALS:
  void sourceChanged();
  void answerOfChanged();
  void darkChanged();
  void canOpenFilesChanged();
  void approvedFoldersChanged();
  void blocksChanged();
  // A file of an approved folder; `path` is its canonical path.
  void workspaceFileRequested(const QString& path);

 private:
  void rebuild();
  // The rows of blockList_ for blocks_ (see blockList).
  QVariantList viewRows(const std::vector<bool>& changed);
  void assignSource(const QString& source);
  void followAnswer();
  void formulaFinished(const QString& key);

  QString source_;
  QPointer<QObject> answerOf_;
  bool dark_ = false;
  bool canOpenFiles_ = false;
  QStringList approvedFolders_;
  QVariantList blocks_;
  // The parsed blocks behind blocks_, so a new source converts (inline rich
  // text, formulas) only the blocks that differ.
  std::vector<AnswerBlock> parsed_;
  AnswerReader reader_;
  MarkdownBlockList blockList_;
  // Per block: the cells of a table block (null for other kinds).
  std::vector<QPointer<MarkdownCellList>> cellLists_;
  // Per block: the formulas it shows as LaTeX until they are typeset, and
  // whether one of them has been since (the block is converted again).
  std::vector<std::vector<std::string>> waiting_;
  std::vector<bool> stale_;
  bool rebuildQueued_ = false;
  UrlOpener* opener_ = &UrlOpener::system();
};

}  // namespace corvane::rendering
