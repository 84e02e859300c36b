#include <cstring>

#include "corvane/core/http_client.h"

namespace corvane::core {
namespace {

std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

[[noreturn]] void throwLineTooLong(std::size_t cap) {
  throw HttpError(HttpErrorCode::lineTooLong,
                  "streamed line longer than " + std::to_string(cap) + " bytes");
}

}  // namespace

LineSplitter::LineSplitter(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

bool LineSplitter::feed(std::string_view chunk,
                        const std::function<bool(std::string_view)>& onLine) {
  while (!chunk.empty()) {
    const void* found = std::memchr(chunk.data(), '\n', chunk.size());
    if (found == nullptr) {
      // A "\r" that may belong to a "\r\n" split across chunks is not part of
      // the line, so it does not count against the cap.
      const std::size_t grown = pending_.size() + chunk.size();
      const std::size_t allowed = maxLineBytes_ + (chunk.back() == '\r' ? 1 : 0);
      if (grown > allowed) {
        pending_.clear();
        throwLineTooLong(maxLineBytes_);
      }
      pending_.append(chunk);
      return true;
    }
    const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data());
    std::string_view piece = chunk.substr(0, end);
    chunk.remove_prefix(end + 1);
    std::string_view line;
    if (pending_.empty()) {
      line = withoutCarriageReturn(piece);
    } else {
      pending_.append(piece);
      line = withoutCarriageReturn(pending_);
    }
    if (line.size() > maxLineBytes_) {
      pending_.clear();
      throwLineTooLong(maxLineBytes_);
    }
    const bool more = onLine(line);
    pending_.clear();
    if (!more) return false;
  }
  return true;
}

bool LineSplitter::finish(const std::function<bool(std::string_view)>& onLine) {
  if (pending_.empty()) return true;
  const std::string last = std::move(pending_);
  pending_.clear();
  const std::string_view line = withoutCarriageReturn(last);
  if (line.size() > maxLineBytes_) throwLineTooLong(maxLineBytes_);
  return onLine(line);
}

std::optional<ServerSentEvent> ServerSentEventParser::feedLine(std::string_view line) {
  if (atStart_) {
    atStart_ = false;
    // A byte-order mark may open the stream; it is not part of the field.
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  }
  if (line.empty()) {
    if (!hasData_) {
      current_.event.clear();
      return std::nullopt;
    }
    ServerSentEvent event;
    event.event = current_.event.empty() ? std::string("message") : std::move(current_.event);
    event.data = std::move(current_.data);
    event.id = current_.id;  // the last event id carries over to later events
    current_.event.clear();
    current_.data.clear();
    hasData_ = false;
    return event;
  }
  if (line.front() == ':') return std::nullopt;

  std::string_view field = line;
  std::string_view value;
  if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    field = line.substr(0, colon);
    value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  }
  if (field == "event") {
    current_.event.assign(value);
  } else if (field == "data") {
    if (current_.data.size() + value.size() + (hasData_ ? 1 : 0) > maxEventBytes_) {
      current_.data.clear();
      hasData_ = false;
      throw HttpError(HttpErrorCode::responseTooLarge,
                      "streamed event larger than " + std::to_string(maxEventBytes_) + " bytes");
    }
    if (hasData_) current_.data.push_back('\n');
    current_.data.append(value);
    hasData_ = true;
  } else if (field == "id") {
    if (value.find('\0') == std::string_view::npos) current_.id.assign(value);
  }
  // "retry" and unknown fields are ignored: nothing here reconnects.
  return std::nullopt;
}

std::optional<ServerSentEvent> ServerSentEventParser::finish() {
  if (!hasData_) return std::nullopt;
  return feedLine("");
}

}  // namespace corvane::core
