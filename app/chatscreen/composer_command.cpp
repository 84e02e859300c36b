/*
 * Reads a "/plan" or "/goal" command from the start of a composer prompt and builds the answer
 * that resumes a waiting workflow. The command parser works on ICU text, so Unicode white space
 * and case folding count. The stop-word check folds ASCII letters only and compares the reply as a
 * whole.
 */
#include "chatscreen/composer_command.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>

namespace corvane::chatscreen {

namespace {

bool isSpace(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<ComposerCommand> ComposerCommand::parse(std::string_view prompt) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(prompt.data(), static_cast<int32_t>(prompt.size())));
  int32_t i = 0;
  while (i < u.length() && isSpace(u.char32At(i))) i = u.moveIndex32(i, 1);
  if (i >= u.length() || u.charAt(i) != u'/') return std::nullopt;
  ++i;
  std::optional<Kind> kind;
  for (const auto& [word, k] : {std::pair{u"plan", Kind::plan}, std::pair{u"goal", Kind::goal}}) {
    const icu::UnicodeString w(word);
    // Both words are four UTF-16 units long, so one length serves both here and in the skip below.
    // A word of another length needs both places changed.
    if (u.length() - i >= 4 && u.tempSubString(i, 4).caseCompare(w, U_FOLD_CASE_DEFAULT) == 0) {
      kind = k;
      break;
    }
  }
  if (!kind) return std::nullopt;
  i += 4;
  if (i < u.length() && !isSpace(u.char32At(i))) return std::nullopt;  // "/planning", "/goal:"
  std::string rest;
  // For "  /Plan  ship it" the slash is at 2, the word starts at 3 and i is now 7, so "  ship it"
  // is left and trimmed to "ship it".
  u.tempSubString(i).toUTF8String(rest);
  return ComposerCommand{*kind, trimmedText(rest)};
}

bool isWorkflowStopWord(std::string_view reply) {
  static constexpr std::array<std::string_view, 6> words{"stop", "stoppen", "halt", "pauze", "annuleren", "cancel"};
  const std::string lower = lowerAscii(reply);
  for (auto word : words) {
    if (lower == word) return true;
  }
  return false;
}

core::JSONValue workflowResumeFor(const std::string& reply) {
  core::JSONValue resume = core::JSONValue::object();
  if (isWorkflowStopWord(reply)) resume["choice"] = "stop";
  // The text goes along for a stop word too, in its original letter case.
  resume["text"] = reply;
  return resume;
}

}  // namespace corvane::chatscreen
