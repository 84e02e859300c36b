/*
 * Estimates how many tokens text and messages take, without a tokenizer, and shortens a history to
 * given limits. The tally remembers the estimate per message, so that a growing conversation is
 * not measured again from the start. The limits use a separate, coarser cost per message, so their
 * numbers are not comparable with the estimates.
 */
#include "corvane/agent/runner/token_estimates.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "compact_json.h"
#include "text_units.h"

namespace corvane::agent::runner {

// ASCII characters other than digits count 3.2 to a token, each digit counts as one token and
// other characters count one per UTF-8 byte. "Prijs: 25 €" has 8 plain characters, 2 digits and a
// 3-byte sign: 2.5 rounded up to 3, plus 5, gives 8.
std::int64_t TokenEstimate::text(std::string_view text) {
  std::int64_t plain = 0;
  std::int64_t direct = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = bytes[i];
    std::size_t length = 1;
    if (b < 0x80) {
      if (b >= '0' && b <= '9') {
        direct += 1;
      } else {
        plain += 1;
      }
      i += 1;
      continue;
    }
    if ((b & 0xE0) == 0xC0) {
      length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
    } else {
      // A stray byte stands for the replacement character U+FFFD.
      direct += 3;
      i += 1;
      continue;
    }
    direct += static_cast<std::int64_t>(length);
    // A sequence cut off at the end of the text must not move i past its size.
    i += std::min(length, text.size() - i);
  }
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(plain) / 3.2)) + direct;
}

std::int64_t TokenEstimate::message(const AgentMessage& message) {
  // A plain text is measured where it is, without a copy.
  std::string serialised;
  if (!message.content.isString()) serialised = compactJSON(message.content);
  const std::string& content = message.content.isString() ? *message.content.stringValue() : serialised;
  const std::vector<std::string> images = message.imageURLs();
  std::int64_t contentTokens = text(content);
  // Images have a flat price of 1500 each, so the estimate for their URLs, which can hold long
  // embedded data, is taken out again. Each part is rounded up separately, so the difference can
  // drop below zero and is clamped.
  for (const std::string& url : images) contentTokens -= text(url);
  contentTokens = std::max<std::int64_t>(contentTokens, 0);
  std::int64_t callTokens = 0;
  for (const ToolCall& call : message.toolCalls) callTokens += text(compactJSON(call.args));
  return contentTokens + callTokens + 1500 * static_cast<std::int64_t>(images.size());
}

std::int64_t TokenEstimate::messages(const std::vector<AgentMessage>& messages) {
  std::int64_t total = 0;
  for (const AgentMessage& m : messages) total += message(m);
  return total;
}

std::int64_t TokenTally::total(const std::vector<AgentMessage>& messages, std::size_t unchanged) {
  std::size_t keep = std::min({unchanged, measured_.size(), messages.size()});
  // Compares the id of the last kept message only; on a mismatch everything is measured again.
  // With 5 measured, 4 unchanged and 6 messages now, the first 4 estimates stay and two messages
  // are measured.
  if (keep > 0 && measured_[keep - 1].id != messages[keep - 1].id) keep = 0;
  for (std::size_t i = keep; i < measured_.size(); ++i) sum_ -= measured_[i].tokens;
  measured_.resize(keep);
  for (std::size_t i = keep; i < messages.size(); ++i) {
    const std::int64_t tokens = TokenEstimate::message(messages[i]);
    measured_.push_back(Measured{messages[i].id, tokens});
    sum_ += tokens;
  }
  return sum_;
}

std::int64_t ContextLimits::cost(const AgentMessage& message) {
  std::string line(AgentMessage::rawText(message.role));
  line.push_back('\n');
  line += message.text();
  const auto characters = static_cast<std::int64_t>(detail::characterCount(line));
  // Rounds up to a quarter of the characters and adds 4 per message: 10 characters cost 3 + 4 = 7.
  return (characters + 3) / 4 + 4;
}

ContextLimits::Result ContextLimits::apply(const std::vector<AgentMessage>& history,
                                           std::optional<std::int64_t> maxMessages,
                                           std::optional<std::int64_t> maxTokens) {
  std::size_t first = 0;
  if (maxMessages && *maxMessages >= 1 && static_cast<std::size_t>(*maxMessages) < history.size()) {
    first = history.size() - static_cast<std::size_t>(*maxMessages);
  }
  if (maxTokens && *maxTokens >= 1) {
    std::int64_t sum = 0;
    for (std::size_t i = first; i < history.size(); ++i) sum += cost(history[i]);
    // Drops the oldest messages first. If even the newest one exceeds the limit, nothing is left.
    while (first < history.size() && sum > *maxTokens) {
      sum -= cost(history[first]);
      ++first;
    }
  }

  // A tool result whose call was cut away answers nothing the model can
  // see; providers reject such a history, so the orphans go too.
  std::set<std::string> droppedCalls;
  for (std::size_t i = 0; i < first; ++i) {
    for (const ToolCall& call : history[i].toolCalls) droppedCalls.insert(call.id);
  }
  Result result;
  result.messages.reserve(history.size() - first);
  bool leading = true;
  for (std::size_t i = first; i < history.size(); ++i) {
    const AgentMessage& m = history[i];
    if (m.role == AgentMessage::Role::tool &&
        (leading || (m.toolCallID && droppedCalls.contains(*m.toolCallID)))) {
      continue;
    }
    leading = false;
    result.messages.push_back(m);
  }
  // Also true when only orphaned tool results were left out.
  result.truncated = result.messages.size() < history.size();
  return result;
}

}  // namespace corvane::agent::runner
