// Arbitrary bytes as one line of an MCP server's output, read both ways the
// clients read it. The strict parse must end in a value or a ParseError; the
// lenient one in a value, damage or a ParseError. Whatever the strict parse
// accepts, the lenient one must accept unchanged and without damage, and the
// compact text written back must read again as the same value: that text is
// what is sent on and hashed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/integrations/mcp/ordered_json.h"

namespace {

using corvane::integrations::OrderedJSON;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "mcp_message_fuzz: %s\n  input: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::optional<OrderedJSON> strict;
  try {
    strict = OrderedJSON::parse(text);
  } catch (const OrderedJSON::ParseError& error) {
    if (error.offset() < 0 || static_cast<std::size_t>(error.offset()) > size) fail("parse error offset outside the text", text);
  }

  OrderedJSON::Damage damage;
  std::optional<OrderedJSON> lenient;
  try {
    lenient = OrderedJSON::parse(text, damage);
  } catch (const OrderedJSON::ParseError&) {
  }
  if (damage.faults.size() > OrderedJSON::kMaxFaults || damage.faults.size() > damage.count) fail("damage list over its bound", text);
  for (const auto& fault : damage.faults) {
    if (fault.path.size() > OrderedJSON::kMaxFaultPath) fail("fault path over its bound", text);
    (void)OrderedJSON::describe(fault);
  }

  if (strict) {
    if (!lenient) fail("lenient parse refused what the strict parse accepted", text);
    if (!damage.empty()) fail("lenient parse found damage in valid text", text);
    if (!(*lenient == *strict)) fail("lenient and strict values differ", text);
  }
  if (lenient) {
    const std::string written = lenient->compactText();
    // Leniently: a too-deep value kept as null still sits one level below
    // what the strict parse takes.
    OrderedJSON::Damage rereadDamage;
    const OrderedJSON reread = OrderedJSON::parse(written, rereadDamage);
    if (damage.empty() && !rereadDamage.empty()) fail("written text of a sound value reads as damaged", text);
    if (reread.compactText() != written) fail("compact text changed when read again", text);
    if (reread.hash() != lenient->hash()) fail("equal values hash differently", text);
    (void)lenient->toJSONValue();
  }
  return 0;
}
