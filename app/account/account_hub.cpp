/*
 * Builds the one shared hub on first use, thread-safely.
 */
#include "account/account_hub.h"

namespace corvane::account {

AccountHub& AccountHub::shared() {
  static AccountHub hub;
  return hub;
}

}  // namespace corvane::account
