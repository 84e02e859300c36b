/*
 * Works out the colours and title of a branded screen from stored values, keeping chosen colours
 * readable. Each value is looked up in the own settings, then in the inherited ones, then taken
 * from a fallback. Some of the colours found are then tested by contrast ratio and, where too
 * weak, replaced by black or white or shifted towards one of them. The constructor runs these
 * steps in a fixed order, since later colours build on earlier ones.
 */
#include "admin/values/branding_appearance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"

namespace corvane::app::admin {
namespace {

// The lowest contrast ratio accepted as readable; ratios run from 1 for equal colours to 21 for
// black on white.
constexpr double kReadable = 4.5;

// Expects a text that isColourText accepts, since other characters are not caught. "#1976d2" gives
// 0x1976d2: red 25 in the top byte, then green 118 and blue 210.
std::uint32_t channelsOf(std::string_view colour) {
  std::uint32_t value = 0;
  for (const char c : colour.substr(1)) {
    const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

bool readable(std::string_view a, std::string_view b) {
  const auto ratio = brandingContrastRatio(a, b);
  // A malformed colour has no ratio and so counts as unreadable.
  return ratio && *ratio >= kReadable;
}

std::string hex(unsigned r, unsigned g, unsigned b) {
  // Holds "#", six digits and the closing zero; the masks keep each channel to two digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r & 0xff, g & 0xff, b & 0xff);
  return text;
}

}  // namespace

std::optional<double> brandingRelativeLuminance(std::string_view colour) {
  if (!isColourText(colour)) return std::nullopt;
  const std::uint32_t value = channelsOf(colour);
  // Undoes the sRGB curve, because the weights below apply to linear light.
  const auto linear = [](std::uint32_t channel) {
    const double c = static_cast<double>(channel) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((value >> 16) & 0xff) + 0.7152 * linear((value >> 8) & 0xff) + 0.0722 * linear(value & 0xff);
}

std::optional<double> brandingContrastRatio(std::string_view a, std::string_view b) {
  const auto la = brandingRelativeLuminance(a);
  const auto lb = brandingRelativeLuminance(b);
  if (!la || !lb) return std::nullopt;
  // Taking the larger value first makes the argument order irrelevant, and 0.05 keeps the divisor
  // above zero for black.
  return (std::max(*la, *lb) + 0.05) / (std::min(*la, *lb) + 0.05);
}

std::string brandingReadableColor(std::string_view preferred, std::string_view background) {
  if (readable(preferred, background)) return std::string(preferred);
  if (!isColourText(background)) return "#ffffff";
  // Both ratios exist, as the background was checked above. A tie gives white.
  return *brandingContrastRatio("#000000", background) > *brandingContrastRatio("#ffffff", background) ? "#000000"
                                                                                                      : "#ffffff";
}

std::string brandingAdjustedColor(std::string_view colour, std::string_view background) {
  // The digits after the first character, as at most 32 bits.
  const std::string_view digits = colour.empty() ? std::string_view() : colour.substr(1);
  const bool parses = !digits.empty() && digits.size() <= 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  if (!parses) return brandingReadableColor("#000000", background);
  if (readable(colour, background)) return std::string(colour);
  // The colour is not readable here, so the call picks black or white by contrast, and that sets
  // the direction of the shift.
  const double target = brandingReadableColor(colour, background) == "#ffffff" ? 255.0 : 0.0;
  std::uint32_t value = 0;
  for (const char c : digits)
    value = value * 16 + static_cast<std::uint32_t>((c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10);
  const double channels[3] = {static_cast<double>((value >> 16) & 0xff), static_cast<double>((value >> 8) & 0xff),
                              static_cast<double>(value & 0xff)};
  // Each step starts from the original channels and moves 5% further, so the first readable
  // candidate is the closest one tried. On "#dadada", "#1976d2" moves towards black: step 1 turns
  // 25, 118, 210 into 23, 112, 199, or "#1770c7". Step 20 is the target itself.
  for (int step = 1; step <= 20; ++step) {
    unsigned mixed[3];
    for (int i = 0; i < 3; ++i)
      mixed[i] = static_cast<unsigned>(std::trunc(channels[i] + (target - channels[i]) * step / 20.0));
    const std::string candidate = hex(mixed[0], mixed[1], mixed[2]);
    if (readable(candidate, background)) return candidate;
  }
  return target == 255.0 ? "#ffffff" : "#000000";
}

std::string brandingValue(std::string_view key, std::string_view fallback, const core::JSONValue& values,
                          const core::JSONValue& inherited) {
  // For a key containing "color", in any case, a malformed value is skipped like a blank one, so
  // the inherited value still gets its turn. The fallback is returned unchecked.
  const bool colour = lowerCased(key).find("color") != std::string::npos;
  for (const auto* map : {&values, &inherited}) {
    const auto* value = map->isObject() ? map->member(key) : nullptr;
    if (!value || !value->isString()) continue;
    std::string text = trimmedWhitespace(*value->stringValue());
    if (text.empty() || (colour && !isColourText(text))) continue;
    return text;
  }
  return std::string(fallback);
}

NativeBrandingAppearance::NativeBrandingAppearance(const core::JSONValue& values, const core::JSONValue& inherited,
                                                   std::string_view fallbackTitle, bool dark) {
  const auto value = [&](std::string_view key, std::string_view fallback) {
    return brandingValue(key, fallback, values, inherited);
  };
  const std::string grey = dark ? "#393939" : "#dadada";
  // Needed in dark mode too, as the fallback for the title colour, and set before the background,
  // which copies it in light mode.
  accent = value("lightBackgroundAccentColor", "#e3f2fd");
  background = dark ? "#131313" : accent;
  primary = value(dark ? "primaryColorDarkTheme" : "primaryColorLightTheme", "");
  // An empty result means that no colour was stored for this theme. A stored theme colour is used
  // as it is; only the general primary colour is adjusted against the grey.
  if (primary.empty()) primary = brandingAdjustedColor(value("primaryColor", "#1976d2"), grey);
  const std::string tertiary = value("tertiaryColor", "#0d47a1");
  titleColor = brandingReadableColor(dark ? value("titleColorDarkTheme", accent) : value("titleColorLightTheme", tertiary),
                                     background);
  title = value("title", fallbackTitle);
  text = dark ? value("textColorDarkTheme", "#e2e2e2") : value("textColorLightTheme", "#1b1b1b");
  onAccent = brandingReadableColor(tertiary, accent);
  warning = brandingAdjustedColor(value("secondaryColor", "#d32f2f"), grey);
}

}  // namespace corvane::app::admin
