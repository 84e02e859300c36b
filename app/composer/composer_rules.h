#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/text_annotation.h"

// The composer's rules as plain values: what counts as blank, what may be
// sent, how annotations are collected, how dictated text enters the input,
// which locale a recogniser gets and how large a prompt image becomes.
namespace corvane::composer {

// White space and line breaks removed at both ends (Unicode white space).
std::string trimmed(std::string_view text);
bool isTextBlank(std::string_view text);

// jpg, jpeg, png, gif, bmp, webp, heic, heif and svg, any letter case.
bool isImageFileName(std::string_view fileName);

// Chat ids of local chats start with "offline-": no files, no live voice.
bool isOfflineChatId(std::string_view chatId);

// ---- Annotations ----------------------------------------------------------
inline constexpr std::size_t kAnnotationLimit = 10;
// Replaces the first annotation of the same passage in place, else appends
// while fewer than ten are held. Returns whether the list changed.
bool addAnnotation(std::vector<chatmodel::ChatTextAnnotation>& list, const chatmodel::ChatTextAnnotation& annotation);

// ---- Sending --------------------------------------------------------------
struct SendState {
  std::string text;
  std::size_t annotationCount = 0;
  bool uploadPending = false;  // an attachment with neither a record nor an error
  bool running = false;        // a run of this chat is active
};
enum class SendAction { none, submit, steer, queue };
enum class FollowUpBehavior { steer, queue };
// What pressing Return does. Without a run: submit when there is text or an
// annotation and no upload is pending. During a run only text goes out (to
// steer or to the queue): blank text never steers, with or without
// annotations, because the running agent would get an empty instruction.
SendAction sendAction(const SendState& state, FollowUpBehavior behavior, bool primary = true);

// ---- Dictation in the input -------------------------------------------------
// Length in characters of a trailing send word ("verzend", "zend", "send")
// with its punctuation, none when the text does not end in one.
std::optional<std::size_t> sendWordLength(std::string_view text);
struct DictatedInput {
  std::string text;   // what the input shows
  bool send = false;  // the send word was spoken
};
// The input rebuilt from the text at dictation start and the whole
// dictated text so far.
DictatedInput applyDictatedText(std::string_view base, std::string_view dictated);

// One space between existing and dictated text unless white space,
// punctuation that closes, or a script written without spaces meets.
std::string joinDictatedText(std::string_view existing, std::string_view added);
bool isSpacelessScript(char32_t scalar);

// ---- Locales of recognisers ---------------------------------------------------
struct ParsedLocale {
  std::string language;
  std::optional<std::string> region;
  friend bool operator==(const ParsedLocale&, const ParsedLocale&) = default;
};
ParsedLocale parseLocaleIdentifier(std::string_view identifier);
struct LocaleCandidates {
  std::string language;
  std::vector<std::string> regions;
  friend bool operator==(const LocaleCandidates&, const LocaleCandidates&) = default;
};
LocaleCandidates dictationLocaleCandidates(std::string_view identifier);
std::optional<std::string> bestSupportedLocale(std::string_view requested, const std::vector<std::string>& supported);
std::string legacyLocaleIdentifier(std::string_view identifier);

// ---- Prompt images --------------------------------------------------------------
inline constexpr int kImageLongSide = 1568;
inline constexpr double kJpegQuality = 0.82;
struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
// Scale 1568 / longer side, at most 1; each side cut towards zero, at least 1.
PixelSize scaledImageSize(PixelSize source);

// ---- Attachment strip ----------------------------------------------------------
inline constexpr std::size_t kVisibleChips = 6;
struct StripLayout {
  std::size_t visible = 0;   // chips shown
  std::size_t overflow = 0;  // the "+N" chip, 0 for none
};
StripLayout stripLayout(std::size_t count, bool expanded);

}  // namespace corvane::composer
