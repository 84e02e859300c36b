#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/text_annotation.h"
#include "composer/annotation_candidate.h"

namespace corvane::composer {

class ComposerTexts;

// The sheet that comments on a passage of an earlier message: the user
// selects in the shown text (the prompt as written, or the answer as
// rendered), writes a comment and adds it to the composer.
class AnnotationSheetModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat screen")
  Q_PROPERTY(QString shownText READ shownText CONSTANT)
  Q_PROPERTY(bool hasCandidate READ hasCandidate NOTIFY changed)
  Q_PROPERTY(QString passage READ passage NOTIFY changed)
  Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(qint64 commentFocusRequest READ commentFocusRequest NOTIFY commentFocusRequestChanged)

 public:
  struct Source {
    std::string messageId;
    std::string field = "response";  // "prompt" or "response"
    std::string prompt;
    std::string response;     // Markdown
    std::string renderedText;  // the answer without its markup, as shown
  };
  using OnAdd = std::function<void(const chatmodel::ChatTextAnnotation&)>;

  // `onAdd` gets the finished annotation before the sheet asks to close.
  AnnotationSheetModel(Source source, OnAdd onAdd, QObject* parent = nullptr);

  QString shownText() const { return shownText_; }
  bool hasCandidate() const { return candidate_.has_value(); }
  const std::optional<chatmodel::ChatTextAnnotation>& candidate() const { return candidate_; }
  QString passage() const { return candidate_ ? QString::fromStdString(candidate_->text) : QString(); }
  QString comment() const { return comment_; }
  void setComment(const QString& comment);
  bool canAdd() const;
  qint64 commentFocusRequest() const { return focusRequest_; }

  // The shown text's selection, in its QString (UTF-16) positions; equal
  // ends are no selection. A usable one asks for the comment field's focus.
  Q_INVOKABLE void select(int selectionStart, int selectionEnd);
  // The annotate button or Return in the comment field.
  Q_INVOKABLE void add();
  Q_INVOKABLE void cancel() { Q_EMIT closeRequested(); }

 Q_SIGNALS:
  void changed();
  void closeRequested();
  void commentFocusRequestChanged();

 private:
  Source source_;
  OnAdd onAdd_;
  QString shownText_;
  std::string shownUtf8_;
  QString comment_;
  std::optional<chatmodel::ChatTextAnnotation> candidate_;
  std::optional<std::pair<int, int>> range_;
  qint64 focusRequest_ = 0;
};

}  // namespace corvane::composer
