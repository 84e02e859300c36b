/*
 * Builds the text a prompt sends to the model and turns stored document paths into readable names
 * for the repeat instruction.
 */
#include "chatrun/composer_submission.h"

#include <cctype>

#include "chatrun/chat_run_texts.h"

namespace corvane::chatrun {
namespace {

// "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}[_-]", checked by hand.
bool hasStoredNamePrefix(const std::string& name) {
  static constexpr int kGroups[] = {8, 4, 4, 4, 12};
  std::size_t at = 0;
  for (std::size_t g = 0; g < 5; ++g) {
    for (int i = 0; i < kGroups[g]; ++i, ++at) {
      if (at >= name.size()) return false;
      const char c = name[at];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    if (g < 4) {
      if (at >= name.size() || name[at] != '-') return false;
      ++at;
    }
  }
  // The separator is required, so a bare UUID does not count as a prefix.
  return at < name.size() && (name[at] == '_' || name[at] == '-');
}

}  // namespace

std::string documentDisplayName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The prefix is 32 hex digits, 4 dashes and 1 separator, 37 characters in all; the check has
  // already proved that `name` is that long.
  if (hasStoredNamePrefix(name)) name.erase(0, 37);
  return name;
}

std::string ComposerSubmission::modelPrompt() const {
  std::string prompt = chatmodel::annotatedPrompt(text, textAnnotations);
  if (repeatDocuments.empty()) return prompt;
  std::string names;
  for (const auto& document : repeatDocuments) {
    if (!names.empty()) names += ", ";
    names += "\"" + documentDisplayName(document) + "\"";
  }
  return prompt + std::string(kRepeatInstruction) + names + ".";
}

}  // namespace corvane::chatrun
