/*
 * Reads one streamed model message from JSON into visible text, reasoning, tool call fragments and
 * server-side tool use. Content parts come first, then the tool outputs in additional_kwargs and
 * response_metadata, so an output whose id is already listed is skipped. leadingText is settled
 * last, since it depends on whether any server tool turned up and where.
 */
#include "corvane/agent/model_chunk.h"

#include <algorithm>

namespace corvane::agent {

using core::JSONValue;

namespace {

std::string stringOr(const JSONValue& part, std::string_view key) {
  return part.string(key).value_or(std::string());
}

bool isServerToolType(std::string_view type) {
  return type == "server_tool_use" || type == "server_tool_call" || type == "web_search_call";
}

bool hasServerTool(const std::vector<ModelChunk::ServerToolUse>& tools, std::string_view id) {
  return std::any_of(tools.begin(), tools.end(),
                     [&](const ModelChunk::ServerToolUse& t) { return t.id == id; });
}

// Tool outputs come as an array of items or as a single object.
void readToolOutputs(const JSONValue* source, std::vector<ModelChunk::ServerToolUse>& tools) {
  if (source == nullptr) return;
  std::vector<const JSONValue*> items;
  if (const JSONValue::Array* a = source->arrayValue()) {
    for (const JSONValue& e : *a) items.push_back(&e);
  } else if (source->isObject()) {
    items.push_back(source);
  }
  constexpr std::string_view kCallSuffix = "_call";
  for (const JSONValue* item : items) {
    const auto type = item->string("type");
    // "web_search_call" becomes the tool name "web_search". A "function_call" is not run by the
    // server, so it is not listed here.
    if (!type || !type->ends_with(kCallSuffix) || *type == "function_call") continue;
    const auto id = item->string("id");
    // The first report of an id wins, including its completed state; items without an id cannot be
    // matched and are dropped.
    if (!id || hasServerTool(tools, *id)) continue;
    tools.push_back({*id, type->substr(0, type->size() - kCallSuffix.size()),
                     item->string("status") == "completed"});
  }
}

}  // namespace

ModelChunk::ModelChunk(std::optional<std::string> messageID_, std::string text_,
                       std::string reasoning_, std::vector<ToolCallChunk> toolCallChunks_,
                       std::vector<ServerToolUse> serverTools_)
    : messageID(std::move(messageID_)),
      text(std::move(text_)),
      reasoning(std::move(reasoning_)),
      toolCallChunks(std::move(toolCallChunks_)),
      serverTools(std::move(serverTools_)),
      leadingText(text) {}

ModelChunk ModelChunk::fromJSON(const JSONValue& v) {
  ModelChunk chunk;
  std::optional<std::string> captured;
  bool commentary = false;

  if (const JSONValue* c = v.member("content")) {
    if (const std::string* s = c->stringValue()) {
      chunk.text = *s;
    } else if (const JSONValue::Array* parts = c->arrayValue()) {
      for (const JSONValue& part : *parts) {
        if (const std::string* piece = part.stringValue()) {
          chunk.text += *piece;
          continue;
        }
        const auto type = part.string("type");
        if (!type) continue;
        if (*type == "text") {
          // A missing flag does not equal true, so such a part counts as visible text.
          if (part.flag("thought") == true) {
            chunk.reasoning += stringOr(part, "text");
            continue;
          }
          chunk.text += stringOr(part, "text");
          if (part.string("phase") == "commentary") commentary = true;
        } else if (*type == "reasoning") {
          if (auto r = part.string("reasoning")) {
            chunk.reasoning += *r;
          } else {
            chunk.reasoning += stringOr(part, "text");
          }
        } else if (*type == "thinking") {
          chunk.reasoning += stringOr(part, "thinking");
        } else if (isServerToolType(*type)) {
          std::string name = part.string("name").value_or(*type);
          if (auto label = part.string("server_label");
              label && name.find(*label) == std::string::npos) {
            // Label "docs" with name "search" gives "docs:search", while "docs_search" already
            // contains the label and stays as it is.
            name = *label + ":" + name;
          }
          // Without an id the name, label included, stands in for it.
          std::string id = part.string("id").value_or(name);
          chunk.serverTools.push_back(
              {std::move(id), std::move(name), part.string("status") == "completed"});
          // Set once, at the first server tool: parts "A", tool, "B" give text "AB" but captured
          // "A". If the tool comes first, captured is an empty string, which still counts as set
          // below.
          if (!captured) captured = chunk.text;
        }
      }
    }
  }

  const JSONValue* kwargs = v.member("additional_kwargs");
  if (kwargs != nullptr) {
    if (auto r = kwargs->string("reasoning_content")) chunk.reasoning += *r;
    readToolOutputs(kwargs->member("tool_outputs"), chunk.serverTools);
  }
  if (const JSONValue* metadata = v.member("response_metadata")) {
    readToolOutputs(metadata->member("tool_outputs"), chunk.serverTools);
  }

  if (const JSONValue* fragments = v.member("tool_call_chunks")) {
    if (const JSONValue::Array* a = fragments->arrayValue()) {
      for (const JSONValue& e : *a) {
        // Fields that are absent stay unset rather than becoming empty, because
        // ToolCallAccumulator picks its key by which of index and id is present.
        ToolCallChunk f;
        if (const JSONValue* index = e.member("index")) f.index = index->intValue();
        f.id = e.string("id");
        f.name = e.string("name");
        f.args = e.string("args");
        chunk.toolCallChunks.push_back(std::move(f));
      }
    }
  }

  chunk.messageID = v.string("id");

  // Without server tools all text is leading. Otherwise the text before the first tool in the
  // content counts, then the whole text if a part was marked as commentary. When tools were found
  // just in tool_outputs and nothing was commentary, leadingText keeps its default.
  if (chunk.serverTools.empty()) {
    chunk.leadingText = chunk.text;
  } else if (captured) {
    chunk.leadingText = *captured;
  } else if (commentary) {
    chunk.leadingText = chunk.text;
  }
  return chunk;
}

}  // namespace corvane::agent
