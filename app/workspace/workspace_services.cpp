/*
 * Builds the text lookups as closures, bound either to a live L10n object or to one fixed
 * language.
 */
#include "workspace/workspace_services.h"

#include "corvane/foundation/l10n.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::workspace {

namespace {

bool hasTextIn(std::string_view key, const std::string& language) {
  auto& catalogs = foundation::TranslationCatalogs::shared();
  if (catalogs.catalog(language)->find(key) != nullptr) return true;
  // For "en", a key found only in the "nl" catalogue still gives true.
  return catalogs.catalog("nl")->find(key) != nullptr;
}

}  // namespace

WorkspaceTexts WorkspaceTexts::over(const foundation::L10n* l10n) {
  if (!l10n) return inLanguage("nl");
  WorkspaceTexts texts;
  texts.text = [l10n](std::string_view key) { return l10n->text(key); };
  texts.language = [l10n] { return l10n->language(); };
  // The language is read on each call, so the answer follows a later change in l10n.
  texts.hasText = [l10n](std::string_view key) { return hasTextIn(key, l10n->language()); };
  return texts;
}

WorkspaceTexts WorkspaceTexts::inLanguage(std::string language) {
  WorkspaceTexts texts;
  // Each closure copies the string, because the parameter is gone once this function returns.
  texts.text = [language](std::string_view key) {
    return foundation::TranslationCatalogs::shared().text(key, language);
  };
  texts.hasText = [language](std::string_view key) { return hasTextIn(key, language); };
  texts.language = [language] { return language; };
  return texts;
}

}  // namespace corvane::workspace
