/*
 * Turns the app's edition into the titles, hosts, links, mail addresses and colours that go with
 * it. The edition is read from the app info once per process, or parsed from a key, and the
 * address methods derive their results from that one case. Title, key and project id come through
 * the matching DesktopBrand, while the website, mail and companion addresses come from the table
 * below. Host pairs are built first, and the login and app URLs take entry 0 of them.
 */
#include "corvane/foundation/native_brand.h"

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/app_info.h"
#include "corvane/foundation/desktop_brand.h"
#include "edition_text.h"

namespace corvane::foundation {
namespace {

// Addresses of the implementer's own deployment; placeholders of the right
// kind until a deployment sets its own.
struct Sites {
  const char* domain;        // the edition's own domain (website, mail)
  const char* companion;     // the companion web app's hosting project
};
// Indexed by the numeric value of NativeBrand::Case, so the rows must stay in the order of the
// enumerators; a case without a row would read past the end.
constexpr std::array<Sites, 3> kSites{{
    {"velmora.example", "velmora-companion"},
    {"brixhold.example", "brixhold-companion"},
    {"tarnwick.example", "tarnwick-companion"},
}};
constexpr const char* kHostingDomain = "web.app";
constexpr const char* kAuthDomain = "firebaseapp.com";

DesktopBrand desktopBrandOf(NativeBrand::Case c) {
  switch (c) {
    case NativeBrand::Case::school: return DesktopBrand::school;
    case NativeBrand::Case::corporate: return DesktopBrand::corporate;
    case NativeBrand::Case::public_: return DesktopBrand::public_;
  }
  // Reached only with a value outside the cases above. Without a default label the compiler can
  // warn when a new case is not handled.
  return DesktopBrand::school;
}

const Sites& sitesOf(NativeBrand::Case c) { return kSites[static_cast<std::size_t>(c)]; }

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty search text matches at every position, so the loop below would never end.
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Go on after the inserted text: a replacement that itself holds the search text would
    // otherwise be found again forever.
    at += to.size();
  }
}

}  // namespace

NativeBrand NativeBrand::current() {
  // Set on first use and kept for the process, so a later change of the app info is not seen. A
  // missing or non-string value is passed on as nullopt and gives school.
  static const NativeBrand brand = [] {
    const auto* value = AppInfo::main().value(AppInfo::kBrandKey);
    return fromInfoValue(value != nullptr && value->isString() ? std::optional(*value->stringValue())
                                                               : std::nullopt);
  }();
  return brand;
}

// Compares exactly, without trimming or lower-casing, and leaves an unknown key to the caller as
// nullopt instead of choosing an edition.
std::optional<NativeBrand> NativeBrand::fromRawValue(std::string_view raw) noexcept {
  for (const auto c : kAllCases) {
    if (NativeBrand(c).key() == raw) return NativeBrand(c);
  }
  return std::nullopt;
}

// Always gives an edition: "CORPORATE" is lower-cased and matches, while an unknown text falls
// back to school just as a missing one does.
NativeBrand NativeBrand::fromInfoValue(const std::optional<std::string>& value) {
  if (!value) return Case::school;
  const std::string key = detail::lowerAscii(detail::trimBlanks(*value));
  if (key == "corporate") return Case::corporate;
  if (key == "public") return Case::public_;
  return Case::school;
}

std::string_view NativeBrand::key() const noexcept { return rawValue(desktopBrandOf(case_)); }
std::string_view NativeBrand::appTitle() const noexcept { return foundation::appTitle(desktopBrandOf(case_)); }
std::string NativeBrand::backendProjectID() const { return firebaseConfig(desktopBrandOf(case_)).projectID; }
std::string NativeBrand::webAppURL() const { return "https://" + webHosts()[0]; }
std::string NativeBrand::webLoginURL() const { return webAppURL() + "/login"; }

// The order matters: webAppURL takes entry 0, the hosting host, and trustedWebHosts picks both by
// index.
std::array<std::string, 2> NativeBrand::webHosts() const {
  const auto project = backendProjectID();
  return {project + "." + kHostingDomain, project + "." + kAuthDomain};
}

std::array<std::string, 2> NativeBrand::companionHosts() const {
  const std::string project = sitesOf(case_).companion;
  return {project + "." + kHostingDomain, project + "." + kAuthDomain};
}

std::string NativeBrand::companionLoginURL() const { return "https://" + companionHosts()[0] + "/login"; }

std::array<std::string, 4> NativeBrand::trustedWebHosts() const {
  const auto web = webHosts();
  const auto companion = companionHosts();
  // Here the web app's auth host comes first, so entry 0 is not the host that webAppURL uses.
  return {web[1], web[0], companion[0], companion[1]};
}

std::string NativeBrand::publicLoginTenantsURL() const {
  BackendEnvironment environment;
  environment.brand = desktopBrandOf(case_);
  return backendFunctionsBaseURL(environment, std::nullopt) + "/listPublicLoginTenants?env=production";
}

// Plain http, with project and region as path segments after host and port. The host goes in as
// given, without escaping.
std::string NativeBrand::emulatorPublicLoginTenantsURL(std::string_view host, int port) const {
  return "http://" + std::string(host) + ":" + std::to_string(port) + "/" + backendProjectID() + "/europe-west1" +
         "/listPublicLoginTenants?env=production";
}

std::string NativeBrand::manualURL() const { return "https://handleiding." + std::string(sitesOf(case_).domain); }
std::string NativeBrand::websiteURL() const { return "https://www." + std::string(sitesOf(case_).domain); }
std::string NativeBrand::privacyStatementURL() const { return websiteURL() + "/privacyverklaring"; }
std::string NativeBrand::subscriptionTermsURL() const { return websiteURL() + "/algemene-voorwaarden-abonnement"; }
std::string NativeBrand::licenceTermsURL() const { return websiteURL() + "/algemene-voorwaarden-licentie"; }
std::string NativeBrand::supportEmail() const { return "support@" + std::string(sitesOf(case_).domain); }
std::string NativeBrand::privacyEmail() const { return "privacy@" + std::string(sitesOf(case_).domain); }
std::string_view NativeBrand::supportPhone() const noexcept { return "+31 20 0000 0000"; }

std::string NativeBrand::supportPhoneURL() const {
  std::string out = "tel:";
  for (const char c : supportPhone()) {
    // Keeps the plus sign and the digits, so "+31 20" becomes "tel:+3120".
    if (c == '+' || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

std::string NativeBrand::mobileBundleID() const { return "example.corvane.mobile." + std::string(key()); }
std::string NativeBrand::videoFolderPath() const { return "/Video Team/" + std::string(appTitle()) + "/"; }

std::string_view NativeBrand::settingPhrase() const noexcept {
  // The public edition shares the office wording with corporate.
  return case_ == Case::school ? "in de klas" : "op kantoor";
}

NativeBrand::Palette NativeBrand::palette() const {
  switch (case_) {
    case Case::school: return {"#2F6FEB", "#1D4FB8", "#F5A524", "#FCD58A", "#F7F9FC"};
    case Case::corporate: return {"#0F766E", "#115E59", "#6366F1", "#A5B4FC", "#F8FAFC"};
    case Case::public_: return {"#B45309", "#92400E", "#0EA5E9", "#7DD3FC", "#FFFBF5"};
  }
  return {};
}

std::string NativeBrand::branded(std::string_view text) const {
  std::string out(text);
  // Only this exact spelling is replaced; "{{ appTitle }}" with blanks inside stays as written.
  replaceAll(out, "{{appTitle}}", appTitle());
  replaceAll(out, "Velmora", appTitle());
  return out;
}

}  // namespace corvane::foundation
