#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/files/trash.h"
#include "corvane/git/github_account.h"
#include "corvane/office/tools/office_tools.h"

namespace corvane::app {

// What agent tools of one signed-in window ask of the application: the
// desktop's trash, HTML rendered to PDF by the web engine and the signed-in
// source-host account of the git tools. Called from the run's worker
// threads. The trash takes an entry of an open folder too, so the office
// tools replace exactly the file they checked, and the PDF rendering is
// offered to create_local_document.
class DesktopAgentHost final : public agent::AgentHost,
                               public git::GitHubAccountSource,
                               public files::EntryTrashing,
                               public office::HtmlPdfRendering {
 public:
  using AccountQuery = std::function<std::optional<git::GitHubAccount>()>;

  // `githubAccount` answers from the device-flow sign-in's stored
  // credential (GitHubDeviceFlow::account); without it no account is
  // signed in.
  explicit DesktopAgentHost(files::FreedesktopTrash trash = files::FreedesktopTrash(), AccountQuery githubAccount = {})
      : trash_(std::move(trash)), githubAccount_(std::move(githubAccount)) {}

  void trashItem(const std::filesystem::path& url) override { trash_.trashItem(url); }
  void trashEntry(int folder, const std::string& name, const std::filesystem::path& url) override {
    trash_.trashEntry(folder, name, url);
  }
  std::string pdfFromHTML(const std::string& html) override {
    const QByteArray pdf = pdfData(html);
    return std::string(pdf.constData(), static_cast<std::size_t>(pdf.size()));
  }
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
