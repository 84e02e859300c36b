#pragma once

// The printable worksheet of a lesson as the worksheet screen edits it: its
// content map ("inhoud") read into a draft, edited, and encoded back within
// the format's limits, with the signature that tells unsaved changes.

#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::lessons {

inline constexpr int kMaxBlocks = 5;
inline constexpr int kMaxAssignments = 30;
inline constexpr std::string_view kPartPractice = "oefenen";
inline constexpr std::string_view kPartClosing = "afsluiting";

struct WorksheetDraft {
  struct Block {
    std::string id;  // the row's identity in the editor; made new on every read
    std::string kop;
    std::string tekst;
  };
  struct Assignment {
    std::string id;
    std::string onderdeel = std::string(kPartPractice);
    std::string soort = "open";
    std::string opdracht;
    std::string optiesTekst;
    int antwoordRegels = 0;
    std::string antwoord;

    static Assignment fromMap(const backend::DocumentData& map);
    backend::DocumentData encoded() const;
  };

  backend::DocumentData base;  // the content last loaded: unknown keys survive
  std::string titel;
  std::string inleiding;
  std::vector<Block> uitleg;
  std::vector<Assignment> opdrachten;  // the practice part first, then the closing part
  std::string samenvatting;
  std::string tipsTekst;

  // Refills every field from a content map.
  void load(const backend::DocumentData& content);
  backend::DocumentData encoded() const;
  bool isComplete() const;
  // Equal for equal encoded content.
  std::string signature() const;

  void sortByPart();
  void addBlock();
  void addAssignment(std::string_view part);
  bool canMove(int index, int offset) const;
  void move(int index, int offset);
};

// The lines of `text` that hold more than horizontal white space, trimmed
// of it.
std::vector<std::string> nonBlankLines(std::string_view text);

// The input limiter of the editors: with `whole` the text cut to
// `maxCharacters`; else line by line, blank lines kept, the first `maxLines`
// other lines each cut to `maxCharacters`, later ones dropped.
std::string clampText(std::string_view text, int maxCharacters, int maxLines, bool whole);

}  // namespace corvane::lessons
