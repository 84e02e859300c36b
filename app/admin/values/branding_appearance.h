#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// WCAG 2 relative luminance of "#rrggbb"; none for any other text.
std::optional<double> brandingRelativeLuminance(std::string_view colour);
// (L1 + 0.05) / (L2 + 0.05), the lighter first; none unless both are colours.
std::optional<double> brandingContrastRatio(std::string_view a, std::string_view b);
// The preferred colour when it reads at 4.5:1 on the background, else black
// or white, whichever reads better (white on a tie or a non-colour).
std::string brandingReadableColor(std::string_view preferred, std::string_view background);
// The colour mixed toward black or white in twenty steps until it reads.
std::string brandingAdjustedColor(std::string_view colour, std::string_view background);
// The edited value, else the inherited one, else the fallback; colour keys
// take colour texts only.
std::string brandingValue(std::string_view key, std::string_view fallback, const core::JSONValue& values,
                          const core::JSONValue& inherited);

// The preview colours of one variant of an organisation's branding.
struct NativeBrandingAppearance {
  std::string title;
  std::string background;
  std::string text;
  std::string primary;
  std::string titleColor;
  std::string accent;
  std::string onAccent;
  std::string warning;

  NativeBrandingAppearance(const core::JSONValue& values, const core::JSONValue& inherited, std::string_view fallbackTitle,
                           bool dark);
};

}  // namespace corvane::app::admin
