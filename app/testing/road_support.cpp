/*
 * Records the view faults that Qt reports while a watch lives, and supplies the fixed answers of a
 * fake local model server. The watch's constructor empties the shared list and installs
 * handleMessage, which files the faults and passes each message on to the handler before it. The
 * list and that earlier handler are process-wide, which is why one watch at a time is the rule.
 */
#include "testing/road_support.h"

#include <mutex>

#include <QtGlobal>

#include "corvane/core/json_value.h"

namespace corvane::app::testing {

namespace {

std::mutex& faultMutex() {
  static std::mutex shared;
  return shared;
}
QStringList& faultList() {
  static QStringList shared;
  return shared;
}
QtMessageHandler& previousHandler() {
  static QtMessageHandler shared = nullptr;
  return shared;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // console.warn carries its QML file in the context rather than in the text, so the context is
  // checked as well. A null context.file becomes an empty string and matches nothing.
  if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
      (ViewFaultWatch::isFault(message) || QString::fromUtf8(context.file).startsWith(QLatin1String("qrc:/")))) {
    std::lock_guard lock(faultMutex());
    faultList().push_back(message);
  }
  // Called after the list's lock is released, so the earlier handler may take its time or call
  // seen().
  if (QtMessageHandler next = previousHandler()) next(type, context, message);
}

}  // namespace

ViewFaultWatch::ViewFaultWatch() {
  std::lock_guard lock(faultMutex());
  faultList().clear();
  previousHandler() = qInstallMessageHandler(&handleMessage);
}

// Only the handler is put back; the list keeps its faults until the next watch clears it, so
// seen() still answers afterwards.
ViewFaultWatch::~ViewFaultWatch() { qInstallMessageHandler(previousHandler()); }

QStringList ViewFaultWatch::seen() {
  std::lock_guard lock(faultMutex());
  return faultList();
}

bool ViewFaultWatch::isFault(const QString& message) {
  // This prefix must stay equal to the start of the warning in IconsBridge::source, or missing
  // icons pass unnoticed.
  if (message.startsWith(QLatin1String("Icons: no symbol"))) return true;
  // Every warning a QML file prints or causes names that file; the engine's
  // own complaints about a component name the class.
  if (message.contains(QLatin1String("qrc:/")) || message.contains(QLatin1String(".qml:"))) return true;
  for (const char* kind : {"QQmlComponent", "QQmlExpression", "QQmlApplicationEngine", "QML "}) {
    if (message.startsWith(QLatin1String(kind))) return true;
  }
  return false;
}

void addLocalModelRoutes(corvane::testing::LoopbackServer& server) {
  using corvane::testing::LoopbackServer;
  const core::HttpHeaders json{{"Content-Type", "application/json"}};
  server.route("GET", "/api/version", LoopbackServer::respond(200, R"({"version":"0.9.0"})", json));
  server.route("GET", "/api/tags",
               LoopbackServer::respond(
                   200, std::string(R"({"models":[{"name":")") + kRoadModel + R"(","model":")" + kRoadModel +
                            R"(","size":1}]})",
                   json));
  server.route("POST", "/api/show",
               LoopbackServer::respond(
                   200, R"({"capabilities":["completion","tools"],"model_info":{"qwen3.context_length":8192}})", json));
}

std::string modelAnswerLine(const std::string& text) {
  using core::JSONValue;
  return JSONValue::object({{"message", JSONValue::object({{"role", "assistant"}, {"content", text}})}}).jsonString() +
         "\n";
}

}  // namespace corvane::app::testing
