#pragma once

#include <filesystem>
#include <string>

#include <QByteArray>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/files/trash.h"
#include "corvane/office/tools/office_tools.h"

namespace corvane::app {

// What agent tools of one signed-in window ask of the application: the
// desktop's trash and HTML rendered to PDF by the web engine. Called from
// the run's worker threads. The trash takes an entry of an open folder too,
// so the office tools replace exactly the file they checked, and the PDF
// rendering is offered to create_local_document.
class DesktopAgentHost final : public agent::AgentHost, public files::EntryTrashing, public office::HtmlPdfRendering {
 public:
  explicit DesktopAgentHost(files::FreedesktopTrash trash = files::FreedesktopTrash()) : trash_(std::move(trash)) {}

  void trashItem(const std::filesystem::path& url) override { trash_.trashItem(url); }
  void trashEntry(int folder, const std::string& name, const std::filesystem::path& url) override {
    trash_.trashEntry(folder, name, url);
  }
  std::string pdfFromHTML(const std::string& html) override {
    const QByteArray pdf = pdfData(html);
    return std::string(pdf.constData(), static_cast<std::size_t>(pdf.size()));
  }
  // A new renderer (and temporary folder) per request; throws PdfRenderError.
  QByteArray pdfData(const std::string& html) const;

 private:
  files::FreedesktopTrash trash_;
};

}  // namespace corvane::app
