#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "corvane/core/json_value.h"

namespace corvane::browser_ui {

class BrowserPanelController;

// The agent's operations on the browser panel: open a page of this computer
// and wait until it settles, read what the panel shows, and use the page
// with real input. Called from the run's worker threads; each operation
// waits its turn behind the earlier ones (one at a time, in the order they
// came), does its page work on the GUI thread step by step and waits for it
// there, so the user's own use of the panel goes on in between. A stop
// request ends the wait soon. Refusals and special states are fields of the
// answer ("refused", "cancelled", "changed", "busy", "timedOut", "crashed").
class BrowserAgentPort {
 public:
  explicit BrowserAgentPort(BrowserPanelController* controller) : controller_(controller) {}

  // `chatId`: the chat of the run that opens the page (its browser tab is
  // asked for).
  core::JSONValue openForAgent(const std::string& url, const std::string& chatId, std::stop_token stop);
  core::JSONValue viewPage(bool stateOnly, bool includeScreenshot, const std::optional<std::string>& expectedOrigin,
                           std::stop_token stop);
  core::JSONValue usePage(const core::JSONValue& steps, bool includeScreenshot, std::stop_token stop);

  // The controller is going; waits end and later calls answer at once.
  void detach();

 private:
  class Turn;

  // Runs `work` on the GUI thread with the controller and waits for the
  // value it hands to its reply; none when stopped or the controller went.
  std::optional<QVariant> onGui(std::function<void(BrowserPanelController&, std::function<void(QVariant)>)> work,
                                std::stop_token stop);
  std::optional<QVariant> now(std::function<QVariant(BrowserPanelController&)> read, std::stop_token stop);
  std::optional<QVariant> script(const char* body, const QVariantMap& args, std::stop_token stop);
  bool pause(int ms, std::stop_token stop);
  std::optional<bool> pressKey(const QString& name, std::stop_token stop);
  bool clickAt(double x, double y, std::stop_token stop);
  QVariantMap findElement(const QVariantMap& query, std::stop_token stop);
  QVariantMap performStep(const QVariantMap& step, std::stop_token stop);
  QVariantMap typeText(const QString& text, bool clear, std::stop_token stop);
  std::optional<QString> screenshot(std::stop_token stop);
  std::optional<QString> currentOrigin(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  BrowserPanelController* controller_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
  std::set<std::uint64_t> abandoned_;
};

}  // namespace corvane::browser_ui
