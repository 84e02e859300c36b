// Arbitrary bytes as a form from a document: JSON holding "definition" (the
// survey JSON, the flat field list and the mode) and "values" (answers), or
// a bare survey JSON object. The form engine evaluates it in its sandboxed
// script engine: a form it can show, or FormFailure, never a crash; a
// runaway expression is stopped by the watchdog.

#include <cstddef>
#include <cstdint>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "forms/survey_engine.h"

namespace {

corvane::forms::NativeSurveyEngine& engine() {
  static int argc = 1;
  static char name[] = "survey_json_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  static corvane::forms::NativeSurveyEngine instance([] {
    corvane::forms::NativeSurveyEngine::Options options;
    options.timeLimit = std::chrono::milliseconds(500);
    options.storedLanguage = [] { return std::optional<QString>(); };
    return options;
  }());
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& forms = engine();
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!document.isObject()) return 0;
  const QJsonObject input = document.object();
  QJsonObject definition = input.value("definition").toObject();
  if (!input.contains("definition")) definition = QJsonObject{{"surveyJson", input}};
  try {
    const auto result = forms.evaluate(definition, input.value("values").toObject());
    for (const auto& field : result.fields) (void)field.toVariantMap();
  } catch (const corvane::forms::FormFailure&) {
  }
  return 0;
}
