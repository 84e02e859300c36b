#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {
class AgentTool;
class ToolContext;
}  // namespace corvane::agent

namespace corvane::office {

// What the application tells the render tool.
struct RenderToolOptions {
  // Where the office suite's program is; nothing when none is installed.
  // Unset: the suite is looked up on PATH.
  std::function<std::optional<std::string>()> soffice;
  bool describePages = false;     // the model cannot see images: pages as text
  bool renderImageBlocks = true;  // page images go to the model as image blocks
  std::chrono::milliseconds conversionTimeout = std::chrono::seconds(120);
};

// Shows the model a document of the work folder as pages: the PDF (from the
// office suite in its sandbox, or from our own renderers for .docx, .pptx
// and .xlsx), its page images and the answer text. Refusals are
// ToolsOfficeError with a fixed Dutch message; the errors of the renderers
// and of the package reader pass unchanged.
core::JSONValue renderLocalDocument(const core::JSONValue& arguments, agent::ToolContext& context,
                                    const RenderToolOptions& options);

// The output name of a path's pieces joined by "_": unchanged when already
// safe, else the cleaned stem, "-", eight hex digits of its SHA-256 and the
// lower-case extension.
std::string sanitizedRenderName(const std::string& joined);

// The argument schema of "render_local_document".
const core::JSONValue& renderDocumentParameters();

// The tool "render_local_document" with its description and schema.
std::shared_ptr<const agent::AgentTool> renderDocumentTool(RenderToolOptions options = {});

}  // namespace corvane::office
