/*
 * Turns a lesson's stored content map into an editable draft and back. load() gives each row a new
 * id and has sortByPart() put the practice assignments before the closing ones; addAssignment()
 * and move() rely on that order and keep it. encoded() applies the length and count limits only on
 * the way out, over a copy of the loaded map, so the draft may hold more than is written.
 * signature() is built from encoded() and so compares what would be stored, not what was typed.
 */
#include "lessons/worksheet_draft.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QString>
#include <QStringList>

#include "corvane/core/uuid.h"
#include "lessons/lesson_text.h"
#include "lessons/record_fields.h"

namespace corvane::lessons {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

std::string textOf(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

// The maps of an array of maps only; none for anything else.
std::vector<DocumentData> mapsOf(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  if (value == nullptr || value->arrayValue() == nullptr) return {};
  std::vector<DocumentData> out;
  for (const auto& element : *value->arrayValue()) {
    // One element that is no map voids the whole list, the maps already gathered included: map,
    // text, map gives none, not two.
    if (element.mapValue() == nullptr) return {};
    out.push_back(*element.mapValue());
  }
  return out;
}

// The strings of an array of strings, joined with line feeds; empty else.
std::string joinedLines(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  if (value == nullptr || value->arrayValue() == nullptr) return {};
  std::string out;
  bool first = true;
  for (const auto& element : *value->arrayValue()) {
    if (element.stringValue() == nullptr) return {};
    // The flag, not an empty `out`, tells the first element: "" then "a" must give a line feed and
    // "a", keeping the empty first line.
    if (!first) out += '\n';
    out += *element.stringValue();
    first = false;
  }
  return out;
}

DocumentValue cutLines(std::string_view text, std::size_t count, int maxCharacters) {
  DocumentValue::Array out;
  for (const auto& line : nonBlankLines(text)) {
    if (out.size() == count) break;
    out.emplace_back(graphemePrefix(line, maxCharacters));
  }
  return DocumentValue(std::move(out));
}

bool isHorizontalSpace(QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0x2028) && c != QChar(0x2029) && c != QChar(0x0B) && c != QChar(0x0C) && c != QChar(0x85); }

QString trimmedHorizontally(const QString& line) {
  qsizetype start = 0;
  qsizetype end = line.size();
  while (start < end && isHorizontalSpace(line[start])) ++start;
  while (end > start && isHorizontalSpace(line[end - 1])) --end;
  return line.mid(start, end - start);
}

}  // namespace

WorksheetDraft::Assignment WorksheetDraft::Assignment::fromMap(const DocumentData& map) {
  Assignment a;
  a.id = core::randomUuid();
  // A part other than the closing one, or none at all, reads as practice, so a loaded assignment
  // holds one of the two known parts.
  a.onderdeel = textOf(map, "onderdeel") == kPartClosing ? std::string(kPartClosing) : std::string(kPartPractice);
  const DocumentValue* kind = member(map, "soort");
  // Only a missing or non-text kind becomes "open"; an empty text stays empty, which textOf()
  // could not tell apart.
  a.soort = kind != nullptr && kind->stringValue() != nullptr ? *kind->stringValue() : std::string("open");
  a.opdracht = textOf(map, "opdracht");
  a.optiesTekst = joinedLines(map, "opties");
  if (const DocumentValue* lines = member(map, "antwoordRegels"); lines != nullptr && lines->isNumber()) {
    const double number = lines->numberValue().value_or(0);
    // Converting a double outside int's range is undefined, so the value is cut toward zero and
    // clamped first: 3.9 gives 3, 1e12 gives the largest int. NaN, which clamping would let
    // through, and the infinities give 0.
    a.antwoordRegels = std::isfinite(number)
                           ? static_cast<int>(std::clamp(std::trunc(number), double(std::numeric_limits<int>::min()),
                                                         double(std::numeric_limits<int>::max())))
                           : 0;
  }
  a.antwoord = textOf(map, "antwoord");
  return a;
}

// The id is left out, being new on each read. Options are written for "meerkeuze" alone; other
// kinds store an empty array, while optiesTekst stays in the draft should the kind be switched
// back.
DocumentData WorksheetDraft::Assignment::encoded() const {
  return {{"onderdeel", DocumentValue(onderdeel)},
          {"soort", DocumentValue(soort)},
          {"opdracht", DocumentValue(graphemePrefix(opdracht, 1500))},
          {"opties", soort == "meerkeuze" ? cutLines(optiesTekst, 6, 300) : DocumentValue(DocumentValue::Array{})},
          {"antwoordRegels", DocumentValue(std::max(antwoordRegels, 0))},
          {"antwoord", DocumentValue(graphemePrefix(antwoord, 2000))}};
}

void WorksheetDraft::load(const DocumentData& content) {
  base = content;
  titel = textOf(content, "titel");
  inleiding = textOf(content, "inleiding");
  uitleg.clear();
  for (const auto& map : mapsOf(content, "uitleg")) uitleg.push_back({core::randomUuid(), textOf(map, "kop"), textOf(map, "tekst")});
  opdrachten.clear();
  for (const auto& map : mapsOf(content, "opdrachten")) opdrachten.push_back(Assignment::fromMap(map));
  sortByPart();
  samenvatting = textOf(content, "samenvatting");
  tipsTekst = joinedLines(content, "verderOefenen");
}

DocumentData WorksheetDraft::encoded() const {
  DocumentData out = base;
  out["titel"] = DocumentValue(graphemePrefix(titel, 120));
  out["inleiding"] = DocumentValue(graphemePrefix(inleiding, 800));
  DocumentValue::Array blocks;
  for (const auto& block : uitleg) {
    // The limit counts blocks written, not rows seen: of six rows with the second blank, the other
    // five are all stored.
    if (static_cast<int>(blocks.size()) == kMaxBlocks) break;
    if (isBlank(block.kop + block.tekst)) continue;
    blocks.emplace_back(DocumentData{{"kop", DocumentValue(graphemePrefix(block.kop, 120))},
                                     {"tekst", DocumentValue(graphemePrefix(block.tekst, 2500))}});
  }
  out["uitleg"] = DocumentValue(std::move(blocks));
  DocumentValue::Array assignments;
  for (const auto& a : opdrachten) {
    // Blank assignments are written and counted too, unlike blank blocks. Past the limit the tail
    // is dropped, which means closing assignments go first.
    if (static_cast<int>(assignments.size()) == kMaxAssignments) break;
    assignments.emplace_back(a.encoded());
  }
  out["opdrachten"] = DocumentValue(std::move(assignments));
  out["samenvatting"] = DocumentValue(graphemePrefix(samenvatting, 1500));
  out["verderOefenen"] = cutLines(tipsTekst, 5, 300);
  return out;
}

bool WorksheetDraft::isComplete() const {
  if (isBlank(titel) || opdrachten.empty()) return false;
  return std::none_of(opdrachten.begin(), opdrachten.end(), [](const Assignment& a) { return isBlank(a.opdracht); });
}

std::string WorksheetDraft::signature() const {
  try {
    return backend::documentDataToJSON(encoded()).jsonString();
  } catch (...) {
    return {};
  }
}

// Stable, so the order within each part survives: closing A, practice B, closing C becomes B, A,
// C.
void WorksheetDraft::sortByPart() {
  std::stable_partition(opdrachten.begin(), opdrachten.end(),
                        [](const Assignment& a) { return a.onderdeel != kPartClosing; });
}

void WorksheetDraft::addBlock() { uitleg.push_back({core::randomUuid(), {}, {}}); }

void WorksheetDraft::addAssignment(std::string_view part) {
  Assignment a;
  a.id = core::randomUuid();
  a.onderdeel = std::string(part);
  a.antwoordRegels = 3;
  if (part == kPartClosing) {
    opdrachten.push_back(std::move(a));
    return;
  }
  // With the practice part in front, its count is also the index just behind it: two practice
  // assignments and one closing put the new one at index 2.
  const auto practice = std::count_if(opdrachten.begin(), opdrachten.end(),
                                      [](const Assignment& x) { return x.onderdeel != kPartClosing; });
  opdrachten.insert(opdrachten.begin() + practice, std::move(a));
}

bool WorksheetDraft::canMove(int index, int offset) const {
  const int count = static_cast<int>(opdrachten.size());
  // Summed in long long because index + offset could overflow an int before the range test.
  const long long target = static_cast<long long>(index) + offset;
  if (index < 0 || index >= count || target < 0 || target >= count) return false;
  // Moves stay within one part, so the grouping that sortByPart() made holds.
  return opdrachten[static_cast<std::size_t>(index)].onderdeel == opdrachten[static_cast<std::size_t>(target)].onderdeel;
}

void WorksheetDraft::move(int index, int offset) {
  if (!canMove(index, offset)) return;
  // The two entries trade places; with an offset of 2 the one between them stays where it is.
  std::swap(opdrachten[static_cast<std::size_t>(index)], opdrachten[static_cast<std::size_t>(index + offset)]);
}

std::vector<std::string> nonBlankLines(std::string_view text) {
  std::vector<std::string> out;
  const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (const QString& piece : whole.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString line = trimmedHorizontally(piece);
    if (!line.isEmpty()) out.push_back(line.toStdString());
  }
  return out;
}

std::string clampText(std::string_view text, int maxCharacters, int maxLines, bool whole) {
  if (whole) return graphemePrefix(text, maxCharacters);
  const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QStringList kept;
  int counted = 0;
  for (const QString& piece : all.split(QLatin1Char('\n'))) {
    if (trimmedHorizontally(piece).isEmpty()) {
      kept.push_back(piece);
      continue;
    }
    // Skips rather than stops, because blank lines further on are still kept: with maxLines 2, the
    // lines "a", "", "b", "c", "" become "a", "", "b", "".
    if (counted >= maxLines) continue;
    ++counted;
    kept.push_back(graphemePrefix(piece, maxCharacters));
  }
  return kept.join(QLatin1Char('\n')).toStdString();
}

}  // namespace corvane::lessons
