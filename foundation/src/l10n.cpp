/*
 * Chooses the interface language, remembers it in the settings and looks up texts in it. At
 * construction the stored choice counts first, then the system's language, then Dutch;
 * setLanguage() later replaces the choice, mirrors it into the platform's own settings and tells
 * the observer. The language and the observer are guarded by one mutex. Static callers reach the
 * instance given to setShared() and get Dutch when there is none.
 */
#include "corvane/foundation/l10n.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "corvane/foundation/settings_store.h"

namespace corvane::foundation {
namespace {

constexpr std::array<SupportedLanguage, 20> kLanguages{{
    {"nl", "Nederlands"}, {"en", "English"},   {"de", "Deutsch"},    {"fr", "Français"},  {"es", "Español"},
    {"it", "Italiano"},   {"pt", "Português"}, {"pl", "Polski"},     {"ro", "Română"},    {"da", "Dansk"},
    {"no", "Norsk"},      {"sv", "Svenska"},   {"tr", "Türkçe"},     {"ru", "Русский"},   {"uk", "Українська"},
    {"ar", "العربية"},    {"fa", "فارسی"},     {"hi", "हिन्दी"},      {"zh", "中文"},      {"ja", "日本語"},
}};

constexpr std::string_view kLanguageKey = "native.language";

// Not owned: the instance must be replaced or set to null here before it is destroyed.
std::atomic<L10n*> sharedInstance{nullptr};

// The global list counts only when every element is a text; otherwise the preferred languages are
// asked. An empty global list does count and gives no language at all.
std::optional<std::string> firstSystemLanguage(const SystemLanguages& system) {
  if (system.globalLanguages) {
    if (const auto* list = system.globalLanguages->arrayValue()) {
      bool allTexts = true;
      for (const auto& element : *list) allTexts = allTexts && element.isString();
      if (allTexts) {
        if (list->empty()) return std::nullopt;
        return *list->front().stringValue();
      }
    }
  }
  if (system.preferredLanguages.empty()) return std::nullopt;
  return system.preferredLanguages.front();
}

}  // namespace

SystemLanguages SystemLanguages::fromEnvironment() {
  SystemLanguages system;
  if (const char* list = std::getenv("LANGUAGE")) {
    // "nl:en" becomes ["nl", "en"], and empty parts are skipped. A variable that is set but empty
    // still gives an (empty) list, which firstSystemLanguage() takes as its answer.
    core::JSONValue languages = core::JSONValue::array();
    std::string_view rest(list);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const auto part = rest.substr(0, colon);
      if (!part.empty()) languages.push_back(std::string(part));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    system.globalLanguages = std::move(languages);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view locale(value);
    // These locales name no language, so the next variable is asked.
    if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) continue;
    system.preferredLanguages.emplace_back(locale);
    break;
  }
  return system;
}

std::span<const SupportedLanguage> L10n::supportedLanguages() noexcept { return kLanguages; }

bool L10n::isSupported(std::string_view code) noexcept {
  for (const auto& language : kLanguages) {
    if (language.code == code) return true;
  }
  return false;
}

bool L10n::isInterfaceLanguage(std::string_view code, TranslationCatalogs& catalogs) {
  return isSupported(code) && catalogs.hasTexts(code);
}

bool L10n::isRightToLeft(std::string_view code) noexcept { return code == "ar" || code == "fa"; }

std::string L10n::platformForm(std::string_view code) {
  if (code == "no") return "nb";
  if (code == "zh") return "zh-Hans";
  return std::string(code);
}

// A stored code that is not an interface language leads to Dutch, not to the system's language.
// For a system value of "nb_NO.UTF-8" the first two characters are "nb", which becomes "no", the
// code this table uses for Norwegian.
std::string L10n::currentLanguageCode(const SettingsStore& settings, const SystemLanguages& system,
                                      TranslationCatalogs& catalogs) {
  std::optional<std::string> candidate = settings.string(kLanguageKey);
  if (!candidate) {
    if (auto systemLanguage = firstSystemLanguage(system)) {
      std::string two = systemLanguage->substr(0, 2);
      if (two == "nb" || two == "nn") two = "no";
      candidate = std::move(two);
    }
  }
  // Dutch is the answer either way: its catalogue need not be asked.
  if (candidate && *candidate != "nl" && isInterfaceLanguage(*candidate, catalogs)) return *candidate;
  return "nl";
}

L10n::L10n(SettingsStore& settings, TranslationCatalogs& catalogs, SystemLanguagesSource system)
    : settings_(settings), catalogs_(catalogs), system_(std::move(system)) {
  // The source may be an empty function; then only the stored choice and Dutch remain.
  language_ = currentLanguageCode(settings_, system_ ? system_() : SystemLanguages{}, catalogs_);
  apply(language_);
}

std::string L10n::language() const {
  std::lock_guard lock(mutex_);
  return language_;
}

std::vector<SupportedLanguage> L10n::interfaceLanguages() const {
  std::vector<SupportedLanguage> out;
  for (const auto& language : kLanguages) {
    if (catalogs_.hasTexts(language.code)) out.push_back(language);
  }
  return out;
}

L10n::LanguageSwitch L10n::setLanguage(std::string_view code) {
  // A refused code changes and stores nothing, and the default result is returned.
  if (!isInterfaceLanguage(code, catalogs_)) return {};
  std::function<void(const std::string&)> observer;
  LanguageSwitch result;
  const std::string next(code);
  bool wasRightToLeft = false;
  {
    std::lock_guard lock(mutex_);
    wasRightToLeft = isRightToLeft(language_);
    result.changed = language_ != next;
    language_ = next;
    // Copied under the lock but called after it is released, so the observer can call language()
    // or setObserver() without meeting a held mutex.
    observer = observer_;
  }
  settings_.set(std::string(kLanguageKey), next);
  apply(next);
  // Only a flip of direction asks for a restart: "nl" to "ar" does, "ar" to "fa" does not.
  result.offerRestart = wasRightToLeft != isRightToLeft(next);
  if (result.changed && observer) observer(next);
  return result;
}

void L10n::setObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

// Writes the keys the platform itself reads for language and direction, with the code in the
// platform's form, such as "nb" for "no".
void L10n::apply(const std::string& code) {
  const bool rtl = isRightToLeft(code);
  settings_.set("AppleLanguages", core::JSONValue::array({platformForm(code)}));
  settings_.set("AppleTextDirection", rtl);
  settings_.set("NSForceRightToLeftWritingDirection", rtl);
}

std::string L10n::text(std::string_view key, const TextParams& params) const {
  return catalogs_.text(key, language(), params);
}

L10n::RestartOffer L10n::restartOffer() const {
  return {text("NATIVE.LANGUAGE.RESTART_TITLE"), text("NATIVE.LANGUAGE.RESTART_TEXT"),
          text("NATIVE.LANGUAGE.RESTART_NOW"), text("NATIVE.LANGUAGE.LATER")};
}

void L10n::setShared(L10n* shared) { sharedInstance.store(shared); }

// Gives the name of one language in another, so "nl" in "en" is "Dutch"; an empty code comes back
// empty.
std::string L10n::languageName(std::string_view code, std::string_view inLanguage) {
  const std::string asked(code);
  if (asked.empty()) return asked;
  const icu::Locale language(asked.c_str());
  icu::UnicodeString name;
  language.getDisplayLanguage(icu::Locale(std::string(inLanguage).c_str()), name);
  std::string out;
  name.toUTF8String(out);
  // The locale data give the code back when they have no name for it.
  if (out.empty() || out == language.getLanguage()) return asked;
  return out;
}

std::string L10n::sharedLanguage() {
  if (L10n* shared = sharedInstance.load()) return shared->language();
  return "nl";
}

std::string L10n::localized(std::string_view key, const TextParams& params) {
  if (L10n* shared = sharedInstance.load()) return shared->text(key, params);
  return TranslationCatalogs::shared().text(key, "nl", params);
}

}  // namespace corvane::foundation
