/*
 * Turns a quiz into a flat list of items for the view and keeps the answers entered. setQuiz()
 * stores its input, rebuilds the items and signals both the quiz and the answers. The typed
 * setters go through store(), which refuses changes while the quiz is locked and raises the
 * revision; the typed getters go through answer(), which prefers saved answers to entered ones.
 * submit() hands the entered answers out as JSON once the quiz is complete.
 */
#include "rendering/quiz_model.h"

#include <algorithm>

#include "chatmodel/text_source.h"
#include "rendering/inline_text.h"
#include "rendering/math_renderer.h"
#include "rendering/math_text.h"
#include "rendering/ui_text.h"

namespace corvane::rendering {

namespace {

using chatmodel::QuizAnswer;

// Quiz strings may hold Markdown and formulas; the readable form serves as
// the accessible name.
QVariantMap mathText(const std::string& source, bool dark) {
  // Rich text under "html" and readable text under "plain". The callback gives each formula a
  // picture address, or nothing when it can't be rendered. Size, theme and display mode must be
  // the same in render() and imageId(), since the address has to name the picture whose width and
  // height are given with it.
  const InlineHtml html = inlineHtml(source, dark, [dark](const chatmodel::MathSegment& segment) -> std::optional<FormulaPicture> {
    auto image = MathRenderer::shared().render(segment.value, segment.display, dark, 14.0);
    if (!image) return std::nullopt;
    return FormulaPicture{"image://" + MathImageProvider::providerName().toStdString() + "/" +
                              MathImageProvider::imageId(segment.display, 14.0, dark, segment.value).toStdString(),
                          image->width, image->height};
  });
  return {{"html", QString::fromStdString(html.html)}, {"plain", QString::fromStdString(plainText(source))}};
}

}  // namespace

// An unlisted type gets the one-line "text" control, so such a question still appears and can be
// answered.
QString quizControl(const std::string& type) {
  if (type == "radiogroup") return "radio";
  if (type == "dropdown") return "dropdown";
  if (type == "checkbox") return "checkbox";
  if (type == "boolean") return "boolean";
  if (type == "rating") return "rating";
  if (type == "comment") return "comment";
  return "text";
}

QuizModel::QuizModel(QObject* parent) : QObject(parent) {}

void QuizModel::setQuiz(chatmodel::NativeQuiz quiz, std::optional<chatmodel::QuizAnswers> saved, bool disabled,
                        bool dark) {
  quiz_ = std::move(quiz);
  saved_ = std::move(saved);
  disabled_ = disabled;
  dark_ = dark;
  // rebuild() reads the quiz, the saved answers and the theme, so it comes after they are set.
  rebuild();
  emit quizChanged();
  ++revision_;
  // canSubmit also depends on the quiz and the lock but is notified by answersChanged, so this
  // signal is needed even when no answer changed.
  emit answersChanged();
}

void QuizModel::rebuild() {
  items_.clear();
  if (quiz_.title && !quiz_.title->empty()) {
    QVariantMap item = mathText(*quiz_.title, dark_);
    item["kind"] = "title";
    items_.push_back(item);
  }
  if (quiz_.description && !quiz_.description->empty()) {
    QVariantMap item = mathText(*quiz_.description, dark_);
    item["kind"] = "description";
    items_.push_back(item);
  }
  for (const auto& page : quiz_.pages) {
    // A page title equal to the quiz title is left out, so the same heading isn't shown twice.
    if (page.title && !page.title->empty() && (!quiz_.title || *page.title != *quiz_.title)) {
      QVariantMap item = mathText(*page.title, dark_);
      item["kind"] = "pageTitle";
      items_.push_back(item);
    }
    for (const auto& question : page.elements) {
      // The star marks what must still be filled in, so saved answers drop it: "Name" shows as
      // "Name *" only while there are none.
      const bool required = question.isRequired.value_or(false) && !saved_;
      QVariantMap item = mathText(question.title + (required ? " *" : ""), dark_);
      item["kind"] = "question";
      item["name"] = QString::fromStdString(question.name);
      item["control"] = quizControl(question.type);
      QVariantList choices;
      for (const auto& choice : question.choices.value_or(std::vector<std::string>{})) {
        QVariantMap entry = mathText(choice, dark_);
        // The untouched source string is the value, not its rendered form, because isChecked() and
        // setChecked() compare choices by exact text.
        entry["value"] = QString::fromStdString(choice);
        choices.push_back(entry);
      }
      item["choices"] = choices;
      items_.push_back(item);
    }
  }
}

// Points into the answer map, so use the result before the next change to the answers. Null means
// the question has no answer.
const QuizAnswer* QuizModel::answer(const QString& name) const {
  const chatmodel::QuizAnswers& source = saved_ ? *saved_ : answers_;
  auto found = source.find(name.toStdString());
  return found == source.end() ? nullptr : &found->second;
}

void QuizModel::store(const QString& name, std::optional<QuizAnswer> value) {
  // The one lock check for the setters: a disabled or saved quiz drops the change without a
  // signal.
  if (locked()) return;
  if (value) {
    answers_[name.toStdString()] = std::move(*value);
  } else {
    answers_.erase(name.toStdString());
  }
  // Raised before the signal, so a view that rereads on it sees the new number.
  ++revision_;
  emit answersChanged();
}

QString QuizModel::textAnswer(const QString& name) const {
  const QuizAnswer* a = answer(name);
  // An answer of another kind reads as none, here and in the other typed getters.
  const auto* value = a ? std::get_if<std::string>(&a->value()) : nullptr;
  return value ? QString::fromStdString(*value) : QString();
}

void QuizModel::setText(const QString& name, const QString& value) {
  // textAnswer() is empty both for no answer and for an empty one; the second test lets a first
  // empty text still be stored.
  if (textAnswer(name) == value && answer(name)) return;
  store(name, QuizAnswer::text(value.toStdString()));
}

bool QuizModel::isChecked(const QString& name, const QString& choice) const {
  const QuizAnswer* a = answer(name);
  const auto* list = a ? std::get_if<QuizAnswer::Choices>(&a->value()) : nullptr;
  return list && std::find(list->begin(), list->end(), choice.toStdString()) != list->end();
}

// Starts from the entered choices, or from an empty list if the answer is missing or of another
// kind. Unchecking the last choice stores an empty list and doesn't remove the answer.
void QuizModel::setChecked(const QString& name, const QString& choice, bool on) {
  QuizAnswer::Choices list;
  if (auto found = answers_.find(name.toStdString()); found != answers_.end()) {
    if (const auto* current = std::get_if<QuizAnswer::Choices>(&found->second.value())) list = *current;
  }
  const std::string value = choice.toStdString();
  // Removing first prevents duplicates: checking A in [A, B] gives [B, A], so the latest choice
  // comes last.
  std::erase(list, value);
  if (on) list.push_back(value);
  store(name, QuizAnswer::choices(std::move(list)));
}

int QuizModel::booleanAnswer(const QString& name) const {
  const QuizAnswer* a = answer(name);
  const bool* value = a ? std::get_if<bool>(&a->value()) : nullptr;
  return value ? (*value ? 1 : 0) : -1;
}

void QuizModel::setBoolean(const QString& name, int value) {
  // A negative value removes the answer, matching the -1 of booleanAnswer(); 1 stores yes and 0
  // stores no.
  store(name, value < 0 ? std::nullopt : std::optional(QuizAnswer::boolean(value == 1)));
}

int QuizModel::ratingAnswer(const QString& name) const {
  const QuizAnswer* a = answer(name);
  const std::int64_t* value = a ? std::get_if<std::int64_t>(&a->value()) : nullptr;
  return value ? static_cast<int>(*value) : 0;
}

void QuizModel::setRating(const QString& name, int value) {
  // Outside 1 to 5 the answer is removed: 0 clears the rating, 5 is stored.
  store(name, value < 1 || value > 5 ? std::nullopt : std::optional(QuizAnswer::rating(value)));
}

void QuizModel::submit() {
  // Submitting changes nothing in the model; the quiz becomes read-only when setQuiz() brings
  // saved answers.
  if (!canSubmit()) return;
  emit submitRequested(QString::fromStdString(chatmodel::quizAnswersJSON(answers_).jsonString()));
}

QString QuizModel::submitText() const { return text("NATIVE.QUIZ_SUBMIT"); }
QString QuizModel::submittedText() const { return text("NATIVE.QUIZ_SUBMITTED"); }
QString QuizModel::yesText() const { return text("NATIVE.QUIZ_YES"); }
QString QuizModel::noText() const { return text("NATIVE.QUIZ_NO"); }
QString QuizModel::answerPlaceholder() const { return text("NATIVE.QUIZ_ENTER_ANSWER"); }

}  // namespace corvane::rendering
