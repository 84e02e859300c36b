#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::foundation {

// Parameters of a text: placeholder name to value. Ordered, so filling is
// the same on every run.
using TextParams = std::map<std::string, std::string, std::less<>>;

// The text at a dotted key ("NATIVE.LANGUAGE.RESTART_TITLE") of a nested
// object; empty parts are dropped ("a..b" is "a.b"). Only a text value
// counts: numbers, flags, lists, objects and null are missing.
std::optional<std::string> stringAtKeyPath(const core::JSONValue& value, std::string_view keyPath);

// Fills "{{name}}" and "{{ name }}" placeholders in one pass from left to
// right. An inserted value is never scanned again, so a value holding
// "{{other}}" stays as it is, whatever the order of the parameters.
// Placeholders without a parameter, and other spellings ("{{  name  }}"),
// stay unchanged.
std::string fillPlaceholders(std::string_view text, const TextParams& params);

// A text with its placeholders found once, so filling it only joins pieces.
// The result is the one fillPlaceholders() gives.
class PlaceholderText {
 public:
  explicit PlaceholderText(std::string text);

  const std::string& text() const noexcept { return text_; }
  // `fallbackAppTitle`, when given, answers "appTitle" if `params` do not.
  std::string filled(const TextParams& params, const std::string* fallbackAppTitle = nullptr) const;

 private:
  std::string text_;
  // Offsets into text_: each "{{" that opens a well-formed placeholder, in
  // order. Overlapping ones are kept; filling decides which one applies.
  struct Placeholder {
    std::size_t at;
    std::size_t nameAt;
    std::size_t nameSize;
    std::size_t end;
    bool appTitle;  // the name is "appTitle", which has a fallback value
  };
  std::vector<Placeholder> placeholders_;
};

// One decoded catalogue: a flat index of its text leaves by dotted key (the
// JSON itself is not kept). find() answers what stringAtKeyPath() would on
// the JSON.
class TranslationCatalog {
 public:
  explicit TranslationCatalog(const core::JSONValue& json);
  const std::string* find(std::string_view key) const;
  const PlaceholderText* findText(std::string_view key) const;
  // Whether it holds no text at all (a missing, unreadable or empty file).
  bool empty() const noexcept { return texts_.empty(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, PlaceholderText, Hash, std::equal_to<>> texts_;
};

// The catalogues "i18n/<code>.json" of a resources folder, each read at most
// once; a missing or unreadable one stays an empty object for the life of
// this object. Thread-safe.
class TranslationCatalogs {
 public:
  // `appTitle` fills "{{appTitle}}" when the caller gives none.
  TranslationCatalogs(std::filesystem::path resources, std::string appTitle);

  // resourcesFolder() and the current edition's product name.
  static TranslationCatalogs& shared();

  std::shared_ptr<const TranslationCatalog> catalog(std::string_view language);
  // Whether `language` has a catalogue of its own that holds texts: a missing,
  // unreadable or empty one does not count.
  bool hasTexts(std::string_view language);

  // The text of `key` in `language`, else Dutch, else English, else the key
  // itself, with the placeholders filled ("appTitle" added unless given).
  std::string text(std::string_view key, std::string_view language, const TextParams& params = {});

 private:
  // Entries are never replaced or dropped, so a catalogue's address stays
  // good for the life of this object and lookups need no reference count.
  using Entry = std::pair<const std::string, std::shared_ptr<const TranslationCatalog>>;

  const TranslationCatalog& loaded(std::string_view language);
  const Entry& loadedLocked(std::string_view language);
  // The file of `language` as written; nullopt when missing or unreadable.
  std::optional<std::string> catalogTextLocked(std::string_view language) const;
  // The parsed file of `language`, an empty object when missing or unreadable.
  core::JSONValue readCatalogLocked(std::string_view language) const;
  const TranslationCatalog& fallback(std::atomic<const TranslationCatalog*>& slot, std::string_view language);

  std::filesystem::path resources_;
  std::string appTitle_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<const TranslationCatalog>, std::less<>> catalogs_;
  // hasTexts' answers for catalogues read only to answer it (not kept).
  std::map<std::string, bool, std::less<>> checked_;
  // The Dutch and English fallbacks, asked on most misses: kept outside the
  // lock once loaded.
  std::atomic<const TranslationCatalog*> dutch_{nullptr};
  std::atomic<const TranslationCatalog*> english_{nullptr};
  // The last language asked, so a run of lookups in one language takes no
  // lock. Points into catalogs_, whose entries stay.
  std::atomic<const Entry*> recent_{nullptr};
};

}  // namespace corvane::foundation
