/*
 * Keeps the state of a sheet in which a selection in the shown text and a typed comment become one
 * annotation. select() rebuilds the candidate through annotationCandidate(), setComment() stores
 * the comment, and add() joins the two, hands the result to onAdd_ and then asks to close.
 */
#include "composer/annotation_sheet_model.h"

#include <algorithm>

#include "composer/composer_rules.h"

namespace corvane::composer {

AnnotationSheetModel::AnnotationSheetModel(Source source, OnAdd onAdd, QObject* parent)
    : QObject(parent), source_(std::move(source)), onAdd_(std::move(onAdd)) {
  shownUtf8_ = source_.field == "prompt" ? source_.prompt : source_.renderedText;
  shownText_ = QString::fromStdString(shownUtf8_);
}

void AnnotationSheetModel::setComment(const QString& comment) {
  if (comment == comment_) return;
  comment_ = comment;
  emit changed();
}

bool AnnotationSheetModel::canAdd() const { return candidate_ && !isTextBlank(comment_.toStdString()); }

void AnnotationSheetModel::select(int selectionStart, int selectionEnd) {
  const auto range = std::make_pair(std::min(selectionStart, selectionEnd), std::max(selectionStart, selectionEnd));
  // The same range again, even with its ends swapped, keeps the candidate and asks for no new
  // focus.
  if (range_ == range) return;
  range_ = range;
  const bool isPrompt = source_.field == "prompt";
  const std::string& raw = isPrompt ? source_.prompt : source_.response;
  PassageSelection selection;
  selection.shownText = shownUtf8_;
  // Equal ends leave location unset, so annotationCandidate() gives none and an earlier candidate
  // is dropped.
  if (range.second > range.first) selection.location = range.first;
  selection.length = range.second - range.first;
  selection.rawFieldUtf16Length = static_cast<std::size_t>(QString::fromStdString(raw).size());
  selection.sourceMessageId = source_.messageId;
  selection.sourceField = source_.field;
  selection.sourceContent = raw;
  candidate_ = annotationCandidate(selection);
  emit changed();
  if (candidate_) {
    // A counter rather than a flag, so that each usable selection is a change of value.
    ++focusRequest_;
    emit commentFocusRequestChanged();
  }
}

void AnnotationSheetModel::add() {
  if (!candidate_) return;
  const auto comment = trimmed(comment_.toStdString());
  if (comment.empty()) return;
  auto annotation = *candidate_;
  annotation.comment = comment;
  if (onAdd_) onAdd_(annotation);
  emit closeRequested();
}

}  // namespace corvane::composer
