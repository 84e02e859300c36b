/*
 * Builds the Dutch prompts that ask a model to rewrite or fact-check a text, and the tool setting
 * that goes with a fact check. Each prompt function finds an instruction by its Dutch option word
 * in a constant table and joins it with the text and fixed lines; nothing is kept between calls.
 * The pieces carry their own dashes and line breaks, so a table row has to fit the prompt it is
 * put into. The fact check's prompt and its setting are looked up separately by the same tool
 * word.
 */
#include "review/quick_edit_prompts.h"

namespace corvane::review {
namespace {

// Compares the whole word, case included, so "korter" does not match the "veel korter" row before
// it. The result views a string literal of the table, so it stays valid after the call; an unknown
// option gives an empty view.
template <std::size_t N>
std::string_view instructionOf(const std::array<QuickEditPrompts::Option, N>& table, std::string_view option) {
  for (const auto& row : table) {
    if (row.option == option) return row.instruction;
  }
  return {};
}

// Puts nothing between the parts, so every line break must be inside one of them. The parts are
// only viewed and must live until the call returns; the result is a copy of its own.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

constexpr std::string_view kEditOpening = "BEWERK DE VOLGENDE TEKST:\n\n";

}  // namespace

// Each instruction is a single bullet without its dash, because lengthPrompt writes "- " in front
// of it.
const std::array<QuickEditPrompts::Option, 4> QuickEditPrompts::lengthOptions{{
    {"veel korter", "MUCH_SHORTER", "Maak de tekst veel korter (ongeveer 30-40% van de oorspronkelijke lengte)"},
    {"korter", "SHORTER", "Maak de tekst korter (ongeveer 60-70% van de oorspronkelijke lengte)"},
    {"langer", "LONGER",
     "Maak de tekst langer door meer details en uitleg toe te voegen (ongeveer 130-150% van de oorspronkelijke "
     "lengte)"},
    {"veel langer", "MUCH_LONGER",
     "Maak de tekst veel langer door uitgebreide details, voorbeelden en diepere uitleg toe te voegen (ongeveer "
     "180-200% van de oorspronkelijke lengte)"},
}};

// Unlike the length rows, these hold several bullets with their own dashes. They end without a
// line break, because the fixed text after them starts with one.
const std::array<QuickEditPrompts::Option, 2> QuickEditPrompts::difficultyLevels{{
    {"makkelijker", "MAKE_EASIER",
     "- Vervang moeilijke woorden door eenvoudigere alternatieven\n- Maak zinnen korter en eenvoudiger\n- Voeg "
     "uitleg toe bij complexe concepten\n- Gebruik meer alledaagse voorbeelden\n- Vermijd jargon en technische "
     "termen"},
    {"moeilijker", "MAKE_HARDER",
     "- Gebruik meer geavanceerde vocabulaire en terminologie\n- Maak zinnen complexer en genuanceerder\n- Voeg "
     "diepere technische details toe\n- Gebruik meer specifieke en professionele termen\n- Verhoog het "
     "abstractieniveau van concepten"},
}};

// Same layout as the difficulty rows: a dash on every line and no line break at the end.
const std::array<QuickEditPrompts::Option, 5> QuickEditPrompts::writingStyles{{
    {"formeel", "FORMAL",
     "- Gebruik formele taal en beleefde aanspreekvormen\n- Vermijd spreektaal, afkortingen en informele "
     "uitdrukkingen\n- Gebruik complete zinnen en correcte grammatica\n- Kies voor professionele en neutrale "
     "formulering\n- Gebruik standaard Nederlandse spelling en interpunctie"},
    {"informeel", "INFORMAL",
     "- Gebruik informele taal en persoonlijke aanspreekvormen (je/jij)\n- Gebruik spreektaal en alledaagse "
     "uitdrukkingen waar passend\n- Maak zinnen toegankelijker en minder stijf\n- Voeg een persoonlijke en "
     "relaxte toon toe\n- Gebruik afkortingen en contracties waar natuurlijk"},
    {"vriendelijk", "FRIENDLY",
     "- Gebruik warme en uitnodigende taal\n- Voeg positieve en bemoedigende woorden toe\n- Gebruik een helpende "
     "en ondersteunende toon\n- Maak de tekst persoonlijker en toegankelijker\n- Voeg empathie en begrip toe waar "
     "mogelijk"},
    {"neutraal", "NEUTRAL",
     "- Gebruik objectieve en onpartijdige taal\n- Vermijd emotieve woorden en uitdrukkingen\n- Gebruik zakelijke "
     "maar toegankelijke formulering\n- Houd de toon informatief en feitelijk\n- Gebruik duidelijke en directe "
     "communicatie zonder persoonlijke opinies"},
    {"humoristisch", "HUMOROUS",
     "- Voeg grappige elementen en woordspelingen toe waar passend\n- Gebruik luchtige en speelse taal\n- Maak "
     "de tekst entertainend en vermakelijk\n- Voeg humor toe zonder de kernboodschap te verliezen\n- Gebruik "
     "creatieve vergelijkingen en anekdotes"},
}};

// A row with a title key leaves the name empty; a row with std::nullopt carries its menu title in
// the name instead.
const std::array<QuickEditPrompts::AccuracyTool, 5> QuickEditPrompts::accuracyTools{{
    {"internet", "internet_search", "CHAT.TRACKED_CHANGES.INTERNET_CHECK", "",
     "Gebruik internet zoeken om feiten te verifiëren"},
    {"wikipedia", "wikipedia_search", "CHAT.TRACKED_CHANGES.WIKIPEDIA_CHECK", "",
     "Gebruik Wikipedia om informatie te controleren"},
    {"google places", "google_places", std::nullopt, "Google Places",
     "Gebruik Google Places om locatie-informatie te verifiëren"},
    {"google routes", "google_routes", std::nullopt, "Google Routes",
     "Gebruik Google Routes om route- en reisinformatie te controleren"},
    {"wolfram alpha", "wolfram_alpha", std::nullopt, "Wolfram Alpha",
     "Gebruik Wolfram Alpha om berekeningen en wetenschappelijke feiten te verifiëren"},
}};

// For "korter" the first instruction line reads "- Maak de tekst korter (ongeveer 60-70% ...)". An
// unknown option leaves a bare "- " there, and the fixed lines still follow.
std::string QuickEditPrompts::lengthPrompt(std::string_view text, std::string_view option) {
  return joined({kEditOpening, text, "\n\nINSTRUCTIES:\n- ", instructionOf(lengthOptions, option),
                 "\n- Behoud de kernboodschap en belangrijkste informatie\n- Behoud de schrijfstijl en toon\n- "
                 "Behoud de structuur en opmaak (headers, lijsten, etc.)\n- Geef alleen de bewerkte tekst terug, "
                 "geen extra uitleg\n\nBEWERKTE TEKST:"});
}

// The level is used twice: as a word in the first bullet, such as "- Maak de tekst makkelijker",
// and as the key for the bullets below it. An unknown level therefore still shows in the prompt,
// followed by an empty line.
std::string QuickEditPrompts::difficultyPrompt(std::string_view text, std::string_view level) {
  return joined({kEditOpening, text, "\n\nINSTRUCTIES:\n- Maak de tekst ", level, "\n",
                 instructionOf(difficultyLevels, level),
                 "\n- Behoud de kernboodschap en alle belangrijke informatie\n- Behoud de structuur en opmaak "
                 "(headers, lijsten, etc.)\n- Behoud ongeveer dezelfde lengte\n- Geef alleen de bewerkte tekst "
                 "terug, geen extra uitleg\n\nBEWERKTE TEKST:"});
}

// Works like difficultyPrompt: an unknown style is still named in the first bullet, but gets no
// bullets of its own.
std::string QuickEditPrompts::writingStylePrompt(std::string_view text, std::string_view style) {
  return joined({kEditOpening, text, "\n\nINSTRUCTIES:\n- Pas de schrijfstijl aan naar: ", style, "\n",
                 instructionOf(writingStyles, style),
                 "\n- Behoud alle belangrijke informatie en feiten\n- Behoud de structuur en opmaak (headers, "
                 "lijsten, etc.)\n- Behoud ongeveer dezelfde lengte\n- Geef alleen de bewerkte tekst terug, geen "
                 "extra uitleg\n\nBEWERKTE TEKST:"});
}

std::string QuickEditPrompts::verificationPrompt(std::string_view text, std::string_view tool) {
  std::string_view instruction;
  // Searches here because instructionOf takes only Option rows. Without a match the instruction
  // stays empty and its bullet is bare.
  for (const auto& entry : accuracyTools) {
    if (entry.tool == tool) {
      instruction = entry.instruction;
      break;
    }
  }
  return joined({"CONTROLEER EN CORRIGEER DE VOLGENDE TEKST:\n\n", text, "\n\nINSTRUCTIES:\n- ", instruction,
                 "\n- Controleer alle feiten, cijfers, datums, namen en andere verifieerbare informatie\n- "
                 "Corrigeer ALLEEN informatie die feitelijk onjuist is\n- Behoud de tekst exact zoals hij is als "
                 "de informatie correct is\n- Behoud de schrijfstijl, toon en structuur volledig\n- Voeg geen "
                 "nieuwe informatie toe, alleen correcties van onjuistheden\n- Geef alleen de gecorrigeerde tekst "
                 "terug, geen extra uitleg\n\nGECORRIGEERDE TEKST:"});
}

std::map<std::string, std::string> QuickEditPrompts::verificationSettings(std::string_view tool) {
  for (const auto& entry : accuracyTools) {
    // "wikipedia" gives the single entry wikipedia_search = enabled.
    if (entry.tool == tool) return {{std::string(entry.setting), "enabled"}};
  }
  return {};
}

}  // namespace corvane::review
