#include "host/desktop_agent_host.h"

#include "host/html_pdf_renderer.h"

namespace corvane::app {

QByteArray DesktopAgentHost::pdfData(const std::string& html) const { return HtmlPdfRenderer::renderBlocking(html); }

}  // namespace corvane::app
