// Every text key the sources look up has a text in each shipped language, and
// every text fills in the same placeholders in each language.
//
// The keys are read from the C++ and QML sources: each quoted literal shaped
// like a key ("AREA.NAME", upper-case dotted words) is a key, and each such
// literal ending in "." or "_" is a prefix the code completes at run time.
// A prefix with a known list of endings is checked ending by ending; any
// other prefix must at least name a family of texts in each language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/foundation/translation_catalogs.h"

namespace {

namespace fs = std::filesystem;
using corvane::core::JSONValue;

const fs::path kSourceDir = CORVANE_SOURCE_DIR;
const std::vector<std::string> kLanguages{"nl", "en", "de", "fr"};

std::string fileContents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

JSONValue parsedFile(const fs::path& path) { return JSONValue::parse(fileContents(path)); }

// Prefixes whose endings are known: each ending makes one key.
const std::map<std::string, std::vector<std::string>>& knownEndings() {
  static const std::map<std::string, std::vector<std::string>> endings{
      {"FILE_PROCESSING.",
       {"PROCESSED", "TRANSCRIPTION_ONLY_PROCESSED", "PUBLIC_FILE_NO_PROCESSING", "FILE_TOO_LARGE", "LEGACY_FORMAT",
        "UNSUPPORTED_EXTENSION", "OFFICE_TOO_LARGE", "PAGE_TOO_LARGE", "PDF_PROTECTED", "SLIDE_TOO_LARGE",
        "SECTION_TOO_LARGE", "PROCESSED_WITH_OMISSIONS", "PROCESSED_WITH_OMITTED_OBJECTS", "EXTRACTION_FAILED",
        "TIMED_OUT", "EXTRACTION_NOT_CONFIGURED", "NO_TEXT", "UNKNOWN_ERROR", "AUDIO_FORMAT_REJECTED",
        "AUDIO_UNREADABLE", "AUDIO_NO_TRACK", "AUDIO_LIMIT", "AUDIO_CONFIGURATION", "AUDIO_TIMEOUT",
        "AUDIO_TEMPORARY", "AUDIO_FAILED"}},
      {"SCHOOL_BUDGET.ROLE_PLURAL_", {"MEDEWERKER", "DOCENT"}},
      // The providers of the tools catalogue.
      {"TOOLS.PROVIDERS.", {"openai", "anthropic", "google", "european"}},
      {"FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.",
       {"SINGLE_SPEAKER", "MEETING", "LECTURE", "SINGLE_SPEAKER_DESC", "MEETING_DESC", "LECTURE_DESC"}},
      // Groups of texts the history's usage tiles complete.
      {"NATIVE.HISTORY.USAGE_CHATS", {".TITLE", ".SUBTITLE", ".TOOLTIP"}},
      {"NATIVE.HISTORY.USAGE_IMAGES", {".TITLE", ".SUBTITLE", ".TOOLTIP"}},
  };
  return endings;
}

// Literals shaped like keys that are not looked up as texts, each with the
// reason; and prefixes whose endings come from outside and have no family
// of texts to check.
const std::map<std::string, std::string>& notTextKeys() {
  static const std::map<std::string, std::string> reasons{
      {"ACCOUNT.ACCOUNT_MISSING", "a failure's code; the administration shows ADMIN.ERRORS texts for it"},
      {"ACCOUNT.PROFILE_MISSING", "a failure's code; the administration shows ADMIN.ERRORS texts for it"},
      {"ACCOUNT.TENANT_MISSING", "a failure's code; the administration shows ADMIN.ERRORS texts for it"},
      {"EXTERNAL_DRIVE.CONNECT_REQUIRED", "the server's error code, compared, never shown"},
      {"TRANSCRIPTION.FILE_PROCESSED", "an older record's message, read as a FILE_PROCESSING key"},
      {"TRANSCRIPTION.PROCESSED_WITH_ASSEMBLYAI", "an older record's message, read as a FILE_PROCESSING key"},
      {"TRANSCRIPTION.TRANSCRIPTION_ONLY_PROCESSED", "an older record's message, read as a FILE_PROCESSING key"},
      {"TRANSCRIPTION.PUBLIC_FILE_NO_PROCESSING", "an older record's message, read as a FILE_PROCESSING key"},
      {"TRANSCRIPTION.UNSUPPORTED_EXTENSION", "an older record's message, read as a FILE_PROCESSING key"},
      {"TRANSCRIPTION.UNKNOWN_ERROR", "an older record's message, read as a FILE_PROCESSING key"},
      // Prefixes completed with values that come with the data.
      {"ADMIN.AI_ALERTS.PHASE.", "the alert's phase as the server sends it"},
      {"LOCAL_COMMANDS.NOTICE.", "the notices a local command reports"},
      {"MESSAGE.SOURCE_USAGE.REASON_", "the reasons a run reports; the view words an unknown one itself"},
      {"SETTINGS.TOOLS.EXPLANATIONS.", "edition and tool id; a tool without a text has no explanation"},
  };
  return reasons;
}

bool keyCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }
bool endingCharacter(char c) { return keyCharacter(c) || (c >= 'a' && c <= 'z'); }

// "AREA.NAME", "AREA.SUB.NAME", "AREA." or "AREA.NAME_": an upper-case
// first word, then dotted words (the later ones may hold lower-case
// letters: "TOOLS.PROVIDERS.openai").
bool keyShaped(std::string_view text) {
  if (text.size() < 3 || text.front() < 'A' || text.front() > 'Z') return false;
  std::size_t i = 0;
  while (i < text.size() && keyCharacter(text[i])) ++i;
  if (i == text.size() || text[i] != '.') return false;
  for (; i < text.size(); ++i)
    if (text[i] != '.' && !endingCharacter(text[i])) return false;
  return text.find("..") == std::string_view::npos;
}

struct Found {
  std::string key;
  std::string file;  // relative to the source folder
  bool admin = false;  // under app/admin: read through the administration's tables first
};

bool skippedFolder(const fs::path& path) {
  const std::string name = path.filename().string();
  return name == "tests" || name == "testing" || name == "bench" || name == "fuzz" || name == "build" ||
         name == "resources" || (!name.empty() && name.front() == '.');
}

std::vector<Found> keysInSources() {
  std::vector<Found> found;
  for (const char* top : {"app", "foundation", "agent", "tools", "core", "backend"}) {
    for (auto it = fs::recursive_directory_iterator(kSourceDir / top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory()) {
        if (skippedFolder(it->path())) it.disable_recursion_pending();
        continue;
      }
      const auto ext = it->path().extension();
      if (ext != ".cpp" && ext != ".h" && ext != ".qml") continue;
      const std::string relative = fs::relative(it->path(), kSourceDir).generic_string();
      const bool admin = relative.rfind("app/admin/", 0) == 0;
      const std::string body = fileContents(it->path());
      for (std::size_t at = body.find('"'); at != std::string::npos;) {
        const std::size_t end = body.find_first_of("\"\n", at + 1);
        if (end == std::string::npos) break;
        if (body[end] == '\n') {
          at = body.find('"', end);
          continue;
        }
        const std::string_view literal(body.data() + at + 1, end - at - 1);
        if (keyShaped(literal)) found.push_back({std::string(literal), relative, admin});
        at = body.find('"', end + 1);
      }
    }
  }
  return found;
}

struct Tables {
  std::map<std::string, JSONValue> catalogues;  // by language
  std::map<std::string, JSONValue> admin;       // the administration's, in the same languages

  Tables() {
    for (const auto& language : kLanguages)
      catalogues.emplace(language, parsedFile(kSourceDir / "foundation" / "resources" / "i18n" / (language + ".json")));
    for (const auto& language : kLanguages)
      admin.emplace(language, parsedFile(kSourceDir / "app" / "admin" / "resources" / ("Admin." + language + ".json")));
  }

  // The administration reads its own table first; languages without one
  // read the Dutch table after the catalogue.
  bool has(const std::string& key, const std::string& language, bool inAdmin) const {
    if (corvane::foundation::stringAtKeyPath(catalogues.at(language), key)) return true;
    if (!inAdmin) return false;
    const auto table = admin.find(language);
    return corvane::foundation::stringAtKeyPath(table != admin.end() ? table->second : admin.at("nl"), key).has_value();
  }

  // Some text's key starts with `prefix` ("AREA.NAME_" or "AREA.GROUP.").
  bool hasFamily(const std::string& prefix, const std::string& language, bool inAdmin) const {
    const auto inTable = [&](const JSONValue& table) {
      const std::size_t dot = prefix.rfind('.');
      const std::string parent = prefix.substr(0, dot);
      const std::string start = prefix.substr(dot + 1);
      const JSONValue* node = &table;
      std::size_t from = 0;
      while (node != nullptr && from <= parent.size()) {
        const std::size_t next = std::min(parent.find('.', from), parent.size());
        node = node->member(parent.substr(from, next - from));
        from = next + 1;
      }
      if (node == nullptr || node->objectValue() == nullptr) return false;
      for (const auto& [name, value] : *node->objectValue())
        if (name.rfind(start, 0) == 0 && (value.stringValue() != nullptr || value.objectValue() != nullptr)) return true;
      return false;
    };
    if (inTable(catalogues.at(language))) return true;
    if (!inAdmin) return false;
    const auto table = admin.find(language);
    return inTable(table != admin.end() ? table->second : admin.at("nl"));
  }
};

const Tables& tables() {
  static const Tables loaded;
  return loaded;
}

TEST(TextKeys, TheSourcesNameKeysAndPrefixes) {
  const auto found = keysInSources();
  ASSERT_GT(found.size(), 1000u);
  const auto has = [&](const std::string& key) {
    return std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.key == key; });
  };
  // QML's lookup, the C++ lookup and a built key are all seen.
  EXPECT_TRUE(has("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.TITLE"));
  EXPECT_TRUE(has("FILE_PROCESSING."));
  EXPECT_TRUE(has("SCHOOL_BUDGET.ROLE_PLURAL_"));
  EXPECT_TRUE(keyShaped("TOOLS.PROVIDERS.openai"));
  EXPECT_FALSE(keyShaped("tools.x"));
  EXPECT_FALSE(keyShaped("Readme.md"));
  EXPECT_FALSE(keyShaped("A..B"));
  EXPECT_FALSE(keyShaped("NOTDOTTED"));
}

// Fails naming each key, with a file that looks it up and the languages
// that lack its text.
TEST(TextKeys, EveryKeyTheSourcesLookUpHasATextInEachLanguage) {
  const auto& texts = tables();
  std::map<std::string, std::set<std::string>> missing;  // "key (file)" -> languages
  std::set<std::string> checked;
  const auto check = [&](const std::string& key, const Found& where) {
    if (!checked.insert(key + (where.admin ? "|a" : "|")).second) return;
    for (const auto& language : kLanguages)
      if (!texts.has(key, language, where.admin)) missing[key + " (" + where.file + ")"].insert(language);
  };
  for (const auto& f : keysInSources()) {
    if (notTextKeys().contains(f.key)) continue;
    if (const auto endings = knownEndings().find(f.key); endings != knownEndings().end()) {
      for (const auto& ending : endings->second) check(f.key + ending, f);
      continue;
    }
    const char last = f.key.back();
    if (last != '.' && last != '_') {
      check(f.key, f);
      continue;
    }
    if (!checked.insert(f.key + (f.admin ? "|pa" : "|p")).second) continue;
    for (const auto& language : kLanguages)
      if (!texts.hasFamily(f.key, language, f.admin)) missing[f.key + "* (" + f.file + ")"].insert(language);
  }
  std::ostringstream report;
  for (const auto& [key, languages] : missing) {
    report << "\n  " << key << ":";
    for (const auto& language : languages) report << " " << language;
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " keys without a text:" << report.str();
}

// The placeholder names a text fills in, as the lookup reads them: "{{name}}"
// or "{{ name }}" (one blank each side).
std::set<std::string> placeholdersOf(const std::string& text) {
  std::set<std::string> names;
  for (std::size_t at = text.find("{{"); at != std::string::npos; at = text.find("{{", at + 1)) {
    std::size_t start = at + 2;
    const std::size_t close = text.find("}}", start);
    if (close == std::string::npos) break;
    std::string name = text.substr(start, close - start);
    if (name.size() >= 2 && name.front() == ' ' && name.back() == ' ') name = name.substr(1, name.size() - 2);
    if (!name.empty() && name.find_first_of("{} ") == std::string::npos) names.insert(name);
  }
  return names;
}

void eachText(const JSONValue& node, const std::string& path,
              const std::function<void(const std::string&, const std::string&)>& visit) {
  if (const auto* members = node.objectValue()) {
    for (const auto& [key, value] : *members) eachText(value, path.empty() ? key : path + "." + key, visit);
  } else if (const auto* text = node.stringValue()) {
    visit(path, *text);
  }
}

// Fails naming each key whose texts fill in different placeholders in
// different languages.
std::vector<std::string> placeholderMismatches(const std::map<std::string, JSONValue>& byLanguage) {
  std::map<std::string, std::map<std::string, std::set<std::string>>> names;  // key -> language -> names
  for (const auto& [language, table] : byLanguage)
    eachText(table, "", [&](const std::string& key, const std::string& text) { names[key][language] = placeholdersOf(text); });
  std::vector<std::string> mismatched;
  for (const auto& [key, languages] : names) {
    const auto& first = languages.begin()->second;
    if (std::any_of(languages.begin(), languages.end(), [&](const auto& entry) { return entry.second != first; }))
      mismatched.push_back(key);
  }
  return mismatched;
}

TEST(TextKeys, EveryTextFillsTheSamePlaceholdersInEachLanguage) {
  EXPECT_EQ(placeholderMismatches(tables().catalogues), std::vector<std::string>{});
  EXPECT_EQ(placeholderMismatches(tables().admin), std::vector<std::string>{});
}

// The administration reads its own table of the interface language first:
// each shipped language's table has every text of the Dutch one, so no
// administration text falls back to Dutch.
TEST(TextKeys, EachAdministrationTableHasEveryTextOfTheDutchOne) {
  std::set<std::string> dutch;
  eachText(tables().admin.at("nl"), "", [&](const std::string& key, const std::string&) { dutch.insert(key); });
  ASSERT_GT(dutch.size(), 1000u);
  for (const auto& language : kLanguages) {
    std::set<std::string> keys;
    std::vector<std::string> empty;
    eachText(tables().admin.at(language), "", [&](const std::string& key, const std::string& text) {
      keys.insert(key);
      if (text.find_first_not_of(" \t\n") == std::string::npos) empty.push_back(key);
    });
    std::vector<std::string> missing;
    std::set_difference(dutch.begin(), dutch.end(), keys.begin(), keys.end(), std::back_inserter(missing));
    EXPECT_EQ(missing, std::vector<std::string>{}) << language;
    EXPECT_EQ(empty, std::vector<std::string>{}) << language;
  }
}

TEST(TextKeys, PlaceholdersAreReadAsTheLookupFillsThem) {
  EXPECT_EQ(placeholdersOf("{{count}} van {{total}}, {{count}}"), (std::set<std::string>{"count", "total"}));
  EXPECT_EQ(placeholdersOf("{{ appTitle }}, {{name}}"), (std::set<std::string>{"appTitle", "name"}));
  EXPECT_EQ(placeholdersOf("{{  count  }} {{ count}} {count} {{}}"), std::set<std::string>{});
  std::map<std::string, JSONValue> differing;
  differing.emplace("nl", JSONValue::parse(R"({"A": {"B": "{{x}} en {{y}}"}, "C": "zonder"})"));
  differing.emplace("en", JSONValue::parse(R"({"A": {"B": "{{x}} and {{z}}"}, "C": "without"})"));
  EXPECT_EQ(placeholderMismatches(differing), std::vector<std::string>{"A.B"});
}

// The French texts address the user as "vous", as most screens always did.
// Words of the informal address: the pronouns and possessives a "vous" text
// never holds ("ton" is left out: it is also the noun "tone"), an elided
// "t'", and informal imperatives that are no other form ("choisis" and
// "saisis" are also participles).
std::vector<std::string> informalFrenchWords(const std::string& text) {
  static const std::set<std::string> kInformal{"tu", "te", "toi", "ta", "tes", "r\xC3\xA9" "essaie", "d\xC3\xA9" "cris", "\xC3\xA9" "cris"};
  // A letter: ASCII, or a byte of an accented letter; the UTF-8 punctuation
  // (C2 xx: « » no-break space; E2 80 xx: ’ … narrow no-break space) is not.
  const auto letterAt = [&](std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return std::isalpha(byte) != 0;
    std::size_t lead = at;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    const auto first = static_cast<unsigned char>(text[lead]);
    return first != 0xC2 && first != 0xE2;
  };
  std::vector<std::string> found;
  for (std::size_t at = 0; at < text.size();) {
    if (!letterAt(at)) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && letterAt(end)) ++end;
    std::string word = text.substr(at, end - at);
    for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t e = word.find("\xC3\x89"); e != std::string::npos; e = word.find("\xC3\x89", e)) word[e + 1] = '\xA9';
    const bool elided = word == "t" && (text.compare(end, 1, "'") == 0 || text.compare(end, 3, "\xE2\x80\x99") == 0);
    if (kInformal.contains(word) || elided) found.push_back(elided ? word + "'" : word);
    at = end;
  }
  return found;
}

TEST(TextKeys, InformalFrenchWordsAreFoundWhereverTheyStand) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"Vous pouvez aussi poser votre question.", {}},
      {"Votre style, votre ton et l'\xC3\xA9tat du texte.", {}},
      {"Tonalit\xC3\xA9, tesson, tutoriel, \xC3\xA9" "tat, Toit", {}},
      {"Tu peux poser ta question.", {"tu", "ta"}},
      {"R\xC3\xA9" "essaie toi-m\xC3\xAA" "me. Que retiens-tu ?", {"r\xC3\xA9" "essaie", "toi", "tu"}},
      {"Quel calcul puis-je t\xE2\x80\x99" "aider \xC3\xA0 faire ? Je t'\xC3\xA9" "coute.", {"t'", "t'"}},
      {"Les employ\xC3\xA9s choisis.", {}},
      {"\xC2\xAB" "D\xC3\xA9" "cris\xC2\xA0" "\xC2\xBB \xC3\x89" "cris tes r\xC3\xA9ponses", {"d\xC3\xA9" "cris", "\xC3\xA9" "cris", "tes"}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(informalFrenchWords(text), words) << text;
}

// Texts that are not the application speaking to its user: examples of the
// instructions a user writes for a model, in the model's own address.
const std::set<std::string>& frenchModelInstructionExamples() {
  static const std::set<std::string> keys{
      "DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_PLACEHOLDER_SCHOOL",
      "DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_PLACEHOLDER_CORPORATE",
      "DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_PLACEHOLDER_PUBLIC",
      "DIALOGS.CHATBOT_FORM.PROMPT_SUGGESTION_PLACEHOLDER",
  };
  return keys;
}

TEST(TextKeys, FrenchTextsAddressTheUserAsVous) {
  std::map<std::string, std::vector<std::string>> informal;  // "table: key" -> words
  const auto scan = [&](const std::string& table, const JSONValue& texts) {
    eachText(texts, "", [&](const std::string& key, const std::string& text) {
      if (frenchModelInstructionExamples().contains(key)) return;
      if (auto words = informalFrenchWords(text); !words.empty()) informal[table + ": " + key] = std::move(words);
    });
  };
  scan("fr.json", tables().catalogues.at("fr"));
  scan("Admin.fr.json", tables().admin.at("fr"));
  std::ostringstream report;
  for (const auto& [key, words] : informal) {
    report << "\n  " << key << ":";
    for (const auto& word : words) report << " " << word;
  }
  EXPECT_TRUE(informal.empty()) << informal.size() << " French texts say \"tu\":" << report.str();
}

}  // namespace
