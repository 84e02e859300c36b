/*
 * Puts a code block on the clipboard and keeps the copied flag that the button's title and icon
 * follow through copiedChanged. The flag falls back through a replaceable scheduler, by default a
 * Qt timer.
 */
#include "rendering/code_block_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "chatmodel/notifying_property.h"
#include "chatmodel/text_source.h"
#include "rendering/inline_markdown.h"

namespace corvane::rendering {

CodeBlockModel::CodeBlockModel(QObject* parent) : QObject(parent) {
  // With the model as its context, the timer drops the action when the model is destroyed first.
  scheduler_ = [this](int milliseconds, std::function<void()> action) {
    QTimer::singleShot(milliseconds, this, std::move(action));
  };
}

void CodeBlockModel::setLanguage(const QString& language) {
  if (chatmodel::assignIfChanged(language_, language)) emit languageChanged();
}

void CodeBlockModel::setCode(const QString& code) {
  if (chatmodel::assignIfChanged(code_, code)) emit codeChanged();
}

QString CodeBlockModel::copyTitle() const {
  return QString::fromStdString(
      chatmodel::TextSource::shared().text(copied_ ? "APP_MESSAGES.M_C3103636B4EB" : "MESSAGE.COPY"));
}

QString CodeBlockModel::copyHelp() const {
  return QString::fromStdString(chatmodel::TextSource::shared().text("MESSAGE.COPY"));
}

void CodeBlockModel::setCopied(bool copied) {
  if (chatmodel::assignIfChanged(copied_, copied)) emit copiedChanged();
}

void CodeBlockModel::copyCode() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  auto* data = new QMimeData;
  data->setText(code_);
  // Inside a preformatted block plain line breaks count, so the break tags from escapeHtml become
  // newlines again.
  data->setHtml(QStringLiteral("<pre><code>") +
                QString::fromStdString(escapeHtml(code_.toStdString())).replace("<br/>", "\n") +
                QStringLiteral("</code></pre>"));
  // The clipboard takes ownership of the data.
  clipboard->setMimeData(data);
  setCopied(true);
  // A scheduler set from outside may run the action after the model is gone.
  QPointer<CodeBlockModel> self(this);
  scheduler_(kResetMilliseconds, [self] {
    if (self) self->setCopied(false);
  });
}

}  // namespace corvane::rendering
