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

std::optional<JSONValue> ModelCatalog::invoke(const char* method, const std::vector<std::optional<JSONValue>>& args) {
  std::optional<JSONValue> out;
  context_->call([&] {
    if (!engine_) return;
    QJSValue models = engine_->globalObject().property(QStringLiteral("AIModels"));
    if (!models.isObject()) return;
    QJSValue function = models.property(QString::fromLatin1(method));
    if (!function.isCallable()) return;
    QJSValueList arguments;
    for (const auto& arg : args) arguments.append(scriptValue(*engine_, arg));
    const QJSValue result = function.callWithInstance(models, arguments);
    if (result.isError() || result.isUndefined() || result.isNull()) return;
    out = app::toJSON(result.toVariant());
  });
  return out;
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
