#include "corvane/foundation/translation_catalogs.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "corvane/foundation/app_info.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::foundation {
namespace {

bool hasEmptyPart(std::string_view key) noexcept {
  if (key.empty() || key.front() == '.' || key.back() == '.') return true;
  // A plain loop: keys are short and asked on every lookup.
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (key[i] == '.' && key[i - 1] == '.') return true;
  }
  return false;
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

// Texts take one or two parameters: walking them with an equality test
// (length first) beats the tree's two ordered comparisons per level.
const std::string* paramValue(const TextParams& params, std::string_view name) {
  if (params.size() <= 8) {
    for (const auto& [key, value] : params) {
      if (key == name) return &value;
    }
    return nullptr;
  }
  const auto it = params.find(name);
  return it == params.end() ? nullptr : &it->second;
}

}  // namespace

PlaceholderText::PlaceholderText(std::string text) : text_(std::move(text)) {
  const std::string_view view(text_);
  // Every "{{" is a candidate, overlapping ones too ("{{{x}}" holds one at
  // each brace): which of them is filled depends on the parameters.
  for (std::size_t open = findOpening(view, 0); open != std::string_view::npos; open = findOpening(view, open + 1)) {
    std::size_t nameStart = open + 2;
    const bool spaced = nameStart < view.size() && view[nameStart] == ' ';
    if (spaced) ++nameStart;
    // A name holds no blanks or braces ("{{  x  }}" does not match), so the
    // placeholder closes exactly where the name stops.
    std::size_t nameEnd = nameStart;
    while (nameEnd < view.size() && !isNameBreak(view[nameEnd])) ++nameEnd;
    const std::string_view closing = spaced ? " }}" : "}}";
    if (nameEnd > nameStart && view.substr(nameEnd, closing.size()) == closing) {
      const auto name = view.substr(nameStart, nameEnd - nameStart);
      placeholders_.push_back({open, nameStart, nameEnd - nameStart, nameEnd + closing.size(), name == "appTitle"});
    }
  }
}

std::string PlaceholderText::filled(const TextParams& params, const std::string* fallbackAppTitle) const {
  if (placeholders_.empty()) return text_;
  std::size_t extra = fallbackAppTitle != nullptr ? fallbackAppTitle->size() : 0;
  for (const auto& [name, value] : params) extra += value.size();
  std::string out;
  out.reserve(text_.size() + extra);
  const std::string_view view(text_);
  std::size_t i = 0;
  for (const auto& placeholder : placeholders_) {
    // Inside a value already inserted: that text is never scanned again.
    if (placeholder.at < i) continue;
    const auto name = view.substr(placeholder.nameAt, placeholder.nameSize);
    const std::string* value = paramValue(params, name);
    if (value == nullptr && placeholder.appTitle) value = fallbackAppTitle;
    // Without a value the placeholder stays as written; a later candidate
    // inside it ("{{{x}}") may still apply.
    if (value == nullptr) continue;
    out.append(view.substr(i, placeholder.at - i));
    out.append(*value);
    i = placeholder.end;
  }
  out.append(view.substr(i));
  return out;
}

std::string fillPlaceholders(std::string_view text, const TextParams& params) {
  if (params.empty()) return std::string(text);
  return PlaceholderText(std::string(text)).filled(params);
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

// Whether indexing the parsed text would find a text, learnt from a scan
// that builds nothing: a text reached from the top object through members
// whose names are non-empty and hold no dot (what indexTexts walks), with no
// list on the way. Of members with one name the parsed object keeps the
// last, so a later one that reaches nothing takes back an earlier that did.
class TextReach final : public core::JSONScanHandler {
 public:
  bool holds() const noexcept { return holds_; }

  void openObject() override { open_.push_back({true, reaching_.size(), {}}); }
  void openArray() override { open_.push_back({false, reaching_.size(), {}}); }
  void name(std::string_view name) override { open_.back().name = name; }
  void text(std::string_view) override { memberRead(true); }
  void number(double) override { memberRead(false); }
  void boolean(bool) override { memberRead(false); }
  void null() override { memberRead(false); }
  void closeArray() override {
    open_.pop_back();
    memberRead(false);
  }
  void closeObject() override {
    const std::size_t first = open_.back().firstReaching;
    const bool holds = reaching_.size() > first;
    reaching_.resize(first);
    open_.pop_back();
    if (open_.empty()) {
      holds_ = holds;
    } else {
      memberRead(holds);
    }
  }

 private:
  struct Open {
    bool object;
    // Where this object's reaching names start in reaching_.
    std::size_t firstReaching;
    // The member being read; the scan keeps the view good.
    std::string_view name;
  };

  // A value is read: when it is a member's, `reaches` tells whether it is a
  // text or an object holding one.
  void memberRead(bool reaches) {
    if (open_.empty() || !open_.back().object) return;
    const Open& object = open_.back();
    if (object.name.empty() || object.name.find('.') != std::string_view::npos) return;
    if (reaches) {
      reaching_.push_back(object.name);
    } else {
      const auto first = reaching_.begin() + static_cast<std::ptrdiff_t>(object.firstReaching);
      reaching_.erase(std::remove(first, reaching_.end(), object.name), reaching_.end());
    }
  }

  std::vector<Open> open_;
  // The names of the open objects' members whose last value so far reaches
  // a text, each object's after its parent's.
  std::vector<std::string_view> reaching_;
  bool holds_ = false;
};

bool holdsTexts(std::string_view json) {
  TextReach reach;
  try {
    core::JSONValue::scan(json, reach);
  } catch (...) {
    // As for a catalogue read for its texts: one that cannot be read holds
    // none.
    return false;
  }
  return reach.holds();
}

}  // namespace

TranslationCatalog::TranslationCatalog(const core::JSONValue& json) {
  std::unordered_map<std::string, std::string, std::hash<std::string>> flat;
  std::string prefix;
  indexTexts(json, prefix, flat);
  texts_.reserve(flat.size());
  for (auto& [k, v] : flat) texts_.emplace(k, PlaceholderText(std::move(v)));
}

const PlaceholderText* TranslationCatalog::findText(std::string_view key) const {
  if (hasEmptyPart(key)) {
    const auto it = texts_.find(normalizedKey(key));
    return it == texts_.end() ? nullptr : &it->second;
  }
  const auto it = texts_.find(key);
  return it == texts_.end() ? nullptr : &it->second;
}

const std::string* TranslationCatalog::find(std::string_view key) const {
  const PlaceholderText* found = findText(key);
  return found == nullptr ? nullptr : &found->text();
}

TranslationCatalogs::TranslationCatalogs(std::filesystem::path resources, std::string appTitle)
    : resources_(std::move(resources)), appTitle_(std::move(appTitle)) {}

TranslationCatalogs& TranslationCatalogs::shared() {
  static TranslationCatalogs catalogs(resourcesFolder(), std::string(appTitle(currentDesktopBrand())));
  return catalogs;
}

std::shared_ptr<const TranslationCatalog> TranslationCatalogs::catalog(std::string_view language) {
  std::lock_guard lock(lock_);
  return loadedLocked(language).second;
}

bool TranslationCatalogs::hasTexts(std::string_view language) {
  std::lock_guard lock(lock_);
  if (const auto it = catalogs_.find(language); it != catalogs_.end()) return !it->second->empty();
  if (const auto it = checked_.find(language); it != checked_.end()) return it->second;
  // The language list asks about every language; a catalogue it does not
  // show is not kept (some 270 KB each), nor built: the start asks on the
  // GUI thread.
  const auto text = catalogTextLocked(language);
  const bool holds = text.has_value() && holdsTexts(*text);
  checked_.emplace(std::string(language), holds);
  return holds;
}

const TranslationCatalog& TranslationCatalogs::loaded(std::string_view language) {
  if (const Entry* recent = recent_.load(std::memory_order_acquire); recent != nullptr && recent->first == language) {
    return *recent->second;
  }
  std::lock_guard lock(lock_);
  const Entry& entry = loadedLocked(language);
  recent_.store(&entry, std::memory_order_release);
  return *entry.second;
}

const TranslationCatalogs::Entry& TranslationCatalogs::loadedLocked(std::string_view language) {
  if (const auto it = catalogs_.find(language); it != catalogs_.end()) return *it;
  return *catalogs_.emplace(std::string(language), std::make_shared<const TranslationCatalog>(readCatalogLocked(language)))
              .first;
}

std::optional<std::string> TranslationCatalogs::catalogTextLocked(std::string_view language) const {
  // Codes come from the language table; anything else cannot name a file.
  const bool plainCode = !language.empty() && language.size() <= 16 &&
                         language.find_first_of("/\\.") == std::string_view::npos;
  if (!plainCode) return std::nullopt;
  const auto file = resources_ / "i18n" / (std::string(language) + ".json");
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // One read into a string of the file's size: the start reads a catalogue
  // on the GUI thread, and a string stream would copy it twice more.
  std::string text;
  std::error_code sizeUnknown;
  const auto size = std::filesystem::file_size(file, sizeUnknown);
  if (!sizeUnknown) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.peek() == std::char_traits<char>::eof()) return text;
  }
  // Not a plain file, or it grew meanwhile: the rest as it comes.
  std::stringstream rest;
  rest << in.rdbuf();
  text += std::move(rest).str();
  return text;
}

core::JSONValue TranslationCatalogs::readCatalogLocked(std::string_view language) const {
  if (const auto text = catalogTextLocked(language)) {
    if (auto parsed = core::JSONValue::tryParse(*text)) return std::move(*parsed);
  }
  return core::JSONValue::object();
}

const TranslationCatalog& TranslationCatalogs::fallback(std::atomic<const TranslationCatalog*>& slot,
                                                        std::string_view language) {
  if (const TranslationCatalog* known = slot.load(std::memory_order_acquire)) return *known;
  const TranslationCatalog& catalog = loaded(language);
  slot.store(&catalog, std::memory_order_release);
  return catalog;
}

std::string TranslationCatalogs::text(std::string_view key, std::string_view language, const TextParams& params) {
  // One of a thing takes the singular form ("KEY_ONE") of the catalogue that
  // has the text: "1 chat", not "1 chats".
  const auto count = params.find("count");
  const std::string one = count != params.end() && count->second == "1" ? std::string(key) + "_ONE" : std::string();
  const auto lookUp = [&](const TranslationCatalog& catalog) -> const PlaceholderText* {
    if (!one.empty()) {
      if (const PlaceholderText* singular = catalog.findText(one)) return singular;
    }
    return catalog.findText(key);
  };
  const PlaceholderText* found = lookUp(loaded(language));
  if (found == nullptr) found = lookUp(fallback(dutch_, "nl"));
  if (found == nullptr) found = lookUp(fallback(english_, "en"));
  if (found != nullptr) return found->filled(params, &appTitle_);
  return PlaceholderText(std::string(key)).filled(params, &appTitle_);
}

}  // namespace corvane::foundation
