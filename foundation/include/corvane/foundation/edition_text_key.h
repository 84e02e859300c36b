#pragma once

#include <string>
#include <string_view>

namespace corvane::foundation {

// The key of a text that the organisation editions (corporate, public) say
// in words of their own: the school edition's key, followed outside the
// school edition by "_ORGANISATIE" (the catalogues hold both forms).
inline std::string editionTextKey(std::string_view key, bool schoolEdition) {
  std::string out(key);
  if (!schoolEdition) out += "_ORGANISATIE";
  return out;
}

// The text key of a built-in role's label ("leerling", "medewerker",
// "admin", "badmin"), the staff and the tenant's administrator in the
// edition's words; empty for any other role (its own record names it).
inline std::string roleTextKey(std::string_view role, bool schoolEdition) {
  if (role == "leerling") return "SHARED.ACCOUNT.ROLES.LEERLING";
  if (role == "medewerker") return editionTextKey("SHARED.ACCOUNT.ROLES.MEDEWERKER", schoolEdition);
  if (role == "admin") return "SHARED.ACCOUNT.ROLES.ADMIN";
  if (role == "badmin") return editionTextKey("SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN", schoolEdition);
  return {};
}

}  // namespace corvane::foundation
