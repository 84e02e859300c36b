#include "chatmodel/model_catalog.h"

#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QThread>

#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"

namespace corvane::chatmodel {

using core::JSONValue;

namespace {

// Only JSON-shaped values reach the script.
QJSValue scriptValue(QJSEngine& engine, const std::optional<JSONValue>& value) {
  if (!value || value->isNull()) return QJSValue(QJSValue::NullValue);
  return engine.toScriptValue(app::toVariant(*value));
}

}  // namespace

ModelCatalog::ModelCatalog(std::optional<QString> script) : thread_(std::make_unique<QThread>()) {
  thread_->setObjectName(QStringLiteral("model-catalog"));
  context_ = new app::ThreadTasks();
  context_->moveToThread(thread_.get());
  thread_->start();
  // The engine is made on its thread so it belongs to it; only the bare
  // language is there (no console, no imports, no network or file objects).
  context_->call([this, &script] {
    engine_ = new QJSEngine();
    if (script) engine_->evaluate(*script, QStringLiteral("ModelCatalog.js"));
  });
}

ModelCatalog::~ModelCatalog() {
  context_->call([this] {
    delete engine_;
    engine_ = nullptr;
  });
  thread_->quit();
  thread_->wait();
  // Its thread has ended, so nothing else can touch it.
  delete context_;
}

ModelCatalog& ModelCatalog::shared() {
  static ModelCatalog catalog([]() -> std::optional<QString> {
    QFile file(QString::fromLatin1(kResource));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Text that is not UTF-8 is not evaluated.
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return std::nullopt;
    return text;
  }());
  return catalog;
}

namespace {

// The method and its arguments' JSON text; a missing argument (null to the
// script) has a spelling of its own.
std::string answerKey(const char* method, const std::vector<std::optional<JSONValue>>& args) {
  std::string key = method;
  for (const auto& arg : args) {
    key += '\n';
    key += arg ? arg->jsonString() : std::string("-");
  }
  return key;
}

}  // namespace

std::optional<std::optional<JSONValue>> ModelCatalog::takePrepared(const std::string& key) {
  std::lock_guard lock(preparedMutex_);
  const auto it = prepared_.find(key);
  if (it == prepared_.end()) return std::nullopt;
  std::optional<JSONValue> answer = std::move(it->second);
  prepared_.erase(it);
  return answer;
}

std::optional<JSONValue> ModelCatalog::scriptAnswer(const char* method, const std::vector<std::optional<JSONValue>>& args) {
  if (!engine_) return std::nullopt;
  QJSValue models = engine_->globalObject().property(QStringLiteral("AIModels"));
  if (!models.isObject()) return std::nullopt;
  QJSValue function = models.property(QString::fromLatin1(method));
  if (!function.isCallable()) return std::nullopt;
  QJSValueList arguments;
  for (const auto& arg : args) arguments.append(scriptValue(*engine_, arg));
  const QJSValue result = function.callWithInstance(models, arguments);
  if (result.isError() || result.isUndefined() || result.isNull()) return std::nullopt;
  return app::toJSON(result.toVariant());
}

std::optional<JSONValue> ModelCatalog::invoke(const char* method, const std::vector<std::optional<JSONValue>>& args) {
  const std::string key = answerKey(method, args);
  if (auto prepared = takePrepared(key)) return *prepared;
  std::optional<JSONValue> out;
  context_->call([&] {
    // A preparation queued before this call may have answered it meanwhile.
    if (auto prepared = takePrepared(key)) {
      out = std::move(*prepared);
      return;
    }
    out = scriptAnswer(method, args);
  });
  return out;
}

void ModelCatalog::keepPrepared(std::string key, std::optional<JSONValue> answer) {
  std::lock_guard lock(preparedMutex_);
  if (prepared_.size() >= kMaxPrepared) prepared_.clear();
  prepared_.insert_or_assign(std::move(key), std::move(answer));
}

void ModelCatalog::prepareChatModels(const std::optional<JSONValue>& config, const JSONValue& claims) {
  std::vector<std::optional<JSONValue>> args = {config, JSONValue(std::string("llm")), claims, JSONValue(true)};
  // One task for the list, then one for each model's choices: a call that
  // comes meanwhile waits for one of them at most, not for them all.
  context_->post([this, args = std::move(args)] {
    std::optional<JSONValue> configured = scriptAnswer("configured", args);
    // The choices' tasks are queued before the list is kept: a caller
    // waiting for the list asks for a model's choices next, and that call
    // must find the choices' task ahead of it, not ask the script itself.
    for (const DesktopModel& model : DesktopModel::fromCatalogResult(configured, true)) {
      if (model.isLocal) continue;
      context_->post([this, modelArgs = std::vector<std::optional<JSONValue>>{model.raw}] {
        std::string key = answerKey("reasoningOptions", modelArgs);
        keepPrepared(std::move(key), scriptAnswer("reasoningOptions", modelArgs));
      });
    }
    keepPrepared(answerKey("configured", args), std::move(configured));
  });
}

std::vector<DesktopModel> ModelCatalog::configuredModels(std::string_view kind, const std::optional<JSONValue>& config,
                                                         const JSONValue& claims) {
  // A round trip through JSON keeps anything but JSON-shaped values away
  // from the script.
  const auto result = invoke("configured", {config, JSONValue(std::string(kind)), claims, JSONValue(true)});
  return DesktopModel::fromCatalogResult(result, kind == "llm");
}

std::vector<DesktopModel> ModelCatalog::configuredModels(const std::optional<JSONValue>& config, const JSONValue& claims) {
  return configuredModels("llm", config, claims);
}

std::vector<DesktopModel> ModelCatalog::configuredImageModels(const std::optional<JSONValue>& config,
                                                              const JSONValue& claims) {
  return configuredModels("ttim", config, claims);
}

std::vector<DesktopModel> ModelCatalog::configuredTtsmModels(const std::optional<JSONValue>& config,
                                                             const JSONValue& claims) {
  return configuredModels("ttsm", config, claims);
}

std::vector<std::string> ModelCatalog::reasoningOptions(const DesktopModel& model) {
  if (model.isLocal) return {};
  return stringsOf(invoke("reasoningOptions", {model.raw}));
}

}  // namespace corvane::chatmodel
