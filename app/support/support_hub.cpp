/*
 * Gives the whole process one hub, made on first use.
 */
#include "support/support_hub.h"

namespace corvane::support {

SupportHub& SupportHub::shared() {
  static SupportHub hub;
  return hub;
}

}  // namespace corvane::support
