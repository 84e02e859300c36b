#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

// Readers with which tool bodies take their arguments out of the object the
// model sent. When the arguments are not an object every member is absent.
// Only requiredStringArgument throws.
namespace corvane::agent {

// The text of a string member (the empty text too); otherwise throws
// ToolFailure "Missing required argument '<name>' (a string)."
std::string requiredStringArgument(std::string_view name, const core::JSONValue& arguments);
// A string's text, or a number written as text (3, -2, 2.5, 1e-05).
std::optional<std::string> stringArgument(std::string_view name, const core::JSONValue& arguments);
// A number truncated toward zero, or a string spelling a decimal integer
// (surrounding spaces allowed, line breaks not).
std::optional<std::int64_t> intArgument(std::string_view name, const core::JSONValue& arguments);
// A bool, or the texts "true" / "false" in any case.
std::optional<bool> boolArgument(std::string_view name, const core::JSONValue& arguments);
// One string as a one-element list, or the string elements (and the "text"
// members of part objects) of an array; empty otherwise.
std::vector<std::string> stringListArgument(std::string_view name, const core::JSONValue& arguments);

// The typed reader of one call's arguments: a member of the wrong JSON type
// is refused with agent::ToolFailure naming the argument, the tool and the
// types ("Invalid argument 'content' for write_file: expected a string, got
// a number."), so a tool refuses it before it touches anything instead of
// reading it as absent. Absent members read as absent; null is the wrong
// type unless the argument is declared nullable. When the arguments are not
// an object every member is absent.
class ToolArguments {
 public:
  enum class Null { refused, absent };

  ToolArguments(std::string_view tool, const core::JSONValue& arguments);

  const core::JSONValue& json() const noexcept { return *arguments_; }
  const core::JSONValue* member(std::string_view name) const;

  // A string (the empty one too).
  std::optional<std::string> string(std::string_view name, Null null = Null::refused) const;
  // The same, absent refused as "Missing required argument '<name>' (a
  // string)."
  std::string requiredString(std::string_view name) const;
  // A finite number truncated toward zero, or a string (spaces and tabs
  // around it allowed) that is wholly a decimal number; saturating at the
  // 64-bit range. Below `minimum` is refused.
  std::optional<std::int64_t> integer(std::string_view name,
                                      std::optional<std::int64_t> minimum = std::nullopt) const;
  // A bool, or the texts "true" / "false" in any case.
  std::optional<bool> boolean(std::string_view name) const;
  // An array (its elements are the caller's to check).
  const core::JSONValue::Array* array(std::string_view name) const;

  // Throws the refusal of `name`: expected `expected` ("a string").
  [[noreturn]] void refuse(std::string_view name, std::string_view expected) const;

 private:
  std::string tool_;
  const core::JSONValue* arguments_;
};

}  // namespace corvane::agent
