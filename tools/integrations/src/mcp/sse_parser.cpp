/*
 * Turns a byte stream that arrives in pieces of any size into server-sent events. Bytes gather in
 * a line buffer until a newline, each full line is made valid UTF-8 and read as a field, and a
 * blank line hands out the event gathered so far. The unfinished line and the half-built event
 * live on between calls, so a piece may end anywhere. Once the stream ends, finish must be called
 * to get an event that no blank line closed.
 */
#include "corvane/integrations/mcp/sse_parser.h"

#include "corvane/core/unicode.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"

namespace corvane::integrations {

std::string utf8WithReplacement(std::string_view bytes) {
  if (core::isValidUTF8(bytes)) return std::string(bytes);
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte's top bits give the length: 110 means two bytes, 1110 three, 11110 four. Zero
    // marks a byte that cannot start a character, such as a continuation byte.
    const std::size_t length =
        lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length > 0 && i + length <= bytes.size() && core::isValidUTF8(std::string_view(bytes).substr(i, length))) {
      out.append(bytes, i, length);
      i += length;
    } else {
      // Only one byte is skipped, so reading resumes at the very next one: 'a', 0xFF, 'b' becomes
      // 'a', U+FFFD, 'b'.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// The last event ID and the retry time are left alone, as they outlast a single event.
void SSEParser::reset() {
  name_ = "message";
  dataLines_.clear();
  heldBytes_ = 0;
}

std::vector<SSEParser::Event> SSEParser::feed(std::string_view bytes) {
  std::vector<Event> out;
  for (const char byte : bytes) {
    if (byte == '\n') {
      std::string line = std::move(buffer_);
      buffer_.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      handleLine(utf8WithReplacement(line), out);
      continue;
    }
    // The unfinished line and the data lines already held count together, so many short data lines
    // reach the limit just as one long line does. State is cleared before the throw; events
    // completed earlier in this call are lost with it.
    if (buffer_.size() + heldBytes_ >= maxEventBytes_) {
      buffer_.clear();
      reset();
      throw MCPClientError("The MCP server's event exceeded the safety limit");
    }
    buffer_.push_back(byte);
  }
  return out;
}

std::vector<SSEParser::Event> SSEParser::finish() {
  std::vector<Event> out;
  if (!buffer_.empty()) {
    std::string line = std::move(buffer_);
    buffer_.clear();
    handleLine(utf8WithReplacement(line), out);
  }
  dispatch(out);
  return out;
}

void SSEParser::handleLine(std::string line, std::vector<Event>& out) {
  if (line.empty()) return dispatch(out);
  if (line.front() == ':') return;
  const auto colon = line.find(':');
  std::string field = line.substr(0, colon);
  std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  if (!value.empty() && value.front() == ' ') value.erase(0, 1);
  if (field == "event") {
    name_ = std::move(value);
  } else if (field == "data") {
    // The extra one stands for the newline that joins data lines, and makes empty data lines count
    // towards the limit too.
    heldBytes_ += value.size() + 1;
    dataLines_.push_back(std::move(value));
  } else if (field == "id") {
    // An id holding NUL is ignored; a long one is bounded like an event.
    if (value.find('\0') == std::string::npos && value.size() <= kMaxEventIDBytes) lastEventID_ = std::move(value);
  } else if (field == "retry") {
    // Nine digits at most keep the number, up to 999999999, within even a 32-bit long, so stol
    // cannot throw.
    if (!value.empty() && value.size() <= 9 &&
        value.find_first_not_of("0123456789") == std::string::npos)
      retryMillis_ = std::stol(value);
  }
}

// An event without data lines is not handed out, but its name is still reset so that it cannot
// leak into the next event.
void SSEParser::dispatch(std::vector<Event>& out) {
  if (!dataLines_.empty()) {
    Event event{name_, {}};
    for (std::size_t i = 0; i < dataLines_.size(); ++i) {
      if (i > 0) event.data += '\n';
      event.data += dataLines_[i];
    }
    out.push_back(std::move(event));
  }
  reset();
}

}  // namespace corvane::integrations
