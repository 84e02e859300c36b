/*
 * Runs a template's working copy through the survey engine and holds the answers typed into it.
 * The constructor copies the survey parts of the entry and evaluates once; later edits arrive
 * through answersEdited, replace values_ and evaluate again. definition_ stays as it was built, so
 * a changed template needs a new object.
 */
#include "admin/templates/template_form_preview.h"

#include <QJsonDocument>

#include "forms/form_fields_model.h"
#include "forms/survey_engine.h"

namespace corvane::app::admin {

namespace {

// An answer that keeps changing the answers would evaluate for ever.
constexpr int kMaxRounds = 5;

QJsonObject toQt(const core::JSONValue& value) {
  return value.isObject() ? QJsonDocument::fromJson(QByteArray::fromStdString(value.jsonString())).object()
                          : QJsonObject();
}

}  // namespace

TemplateFormPreview::TemplateFormPreview(const core::JSONValue& entry, QObject* parent, EngineFactory makeEngine)
    : AdminScreenState(parent), makeEngine_(std::move(makeEngine)), fields_(std::make_unique<forms::FormFieldsModel>()) {
  const QJsonObject object = toQt(entry);
  definition_.insert(QStringLiteral("surveyJson"), object.value(QStringLiteral("surveyJson")));
  definition_.insert(QStringLiteral("fields"), object.value(QStringLiteral("fields")));
  if (object.value(QStringLiteral("nativeSurveyMode")).isString())
    definition_.insert(QStringLiteral("nativeSurveyMode"), object.value(QStringLiteral("nativeSurveyMode")));
  title_ = object.value(QStringLiteral("name")).toString();
  connect(fields_.get(), &forms::FormFieldsModel::answersEdited, this, [this] {
    // Answers equal to those already held start no evaluation, so a signal that brings nothing new
    // ends here.
    if (fields_->values() == values_) return;
    values_ = fields_->values();
    evaluate();
  });
  evaluate();
}

TemplateFormPreview::~TemplateFormPreview() = default;

QObject* TemplateFormPreview::form() const { return fields_.get(); }

void TemplateFormPreview::evaluate() {
  try {
    // Made inside the try, so a factory that throws shows as error_; engine_ is then still null
    // and the next evaluation tries again.
    if (!engine_) engine_ = makeEngine_ ? makeEngine_() : std::make_unique<forms::NativeSurveyEngine>();
    for (int round = 0; round < kMaxRounds; ++round) {
      ++evaluations_;
      forms::NativeSurveyResult result = engine_->evaluate(definition_, values_);
      fields_->setFields(result.fields);
      error_.clear();
      // Answers A that come back as B are evaluated again as B; if B comes back unchanged, the
      // loop ends after two rounds.
      if (result.values == values_) break;
      values_ = result.values;
      fields_->setValues(values_);
    }
  } catch (const std::exception& failure) {
    // The last form that worked stays, under the message.
    error_ = forms::formErrorMessage(failure);
  }
  Q_EMIT changed();
}

}  // namespace corvane::app::admin
