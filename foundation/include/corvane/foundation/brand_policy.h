#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/foundation/native_brand.h"

namespace corvane::foundation {

// The edition-dependent decisions of the screens. In the organisation
// editions (corporate, public) the student role, the school-only panels and
// lessons do not exist.
struct BrandPolicy {
  NativeBrand brand;

  static BrandPolicy current();

  bool isSchool() const noexcept { return brand.brandCase() == NativeBrand::Case::school; }
  bool isNotSchool() const noexcept { return !isSchool(); }
  std::string_view employeeRoleKey() const noexcept;
  bool flagOrSchool(bool flag) const noexcept { return isSchool() || flag; }
  std::vector<std::string> roleKeys() const;
  // The role keys whose flag is the boolean true ("leerling" also with
  // `includeStudent`), in role-key order.
  std::vector<std::string> roles(const core::JSONValue& flags, bool includeStudent) const;
  std::string_view libraryTab(const std::optional<std::string>& kind) const;
  bool showsAdminPanel(std::string_view panel) const;
  std::string adminLabelKey(std::string_view key) const;
  std::vector<std::string> withoutSchoolOnlyKeys(const std::vector<std::string>& keys) const;
  // Narrows the assistant catalogue (an object) to the edition.
  core::JSONValue normalizeCatalog(const core::JSONValue& catalog) const;

  friend bool operator==(const BrandPolicy& a, const BrandPolicy& b) noexcept { return a.brand == b.brand; }
};

}  // namespace corvane::foundation
