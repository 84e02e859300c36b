/*
 * Holds the composer's decisions as functions without stored state: text trimming, send actions,
 * annotation merging, dictation, locale choice, image sizes and the attachment strip. Text rules
 * decode UTF-8 into code points, work on views of that buffer and encode the result again, so a
 * cut never lands inside a character. Dictated text passes through the send-word search before it
 * is joined to the base text. Locale functions build on one another: parsing feeds the candidate
 * list, which both the match against supported locales and the plain identifier use.
 */
#include "composer/composer_rules.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace corvane::composer {
namespace {

// Malformed UTF-8 becomes U+FFFD instead of ending the loop, because U8_NEXT advances the index
// and reports a negative value for it.
std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    std::array<std::uint8_t, 4> bytes{};
    std::int32_t n = 0;
    UBool error = false;
    U8_APPEND(bytes.data(), n, 4, static_cast<UChar32>(c), error);
    // A value that UTF-8 cannot represent, such as a surrogate, is left out.
    if (error) continue;
    out.append(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(n));
  }
  return out;
}

bool isSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }
bool isPunct(char32_t c) { return u_ispunct(static_cast<UChar32>(c)) != 0; }
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns a view into the caller's characters, so their buffer must outlive the result.
template <class Predicate>
std::u32string_view trimWhere(std::u32string_view text, Predicate drop) {
  while (!text.empty() && drop(text.front())) text.remove_prefix(1);
  while (!text.empty() && drop(text.back())) text.remove_suffix(1);
  return text;
}

// Unicode-aware lower-casing for dictated text; the byte-wise version below serves extensions and
// locale codes.
std::string lowered(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower()
      .toUTF8String(out);
  return out;
}

// The lambda takes an unsigned char because toupper is undefined for negative values other than
// EOF, which a plain char can hold.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Rows with fewer than four regions leave empty views at the end, which readers of the table must
// skip.
struct RegionRow {
  std::string_view language;
  std::string_view canonical;
  std::array<std::string_view, 4> regions;
};

// Regions stand in order of preference, the first being the default for a language given without
// one. "no" is the one row whose canonical code differs.
constexpr std::array<RegionRow, 21> kRegionTable{{
    {"nl", "nl", {"NL", "BE"}},
    {"en", "en", {"US", "GB"}},
    {"de", "de", {"DE", "AT", "CH"}},
    {"fr", "fr", {"FR", "BE", "CA", "CH"}},
    {"es", "es", {"ES", "MX", "US"}},
    {"it", "it", {"IT", "CH"}},
    {"pt", "pt", {"BR", "PT"}},
    {"pl", "pl", {"PL"}},
    {"ro", "ro", {"RO"}},
    {"tr", "tr", {"TR"}},
    {"uk", "uk", {"UA"}},
    {"ru", "ru", {"RU"}},
    {"ar", "ar", {"SA"}},
    {"fa", "fa", {"IR"}},
    {"hi", "hi", {"IN"}},
    {"zh", "zh", {"CN", "TW", "HK"}},
    {"ja", "ja", {"JP"}},
    {"da", "da", {"DK"}},
    {"sv", "sv", {"SE"}},
    {"no", "nb", {"NO"}},
    {"nb", "nb", {"NO"}},
}};

// The send word and its trailing marks, with the one space before it, as a
// suffix of the (lower-cased) text. A scan from the end: dictated text has no
// length limit, and a pattern engine that recurses per character would
// overflow the stack on a long run of marks.
std::optional<std::string_view> sendWordSuffix(std::string_view lower) {
  std::string_view rest = lower;
  while (!rest.empty() && std::string_view(".!?,").find(rest.back()) != std::string_view::npos) rest.remove_suffix(1);
  for (const std::string_view word : {std::string_view("verzend"), std::string_view("zend"), std::string_view("send")}) {
    if (!rest.ends_with(word)) continue;
    const std::size_t start = rest.size() - word.size();
    // The whole text is the send word, so there is no space to include.
    if (start == 0) return lower;
    // Only a separate word counts: "resend" ends in "send" but has a letter before it. For "hello
    // send!!" the word starts at 6 and the suffix from 5 is " send!!".
    if (isAsciiSpace(rest[start - 1])) return lower.substr(start - 1);
  }
  return std::nullopt;
}

}  // namespace

std::string trimmed(std::string_view text) {
  const auto scalars = decode(text);
  return encode(trimWhere(scalars, isSpace));
}

bool isTextBlank(std::string_view text) { return trimmed(text).empty(); }

bool isImageFileName(std::string_view fileName) {
  // Only the part after the last dot counts, so "a.png.txt" is no image and a name ending in a dot
  // gives an empty extension.
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  const auto extension = lower(std::string(fileName.substr(dot + 1)));
  static constexpr std::array<std::string_view, 9> kImages{"jpg", "jpeg", "png", "gif", "bmp",
                                                           "webp", "heic", "heif", "svg"};
  return std::find(kImages.begin(), kImages.end(), extension) != kImages.end();
}

bool isOfflineChatId(std::string_view chatId) { return chatId.starts_with("offline-"); }

bool addAnnotation(std::vector<chatmodel::ChatTextAnnotation>& list, const chatmodel::ChatTextAnnotation& annotation) {
  const auto id = annotation.id();
  const auto same = std::find_if(list.begin(), list.end(), [&](const auto& held) { return held.id() == id; });
  // Checked before the limit, so a full list still accepts a changed version of an annotation it
  // already holds.
  if (same != list.end()) {
    if (*same == annotation) return false;
    *same = annotation;
    return true;
  }
  if (list.size() >= kAnnotationLimit) return false;
  list.push_back(annotation);
  return true;
}

SendAction sendAction(const SendState& state, FollowUpBehavior behavior, bool primary) {
  const bool blank = isTextBlank(state.text);
  // The order of these checks matters: a pending upload blocks sending in either state, while
  // annotations without text pass only when no run is active.
  if (blank && state.annotationCount == 0) return SendAction::none;
  if (state.uploadPending) return SendAction::none;
  if (!state.running) return SendAction::submit;
  if (blank) return SendAction::none;
  // The non-primary action inverts the preference: with queue preferred, primary queues and
  // non-primary steers, as false == false is true.
  const bool steer = (behavior == FollowUpBehavior::steer) == primary;
  return steer ? SendAction::steer : SendAction::queue;
}

std::optional<std::size_t> sendWordLength(std::string_view text) {
  const auto lower = lowered(text);
  const auto suffix = sendWordSuffix(lower);
  if (!suffix) return std::nullopt;
  auto part = decode(*suffix);
  // The space before the word is not counted, but a line break is: " send!!" gives 6 and "\nsend"
  // gives 5.
  auto view = trimWhere(std::u32string_view(part), [](char32_t c) { return isSpace(c) && c != U'\n' && c != U'\r'; });
  return view.size();
}

// Base "Hi" with "call Anna, send." finds a send word of 5 characters, leaves "call Anna, ", trims
// that to "call Anna" and returns "Hi call Anna" with send set. Without a send word the dictated
// punctuation stays.
DictatedInput applyDictatedText(std::string_view base, std::string_view dictated) {
  auto t = decode(trimmed(dictated));
  const auto n = sendWordLength(encode(t));
  std::u32string_view rest(t);
  if (n) {
    // The comparison keeps the unsigned subtraction from wrapping.
    rest = rest.substr(0, rest.size() > *n ? rest.size() - *n : 0);
    rest = trimWhere(rest, [](char32_t c) { return isSpace(c) || isPunct(c); });
  }
  const auto baseText = trimmed(base);
  const auto spoken = encode(rest);
  DictatedInput result;
  if (!baseText.empty() && !spoken.empty()) {
    result.text = baseText + " " + spoken;
  } else {
    result.text = baseText.empty() ? spoken : baseText;
  }
  result.send = n.has_value();
  return result;
}

// Hangul syllables lie outside these ranges, so Korean text is joined with a space.
bool isSpacelessScript(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

std::string joinDictatedText(std::string_view existing, std::string_view added) {
  const std::string together = std::string(existing) + std::string(added);
  // Must come before back() and front(), which need non-empty text.
  if (existing.empty() || added.empty()) return together;
  const auto left = decode(existing).back();
  const auto right = decode(added).front();
  if (isSpace(left) || isSpace(right)) return together;
  if (isSpacelessScript(left) || isSpacelessScript(right)) return together;
  // Opening marks still get a space before them: "see" and "(this" become "see (this", whereas
  // "see" and ", this" become "see, this".
  static constexpr std::u32string_view kOpening = U"([{\"'\u201C\u2018\u00BF\u00A1";
  if (isPunct(right) && kOpening.find(right) == std::u32string_view::npos) return together;
  return std::string(existing) + " " + std::string(added);
}

// Accepts both separators and ignores empty pieces. The last two-letter piece after the language
// becomes the region, so "zh_Hant-tw" gives "zh" and "TW", while "es-419" has no region.
ParsedLocale parseLocaleIdentifier(std::string_view identifier) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : identifier) {
    if (c == '-' || c == '_') {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  ParsedLocale parsed;
  parsed.language = lower(pieces.empty() ? std::string(identifier) : pieces.front());
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const auto& p = pieces[i];
    if (p.size() == 2 && std::isalpha(static_cast<unsigned char>(p[0])) &&
        std::isalpha(static_cast<unsigned char>(p[1]))) {
      parsed.region = upper(p);
    }
  }
  return parsed;
}

// A requested region moves to the front without being repeated: "de-CH" gives CH, DE, AT. A
// language outside the table keeps only the region it came with.
LocaleCandidates dictationLocaleCandidates(std::string_view identifier) {
  const auto parsed = parseLocaleIdentifier(identifier);
  LocaleCandidates candidates{parsed.language, {}};
  const auto row = std::find_if(kRegionTable.begin(), kRegionTable.end(),
                                [&](const RegionRow& r) { return r.language == parsed.language; });
  if (row != kRegionTable.end()) {
    candidates.language = std::string(row->canonical);
    for (auto region : row->regions) {
      if (!region.empty()) candidates.regions.emplace_back(region);
    }
  }
  if (parsed.region) {
    std::erase(candidates.regions, *parsed.region);
    candidates.regions.insert(candidates.regions.begin(), *parsed.region);
  }
  return candidates;
}

std::optional<std::string> bestSupportedLocale(std::string_view requested, const std::vector<std::string>& supported) {
  const auto candidates = dictationLocaleCandidates(requested);
  std::vector<std::pair<std::string, ParsedLocale>> kept;
  for (const auto& identifier : supported) {
    auto parsed = parseLocaleIdentifier(identifier);
    if (parsed.language == candidates.language) kept.emplace_back(identifier, std::move(parsed));
  }
  // Region preference outranks the order of the supported list: for "de" with "de-CH" and "de-AT"
  // supported, DE finds nothing and AT wins. If no region matches, the first locale of the same
  // language is used.
  for (const auto& region : candidates.regions) {
    for (const auto& [identifier, parsed] : kept) {
      if (parsed.region == region) return identifier;
    }
  }
  if (kept.empty()) return std::nullopt;
  return kept.front().first;
}

std::string legacyLocaleIdentifier(std::string_view identifier) {
  const auto candidates = dictationLocaleCandidates(identifier);
  if (candidates.regions.empty()) return candidates.language;
  return candidates.language + "-" + candidates.regions.front();
}

PixelSize scaledImageSize(PixelSize source) {
  const int longer = std::max(source.width, source.height);
  // Also keeps the division below from meeting zero.
  if (longer <= 0) return {1, 1};
  if (longer <= kImageLongSide) return {std::max(1, source.width), std::max(1, source.height)};
  // side × 1568 / longer in integers: the longer side comes out exactly 1568
  // (in floating point 3000 × (1568 / 3000) falls just short and truncates to 1567).
  const auto side = [&](int value) {
    // The product is formed in 64 bits so large sides cannot overflow. A 3000 × 2000 image becomes
    // 1568 × 1045, since 3136000 / 3000 is cut to 1045.
    return std::max(1, static_cast<int>(static_cast<std::int64_t>(value) * kImageLongSide / longer));
  };
  return {side(source.width), side(source.height)};
}

// Nine collapsed attachments give 6 visible and 3 overflow; the early return keeps the subtraction
// from wrapping.
StripLayout stripLayout(std::size_t count, bool expanded) {
  if (expanded || count <= kVisibleChips) return {count, 0};
  return {kVisibleChips, count - kVisibleChips};
}

}  // namespace corvane::composer
