/*
 * Turns a typed query into the palette's list: paletteActions builds the catalogue,
 * paletteSections filters it together with the chats, and movedSelection and itemToSubmit work on
 * the resulting `ordered` list. Query and searched text both pass through normalizeSearchText, so
 * matching is plain string comparison on folded words. A selection is an id rather than a
 * position, so it can be looked up again in a newly built list. The only state kept between calls
 * is the transliterator of each thread.
 */
#include "workspace/palette_search.h"

#include <algorithm>
#include <memory>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

namespace corvane::workspace {

namespace {

// Decomposes, drops the combining marks, composes again: "é" becomes "e".
// The transliterator is built once per thread (ICU's are not shareable
// between threads while in use).
const icu::Transliterator* diacriticFolder() {
  thread_local std::unique_ptr<icu::Transliterator> folder = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        "NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
    // A failed creation is remembered as null for the rest of the thread; normalizeSearchText then
    // skips the folding and accents stay significant.
    if (U_FAILURE(status)) t.reset();
    return t;
  }();
  return folder.get();
}

bool isMarkup(UChar32 c) {
  switch (c) {
    case '`': case '*': case '_': case '#': case '[': case ']': case '(': case ')':
    case '{': case '}': case '>': case '~': case '|':
      return true;
    default:
      return false;
  }
}

// Tests the Unicode general category, so letters of any script and all number characters count,
// not just ASCII.
bool isLetterOrDigit(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

// Splits at spaces and skips empty pieces, so an empty text gives no words.
std::vector<std::string> wordsOf(const std::string& normalised) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < normalised.size()) {
    std::size_t end = normalised.find(' ', start);
    if (end == std::string::npos) end = normalised.size();
    if (end > start) words.push_back(normalised.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string joinedTerms(const std::vector<std::string>& terms) {
  std::string out;
  for (const auto& term : terms) {
    if (!out.empty()) out += ' ';
    out += term;
  }
  return out;
}

}  // namespace

std::string normalizeSearchText(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  if (const auto* folder = diacriticFolder()) folder->transliterate(u);

  icu::UnicodeString marked;
  // Walks by code point, not by UTF-16 unit, so a surrogate pair is read and copied whole.
  for (int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    marked.append(isMarkup(c) ? UChar32(' ') : c);
    i += U16_LENGTH(c);
  }
  // "http://" and "https://" become one space.
  for (const char16_t* scheme : {u"https://", u"http://"}) {
    const icu::UnicodeString pattern(scheme);
    for (int32_t at = marked.indexOf(pattern); at >= 0; at = marked.indexOf(pattern, at + 1)) {
      marked.replace(at, pattern.length(), UChar32(' '));
    }
  }
  icu::UnicodeString collapsed;
  // True while the last character written is the space of a gap; further separators then add
  // nothing.
  bool inGap = false;
  for (int32_t i = 0; i < marked.length();) {
    const UChar32 c = marked.char32At(i);
    i += U16_LENGTH(c);
    if (isLetterOrDigit(c)) {
      collapsed.append(c);
      inGap = false;
    } else if (!inGap) {
      collapsed.append(UChar32(' '));
      inGap = true;
    }
  }
  std::string out;
  collapsed.toUTF8String(out);
  const auto first = out.find_first_not_of(" \t");
  // Text without a letter or digit, such as "--", ends up empty and so yields no search terms.
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of(" \t");
  return out.substr(first, last - first + 1);
}

std::vector<std::string> searchTerms(std::string_view query) { return wordsOf(normalizeSearchText(query)); }

bool containsAllTerms(const std::vector<std::string>& terms, std::string_view text) {
  return std::all_of(terms.begin(), terms.end(),
                     [&](const std::string& term) { return text.find(term) != std::string_view::npos; });
}

// One word may serve several terms and order is ignored: "ch new" matches the words "new" and
// "chat", while "hat" does not.
bool everyTermStartsAWord(const std::vector<std::string>& terms, const std::vector<std::string>& words) {
  return std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) { return word.starts_with(term); });
  });
}

// The prefix keeps a chat and an action with equal ids apart in one list. The variant has two
// alternatives, so an item that is not a chat holds an action.
std::string PaletteItem::id() const {
  if (const auto* c = chat()) return "chat:" + c->id;
  return "action:" + action()->id;
}

std::vector<PaletteAction> paletteActions(const Destination& destination,
                                          const std::vector<NavigationEntry>& visibleNavigation,
                                          const TextLookup& text, const TextPresence& hasText) {
  using Run = PaletteRun::Kind;
  const std::string prefix = "DESKTOP_COMMAND_PALETTE.ACTION.";
  // `suffix` completes the localisation key, while `id` becomes part of the item id that
  // selections refer to.
  auto fixed = [&](std::string id, std::string_view suffix, std::string symbol, std::optional<std::string> shortcut,
                   PaletteRun run) {
    return PaletteAction{std::move(id), text(prefix + std::string(suffix)), std::move(symbol), std::move(shortcut),
                         std::move(run)};
  };
  std::vector<PaletteAction> actions;
  // Shortcuts in this platform's spelling; the menus bind the same keys.
  actions.push_back(fixed("newChat", "NEW_CHAT", "square.and.pencil", "Ctrl+N", PaletteRun::of(Run::newChat)));
  actions.push_back(fixed("history", "HISTORY", "clock.arrow.circlepath", "Ctrl+Y", PaletteRun::of(Run::history)));
  actions.push_back(fixed("settings", "SETTINGS", "gearshape", "Ctrl+,", PaletteRun::of(Run::settings)));
  actions.push_back(fixed("workspaceFolder", "WORKSPACE_FOLDER", "folder", "Ctrl+Alt+O", PaletteRun::of(Run::workspaceFolder)));
  if (destination.isChat()) {
    actions.push_back(fixed("panelChanges", "PANEL_CHANGES", "plus.forwardslash.minus", std::nullopt,
                            {Run::panel, InspectorPanel::changes, std::nullopt}));
    actions.push_back(fixed("panelCommands", "PANEL_COMMANDS", "terminal", std::nullopt,
                            {Run::panel, InspectorPanel::commands, std::nullopt}));
    actions.push_back(fixed("panelProgress", "PANEL_PROGRESS", "checklist", std::nullopt,
                            {Run::panel, InspectorPanel::progress, std::nullopt}));
  }
  actions.push_back(fixed("shortcuts", "SHORTCUTS", "keyboard", "Ctrl+/", PaletteRun::of(Run::shortcuts)));
  for (const auto& entry : visibleNavigation) {
    // Checked before the lookup, so an entry without a text does not show up in the palette.
    if (!hasText(entry.titleKey)) continue;
    actions.push_back(PaletteAction{"navigate:" + entry.titleKey, text(entry.titleKey), entry.systemImage, std::nullopt,
                                    PaletteRun{Run::navigate, std::nullopt, entry.destination}});
  }
  return actions;
}

PaletteSections paletteSections(std::string_view query, const std::vector<ChatSummary>& chats,
                                const std::vector<PaletteAction>& actions) {
  const std::vector<std::string> terms = searchTerms(query);
  PaletteSections sections;
  for (const auto& chat : chats) {
    // Only accepted chats count towards the limit, so archived and unmatched ones take no place.
    // Stopping here also saves normalising the remaining chats.
    if (sections.chats.size() >= PaletteSections::kMaxChats) break;
    if (chat.archived) continue;
    if (!terms.empty()) {
      const std::string folder = chat.workingDirectory ? folderDisplayName(*chat.workingDirectory) : std::string();
      // The spaces keep the last word of one field from fusing with the first of the next. Terms
      // may be spread over title, folder and search text.
      const std::string haystack = normalizeSearchText(chat.titel + " " + folder + " " + chat.zoekTekst);
      if (!containsAllTerms(terms, haystack)) continue;
    }
    sections.chats.push_back(PaletteItem{chat});
  }

  std::vector<PaletteItem> strong;
  std::vector<PaletteItem> other;
  const std::string joined = joinedTerms(terms);
  for (const auto& action : actions) {
    const std::string label = normalizeSearchText(action.label);
    if (!terms.empty() && !containsAllTerms(terms, label)) continue;
    // Strong means the label begins with the whole query or each term begins a word: "new ch" is
    // strong for "New chat", "hat" is an ordinary match. Without the check for terms an empty
    // query would make every action strong, since any label starts with an empty string.
    const bool isStrong = !terms.empty() && (label.starts_with(joined) || everyTermStartsAWord(terms, wordsOf(label)));
    (isStrong ? strong : other).push_back(PaletteItem{action});
  }
  // Read before `strong` is moved away. One strong match puts the whole action section, ordinary
  // matches included, ahead of the chats.
  sections.actionsFirst = !strong.empty();
  sections.actions = std::move(strong);
  sections.actions.insert(sections.actions.end(), other.begin(), other.end());

  const auto& first = sections.actionsFirst ? sections.actions : sections.chats;
  const auto& second = sections.actionsFirst ? sections.chats : sections.actions;
  sections.ordered = first;
  sections.ordered.insert(sections.ordered.end(), second.begin(), second.end());
  return sections;
}

std::optional<std::string> movedSelection(const std::optional<std::string>& selection, int step,
                                          const std::vector<PaletteItem>& ordered) {
  if (ordered.empty()) return std::nullopt;
  const int count = static_cast<int>(ordered.size());
  // Start for a missing or unlisted selection: a step of +1 goes from -1 to the first item, a step
  // of -1 from 0 round to the last.
  int current = step > 0 ? -1 : 0;
  if (selection) {
    for (int i = 0; i < count; ++i) {
      if (ordered[static_cast<std::size_t>(i)].id() == *selection) {
        current = i;
        break;
      }
    }
  }
  // The remainder of a negative number is negative in C++, hence the added count: with 5 items, 0
  // - 1 gives -1, then 4.
  const int next = ((current + step) % count + count) % count;
  return ordered[static_cast<std::size_t>(next)].id();
}

// The result points into `ordered` and is valid only while that vector lives unchanged; null means
// the list is empty.
const PaletteItem* itemToSubmit(const std::optional<std::string>& selection, const std::vector<PaletteItem>& ordered) {
  if (ordered.empty()) return nullptr;
  if (selection && !selection->empty()) {
    for (const auto& item : ordered) {
      if (item.id() == *selection) return &item;
    }
  }
  return &ordered.front();
}

}  // namespace corvane::workspace
