/*
 * Looks up translated texts, prompts and stop labels in a JSON catalog, falling back step by step
 * when an entry is missing. The shared instance is parsed from the built-in text on first use, and
 * the lookups leave the catalog unchanged. A language is matched exactly for translations, but
 * reduced to its first subtag for stop texts and the action labels read from them. The two
 * messages about unsaved progress are fixed in the code and do not depend on the catalog.
 */
#include "corvane/agent/runner/runtime_catalog.h"

#include <cctype>

#include "support_text.h"

namespace corvane::agent::detail {
// Without extern, a const at namespace scope would have internal linkage and could not refer to a
// definition elsewhere.
extern const std::string_view kRuntimeCatalogText;
}

namespace corvane::agent::runner {

using core::JSONValue;

RuntimeCatalog::RuntimeCatalog(JSONValue catalog) : catalog_(std::move(catalog)) {}

RuntimeCatalog RuntimeCatalog::fromText(std::string_view text) {
  auto parsed = JSONValue::tryParse(text);
  // Text that does not parse gives an empty catalog, so lookups end in their fallbacks rather than
  // in an error.
  return RuntimeCatalog(parsed ? std::move(*parsed) : JSONValue::object());
}

const RuntimeCatalog& RuntimeCatalog::shared() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const RuntimeCatalog catalog = fromText(detail::kRuntimeCatalogText);
  return catalog;
}

// Tries the given language, then "en", then "nl", skipping values that are not strings. If none
// fits, the key itself is the text, and placeholders in it are filled like those in a translation.
std::string RuntimeCatalog::text(std::string_view key, std::string_view language,
                                 const Values& values) const {
  std::string out(key);
  if (const JSONValue* translations = catalog_.member("translations")) {
    if (const JSONValue* entry = translations->member(key)) {
      for (std::string_view code : {language, std::string_view("en"), std::string_view("nl")}) {
        const JSONValue* found = entry->member(code);
        if (found != nullptr && found->isString()) {
          out = *found->stringValue();
          break;
        }
      }
    }
  }
  if (values.empty()) return out;
  // One pass from left to right: an inserted value is never scanned again,
  // so a value holding "{other}" stays as it is, whatever the names' order.
  std::string filled;
  filled.reserve(out.size());
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t open = out.find('{', at);
    if (open == std::string::npos) break;
    const std::size_t close = out.find('}', open + 1);
    if (close == std::string::npos) break;
    // Copies the text before the brace, then the value. With name = "Ann", "Hi {name}, {x}"
    // becomes "Hi Ann, {x}": the unknown {x} stays as written.
    filled.append(out, at, open - at);
    const std::string_view name(out.data() + open + 1, close - open - 1);
    if (const auto found = values.find(name); found != values.end()) {
      filled += found->second;
      at = close + 1;
    } else {
      // Not a placeholder of ours: keep the "{" and look again after it, so
      // "{{name}" still finds "{name}".
      filled += '{';
      at = open + 1;
    }
  }
  // Adds what follows the last handled brace. When the text ended with a placeholder, at equals
  // the size and nothing is added.
  filled.append(out, at, std::string::npos);
  return filled;
}

// A missing prompt and an empty one look the same to the caller.
std::string RuntimeCatalog::prompt(std::string_view key) const {
  if (const JSONValue* prompts = catalog_.member("prompts")) {
    if (const JSONValue* found = prompts->member(key); found && found->isString()) {
      return *found->stringValue();
    }
  }
  return {};
}

JSONValue RuntimeCatalog::stopTexts(std::string_view language) const {
  std::string code;
  {
    // Takes the first non-empty piece between "-" and "_": "de_AT" gives "de", "-EN" gives "en".
    // An empty language, or one made of separators alone, leaves the code empty and becomes "en"
    // below.
    const std::string lower = detail::lowercased(language);
    std::size_t pos = 0;
    while (pos <= lower.size()) {
      const std::size_t next = std::min(lower.find_first_of("-_", pos), lower.size());
      if (next > pos) {
        code = lower.substr(pos, next - pos);
        break;
      }
      pos = next + 1;
    }
  }
  if (code.empty()) code = "en";
  // Both written forms of Norwegian share the entry "no".
  if (code == "nb" || code == "nn") code = "no";
  const JSONValue* all = catalog_.member("stopTexts");
  if (all == nullptr) return JSONValue::object();
  if (const JSONValue* entry = all->member(code)) return *entry;
  if (const JSONValue* entry = all->member("en")) return *entry;
  return JSONValue::object();
}

// Several tools share one label key; a tool that is not in the table, or an empty name, gives
// "other".
std::string_view RuntimeCatalog::actionKey(std::string_view toolName) {
  static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
      {"read_file", "read"},
      {"ls", "list"},
      {"glob", "list"},
      {"grep", "read"},
      {"query_spreadsheet", "query"},
      {"create_local_spreadsheet", "createSheet"},
      {"edit_local_spreadsheet", "editSheet"},
      {"create_local_document", "createDocument"},
      {"edit_local_document", "editDocument"},
      {"render_local_document", "render"},
      {"run_local_command", "command"},
      {"run_office_python", "command"},
      {"write_file", "write"},
      {"edit_file", "write"},
  };
  for (const auto& [name, key] : kKeys) {
    if (name == toolName) return key;
  }
  return "other";
}

// The label falls back to the bare tool name. Without a tool name it is the "other" label, or an
// empty string if the catalog lacks that too.
std::string RuntimeCatalog::action(const std::optional<std::string>& toolName,
                                   std::string_view language) const {
  const std::string name = toolName.value_or(std::string());
  const JSONValue stop = stopTexts(language);
  if (const JSONValue* actions = stop.member("actions"); actions && actions->isObject()) {
    if (const JSONValue* label = actions->member(actionKey(name)); label && label->isString()) {
      return *label->stringValue();
    }
  }
  return name;
}

// Compares the exact code, so "de-AT" does not select German; whatever matches none of the three
// gets the Dutch text.
std::string_view RuntimeCatalog::progressNotSavedText(std::string_view language) {
  if (language == "en") return "Progress could not be saved safely, so the agent cannot be resumed.";
  if (language == "de") {
    return "Der Fortschritt konnte nicht sicher gespeichert werden, daher kann der Agent nicht "
           "fortgesetzt werden.";
  }
  if (language == "fr") {
    return "La progression n'a pas pu être enregistrée en toute sécurité ; l'agent ne peut donc "
           "pas reprendre.";
  }
  return "De voortgang kon niet veilig worden opgeslagen, dus de taak kan niet worden hervat.";
}

// Selects its language in the same way as progressNotSavedText.
std::string_view RuntimeCatalog::nothingSavedText(std::string_view language) {
  if (language == "en") return "This task cannot be resumed: nothing was saved since it started.";
  if (language == "de") {
    return "Diese Aufgabe kann nicht fortgesetzt werden: Seit dem Start wurde nichts gespeichert.";
  }
  if (language == "fr") {
    return "Cette tâche ne peut pas reprendre : rien n'a été enregistré depuis son début.";
  }
  return "Deze taak kan niet worden hervat: sinds de start is niets opgeslagen.";
}

}  // namespace corvane::agent::runner
