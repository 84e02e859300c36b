#pragma once

// How one line (stdio) or one event (HTTP streams) from an MCP server reads
// as a JSON-RPC message. A text that is not one message this client reads
// still names, where it can be seen, the requests it answers: those fail at
// once instead of waiting out their time-out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations::detail {

struct IncomingMessage {
  OrderedJSON value;
  OrderedJSON::Damage damage;
  // Set when the text is not one message this client reads: what is wrong
  // with it, worded to follow "it " ("is not valid JSON (at byte 12)").
  std::optional<std::string> unreadable;
  // For an unreadable text: the request ids its top-level object (or each
  // top-level object of a batch) names, as far as they can be read.
  std::vector<std::int64_t> ids;
};

IncomingMessage readIncoming(std::string_view text);

// Whether a text that cannot be read was meant as a message: it starts as a
// JSON object or array. Some servers print log lines where messages go.
bool meantAsMessage(std::string_view text);

// The request ids the top-level "id" members of `text` name: of the object,
// or of each object of a top-level array. Reads as far as the text goes, so
// a cut-off or otherwise broken message still gives the ids before its
// fault. A decimal text counts as its number.
std::vector<std::int64_t> namedRequestIDs(std::string_view text);

// The id of an answer: an integral number in range, or a decimal text with
// an optional sign.
std::optional<std::int64_t> answerID(const OrderedJSON& message);

}  // namespace corvane::integrations::detail
