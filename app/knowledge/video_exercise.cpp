/*
 * Runs the quiz attached to a video: the model keeps the answers, has the form engine evaluate
 * them and exposes the result, while a separate callable obtains the verdict. An edit in the form
 * goes through setValues to evaluate, which refreshes the survey and the form until the answers
 * settle. submit evaluates once more and hands valid answers to a worker, whose outcome is posted
 * back to the model. busy_ spans that wait and holds back evaluation and a second submit. An
 * evaluation has to come before submit, which does nothing without an engine.
 */
#include "knowledge/video_exercise.h"

#include <cmath>
#include <stdexcept>

#include <QJsonDocument>

#include "corvane/backend/auth.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "knowledge/content_access.h"
#include "knowledge/model/content_media.h"

namespace corvane::knowledge {
namespace {

using backend::DocumentValue;
using core::JSONValue;

// A generous bound: the engine may normalise answers once or twice.
constexpr int kMaxNormalisingRounds = 5;

// Null stands for a missing entry as well as one that is not a map, while an empty map still
// counts as a quiz. The pointer looks into data and must not outlive it.
const DocumentValue* quizOf(const backend::DocumentData& data) {
  const auto found = data.find("verwerking");
  return found != data.end() && found->second.mapValue() != nullptr ? &found->second : nullptr;
}


// Converts by way of JSON text; a value that is not an object, such as a list, comes out as an
// empty object.
QJsonObject jsonObject(const JSONValue& value) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(value.jsonString())).object();
}

JSONValue fromJsonObject(const QJsonObject& object) {
  return JSONValue::parse(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
}

}  // namespace

bool hasVideoExercise(const NativeContentItem& item) {
  const auto flag = item.data.find("heeftVerwerking");
  return flag != item.data.end() && flag->second.boolValue() == true && quizOf(item.data) != nullptr;
}

QJsonObject videoExerciseDefinition(const NativeContentItem& item) {
  QJsonObject survey;
  if (const auto found = item.data.find("verwerking"); found != item.data.end())
    survey = jsonObject(found->second.toJSON());
  return {{"id", QString::fromStdString(item.sourceID)}, {"surveyJson", survey}, {"nativeSurveyMode", "quiz"}};
}

JSONValue VideoQuizVerdict::operator()(const NativeContentItem& item, const JSONValue& answers, std::stop_token stop) const {
  KnowledgeUser who = user;
  who.tenant = tenant;
  const ContentAccess access{backend, ownerSignedIn, who};
  const auto sameSession = [&] { access.requireSameSession(); };
  const NativeContentItem stored = reloadPublishedVideo(access, item, stop);
  if (!hasVideoExercise(stored)) throw ContentUnavailable();
  const DocumentValue& quiz = *quizOf(stored.data);
  const DocumentValue* answered = quizOf(item.data);
  // An item without a quiz map was shown as an empty survey, so it is accepted only if the stored
  // map is empty too.
  if (!(answered != nullptr ? *answered == quiz : quiz.mapValue()->empty())) throw ContentUnavailable();

  const JSONValue reply = call("getBeoordelingFeedback",
                               JSONValue::object({{"quiz", quiz.toJSON()},
                                                  {"submission", answers},
                                                  {"language", item.language},
                                                  {"locale", tenant},
                                                  {"env", "production"}}),
                               std::nullopt, stop);
  // The user may have signed out or switched during the call, so the session is checked before the
  // reply is used.
  sameSession();
  // A reply that is not an object becomes an empty one and so fails the check below like a verdict
  // with missing members.
  JSONValue verdict = reply.isObject() ? reply : JSONValue::object();
  if (const JSONValue* inner = verdict.member("data"); inner != nullptr && inner->isObject()) verdict = *inner;
  const JSONValue* feedback = verdict.member("feedback");
  const JSONValue* score = verdict.member("score");
  const JSONValue* passed = verdict.member("passed");
  // Each type is tested before its value is read. Scores of 0 and 100 pass, 100.5 does not.
  const bool usable = feedback != nullptr && feedback->stringValue() != nullptr && score != nullptr &&
                      score->isNumber() && std::isfinite(*score->numberValue()) && *score->numberValue() >= 0 &&
                      *score->numberValue() <= 100 && passed != nullptr && passed->isBool();
  if (!usable) throw std::runtime_error("CHAT.GENERIC_ERROR");
  return verdict;
}

VideoExerciseModel::VideoExerciseModel(NativeContentItem item, Verdict verdict, Texts texts, Messages messages,
                                       QObject* parent, EngineFactory makeEngine)
    : QObject(parent),
      item_(std::move(item)),
      verdict_(std::move(verdict)),
      texts_(std::move(texts)),
      messages_(std::move(messages)),
      makeEngine_(std::move(makeEngine)),
      fields_(std::make_unique<forms::FormFieldsModel>()),
      self_(this) {
  connect(fields_.get(), &forms::FormFieldsModel::answersEdited, this, [this] { setValues(fields_->values()); });
}

// A running job holds a bare this and reads item_ and verdict_, so jobs are stopped before the
// members go.
VideoExerciseModel::~VideoExerciseModel() { jobs_.stopAll(); }

QString VideoExerciseModel::title() const { return QString::fromStdString(item_.localizedValue("titel")); }

bool VideoExerciseModel::passed() const {
  if (!feedback_) return false;
  const JSONValue* value = feedback_->member("passed");
  return value != nullptr && value->boolValue() == true;
}

QString VideoExerciseModel::scoreText() const {
  if (!feedback_) return {};
  const JSONValue* score = feedback_->member("score");
  if (score == nullptr || !score->isNumber()) return {};
  const QString label = texts_ ? texts_(QStringLiteral("SHARED.QUIZ.SCORE")) : QStringLiteral("SHARED.QUIZ.SCORE");
  // Format 'g' drops trailing zeros: 80 ends in "80%" and 87.5 in "87.5%".
  return label + QStringLiteral(": ") + QString::number(*score->numberValue(), 'g', 15) + QLatin1Char('%');
}

QString VideoExerciseModel::feedbackText() const {
  if (!feedback_) return {};
  const JSONValue* text = feedback_->member("feedback");
  return text != nullptr && text->stringValue() != nullptr ? QString::fromStdString(*text->stringValue()) : QString();
}

// Dropping the survey turns hasSurvey and canSubmit false, but the answers stay. The caller emits
// changed.
void VideoExerciseModel::fail(const std::exception& error) {
  survey_.reset();
  fields_->setFields({});
  error_ = forms::formErrorMessage(error);
}

void VideoExerciseModel::apply(forms::NativeSurveyResult result) {
  // Compared before the move below empties result. An edit that leaves the fields alike does not
  // reset the form.
  const bool sameFields = survey_ && survey_->fields.size() == result.fields.size() &&
                          std::equal(result.fields.begin(), result.fields.end(), survey_->fields.begin(),
                                     [](const forms::NativeTemplateField& a, const forms::NativeTemplateField& b) {
                                       return a.toVariantMap() == b.toVariantMap();
                                     });
  survey_ = std::move(result);
  if (!sameFields) fields_->setFields(survey_->fields);
}

void VideoExerciseModel::evaluate() {
  if (busy_) return;
  try {
    // Made on first use and inside the try, so a factory that throws ends as an error message.
    if (!engine_) engine_ = makeEngine_ ? makeEngine_() : std::make_unique<forms::NativeSurveyEngine>();
    const QJsonObject definition = videoExerciseDefinition(item_);
    // If the engine turns " x" into "x", round one takes over "x" and round two finds it unchanged
    // and stops. The bound ends the loop for an engine that keeps changing its answers.
    for (int round = 0; round < kMaxNormalisingRounds; ++round) {
      ++evaluations_;
      forms::NativeSurveyResult result =
          engine_->evaluate(definition, values_, {}, QString::fromStdString(item_.language));
      const QJsonObject normalised = result.values;
      apply(std::move(result));
      error_.clear();
      if (normalised == values_) break;
      // Set before the form is updated, so an edit signal carrying these same answers would stop
      // at the comparison in setValues.
      values_ = normalised;
      fields_->setValues(values_);
    }
  } catch (const std::exception& error) {
    fail(error);
  }
  Q_EMIT changed();
}

void VideoExerciseModel::setValues(const QJsonObject& values) {
  if (values == values_) return;
  values_ = values;
  evaluate();
}

void VideoExerciseModel::submit() {
  if (busy_ || !engine_) return;
  busy_ = true;
  error_.clear();
  Q_EMIT changed();
  std::optional<forms::NativeSurveyResult> result;
  try {
    ++evaluations_;
    result = engine_->evaluate(videoExerciseDefinition(item_), values_, {}, QString::fromStdString(item_.language));
  } catch (const std::exception& error) {
    error_ = forms::formErrorMessage(error);
    busy_ = false;
    Q_EMIT changed();
    return;
  }
  // Answers that do not pass are applied to the form instead of sent, so the learner sees the
  // engine's current result.
  if (!result->valid || result->fields.isEmpty()) {
    apply(std::move(*result));
    busy_ = false;
    Q_EMIT changed();
    return;
  }
  if (!verdict_) {
    previewSubmitted_ = true;
    busy_ = false;
    Q_EMIT changed();
    return;
  }
  const JSONValue answers = fromJsonObject(result->submission);
  // The answers are captured by value, and busy_ stays true until the posted step clears it,
  // whether a verdict or a failure came back.
  jobs_.start([this, answers](std::stop_token stop) {
    std::optional<JSONValue> verdict;
    std::exception_ptr failure;
    try {
      verdict = verdict_(item_, answers, stop);
    } catch (...) {
      failure = std::current_exception();
    }
    if (stop.stop_requested()) return;
    post([this, verdict = std::move(verdict), failure] {
      if (verdict) {
        feedback_ = *verdict;
      } else {
        error_ = messages_ ? messages_(failure) : QStringLiteral("CHAT.GENERIC_ERROR");
      }
      busy_ = false;
      Q_EMIT changed();
    });
  });
}

void VideoExerciseModel::retry() {
  feedback_.reset();
  previewSubmitted_ = false;
  error_.clear();
  values_ = QJsonObject();
  // values_ is already empty here, so setValues would return early; evaluate is therefore called
  // directly, even when there were no answers to clear.
  fields_->setValues(values_);
  evaluate();
}

}  // namespace corvane::knowledge
