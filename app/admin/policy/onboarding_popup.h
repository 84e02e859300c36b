#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The warning pop-up and the first sign-in video of each audience: eight
// fields of the tenant record, the audience key followed by a suffix.
inline constexpr std::array<std::string_view, 2> kPopupAudiences{"medewerker", "leerling"};
inline constexpr std::array<std::string_view, 4> kPopupSuffixes{"PopupTekst", "PopupFrequentie", "PopupIntervalMaanden",
                                                                "VerplichteEersteInlogVideoId"};
inline constexpr std::size_t kMaxPopupTextUnits = 20000;   // UTF-16 code units
inline constexpr std::size_t kMaxPopupVideoIDLength = 200;  // user-perceived characters
inline constexpr std::int64_t kDefaultPopupIntervalMonths = 3;

// The eight keys, audience by audience, suffixes in order.
std::vector<std::string> onboardingPopupKeys();
// The key of one audience's field: "medewerker" + "PopupTekst".
std::string popupKey(std::string_view audience, std::string_view suffix);

// The working map of the settings screen: all eight keys, each the stored
// value where it has the stored type (a text, a number), else the
// audience's default text, "eenmalig", 3 or "" (no video). Values that are
// stored with the right type but break the rules pass unchanged.
core::JSONValue onboardingPopupValues(const core::JSONValue& record,
                                      const std::map<std::string, std::string, std::less<>>& defaultTexts);

// May the map be saved: exactly the eight keys; per audience a text of at
// most 20,000 UTF-16 units, "eenmalig" or "periodiek", a whole number of
// months from 1 to 120 (no Bool), and a video id that is empty or has at
// most 200 characters, no "/" and is neither "." nor "..".
bool isValidOnboardingPopupValues(const core::JSONValue& values);

// The record field that marks a video suitable for the audience.
std::string_view onboardingVideoFlag(std::string_view audience);

}  // namespace corvane::app::admin
