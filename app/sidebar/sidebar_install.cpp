/*
 * Fills a SidebarServices from the signed-in services and puts it in the shared SidebarHub, where
 * a sidebar model picks it up when it is made. Values such as the name and the schools are copied
 * once; the language is asked through callbacks at each use, so a switch shows without another
 * install.
 */
#include "sidebar/sidebar_install.h"

#include "corvane/foundation/app_info.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_environment_title.h"
#include "sidebar/sidebar_hub.h"
#include "ui/unsaved_edits.h"

namespace corvane::sidebar {

workspace::AreaInstall installSidebar(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  const auto& context = services.context;
  // The language callbacks keep this bare pointer, so the L10n has to outlive the services held by
  // the hub and by the models that copied them.
  foundation::L10n* l10n = services.l10n;
  SidebarServices footer;
  footer.email = context.email;
  footer.displayName = context.displayName;
  footer.tenantTitle = foundation::shownEnvironmentTitle(context.tenant.tenant, context.tenant.titel);
  footer.schoolIds = context.session.allSchoolIDs;
  footer.activeSchool = context.session.schoolID.value_or("");
  footer.version = foundation::AppInfo::main().version();
  footer.appearance = services.appearance;
  footer.setAppearance = services.setAppearance;
  footer.language = [l10n] { return l10n->language(); };
  // Unsaved edits in the main window's screens ask first.
  footer.setLanguage = [l10n](const std::string& code) { app::switchLanguageAskingFirst(*l10n, code); };
  footer.languages = [l10n] {
    std::vector<std::pair<std::string, std::string>> languages;
    for (const auto& language : l10n->interfaceLanguages())
      languages.emplace_back(std::string(language.code), std::string(language.nativeName));
    return languages;
  };
  footer.signOut = services.signOut;
  footer.selectSchool = services.selectSchool;
  footer.openAddress = services.openAddress;
  SidebarHub::shared().setServices(std::move(footer));
  // Sidebars made after this has run start with empty services.
  return std::make_unique<workspace::AreaHandle>([] { SidebarHub::shared().setServices({}); });
}

}  // namespace corvane::sidebar
