/*
 * Evaluates a survey form by passing it as JSON text to a JavaScript runtime inside QJSEngine and
 * turning the JSON reply into typed fields. The constructor loads the runtime and then runs the
 * lockdown script; evaluate builds on that and reuses the same script engine for each call. State
 * holds that engine together with a watchdog thread, and its run() puts a script call under a
 * deadline. The helpers at the top read JSON by strict type and use a fallback instead of failing.
 * There is one deadline per instance, so evaluations on it must not overlap.
 */
#include "forms/survey_engine.h"

#include <condition_variable>
#include <cmath>
#include <mutex>
#include <thread>

#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include "ui/l10n_bridge.h"

namespace corvane::forms {

namespace {

// The script engine names its global object only as `this` of a script.
constexpr const char* kGlobalName =
    "Object.defineProperty(this, 'globalThis', { value: this, writable: true, configurable: true });";

// Callbacks handed to these timers are dropped and the returned id is 0, so a script that
// schedules work still loads, but that work does not run.
constexpr const char* kTimerStubs =
    "globalThis.setTimeout = function() { return 0; }; globalThis.clearTimeout = function() {}; "
    "globalThis.setInterval = function() { return 0; }; globalThis.clearInterval = function() {};";

// What a document's expressions could otherwise reach: code from text and
// modules. The runtime interprets expressions itself and needs neither.
constexpr const char* kLockdown =
    "(function () {"
    "  var blocked = function () { throw new Error('not available in forms'); };"
    "  var F = Function;"
    "  Object.defineProperty(F.prototype, 'constructor', { value: blocked, writable: false, configurable: false });"
    "  Object.defineProperty(globalThis, 'Function', { value: blocked, writable: false, configurable: false });"
    "  Object.defineProperty(globalThis, 'eval', { value: blocked, writable: false, configurable: false });"
    "})();";

FormFailure unavailable(const std::string& detail) { return FormFailure(FormFailure::Kind::unavailable, detail); }

// Reduces a locale name to its language: "en_US" gives "en". QLocale turns a name it does not know
// into the C locale, so blank and unknown names alike end at "nl".
QString languageOfLocale(const QString& name) {
  const QLocale locale(name);
  if (name.trimmed().isEmpty() || locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
    return QStringLiteral("nl");
  }
  const QString code = QLocale::languageToCode(locale.language());
  return code.isEmpty() ? QStringLiteral("nl") : code;
}

bool isStringList(const QJsonValue& value) {
  if (!value.isArray()) return false;
  for (const QJsonValue& v : value.toArray()) {
    if (!v.isString()) return false;
  }
  return true;
}

// All or nothing: ["a", 1] gives an empty list, not ["a"].
QStringList stringList(const QJsonValue& value) {
  QStringList out;
  if (!isStringList(value)) return out;
  for (const QJsonValue& v : value.toArray()) out.append(v.toString());
  return out;
}

// A missing key and a value of another type both give the fallback, while an empty string is kept.
QString stringOr(const QJsonObject& object, const char* key, const QString& fallback) {
  const QJsonValue v = object.value(QLatin1String(key));
  return v.isString() ? v.toString() : fallback;
}

bool boolOr(const QJsonObject& object, const char* key, bool fallback) {
  const QJsonValue v = object.value(QLatin1String(key));
  return v.isBool() ? v.toBool() : fallback;
}

double numberOr(const QJsonObject& object, const char* key, double fallback) {
  const QJsonValue v = object.value(QLatin1String(key));
  return v.isDouble() ? v.toDouble() : fallback;
}

int integerOr(const QJsonObject& object, const char* key, int fallback) {
  const QJsonValue v = object.value(QLatin1String(key));
  if (!v.isDouble()) return fallback;
  const double d = v.toDouble();
  // 3.0 passes as 3, while 2.5 and 3000000000 give the fallback. The range is tested before the
  // cast, because casting a double that does not fit an int is undefined.
  if (!std::isfinite(d) || std::floor(d) != d || d < -2147483648.0 || d > 2147483647.0) return fallback;
  return static_cast<int>(d);
}

// An array of objects whose values are all strings; `second` is "title" or "url".
QMap<QString, QString> valueMap(const QJsonValue& value, const QString& second) {
  QMap<QString, QString> out;
  if (!value.isArray()) return out;
  // The first pass only checks: a single non-string value, even under a key that is not read here,
  // empties the whole map.
  for (const QJsonValue& element : value.toArray()) {
    if (!element.isObject()) return {};
    const QJsonObject object = element.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (!it.value().isString()) return {};
    }
  }
  for (const QJsonValue& element : value.toArray()) {
    const QJsonObject object = element.toObject();
    // An element lacking either key is skipped. A repeated "value" keeps its last text: "a" with
    // title "A", then "a" with title "B", leaves "B".
    if (!object.contains(QLatin1String("value")) || !object.contains(second)) continue;
    out.insert(object.value(QLatin1String("value")).toString(), object.value(second).toString());
  }
  return out;
}

bool isObjectList(const QJsonValue& value) {
  if (!value.isArray()) return false;
  for (const QJsonValue& v : value.toArray()) {
    if (!v.isObject()) return false;
  }
  return true;
}

// Calls fromJson, which calls back here for rows and nested fields, so the recursion goes as deep
// as the JSON nests.
QList<NativeTemplateField> fieldList(const QJsonValue& value) {
  QList<NativeTemplateField> out;
  if (!isObjectList(value)) return out;
  for (const QJsonValue& v : value.toArray()) out.append(NativeTemplateField::fromJson(v.toObject()));
  return out;
}

QVariantMap variantMap(const QMap<QString, QString>& map) {
  QVariantMap out;
  for (auto it = map.begin(); it != map.end(); ++it) out.insert(it.key(), it.value());
  return out;
}

QVariantList variantFields(const QList<NativeTemplateField>& fields) {
  QVariantList out;
  for (const NativeTemplateField& f : fields) out.append(f.toVariantMap());
  return out;
}

}  // namespace

FormFailure::FormFailure(Kind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}

const char* FormFailure::messageKey() const noexcept {
  return kind_ == Kind::tooLarge ? "FILE.TOO_LARGE" : "FILE.UNAVAILABLE";
}

// A FormFailure is shown by its translated key, or by a fixed Dutch text when there is no bridge,
// and its detail stays out of the message. The text of another exception is returned as it is.
QString formErrorMessage(const std::exception& error) {
  if (const auto* failure = dynamic_cast<const FormFailure*>(&error)) {
    const QString key = QString::fromLatin1(failure->messageKey());
    if (auto* l10n = app::L10nBridge::instance()) return l10n->t(key);
    return failure->kind() == FormFailure::Kind::tooLarge ? QStringLiteral("Het bestand is te groot.")
                                                          : QStringLiteral("Het bestand is niet beschikbaar.");
  }
  return QString::fromUtf8(error.what());
}

NativeTemplateField NativeTemplateField::fromJson(const QJsonObject& object) {
  NativeTemplateField f;
  f.name = stringOr(object, "name", {});
  f.title = stringOr(object, "title", f.name);
  f.type = stringOr(object, "type", QStringLiteral("text"));
  f.required = boolOr(object, "required", false);
  f.choices = stringList(object.value(QLatin1String("choices")));
  f.choiceLabels = valueMap(object.value(QLatin1String("choiceLabels")), QStringLiteral("title"));
  f.choiceImages = valueMap(object.value(QLatin1String("choiceImages")), QStringLiteral("url"));
  f.description = stringOr(object, "description", {});
  f.readOnly = boolOr(object, "readOnly", false);
  f.errors = stringList(object.value(QLatin1String("errors")));
  f.multiple = boolOr(object, "multiple", true);
  f.acceptedTypes = stringOr(object, "acceptedTypes", {});
  f.inputType = stringOr(object, "inputType", QStringLiteral("text"));
  f.displayText = stringOr(object, "displayText", {});
  f.imageURL = stringOr(object, "imageURL", {});
  f.allowCustomChoices = boolOr(object, "allowCustomChoices", false);
  f.minimum = numberOr(object, "minimum", 0);
  f.maximum = numberOr(object, "maximum", 100);
  f.step = numberOr(object, "step", 1);
  f.range = boolOr(object, "range", false);
  f.minRows = integerOr(object, "minRows", 0);
  f.maxRows = std::min(integerOr(object, "maxRows", kMaxRows), kMaxRows);
  const QJsonValue rows = object.value(QLatin1String("rowFields"));
  if (rows.isArray()) {
    // Rows are checked before one is taken: a malformed row leaves rowFields empty, so whenever it
    // is filled its positions match the rows of the JSON.
    bool wellFormed = true;
    for (const QJsonValue& row : rows.toArray()) wellFormed = wellFormed && isObjectList(row);
    if (wellFormed) {
      for (const QJsonValue& row : rows.toArray()) f.rowFields.append(fieldList(row));
    }
  }
  f.fields = fieldList(object.value(QLatin1String("fields")));
  return f;
}

QVariantMap NativeTemplateField::toVariantMap() const {
  QVariantList rows;
  // The QVariant wrapper keeps each row as one element. Appending a bare QVariantList would join
  // its fields to the outer list, so two rows of three fields would become six entries.
  for (const auto& row : rowFields) rows.append(QVariant(variantFields(row)));
  return {
      {"name", name},
      {"title", title},
      {"type", type},
      {"required", required},
      {"choices", choices},
      {"choiceLabels", variantMap(choiceLabels)},
      {"choiceImages", variantMap(choiceImages)},
      {"description", description},
      {"readOnly", readOnly},
      {"errors", errors},
      {"multiple", multiple},
      {"acceptedTypes", acceptedTypes},
      {"inputType", inputType},
      {"displayText", displayText},
      {"imageURL", imageURL},
      {"allowCustomChoices", allowCustomChoices},
      {"minimum", minimum},
      {"maximum", maximum},
      {"step", step},
      {"range", range},
      {"minRows", minRows},
      {"maxRows", maxRows},
      {"rowFields", rows},
      {"fields", variantFields(fields)},
  };
}

// The script engine and its watchdog: a thread that interrupts the engine
// when an evaluation outlives the time limit.
struct NativeSurveyEngine::State {
  explicit State(Options o) : options(std::move(o)) {}
  // Joins the thread while the mutex, the condition variable and the script engine it uses still
  // exist.
  ~State() { stopWatchdog(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Options options;
  QJSEngine context;

  std::mutex mutex;
  std::condition_variable wake;
  // armed, fired and deadline are shared with the watchdog thread and are touched only under the
  // mutex.
  bool armed = false;
  bool fired = false;
  std::chrono::steady_clock::time_point deadline;
  std::jthread watchdog;

  void startWatchdog() {
    watchdog = std::jthread([this](std::stop_token stop) {
      std::unique_lock lock(mutex);
      while (!stop.stop_requested()) {
        if (!armed) {
          wake.wait(lock, [&] { return armed || stop.stop_requested(); });
          continue;
        }
        // The copy reveals a new arm() during the wait. With a limit of 500 ms, say one run ends
        // at 100 ms and the next is armed at once, before this thread wakes: deadline is now 600,
        // not the copied 500, so the loop starts over instead of stopping the new run at 500.
        const auto until = deadline;
        if (wake.wait_until(lock, until, [&] { return !armed || stop.stop_requested() || deadline != until; })) {
          continue;
        }
        // Reached only on a timeout with the same run still armed. The mutex is held through
        // setInterrupted(true), so disarm() finds either no interruption or a complete one; none
        // can land after it and hit a later run.
        fired = true;
        armed = false;
        context.setInterrupted(true);
      }
    });
  }

  void stopWatchdog() {
    if (!watchdog.joinable()) return;
    watchdog.request_stop();
    {
      // Taking and releasing the mutex waits until the thread is either asleep or yet to test its
      // condition. Without it the notification could fall between its test and its sleep, and
      // join() would hang.
      std::lock_guard lock(mutex);
    }
    wake.notify_all();
    watchdog.join();
  }

  void arm() {
    {
      std::lock_guard lock(mutex);
      armed = true;
      fired = false;
      deadline = std::chrono::steady_clock::now() + options.timeLimit;
    }
    wake.notify_all();
  }

  // True when the watchdog stopped the evaluation.
  bool disarm() {
    bool stopped = false;
    {
      std::lock_guard lock(mutex);
      armed = false;
      stopped = fired;
      fired = false;
    }
    wake.notify_all();
    // The flag stays set until it is cleared here; otherwise the next call would be interrupted
    // too.
    context.setInterrupted(false);
    return stopped;
  }

  // Runs one call into the script engine under the watchdog.
  QJSValue run(const std::function<QJSValue()>& call, bool& stopped) {
    arm();
    QJSValue value = call();
    stopped = disarm();
    return value;
  }

  std::string timeLimitText() const {
    return std::to_string(options.timeLimit.count()) + " ms";
  }
};

NativeSurveyEngine::NativeSurveyEngine() : NativeSurveyEngine(Options{}) {}

NativeSurveyEngine::NativeSurveyEngine(Options options) : state_(std::make_unique<State>(std::move(options))) {
  QString script = state_->options.runtimeScript;
  if (script.isEmpty()) {
    QFile file(QStringLiteral(":/Corvane/Forms/NativeSurveyRuntime.js"));
    if (!file.exists()) throw unavailable("the form runtime NativeSurveyRuntime.js is missing from the application");
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("the form runtime could not be read: " + file.errorString().toStdString());
    }
    script = QString::fromUtf8(file.readAll());
  }
  // Must precede the first run(), which only sets a deadline and relies on the thread to enforce
  // it.
  state_->startWatchdog();
  QJSEngine& context = state_->context;
  // The timer stubs below refer to globalThis, so the name has to exist first.
  if (context.globalObject().property(QStringLiteral("globalThis")).isUndefined()) {
    context.evaluate(QString::fromLatin1(kGlobalName));
  }
  context.evaluate(QString::fromLatin1(kTimerStubs));
  bool stopped = false;
  const QJSValue loaded =
      state_->run([&] { return context.evaluate(script, QStringLiteral("NativeSurveyRuntime.js")); }, stopped);
  // Tested before the errors, since an interrupted script can also look like a failed one.
  if (stopped) throw unavailable("loading the form runtime was stopped after " + state_->timeLimitText());
  if (loaded.isError() || context.hasError()) {
    const QJSValue error = context.hasError() ? context.catchError() : loaded;
    throw unavailable("the form runtime failed to load: " + error.toString().toStdString());
  }
  // Comes after loading, so the runtime script still finds the original Function and eval while it
  // loads.
  context.evaluate(QString::fromLatin1(kLockdown));
  if (context.hasError()) context.catchError();
  const QJSValue survey = context.globalObject().property(QStringLiteral("NativeSurvey"));
  if (survey.isUndefined() || survey.isNull()) throw unavailable("the form runtime defines no NativeSurvey");
}

NativeSurveyEngine::~NativeSurveyEngine() = default;

NativeSurveyResult NativeSurveyEngine::evaluate(const QJsonObject& definition, const QJsonObject& values,
                                                const QStringList& availableFiles,
                                                const std::optional<QString>& language,
                                                const QJsonObject& schoolChoices,
                                                const QStringList& knownSchoolChoiceValues) {
  const QJsonValue survey = definition.value(QLatin1String("surveyJson"));
  const QJsonValue fields = definition.value(QLatin1String("fields"));
  const QJsonValue mode = definition.value(QLatin1String("nativeSurveyMode"));
  // Input of the wrong type becomes empty here, so the runtime gets an object and an array of
  // objects in any case.
  const QJsonObject surveyJson = survey.isObject() ? survey.toObject() : QJsonObject();
  const QJsonArray fieldArray = isObjectList(fields) ? fields.toArray() : QJsonArray();

  QString languageCode;
  // A language passed by the caller is used unchanged, even "en_US", while a stored "en_US" is cut
  // down to "en".
  if (language) {
    languageCode = *language;
  } else {
    std::optional<QString> stored;
    // The callback wins over the bridge even when it returns nothing, which gives "nl".
    if (state_->options.storedLanguage) {
      stored = state_->options.storedLanguage();
    } else if (auto* l10n = app::L10nBridge::instance()) {
      stored = l10n->language();
    }
    languageCode = stored ? languageOfLocale(*stored) : QStringLiteral("nl");
  }

  const QJsonObject input{
      {"surveyJson", surveyJson},
      {"fields", fieldArray},
      {"data", values},
      {"mode", mode.isString() ? mode.toString() : QStringLiteral("template")},
      {"availableFiles", QJsonArray::fromStringList(availableFiles)},
      {"schoolChoices", schoolChoices},
      {"knownSchoolChoiceValues", QJsonArray::fromStringList(knownSchoolChoiceValues)},
      {"language", languageCode},
  };
  const QByteArray data = QJsonDocument(input).toJson(QJsonDocument::Compact);
  // The limit counts the UTF-8 bytes of the whole input, file names and school choices included,
  // and exactly kMaxInputBytes is still accepted.
  if (data.size() > kMaxInputBytes) {
    throw FormFailure(FormFailure::Kind::tooLarge,
                      "the form and its answers take " + std::to_string(data.size()) + " bytes, more than " +
                          std::to_string(kMaxInputBytes));
  }

  QJSEngine& context = state_->context;
  // An error left from earlier would be mistaken for a failure of this call by the hasError()
  // tests below.
  if (context.hasError()) context.catchError();
  QJSValue runtime = context.globalObject().property(QStringLiteral("NativeSurvey"));
  if (runtime.isUndefined() || runtime.isNull()) throw unavailable("the form runtime defines no NativeSurvey");
  QJSValue method = runtime.property(QStringLiteral("evaluate"));
  if (!method.isCallable()) throw unavailable("the form runtime has no evaluate method");
  bool stopped = false;
  const QJSValue reply = state_->run(
      [&] { return method.callWithInstance(runtime, {QJSValue(QString::fromUtf8(data))}); }, stopped);
  if (stopped) {
    if (context.hasError()) context.catchError();
    throw unavailable("the form's evaluation was stopped after " + state_->timeLimitText() +
                      " (an expression that does not end?)");
  }
  if (reply.isError() || context.hasError()) {
    const QJSValue error = context.hasError() ? context.catchError() : reply;
    // An Error gives its bare message, without the "Error: " that toString() puts before it; a
    // thrown string has no such property and is used itself.
    const QJSValue message = error.property(QStringLiteral("message"));
    throw unavailable((message.isString() ? message.toString() : error.toString()).toStdString());
  }
  if (reply.isUndefined() || reply.isNull()) throw unavailable("the form runtime answered nothing");
  // The answer has to be JSON text: a plain script object would turn into "[object Object]" and
  // fail the parse below.
  const QString text = reply.toString();

  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    throw std::runtime_error("the form runtime's answer is not JSON: " + parseError.errorString().toStdString());
  }
  if (!document.isObject()) throw unavailable("the form runtime's answer is not an object");
  const QJsonObject object = document.object();
  // Only a literal true passes; a missing key, 1 or "true" is refused.
  if (object.value(QLatin1String("supported")) != QJsonValue(true)) {
    throw unavailable("the form runtime does not support this form");
  }

  NativeSurveyResult result;
  // The definition is the input as normalised above. The rest comes from the reply, where a part
  // of the wrong type becomes empty or false rather than an error.
  result.definition = QJsonObject{{"surveyJson", surveyJson}, {"fields", fieldArray}};
  result.prompt = object.value(QLatin1String("prompt")).toString();
  result.fileNames = stringList(object.value(QLatin1String("fileNames")));
  result.valid = object.value(QLatin1String("valid")).toBool(false);
  result.fields = fieldList(object.value(QLatin1String("fields")));
  result.values = object.value(QLatin1String("data")).toObject();
  result.submission = object.value(QLatin1String("submissionData")).toObject();
  return result;
}

}  // namespace corvane::forms
