#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::integrations {

// The bytes as UTF-8 text, each byte of a malformed sequence replaced by
// U+FFFD.
std::string utf8WithReplacement(std::string_view bytes);

// Turns the bytes of a text/event-stream body into events, as they arrive.
// "event" and "data" make the events; "id" and "retry" are kept for
// resuming the stream (the last event id seen, the last reconnection delay);
// comments and other fields are ignored. Lines end at a line feed
// (a carriage return before it is dropped). An event is emitted at its
// empty line, or at the end of the body when it was not closed.
//
// The text held for one event (its pending line and data lines) is bounded:
// a server that streams without ever ending an event cannot grow memory;
// passing the bound throws MCPClientError and the parser keeps nothing of it.
class SSEParser {
 public:
  struct Event {
    std::string name = "message";
    std::string data;  // data lines joined with "\n"
    friend bool operator==(const Event&, const Event&) = default;
  };

  static constexpr std::size_t kDefaultMaxEventBytes = 6'291'456;

  explicit SSEParser(std::size_t maxEventBytes = kDefaultMaxEventBytes) : maxEventBytes_(maxEventBytes) {}

  // The events completed by these bytes, in order.
  std::vector<Event> feed(std::string_view bytes);
  // The end of the body: a last unterminated line and event.
  std::vector<Event> finish();
  // The last "id" field read (empty when none; an id of NUL or of more than
  // kMaxEventIDBytes is ignored), and the last "retry" field in milliseconds.
  const std::string& lastEventID() const noexcept { return lastEventID_; }
  std::optional<long> retryMillis() const noexcept { return retryMillis_; }

  static constexpr std::size_t kMaxEventIDBytes = 1024;

 private:
  void handleLine(std::string line, std::vector<Event>& out);
  void dispatch(std::vector<Event>& out);
  void reset();

  const std::size_t maxEventBytes_;
  std::string buffer_;
  std::string name_ = "message";
  std::vector<std::string> dataLines_;
  std::size_t heldBytes_ = 0;
  std::string lastEventID_;
  std::optional<long> retryMillis_;
};

}  // namespace corvane::integrations
