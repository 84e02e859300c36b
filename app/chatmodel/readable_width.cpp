/*
 * Computes the side margin that centres a column, and looks up navigation titles in JSON tables
 * read on first use. title asks loaded for the table of the requested language and then, if there
 * is none, for that of the fallback language. Both outcomes of a read are cached under a mutex for
 * the life of the object.
 */
#include "chatmodel/readable_width.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

double readableWidthMargin(double width, double maxWidth) {
  const double margin = (width - maxWidth) * 0.5;
  // NaN needs its own test because NaN < 0 is false. With a maximum of 760, a width of 1000 gives
  // 120 and a width of 500 gives -130, hence 0.
  if (std::isnan(margin) || margin < 0) return 0;
  return margin;
}

NavigationTitles::NavigationTitles(std::filesystem::path folder, std::string fallbackLanguage)
    : folder_(std::move(folder)), fallback_(std::move(fallbackLanguage)) {}

const std::map<std::string, std::string, std::less<>>* NavigationTitles::loaded(const std::string& locale,
                                                                                std::string_view table) const {
  const std::string key = locale + "/" + std::string(table);
  // Held while the file is read as well, so concurrent first requests read a table once and the
  // others wait for it.
  std::lock_guard lock(mutex_);
  if (const auto it = tables_.find(key); it != tables_.end()) return it->second.get();
  std::unique_ptr<std::map<std::string, std::string, std::less<>>> texts;
  // Only plain names reach the file system.
  const bool safe = locale.find('/') == std::string::npos && locale.find("..") == std::string::npos &&
                    table.find('/') == std::string_view::npos && table.find("..") == std::string_view::npos;
  std::ifstream in(folder_ / locale / (std::string(table) + ".json"));
  if (safe && in) {
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (const auto json = core::JSONValue::tryParse(buffer.str()); json && json->isObject()) {
      texts = std::make_unique<std::map<std::string, std::string, std::less<>>>();
      for (const auto& [k, v] : *json->objectValue()) {
        if (const std::string* s = v.stringValue()) (*texts)[k] = *s;
      }
    }
  }
  // Taken before the move below empties texts. Entries are never removed or replaced, so the
  // pointer stays valid without the lock as long as this object lives. A null entry is cached too:
  // a file added later is not noticed.
  const auto* out = texts.get();
  tables_.emplace(key, std::move(texts));
  return out;
}

std::string NavigationTitles::title(std::string_view key, std::string_view table, std::string_view localeIdentifier) const {
  const auto* texts = loaded(std::string(localeIdentifier), table);
  // The fallback is chosen per table, not per key: if the language has the table but lacks the
  // key, the key itself is returned.
  if (!texts) texts = loaded(fallback_, table);
  if (texts) {
    if (const auto it = texts->find(key); it != texts->end()) return it->second;
  }
  return std::string(key);
}

}  // namespace corvane::chatmodel
