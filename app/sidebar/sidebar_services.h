#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane::sidebar {

// What the sidebar's footer needs of the application beyond the window's
// workspace: the signed-in user as the profile menu shows them, the
// application's appearance and language, sign-out, the school switch and
// the browser. The application sets them with each workspace
// (SidebarHub::setServices); a part left empty does nothing.
struct SidebarServices {
  std::string email;
  std::string displayName;
  std::string tenantTitle;
  std::vector<std::string> schoolIds;  // all schools of the user, in order
  std::string activeSchool;            // empty when none is active
  std::string version;                 // the application's version text

  std::function<std::string()> appearance;                   // "system", "light" or "dark"
  std::function<void(const std::string&)> setAppearance;
  std::function<std::string()> language;                     // the interface language code
  std::function<void(const std::string&)> setLanguage;
  // The interface languages in menu order: code and the language's own
  // name; asked when the list is first shown (each catalogue is read to
  // tell).
  std::function<std::vector<std::pair<std::string, std::string>>()> languages;
  std::function<void()> signOut;
  std::function<void(const std::string& schoolId)> selectSchool;
  std::function<void(const std::string& address)> openAddress;
};

}  // namespace corvane::sidebar
