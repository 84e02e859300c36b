#pragma once

#include <memory>

#include "browser/browser_agent_port.h"
#include "corvane/commands/browser_page_host.h"
#include "host/desktop_agent_host.h"

namespace corvane::browser_ui {

// The agent host of a signed-in window with a built-in browser: the
// desktop's services (trash, PDF rendering, the source-host account) and
// the window's browser panel, which the browser tools reach through it.
// Holds the panel's agent side, which answers at once once the panel has
// gone. Called from the run's worker threads.
class BrowserAgentHost final : public commands::BrowserPageHost,
                               public git::GitHubAccountSource,
                               public files::EntryTrashing,
                               public office::HtmlPdfRendering {
 public:
  BrowserAgentHost(std::shared_ptr<app::DesktopAgentHost> desktop, std::shared_ptr<BrowserAgentPort> browser)
      : desktop_(std::move(desktop)), browser_(std::move(browser)) {}

  core::JSONValue openPage(const std::string& url, const std::string& chatId, std::stop_token stop) override {
    return browser_->openForAgent(url, chatId, std::move(stop));
  }
  core::JSONValue viewPage(bool stateOnly, bool includeScreenshot, const std::optional<std::string>& expectedOrigin,
                           std::stop_token stop) override {
    return browser_->viewPage(stateOnly, includeScreenshot, expectedOrigin, std::move(stop));
  }
  core::JSONValue runPageActions(const core::JSONValue& actions, bool includeScreenshot, std::stop_token stop) override {
    return browser_->usePage(actions, includeScreenshot, std::move(stop));
  }

  void trashItem(const std::filesystem::path& url) override { desktop_->trashItem(url); }
  void trashEntry(int folder, const std::string& name, const std::filesystem::path& url) override {
    desktop_->trashEntry(folder, name, url);
  }
  std::string pdfFromHTML(const std::string& html) override { return desktop_->pdfFromHTML(html); }
  std::optional<git::GitHubAccount> githubAccount() override { return desktop_->githubAccount(); }

 private:
  const std::shared_ptr<app::DesktopAgentHost> desktop_;
  const std::shared_ptr<BrowserAgentPort> browser_;
};

}  // namespace corvane::browser_ui
