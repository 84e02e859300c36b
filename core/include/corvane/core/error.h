#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// Base of every error this codebase throws. Each typed error enumeration of a
// module becomes a subclass that carries its case next to a readable message;
// screens and tool boundaries catch `corvane::Error` and map it to a user text.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A typed error: an enumeration case plus its message.
template <class Code>
class TypedError : public Error {
 public:
  TypedError(Code code, const std::string& message) : Error(message), code_(code) {}
  Code code() const noexcept { return code_; }

 private:
  Code code_;
};

}  // namespace corvane
