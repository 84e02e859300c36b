#include "corvane/agent/runner/run_reporting.h"

#include <map>

#include "text_units.h"

namespace corvane::agent::runner {

std::string answerText(const std::vector<AgentMessage>& messages, std::size_t lowerBound) {
  std::size_t start = 0;
  for (std::size_t i = messages.size(); i-- > 0;) {
    if (messages[i].role == AgentMessage::Role::human && !messages[i].requestOnly) {
      start = i + 1;
      break;
    }
  }
  const std::size_t lower = std::max(start, lowerBound);
  if (lower < messages.size()) {
    for (std::size_t i = messages.size(); i-- > lower;) {
      if (messages[i].role == AgentMessage::Role::ai && messages[i].toolCalls.empty()) {
        return messages[i].text();
      }
    }
    for (std::size_t i = messages.size(); i-- > lower;) {
      if (messages[i].role == AgentMessage::Role::ai) return messages[i].text();
    }
    return {};
  }
  for (std::size_t i = messages.size(); i-- > 0;) {
    if (messages[i].role == AgentMessage::Role::ai) return messages[i].text();
  }
  return {};
}

AgentRunResult failedResult(CheckpointMetadata metadata, const EmitFunction& emit,
                            std::string message) {
  metadata.status = "error";
  if (emit) {
    emit(AgentEvent::checkpoint(metadata));
    emit(AgentEvent::status(RunStatus::error));
  }
  AgentRunResult result;
  result.success = false;
  result.message = std::move(message);
  result.status = RunStatus::error;
  result.checkpoint = std::move(metadata);
  return result;
}

std::optional<std::string> toolFilePath(std::string_view name, const core::JSONValue& arguments) {
  static const std::map<std::string, std::string, std::less<>> kArgument{
      {"write_file", "file_path"},          {"edit_file", "file_path"},
      {"create_local_document", "path"},    {"edit_local_document", "path"},
      {"create_local_spreadsheet", "path"}, {"edit_local_spreadsheet", "path"},
      {"render_local_document", "path"}};
  const auto entry = kArgument.find(name);
  if (entry == kArgument.end()) return std::nullopt;
  const core::JSONValue* value = arguments.member(entry->second);
  if (value == nullptr || !value->isString()) value = arguments.member("source");
  if (value == nullptr || !value->isString()) return std::nullopt;
  const std::string& path = *value->stringValue();
  if (path.empty() || path.front() != '/' || detail::characterCount(path) > 1024 ||
      path.find("..") != std::string::npos || path.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  std::string out;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const std::size_t next = std::min(path.find('/', pos), path.size());
    const std::string_view piece(path.data() + pos, next - pos);
    if (!piece.empty() && piece != ".") {
      out.push_back('/');
      out.append(piece);
    }
    pos = next + 1;
  }
  return out.empty() ? std::string("/") : out;
}

}  // namespace corvane::agent::runner
