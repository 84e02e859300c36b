#include "corvane/foundation/translation_catalogs.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "corvane/foundation/app_info.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::foundation {
namespace {

bool hasEmptyPart(std::string_view key) {
  return key.empty() || key.front() == '.' || key.back() == '.' || key.find("..") != std::string_view::npos;
}

// "a..b." -> "a.b"
std::string normalizedKey(std::string_view key) {
  std::string out;
  std::size_t start = 0;
  while (start <= key.size()) {
    auto end = key.find('.', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) {
      if (!out.empty()) out += '.';
      out.append(key.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

void indexTexts(const core::JSONValue& value, std::string& prefix,
                std::unordered_map<std::string, std::string, std::hash<std::string>>& out);

}  // namespace

std::optional<std::string> stringAtKeyPath(const core::JSONValue& value, std::string_view keyPath) {
  const core::JSONValue* current = &value;
  std::size_t start = 0;
  while (start <= keyPath.size()) {
    auto end = keyPath.find('.', start);
    if (end == std::string_view::npos) end = keyPath.size();
    if (end > start) {
      current = current->member(keyPath.substr(start, end - start));
      if (current == nullptr) return std::nullopt;
    }
    start = end + 1;
  }
  if (const auto* text = current->stringValue()) return *text;
  return std::nullopt;
}

namespace {

// The first "{{" at or after `from`, or npos. A plain loop: catalogue texts
// are short, and a memchr per brace costs more than it saves.
std::size_t findOpening(std::string_view text, std::size_t from) noexcept {
  for (std::size_t i = from; i + 1 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 1] == '{') return i;
  }
  return std::string_view::npos;
}

bool isNameBreak(char c) noexcept { return c == ' ' || c == '{' || c == '}'; }

// `appTitle`, when given, answers "appTitle" if the parameters do not.
std::string fill(std::string_view text, const TextParams& params, const std::string* appTitle) {
  std::size_t open = findOpening(text, 0);
  if (open == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (open != std::string_view::npos) {
    out.append(text.substr(i, open - i));
    std::size_t nameStart = open + 2;
    const bool spaced = nameStart < text.size() && text[nameStart] == ' ';
    if (spaced) ++nameStart;
    // A name holds no blanks or braces ("{{  x  }}" does not match), so the
    // placeholder closes exactly where the name stops.
    std::size_t nameEnd = nameStart;
    while (nameEnd < text.size() && !isNameBreak(text[nameEnd])) ++nameEnd;
    const std::string_view closing = spaced ? " }}" : "}}";
    bool filled = false;
    if (nameEnd > nameStart && text.substr(nameEnd, closing.size()) == closing) {
      const auto name = text.substr(nameStart, nameEnd - nameStart);
      const std::string* value = nullptr;
      if (const auto it = params.find(name); it != params.end()) {
        value = &it->second;
      } else if (appTitle != nullptr && name == "appTitle") {
        value = appTitle;
      }
      if (value != nullptr) {
        out.append(*value);
        i = nameEnd + closing.size();
        filled = true;
      }
    }
    if (!filled) {
      // Keep the first brace and look again from the second, so "{{{x}}"
      // still finds its placeholder.
      out.push_back('{');
      i = open + 1;
    }
    open = findOpening(text, i);
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace

std::string fillPlaceholders(std::string_view text, const TextParams& params) {
  if (params.empty()) return std::string(text);
  return fill(text, params, nullptr);
}

namespace {

void indexTexts(const core::JSONValue& value, std::string& prefix,
                std::unordered_map<std::string, std::string, std::hash<std::string>>& out) {
  const auto* object = value.objectValue();
  if (object == nullptr) return;
  for (const auto& [name, member] : *object) {
    // A member whose name holds a dot (or is empty) cannot be reached by a
    // dotted key.
    if (name.empty() || name.find('.') != std::string::npos) continue;
    const auto mark = prefix.size();
    if (!prefix.empty()) prefix += '.';
    prefix += name;
    if (const auto* text = member.stringValue()) {
      out.emplace(prefix, *text);
    } else {
      indexTexts(member, prefix, out);
    }
    prefix.resize(mark);
  }
}

}  // namespace

TranslationCatalog::TranslationCatalog(core::JSONValue json) : json_(std::move(json)) {
  std::unordered_map<std::string, std::string, std::hash<std::string>> flat;
  std::string prefix;
  indexTexts(json_, prefix, flat);
  texts_.reserve(flat.size());
  for (auto& [k, v] : flat) texts_.emplace(k, std::move(v));
}

const std::string* TranslationCatalog::find(std::string_view key) const {
  if (hasEmptyPart(key)) {
    const auto it = texts_.find(normalizedKey(key));
    return it == texts_.end() ? nullptr : &it->second;
  }
  const auto it = texts_.find(key);
  return it == texts_.end() ? nullptr : &it->second;
}

TranslationCatalogs::TranslationCatalogs(std::filesystem::path resources, std::string appTitle)
    : resources_(std::move(resources)), appTitle_(std::move(appTitle)) {}

TranslationCatalogs& TranslationCatalogs::shared() {
  static TranslationCatalogs catalogs(resourcesFolder(), std::string(appTitle(currentDesktopBrand())));
  return catalogs;
}

std::shared_ptr<const TranslationCatalog> TranslationCatalogs::catalog(std::string_view language) {
  std::lock_guard lock(lock_);
  loadedLocked(language);
  return catalogs_.find(language)->second;
}

const TranslationCatalog& TranslationCatalogs::loaded(std::string_view language) {
  std::lock_guard lock(lock_);
  return loadedLocked(language);
}

const TranslationCatalog& TranslationCatalogs::loadedLocked(std::string_view language) {
  if (const auto it = catalogs_.find(language); it != catalogs_.end()) return *it->second;
  core::JSONValue json = core::JSONValue::object();
  // Codes come from the language table; anything else cannot name a file.
  const bool plainCode = !language.empty() && language.size() <= 16 &&
                         language.find_first_of("/\\.") == std::string_view::npos;
  if (plainCode) {
    std::ifstream in(resources_ / "i18n" / (std::string(language) + ".json"), std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      if (auto parsed = core::JSONValue::tryParse(text.str())) json = std::move(*parsed);
    }
  }
  auto loaded = std::make_shared<const TranslationCatalog>(std::move(json));
  const TranslationCatalog& catalog = *loaded;
  catalogs_.emplace(std::string(language), std::move(loaded));
  return catalog;
}

const TranslationCatalog& TranslationCatalogs::fallback(std::atomic<const TranslationCatalog*>& slot,
                                                        std::string_view language) {
  if (const TranslationCatalog* known = slot.load(std::memory_order_acquire)) return *known;
  const TranslationCatalog& catalog = loaded(language);
  slot.store(&catalog, std::memory_order_release);
  return catalog;
}

std::string TranslationCatalogs::text(std::string_view key, std::string_view language, const TextParams& params) {
  const std::string* found = loaded(language).find(key);
  if (found == nullptr) found = fallback(dutch_, "nl").find(key);
  if (found == nullptr) found = fallback(english_, "en").find(key);
  const std::string_view text = found != nullptr ? std::string_view(*found) : key;
  return fill(text, params, &appTitle_);
}

}  // namespace corvane::foundation
