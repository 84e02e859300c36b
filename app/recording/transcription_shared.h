// The text helpers the transcription model's files share (defined in
// transcription_model.cpp). Internal to the recording area.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace corvane::recording_app {

// `text` without leading and trailing spaces, tabs and line breaks.
std::string trimmed(std::string_view text);
// `text` with its ASCII letters in lower case (for searches).
std::string lowered(std::string text);
// "3 Jan 2027 14:05" in the locale: a local recording's, a transcript's and
// a cloud audio file's date.
QString dateText(const QDateTime& when, const QLocale& locale);
QString dateText(std::chrono::system_clock::time_point when, const QLocale& locale);
// The transcript's length as the list and the details line show it:
// "1:05:03" from an hour on, else "4:07"; a negative or non-finite length
// as "0:00".
std::string clockText(double seconds);

}  // namespace corvane::recording_app
