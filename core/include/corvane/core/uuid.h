#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::core {

// Random version-4 UUID in lower-case 36-character text form.
std::string randomUuid();

// The name-based UUID (RFC 4122 version 5, SHA-1) of `name` in the
// namespace `namespaceUuid`, in lower-case 36-character form; none when the
// namespace is not UUID text. The same inputs always give the same id.
std::optional<std::string> nameBasedUuid(std::string_view namespaceUuid, std::string_view name);

// True when `text` is a UUID in 8-4-4-4-12 hexadecimal form (either case).
bool isUuidText(std::string_view text);

// Where new identifiers come from; tests install a predictable one.
class UuidSource {
 public:
  virtual ~UuidSource() = default;
  // A new identifier in lower-case 36-character form.
  virtual std::string next() = 0;
  // The random source.
  static UuidSource& random();
};

// Identifiers 00000000-0000-4000-8000-000000000001, ...02, ... in order.
class SequenceUuidSource final : public UuidSource {
 public:
  std::string next() override;

 private:
  std::atomic<std::uint64_t> counter_{0};
};

}  // namespace corvane::core
