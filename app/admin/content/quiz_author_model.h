#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The author of a video's exercise quiz over the editor's quiz document:
// the editing language, the quiz's title, description and settings, the
// pages and their questions, and the question editor of the selected
// question (name, title, type, required, choices, correct answer, further
// settings, move and delete). Every edit writes the whole document back at
// once through `write`; nothing is kept here but the language and the
// selection.
class QuizAuthorModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList languages READ languages CONSTANT)
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
  // [{"value", "label"}] in the order of the add-question menu.
  Q_PROPERTY(QVariantList questionTypes READ questionTypes CONSTANT)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString description READ description NOTIFY changed)
  Q_PROPERTY(bool complete READ complete NOTIFY changed)
  Q_PROPERTY(bool canAddPage READ canAddPage NOTIFY changed)
  Q_PROPERTY(bool canAddQuestion READ canAddQuestion NOTIFY changed)
  // [{"title", "questions": [{"title"}]}].
  Q_PROPERTY(QVariantList pages READ pages NOTIFY changed)
  // [{"key", "value"}] of the quiz's further settings (values as JSON text).
  Q_PROPERTY(QVariantList settings READ settings NOTIFY changed)
  Q_PROPERTY(bool questionOpen READ questionOpen NOTIFY changed)
  // The selected question: {"name", "title", "type", "isRequired",
  // "carriesChoices", "choices": [{"text", "label", "correct"}],
  // "canAddChoice", "hasCorrectAnswer", "answerKind" ("single", "multiple",
  // "boolean", "rating", "text"), "answerText", "answerFlag", "canPrevious",
  // "canNext", "settings": [{"key", "value"}], "ratingScale" (the scale a
  // rating's answer is typed in, as text), "answerError" (why the last
  // typed rating was not taken, empty when it was) and "answerTyped" (that
  // text, kept in the field)}.
  Q_PROPERTY(QVariantMap question READ question NOTIFY changed)

 public:
  using Read = std::function<core::JSONValue()>;
  using Write = std::function<void(core::JSONValue)>;
  using Text = std::function<std::string(const std::string&)>;
  QuizAuthorModel(Read read, Write write, Text text, QObject* parent = nullptr);

  QStringList languages() const;
  QString language() const { return QString::fromStdString(language_); }
  void setLanguage(const QString& language);
  QVariantList questionTypes() const;
  QString title() const;
  QString description() const;
  bool complete() const;
  bool canAddPage() const;
  bool canAddQuestion() const;
  QVariantList pages() const;
  QVariantList settings() const;
  bool questionOpen() const { return selection_.has_value(); }
  QVariantMap question() const;

  // The quiz.
  Q_INVOKABLE void setTitle(const QString& text);
  Q_INVOKABLE void setDescription(const QString& text);
  // A setting's value is JSON text; text that is no JSON is stored as a
  // string. Entries under "pages", "titel" and "beschrijving" are dropped.
  Q_INVOKABLE void setSetting(const QString& key, const QString& value);
  Q_INVOKABLE void removeSetting(const QString& key);
  Q_INVOKABLE void addPage();
  Q_INVOKABLE void removePage(int page);
  Q_INVOKABLE void movePage(int page, int offset);
  Q_INVOKABLE void setPageTitle(int page, const QString& text);
  // Appends the question and opens the editor on it.
  Q_INVOKABLE void addQuestion(int page, const QString& type);

  // The question editor.
  Q_INVOKABLE void openQuestion(int page, int question);
  Q_INVOKABLE void closeQuestion();
  Q_INVOKABLE void setName(const QString& name);
  Q_INVOKABLE void setQuestionTitle(const QString& text);
  Q_INVOKABLE void setType(const QString& type);
  Q_INVOKABLE void setRequired(bool required);
  Q_INVOKABLE void addChoice();
  Q_INVOKABLE void removeChoice(int choice);
  Q_INVOKABLE void setChoiceText(int choice, const QString& text);
  // The editor stays on the question at its new place.
  Q_INVOKABLE void moveQuestion(int offset);
  // Removes the question and closes the editor.
  Q_INVOKABLE void removeQuestion();
  Q_INVOKABLE void setQuestionSetting(const QString& key, const QString& value);
  Q_INVOKABLE void removeQuestionSetting(const QString& key);

  // The correct answer.
  Q_INVOKABLE void addCorrectAnswer();
  Q_INVOKABLE void removeCorrectAnswer();
  Q_INVOKABLE void toggleCorrectChoice(int choice);
  Q_INVOKABLE void setAnswerText(const QString& text);
  Q_INVOKABLE void setAnswerFlag(bool on);
  // The rating's answer, typed as a number of the question's scale; other
  // text is not stored and leaves its message in "answerError".
  Q_INVOKABLE void setAnswerValue(const QString& value);

  // An administration text, for the views.
  Q_INVOKABLE QString t(const QString& key) const;
  // The preview of the exercise as a learner answers it, on the document
  // as it is now, its texts in the editing language; the answers are
  // checked here against the correct answers and nothing is sent. Owned by
  // `parent`; none while the quiz is incomplete.
  Q_INVOKABLE QObject* exercise(QObject* parent);

  // The document as the author reads it (the starting one when none).
  core::JSONValue document() const;

 Q_SIGNALS:
  void changed();

 private:
  struct Selection {
    int page = 0;
    int question = 0;
  };
  void store(core::JSONValue document);
  core::JSONValue selectedQuestion() const;
  int selectedPageSize() const;

  Read read_;
  Write write_;
  Text text_;
  std::string language_ = "nl";
  std::optional<Selection> selection_;
  // The message of a refused rating, for the question it was typed in.
  struct AnswerError {
    int page = 0;
    int question = 0;
    QString message;
    QString typed;
  };
  std::optional<AnswerError> answerError_;
};

}  // namespace corvane::app::admin
