/*
 * Makes the one hub of the process at the first call.
 */
#include "sidebar/sidebar_hub.h"

namespace corvane::sidebar {

SidebarHub& SidebarHub::shared() {
  static SidebarHub hub;
  return hub;
}

}  // namespace corvane::sidebar
