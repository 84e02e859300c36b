#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/source_usage.h"
#include "rendering/prompt_attachment.h"

namespace corvane::rendering {

// The sources sheet of an answer: its web pages (a URL that does not parse
// gives no row) and the files of its prompt; and the summary of how much of
// each source document the run read.
class SourcesModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList webRows READ webRows NOTIFY changed)
  Q_PROPERTY(QVariantList fileRows READ fileRows NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QString warningLine READ warningLine NOTIFY changed)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString webHeader READ webHeader CONSTANT)
  Q_PROPERTY(QString filesHeader READ filesHeader CONSTANT)
  Q_PROPERTY(QString closeText READ closeText CONSTANT)
  Q_PROPERTY(QString copyText READ copyText CONSTANT)
  Q_PROPERTY(QString usageTitle READ usageTitle CONSTANT)

 public:
  explicit SourcesModel(QObject* parent = nullptr);

  void setSources(std::vector<std::string> urls, std::vector<PromptAttachment> files);
  void setUsage(std::vector<chatmodel::SourceUsage> usage, std::vector<chatmodel::SourceWarningFile> warning);

  QVariantList webRows() const;
  QVariantList fileRows() const;
  QVariantList chips() const;
  QString warningLine() const;
  QString title() const;
  QString webHeader() const;
  QString filesHeader() const;
  QString closeText() const;
  QString copyText() const;
  QString usageTitle() const;

  // A listed address: the question before it opens (app::WebLinks::open
  // with no shown text) shows over the window of `from`.
  Q_INVOKABLE void openUrl(const QString& text, QObject* from = nullptr);
  // Exactly the URL text as listed.
  Q_INVOKABLE void copyUrl(const QString& text);

 Q_SIGNALS:
  void changed();

 private:
  std::vector<std::string> urls_;
  std::vector<PromptAttachment> files_;
  std::vector<chatmodel::SourceUsage> usage_;
  std::vector<chatmodel::SourceWarningFile> warning_;
};

// The chip symbol of a usage kind.
std::string sourceUsageSymbol(chatmodel::SourceUsage::Kind kind);

// "a.pdf (<reason text>), b.docx (<reason text>)" in the warning text.
std::string sourceWarningLine(const std::vector<chatmodel::SourceWarningFile>& warning,
                              const chatmodel::TextSource& texts = chatmodel::TextSource::shared());

}  // namespace corvane::rendering
