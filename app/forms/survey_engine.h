#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace corvane::forms {

// Why a form could not be evaluated (or a picture or file not taken): the
// runtime or its answer is unusable, or the input is too large. `detail`
// says what happened for logs and tests; the user sees `userMessage()`.
class FormFailure : public std::runtime_error {
 public:
  enum class Kind { unavailable, tooLarge };
  FormFailure(Kind kind, const std::string& detail);
  Kind kind() const noexcept { return kind_; }
  // The localisation key of the user message: "FILE.UNAVAILABLE" or "FILE.TOO_LARGE".
  const char* messageKey() const noexcept;

 private:
  Kind kind_;
};

// The user message of any error met around a form: a FormFailure shows the
// text of its key in the interface language, anything else its own text.
QString formErrorMessage(const std::exception& error);

// One field of an evaluated form. Made from a field object of the runtime's
// answer; a member that is missing or of another type takes its default.
struct NativeTemplateField {
  QString name;
  QString title;
  QString type = QStringLiteral("text");
  bool required = false;
  QStringList choices;
  QMap<QString, QString> choiceLabels;
  QMap<QString, QString> choiceImages;
  QString description;
  bool readOnly = false;
  QStringList errors;
  bool multiple = true;
  QString acceptedTypes;
  QString inputType = QStringLiteral("text");
  QString displayText;
  QString imageURL;
  bool allowCustomChoices = false;
  double minimum = 0;
  double maximum = 100;
  double step = 1;
  bool range = false;
  int minRows = 0;
  int maxRows = 50;
  QList<QList<NativeTemplateField>> rowFields;
  QList<NativeTemplateField> fields;

  static constexpr int kMaxRows = 50;

  // Never fails.
  static NativeTemplateField fromJson(const QJsonObject& object);
  // Every member under its own name ("choiceLabels" and "choiceImages" as
  // maps, "rowFields" as lists of lists), for the views.
  QVariantMap toVariantMap() const;
};

struct NativeSurveyResult {
  // The caller's definition reduced to "surveyJson" and "fields".
  QJsonObject definition;
  QString prompt;
  QStringList fileNames;
  bool valid = false;
  QList<NativeTemplateField> fields;
  // The answers in normalised form ("data").
  QJsonObject values;
  // What to submit ("submissionData").
  QJsonObject submission;
};

// Evaluates survey JSON with the form runtime (the resource
// "NativeSurveyRuntime.js") in a script engine of its own. Expressions come
// from documents: the engine offers them no files, network, modules or
// application objects, and an evaluation that runs longer than the time
// limit is interrupted and fails. One engine per screen, used on one thread.
class NativeSurveyEngine {
 public:
  struct Options {
    // How long one evaluation may run before it is stopped.
    std::chrono::milliseconds timeLimit{3000};
    // The runtime's text; empty: the application's resource.
    QString runtimeScript;
    // The stored interface language ("native.language"); none: "nl".
    // Unset: the application's current interface language.
    std::function<std::optional<QString>()> storedLanguage;
  };

  // Throws FormFailure (unavailable) when the runtime cannot be loaded.
  NativeSurveyEngine();
  explicit NativeSurveyEngine(Options options);
  ~NativeSurveyEngine();
  NativeSurveyEngine(const NativeSurveyEngine&) = delete;
  NativeSurveyEngine& operator=(const NativeSurveyEngine&) = delete;

  // `definition` holds "surveyJson" (an object), "fields" (a flat list of
  // field objects) and optionally "nativeSurveyMode" ("template", "quiz",
  // "n8n"); `values` the current answers keyed by field name. Throws
  // FormFailure: tooLarge for an input over 1,500,000 bytes, unavailable
  // when the runtime fails (a broken or runaway expression included) or
  // answers something unusable.
  NativeSurveyResult evaluate(const QJsonObject& definition, const QJsonObject& values,
                              const QStringList& availableFiles = {},
                              const std::optional<QString>& language = std::nullopt,
                              const QJsonObject& schoolChoices = {},
                              const QStringList& knownSchoolChoiceValues = {});

  static constexpr qsizetype kMaxInputBytes = 1'500'000;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace corvane::forms
