/*
 * Turns the stored record of how an answer used its source documents into typed values, and those
 * values into interface sentences. readSourceUsage walks the "bronGebruik" map, lets fromRecord
 * check and decode each entry, and sorts what remains by name; readSourceWarnings does the same
 * without sorting. The display methods work only from the decoded fields, building their text keys
 * from the kind, so every kind needs its own KIND_ and EXPLAIN_ texts.
 */
#include "chatmodel/source_usage.h"

#include "chatmodel/display_formatters.h"
#include "corvane/core/name_collation.h"
#include "corvane/foundation/l10n.h"

namespace corvane::chatmodel {

using backend::DocumentData;

namespace {

// Must stay in the order of SourceUsage::Kind: rawValue indexes this array with the enum value and
// parseKind casts the index back. A new kind also needs a higher loop bound in parseKind.
constexpr std::string_view kKinds[] = {"volledig", "selectie", "samenvatting", "onvolledig", "niet_gelezen"};

}  // namespace

std::string_view SourceUsage::rawValue(Kind kind) noexcept { return kKinds[static_cast<int>(kind)]; }

std::optional<SourceUsage::Kind> SourceUsage::parseKind(std::string_view text) noexcept {
  for (int i = 0; i < 5; ++i) {
    if (kKinds[i] == text) return static_cast<Kind>(i);
  }
  return std::nullopt;
}

std::string SourceUsage::upperCase(Kind kind) {
  std::string out(rawValue(kind));
  // Changes ASCII letters only, independent of the locale; the underscore passes through, so
  // "niet_gelezen" becomes "NIET_GELEZEN".
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

std::optional<SourceUsage> SourceUsage::fromRecord(std::string id, const DocumentData& r) {
  const auto soort = record::text(r, "soort");
  if (!soort) return std::nullopt;
  const auto kind = parseKind(*soort);
  if (!kind) return std::nullopt;
  SourceUsage u;
  // Has to run before the next line, which moves the id away.
  u.name = record::text(r, "naam").value_or(id);
  u.id = std::move(id);
  u.kind = *kind;
  if (const DocumentData* delen = record::map(r, "delen")) {
    // Counts the elements of "gelezen" and ignores their values: a list of 1 and 4 with "totaal" 5
    // reads as 2 of 5.
    if (const auto* read = record::list(*delen, "gelezen")) u.partsRead = static_cast<std::int64_t>(read->size());
    u.partsTotal = record::integer(*delen, "totaal").value_or(0);
  }
  if (const auto* blokken = record::list(r, "blokken")) {
    std::vector<std::int64_t> blocks;
    // The block list is taken whole or not at all. One element that is no integer leaves blocks
    // empty, and explanation then drops the block sentence instead of naming an incomplete range.
    bool whole = true;
    for (const auto& element : *blokken) {
      auto n = record::integer(&element);
      if (!n) {
        whole = false;
        break;
      }
      blocks.push_back(*n);
    }
    if (whole) u.blocks = std::move(blocks);
  }
  u.totalBlocks = record::integer(r, "totaalBlokken").value_or(0);
  u.characters = record::integer(r, "tekens").value_or(0);
  u.truncated = record::flag(r, "afgekapt").value_or(false);
  u.incomplete = record::flag(r, "onvolledig").value_or(false);
  u.reason = record::text(r, "reden").value_or("");
  return u;
}

std::string SourceUsage::summary(const TextSource& texts) const {
  std::string out = name + ": " + texts.text("MESSAGE.SOURCE_USAGE.KIND_" + upperCase(kind));
  if (kind == Kind::selectie && partsTotal >= 2) {
    out += " (" +
           texts.text("MESSAGE.SOURCE_USAGE.PARTS",
                      {{"gelezen", std::to_string(partsRead)}, {"totaal", std::to_string(partsTotal)}}) +
           ")";
  }
  return out;
}

std::string SourceUsage::explanation(const TextSource& texts) const {
  std::vector<std::string> sentences;
  sentences.push_back(texts.text("MESSAGE.SOURCE_USAGE.EXPLAIN_" + upperCase(kind), {{"reden", reason}}));
  if (!blocks.empty() && totalBlocks >= 1) {
    sentences.push_back(texts.text("MESSAGE.SOURCE_USAGE.BLOCKS",
                                   {{"blokken", numberRangesText(blocks)}, {"totaal", std::to_string(totalBlocks)}}));
  }
  if (characters >= 1) {
    sentences.push_back(texts.text("MESSAGE.SOURCE_USAGE.CHARS", {{"tekens", texts.groupedNumber(characters)}}));
  }
  if (truncated) sentences.push_back(texts.text("MESSAGE.SOURCE_USAGE.TRUNCATED"));
  // For the kind onvolledig the first sentence already came from this same text key, so adding it
  // again would repeat it.
  if (incomplete && kind != Kind::onvolledig) {
    sentences.push_back(texts.text("MESSAGE.SOURCE_USAGE.EXPLAIN_ONVOLLEDIG", {{"reden", reason}}));
  }
  return record::joined(sentences, " ");
}

std::optional<SourceWarningFile> SourceWarningFile::fromRecord(const DocumentData& r) {
  auto name = record::text(r, "naam");
  if (!name) return std::nullopt;
  return SourceWarningFile{std::move(*name), record::text(r, "reden").value_or("")};
}

int naturalCompare(std::string_view a, std::string_view b) {
  return core::NameCollation::forLanguage(foundation::L10n::sharedLanguage()).compare(a, b);
}

std::vector<SourceUsage> readSourceUsage(const DocumentData& r) {
  std::vector<SourceUsage> out;
  const DocumentData* usage = record::map(r, "bronGebruik");
  if (!usage) return out;
  static const DocumentData kEmpty;
  for (const auto& [id, value] : *usage) {
    const DocumentData* entry = value.mapValue();
    // A value that is no map is read as an empty record, which has no "soort", so the entry is
    // skipped.
    if (auto u = SourceUsage::fromRecord(id, entry ? *entry : kEmpty)) out.push_back(std::move(*u));
  }
  core::NameCollation::forLanguage(foundation::L10n::sharedLanguage())
      .sort(out, [](const SourceUsage& entry) -> const std::string& { return entry.name; });
  return out;
}

std::vector<SourceWarningFile> readSourceWarnings(const DocumentData& r) {
  std::vector<SourceWarningFile> out;
  const DocumentData* warning = record::map(r, "bronWaarschuwing");
  if (!warning) return out;
  for (const DocumentData* file : record::mapListOrEmpty(*warning, "bestanden")) {
    if (auto w = SourceWarningFile::fromRecord(*file)) out.push_back(std::move(*w));
  }
  return out;
}

}  // namespace corvane::chatmodel
