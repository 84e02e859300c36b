/*
 * Decodes one streamed piece of a model answer from JSON into text, reasoning, tool call fragments
 * and provider-side tool uses. The fromJSON and fromStreamElement overloads all end in readChunk,
 * which finds the wanted members in one walk and then reads content, tool outputs, fragments and
 * id in that order. The same templates serve a const value, whose texts are copied, and a value
 * given away, whose texts can be moved out. Parts of an unexpected shape are skipped rather than
 * reported.
 */
#include "corvane/agent/model/model_chunk.h"

#include <algorithm>

namespace corvane::agent {

using core::JSONValue;

namespace {

// The text of member `key`, or nullptr: a lookup without a copy.
const std::string* textAt(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member != nullptr ? member->stringValue() : nullptr;
}

bool textIs(const JSONValue& value, std::string_view key, std::string_view expected) {
  const std::string* text = textAt(value, key);
  return text != nullptr && *text == expected;
}

void appendText(std::string& out, const JSONValue& part, std::string_view key) {
  if (const std::string* text = textAt(part, key)) out += *text;
}

// The member lookups of fromJSON for a value read in place (const) or one
// the caller gave away, whose texts are moved out instead of copied. Each
// text moved out is read exactly once.
JSONValue* memberOf(JSONValue& value, std::string_view key) {
  JSONValue::Object* object = value.mutableObject();
  return object != nullptr ? object->find(key) : nullptr;
}
const JSONValue* memberOf(const JSONValue& value, std::string_view key) { return value.member(key); }

std::optional<std::string> takeText(JSONValue* member) {
  if (member == nullptr) return std::nullopt;
  // The string stays in the tree in a moved-from state, so a second read of it could not be relied
  // on to give the text.
  if (std::string* text = member->mutableString()) return std::move(*text);
  return std::nullopt;
}
std::optional<std::string> takeText(const JSONValue* member) {
  if (member == nullptr) return std::nullopt;
  if (const std::string* text = member->stringValue()) return *text;
  return std::nullopt;
}

JSONValue::Array* elementsOf(JSONValue& value) { return value.mutableArray(); }
const JSONValue::Array* elementsOf(const JSONValue& value) { return value.arrayValue(); }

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
    const std::string* type = textAt(*item, "type");
    // A type such as web_search_call is kept and later named web_search; function_call has the
    // same suffix but is not a provider-side tool, so it is left out by name.
    if (type == nullptr || !type->ends_with(kCallSuffix) || *type == "function_call") continue;
    const std::string* id = textAt(*item, "id");
    // The id is the only key for duplicates: a call listed in content, kwargs and metadata is
    // added once, and an item without an id is dropped because it could not be matched.
    if (id == nullptr || hasServerTool(tools, *id)) continue;
    tools.push_back({*id, type->substr(0, type->size() - kCallSuffix.size()), textIs(*item, "status", "completed")});
  }
}

// V is `const JSONValue` (read in place) or `JSONValue` (texts moved out).
template <class V>
struct ChunkMembers {
  // Each pointer aims into the value that was walked and is null when the member is absent, so
  // that value must outlive them.
  V* id = nullptr;
  V* content = nullptr;
  V* kwargs = nullptr;
  V* metadata = nullptr;
  V* fragments = nullptr;
};

JSONValue::Object* objectOf(JSONValue& value) { return value.mutableObject(); }
const JSONValue::Object* objectOf(const JSONValue& value) { return value.objectValue(); }

// One walk over the (few, unique) members instead of a search per name.
template <class V>
ChunkMembers<V> chunkMembers(V& v) {
  ChunkMembers<V> found;
  auto* object = objectOf(v);
  if (object == nullptr) return found;
  using namespace std::string_view_literals;
  for (auto& [key, member] : *object) {
    // Compared as views: the lengths first, the bytes only when they match.
    const std::string_view name = key;
    if (name == "id"sv) {
      found.id = &member;
    } else if (name == "content"sv) {
      found.content = &member;
    } else if (name == "additional_kwargs"sv) {
      found.kwargs = &member;
    } else if (name == "response_metadata"sv) {
      found.metadata = &member;
    } else if (name == "tool_call_chunks"sv) {
      found.fragments = &member;
    }
  }
  return found;
}

template <class V>
ModelChunk readChunk(V& v) {
  ModelChunk chunk;
  // Holds the text as it stood at the first server tool in content; unset means content named no
  // such tool.
  std::optional<std::string> captured;
  bool commentary = false;
  const ChunkMembers<V> members = chunkMembers(v);

  if (V* c = members.content) {
    if (c->isString()) {
      chunk.text = *takeText(c);
    } else if (const JSONValue::Array* parts = c->arrayValue()) {
      for (const JSONValue& part : *parts) {
        if (const std::string* piece = part.stringValue()) {
          chunk.text += *piece;
          continue;
        }
        const std::string* type = textAt(part, "type");
        if (type == nullptr) continue;
        if (*type == "text") {
          // A text part flagged as a thought goes to reasoning and must reach neither text nor the
          // captured lead.
          if (part.flag("thought") == true) {
            appendText(chunk.reasoning, part, "text");
            continue;
          }
          appendText(chunk.text, part, "text");
          if (textIs(part, "phase", "commentary")) commentary = true;
        } else if (*type == "reasoning") {
          if (const std::string* r = textAt(part, "reasoning")) {
            chunk.reasoning += *r;
          } else {
            appendText(chunk.reasoning, part, "text");
          }
        } else if (*type == "thinking") {
          appendText(chunk.reasoning, part, "thinking");
        } else if (isServerToolType(*type)) {
          const std::string* givenName = textAt(part, "name");
          std::string name = givenName != nullptr ? *givenName : *type;
          // The label is put in front only if the name lacks it: label docs turns search into
          // docs:search but leaves docs_search alone.
          if (const std::string* label = textAt(part, "server_label");
              label != nullptr && name.find(*label) == std::string::npos) {
            name = *label + ":" + name;
          }
          const std::string* givenId = textAt(part, "id");
          // The fallback id is the name with its label already added, so this has to come after
          // the step above and before name is moved away.
          std::string id = givenId != nullptr ? *givenId : name;
          chunk.serverTools.push_back({std::move(id), std::move(name), textIs(part, "status", "completed")});
          // Only the first tool fixes the lead. For the parts "Hi ", a web_search_call and
          // "there", text ends as "Hi there" while captured keeps "Hi ".
          if (!captured) captured = chunk.text;
        }
      }
    }
  }

  // Read after content, so that readToolOutputs can skip the tools content has already added.
  if (const JSONValue* kwargs = members.kwargs) {
    appendText(chunk.reasoning, *kwargs, "reasoning_content");
    readToolOutputs(kwargs->member("tool_outputs"), chunk.serverTools);
  }
  if (const JSONValue* metadata = members.metadata) {
    readToolOutputs(metadata->member("tool_outputs"), chunk.serverTools);
  }

  if (V* fragments = members.fragments) {
    if (auto* a = elementsOf(*fragments)) {
      chunk.toolCallChunks.reserve(a->size());
      for (auto& e : *a) {
        ModelChunk::ToolCallChunk f;
        if (const JSONValue* index = e.member("index")) f.index = index->intValue();
        // A missing or non-string field stays unset, which keeps it apart from a fragment that
        // carries an empty string.
        f.id = takeText(memberOf(e, "id"));
        f.name = takeText(memberOf(e, "name"));
        f.args = takeText(memberOf(e, "args"));
        chunk.toolCallChunks.push_back(std::move(f));
      }
    }
  }

  chunk.messageID = takeText(members.id);

  // Without provider-side tools (or with commentary text) all of the text
  // leads; leadingPart stays unset.
  if (!chunk.serverTools.empty()) {
    // Tools known only from tool_outputs have no place in the text, so an empty lead is set and
    // none of the text counts as leading. Commentary prevents that empty lead but does not
    // override a captured one.
    if (captured) {
      chunk.leadingPart = std::move(*captured);
    } else if (!commentary) {
      chunk.leadingPart.emplace();
    }
  }
  return chunk;
}

}  // namespace

ModelChunk::ModelChunk(std::optional<std::string> messageID_, std::string text_,
                       std::string reasoning_, std::vector<ToolCallChunk> toolCallChunks_,
                       std::vector<ServerToolUse> serverTools_)
    : messageID(std::move(messageID_)),
      text(std::move(text_)),
      reasoning(std::move(reasoning_)),
      toolCallChunks(std::move(toolCallChunks_)),
      serverTools(std::move(serverTools_)) {}

ModelChunk ModelChunk::fromJSON(const JSONValue& value) { return readChunk(value); }

// Inside the function the named parameter is an lvalue, so V becomes JSONValue and the moving
// lookups are chosen; the caller's value is left with texts moved out.
ModelChunk ModelChunk::fromJSON(JSONValue&& value) { return readChunk(value); }

namespace {

// The chunk member of a model_chunk element, found in one walk over the
// element's (two) members.
template <class V>
V* streamedChunk(V& element) {
  using namespace std::string_view_literals;
  auto* object = objectOf(element);
  if (object == nullptr) return nullptr;
  // Type and chunk are remembered apart because the members may come in either order; the decision
  // falls only after the walk.
  bool isChunk = false;
  V* chunk = nullptr;
  for (auto& [key, member] : *object) {
    const std::string_view name = key;
    if (name == "type"sv) {
      const std::string* type = member.stringValue();
      isChunk = type != nullptr && *type == "model_chunk"sv;
    } else if (name == "chunk"sv) {
      chunk = &member;
    }
  }
  return isChunk ? chunk : nullptr;
}

}  // namespace

std::optional<ModelChunk> ModelChunk::fromStreamElement(const JSONValue& element) {
  const JSONValue* chunk = streamedChunk(element);
  // Other element types, and a model_chunk element without a chunk member, give no value; a chunk
  // member that is not an object still gives an empty ModelChunk.
  if (chunk == nullptr) return std::nullopt;
  return readChunk(*chunk);
}

std::optional<ModelChunk> ModelChunk::fromStreamElement(JSONValue&& element) {
  JSONValue* chunk = streamedChunk(element);
  if (chunk == nullptr) return std::nullopt;
  return readChunk(*chunk);
}

}  // namespace corvane::agent
