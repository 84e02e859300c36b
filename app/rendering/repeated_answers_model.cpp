/*
 * Shows a list of answers as sections that open and close, and handles copying and exporting one
 * of them. setAnswers() replaces the answers and document paths, which belong together by index;
 * sections() joins them with the set of open indexes. Exporting only emits a request with the
 * text, format and suggested name, for a listener to carry out.
 */
#include "rendering/repeated_answers_model.h"

#include "chatmodel/text_source.h"
#include "rendering/message_exporter.h"
#include "rendering/prompt_attachment.h"
#include "rendering/rich_text.h"
#include "rendering/ui_text.h"

namespace corvane::rendering {

void RepeatedAnswersModel::setAnswers(std::vector<std::string> parts, std::vector<std::string> documents) {
  parts_ = std::move(parts);
  documents_ = std::move(documents);
  // Indexes of the previous answers mean nothing for the new ones, so the set starts over with the
  // first section.
  open_ = {0};
  emit changed();
}

QString RepeatedAnswersModel::documentTitle(int index) const {
  // There may be fewer documents than answers: with two documents, index 2 is titled by the word
  // for document and "3".
  if (index >= 0 && static_cast<std::size_t>(index) < documents_.size()) {
    return QString::fromStdString(displayFileName(documents_[static_cast<std::size_t>(index)]));
  }
  return text("MESSAGE.DOCUMENT") + " " + QString::number(index + 1);
}

QVariantList RepeatedAnswersModel::sections() const {
  QVariantList list;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const int index = static_cast<int>(i);
    list.push_back(QVariantMap{{"index", index},
                               {"title", documentTitle(index)},
                               {"text", QString::fromStdString(parts_[i])},
                               {"open", open_.count(index) != 0}});
  }
  return list;
}

QVariantList RepeatedAnswersModel::exportFormats() const {
  // The ids come back through exportAs(), so each must be one that exportFormat() accepts.
  return {QVariantMap{{"id", "word"}, {"text", text("MESSAGE.EXPORT_TO_WORD")}},
          QVariantMap{{"id", "powerpoint"}, {"text", text("MESSAGE.EXPORT_TO_POWERPOINT")}},
          QVariantMap{{"id", "pdf"}, {"text", text("MESSAGE.EXPORT_TO_PDF")}}};
}

QString RepeatedAnswersModel::emptyText() const { return text("MESSAGE.NO_RESPONSE_AVAILABLE"); }

QString RepeatedAnswersModel::copyText() const { return text("MESSAGE.COPY"); }
QString RepeatedAnswersModel::exportText() const { return text("MESSAGE.EXPORT"); }

void RepeatedAnswersModel::toggle(int index) {
  // erase() returns how many it removed: 1 means the section was open and is now closed, 0 means
  // it was closed and gets inserted.
  if (!open_.erase(index)) open_.insert(index);
  emit changed();
}

void RepeatedAnswersModel::copy(int index) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= parts_.size()) return;
  copyMarkdownToClipboard(QString::fromStdString(parts_[static_cast<std::size_t>(index)]));
}

void RepeatedAnswersModel::exportAs(int index, const QString& format) {
  const auto parsed = exportFormat(format.toStdString());
  // An unknown format or index emits nothing. The parsed format serves only the suggested name;
  // the signal carries the id as it was given.
  if (!parsed || index < 0 || static_cast<std::size_t>(index) >= parts_.size()) return;
  const std::string& answer = parts_[static_cast<std::size_t>(index)];
  emit exportRequested(QString::fromStdString(answer), format,
                       QString::fromStdString(suggestedFileName(
                           answer, *parsed, chatmodel::TextSource::shared().text("CHAT.TRACKED_CHANGES.RESPONSE"))));
}

}  // namespace corvane::rendering
