/*
 * Passes HTML on to renderHtmlToPdf and returns its PDF bytes.
 */
#include "host/desktop_agent_host.h"

#include "host/pdf_module.h"

namespace corvane::app {

QByteArray DesktopAgentHost::pdfData(const std::string& html) const { return renderHtmlToPdf(html); }

}  // namespace corvane::app
