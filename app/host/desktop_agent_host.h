#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/files/trash.h"
#include "corvane/git/github_account.h"

namespace corvane::app {

// What agent tools of one signed-in window ask of the application: the
// desktop's trash, HTML rendered to PDF by the web engine and the signed-in
// source-host account of the git tools. Called from the run's worker
// threads.
class DesktopAgentHost final : public agent::AgentHost, public git::GitHubAccountSource {
 public:
  using AccountQuery = std::function<std::optional<git::GitHubAccount>()>;

  // `githubAccount` answers from the device-flow sign-in's stored
  // credential (GitHubDeviceFlow::account); without it no account is
  // signed in.
  explicit DesktopAgentHost(files::FreedesktopTrash trash = files::FreedesktopTrash(), AccountQuery githubAccount = {})
      : trash_(std::move(trash)), githubAccount_(std::move(githubAccount)) {}

  void trashItem(const std::filesystem::path& url) override { trash_.trashItem(url); }
  std::optional<git::GitHubAccount> githubAccount() override {
    return githubAccount_ ? githubAccount_() : std::nullopt;
  }
  // A new renderer (and temporary folder) per request; throws PdfRenderError.
  QByteArray pdfData(const std::string& html) const;

 private:
  files::FreedesktopTrash trash_;
  const AccountQuery githubAccount_;
};

}  // namespace corvane::app
