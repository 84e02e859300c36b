#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/quiz.h"

namespace corvane::rendering {

// A quiz to fill in: its items (title, description, page titles and
// questions, with their texts as rich text with formulas), the answers being
// entered and whether they may be submitted. Saved answers make it
// read-only. The view binds to `revision` to reread the answers.
class QuizModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList items READ items NOTIFY quizChanged)
  Q_PROPERTY(int revision READ revision NOTIFY answersChanged)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY answersChanged)
  Q_PROPERTY(bool submitted READ submitted NOTIFY quizChanged)
  Q_PROPERTY(bool locked READ locked NOTIFY quizChanged)
  Q_PROPERTY(QString submitText READ submitText CONSTANT)
  Q_PROPERTY(QString submittedText READ submittedText CONSTANT)
  Q_PROPERTY(QString yesText READ yesText CONSTANT)
  Q_PROPERTY(QString noText READ noText CONSTANT)
  Q_PROPERTY(QString answerPlaceholder READ answerPlaceholder CONSTANT)

 public:
  explicit QuizModel(QObject* parent = nullptr);

  void setQuiz(chatmodel::NativeQuiz quiz, std::optional<chatmodel::QuizAnswers> saved, bool disabled, bool dark = false);
  const chatmodel::QuizAnswers& answers() const { return answers_; }

  QVariantList items() const { return items_; }
  int revision() const { return revision_; }
  bool canSubmit() const { return !locked() && quiz_.isComplete(answers_); }
  bool submitted() const { return saved_.has_value(); }
  bool locked() const { return disabled_ || saved_.has_value(); }
  QString submitText() const;
  QString submittedText() const;
  QString yesText() const;
  QString noText() const;
  QString answerPlaceholder() const;

  Q_INVOKABLE QString textAnswer(const QString& name) const;
  Q_INVOKABLE void setText(const QString& name, const QString& value);
  Q_INVOKABLE bool isChecked(const QString& name, const QString& choice) const;
  Q_INVOKABLE void setChecked(const QString& name, const QString& choice, bool on);
  // 1 yes, 0 no, -1 nothing chosen.
  Q_INVOKABLE int booleanAnswer(const QString& name) const;
  Q_INVOKABLE void setBoolean(const QString& name, int value);
  // 1 to 5, 0 for nothing chosen.
  Q_INVOKABLE int ratingAnswer(const QString& name) const;
  Q_INVOKABLE void setRating(const QString& name, int value);
  Q_INVOKABLE void submit();

 Q_SIGNALS:
  void quizChanged();
  void answersChanged();
  // The answers as the JSON object the quiz result stores.
  void submitRequested(const QString& answersJSON);

 private:
  const chatmodel::QuizAnswer* answer(const QString& name) const;
  void store(const QString& name, std::optional<chatmodel::QuizAnswer> value);
  void rebuild();

  chatmodel::NativeQuiz quiz_;
  std::optional<chatmodel::QuizAnswers> saved_;
  bool disabled_ = false;
  bool dark_ = false;
  chatmodel::QuizAnswers answers_;
  QVariantList items_;
  int revision_ = 0;
};

// The answer control of a question type: "radio", "dropdown", "checkbox",
// "boolean", "rating", "comment" or "text".
QString quizControl(const std::string& type);

}  // namespace corvane::rendering
