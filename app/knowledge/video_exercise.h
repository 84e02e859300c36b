#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "corvane/core/json_value.h"
#include "forms/form_fields_model.h"
#include "forms/survey_engine.h"
#include "knowledge/model/content_item.h"
#include "knowledge/model/knowledge_catalogue.h"
#include "ui/background_jobs.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::knowledge {

// The quiz of a video: its record holds "heeftVerwerking" true and the quiz
// as a map under "verwerking".
bool hasVideoExercise(const NativeContentItem& item);

// What the form engine evaluates for a video's quiz: the item's id, its
// "verwerking" (an empty object when missing) and the quiz mode.
QJsonObject videoExerciseDefinition(const NativeContentItem& item);

// The backend's verdict on the answers to a video's quiz. The video is read
// again from the server: it must still be a published video with a quiz,
// and that quiz must equal the one the learner answered (an outdated or
// altered quiz is refused). The verdict must hold "feedback" as text,
// "score" as a number from 0 to 100 and "passed" as a Boolean; a verdict
// wrapped in "data" is unwrapped. Throws ContentUnavailable for a refused
// video or quiz, std::runtime_error("CHAT.GENERIC_ERROR") for an unusable
// verdict, and the callable's errors unchanged.
struct VideoQuizVerdict {
  using Caller = std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload,
                                               std::optional<double> timeout, std::stop_token stop)>;
  backend::Backend* backend = nullptr;
  Caller call;
  std::string tenant;  // the tenant key, sent as "locale"
  // Whether the user and sign-in tenant the exercise was opened for are
  // still signed in; false (or unset) before or after a wait fails the
  // verdict.
  std::function<bool()> ownerSignedIn;
  // Whose answers they are: the video is read again under this user's
  // content rules (school, a course video only through its course).
  KnowledgeUser user;

  core::JSONValue operator()(const NativeContentItem& item, const core::JSONValue& answers, std::stop_token stop) const;
};

// One showing of a video's exercise: the quiz runs in the form engine, the
// learner answers it, submits it for the backend's verdict (or, in preview,
// only sees that it was submitted) and may try again. The engine runs on
// the GUI thread once per change of the answers; the verdict is asked on a
// worker thread, and while it runs the answers are not evaluated again.
class VideoExerciseModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool preview READ preview CONSTANT)
  Q_PROPERTY(corvane::forms::FormFieldsModel* fields READ fields CONSTANT)
  Q_PROPERTY(bool hasSurvey READ hasSurvey NOTIFY changed)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool hasFeedback READ hasFeedback NOTIFY changed)
  Q_PROPERTY(bool passed READ passed NOTIFY changed)
  Q_PROPERTY(QString scoreText READ scoreText NOTIFY changed)
  Q_PROPERTY(QString feedbackText READ feedbackText NOTIFY changed)
  Q_PROPERTY(bool previewSubmitted READ previewSubmitted NOTIFY changed)

 public:
  using Verdict = std::function<core::JSONValue(const NativeContentItem&, const core::JSONValue& answers, std::stop_token)>;
  using Texts = std::function<QString(const QString& key)>;
  // The user message of a failed verdict.
  using Messages = std::function<QString(const std::exception_ptr& error)>;
  using EngineFactory = std::function<std::unique_ptr<forms::NativeSurveyEngine>()>;

  // Without `verdict` the exercise is a preview: nothing is sent.
  VideoExerciseModel(NativeContentItem item, Verdict verdict, Texts texts, Messages messages,
                     QObject* parent = nullptr, EngineFactory makeEngine = {});
  ~VideoExerciseModel() override;

  QString title() const;
  bool preview() const { return !verdict_; }
  forms::FormFieldsModel* fields() const { return fields_.get(); }
  bool hasSurvey() const { return survey_.has_value() && !survey_->fields.isEmpty(); }
  bool canSubmit() const { return !busy_ && survey_ && survey_->valid && !survey_->fields.isEmpty(); }
  bool busy() const noexcept { return busy_; }
  QString error() const { return error_; }
  bool hasFeedback() const { return feedback_.has_value(); }
  bool passed() const;
  QString scoreText() const;
  QString feedbackText() const;
  bool previewSubmitted() const noexcept { return previewSubmitted_; }
  const QJsonObject& values() const noexcept { return values_; }
  const std::optional<forms::NativeSurveyResult>& survey() const noexcept { return survey_; }
  const std::optional<core::JSONValue>& feedback() const noexcept { return feedback_; }
  int evaluations() const noexcept { return evaluations_; }

  // Evaluates the quiz with the current answers (not while a submission
  // runs); answers the engine normalises are taken over and evaluated once
  // more.
  Q_INVOKABLE void evaluate();
  // Sets the answers, as the form does, and evaluates them.
  void setValues(const QJsonObject& values);
  Q_INVOKABLE void submit();
  // Empties the answers and the verdict and evaluates again.
  Q_INVOKABLE void retry();

 Q_SIGNALS:
  void changed();

 private:
  void fail(const std::exception& error);
  void apply(forms::NativeSurveyResult result);
  template <class Done>
  void post(Done done) {
    app::postGuarded(self_, std::move(done));
  }

  const NativeContentItem item_;
  const Verdict verdict_;
  const Texts texts_;
  const Messages messages_;
  const EngineFactory makeEngine_;
  std::unique_ptr<forms::FormFieldsModel> fields_;
  std::unique_ptr<forms::NativeSurveyEngine> engine_;
  std::optional<forms::NativeSurveyResult> survey_;
  QJsonObject values_;
  std::optional<core::JSONValue> feedback_;
  bool busy_ = false;
  bool previewSubmitted_ = false;
  QString error_;
  int evaluations_ = 0;
  QPointer<VideoExerciseModel> self_;
  app::BackgroundJobs jobs_;  // last: its thread reads the item and verdict
};

}  // namespace corvane::knowledge
