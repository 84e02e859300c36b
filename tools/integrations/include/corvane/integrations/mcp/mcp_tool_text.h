#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "corvane/agent/model/tool_output.h"
#include "corvane/integrations/mcp/ordered_json.h"
#include "corvane/integrations/tools/text_cut.h"  // utf16Length

namespace corvane::integrations {

// What the model sees of an MCP tool's answer is bounded, however much the
// server sends: up to kToolTextLimit UTF-16 code units stay whole; a longer
// text keeps its first kToolTextHead and last kToolTextTail code units (cut on
// character boundaries) with a notice of how many were left out between them.
inline constexpr std::size_t kToolTextLimit = 32'000;
inline constexpr std::size_t kToolTextHead = 28'000;
inline constexpr std::size_t kToolTextTail = 4'000;

// UTF-8 in, UTF-8 out; invalid UTF-8 is read with replacement characters.
std::string limitToolText(std::string_view text);

// A "tools/call" result as the agent's tool output, the same for local and
// remote servers. Every content part is kept, in order: the texts (a text, an
// embedded resource's text, a resource link as its name, URI and type, a note
// for audio and binary resources) separated by a blank line, images as image
// parts. Without images the content is one string; with them it is a list of
// text and image parts, and a text part that follows an earlier text begins
// with the blank line, so texts joined without a separator still read apart.
// Without any usable part the content is the compact text of
// "structuredContent" (when not null), else "". A result marked "isError"
// gives an error output with the same content (a fixed sentence when it has
// none). Texts are bounded by limitToolText; image data is not.
agent::ToolOutput toolResultOutput(const OrderedJSON& result);

// The sentence for an error result that carries no content.
inline constexpr std::string_view kEmptyToolErrorText = "The MCP tool reported an error without a message.";

// Keeps ASCII letters, digits and "-"; every other Unicode scalar (an
// underscore, a non-ASCII letter) becomes one "_".
std::string sanitizedToolNamePart(std::string_view text);
// The agent's name of a server's tool: both parts sanitised, joined by "__".
std::string agentToolName(std::string_view serverID, std::string_view toolName);

// The longest tool name the models take (their function names' limit).
inline constexpr std::size_t kMaxOfferedToolNameLength = 64;
// How many tools one MCP server may offer the agent, and all of them together.
inline constexpr std::size_t kMaxOfferedToolsPerServer = 128;
inline constexpr std::size_t kMaxOfferedTools = 512;

// `name` as offered beside the names already in `taken` (which gains it).
// Sanitising and cutting make different server tools look alike, and the
// run keeps one tool per name, so a name that is taken or too long is cut
// and gets "_" and eight hex digits of a hash of `identity` (the server's
// own names, so the same tool gets the same name every run), then "_2",
// "_3"... should that be taken too. The suffix uses only letters, digits and
// "_"; a cut never splits a UTF-8 character.
std::string uniqueToolName(std::string_view name, std::string_view identity, std::set<std::string>& taken);

}  // namespace corvane::integrations
