#pragma once

// What the road tests of the areas share: a watch that fails a test on a
// fault of our own views, and the local model server's standing answers.

#include <string>

#include <QString>
#include <QStringList>

#include "corvane/testing/loopback_http_server.h"

namespace corvane::app::testing {

// Collects faults of the views while it lives: every warning or error a QML
// file prints or causes (a binding or handler that reads a property or calls
// a method the real object lacks, assigns a value of the wrong type, a
// console.warn, a binding loop, a dialog that cannot show), the engine's
// complaints about a component, and an icon the icon map lacks. Messages
// still reach the handler installed before it. One at a time per process.
class ViewFaultWatch {
 public:
  ViewFaultWatch();
  ~ViewFaultWatch();
  ViewFaultWatch(const ViewFaultWatch&) = delete;
  ViewFaultWatch& operator=(const ViewFaultWatch&) = delete;

  static QStringList seen();
  static bool isFault(const QString& message);
};

// The model every road test's local model server offers.
inline constexpr const char* kRoadModel = "qwen3:8b";

// Routes a local model server answers at once: its version, its one model
// (kRoadModel, with tools and an 8k context) and that model's details. The
// test adds its own "POST /api/chat".
void addLocalModelRoutes(corvane::testing::LoopbackServer& server);

// One streamed line of a chat answer carrying `text`, and the closing line.
std::string modelAnswerLine(const std::string& text);
inline constexpr const char* kModelDoneLine = "{\"done\":true,\"done_reason\":\"stop\"}\n";

}  // namespace corvane::app::testing
