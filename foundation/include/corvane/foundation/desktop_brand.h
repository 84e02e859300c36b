#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::foundation {

class SettingsStore;

// The edition this build runs as. All three share every line of code; only
// the constants of the brand types differ.
enum class DesktopBrand { school, corporate, public_ };

inline constexpr std::array<DesktopBrand, 3> kAllDesktopBrands{DesktopBrand::school, DesktopBrand::corporate,
                                                               DesktopBrand::public_};

// "school", "corporate", "public".
std::string_view rawValue(DesktopBrand brand) noexcept;
// Exact, case-sensitive match of a raw value.
std::optional<DesktopBrand> desktopBrandFromRawValue(std::string_view raw) noexcept;
// The lenient reading of the application-info value: text trimmed of blanks
// and tabs (not line breaks) and lower-cased; "corporate" and "public" select
// those editions, anything else (a missing or non-text value too) the school
// edition.
DesktopBrand desktopBrandFromInfoValue(const core::JSONValue* value);
// The edition of this process, resolved once from AppInfo::main().
DesktopBrand currentDesktopBrand();
// The product name: "Velmora", "Brixhold", "Tarnwick".
std::string_view appTitle(DesktopBrand brand) noexcept;

// The backend project of one edition. The values belong to the deployment,
// not to the code: the built-in rows are placeholders, and each field can be
// set under "backend.<edition>.<field>" in the settings (for example
// "backend.corporate.apiKey").
struct DesktopBrandFirebaseConfig {
  std::string apiKey;
  std::string projectID;
  std::string storageBucket;
  std::string senderID;
  std::string appID;
  std::string appleAppID;
  std::optional<std::string> macAppleAppID;
  std::string authDomain;

  friend bool operator==(const DesktopBrandFirebaseConfig&, const DesktopBrandFirebaseConfig&) = default;
};

// The edition's project record: the placeholder row, overridden field by
// field from `settings` when given.
DesktopBrandFirebaseConfig firebaseConfig(DesktopBrand brand, const SettingsStore* settings = nullptr);

}  // namespace corvane::foundation
