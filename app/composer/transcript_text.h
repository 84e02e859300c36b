#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corvane/core/json_value.h"

// The readable text of a speech transcription, made from the raw segments
// of the backend's processing. Its Markdown heading lines ("**0:00 - 0:04
// - Spreker 1**") are a stored format: the transcription screens split a
// stored transcript by them again.
namespace corvane::composer {

// "m:ss" of whole seconds (no hour field: 3725 gives "62:05"); not finite
// or negative gives "0:00".
std::string transcriptTimeText(double seconds);

// One segment ("text", "start", "end", "speaker") as its text block; with a
// heading, the bold time range (or "Segment " + index + 1) and speaker.
std::string transcriptSegmentText(std::int64_t index, const core::JSONValue& segment, bool withHeading);

// The segments with text, in order: headed blocks joined by blank lines
// when any of them names a speaker, else running text joined by spaces.
std::string transcriptText(const core::JSONValue& segments);

// The transcript of a finished processing result ("status" "afgerond",
// "transcription"/"rawSegments"), none when there is no text.
std::optional<std::string> completedTranscriptText(const core::JSONValue& result);

}  // namespace corvane::composer
