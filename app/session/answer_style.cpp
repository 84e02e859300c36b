/*
 * Turns a map of answer-style choices into Dutch instruction lines. Two constant tables drive it:
 * one fixes the fields and their order, the other gives the sentence of an option value. The
 * builder walks the first and looks the chosen value up in the second. The tables are tied by the
 * value strings alone, so a value renamed in one must be renamed in the other.
 */
#include "session/answer_style.h"

namespace corvane::app::session {

const std::vector<AnswerStyleField>& answerStyleFields() {
  static const std::vector<AnswerStyleField> fields = {
      {"antwoordBasisstijl",
       {{"standaard", "DEFAULT"}, {"kort", "STYLE_SHORT"}, {"uitleggend", "STYLE_EXPLAINING"}, {"praktisch", "STYLE_PRACTICAL"}}},
      {"antwoordToon",
       {{"standaard", "DEFAULT"}, {"vriendelijk", "TONE_FRIENDLY"}, {"zakelijk", "TONE_PROFESSIONAL"}, {"coachend", "TONE_COACHING"}}},
      {"antwoordOpmaak",
       {{"standaard", "DEFAULT"}, {"koppen-lijsten", "FORMAT_HEADINGS_LISTS"}, {"stappen", "FORMAT_STEPS"}, {"compact", "FORMAT_COMPACT"}}},
      {"antwoordEmojis",
       {{"standaard", "DEFAULT"}, {"prima", "EMOJI_OK"}, {"liever-niet", "EMOJI_PREFER_NOT"}, {"graag", "EMOJI_YES_PLEASE"}}},
  };
  return fields;
}

const std::map<std::string_view, std::string_view>& answerStyleSentences() {
  // One flat map serves all four fields because their values differ, apart from "standaard", which
  // has no entry here.
  static const std::map<std::string_view, std::string_view> sentences = {
      {"kort", "Geef bij voorkeur korte, directe antwoorden."},
      {"uitleggend", "Leg je redenering rustig en duidelijk uit."},
      {"praktisch", "Geef uitgebreide antwoorden met concrete voorbeelden wanneer dat helpt."},
      {"vriendelijk", "Gebruik een vriendelijke en toegankelijke toon."},
      {"zakelijk", "Gebruik een formele toon."},
      {"coachend", "Gebruik een professionele toon."},
      {"koppen-lijsten", "Gebruik duidelijke koppen en lijsten wanneer dat het antwoord overzichtelijker maakt."},
      {"stappen", "Structureer uitleg bij voorkeur in heldere stappen."},
      {"compact", "Houd de opmaak compact en vermijd onnodig lange opsommingen."},
      {"prima", "Emoji's zijn prima als ze natuurlijk passen, maar gebruik ze spaarzaam."},
      {"liever-niet", "Gebruik liever geen emoji's, tenzij de gebruiker daar expliciet om vraagt."},
      {"graag", "Gebruik gerust passende emoji's om antwoorden levendiger en vriendelijker te maken."},
  };
  return sentences;
}

std::string answerStyleInstructions(const std::map<std::string, std::string>& choices) {
  std::string out;
  // The field table sets the line order, not the map: "zakelijk" for antwoordToon and "kort" for
  // antwoordBasisstijl give the short-answer sentence first, then the formal one.
  for (const auto& field : answerStyleFields()) {
    const auto chosen = choices.find(std::string(field.key));
    if (chosen == choices.end()) continue;
    const auto sentence = answerStyleSentences().find(chosen->second);
    if (sentence == answerStyleSentences().end()) continue;
    // The line feed goes in front of each sentence after the first, so a skipped field leaves no
    // blank line and a map of defaults gives an empty string.
    if (!out.empty()) out += '\n';
    out += sentence->second;
  }
  return out;
}

}  // namespace corvane::app::session
