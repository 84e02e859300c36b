#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent::runner {

// The runtime texts that vary by language: translated texts with
// "{name}" placeholders, fixed prompt texts, the loop guard's stop texts and
// the labels of tool actions. shared() is the catalogue compiled into the
// library (read once, immutable, safe from any thread); other instances
// exist for tests and tools. A lookup never fails: missing entries fall
// back to English, Dutch, the key or the empty text.
class RuntimeCatalog {
 public:
  using Values = std::map<std::string, std::string, std::less<>>;

  explicit RuntimeCatalog(core::JSONValue catalog);
  // Text that is not valid JSON gives an empty catalogue.
  static RuntimeCatalog fromText(std::string_view text);
  static const RuntimeCatalog& shared();

  // translations[key][language], else ["en"], else ["nl"], else the key;
  // then every "{name}" of `values` replaced.
  std::string text(std::string_view key, std::string_view language,
                   const Values& values = {}) const;
  // prompts[key] when it is a string, else "".
  std::string prompt(std::string_view key) const;
  // The stop-text object of a language or locale identifier ("nb"/"nn" read
  // as "no", fallback "en", else an empty object).
  core::JSONValue stopTexts(std::string_view language) const;
  // The label of a tool's kind of action in the language; the tool name
  // itself when there is none.
  std::string action(const std::optional<std::string>& toolName, std::string_view language) const;
  // The action key of a tool name ("other" outside the fixed table).
  static std::string_view actionKey(std::string_view toolName);

  // Compiled-in notices for runs that cannot be resumed: "en", "de", "fr"
  // exactly, Dutch for any other code.
  static std::string_view progressNotSavedText(std::string_view language);
  static std::string_view nothingSavedText(std::string_view language);

  const core::JSONValue& json() const noexcept { return catalog_; }

 private:
  core::JSONValue catalog_;
};

}  // namespace corvane::agent::runner
