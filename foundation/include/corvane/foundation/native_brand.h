#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::foundation {

// The edition as the screens see it: every edition-dependent constant. Its
// edition is resolved from the same application-info value as DesktopBrand,
// with the same rule, but on its own.
class NativeBrand {
 public:
  enum class Case { school, corporate, public_ };

  // The colours of an edition, as text.
  struct Palette {
    std::string tint;
    std::string tintDark;
    std::string accent;
    std::string accentLight;
    std::string background;
    friend bool operator==(const Palette&, const Palette&) = default;
  };

  constexpr NativeBrand(Case brand) noexcept : case_(brand) {}  // NOLINT: a brand is its case

  static constexpr std::array<Case, 3> kAllCases{Case::school, Case::corporate, Case::public_};
  static NativeBrand current();
  // Exact, case-sensitive.
  static std::optional<NativeBrand> fromRawValue(std::string_view raw) noexcept;
  // Lenient: no value is the school edition; otherwise blanks and tabs
  // trimmed, lower-cased, "corporate" / "public" or else school.
  static NativeBrand fromInfoValue(const std::optional<std::string>& value);

  Case brandCase() const noexcept { return case_; }
  std::string_view key() const noexcept;
  std::string_view appTitle() const noexcept;
  std::string backendProjectID() const;
  std::string_view backendRegion() const noexcept { return "europe-west1"; }
  std::string webAppURL() const;
  std::string webLoginURL() const;
  std::array<std::string, 2> webHosts() const;
  std::array<std::string, 2> companionHosts() const;
  std::string companionLoginURL() const;
  std::array<std::string, 4> trustedWebHosts() const;
  std::string publicLoginTenantsURL() const;
  std::string emulatorPublicLoginTenantsURL(std::string_view host, int port) const;
  std::string manualURL() const;
  std::string websiteURL() const;
  std::string privacyStatementURL() const;
  std::string subscriptionTermsURL() const;
  std::string licenceTermsURL() const;
  std::string supportEmail() const;
  std::string privacyEmail() const;
  std::string_view supportPhone() const noexcept;
  std::string supportPhoneURL() const;
  std::string mobileBundleID() const;
  std::string videoFolderPath() const;
  std::string_view settingPhrase() const noexcept;
  Palette palette() const;

  // Replaces "{{appTitle}}", then "Velmora", with the product name.
  std::string branded(std::string_view text) const;

  friend bool operator==(NativeBrand a, NativeBrand b) noexcept { return a.case_ == b.case_; }

 private:
  Case case_;
};

}  // namespace corvane::foundation
