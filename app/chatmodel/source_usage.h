#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/record_values.h"
#include "chatmodel/text_source.h"

namespace corvane::chatmodel {

// How much of one source document an answer read ("bronGebruik" entry).
struct SourceUsage {
  enum class Kind { volledig, selectie, samenvatting, onvolledig, niet_gelezen };

  std::string id;
  std::string name;
  Kind kind = Kind::volledig;
  std::int64_t partsRead = 0;
  std::int64_t partsTotal = 0;
  std::vector<std::int64_t> blocks;
  std::int64_t totalBlocks = 0;
  std::int64_t characters = 0;
  bool truncated = false;
  bool incomplete = false;
  std::string reason;

  static std::string_view rawValue(Kind kind) noexcept;
  // Exact and case-sensitive.
  static std::optional<Kind> parseKind(std::string_view text) noexcept;
  // "VOLLEDIG", "NIET_GELEZEN", ...: the form used in text keys.
  static std::string upperCase(Kind kind);

  // None unless "soort" is one of the five kinds.
  static std::optional<SourceUsage> fromRecord(std::string id, const backend::DocumentData& record);

  // "name: kind", with the parts read for a selection of two or more parts.
  std::string summary(const TextSource& texts = TextSource::shared()) const;
  // The kind sentence, then blocks, characters, truncation, incompleteness.
  std::string explanation(const TextSource& texts = TextSource::shared()) const;

  friend bool operator==(const SourceUsage&, const SourceUsage&) = default;
};

// A source file that could not be used.
struct SourceWarningFile {
  std::string name;
  std::string reason;

  // None without a text "naam".
  static std::optional<SourceWarningFile> fromRecord(const backend::DocumentData& record);

  friend bool operator==(const SourceWarningFile&, const SourceWarningFile&) = default;
};

// The entries of "bronGebruik" of a record, sorted by name (naturalCompare,
// stable).
std::vector<SourceUsage> readSourceUsage(const backend::DocumentData& record);
// The files of "bronWaarschuwing"/"bestanden".
std::vector<SourceWarningFile> readSourceWarnings(const backend::DocumentData& record);

// The file browser's order of names in the interface language
// (core::NameCollation): case ignored, digit runs by their value. Negative,
// zero or positive.
int naturalCompare(std::string_view a, std::string_view b);

}  // namespace corvane::chatmodel
