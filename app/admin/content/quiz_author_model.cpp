/*
 * Edits a quiz document that is held elsewhere: an edit reads it through read_, lets a function of
 * the quiz namespace make a changed copy, and store() hands that copy to write_ before it emits
 * changed. The getters read the document again on each call, so there is no cached copy to keep in
 * step. The open question is known only by its page and question index, which is why adding,
 * moving and removing a question adjust selection_ before they store. A refused rating stays out
 * of the document and lives in answerError_ until a later action clears it. The preview works on a
 * copy taken when it is made.
 */
#include "admin/content/quiz_author_model.h"

#include <algorithm>
#include <map>

#include "admin/content/quiz_document.h"
#include "admin/content/quiz_preview.h"
#include "admin/content/rating_answer.h"
#include "admin/model/admin_tables.h"
#include "knowledge/video_exercise.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;


// These are the types for which question() reports "carriesChoices"; answerKind() gives the same
// three "single" or "multiple".
bool isChoiceType(std::string_view type) { return type == "radiogroup" || type == "checkbox" || type == "dropdown"; }

// Typed JSON stays typed; anything else is the text itself.
JSONValue typedValue(const QString& text) {
  // Typing 5 gives a number, true gives a boolean and {"a":1} an object, while hello is no JSON
  // and becomes the string hello. To force a string that looks like a number, type it with its
  // quotes: "5".
  const std::string raw = text.toStdString();
  if (auto parsed = JSONValue::tryParse(raw)) return *parsed;
  return JSONValue(raw);
}

// A string value is shown bare, without JSON quotes; a number, boolean, list or object is shown as
// its JSON text. Anything that is no object gives no rows.
QVariantList entryRows(const JSONValue& object) {
  QVariantList rows;
  if (!object.isObject()) return rows;
  for (const auto& [key, value] : *object.objectValue())
    rows.push_back(QVariantMap{{"key", toQString(key)}, {"value", toQString(value.stringValue() ? *value.stringValue() : value.jsonString())}});
  return rows;
}

// Names the kind of answer the editor has to offer for a question type. A type not listed here
// falls to "text", so a newly added type gets a plain text answer until it has a line of its own.
std::string answerKind(std::string_view type) {
  if (type == "radiogroup" || type == "dropdown") return "single";
  if (type == "checkbox") return "multiple";
  if (type == "boolean") return "boolean";
  if (type == "rating") return "rating";
  return "text";
}

}  // namespace

QuizAuthorModel::QuizAuthorModel(Read read, Write write, Text text, QObject* parent)
    : QObject(parent), read_(std::move(read)), write_(std::move(write)), text_(std::move(text)) {}

// Reads afresh on each call and returns a value of its own, so a caller that needs several parts
// to agree with each other should take it once and keep it, as pages() does.
JSONValue QuizAuthorModel::document() const {
  const JSONValue stored = read_();
  return quiz::documentOf(&stored);
}

// The write comes before the signal because the bound properties read back through read_ when
// changed arrives; the other way round they would show the document from before the edit.
void QuizAuthorModel::store(JSONValue document) {
  write_(std::move(document));
  Q_EMIT changed();
}

QStringList QuizAuthorModel::languages() const {
  QStringList out;
  for (const auto language : contentLanguages()) out.push_back(toQString(std::string(language)));
  return out;
}

void QuizAuthorModel::setLanguage(const QString& language) {
  const std::string code = language.toStdString();
  const auto all = contentLanguages();
  // An unknown code is ignored, so texts are never written under a language the content does not
  // have. Choosing the current language again emits nothing.
  if (code == language_ || std::find(all.begin(), all.end(), code) == all.end()) return;
  language_ = code;
  Q_EMIT changed();
}

QVariantList QuizAuthorModel::questionTypes() const {
  QVariantList out;
  // The labels are table keys and are translated here, while "value" stays the raw type that
  // addQuestion() and setType() compare with the same table.
  for (const auto& [type, label] : quizQuestionTypeLabels())
    out.push_back(QVariantMap{{"value", toQString(std::string(type))}, {"label", toQString(text_(std::string(label)))}});
  return out;
}

QString QuizAuthorModel::title() const { return toQString(text(document().member("titel"), language_)); }
QString QuizAuthorModel::description() const { return toQString(text(document().member("beschrijving"), language_)); }
// The same check decides whether exercise() makes a preview or returns none.
bool QuizAuthorModel::complete() const { return isValidQuizDocument(document()); }

bool QuizAuthorModel::canAddPage() const { return static_cast<int>(quiz::pages(document()).size()) < quiz::kMaxPages; }

bool QuizAuthorModel::canAddQuestion() const {
  // Every entry of every page counts, of whatever kind.
  int count = 0;
  // A page without an "elements" list adds nothing to the count.
  for (const auto& page : quiz::pages(document()))
    if (const auto* elements = page.member("elements"); elements && elements->isArray())
      count += static_cast<int>(elements->arrayValue()->size());
  return count < quiz::kMaxQuestions;
}

QVariantList QuizAuthorModel::pages() const {
  QVariantList out;
  const JSONValue current = document();
  // Titles and questions come from the one copy read above, so index p means the same page in
  // both.
  const auto all = quiz::pages(current);
  for (std::size_t p = 0; p < all.size(); ++p) {
    QVariantList questions;
    for (const auto& question : quiz::questions(current, static_cast<int>(p)))
      questions.push_back(QVariantMap{{"title", toQString(text(question.member("title"), language_))}});
    out.push_back(QVariantMap{{"title", toQString(text(all[p].member("title"), language_))}, {"questions", questions}});
  }
  return out;
}

QVariantList QuizAuthorModel::settings() const { return entryRows(quiz::settings(document())); }

// Without a selection the result is an empty object, so member lookups on it find nothing instead
// of failing.
JSONValue QuizAuthorModel::selectedQuestion() const {
  if (!selection_) return JSONValue::object();
  return quiz::questionAt(document(), selection_->page, selection_->question);
}

// Counts the raw entries of the selected page. A selection whose page no longer exists, or a page
// without a list, gives 0, and question() then reports "canNext" as false.
int QuizAuthorModel::selectedPageSize() const {
  if (!selection_) return 0;
  const auto all = quiz::pages(document());
  if (selection_->page < 0 || selection_->page >= static_cast<int>(all.size())) return 0;
  const auto* elements = all[static_cast<std::size_t>(selection_->page)].member("elements");
  return elements && elements->isArray() ? static_cast<int>(elements->arrayValue()->size()) : 0;
}

QVariantMap QuizAuthorModel::question() const {
  if (!selection_) return {};
  const JSONValue current = selectedQuestion();
  const std::string type = current.string("type").value_or("");
  QVariantList choices;
  if (const auto* list = current.member("choices"); list && list->isArray())
    for (std::size_t i = 0; i < list->arrayValue()->size(); ++i) {
      // The row's position equals the choice's index in the stored list, the index that
      // setChoiceText(), removeChoice() and toggleCorrectChoice() take back.
      const JSONValue& choice = (*list->arrayValue())[i];
      choices.push_back(QVariantMap{{"text", toQString(quiz::choiceRowText(choice, language_))},
                                    {"label", toQString(choiceLabel(choice, language_))},
                                    {"correct", quiz::isCorrectChoice(current, static_cast<int>(i))}});
    }
  const auto* answer = current.member("correctAnswer");
  const std::string kind = answerKind(current.string("type").value_or("text"));
  QString answerText;
  // A rating's answer is shown as JSON text, since it need not be a string. For other kinds only a
  // string answer fills the field; a boolean goes to "answerFlag", and a list leaves the text
  // empty because the choices carry their own "correct" marks.
  if (answer && kind == "rating") answerText = toQString(answer->jsonString());
  else if (answer && answer->stringValue()) answerText = toQString(*answer->stringValue());
  // The message shows only on the question it was typed in, matched by both indexes.
  const bool errorHere =
      answerError_ && answerError_->page == selection_->page && answerError_->question == selection_->question;
  // With three entries on the page, question index 1 can go on (2 < 3) and index 2 cannot (3 < 3
  // is false); index 0 has no previous one.
  return QVariantMap{{"name", toQString(current.string("name").value_or(""))},
                     {"title", toQString(text(current.member("title"), language_))},
                     {"type", toQString(type)},
                     {"isRequired", current.flag("isRequired") == true},
                     {"carriesChoices", isChoiceType(type)},
                     {"choices", choices},
                     {"canAddChoice", choices.size() < quiz::kMaxChoices},
                     {"hasCorrectAnswer", answer != nullptr},
                     {"answerKind", toQString(kind)},
                     {"answerText", answerText},
                     {"answerFlag", answer && answer->boolValue() && *answer->boolValue()},
                     {"canPrevious", selection_->question > 0},
                     {"canNext", selection_->question + 1 < selectedPageSize()},
                     {"settings", entryRows(quiz::questionSettings(current))},
                     {"ratingScale", kind == "rating" ? toQString(quiz::ratingScale(current).text()) : QString()},
                     {"answerError", errorHere ? answerError_->message : QString()},
                     {"answerTyped", errorHere ? answerError_->typed : QString()}};
}

void QuizAuthorModel::setTitle(const QString& value) {
  store(quiz::setQuizText(document(), "titel", value.toStdString(), language_));
}
void QuizAuthorModel::setDescription(const QString& value) {
  store(quiz::setQuizText(document(), "beschrijving", value.toStdString(), language_));
}

void QuizAuthorModel::setSetting(const QString& key, const QString& value) {
  if (key.isEmpty()) return;
  // The settings are taken out, changed in one entry and put back as a whole, so the other entries
  // survive. An existing key is overwritten.
  JSONValue entries = quiz::settings(document());
  entries[key.toStdString()] = typedValue(value);
  store(quiz::withSettings(document(), entries));
}

void QuizAuthorModel::removeSetting(const QString& key) {
  JSONValue entries = quiz::settings(document());
  entries.mutableObject()->erase(key.toStdString());
  store(quiz::withSettings(document(), entries));
}

void QuizAuthorModel::addPage() {
  // The limit is tested again here, so a call that arrives when the view's button is out of date
  // still cannot exceed it.
  if (canAddPage()) store(quiz::addPage(document()));
}
void QuizAuthorModel::removePage(int page) { store(quiz::removePage(document(), page)); }
void QuizAuthorModel::movePage(int page, int offset) { store(quiz::movePage(document(), page, offset)); }
void QuizAuthorModel::setPageTitle(int page, const QString& value) {
  store(quiz::setPageTitle(document(), page, value.toStdString(), language_));
}

void QuizAuthorModel::addQuestion(int page, const QString& type) {
  answerError_.reset();
  if (!canAddQuestion()) return;
  const auto labels = quizQuestionTypeLabels();
  const std::string kind = type.toStdString();
  // Only types from the menu's table are accepted; any other text leaves the document untouched.
  if (std::none_of(labels.begin(), labels.end(), [&](const auto& label) { return label.first == kind; })) return;
  std::optional<int> added;
  JSONValue next = quiz::addQuestion(document(), page, kind, text_("NATIVE.SURVEY_AUTHOR.TITLE"),
                                     text_("NATIVE.SURVEY_AUTHOR.ADD_CHOICE"), &added);
  // The selection is set before the store, so the changed signal already finds the new question
  // open. If nothing was added, the earlier selection stays.
  if (added) selection_ = Selection{page, *added};
  store(std::move(next));
}

void QuizAuthorModel::openQuestion(int page, int question) {
  answerError_.reset();
  const JSONValue found = quiz::questionAt(document(), page, question);
  // An empty object means there is no question at that place; the selection then stays as it was.
  if (found.objectValue()->empty()) return;
  selection_ = Selection{page, question};
  Q_EMIT changed();
}

void QuizAuthorModel::closeQuestion() {
  answerError_.reset();
  // Closing an editor that is not open emits nothing.
  if (!selection_) return;
  selection_.reset();
  Q_EMIT changed();
}

void QuizAuthorModel::setName(const QString& name) {
  // Like the other methods of the question editor, this does nothing while no question is
  // selected.
  if (selection_) store(quiz::setQuestionName(document(), selection_->page, selection_->question, name.toStdString()));
}
void QuizAuthorModel::setQuestionTitle(const QString& value) {
  if (selection_)
    store(quiz::setQuestionTitle(document(), selection_->page, selection_->question, value.toStdString(), language_));
}
void QuizAuthorModel::setType(const QString& type) {
  const auto labels = quizQuestionTypeLabels();
  const std::string kind = type.toStdString();
  // As in addQuestion(), a type outside the table is refused, and so is a call without a
  // selection.
  if (!selection_ || std::none_of(labels.begin(), labels.end(), [&](const auto& label) { return label.first == kind; }))
    return;
  store(quiz::setQuestionType(document(), selection_->page, selection_->question, kind));
}
void QuizAuthorModel::setRequired(bool required) {
  if (selection_) store(quiz::setQuestionRequired(document(), selection_->page, selection_->question, required));
}
void QuizAuthorModel::addChoice() {
  if (selection_) store(quiz::addChoice(document(), selection_->page, selection_->question));
}
void QuizAuthorModel::removeChoice(int choice) {
  if (selection_) store(quiz::removeChoice(document(), selection_->page, selection_->question, choice));
}
void QuizAuthorModel::setChoiceText(int choice, const QString& value) {
  if (selection_)
    store(quiz::setChoiceText(document(), selection_->page, selection_->question, choice, value.toStdString(), language_));
}

void QuizAuthorModel::moveQuestion(int offset) {
  answerError_.reset();
  if (!selection_) return;
  std::optional<int> moved;
  JSONValue next = quiz::moveQuestion(document(), selection_->page, selection_->question, offset, &moved);
  // The selection follows the question to the index it was given, before the store signals the
  // change; otherwise the editor would show whichever question now has the old index. When no new
  // index comes back, the selection stays.
  if (moved) selection_->question = *moved;
  store(std::move(next));
}

void QuizAuthorModel::removeQuestion() {
  answerError_.reset();
  if (!selection_) return;
  // The place is copied and the editor closed before the store. With the selection still set, the
  // changed signal would make the editor show whatever entry has taken over the removed question's
  // index.
  const Selection removed = *selection_;
  selection_.reset();
  store(quiz::removeQuestion(document(), removed.page, removed.question));
}

void QuizAuthorModel::setQuestionSetting(const QString& key, const QString& value) {
  if (!selection_ || key.isEmpty()) return;
  // Works as setSetting() does, on the further settings of the selected question: read them all,
  // change one, write them all back.
  JSONValue entries = quiz::questionSettings(selectedQuestion());
  entries[key.toStdString()] = typedValue(value);
  store(quiz::withQuestionSettings(document(), selection_->page, selection_->question, entries));
}

void QuizAuthorModel::removeQuestionSetting(const QString& key) {
  if (!selection_) return;
  JSONValue entries = quiz::questionSettings(selectedQuestion());
  entries.mutableObject()->erase(key.toStdString());
  store(quiz::withQuestionSettings(document(), selection_->page, selection_->question, entries));
}

void QuizAuthorModel::addCorrectAnswer() {
  if (selection_) store(quiz::addCorrectAnswer(document(), selection_->page, selection_->question));
}
void QuizAuthorModel::removeCorrectAnswer() {
  answerError_.reset();
  // A default-constructed value, not an empty string, is what takes the answer away;
  // setAnswerText() with empty text passes a string instead.
  if (selection_) store(quiz::setCorrectAnswer(document(), selection_->page, selection_->question, JSONValue()));
}
void QuizAuthorModel::toggleCorrectChoice(int choice) {
  if (selection_) store(quiz::toggleCorrectChoice(document(), selection_->page, selection_->question, choice));
}
void QuizAuthorModel::setAnswerText(const QString& value) {
  if (selection_)
    store(quiz::setCorrectAnswer(document(), selection_->page, selection_->question, JSONValue(value.toStdString())));
}
void QuizAuthorModel::setAnswerFlag(bool on) {
  if (selection_) store(quiz::setCorrectAnswer(document(), selection_->page, selection_->question, JSONValue(on)));
}
void QuizAuthorModel::setAnswerValue(const QString& value) {
  if (!selection_) return;
  // The text is judged against the scale of the question as it is stored now, so a changed scale
  // counts at once.
  const quiz::RatingAnswer answer = quiz::parseRatingAnswer(value.toStdString(), quiz::ratingScale(selectedQuestion()));
  if (!answer.value) {
    // The document keeps its earlier answer. The typed text is kept beside the message so the
    // field can go on showing it, and changed is emitted by hand because no store does it here.
    answerError_ = AnswerError{selection_->page, selection_->question, toQString(text_(answer.errorKey)), value};
    Q_EMIT changed();
    return;
  }
  // Cleared before the store, so the views that refresh on its signal no longer find the old
  // message.
  answerError_.reset();
  store(quiz::setCorrectAnswer(document(), selection_->page, selection_->question, *answer.value));
}

QString QuizAuthorModel::t(const QString& key) const { return toQString(text_(key.toStdString())); }

QObject* QuizAuthorModel::exercise(QObject* parent) {
  // The shown exercise and its verdict both use this one copy. Later edits in the author do not
  // reach a preview that is already open; it has to be made again.
  const JSONValue current = document();
  if (!isValidQuizDocument(current)) return nullptr;
  knowledge::NativeContentItem item;
  item.sourceID = "preview";
  item.database = "default";
  item.kind = knowledge::NativeContentItem::Kind::video;
  item.data["titel"] = backend::DocumentValue(text(current.member("titel"), language_));
  item.data["verwerking"] = backend::DocumentValue::fromJSON(current);
  item.language = language_;
  // The verdict runs on the exercise's worker: it gets its texts now.
  std::map<std::string, std::string> texts;
  for (const char* key : {"NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER", "NATIVE.SURVEY_AUTHOR.PREVIEW_NOTHING_TO_CHECK"})
    texts[key] = text_(key);
  const std::string language = language_;
  // Everything is captured by value because the verdict runs later and on another thread, where
  // neither this object nor its text function may be touched. The inner function refers to the
  // verdict's own copy of the texts and gives back the key itself when a text was not collected
  // above, so a new key used by the verdict has to be added to that list.
  auto verdict = [current, language, texts](const knowledge::NativeContentItem&, const JSONValue& answers,
                                             std::stop_token) {
    return quiz::previewVerdict(current, answers, language, [&texts](const std::string& key) {
      const auto found = texts.find(key);
      return found == texts.end() ? key : found->second;
    });
  };
  // The exercise may outlive this author (it belongs to its sheet).
  const QString score = toQString(text_("SHARED.QUIZ.SCORE"));
  // Whatever exception the exercise reports, the learner's view gets this one general message.
  const QString failure = toQString(text_("CHAT.GENERIC_ERROR"));
  return new knowledge::VideoExerciseModel(
      std::move(item), std::move(verdict),
      [score](const QString& key) { return key == QStringLiteral("SHARED.QUIZ.SCORE") ? score : key; },
      [failure](const std::exception_ptr&) { return failure; }, parent);
}

}  // namespace corvane::app::admin
