#pragma once

#include "sidebar/sidebar_services.h"

namespace corvane::sidebar {

// Where each new sidebar finds what the application gives it beyond the
// window's workspace: the application sets the services with every new
// workspace (a new sign-in, tenant, role view or school) and clears them
// when the workspace goes. GUI thread only.
class SidebarHub {
 public:
  static SidebarHub& shared();
  const SidebarServices& services() const noexcept { return services_; }
  void setServices(SidebarServices services) { services_ = std::move(services); }

 private:
  SidebarServices services_;
};

}  // namespace corvane::sidebar
