#pragma once

#include <filesystem>
#include <string>

#include <QByteArray>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/files/trash.h"

namespace corvane::app {

// What agent tools of one signed-in window ask of the application: the
// desktop's trash and HTML rendered to PDF by the web engine. Called from
// the run's worker threads.
class DesktopAgentHost final : public agent::AgentHost {
 public:
  explicit DesktopAgentHost(files::FreedesktopTrash trash = files::FreedesktopTrash()) : trash_(std::move(trash)) {}

  void trashItem(const std::filesystem::path& url) override { trash_.trashItem(url); }
  // A new renderer (and temporary folder) per request; throws PdfRenderError.
  QByteArray pdfData(const std::string& html) const;

 private:
  files::FreedesktopTrash trash_;
};

}  // namespace corvane::app
