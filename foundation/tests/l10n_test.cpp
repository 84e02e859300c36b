#include "corvane/foundation/l10n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

const std::filesystem::path kResources = CORVANE_TEST_RESOURCES_DIR;

SystemLanguages systemWith(std::optional<JSONValue> global, std::vector<std::string> preferred = {}) {
  return SystemLanguages{std::move(global), std::move(preferred)};
}

class L10nTest : public ::testing::Test {
 protected:
  // A resources folder whose catalogues are those of `codes`, each holding
  // one text, so languages beyond the shipped four can be switched to.
  TranslationCatalogs& cataloguesFor(std::initializer_list<const char*> codes) {
    const auto folder = dir_ / "resources";
    std::filesystem::create_directories(folder / "i18n");
    for (const char* code : codes) std::ofstream(folder / "i18n" / (std::string(code) + ".json")) << R"({"K": "x"})";
    made_ = std::make_unique<TranslationCatalogs>(folder, "Velmora");
    return *made_;
  }

  corvane::testing::TempDir dir_;
  SettingsStore settings_{dir_ / "settings.json"};
  TranslationCatalogs catalogs_{kResources, "Velmora"};
  std::unique_ptr<TranslationCatalogs> made_;
};

struct CodeCase {
  std::optional<std::string> stored;
  SystemLanguages system;
  std::string expected;
};

TEST_F(L10nTest, CurrentLanguageCodeFromStoredChoiceThenSystemThenDutch) {
  TranslationCatalogs& catalogs = cataloguesFor({"nl", "en", "de", "fr", "no", "pt", "zh", "sv"});
  const CodeCase cases[] = {
      {std::nullopt, systemWith(JSONValue::array({"nb-NO"})), "no"},
      {std::nullopt, systemWith(JSONValue::array({"nn"})), "no"},
      {std::nullopt, systemWith(JSONValue::array({"pt-BR"})), "pt"},
      {std::nullopt, systemWith(JSONValue::array({"zh-Hant-TW"})), "zh"},
      {std::nullopt, systemWith(JSONValue::array({"ko-KR"})), "nl"},
      {"ko", systemWith(JSONValue::array({"de-DE"})), "nl"},
      {"fr", systemWith(JSONValue::array({"de-DE"})), "fr"},
      {std::nullopt, systemWith(JSONValue::array(), {"de_DE.UTF-8"}), "nl"},
      {std::nullopt, systemWith(std::nullopt, {"de_DE.UTF-8"}), "de"},
      {std::nullopt, systemWith(JSONValue::array({1}), {"sv_SE"}), "sv"},
      {std::nullopt, systemWith(std::nullopt), "nl"},
  };
  for (const auto& c : cases) {
    if (c.stored) {
      settings_.set("native.language", *c.stored);
    } else {
      settings_.remove("native.language");
    }
    EXPECT_EQ(L10n::currentLanguageCode(settings_, c.system, catalogs), c.expected)
        << c.stored.value_or("-") << " " << (c.system.globalLanguages ? c.system.globalLanguages->jsonString() : "");
  }
}

// A language of the table without texts of its own is never the interface
// language: its user would read Dutch under a Spanish name.
TEST_F(L10nTest, OnlyLanguagesWithTextsAreInterfaceLanguages) {
  const CodeCase cases[] = {
      {std::nullopt, systemWith(JSONValue::array({"pt-BR"})), "nl"},
      {std::nullopt, systemWith(JSONValue::array({"de-AT"})), "de"},
      {std::nullopt, systemWith(std::nullopt, {"fr_BE.UTF-8"}), "fr"},
      {"es", systemWith(JSONValue::array({"en-GB"})), "nl"},
      {"en", systemWith(JSONValue::array({"es-ES"})), "en"},
  };
  for (const auto& c : cases) {
    if (c.stored) {
      settings_.set("native.language", *c.stored);
    } else {
      settings_.remove("native.language");
    }
    EXPECT_EQ(L10n::currentLanguageCode(settings_, c.system, catalogs_), c.expected) << c.stored.value_or("-");
  }
  settings_.set("native.language", "en");
  L10n l10n(settings_, catalogs_, [] { return SystemLanguages{}; });
  std::vector<std::string> offered;
  for (const auto& language : l10n.interfaceLanguages()) offered.emplace_back(language.code);
  EXPECT_EQ(offered, (std::vector<std::string>{"nl", "en", "de", "fr"}));
  for (const auto& language : L10n::supportedLanguages()) {
    const bool shipped = std::find(offered.begin(), offered.end(), language.code) != offered.end();
    EXPECT_EQ(catalogs_.hasTexts(language.code), shipped) << language.code;
  }
  EXPECT_FALSE(l10n.setLanguage("es").changed);
  EXPECT_EQ(l10n.language(), "en");
  EXPECT_EQ(settings_.string("native.language"), "en");
}

TEST_F(L10nTest, TheInterfaceOffersTheTableOrderOfTheLanguagesWithTexts) {
  TranslationCatalogs& catalogs = cataloguesFor({"ja", "fr", "nl", "sv"});
  // An empty or unreadable catalogue has no texts.
  std::ofstream(dir_ / "resources" / "i18n" / "de.json") << "{}";
  std::ofstream(dir_ / "resources" / "i18n" / "it.json") << R"({"K": )";
  L10n l10n(settings_, catalogs, [] { return SystemLanguages{}; });
  std::vector<std::string> offered;
  for (const auto& language : l10n.interfaceLanguages()) offered.emplace_back(language.code);
  EXPECT_EQ(offered, (std::vector<std::string>{"nl", "fr", "sv", "ja"}));
  // A catalogue read only to answer the list is read again when its texts
  // are asked for, and asking again answers the same.
  EXPECT_EQ(catalogs.text("K", "sv"), "x");
  EXPECT_TRUE(catalogs.hasTexts("sv"));
  EXPECT_TRUE(catalogs.hasTexts("ja"));
  EXPECT_FALSE(catalogs.hasTexts("de"));
  EXPECT_FALSE(catalogs.hasTexts("it"));
}

TEST_F(L10nTest, ACatalogueHoldsTextsWhereADottedKeyReachesOne) {
  // What the language list counts as texts is what a lookup can find: the
  // check only scans the file, the catalogue read for its texts parses it,
  // and the two agree.
  struct Case {
    std::string json;
    bool holds;
  };
  const auto nested = [](int objects, const char* leaf) {
    std::string json;
    for (int i = 0; i < objects; ++i) json += R"({"K":)";
    return json + leaf + std::string(static_cast<std::size_t>(objects), '}');
  };
  const Case cases[] = {
      {R"({"A": {"B": "x"}})", true},  // nested
      {R"({"A": {}, "B": 1, "C": "x"})", true},
      {R"({"a.b": "x"})", false},                // a dotted name no key reaches
      {R"({"": "x", "A": {"": "y"}})", false},   // empty names
      {R"({"A": ["x"], "B": null})", false},     // no text outside arrays
      {R"({"A": [{"B": "x"}]})", false},
      {R"(["x"])", false},
      {R"("x")", false},
      {R"({"A": {"B": {"C": {}}}, "D": false})", false},
      // Of two members with one name the later counts.
      {R"({"A": "x", "A": 1})", false},
      {R"({"A": 1, "A": "x"})", true},
      {R"({"A": "x", "A": 1, "A": "y"})", true},
      {R"({"A": "x", "B": 1, "A": null})", false},
      {R"({"A": "x", "A": 1, "B": "y"})", true},
      {R"({"A": {"B": "x"}, "A": {"B": 1}})", false},
      {R"({"A": {"B": "x", "B": []}})", false},
      {R"({"A": {"B": "x"}, "C": {"B": 1}})", true},  // one name in two objects
      {R"({"A": {"B": 1}, "A": {"C": "x"}})", true},
      {R"({"a.b": "x", "a.b": 1, "": "y", "": 2, "C": "z"})", true},
      // Names count as decoded.
      {R"({"A\u002eB": "x"})", false},
      {R"({"\u0041": "x"})", true},
      {R"({"A": "x", "\u0041": 1})", false},
      {R"({"\u0041": 1, "A": "\u0078"})", true},
      // Nesting up to the parser's limit, and one beyond it.
      {nested(core::JSONValue::kMaxDepth, R"("x")"), true},
      {nested(core::JSONValue::kMaxDepth + 1, R"("x")"), false},
      // Not JSON the parser accepts: no texts, whatever came before the fault.
      {"", false},
      {"  ", false},
      {R"({"A": "x"} x)", false},
      {R"({"A": "x"} {})", false},
      {R"({"A": "x",})", false},
      {R"({"A": "x")", false},
      {R"({"A": "\u12"})", false},
      {R"({"A": "\ud800"})", false},
      {R"({"A": "x", "B": 1e400})", false},
      {R"({"A": "x", "B": 01})", false},
      {"{\"A\": \"\xff\"}", false},
      {"{\"A\": \"x\", \"\xc3\": 1}", false},
      {"\xEF\xBB\xBF{\"A\": \"x\"}", false},
  };
  const auto folder = dir_ / "resources";
  std::filesystem::create_directories(folder / "i18n");
  const auto code = [](std::size_t i) { return "t" + std::to_string(i); };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::ofstream(folder / "i18n" / (code(i) + ".json"), std::ios::binary) << cases[i].json;
  }
  TranslationCatalogs checked(folder, "Velmora");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string shown = c.json.substr(0, 60);
    EXPECT_EQ(checked.hasTexts(code(i)), c.holds) << shown;
    EXPECT_EQ(!TranslationCatalogs(folder, "Velmora").catalog(code(i))->empty(), c.holds) << shown;
  }
  // A name that is no file cannot be read, and holds no texts.
  std::filesystem::create_directory(folder / "i18n" / "dir.json");
  EXPECT_FALSE(checked.hasTexts("dir"));
  EXPECT_TRUE(TranslationCatalogs(folder, "Velmora").catalog("dir")->empty());
}

TEST_F(L10nTest, EveryShippedCatalogueHoldsTexts) {
  std::size_t shipped = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kResources / "i18n")) {
    if (entry.path().extension() != ".json") continue;
    const std::string code = entry.path().stem().string();
    EXPECT_TRUE(catalogs_.hasTexts(code)) << code;
    EXPECT_FALSE(TranslationCatalogs(kResources, "Velmora").catalog(code)->empty()) << code;
    ++shipped;
  }
  EXPECT_GE(shipped, 4u);
}

TEST_F(L10nTest, StartingAppliesTheLanguageToThePreferences) {
  L10n l10n(settings_, cataloguesFor({"nl", "zh"}), [] { return systemWith(JSONValue::array({"zh-Hans-CN"})); });
  EXPECT_EQ(l10n.language(), "zh");
  EXPECT_EQ(settings_.get("AppleLanguages"), JSONValue::array({"zh-Hans"}));
  EXPECT_EQ(settings_.get("AppleTextDirection"), JSONValue(false));
}

struct SwitchCase {
  const char* from;
  const char* to;
  bool offersRestart;
  const char* platformForm;
  bool rightToLeft;
};

TEST_F(L10nTest, SwitchingWritesPreferencesAndOffersRestartOnlyForDirectionChanges) {
  const SwitchCase cases[] = {
      {"en", "ar", true, "ar", true},   {"ar", "fa", false, "fa", true}, {"en", "zh", false, "zh-Hans", false},
      {"fa", "de", true, "de", false},  {"nl", "no", false, "nb", false},
  };
  TranslationCatalogs& catalogs = cataloguesFor({"nl", "en", "de", "ar", "fa", "zh", "no"});
  for (const auto& c : cases) {
    settings_.set("native.language", c.from);
    L10n l10n(settings_, catalogs, [] { return SystemLanguages{}; });
    std::vector<std::string> observed;
    l10n.setObserver([&](const std::string& code) { observed.push_back(code); });
    const auto result = l10n.setLanguage(c.to);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.offerRestart, c.offersRestart) << c.from << "->" << c.to;
    EXPECT_EQ(settings_.string("native.language"), c.to);
    EXPECT_EQ(settings_.get("AppleLanguages"), JSONValue::array({c.platformForm}));
    EXPECT_EQ(settings_.get("AppleTextDirection"), JSONValue(c.rightToLeft));
    EXPECT_EQ(settings_.get("NSForceRightToLeftWritingDirection"), JSONValue(c.rightToLeft));
    EXPECT_EQ(observed, std::vector<std::string>{c.to});
  }
}

TEST_F(L10nTest, UnsupportedCodeChangesAndStoresNothing) {
  settings_.set("native.language", "en");
  L10n l10n(settings_, catalogs_, [] { return SystemLanguages{}; });
  const auto result = l10n.setLanguage("ko");
  EXPECT_FALSE(result.changed);
  EXPECT_FALSE(result.offerRestart);
  EXPECT_EQ(l10n.language(), "en");
  EXPECT_EQ(settings_.string("native.language"), "en");
}

TEST_F(L10nTest, RestartOfferTextsAreBrandedInTheNewLanguage) {
  settings_.set("native.language", "en");
  L10n l10n(settings_, catalogs_, [] { return SystemLanguages{}; });
  const auto offer = l10n.restartOffer();
  EXPECT_EQ(offer.title, "Restart Velmora?");
  EXPECT_EQ(offer.restartNow, "Restart now");
  EXPECT_EQ(offer.later, "Later");
}

struct LookupCase {
  const char* key;
  const char* language;
  TextParams params;
  std::string expected;
};

TEST_F(L10nTest, LookupFallsBackToDutchThenEnglishThenTheKey) {
  const LookupCase cases[] = {
      {"FILE.TOO_LARGE", "de", {}, "Die Datei ist zu groß."},
      {"COMMON.ONLY_ENGLISH", "de", {}, "Only in English"},
      {"COMMON.NOWHERE", "de", {}, "COMMON.NOWHERE"},
      {"COMMON.NUMBER_VALUE", "de", {}, "Nederlandse tekst"},
      {"FILE.TOO_LARGE", "ja", {}, "Het bestand is te groot."},
      {"FILE..TOO_LARGE.", "en", {}, "The file is too large."},
      {"FILE", "en", {}, "FILE"},
      {"COMMON.WELCOME", "de", {{"name", "Ada"}}, "Willkommen bei Velmora, Ada!"},
      {"COMMON.WELCOME", "en", {{"name", "Ada"}, {"appTitle", "X"}}, "Welcome to X, Ada!"},
      {"COMMON.WELCOME", "en", {}, "Welcome to Velmora, {{name}}!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(catalogs_.text(c.key, c.language, c.params), c.expected) << c.key << " " << c.language;
  }
}

TEST(Placeholders, BothSpellingsFilledOnceAndNeverReExpanded) {
  const TextParams params{{"a", "{{b}}"}, {"b", "B"}, {"name", "Ada"}};
  const std::pair<const char*, const char*> cases[] = {
      {"Hi {{name}}", "Hi Ada"},
      {"Hi {{ name }}", "Hi Ada"},
      {"Hi {{  name  }}", "Hi {{  name  }}"},
      {"Hi {{ name}}", "Hi {{ name}}"},
      {"{{a}}/{{b}}", "{{b}}/B"},
      {"{{{name}}}", "{Ada}"},
      {"{{missing}} {{name}}", "{{missing}} Ada"},
      {"{{name", "{{name"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(fillPlaceholders(text, params), expected) << text;
}

TEST(Placeholders, CorporateTitleFillsAppTitle) {
  TranslationCatalogs corporate(kResources, "Brixhold");
  EXPECT_EQ(corporate.text("NATIVE.LANGUAGE.RESTART_TITLE", "en"), "Restart Brixhold?");
}

TEST(KeyPaths, OnlyTextLeavesCount) {
  const auto json = JSONValue::parse(R"({"a": {"b": "x", "n": 1, "o": {}}, "t": "top"})");
  EXPECT_EQ(stringAtKeyPath(json, "a.b"), "x");
  EXPECT_EQ(stringAtKeyPath(json, ".a..b"), "x");
  EXPECT_EQ(stringAtKeyPath(json, "t"), "top");
  EXPECT_FALSE(stringAtKeyPath(json, "a.n").has_value());
  EXPECT_FALSE(stringAtKeyPath(json, "a.o").has_value());
  EXPECT_FALSE(stringAtKeyPath(json, "t.x").has_value());
  EXPECT_FALSE(stringAtKeyPath(json, "").has_value());
  EXPECT_EQ(stringAtKeyPath(JSONValue("plain"), "..."), "plain");
}

// A catalogue keeps only its index of texts; it finds what the key path
// finds in its JSON, and nothing else.
TEST(KeyPaths, ACatalogueFindsWhatTheKeyPathFinds) {
  const auto json = JSONValue::parse(
      R"({"a": {"b": "x", "n": 1, "o": {}, "l": ["y"], "d.e": "dotted", "": {"f": "hidden"}}, "t": "top", "z": null})");
  const TranslationCatalog catalog(json);
  for (const char* key : {"a.b", ".a..b", "a.", "t", "a.n", "a.o", "a.l", "a.l.0", "a.d.e", "a.d", "a..f", "a.f",
                          "t.x", "z", "", "...", "missing", "a.b.c"}) {
    SCOPED_TRACE(key);
    const std::string* found = catalog.find(key);
    const auto expected = stringAtKeyPath(json, key);
    EXPECT_EQ(found != nullptr ? std::optional<std::string>(*found) : std::nullopt, expected);
  }
}

// A count of one takes the singular of the catalogue that has the text; a
// language without its own singular keeps its own plural, never another
// language's singular.
TEST(Catalogues, ACountOfOneTakesTheSingularOfTheSameCatalogue) {
  corvane::testing::TempDir dir;
  std::filesystem::create_directories(dir / "i18n");
  std::ofstream(dir / "i18n" / "nl.json") << R"({"N": "{{count}} chats", "N_ONE": "{{count}} chat", "P": "{{count}} x"})";
  std::ofstream(dir / "i18n" / "de.json") << R"({"N": "{{count}} Chats"})";
  TranslationCatalogs catalogs(dir.path(), "Velmora");
  struct Case {
    const char* key;
    const char* language;
    const char* count;
    const char* expected;
  } const cases[] = {
      {"N", "nl", "1", "1 chat"},   {"N", "nl", "2", "2 chats"}, {"N", "nl", "0", "0 chats"},
      {"N", "de", "1", "1 Chats"},  {"N", "fr", "1", "1 chat"},  {"P", "nl", "1", "1 x"},
      {"N", "nl", "11", "11 chats"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catalogs.text(c.key, c.language, {{"count", c.count}}), c.expected) << c.key << " " << c.language << " " << c.count;
  }
}

TEST(Catalogues, MalformedCatalogueFallsBackToDutchForTheRestOfTheProcess) {
  corvane::testing::TempDir dir;
  std::filesystem::create_directories(dir / "i18n");
  std::ofstream(dir / "i18n" / "nl.json") << R"({"K": "nl-tekst"})";
  std::ofstream(dir / "i18n" / "fr.json") << R"({"K": "fr-)";
  TranslationCatalogs catalogs(dir.path(), "Velmora");
  EXPECT_EQ(catalogs.text("K", "fr"), "nl-tekst");
  // Repairing the file later changes nothing: catalogues are read once.
  std::ofstream(dir / "i18n" / "fr.json") << R"({"K": "fr-texte"})";
  EXPECT_EQ(catalogs.text("K", "fr"), "nl-tekst");
  EXPECT_EQ(catalogs.catalog("fr")->find("K"), nullptr);
  // A code that is not a plain name never reaches the file system.
  EXPECT_EQ(catalogs.text("K", "../i18n/nl"), "nl-tekst");
}

TEST(Catalogues, ShippedCataloguesHoldTheKeysTheFoundationUses) {
  TranslationCatalogs catalogs(kResources, "Velmora");
  for (const char* language : {"nl", "en", "de", "fr"}) {
    const auto catalog = catalogs.catalog(language);
    for (const char* key : {"FILE.INVALID_NAME", "FILE.UNAVAILABLE", "FILE.TOO_LARGE", "FILE.PROCESSING_FAILED",
                            "APP_MESSAGES.M_F04074761A87", "NATIVE.LANGUAGE.RESTART_TITLE",
                            "NATIVE.LANGUAGE.RESTART_TEXT", "NATIVE.LANGUAGE.RESTART_NOW", "NATIVE.LANGUAGE.LATER",
                            "LOGIN.LOCAL_SEED.STAFF_ROLE", "LOGIN.LOCAL_SEED.STAFF_ROLE_ORGANISATIE",
                            "LOGIN.LOCAL_SEED.STUDENT_ROLE"}) {
      EXPECT_NE(catalog->find(key), nullptr) << language << " " << key;
    }
  }
}

JSONValue catalogue(const std::string& language) {
  return JSONValue::parse(corvane::testing::readFile(kResources / "i18n" / (language + ".json")));
}

// Calls `visit` with each Dutch text's key path, the text and the text of
// that path in `translated` (null when it has none); the lookup test's
// Dutch-only fixture is left out.
void eachDutchText(const JSONValue& translated,
                   const std::function<void(const std::string&, const JSONValue&, const JSONValue*)>& visit) {
  const std::function<void(const JSONValue&, const std::string&)> walk = [&](const JSONValue& node,
                                                                             const std::string& path) {
    if (const JSONValue::Object* members = node.objectValue()) {
      for (const auto& [key, value] : *members) walk(value, path.empty() ? key : path + "." + key);
      return;
    }
    if (path == "COMMON.NUMBER_VALUE") return;
    const JSONValue* found = &translated;
    std::size_t start = 0;
    while (found != nullptr && start <= path.size()) {
      const std::size_t dot = std::min(path.find('.', start), path.size());
      found = found->member(path.substr(start, dot - start));
      start = dot + 1;
    }
    visit(path, node, found != nullptr && found->stringValue() != nullptr ? found : nullptr);
  };
  walk(catalogue("nl"), "");
}

// Dutch is where the texts are written first; English is the fallback
// every other language reaches, so it holds a text for every Dutch key (the
// lookup's own fixtures aside): an English user never reads Dutch.
TEST(Catalogues, EnglishHasATextForEveryDutchKey) {
  std::vector<std::string> missing;
  eachDutchText(catalogue("en"), [&](const std::string& path, const JSONValue&, const JSONValue* found) {
    if (found == nullptr) missing.push_back(path);
  });
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The placeholder names a text fills in, as the lookup reads them: "{{name}}"
// or "{{ name }}" (one blank each side), no blanks or braces in the name.
std::set<std::string> placeholderNames(const std::string& text) {
  static const std::regex placeholder(R"(\{\{( ?)([^{} ]+)\1\}\})");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2].str());
  }
  return names;
}

// German and French are interface languages of their own: a German or French
// user never reads Dutch, and a translated text fills in the same values as
// the Dutch one, so a dropped or misspelt placeholder never shows as "{{...}}".
TEST(Catalogues, GermanAndFrenchHaveATextForEveryDutchKeyWithItsPlaceholders) {
  for (const std::string language : {"de", "fr"}) {
    SCOPED_TRACE(language);
    std::vector<std::string> missing;
    std::vector<std::string> placeholders;
    eachDutchText(catalogue(language), [&](const std::string& path, const JSONValue& dutch, const JSONValue* found) {
      if (found == nullptr) {
        missing.push_back(path);
      } else if (dutch.stringValue() != nullptr &&
                 placeholderNames(*found->stringValue()) != placeholderNames(*dutch.stringValue())) {
        placeholders.push_back(path);
      }
    });
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_TRUE(placeholders.empty()) << ::testing::PrintToString(placeholders);
  }
}

TEST(Catalogues, PlaceholderNamesAreReadAsTheLookupFillsThem) {
  EXPECT_EQ(placeholderNames("{{count}} van {{total}}, {{count}}"), (std::set<std::string>{"count", "total"}));
  EXPECT_EQ(placeholderNames("{{ appTitle }}, {{name}}"), (std::set<std::string>{"appTitle", "name"}));
  EXPECT_EQ(placeholderNames("{{  count  }} {{ count}} {count} {{}}"), std::set<std::string>{});
  EXPECT_EQ(placeholderNames("{{{x}}}"), std::set<std::string>{"x"});
}

TEST(LanguageNames, WrittenInTheAskedLanguageElseTheCode) {
  struct Case {
    const char* code;
    const char* in;
    const char* name;
  };
  const std::vector<Case> cases{{"nl", "en", "Dutch"},     {"nl", "nl", "Nederlands"}, {"de", "fr", "allemand"},
                                {"fr", "de", "Französisch"}, {"xx", "en", "xx"},        {"", "en", ""}};
  for (const auto& c : cases) EXPECT_EQ(L10n::languageName(c.code, c.in), c.name) << c.code << " in " << c.in;
}

// Whether a French text says "tu" (tu, te, toi, ta, tes, t'): a word of
// letters (any non-ASCII byte counts as one), each part of a hyphenated one
// on its own ("pose-t-elle" is no "tu"), a typographic apostrophe as '.
bool saysTuInFrench(std::string text) {
  for (std::size_t at; (at = text.find("\xE2\x80\x99")) != std::string::npos;) text.replace(at, 3, "'");
  static const std::set<std::string> familiar{"tu", "te", "toi", "ta", "tes"};
  std::string word;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (std::isalnum(c) != 0 || c >= 0x80) {
      word += static_cast<char>(std::tolower(c));
      continue;
    }
    if (familiar.contains(word) || (c == '\'' && word == "t")) return true;
    word.clear();
  }
  return false;
}

// French addresses the user as "vous" throughout; only the texts written
// to a model (example instructions and prompts, which speak to it as "tu",
// as the runtime's own French prompts do) say "tu".
TEST(Catalogues, FrenchAddressesTheUserAsVous) {
  // The texts that speak to a model: what a user may write to it.
  const std::set<std::string> toAModel{
      "DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_PLACEHOLDER_SCHOOL",
      "DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_PLACEHOLDER_CORPORATE",
      "DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_PLACEHOLDER_PUBLIC",
      "NATIVE.SETTINGS.EXTRA_INSTRUCTIONS_PLACEHOLDER", "AI_AUTHORING.PLACEHOLDER",
      "WORKFLOW_PRESETS.RESEARCH.CHECK_PROMPT"};
  std::vector<std::string> familiarTexts;
  eachDutchText(catalogue("fr"), [&](const std::string& path, const JSONValue&, const JSONValue* french) {
    if (french != nullptr && !toAModel.contains(path) && saysTuInFrench(*french->stringValue()))
      familiarTexts.push_back(path + ": " + *french->stringValue());
  });
  EXPECT_TRUE(familiarTexts.empty()) << ::testing::PrintToString(familiarTexts);
  // The reading itself: the familiar forms, not words that hold them.
  for (const char* text : {"Tu es un guide.", "Pose ta question.", "Je peux t\u2019aider.", "Et toi ?", "Connecte-toi"})
    EXPECT_TRUE(saysTuInFrench(text)) << text;
  for (const char* text : {"Votre ton", "Attendez", "Touches et textes", "Posez votre question.", "Pose-t-elle ?",
                           "Complète", "Une fête"})
    EXPECT_FALSE(saysTuInFrench(text)) << text;
}

TEST(SupportedLanguages, TwentyInMenuOrderTwoRightToLeft) {
  const auto languages = L10n::supportedLanguages();
  ASSERT_EQ(languages.size(), 20u);
  EXPECT_EQ(languages.front().code, "nl");
  EXPECT_EQ(languages.back().nativeName, "日本語");
  int rtl = 0;
  for (const auto& l : languages) rtl += L10n::isRightToLeft(l.code) ? 1 : 0;
  EXPECT_EQ(rtl, 2);
}

}  // namespace
}  // namespace corvane::foundation
