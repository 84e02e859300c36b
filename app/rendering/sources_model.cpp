/*
 * Supplies a Qt view with the sources of an answer: cited links, attached files, usage chips and a
 * warning line. The two setters replace the stored lists and emit changed(); the row getters build
 * their result from those lists at each call, so no rows are kept. openUrl and copyUrl work on the
 * text handed to them and do not look at the stored lists.
 */
#include "rendering/sources_model.h"

#include <cctype>

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include "rendering/ui_text.h"
#include "ui/web_links.h"

namespace corvane::rendering {

namespace {

std::string upper(std::string value) {
  // The cast to unsigned char is needed because toupper() is undefined for most negative values,
  // which bytes of non-ASCII text can be where char is signed.
  for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return value;
}

}  // namespace

// Joins the files as "name (reason)" with commas and puts them into the WARNING text. An empty
// list would still ask for that sentence, so warningLine() checks for it first.
std::string sourceWarningLine(const std::vector<chatmodel::SourceWarningFile>& warning,
                              const chatmodel::TextSource& texts) {
  std::string files;
  for (const auto& file : warning) {
    if (!files.empty()) files += ", ";
    const std::string key = "MESSAGE.SOURCE_USAGE.REASON_" + upper(file.reason);
    std::string reason = texts.text(key);
    // The reason codes come with the data; one the catalogues do not know yet
    // is shown as the code itself, in words, rather than as a raw key.
    if (reason == key) {
      // Getting the key itself back is read as having no translation. A reason "TOO_OLD" without
      // an entry is then shown as "too old".
      reason = file.reason;
      for (char& c : reason) c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    files += file.name + " (" + reason + ")";
  }
  return texts.text("MESSAGE.SOURCE_USAGE.WARNING", {{"files", files}});
}

std::string sourceUsageSymbol(chatmodel::SourceUsage::Kind kind) {
  using Kind = chatmodel::SourceUsage::Kind;
  switch (kind) {
    case Kind::volledig: return "doc.text";
    case Kind::selectie: return "text.line.first.and.arrowtriangle.forward";
    case Kind::samenvatting: return "text.alignleft";
    case Kind::onvolledig: return "exclamationmark.triangle";
    case Kind::niet_gelezen: return "eye.slash";
  }
  return "doc.text";
}

SourcesModel::SourcesModel(QObject* parent) : QObject(parent) {}

void SourcesModel::setSources(std::vector<std::string> urls, std::vector<PromptAttachment> files) {
  urls_ = std::move(urls);
  files_ = std::move(files);
  // Emitted after both lists are in place, so a listener that reads back at once sees links and
  // files that belong together.
  emit changed();
}

void SourcesModel::setUsage(std::vector<chatmodel::SourceUsage> usage, std::vector<chatmodel::SourceWarningFile> warning) {
  usage_ = std::move(usage);
  warning_ = std::move(warning);
  emit changed();
}

QVariantList SourcesModel::webRows() const {
  QVariantList rows;
  for (const std::string& raw : urls_) {
    const QString textForm = QString::fromStdString(raw);
    const QUrl url(textForm, QUrl::StrictMode);
    // Text that does not parse strictly is skipped, so there can be fewer rows than entries in
    // urls_.
    if (!url.isValid() || url.isEmpty()) continue;
    // FullyEncoded gives an internationalised host in its xn-- form. A link without a host, such
    // as a mailto link, shows its whole text instead.
    const QString host = url.host(QUrl::FullyEncoded);
    rows.push_back(QVariantMap{{"url", textForm}, {"host", host.isEmpty() ? textForm : host}});
  }
  return rows;
}

QVariantList SourcesModel::fileRows() const {
  QVariantList rows;
  for (const auto& file : files_) {
    rows.push_back(QVariantMap{{"id", QString::fromStdString(file.id)},
                               {"name", QString::fromStdString(file.name)},
                               {"symbol", QString::fromStdString(fileSymbolName(file.name))}});
  }
  return rows;
}

QVariantList SourcesModel::chips() const {
  QVariantList chips;
  for (const auto& entry : usage_) {
    chips.push_back(QVariantMap{{"id", QString::fromStdString(entry.id)},
                                {"symbol", QString::fromStdString(sourceUsageSymbol(entry.kind))},
                                {"label", QString::fromStdString(entry.summary())},
                                {"help", QString::fromStdString(entry.explanation())}});
  }
  return chips;
}

QString SourcesModel::warningLine() const {
  return warning_.empty() ? QString() : QString::fromStdString(sourceWarningLine(warning_));
}

QString SourcesModel::title() const { return text("PENDING_MESSAGE.SOURCES"); }
QString SourcesModel::webHeader() const { return text("NATIVE.CHAT.SOURCES_WEB"); }
QString SourcesModel::filesHeader() const { return text("SHARED.SIDENAV.FILES"); }
QString SourcesModel::closeText() const { return text("COMMON.CLOSE"); }
QString SourcesModel::copyText() const { return text("MESSAGE.COPY"); }
QString SourcesModel::usageTitle() const { return text("MESSAGE.SOURCE_USAGE.TITLE"); }

void SourcesModel::openUrl(const QString& textForm, QObject* from) {
  // The list holds what the model cited, shown shortened: only a web or
  // mail link opens, and only once the user has seen its whole address.
  (void)app::WebLinks::shared().open(textForm, QString(), from);
}

// Copies the text exactly as handed in, so a view has to pass a row's url and not its host.
void SourcesModel::copyUrl(const QString& textForm) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(textForm);
}

}  // namespace corvane::rendering
