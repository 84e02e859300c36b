/*
 * Gives the groups screen one hub, built on first use.
 */
#include "groups/groups_hub.h"

namespace corvane::groups {

GroupsHub& GroupsHub::shared() {
  static GroupsHub hub;
  return hub;
}

}  // namespace corvane::groups
