#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::foundation {

class SettingsStore;

struct SupportedLanguage {
  std::string_view code;
  std::string_view nativeName;
};

// What the desktop says about the user's languages.
struct SystemLanguages {
  // The global preference list, when the member exists (any JSON kind; only
  // a list of texts counts). From LANGUAGE ("nb_NO:en").
  std::optional<core::JSONValue> globalLanguages;
  // The platform's preferred languages, used when the global list is absent
  // or malformed. From LC_ALL, LC_MESSAGES or LANG ("pt_BR.UTF-8").
  std::vector<std::string> preferredLanguages;

  static SystemLanguages fromEnvironment();
};

// The interface language of the application and the lookup of its texts.
// Preferences written (the keys the app layer reads back): "native.language",
// "AppleLanguages", "AppleTextDirection", "NSForceRightToLeftWritingDirection".
class L10n {
 public:
  using SystemLanguagesSource = std::function<SystemLanguages()>;

  // The 20 languages, in menu order: the languages content is written and
  // translated in. The interface offers those of them that have texts.
  static std::span<const SupportedLanguage> supportedLanguages() noexcept;
  static bool isSupported(std::string_view code) noexcept;
  // A supported language whose catalogue in `catalogs` holds texts: only
  // such a language is shown, so nobody who picks a language reads another.
  static bool isInterfaceLanguage(std::string_view code, TranslationCatalogs& catalogs);
  // "ar" and "fa".
  static bool isRightToLeft(std::string_view code) noexcept;
  // "nb" for "no", "zh-Hans" for "zh", the code itself otherwise.
  static std::string platformForm(std::string_view code);
  // The stored choice, else the system language (two letters; "nb"/"nn" are
  // "no"), else "nl"; anything that is not an interface language is "nl".
  static std::string currentLanguageCode(const SettingsStore& settings, const SystemLanguages& system,
                                         TranslationCatalogs& catalogs);

  // Starts in currentLanguageCode() and applies it to the preferences.
  L10n(SettingsStore& settings, TranslationCatalogs& catalogs,
       SystemLanguagesSource system = &SystemLanguages::fromEnvironment);

  std::string language() const;
  // The interface languages, in menu order: what the language pickers offer.
  std::vector<SupportedLanguage> interfaceLanguages() const;
  bool isRightToLeft() const { return isRightToLeft(language()); }

  struct LanguageSwitch {
    bool changed = false;       // the language is now the given one and was not before
    bool offerRestart = false;  // the writing direction changed: offer a restart
  };
  // A code that is not an interface language changes and stores nothing.
  LanguageSwitch setLanguage(std::string_view code);

  // Called after `language` changes, with the new code.
  void setObserver(std::function<void(const std::string&)> observer);

  std::string text(std::string_view key, const TextParams& params = {}) const;

  // The texts of the restart offer in the current language, first button
  // the default.
  struct RestartOffer {
    std::string title;
    std::string message;
    std::string restartNow;
    std::string later;
  };
  RestartOffer restartOffer() const;

  // The application's instance for the static lookup; not owned.
  static void setShared(L10n* shared);
  // The name of the language `code` ("nl", "pt") written in `inLanguage`
  // ("Dutch" in "en", "Niederländisch" in "de"), from the locale data; the
  // code itself when the data have no name for it.
  static std::string languageName(std::string_view code, std::string_view inLanguage);
  // The shared instance's language, or "nl" before there is one.
  static std::string sharedLanguage();
  // In the shared instance's language, or Dutch before there is one.
  static std::string localized(std::string_view key, const TextParams& params = {});

 private:
  void apply(const std::string& code);

  SettingsStore& settings_;
  TranslationCatalogs& catalogs_;
  SystemLanguagesSource system_;
  mutable std::mutex mutex_;
  std::string language_;
  std::function<void(const std::string&)> observer_;
};

}  // namespace corvane::foundation
