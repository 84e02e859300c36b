#pragma once

#include <array>
#include <string>
#include <string_view>

#include "corvane/backend/document_value.h"

// The stored form of a central news item ("nieuws" of the default
// database), shared by the news administration and the video save that
// makes a draft item for its video.
namespace corvane::app::admin {

// "_fl_meta_" a map with locale "default", env "production", schema
// "nieuws" and status "publish", "draft" or "review".
bool isNewsRecord(const backend::DocumentData& data);

// The Dutch month abbreviations of "datum", January first.
inline constexpr std::array<std::string_view, 12> kNewsMonths{"jan", "feb", "mrt", "apr", "mei", "jun",
                                                              "jul", "aug", "sep", "okt", "nov", "dec"};
// "5 mrt 2026": the day in the machine's time zone with the Dutch month.
std::string newsDateText(backend::Timestamp date);

// Puts in what every news item gets when it is created: "id", "emails"
// "geen", "externeLink" for its "linkType", and the "_fl_meta_" of a
// record made by `uid` with `status` (creation and modification time the
// server's).
void addNewsCreationFields(backend::DocumentData& record, std::string_view id, std::string_view uid,
                           std::string_view status);

}  // namespace corvane::app::admin
