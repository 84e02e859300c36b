#include "corvane/foundation/desktop_brand.h"

#include "corvane/foundation/app_info.h"
#include "corvane/foundation/settings_store.h"
#include "edition_text.h"

namespace corvane::foundation {
namespace {

struct PlaceholderRow {
  const char* apiKey;
  const char* projectID;
  const char* senderID;
  const char* appIdHex;
};

// Placeholders of the right form only; a deployment sets its own projects.
constexpr std::array<PlaceholderRow, 3> kPlaceholderRows{{
    {"AIzaPLACEHOLDER-school-0000000000000000", "corvane-school", "000000000001", "0000000000000000000001"},
    {"AIzaPLACEHOLDER-corporate-0000000000000", "corvane-corporate", "000000000002", "0000000000000000000002"},
    {"AIzaPLACEHOLDER-public-0000000000000000", "corvane-public", "000000000003", "0000000000000000000003"},
}};

std::size_t indexOf(DesktopBrand brand) { return static_cast<std::size_t>(brand); }

}  // namespace

std::string_view rawValue(DesktopBrand brand) noexcept {
  switch (brand) {
    case DesktopBrand::school: return "school";
    case DesktopBrand::corporate: return "corporate";
    case DesktopBrand::public_: return "public";
  }
  return "school";
}

std::optional<DesktopBrand> desktopBrandFromRawValue(std::string_view raw) noexcept {
  for (const auto brand : kAllDesktopBrands) {
    if (rawValue(brand) == raw) return brand;
  }
  return std::nullopt;
}

DesktopBrand desktopBrandFromInfoValue(const core::JSONValue* value) {
  const std::string text = value != nullptr && value->isString() ? *value->stringValue() : std::string();
  const std::string key = detail::lowerAscii(detail::trimBlanks(text));
  if (key == "corporate") return DesktopBrand::corporate;
  if (key == "public") return DesktopBrand::public_;
  return DesktopBrand::school;
}

DesktopBrand currentDesktopBrand() {
  static const DesktopBrand brand = desktopBrandFromInfoValue(AppInfo::main().value(AppInfo::kBrandKey));
  return brand;
}

std::string_view appTitle(DesktopBrand brand) noexcept {
  switch (brand) {
    case DesktopBrand::school: return "Velmora";
    case DesktopBrand::corporate: return "Brixhold";
    case DesktopBrand::public_: return "Tarnwick";
  }
  return "Velmora";
}

DesktopBrandFirebaseConfig firebaseConfig(DesktopBrand brand, const SettingsStore* settings) {
  const auto& row = kPlaceholderRows[indexOf(brand)];
  DesktopBrandFirebaseConfig config;
  config.apiKey = row.apiKey;
  config.projectID = row.projectID;
  config.storageBucket = config.projectID + ".appspot.com";
  config.senderID = row.senderID;
  config.appID = "1:" + config.senderID + ":web:" + row.appIdHex;
  config.appleAppID = "1:" + config.senderID + ":ios:" + row.appIdHex;
  config.macAppleAppID = "1:" + config.senderID + ":ios:" + std::string(row.appIdHex).replace(0, 1, "f");
  config.authDomain = config.projectID + ".firebaseapp.com";
  if (settings == nullptr) return config;

  const std::string prefix = "backend." + std::string(rawValue(brand)) + ".";
  const auto apply = [&](const char* field, std::string& target) {
    if (auto value = settings->string(prefix + field)) target = std::move(*value);
  };
  apply("apiKey", config.apiKey);
  apply("projectID", config.projectID);
  apply("storageBucket", config.storageBucket);
  apply("senderID", config.senderID);
  apply("appID", config.appID);
  apply("appleAppID", config.appleAppID);
  apply("authDomain", config.authDomain);
  if (auto mac = settings->string(prefix + "macAppleAppID")) config.macAppleAppID = std::move(*mac);
  return config;
}

}  // namespace corvane::foundation
