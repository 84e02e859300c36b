#include "jsonrpc_reading.h"

#include <charconv>

namespace corvane::integrations::detail {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::optional<std::int64_t> decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> answerID(const OrderedJSON& message) {
  const OrderedJSON* id = message.member("id");
  if (!id) return std::nullopt;
  if (id->numberValue()) return id->integerValue();
  if (const std::string* text = id->stringValue()) return decimal(*text);
  return std::nullopt;
}

std::vector<std::int64_t> namedRequestIDs(std::string_view text) {
  std::vector<std::int64_t> ids;
  std::vector<char> open;  // the containers around the current position
  bool keyNext = false;    // the next string in an object is a member name
  std::size_t i = 0;
  // A string from its opening quote; `i` ends after its closing quote (or at
  // the end of a cut-off text).
  const auto readString = [&] {
    std::string value;
    for (++i; i < text.size(); ++i) {
      if (text[i] == '\\') {
        if (++i < text.size()) value += text[i];
        continue;
      }
      if (text[i] == '"') {
        ++i;
        return value;
      }
      value += text[i];
    }
    return value;
  };
  const auto atMessageLevel = [&] {
    return (open.size() == 1 && open[0] == '{') || (open.size() == 2 && open[0] == '[' && open[1] == '{');
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const bool isKey = keyNext && !open.empty() && open.back() == '{';
      const std::string value = readString();
      if (!isKey) continue;
      keyNext = false;
      if (value != "id" || !atMessageLevel()) continue;
      while (i < text.size() && isSpace(text[i])) ++i;
      if (i >= text.size() || text[i] != ':') continue;
      ++i;
      while (i < text.size() && isSpace(text[i])) ++i;
      if (i >= text.size()) break;
      std::optional<std::int64_t> id;
      if (text[i] == '"') {
        id = decimal(readString());
      } else {
        const std::size_t start = i;
        while (i < text.size() && (text[i] == '-' || (text[i] >= '0' && text[i] <= '9'))) ++i;
        // A number cut off or followed by a fraction is not an id of ours.
        const bool ends = i < text.size() && (isSpace(text[i]) || text[i] == ',' || text[i] == '}');
        if (ends) id = decimal(text.substr(start, i - start));
      }
      if (id) ids.push_back(*id);
      continue;
    }
    if (c == '{' || c == '[') {
      open.push_back(c);
      keyNext = c == '{';
    } else if (c == '}' || c == ']') {
      if (!open.empty()) open.pop_back();
      keyNext = false;
    } else if (c == ',') {
      keyNext = !open.empty() && open.back() == '{';
    }
    ++i;
  }
  return ids;
}

bool meantAsMessage(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i < text.size() && (text[i] == '{' || text[i] == '[');
}

IncomingMessage readIncoming(std::string_view text) {
  IncomingMessage incoming;
  try {
    incoming.value = OrderedJSON::parse(text, incoming.damage);
  } catch (const OrderedJSON::ParseError& fault) {
    incoming.unreadable = "is not valid JSON (at byte " + std::to_string(fault.offset()) + ")";
    incoming.ids = namedRequestIDs(text);
    return incoming;
  }
  if (incoming.value.arrayValue()) {
    // A batch that answers nothing (an empty one, or notifications only) is
    // passed over; one that answers requests fails them.
    std::vector<std::int64_t> ids = namedRequestIDs(text);
    if (!ids.empty()) {
      incoming.unreadable = "is a batch of several messages, which this client does not read";
      incoming.ids = std::move(ids);
    }
  } else if (incoming.value.objectValue()) {
    // The parser keeps one value of a repeated member: which id the server
    // meant can only be told from the text.
    std::vector<std::int64_t> ids = namedRequestIDs(text);
    if (ids.size() > 1) {
      incoming.unreadable = "names its id more than once";
      incoming.ids = std::move(ids);
    }
  }
  return incoming;
}

}  // namespace corvane::integrations::detail
